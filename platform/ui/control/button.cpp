// Buttons: per-state content, the rectangles of background, content, image and title, and what the
// subviews show for the current state.
#include "platform/ui/control/button.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::ui {
namespace {

// The system type dims its title and template image to this alpha while highlighted.
constexpr double kSystemHighlightAlpha = 0.2;
// How much an image without a highlighted or disabled variant of its own darkens or lightens.
constexpr double kHighlightShade = 0.3;
// The shade's fill amount while disabled; kHighlightShade applies in every other shaded case.
constexpr double kDisabledShade = 0.4;

// With no image, the layer's contents are cleared and the view hidden; the contents scale is only
// touched when there is a bitmap to scale.
void showImage(View& view, const std::optional<UiImage>& image) {
  view.layer()->setContents(image ? image->bitmap() : nullptr);
  if (image) view.layer()->setContentsScale(image->scale());
  view.setHidden(!image);
}

// Each side is kept within 0 and the room. A negative room counts as 0, so std::clamp never gets a
// lower bound above its upper one: 30×20 in room −5×10 gives 0×10.
Size clampTo(Size size, Size room) {
  return {std::clamp(size.width, 0.0, std::max(room.width, 0.0)), std::clamp(size.height, 0.0, std::max(room.height, 0.0))};
}

}  // namespace

Button::Button(Rect frame) : Button(ButtonType::Custom, frame) {}

Button::Button(ButtonType type, Rect frame) : Button(type, frame, std::make_shared<Layer>()) {}

// The parts are created hidden and non-interactive, so touches fall through to the button; they
// join the view tree only later, in attachParts.
Button::Button(ButtonType type, Rect frame, std::shared_ptr<Layer> layer)
    : Control(frame, std::move(layer)), type_(type) {
  backgroundView_ = std::make_shared<View>();
  imageView_ = std::make_shared<View>();
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setFont(Font::systemFont(kButtonTitleFontSize));
  titleLabel_->setLineBreakMode(LineBreakMode::TruncateMiddle);
  for (const std::shared_ptr<View>& part : {backgroundView_, imageView_, std::static_pointer_cast<View>(titleLabel_)}) {
    part->setUserInteractionEnabled(false);
    part->setHidden(true);
  }
  shade_ = std::make_shared<Layer>();
  shade_->setHidden(true);
  // The shade lives inside the image view's layer, so it moves and hides with the image.
  imageView_->layer()->addSublayer(shade_);
  setAccessibilityTraits(kAccessibilityTraitButton);
}

// Uses new rather than make_shared because this constructor is protected; once the shared pointer
// holds the button, the parts can be attached at once.
std::shared_ptr<Button> Button::make(ButtonType type) {
  std::shared_ptr<Button> button(new Button(type, {}));
  button->attachParts();
  return button;
}

void Button::attachParts() {
  // A view adds subviews only once a shared pointer holds it, which a constructor cannot see.
  if (partsAttached_ || weak_from_this().expired()) return;
  partsAttached_ = true;
  // Indices 0 to 2 put background, image and title at the back, in that order, behind any subviews
  // added earlier.
  insertSubview(backgroundView_, 0);
  insertSubview(imageView_, 1);
  insertSubview(titleLabel_, 2);
}

const std::shared_ptr<Label>& Button::titleLabel() {
  attachParts();
  return titleLabel_;
}

const std::shared_ptr<View>& Button::imageView() {
  attachParts();
  return imageView_;
}

// --- Per-state content -----------------------------------------------------------------------------

template <class T>
std::optional<T> Button::lookup(const std::map<ControlState, T>& values, ControlState state) {
  // Keys are matched whole, not as bit masks: with only a highlighted entry, highlighted|selected
  // falls back to the normal value, not the highlighted one.
  if (auto own = values.find(state); own != values.end()) return own->second;
  if (auto normal = values.find(kControlStateNormal); normal != values.end()) return normal->second;
  return std::nullopt;
}

