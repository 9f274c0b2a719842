// The error row view: its class values and height, set-up, update, layout and button.
#include "uikit/ContentViews/ZANErrorContentView.h"

#include <cmath>
#include <limits>

#include "platform/ui/image/image_view.h"
#include "platform/ui/text/text_measure.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::Rect;

namespace {

// The gaps of the block: above it, under the image, between title and detail, under the last text.
constexpr double kTopMargin = 25;
constexpr double kImageGap = 15;
constexpr double kTextGap = 5;
constexpr double kBottomMargin = 25;
constexpr double kDividerHeight = 1;
constexpr double kDividerInset = 10;

// Null for a null pointer and for any object that is not an error object, so callers treat both
// the same.
const ZANErrorContentViewObject* errorObjectOf(const ZANContentViewObject* object) {
  return dynamic_cast<const ZANErrorContentViewObject*>(object);
}

// False for no text and for a plain or attributed text whose characters are empty.
bool hasText(const std::optional<ZANContentText>& text) { return text && !ZANContentTextString(*text).empty(); }

}  // namespace

platform::ui::Font ZANErrorContentViewClass::textFont() const { return ZANTypography::solvaneMediumWithSize(14); }

platform::ui::Font ZANErrorContentViewClass::detailTextFont() const { return ZANTypography::solvaneRegularWithSize(14); }

std::optional<ZANContentText> ZANErrorContentViewClass::detailTextFromObject(const ZANContentViewObject* object) const {
  const auto* error = errorObjectOf(object);
  if (!error || !error->detailText()) return std::nullopt;
  return ZANContentText(*error->detailText());
}

double ZANErrorContentViewClass::blockHeight(const std::optional<ZANContentText>& text, const Font& font,
                                             double width) {
  if (!hasText(text)) return 0;
  platform::ui::AttributedString string;
  if (const auto* attributed = std::get_if<platform::ui::AttributedString>(&*text)) {
    string = *attributed;  // measured with its own attributes
  } else {
    platform::ui::TextAttributes attributes;
    attributes.font = font;
    string = platform::ui::AttributedString(std::get<std::string>(*text), attributes);
  }
  platform::ui::TextLayoutOptions options;
  // A negative width, as when padding and insets are wider than the row, is measured as 0.
  options.width = std::max(0.0, width);
  // Rounded up so a label framed at this height is not cut short: a measured 33.4 gives 34.
  return std::ceil(platform::ui::measureText(string, options).size.height);
}

std::optional<double> ZANErrorContentViewClass::heightForObject(const ZANContentViewObject& object,
                                                                double width) const {
  const auto padding = paddingFromObject(&object);
  const auto insets = textInsetsFromObject(&object);
  // Padding and insets only narrow the text; they are not added to the height. A 320-wide row with
  // 30 of horizontal padding and 20 of insets measures its text at 270.
  const double textWidth = width - padding.horizontal() - insets.horizontal();
  const auto* error = errorObjectOf(&object);
  const auto title = textFromObject(&object);
  const auto detail = detailTextFromObject(&object);

  double total = 0;
  const bool image = error && error->errorImage();
  if (image) total = error->errorImage()->size().height + kImageGap;
  // A title is followed by the 5-point gap when a detail text follows it, else by the 25-point
  // bottom margin.
  if (hasText(title)) total += blockHeight(title, textFont(), textWidth) + (hasText(detail) ? kTextGap : kBottomMargin);
  bool textBlock = false;
  // The top margin is added once, in whichever branch runs, when anything is shown; with nothing
  // shown the height is only the button's, or 0.
  if (hasText(detail)) {
    total += blockHeight(detail, detailTextFont(), textWidth) + kBottomMargin + kTopMargin;
    textBlock = true;
  } else if (image || hasText(title)) {
    total += kTopMargin;
    textBlock = true;
  }
  // The button counts only with a title and a handler or delegate, as in updateViewWithObject, and
  // the divider only with a block above it. Image 100, title 17, detail 34 and a button give 115 +
  // 22 + 84 + 61 = 282.
  if (error && (error->errorHandler() || error->delegate()) && error->buttonTitle())
    total += ZANErrorContentView::kButtonHeight + (textBlock ? kDividerHeight : 0);
  return total;
}

const ZANErrorContentViewClass& ZANErrorContentView::viewClass() {
  static const ZANContentViewClassFor<ZANErrorContentView, ZANErrorContentViewClass> instance;
  return instance;
}

std::shared_ptr<ZANErrorContentView> ZANErrorContentView::make(Rect frame) {
  return ZANMakeContentView<ZANErrorContentView>(frame);
}

