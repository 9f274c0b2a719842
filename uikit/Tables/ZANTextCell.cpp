// The text cell: set-up, update from its object, measuring and layout.
#include "uikit/Tables/ZANTextCell.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <random>

#include "platform/ui/text/text_measure.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Tables/ZANCardTableViewCell.h"
#include "uikit/Tables/ZANTableCellStyle.h"

using platform::ui::EdgeInsets;
using platform::ui::Font;
using platform::ui::Label;
using platform::ui::Rect;
using platform::ui::TableCellObject;

namespace {

// Each side moves in by its inset, so a rect narrower than its left and right insets comes out
// with a negative width (15 wide with 10 and 10 gives −5); heightOfString clamps such widths to 0
// before measuring.
Rect inset(const Rect& r, const EdgeInsets& i) {
  return {r.minX() + i.left, r.minY() + i.top, r.width() - i.left - i.right, r.height() - i.top - i.bottom};
}

// No text, an empty plain string and an attributed string of length 0 all count as empty, so
// heightOfString gives 0 for each and an absent subtitle adds no height.
bool isEmpty(const std::optional<ZANCellText>& text) {
  if (!text) return true;
  if (auto* plain = std::get_if<std::string>(&*text)) return plain->empty();
  return std::get<platform::ui::AttributedString>(*text).length() == 0;
}

// The one cell the measurements hand to a table's delegate to learn a row's accessory; made once
// for the process, so measuring makes no cells.
platform::ui::TableViewCell& prototypeCell() {
  static const std::shared_ptr<platform::ui::TableViewCell> cell = std::make_shared<platform::ui::TableViewCell>();
  return *cell;
}

// A font's line height, remembered by face and size: the text system works it out from the face's
// metrics, which every row measurement and layout would otherwise ask again. Main thread only, as
// all measuring; a handful of entries (one per font the cells use).
double lineHeightOf(const Font& font) {
  static std::map<std::pair<std::string, double>, double> heights;
  const auto key = std::make_pair(font.fontName(), font.pointSize());
  auto found = heights.find(key);
  if (found != heights.end()) return found->second;
  const double height = font.lineHeight();
  heights.emplace(key, height);
  return height;
}

}  // namespace

// --- The row object ---

std::optional<platform::ui::TableCellClass> ZANTextCellObject::cellClass() const {
  // Every ZANTextCellObject answers with the process-wide base class, so its rows are made and
  // measured with the base class's fonts, lines and padding.
  return ZANTextCellClass::shared().tableCellClass();
}

// --- The class ---

const ZANTextCellClass& ZANTextCellClass::shared() {
  // A function-local static is built on first call and lives until exit; the lambdas of
  // tableCellClass() capture `this`, which stays valid only because the class object outlives
  // every table.
  static const ZANTextCellClass cellClass;
  return cellClass;
}

std::shared_ptr<ZANTextCell> ZANTextCellClass::makeCell(std::optional<std::string> reuseIdentifier) const {
  // setUp runs after make_shared, so the labels are configured only once the cell is owned by its
  // shared pointer.
  auto cell = std::make_shared<ZANTextCell>(*this, std::move(reuseIdentifier));
  cell->setUp();
  return cell;
}

platform::ui::TableCellClass ZANTextCellClass::tableCellClass() const {
  platform::ui::TableCellClass cellClass;
  cellClass.name = name();
  // Both lambdas hold a raw `this`: any class object whose tableCellClass() is handed to a factory
  // must outlive it and all its copies.
  cellClass.make = [this](const std::string& identifier) -> std::shared_ptr<platform::ui::TableViewCell> {
    return makeCell(identifier);
  };
  cellClass.heightForObject = [this](const TableCellObject& object, platform::ui::IndexPath indexPath,
                                     platform::ui::TableView& tableView) -> std::optional<double> {
    return heightForObject(object, indexPath, tableView);
  };
  return cellClass;
}

Font ZANTextCellClass::textFont() const { return ZANResources::sharedInstance()->cardTextFont(); }
Font ZANTextCellClass::detailTextFont() const { return ZANResources::sharedInstance()->cardDetailTextFont(); }

const Font& ZANTextCellClass::cachedTextFont() const {
  // Filled on first use and never refreshed, so a font the resources give later is not seen by
  // this class object.
  if (!textFont_) textFont_ = textFont();
  return *textFont_;
}

const Font& ZANTextCellClass::cachedDetailTextFont() const {
  if (!detailTextFont_) detailTextFont_ = detailTextFont();
  return *detailTextFont_;
}

std::optional<ZANCellText> ZANTextCellClass::textFromObject(const TableCellObject& object) const {
  if (auto* title = dynamic_cast<const platform::ui::TitleCellObject*>(&object); title && title->title())
    return ZANCellText(*title->title());
  return std::nullopt;
}