template <class T>
void Button::store(std::map<ControlState, T>& values, std::optional<T> value, ControlState state) {
  // A nullopt erases only this state's own entry, so the state falls back to normal again. The
  // subviews are then refreshed and the size invalidated, because the current state may show the
  // changed value.
  if (value) values.insert_or_assign(state, std::move(*value));
  else values.erase(state);
  refreshContent();
  invalidateIntrinsicContentSize();
  setNeedsLayout();
}

void Button::setTitle(std::optional<std::string> title, ControlState state) { store(titles_, std::move(title), state); }
std::optional<std::string> Button::title(ControlState state) const { return lookup(titles_, state); }

void Button::setAttributedTitle(std::optional<AttributedString> title, ControlState state) {
  store(attributedTitles_, std::move(title), state);
}
std::optional<AttributedString> Button::attributedTitle(ControlState state) const {
  return lookup(attributedTitles_, state);
}

void Button::setTitleColor(std::optional<Color> color, ControlState state) { store(titleColors_, color, state); }

std::optional<Color> Button::titleColor(ControlState state) const {
  // A colour set for this exact state is returned as is, even for the system type, so it is
  // neither dimmed nor greyed.
  if (auto own = titleColors_.find(state); own != titleColors_.end()) return own->second;
  std::optional<Color> color = lookup(titleColors_, state);
  if (type_ == ButtonType::Custom) return color ? color : Color::white(1);
  // The system look: the tint (or the normal colour), dimmed while highlighted, grey while disabled.
  if (state & kControlStateDisabled) return Color::white(0.56);
  Color base = color ? *color : tintColor();
  // The alpha is scaled rather than replaced: an opaque tint becomes alpha 0.2, and a
  // half-transparent one becomes alpha 0.1.
  if (state & kControlStateHighlighted) return base.withAlpha(base.alpha * kSystemHighlightAlpha);
  return base;
}

void Button::setTitleShadowColor(std::optional<Color> color, ControlState state) {
  store(titleShadowColors_, color, state);
}
std::optional<Color> Button::titleShadowColor(ControlState state) const { return lookup(titleShadowColors_, state); }

void Button::setImage(std::optional<UiImage> image, ControlState state) { store(images_, std::move(image), state); }
std::optional<UiImage> Button::image(ControlState state) const { return lookup(images_, state); }

void Button::setBackgroundImage(std::optional<UiImage> image, ControlState state) {
  store(backgroundImages_, std::move(image), state);
}
std::optional<UiImage> Button::backgroundImage(ControlState state) const { return lookup(backgroundImages_, state); }

// --- Insets and options -----------------------------------------------------------------------------

void Button::setContentEdgeInsets(const EdgeInsets& insets) {
  contentInsets_ = insets;
  invalidateIntrinsicContentSize();
  setNeedsLayout();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets) {
  titleInsets_ = insets;
  setNeedsLayout();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets) {
  imageInsets_ = insets;
  setNeedsLayout();
}

void Button::setAdjustsImageWhenHighlighted(bool adjusts) {
  adjustsWhenHighlighted_ = adjusts;
  refreshContent();
}

void Button::setAdjustsImageWhenDisabled(bool adjusts) {
  adjustsWhenDisabled_ = adjusts;
  refreshContent();
}

// Refreshes before the base asks for layout, so the subviews already show the new state.
void Button::controlStateDidChange() {
  refreshContent();
  Control::controlStateDidChange();
}

// Template images and system-type titles take their colour from the tint.
void Button::tintColorDidChange() { refreshContent(); }

ControlEvents Button::touchUpInsideEvents() const {
  // A lift inside also fires the primary action, in the same dispatch.
  return kControlEventTouchUpInside | kControlEventPrimaryActionTriggered;
}

// --- What the subviews show -------------------------------------------------------------------------