void ZANErrorContentView::initWithFrame() {
  // The text row's set-up runs first so the labels and image view exist before they are styled
  // here.
  ZANTextContentView::initWithFrame();
  const auto& resources = *ZANResources::sharedInstance();
  textLabel()->setTextAlignment(platform::ui::TextAlignment::Center);
  detailTextLabel()->setTextAlignment(platform::ui::TextAlignment::Center);

  actionButton_ = platform::ui::Button::make(platform::ui::ButtonType::Custom);
  actionButton_->setTitleColor(resources.actionColor(), platform::ui::kControlStateNormal);
  actionButton_->setTitleColor(resources.darkTextColor(), platform::ui::kControlStateHighlighted);
  actionButton_->setBackgroundImage(resources.highlightedBackgroundForHeight(kButtonHeight),
                                    platform::ui::kControlStateHighlighted);
  actionButton_->setBackgroundColor(platform::ui::Color::white(1));
  actionButton_->titleLabel()->setFont(ZANTypography::solvaneLightWithSize(18));
  actionButton_->setContentVerticalAlignment(platform::ui::ContentVerticalAlignment::Center);
  // shared_from_this needs the view already owned by a shared_ptr, as make() provides; the action
  // holds it weakly so the button it owns does not keep it alive.
  std::weak_ptr<ZANErrorContentView> self = std::static_pointer_cast<ZANErrorContentView>(shared_from_this());
  actionButton_->addTarget(
      shared_from_this(),
      [self](platform::ui::Control&, const platform::ui::Event*) {
        if (auto view = self.lock()) view->didTapButton();
      },
      platform::ui::kControlEventTouchUpInside);

  // A white strip holding the hairline pattern, which stretches with the strip's width.
  divider_ = std::make_shared<platform::ui::View>();
  divider_->setBackgroundColor(platform::ui::Color::white(1));
  if (auto hairline = resources.cellDividerImage()) {
    auto pattern = std::make_shared<platform::ui::ImageView>(
        hairline->resizable({}, platform::ui::ImageResizingMode::Tile));
    pattern->setFrame({0, 0, hairline->size().width, hairline->size().height});
    pattern->setContentMode(platform::ui::ContentMode::ScaleToFill);
    pattern->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
    divider_->addSubview(pattern);
  }
  addSubview(actionButton_);
  addSubview(divider_);
}

void ZANErrorContentView::updateViewWithObject(const std::shared_ptr<ZANContentViewObject>& object) {
  ZANTextContentView::updateViewWithObject(object);
  // Null for a non-error object; the branches below then clear the image, handler and button title
  // so nothing of an earlier object carries over.
  errorObject_ = std::dynamic_pointer_cast<ZANErrorContentViewObject>(object);
  if (errorObject_) {
    const auto& image = errorObject_->errorImage();
    const auto& shown = imageView()->image();
    // The image is set only when presence or bitmap differs, so an update with the same image
    // leaves the image view untouched.
    const bool same = shown.has_value() == image.has_value() && (!image || shown->bitmap() == image->bitmap());
    if (!same) imageView()->setImage(image);
  } else {
    imageView()->setImage(std::nullopt);
  }
  handler_ = errorObject_ ? errorObject_->errorHandler() : nullptr;
  // The handler is kept only when a button title comes with it, matching the class height, which
  // counts no button without a title.
  if (errorObject_ && errorObject_->buttonTitle() && (errorObject_->errorHandler() || errorObject_->delegate())) {
    actionButton_->setTitle(errorObject_->buttonTitle(), platform::ui::kControlStateNormal);
  } else {
    actionButton_->setTitle(std::nullopt, platform::ui::kControlStateNormal);
    handler_ = nullptr;
  }
  // Layout reads the image, the texts and offersButton, so it must run again after every update.
  setNeedsLayout();
}

bool ZANErrorContentView::offersButton() const {
  // A delegate without a button title gets no button either, as the class height counts none.
  return handler_ || (errorObject_ && errorObject_->delegate() && errorObject_->buttonTitle());
}

void ZANErrorContentView::layoutSubviews() {
  ZANTextContentView::layoutSubviews();
  const double width = bounds().width();
  const Rect text = boundsForText();
  double y = kTopMargin;

  const auto& imageView = *this->imageView();
  const bool image = imageView.image().has_value();
  if (image) {
    const auto size = imageView.image()->size();
    // Centred and floored to whole points: a 100-wide image in a 321-wide row sits at x 110.
    this->imageView()->setFrame({std::floor((width - size.width) / 2), kTopMargin, size.width, size.height});
    y = kTopMargin + size.height + kImageGap;
  }
  this->imageView()->setHidden(!image);

  const auto title = stringForTextLabel();
  const auto detail = stringForDetailTextLabel();
  const bool showsTitle = hasText(title);
  const bool showsDetail = hasText(detail);
  if (showsTitle) {
    const double height = ZANErrorContentViewClass::blockHeight(title, textLabel()->font(), text.width());
    textLabel()->setFrame({text.minX(), y, text.width(), height});
    // These are the gaps heightForObject adds. With image 100, title 17 and detail 34, the title
    // sits at 140, the detail at 162, the divider at 221 and the button at 222, ending at 282.
    y += height + (showsDetail ? kTextGap : kBottomMargin);
  }
  textLabel()->setHidden(!showsTitle);
  if (showsDetail) {
    const double height = ZANErrorContentViewClass::blockHeight(detail, detailTextLabel()->font(), text.width());
    detailTextLabel()->setFrame({text.minX(), y, text.width(), height});
    y += height + kBottomMargin;
  }
  detailTextLabel()->setHidden(!showsDetail);
  const bool anyShown = image || showsTitle || showsDetail;
  // With nothing shown the button moves to the top and no divider is drawn.
  if (!anyShown) y = 0;

  // Without a button both are hidden, and the early return leaves their frames as they were.
  if (!offersButton()) {
    divider_->setHidden(true);
    actionButton_->setHidden(true);
    return;
  }
  if (anyShown) {
    // Inset 10 on each side: a 320-wide row gets a 300-wide divider.
    divider_->setFrame({kDividerInset, y, width - 2 * kDividerInset, kDividerHeight});
    y += kDividerHeight;
  }
  divider_->setHidden(!anyShown);
  actionButton_->setHidden(false);
  actionButton_->setFrame({0, y, width, kButtonHeight});
}

void ZANErrorContentView::didTapButton() {
  // A remembered handler wins; the delegate is told only when there is none.
  if (handler_) {
    // Held for the call: the handler may update this view with another object.
    auto handler = handler_;
    handler();
    return;
  }
  if (!errorObject_) return;
  // The object is held for the call, since the delegate may update this view and replace
  // errorObject_; a delegate that is gone is skipped.
  auto object = errorObject_;
  if (auto delegate = object->delegate()) delegate->tryAgainButtonWasTappedForObject(*object);
}