std::optional<ZANCellText> ZANTextCellClass::detailTextFromObject(const TableCellObject& object) const {
  if (auto* subtitle = dynamic_cast<const platform::ui::SubtitleCellObject*>(&object); subtitle && subtitle->subtitle())
    return ZANCellText(*subtitle->subtitle());
  return std::nullopt;
}

std::optional<platform::ui::UiImage> ZANTextCellClass::imageFromObject(const TableCellObject& object) const {
  if (auto* title = dynamic_cast<const platform::ui::TitleCellObject*>(&object)) return title->image();
  return std::nullopt;
}

EdgeInsets ZANTextCellClass::textInsetsFromObject(const TableCellObject& object) const {
  auto image = imageFromObject(object);
  // With a 32-wide image the text starts 42 points in; no image, or one of width 0, gives no
  // inset.
  return {0, image && image->size().width > 0 ? image->size().width + 10.0 : 0.0, 0, 0};
}

Rect ZANTextCellClass::contentBoundsWithTableView(platform::ui::TableView& tableView,
                                                  platform::ui::IndexPath indexPath) const {
  // The table's bounds are narrowed twice: first by the base style's content insets for this
  // table, then by the class's padding.
  Rect bounds = inset(inset(tableView.bounds(), ZANTableCellStyle::baseStyle().contentViewInsetsForTableView(tableView)),
                      cellPadding());
  auto& prototype = prototypeCell();
  // The prototype is shared by all rows, so its accessory is reset first; otherwise a row whose
  // delegate sets none would inherit the previous row's accessory, and with no delegate it stays
  // None.
  prototype.setAccessoryType(platform::ui::TableViewCellAccessoryType::None);
  if (auto delegate = tableView.delegate().lock()) delegate->willDisplayCell(tableView, prototype, indexPath);
  switch (prototype.accessoryType()) {
    case platform::ui::TableViewCellAccessoryType::DisclosureIndicator:
      bounds.size.width -= kZANCardTableViewCellDisclosureIndicatorWidth;
      break;
    case platform::ui::TableViewCellAccessoryType::DetailDisclosureButton:
      bounds.size.width -= kZANCardTableViewCellDetailDisclosureIndicatorWidth;
      break;
    default: break;
  }
  return bounds;
}

double ZANTextCellClass::textHeightForObject(const TableCellObject& object, platform::ui::IndexPath indexPath,
                                             platform::ui::TableView& tableView) const {
  const EdgeInsets insets = textInsetsFromObject(object);
  // Title and subtitle are measured at the same width: the content bounds less the left and right
  // text insets, which is the width boundsForText gives in layout.
  const double width = contentBoundsWithTableView(tableView, indexPath).width() - (insets.left + insets.right);
  const double title = heightOfString(textFromObject(object), cachedTextFont(), numberOfTextLines(), textLineBreakMode(),
                                      minimumTextFontSize(), nullptr, width);
  const double detail = heightOfString(detailTextFromObject(object), cachedDetailTextFont(), numberOfDetailTextLines(),
                                       detailTextLineBreakMode(), minimumDetailTextFontSize(), nullptr, width);
  auto image = imageFromObject(object);
  // The texts stack, and the image sits beside them, so the row needs the taller of the two: title
  // 18 plus subtitle 14 against a 40-high image gives 40.
  return std::max(title + detail, image ? image->size().height : 0.0);
}

double ZANTextCellClass::heightForObject(const TableCellObject& object, platform::ui::IndexPath indexPath,
                                         platform::ui::TableView& tableView) const {
  const EdgeInsets padding = cellPadding(), insets = textInsetsFromObject(object);
  // With the default padding of 10 on each side and an 18-point title alone, this is 38, which the
  // minimum then raises to 44.
  const double height = textHeightForObject(object, indexPath, tableView) + padding.top + padding.bottom +
                        insets.top + insets.bottom;
  return std::max(height, 44.0);  // the kit's minimum tap dimension
}

