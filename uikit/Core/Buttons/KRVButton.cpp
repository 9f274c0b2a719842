// The kit button's set-up, colours per state, elevation per state, touches and shape.
#include "uikit/Core/Buttons/KRVButton.h"

#include "platform/ui/animation/transaction.h"
#include "platform/ui/animation/view_animation.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::ControlEvents;
using platform::ui::Event;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::TouchSet;
using platform::ui::Transaction;
using platform::ui::kControlStateDisabled;
using platform::ui::kControlStateNormal;
using platform::ui::kControlStateSelected;

namespace {

// Duration of animated enable and disable changes and of every elevation move.
constexpr double kStateChangeDuration = 0.2;
// Above the resting elevation of a raised button, a pressed one rises this much.
constexpr double kPressedElevationRise = PVXShadowElevationRaisedButtonPressed - PVXShadowElevationRaisedButtonResting;
constexpr double kRectangleCornerRadius = 2.0;

}  // namespace

// --- Making buttons ----------------------------------------------------------------------------

std::shared_ptr<KRVButton> KRVButton::buttonWithColorGroup(Group group) {
  // A button made without a shape is a rectangle.
  return buttonWithColorGroup(std::move(group), KRVButtonShapeRectangle);
}

std::shared_ptr<KRVButton> KRVButton::buttonWithColorGroup(Group group, KRVButtonShape shape) {
  // Made through std::make_shared so that finishSetUp(), which needs a shared owner, can insert
  // the ink view; it cannot do that from the constructor.
  auto button = std::make_shared<KRVButton>(Rect{}, std::move(group), shape);
  button->finishSetUp();
  return button;
}

std::shared_ptr<KRVButton> KRVButton::flatButtonWithColorGroup(Group group) {
  auto button = buttonWithColorGroup(std::move(group));
  // Only the normal-state elevation is left unset, so shouldHaveOpaqueBackground() is false unless
  // the flat-opaque flag is set.
  button->setShouldRaiseOnTouch(false);
  button->setBackgroundColor(std::nullopt);
  return button;
}

std::shared_ptr<KRVButton> KRVButton::raisedButtonWithColorGroup(Group group) {
  auto button = buttonWithColorGroup(std::move(group));
  // Setting the normal state's elevation goes through applyElevations(), which also gives the
  // button its opaque enabled background.
  button->setElevation(PVXShadowElevationRaisedButtonResting, kControlStateNormal);
  return button;
}

std::shared_ptr<KRVButton> KRVButton::floatingButtonWithColorGroup(Group group, bool miniSize) {
  auto button = buttonWithColorGroup(std::move(group), miniSize ? KRVButtonShapeFloatingMini : KRVButtonShapeFloating);
  button->setElevation(PVXShadowElevationRaisedButtonResting, kControlStateNormal);
  return button;
}

KRVButton::KRVButton(Rect frame, Group group, KRVButtonShape shape)
    : Button(platform::ui::ButtonType::Custom, frame, std::make_shared<PVXShadowLayer>()), shape_(shape) {
  // The single-precision 0.1 widened to double, matching the field's default.
  disabledAlpha_ = double(0.1f);
  setColorGroup(group ? std::move(group) : KRVColorGroup::greyColors());
  // Even a raised button drops to no elevation while disabled, unless a disabled elevation is set
  // later.
  userElevations_[kControlStateDisabled] = PVXShadowElevationNone;
  setAdjustsImageWhenHighlighted(false);
  setShowsTouchWhenHighlighted(false);
  // The font comes before the title colour, because updateTitleColor() picks its contrast option
  // by whether the font counts as large.
  titleLabel()->setFont(PVXTypography::buttonFont());
  updateTitleColor();
  updateDisabledTitleColor();
  setContentEdgeInsets(defaultContentEdgeInsets(shape_));
  // With the zero frame of the static makers this path is empty; layoutSubviews() sets it again
  // from the real bounds.
  shadowLayer().setShadowPath(boundingPath());
  shadowLayer().setShadowColor(Color::black());
  // The control holds these actions; they reach this button as their sender.
  addTarget(nullptr, [](Control& sender, const Event* event) { static_cast<KRVButton&>(sender).touchDragEnter(event); },
            platform::ui::kControlEventTouchDragEnter);
  addTarget(nullptr, [](Control& sender, const Event* event) { static_cast<KRVButton&>(sender).touchDragExit(event); },
            platform::ui::kControlEventTouchDragExit);
  setExclusiveTouch(true);
}

KRVButton::~KRVButton() {
  removeTarget(nullptr, platform::ui::kControlEventTouchDragEnter | platform::ui::kControlEventTouchDragExit);
}

