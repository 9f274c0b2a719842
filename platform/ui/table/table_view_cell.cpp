// Table view cells: the style's layout of label, detail and image, accessories, selection views and
// the separator.
#include "platform/ui/table/table_view_cell.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/color/system_colors.h"
#include "platform/ui/layer/shape_layer.h"

namespace platform::ui {
namespace {

// The platform's cell metrics, in points.
constexpr double kCellMargin = 15;
// Both the height a new cell starts at and the floor of sizeThatFits, so a measured row is never
// shorter than this.
constexpr double kDefaultHeight = 44;
constexpr double kAccessoryWidth = 20;
// In the Value2 style the text label takes this fixed width at the leading edge and kValue2Gap
// separates it from the detail; Value1 uses the same gap between its text and its right-aligned
// detail.
constexpr double kValue2TitleWidth = 67;
constexpr double kValue2Gap = 6;
const Color kDetailGray = Color::rgba(0.56, 0.56, 0.58);
const Color kSelectionGray = Color::rgba(0.85, 0.85, 0.85);
const Color kSeparatorGray = Color::rgba(0.78, 0.78, 0.8);

// The view drawn for an accessory type: a chevron, a check mark or an info circle.
std::shared_ptr<View> accessoryFor(TableViewCellAccessoryType type, Color tint) {
  using T = TableViewCellAccessoryType;
  // None yields no view, so updateAccessory adds nothing and layoutSubviews reserves no trailing
  // space.
  if (type == T::None) return nullptr;
  auto layer = std::make_shared<ShapeLayer>();
  auto view = std::make_shared<View>(Rect{0, 0, kAccessoryWidth, kAccessoryWidth}, layer);
  // The points below lie in the view's own 20 by 20 box; only the stroke draws, as the fill colour
  // is cleared.
  Path path;
  layer->setFillColor(std::nullopt);
  layer->setLineWidth(2);
  switch (type) {
    // The chevron is grey whatever the tint; the check mark and the circle take the tint passed
    // in.
    case T::DisclosureIndicator:
      path.moveTo({7, 4});
      path.lineTo({13, 10});
      path.lineTo({7, 16});
      layer->setStrokeColor(kSeparatorGray);
      break;
    case T::Checkmark:
      path.moveTo({3, 10});
      path.lineTo({8, 15});
      path.lineTo({17, 5});
      layer->setStrokeColor(tint);
      break;
    case T::DetailButton:
    case T::DetailDisclosureButton:
      // Both detail types draw the same circle with a short vertical stroke inside it.
      path = Path::ellipse({1, 1, 18, 18});
      path.moveTo({10, 8});
      path.lineTo({10, 15});
      layer->setStrokeColor(tint);
      layer->setLineWidth(1.5);
      break;
    case T::None:
      break;
  }
  layer->setPath(path);
  return view;
}

// Zero for an absent or empty text, so sizeThatFits counts only the fixed padding for that label;
// otherwise the label's height when wrapped at the width with no height limit.
double ceilHeight(const Label& label, double width) {
  if (!label.text() || label.text()->empty()) return 0;
  return label.sizeThatFits({width, std::numeric_limits<double>::infinity()}).height;
}

}  // namespace

TableViewCell::TableViewCell(TableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : View(Rect{0, 0, 320, kDefaultHeight}), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
  setBackgroundColor(Color::white(1));
  // Made at the cell's starting bounds but not yet added to the cell; install() inserts it on
  // first use.
  contentView_ = std::make_shared<View>(bounds());
  imageView_ = std::make_shared<ImageView>();
  imageView_->setContentMode(ContentMode::ScaleAspectFit);
  contentView_->addSubview(imageView_);
  textLabel_ = std::make_shared<Label>();
  contentView_->addSubview(textLabel_);
  // Only the Default style goes without a detail label, so every later use of detailTextLabel_ in
  // the switch, the layout and the sizing happens under a non-Default style.
  if (style != TableViewCellStyle::Default) {
    detailTextLabel_ = std::make_shared<Label>();
    contentView_->addSubview(detailTextLabel_);
  }
  switch (style) {
    case TableViewCellStyle::Default:
      break;
    case TableViewCellStyle::Value1:
      detailTextLabel_->setTextColor(kDetailGray);
      detailTextLabel_->setTextAlignment(TextAlignment::Right);
      break;
    case TableViewCellStyle::Value2:
      textLabel_->setFont(Font::boldSystemFont(12));
      textLabel_->setTextColor(system_color::tint);
      textLabel_->setTextAlignment(TextAlignment::Right);
      detailTextLabel_->setFont(Font::systemFont(12));
      break;
    case TableViewCellStyle::Subtitle:
      detailTextLabel_->setFont(Font::systemFont(12));
      break;
  }
  // This grey view exists from the start but is attached only while the cell is selected or
  // highlighted.
  auto selected = std::make_shared<View>();
  selected->setBackgroundColor(kSelectionGray);
  selectedBackgroundView_ = selected;

  // The separator is a layer of the cell, not a subview, so it never takes part in the subview
  // indices used for the background, selection and content views.
  separator_ = std::make_shared<Layer>();
  separator_->setBackgroundColor(kSeparatorGray);
  layer()->addSublayer(separator_);
}

TableViewCell::~TableViewCell() = default;

void TableViewCell::install() const {
  // Runs once; the const_cast lets the const getters attach the content view lazily, above the
  // background view when there is one.
  if (installed_) return;
  installed_ = true;
  auto* self = const_cast<TableViewCell*>(this);
  self->insertSubview(contentView_, backgroundView_ ? 1 : 0);
}

const std::shared_ptr<View>& TableViewCell::contentView() const {
  install();
  return contentView_;
}

const std::shared_ptr<Label>& TableViewCell::textLabel() const {
  install();
  return textLabel_;
}

const std::shared_ptr<Label>& TableViewCell::detailTextLabel() const {
  install();
  return detailTextLabel_;
}

const std::shared_ptr<ImageView>& TableViewCell::imageView() const {
  install();
  return imageView_;
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
  if (type == accessoryType_) return;
  accessoryType_ = type;
  updateAccessory();
}

// The old custom view leaves first; while a custom view is set, updateAccessory builds no view
// from the type, so the custom view wins.
void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
  if (accessoryView_) accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(view);
  updateAccessory();
}