double ZANTextCellClass::heightOfString(const std::optional<ZANCellText>& text, const Font& font, int lines,
                                        platform::ui::LineBreakMode lineBreakMode, double minimumFontSize,
                                        double* actualFontSize, double width) {
  // The emptiness test also guards the dereferences of `text` below, which need a value.
  if (isEmpty(text)) return 0;
  // An attributed text carries its own fonts, so the font, line break mode and minimum size are
  // ignored here and actualFontSize is left untouched; a negative line count becomes 0.
  if (auto* attributed = std::get_if<platform::ui::AttributedString>(&*text)) {
    platform::ui::TextLayoutOptions options;
    options.width = std::max(0.0, width);
    options.maximumLines = std::max(0, lines);
    return platform::ui::measureText(*attributed, options).size.height;
  }
  const std::string& plain = std::get<std::string>(*text);
  // Shrinking applies only to exactly one line with a minimum below the font's size; the scale
  // passed is the smallest allowed, e.g. minimum 12 on a 16-point font gives 0.75, and the height
  // is the line height of the size the text fits at.
  if (minimumFontSize > 0 && font.pointSize() > minimumFontSize && lines == 1) {
    const auto shrunk = platform::ui::shrinkToFit(plain, font, std::max(0.0, width), minimumFontSize / font.pointSize());
    // Only this branch writes actualFontSize, so callers start it at 0 and read a positive value
    // as "the text was shrunk".
    if (actualFontSize) *actualFontSize = shrunk.fontSize;
    return lineHeightOf(font.withSize(shrunk.fontSize));
  }
  const double lineHeight = lineHeightOf(font);
  // A single line that may not shrink is one line high whatever its length or the width; the label
  // truncates it.
  if (lines == 1) return lineHeight;
  platform::ui::TextAttributes attributes;
  attributes.font = font;
  platform::ui::TextLayoutOptions options;
  options.width = std::max(0.0, width);
  options.lineBreakMode = lineBreakMode;
  // The text is measured without a line cap and clamped afterwards: with line height 18 and 3
  // lines, a measured 60 becomes 54 and a measured 10 becomes 18; 0 or fewer lines set no upper
  // bound.
  const double height = platform::ui::measureText(platform::ui::AttributedString(plain, attributes), options).size.height;
  if (lines >= 1) return std::clamp(height, lineHeight, std::max(lineHeight, lines * lineHeight));
  return std::max(height, lineHeight);
}

// --- The cell ---

ZANTextCell::ZANTextCell(const ZANTextCellClass& cellClass, std::optional<std::string> reuseIdentifier)
    : TextCell(platform::ui::TableViewCellStyle::Subtitle, std::move(reuseIdentifier)), class_(&cellClass) {
  // The style is fixed to Subtitle so the base cell always has a detail label for setUp to
  // configure.
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
}

void ZANTextCell::setUp() {
  const auto& resources = *ZANResources::sharedInstance();
  // The base's own label is named explicitly so setUp configures the plain labels even when the
  // class uses attributed ones; attributed labels made later get none of these settings.
  const auto& title = TableViewCell::textLabel();
  title->setFont(class_->cachedTextFont());
  title->setTextColor(resources.mediumTextColor());
  title->setBackgroundColor(platform::ui::Color::white(1));
  title->setHighlightedTextColor(resources.highlightedTextColor());
  title->setNumberOfLines(class_->numberOfTextLines());
  title->setLineBreakMode(class_->textLineBreakMode());
  const auto& detail = TableViewCell::detailTextLabel();
  detail->setFont(class_->cachedDetailTextFont());
  detail->setTextColor(resources.lightTextColor());
  detail->setBackgroundColor(platform::ui::Color::white(1));
  detail->setHighlightedTextColor(resources.highlightedTextColor());
  detail->setNumberOfLines(class_->numberOfDetailTextLines());
  detail->setLineBreakMode(class_->detailTextLineBreakMode());
  // The image is drawn at its own size; layoutSubviews also sizes the image view to the image.
  imageView()->setContentMode(platform::ui::ContentMode::Center);
}

std::shared_ptr<Label> ZANTextCell::labelFor(bool detail) {
  const bool attributed = detail ? class_->detailTextLabelIsAttributed() : class_->textLabelIsAttributed();
  if (!attributed) return detail ? TableViewCell::detailTextLabel() : TableViewCell::textLabel();
  // A reference to the member, so the label made here is kept and added to the content view once;
  // later calls return the same label.
  auto& label = detail ? attributedDetailTextLabel_ : attributedTextLabel_;
  if (!label) {
    label = std::make_shared<platform::ui::AttributedLabel>();
    contentView()->addSubview(label);
  }
  return label;
}

std::shared_ptr<Label> ZANTextCell::textLabel() { return labelFor(false); }
std::shared_ptr<Label> ZANTextCell::detailTextLabel() { return labelFor(true); }

std::optional<ZANCellText> ZANTextCell::stringForTextLabel() {
  auto label = textLabel();
  // In attributed mode the label's attributed text is returned even when empty; heightOfString
  // then treats length 0 as no text.
  if (class_->textLabelIsAttributed()) return ZANCellText(label->attributedText());
  if (label->text()) return ZANCellText(*label->text());
  return std::nullopt;
}

std::optional<ZANCellText> ZANTextCell::stringForDetailTextLabel() {
  auto label = detailTextLabel();
  if (class_->detailTextLabelIsAttributed()) return ZANCellText(label->attributedText());
  if (label->text()) return ZANCellText(*label->text());
  return std::nullopt;
}