void KRVButton::finishSetUp() {
  // Returns when there is no ink view yet, when it is already a subview, or when no shared pointer
  // owns the button yet; inkView() and layoutSubviews() call this again later.
  if (!inkView_ || inkView_->superview().get() == this || weak_from_this().expired()) return;
  // Under the image view, so the ink is drawn behind the button's content.
  insertSubviewBelow(inkView_, imageView().get());
}

const std::shared_ptr<KRVInkView>& KRVButton::inkView() {
  if (!inkView_) {
    inkView_ = std::make_shared<KRVInkView>(bounds(), inkColor_);
    // The ripple grows to cover the whole button.
    inkView_->setMaxRippleRadius(0);
    // inkCentered_ is set by layoutSubviews(); once layout has run, an ink view made later is
    // centred on the content rectangle straight away.
    if (inkCentered_) {
      inkView_->setUsesCustomInkCenter(true);
      inkView_->setCustomInkCenter(contentRectForBounds(bounds()).center());
    }
    // Laid out at once, as an ink view made with the button would have been long since: its wash
    // covers the bounds before a ripple starts, without growing into them.
    Transaction::begin();
    // Actions are disabled so that this first layout is not animated.
    Transaction::setDisableActions(true);
    inkView_->layoutIfNeeded();
    Transaction::commit();
  }
  // Inserts a newly made ink view, as long as the button already has a shared owner.
  finishSetUp();
  return inkView_;
}

// --- Colours ---------------------------------------------------------------------------------------

void KRVButton::setColorGroup(Group group) {
  if (!group) group = KRVColorGroup::greyColors();
  colorGroup_ = std::move(group);
  inkColor_ = colorGroup_->buttonInkColor();
  // An ink view that already exists is recoloured; one made later takes inkColor_.
  if (inkView_) inkView_->setInkColor(inkColor_);
  enabledBackgroundColor_ = colorGroup_->regularColor();
  disabledBackgroundColorLight_ = colorGroup_->buttonDisabledBackgroundColorLight();
  disabledBackgroundColorDark_ = colorGroup_->buttonDisabledBackgroundColorDark();
  updateBackgroundColor();
}

void KRVButton::setEnabledBackgroundColor(std::optional<Color> color) {
  enabledBackgroundColor_ = color;
  updateBackgroundColor();
}

void KRVButton::setDisabledBackgroundColorLight(std::optional<Color> color) {
  disabledBackgroundColorLight_ = color;
  updateBackgroundColor();
}

void KRVButton::setDisabledBackgroundColorDark(std::optional<Color> color) {
  disabledBackgroundColorDark_ = color;
  updateBackgroundColor();
}

void KRVButton::setCustomTitleColor(std::optional<Color> color) {
  customTitleColor_ = color;
  updateTitleColor();
}

void KRVButton::setFlatButtonHasOpaqueBackground(bool opaque) {
  flatButtonHasOpaqueBackground_ = opaque;
  updateBackgroundColor();
}

void KRVButton::setUnderlyingColor(std::optional<Color> color) {
  underlyingColor_ = color;
  updateTitleColor();
  updateDisabledTitleColor();
  updateAlphaAndBackgroundColor(false);
}

void KRVButton::setDisabledAlpha(double alpha) {
  disabledAlpha_ = alpha;
  updateAlphaAndBackgroundColor(false);
}

void KRVButton::setBackgroundColor(std::optional<Color> color) {
  View::setBackgroundColor(color);
  updateTitleColor();
}

void KRVButton::setEnabled(bool enabled, bool animated) {
  // Read before Button::setEnabled() changes the state.
  const bool changed = enabled != isEnabled();
  Button::setEnabled(enabled);
  updateAlphaAndBackgroundColor(animated);
  // A disabled button sits at the disabled state's elevation, an enabled one back at its own.
  if (changed) moveButtonToHeightForState(state());
}

bool KRVButton::shouldHaveOpaqueBackground() const {
  // A flat button has no stored normal elevation and stays transparent unless the flag asks for a
  // background.
  return elevationForState(kControlStateNormal) != 0 || flatButtonHasOpaqueBackground_;
}

namespace {
bool isTransparent(const std::optional<platform::ui::Color>& color) {
  // A colour counts as transparent when it is absent, equals clear, or has zero alpha.
  return !color || *color == platform::ui::Color::clear() || color->alpha == 0;
}
}  // namespace

std::optional<KRVButton::Color> KRVButton::effectiveBackgroundColor() const {
  const auto& background = backgroundColor();
  return isTransparent(background) ? underlyingColor_ : background;
}

bool KRVButton::isDark(const std::optional<Color>& color) const {
  // Dark means an opaque colour whose luminance is below 0.5.
  return !isTransparent(color) && KRVColorGroup::luminanceOfColor(*color) < 0.5;
}