void Button::refreshContent() {
  attachParts();
  ControlState now = state();
  auto attributed = currentAttributedTitle();
  auto plain = currentTitle();
  // An attributed title brings its own colours, so the title colour is applied only to plain text.
  if (attributed) {
    titleLabel_->setAttributedText(*attributed);
  } else {
    titleLabel_->setText(plain);
    if (auto color = currentTitleColor()) titleLabel_->setTextColor(*color);
  }
  // The label hides when there is no attributed title and the plain title is missing or empty.
  titleLabel_->setHidden(!attributed && (!plain || plain->empty()));

  const auto& labelLayer = titleLabel_->layer();
  // The shadow is a hard one-point drop below the text: full opacity, no blur.
  if (auto shadow = currentTitleShadowColor()) {
    labelLayer->setShadowColor(*shadow);
    labelLayer->setShadowOpacity(1);
    labelLayer->setShadowRadius(0);
    labelLayer->setShadowOffset({0, -1});
  } else {
    labelLayer->setShadowOpacity(0);
  }

  std::optional<UiImage> image = currentImage();
  // Only an image stored for exactly this state counts as the state's own; a normal image shown as
  // fallback is shaded instead.
  bool ownImage = images_.count(now) != 0;
  if (image) {
    // Automatic images become templates only for types other than custom.
    bool isTemplate = image->renderingMode() == ImageRenderingMode::AlwaysTemplate ||
                      (type_ != ButtonType::Custom && image->renderingMode() == ImageRenderingMode::Automatic);
    if (isTemplate) {
      // Non-custom types tint with the current title colour, which is already dimmed while
      // highlighted, so the image dims along with the title.
      Color tint = type_ == ButtonType::Custom ? tintColor() : currentTitleColor().value_or(tintColor());
      // If tinting fails, the untinted image is shown.
      if (auto tinted = image->tinted(tint, image->scale()); tinted.ok()) image = tinted.value();
    }
  }
  showImage(*imageView_, image);
  // The shade darkens (highlighted) or lightens (disabled) an image the state has none of its own for.
  std::optional<Color> shadeColor;
  // Shading applies only to custom buttons. Disabled is checked first, so a disabled button is
  // lightened if adjustsWhenDisabled_ allows, and otherwise may still be darkened if highlighted.
  if (image && !ownImage && type_ == ButtonType::Custom) {
    if ((now & kControlStateDisabled) && adjustsWhenDisabled_) shadeColor = Color::white(1);
    else if ((now & kControlStateHighlighted) && adjustsWhenHighlighted_) shadeColor = Color::black();
  }
  if (shadeColor) {
    // A white shade at 0.4 while disabled, a black shade at 0.3 while highlighted.
    double amount = (now & kControlStateDisabled) ? kDisabledShade : kHighlightShade;
    auto fill = image->filledWith(*shadeColor, BlendMode::Normal, amount);
    // A failed fill leaves the shade without contents, so nothing is drawn over the image.
    shade_->setContents(fill.ok() ? fill.value().bitmap() : nullptr);
    shade_->setContentsScale(image->scale());
  }
  shade_->setHidden(!shadeColor);

  showImage(*backgroundView_, currentBackgroundImage());
}

// --- Geometry --------------------------------------------------------------------------------------

Rect Button::backgroundRectForBounds(Rect bounds) const { return bounds; }

// Width and height stop at 0: bounds 100 wide with left and right insets of 60 each give width 0,
// not −20.
Rect Button::contentRectForBounds(Rect bounds) const {
  return {bounds.origin.x + contentInsets_.left, bounds.origin.y + contentInsets_.top,
          std::max(0.0, bounds.size.width - contentInsets_.horizontal()),
          std::max(0.0, bounds.size.height - contentInsets_.vertical())};
}

Size Button::imageSize() const {
  auto image = currentImage();
  return image ? image->size() : Size{0, 0};
}

Size Button::titleSize(double width) const {
  // Gives zero only when the label is hidden and the current state has no title of either kind.
  // The huge height cap lets the label wrap freely within `width`.
  if (titleLabel_->isHidden() && !currentTitle() && !currentAttributedTitle()) return {0, 0};
  return titleLabel_->sizeThatFits({width, 1e6});
}