void TableViewCell::updateAccessory() {
  install();
  if (typeAccessory_) typeAccessory_->removeFromSuperview();
  // A fresh view is built on each call, using the tint colour as it is at that moment.
  typeAccessory_ = accessoryView_ ? nullptr : accessoryFor(accessoryType_, tintColor());
  // The accessory goes into the cell itself, beside the content view, which layoutSubviews narrows
  // to make room for it.
  if (const auto& shown = accessoryView_ ? accessoryView_ : typeAccessory_) addSubview(shown);
  setNeedsLayout();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  install();
  backgroundView_ = std::move(view);
  // Index 0 puts the background beneath the content view and any selected background.
  if (backgroundView_) insertSubview(backgroundView_, 0);
  setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
  if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
  selectedBackgroundView_ = std::move(view);
  updateSelectionViews();
}

void TableViewCell::setSeparatorInset(EdgeInsets inset) {
  separatorInset_ = inset;
  setNeedsLayout();
}

bool TableViewCell::isSeparatorHidden() const { return separator_->isHidden(); }
void TableViewCell::setSeparatorHidden(bool hidden) { separator_->setHidden(hidden); }
void TableViewCell::setSeparatorColor(Color color) { separator_->setBackgroundColor(color); }

// The animated flag is not used; the views change at once.
void TableViewCell::setSelected(bool selected, bool) {
  selected_ = selected;
  updateSelectionViews();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
  highlighted_ = highlighted;
  updateSelectionViews();
}

void TableViewCell::setEditing(bool editing, bool) {
  editing_ = editing;
  setNeedsLayout();
}

void TableViewCell::updateSelectionViews() {
  // The image highlights even when the selection style is None; that style only keeps the selected
  // background hidden.
  imageView_->setHighlighted(selected_ || highlighted_);
  bool show = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
  if (!selectedBackgroundView_) return;
  install();
  // Inserting only when not already attached keeps a second call (say highlighted while already
  // selected) from reordering the views.
  if (show && selectedBackgroundView_->superview().get() != this) {
    // Above the background view, below the content.
    insertSubview(selectedBackgroundView_, backgroundView_ ? 1 : 0);
    selectedBackgroundView_->setFrame(bounds());
  } else if (!show) {
    selectedBackgroundView_->removeFromSuperview();
  }
}

// Only the selection state is reset; text, image and accessory stay as they were until the data
// source sets them again.
void TableViewCell::prepareForReuse() {
  selected_ = highlighted_ = false;
  updateSelectionViews();
}