void KRVButton::updateBackgroundColor() {
  // The choice is made in order: transparent when no opaque background is wanted, the enabled
  // colour while enabled, else the light disabled colour over a dark background and the dark one
  // otherwise.
  if (!shouldHaveOpaqueBackground()) {
    setBackgroundColor(std::nullopt);
  } else if (isEnabled()) {
    setBackgroundColor(enabledBackgroundColor_);
  } else {
    // The darkness is judged from the background set at this moment, or from the underlying colour
    // when that background is transparent.
    setBackgroundColor(isDark(effectiveBackgroundColor()) ? disabledBackgroundColorLight_ : disabledBackgroundColorDark_);
  }
}

void KRVButton::updateTitleColor() {
  // A custom colour bypasses the contrast computation.
  if (customTitleColor_) {
    setTitleColor(customTitleColor_, kControlStateNormal);
    return;
  }
  const auto background = effectiveBackgroundColor();
  // With neither a background nor an underlying colour there is nothing to contrast against, so
  // the title colour stays as it is.
  if (isTransparent(background)) return;
  const KRVColorGroupTextColorOptions options =
      ZANTypography::isLargeForContrastRatios(titleLabel()->font()) ? KRVColorGroupTextColorOptionLargeText : 0;
  // No legible choice leaves the title colour as it is.
  if (auto color = KRVColorGroup::textColorOnColor(*background, PVXTypography::buttonFontOpacity(), options))
    setTitleColor(color, kControlStateNormal);
}

void KRVButton::updateDisabledTitleColor() {
  // The disabled title is white over a dark background and black otherwise, including when no
  // background is known.
  setTitleColor(isDark(effectiveBackgroundColor()) ? Color::white(1) : Color::black(), kControlStateDisabled);
}

void KRVButton::updateAlphaAndBackgroundColor(bool animated) {
  // Alpha is 1 when enabled and disabledAlpha_ when not; the background is updated in the same
  // block so both animate together.
  auto apply = [this] {
    setAlpha(isEnabled() ? 1.0 : disabledAlpha_);
    updateBackgroundColor();
  };
  if (animated)
    platform::ui::ViewAnimation::animate(kStateChangeDuration, apply);
  else
    apply();
}

// --- Elevation ---------------------------------------------------------------------------------------

double KRVButton::elevationForState(ControlState state) const {
  // A stored elevation is rounded through float, so 2.3 comes back as its single-precision value.
  if (auto stored = userElevations_.find(state); stored != userElevations_.end()) return double(float(stored->second));
  if (state == kControlStateSelected) {
    const double normal = elevationForState(kControlStateNormal);
    // Without a stored selected elevation it derives from the normal one: 0 gives the pressed
    // elevation and 3 gives 3 plus the rise.
    return normal == 0 ? PVXShadowElevationRaisedButtonPressed : normal + kPressedElevationRise;
  }
  // Any other state without a stored value has no elevation.
  return PVXShadowElevationNone;
}

void KRVButton::setElevation(double elevation, ControlState state) {
  userElevations_[state] = elevation;
  // The normal elevation also decides whether the background is opaque, so it updates the colours
  // too; other states update only the current shadow.
  if (state == kControlStateNormal)
    applyElevations();
  else
    shadowLayer().setElevation(elevationForState(this->state()));
}

void KRVButton::applyElevations() {
  // No transaction duration is set here, so the shadow changes at once, unlike
  // moveButtonToHeightForState().
  shadowLayer().setElevation(elevationForState(state()));
  // Setting the background (which this always does) recomputes the title colour too.
  updateAlphaAndBackgroundColor(false);
  updateDisabledTitleColor();
}

// The shadow is not updated, and a derived selected elevation applies from the next query.
void KRVButton::resetElevationForState(ControlState state) { userElevations_.erase(state); }

void KRVButton::moveButtonToHeightForState(ControlState state) {
  // The shadow layer's elevation change animates over the transaction's 0.2 s.
  Transaction::begin();
  Transaction::setAnimationDuration(kStateChangeDuration);
  shadowLayer().setElevation(elevationForState(state));
  Transaction::commit();
}

// --- Touches ---------------------------------------------------------------------------------------

Point KRVButton::touchLocation(const TouchSet& touches) const {
  // An empty set gives the origin; otherwise the location of the set's first touch, in the
  // button's coordinates.
  return touches.empty() ? Point{} : touches.front()->locationInView(this);
}

Point KRVButton::touchLocation(const Event* event) const {
  if (!event) return {};
  TouchSet mine = event->touchesForView(*this);
  // Falls back to all of the event's touches when none belong to this button.
  return touchLocation(mine.empty() ? event->allTouches() : mine);
}

void KRVButton::pressAt(Point location) {
  // The first press makes the ink view, through inkView().
  inkView()->spreadFromPoint(location);
  if (shouldRaiseOnTouch_) moveButtonToHeightForState(kControlStateSelected);
}