// `total` is the combined width of image and title, so alignment places the pair as one group, and
// `offset` moves the title past the image. Example: content from 0 and 100 wide, image 20, title
// 40, centred gives image x = (100 − 60) / 2 = 20 and title x = 20 + 20 = 40. A left inset of 4
// adds a further 2.
Rect Button::place(Rect content, Size size, double offset, double total, const EdgeInsets& insets, bool fillWidth) const {
  double x = content.minX();
  switch (contentHorizontalAlignment()) {
    case ContentHorizontalAlignment::Center: x += (content.size.width - total) / 2 + (insets.left - insets.right) / 2; break;
    case ContentHorizontalAlignment::Left: x += insets.left; break;
    case ContentHorizontalAlignment::Right: x += content.size.width - total - insets.right; break;
    case ContentHorizontalAlignment::Fill: x += insets.left; break;
  }
  x += offset;
  // A filled element takes all the width left after the offset and its own insets.
  if (fillWidth) size.width = std::max(0.0, content.size.width - offset - insets.horizontal());
  double y = content.minY();
  switch (contentVerticalAlignment()) {
    case ContentVerticalAlignment::Center: y += (content.size.height - size.height) / 2 + (insets.top - insets.bottom) / 2; break;
    case ContentVerticalAlignment::Top: y += insets.top; break;
    case ContentVerticalAlignment::Bottom: y += content.size.height - size.height - insets.bottom; break;
    case ContentVerticalAlignment::Fill:
      y += insets.top;
      size.height = std::max(0.0, content.size.height - insets.vertical());
      break;
  }
  return {x, y, size.width, size.height};
}

Rect Button::imageRectForContentRect(Rect content) const {
  Size image = clampTo(imageSize(), content.size);
  // The title may only use the width the image leaves.
  Size title = clampTo(titleSize(content.size.width - image.width), {content.size.width - image.width, content.size.height});
  // The image stretches under Fill only when there is no title beside it.
  bool fill = contentHorizontalAlignment() == ContentHorizontalAlignment::Fill && title.width == 0;
  return place(content, image, 0, image.width + title.width, imageInsets_, fill);
}

Rect Button::titleRectForContentRect(Rect content) const {
  Size image = clampTo(imageSize(), content.size);
  Size title = clampTo(titleSize(content.size.width - image.width), {content.size.width - image.width, content.size.height});
  bool fill = contentHorizontalAlignment() == ContentHorizontalAlignment::Fill;
  return place(content, title, image.width, image.width + title.width, titleInsets_, fill);
}

// The offered size is ignored. An image of 20×20, a title of 60×18 and insets of 5 all round give
// ceil(20 + 60 + 10) = 90 by ceil(max(20, 18) + 10) = 30.
Size Button::sizeThatFits(Size) const {
  Size image = imageSize();
  // Unbounded: the title on one line as wide as it is, measured without wrapping at all.
  Size title = titleSize(std::numeric_limits<double>::infinity());
  return {std::ceil(image.width + title.width + contentInsets_.horizontal()),
          std::ceil(std::max(image.height, title.height) + contentInsets_.vertical())};
}

Size Button::intrinsicContentSize() const { return sizeThatFits({0, 0}); }

void Button::layoutSubviews() {
  // Refreshes first, so the sizes below are measured from the current state's title and image.
  refreshContent();
  Rect content = contentRectForBounds(bounds());
  backgroundView_->setFrame(backgroundRectForBounds(bounds()));
  imageView_->setFrame(imageRectForContentRect(content));
  // Set after the image view's frame, because the shade reads its new bounds to cover the image
  // exactly.
  shade_->setFrame({0, 0, imageView_->bounds().size.width, imageView_->bounds().size.height});
  titleLabel_->setFrame(titleRectForContentRect(content));
}

// --- Accessibility -----------------------------------------------------------------------------------

std::optional<std::string> Button::accessibilityLabel() const {
  // A label set on the control wins; then the attributed title's text, then the plain title.
  if (auto own = Control::accessibilityLabel()) return own;
  if (auto attributed = currentAttributedTitle()) return attributed->string();
  return currentTitle();
}

AccessibilityTraits Button::accessibilityTraits() const {
  // The button trait is added on every call, on top of the disabled and selected traits the
  // control adds.
  return Control::accessibilityTraits() | kAccessibilityTraitButton;
}

}  // namespace platform::ui