Rect ZANTextCell::boundsForText() const { return inset(inset(contentView()->bounds(), class_->cellPadding()), textInsets_); }

void ZANTextCell::showText(Label& label, std::shared_ptr<platform::ui::AttributedLabel>*,
                           const std::optional<ZANCellText>& text, bool attributedMode) {
  // In plain mode an attributed text is reduced to its characters, losing its attributes, and no
  // text clears the label.
  if (!attributedMode) {
    if (!text) label.setText(std::nullopt);
    else if (auto* plain = std::get_if<std::string>(&*text)) label.setText(*plain);
    else label.setText(std::get<platform::ui::AttributedString>(*text).string());
    return;
  }
  // An attributed label takes either kind; nothing leaves it as it was.
  if (!text) return;
  if (auto* plain = std::get_if<std::string>(&*text)) label.setText(*plain);
  else label.setAttributedText(std::get<platform::ui::AttributedString>(*text));
}

bool ZANTextCell::shouldUpdateCellWithObject(const std::shared_ptr<TableCellObject>& object) {
  // A null object changes nothing on the cell but still reports the cell as updated.
  if (!object) return true;
  // Stored before layout, because boundsForText reads these insets to place the labels.
  textInsets_ = class_->textInsetsFromObject(*object);
  showText(*textLabel(), &attributedTextLabel_, class_->textFromObject(*object), class_->textLabelIsAttributed());
  showText(*detailTextLabel(), &attributedDetailTextLabel_, class_->detailTextFromObject(*object),
           class_->detailTextLabelIsAttributed());
  imageView()->setImage(class_->imageFromObject(*object));
  if (auto* textObject = dynamic_cast<const ZANTextCellObject*>(object.get()))
    setAccessibilityIdentifier(textObject->accessibilityIdentifier());
  // Frames depend on the new texts and image, so they are recomputed in the next layout pass
  // rather than here.
  setNeedsLayout();
  return true;
}

void ZANTextCell::layoutSubviews() {
  TextCell::layoutSubviews();
  // The base style lays out the cell first; the frames of the image and both labels set below
  // replace whatever it gave them.
  ZANTableCellStyle::baseStyle().layoutSubviewsOfCell(*this);
  if (debugColorizeSubviews_) {
    // The engine is seeded once for the process; each channel falls in 64 to 191 of 255, so no
    // tint is near black or white.
    static std::minstd_rand random{std::random_device{}()};
    std::uniform_int_distribution<int> channel(0, 127);
    for (const auto& view : contentView()->subviews())
      view->setBackgroundColor(platform::ui::Color::rgba((channel(random) + 64) / 255.0, (channel(random) + 64) / 255.0,
                                                         (channel(random) + 64) / 255.0, 1.0));
  }
  const EdgeInsets p = class_->cellPadding();
  const Rect b = contentView()->bounds();
  if (auto image = imageView()->image()) {
    const platform::ui::Size size = image->size();
    // The image sits at the left padding and is centred in the padded height, floored to a whole
    // point: content height 60, padding 10 and 10, image 24 gives y = 10 + floor(16 / 2) = 18.
    imageView()->setFrame({b.minX() + p.left, b.minY() + p.top + std::floor((b.height() - p.top - p.bottom - size.height) / 2),
                           size.width, size.height});
  }
  const Rect t = boundsForText();
  auto title = textLabel(), detail = detailTextLabel();
  // These stay 0 unless heightOfString shrinks the text, so the fonts below change only for a
  // shrunk one-line text.
  double titleSize = 0, detailSize = 0;
  const double h1 = ZANTextCellClass::heightOfString(stringForTextLabel(), class_->cachedTextFont(), class_->numberOfTextLines(),
                                                     class_->textLineBreakMode(), class_->minimumTextFontSize(),
                                                     &titleSize, t.width());
  if (titleSize > 0) title->setFont(class_->cachedTextFont().withSize(titleSize));
  const double h2 = ZANTextCellClass::heightOfString(
      stringForDetailTextLabel(), class_->cachedDetailTextFont(), class_->numberOfDetailTextLines(),
      class_->detailTextLineBreakMode(), class_->minimumDetailTextFontSize(), &detailSize, t.width());
  if (detailSize > 0) detail->setFont(class_->cachedDetailTextFont().withSize(detailSize));
  // The title and subtitle form one block centred in the text bounds: height 40 with 18 + 14 gives
  // top = floor(8 / 2) = 4, and the subtitle starts right under the title; a block taller than the
  // bounds gives a negative top.
  const double top = std::floor((t.height() - (h1 + h2)) / 2);
  title->setFrame({t.minX(), t.minY() + top, t.width(), h1});
  detail->setFrame({t.minX(), t.minY() + top + h1, t.width(), h2});
}