void KRVButton::lower() {
  if (shouldRaiseOnTouch_) moveButtonToHeightForState(kControlStateNormal);
}

void KRVButton::touchesBegan(const TouchSet& touches, const Event& event) {
  // The base class handles the touch before ink spreads and the button rises.
  Button::touchesBegan(touches, event);
  pressAt(touchLocation(touches));
}

void KRVButton::touchesMoved(const TouchSet& touches, const Event& event) { Button::touchesMoved(touches, event); }

void KRVButton::touchesEnded(const TouchSet& touches, const Event& event) {
  const Point location = touchLocation(touches);
  // Without an ink view there is no ripple to evaporate.
  if (inkView_) {
    // An ending touch inside the bounds evaporates the ink in place; outside, it evaporates toward
    // the finger.
    if (bounds().contains(location))
      inkView_->evaporateWithCompletion();
    else
      inkView_->evaporateToPoint(location);
  }
  lower();
  Button::touchesEnded(touches, event);
}

void KRVButton::touchesCancelled(const TouchSet& touches, const Event& event) {
  // A cancelled touch always evaporates toward its location, whether inside the bounds or not.
  if (inkView_) inkView_->evaporateToPoint(touchLocation(touches));
  lower();
  Button::touchesCancelled(touches, event);
}

void KRVButton::touchDragEnter(const Event* event) { pressAt(touchLocation(event)); }

void KRVButton::touchDragExit(const Event* event) {
  if (inkView_) inkView_->evaporateToPoint(touchLocation(event));
  lower();
}

// --- Shape and layout ----------------------------------------------------------------------------------

double KRVButton::cornerRadius() const {
  const bool round = shape_ == KRVButtonShapeFloating || shape_ == KRVButtonShapeFloatingMini;
  // The floating shapes are circles, so a 56-point-wide button gets 28.
  return round ? bounds().size.width / 2 : kRectangleCornerRadius;
}

platform::ui::Path KRVButton::boundingPath() const {
  if (shape_ == KRVButtonShapeFloating || shape_ == KRVButtonShapeFloatingMini) return platform::ui::Path::ellipse(bounds());
  return platform::ui::Path::roundedRect(bounds(), cornerRadius());
}

KRVButton::EdgeInsets KRVButton::defaultContentEdgeInsets(KRVButtonShape shape) {
  switch (shape) {
    case KRVButtonShapeFloating: return {16, 16, 16, 16};
    case KRVButtonShapeFloatingMini: return {8, 8, 8, 8};
    default: return {8, 16, 8, 16};
  }
}

Size KRVButton::sizeThatFits(Size size) const {
  // The floating shapes ignore the offered size: 56 or 40 points square.
  if (shape_ == KRVButtonShapeFloating) return {floatingButtonDefaultDimension(), floatingButtonDefaultDimension()};
  if (shape_ == KRVButtonShapeFloatingMini) return {floatingButtonMiniDimension(), floatingButtonMiniDimension()};
  return Button::sizeThatFits(size);
}

Size KRVButton::intrinsicContentSize() const {
  if (shape_ == KRVButtonShapeFloating || shape_ == KRVButtonShapeFloatingMini) return sizeThatFits({});
  return Button::intrinsicContentSize();
}

void KRVButton::layoutSubviews() {
  // Inserts an ink view made before the button had a shared owner.
  finishSetUp();
  Button::layoutSubviews();
  // The shadow path and corner radius follow the bounds of this layout.
  shadowLayer().setShadowPath(boundingPath());
  shadowLayer().setCornerRadius(cornerRadius());
  // Any ink view made later centres itself on the content rectangle.
  inkCentered_ = true;
  if (inkView_) {
    inkView_->setFrame(bounds());
    inkView_->setUsesCustomInkCenter(true);
    inkView_->setCustomInkCenter(contentRectForBounds(bounds()).center());
  }
}

bool KRVButton::pointInside(Point point) const {
  const Rect b = bounds();
  // The insets shrink the touch area; bounds (0, 0, 100, 40) with all insets at -10 give (-10,
  // -10, 120, 60).
  const Rect area{b.origin.x + hitAreaInsets_.left, b.origin.y + hitAreaInsets_.top,
                  b.size.width - hitAreaInsets_.left - hitAreaInsets_.right,
                  b.size.height - hitAreaInsets_.top - hitAreaInsets_.bottom};
  return area.contains(point);
}

double KRVButton::textBaselineForBounds(Rect bounds) {
  // Measured from the title rectangle that layout would give for these bounds, not from the
  // current frame.
  return titleRectForContentRect(contentRectForBounds(bounds)).maxY() + titleLabel()->font().descender();
}