void TableViewCell::layoutSubviews() {
  install();
  Rect b = bounds();
  if (backgroundView_) backgroundView_->setFrame(b);
  if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);

  double trailing = 0;
  if (const auto& accessory = accessoryView_ ? accessoryView_ : typeAccessory_) {
    Size size = accessory->frame().size;
    // The accessory keeps its own size, centred vertically with the margin after it; for a
    // 320-wide cell and a 20-point accessory it sits at x 285, trailing is 35 and the content view
    // is 285 wide.
    accessory->setFrame({b.width() - kCellMargin - size.width, (b.height() - size.height) / 2, size.width, size.height});
    trailing = size.width + kCellMargin;
  }
  contentView_->setFrame({0, 0, b.width() - trailing, b.height()});

  // The line is half a point tall along the bottom edge; with the default left inset of 15 on a
  // 320 by 44 cell it spans x 15 to 320 at y 43.5.
  double scale = 1.0 / 2;  // a hairline at the usual two pixels per point
  separator_->setFrame({separatorInset_.left, b.height() - scale,
                        std::max(0.0, b.width() - separatorInset_.left - separatorInset_.right), scale});

  Rect content = contentView_->bounds();
  double x = kCellMargin;
  // With an accessory, trailing already holds the margin, so the content's right edge gets none.
  double right = content.width() - (trailing > 0 ? 0 : kCellMargin);
  if (imageView_->image()) {
    Size image = imageView_->sizeThatFits({});
    // The image is scaled to fit the content height while keeping its aspect: an 88 by 88 image in
    // a 44-tall row becomes 44 by 44 and the labels then start at x 74.
    double height = std::min(image.height, content.height());
    double width = image.height > 0 ? image.width * height / image.height : 0;
    imageView_->setFrame({x, (content.height() - height) / 2, width, height});
    x += width + kCellMargin;
  } else {
    imageView_->setFrame({});
  }
  // Clamped at zero so a large image or accessory never gives the labels a negative width.
  double width = std::max(0.0, right - x);
  auto lineHeight = [](const Label& label) { return std::ceil(label.font().lineHeight()); };
  switch (style_) {
    case TableViewCellStyle::Default:
      textLabel_->setFrame({x, 0, width, content.height()});
      break;
    case TableViewCellStyle::Value1: {
      // The detail takes its natural width, capped at the whole width, and the text gets what is
      // left less the gap: with a width of 290 and a detail 80 wide the text is 204 wide.
      double detailWidth = detailTextLabel_->sizeThatFits({width, content.height()}).width;
      detailWidth = std::min(detailWidth, width);
      detailTextLabel_->setFrame({right - detailWidth, 0, detailWidth, content.height()});
      textLabel_->setFrame({x, 0, std::max(0.0, width - detailWidth - kValue2Gap), content.height()});
      break;
    }
    case TableViewCellStyle::Value2:
      textLabel_->setFrame({x, 0, kValue2TitleWidth, content.height()});
      detailTextLabel_->setFrame({x + kValue2TitleWidth + kValue2Gap, 0,
                                  std::max(0.0, width - kValue2TitleWidth - kValue2Gap), content.height()});
      break;
    case TableViewCellStyle::Subtitle: {
      // The two lines, each rounded up to whole points, are stacked and the pair is centred
      // vertically in the content.
      double top = lineHeight(*textLabel_), bottom = lineHeight(*detailTextLabel_);
      double y = (content.height() - top - bottom) / 2;
      textLabel_->setFrame({x, y, width, top});
      detailTextLabel_->setFrame({x, y + top, width, bottom});
      break;
    }
  }
}

Size TableViewCell::sizeThatFits(Size size) const {
  // The content's own subviews decide when the cell has some of its own; else the style's labels.
  double height = 0;
  // The wrapping width leaves a margin on each side but does not subtract an image or accessory;
  // each label gets 11 points of padding above and below in total 22.
  double width = std::max(0.0, size.width - 2 * kCellMargin);
  if (style_ == TableViewCellStyle::Subtitle)
    height = ceilHeight(*textLabel_, width) + ceilHeight(*detailTextLabel_, width) + 2 * 11;
  else
    height = ceilHeight(*textLabel_, width) + 2 * 11;
  // A custom visible subview of the content can only raise the height to its bottom edge, with no
  // padding added below it.
  for (const auto& sub : contentView_->subviews())
    if (sub != textLabel_ && sub != detailTextLabel_ && sub != imageView_ && !sub->isHidden())
      height = std::max(height, sub->frame().maxY());
  // Rounded up and floored at 44: a single line of 20.3 points gives 42.3, then 43, then 44.
  return {size.width, std::max(kDefaultHeight, std::ceil(height))};
}

}  // namespace platform::ui
