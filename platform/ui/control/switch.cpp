// Switches: toggling from touches and the track and thumb layers.
#include "platform/ui/control/switch.h"

#include <cmath>

namespace platform::ui {
namespace {

const Color kDefaultOnTint = Color::rgba(0.30, 0.85, 0.39);
const Color kOffTrack = Color::white(0.9);
// The gap between the thumb and the track's edge on every side.
constexpr double kThumbInset = 2;
// A finger that moved less than this while down tapped the switch; more, it dragged the thumb.
constexpr double kDragDistance = 5;

}  // namespace

Switch::Switch(Rect frame) : Control(frame) {
  thumb_ = std::make_shared<Layer>();
  thumb_->setShadowColor(Color::black());
  thumb_->setShadowOpacity(0.25);
  thumb_->setShadowOffset({0, 2});
  thumb_->setShadowRadius(1.5);
  layer()->addSublayer(thumb_);
  layer()->setBorderWidth(1);
  applyLook();
}

Size Switch::sizeThatFits(Size) const { return kSwitchSize; }

// Setting the same value returns before redrawing anything. The `animated` flag is ignored.
void Switch::setOn(bool on, bool) {
  if (on == on_) return;
  on_ = on;
  applyLook();
  setNeedsLayout();
}

void Switch::setOnTintColor(std::optional<Color> color) {
  onTint_ = color;
  applyLook();
}

void Switch::setThumbTintColor(std::optional<Color> color) {
  thumbTint_ = color;
  applyLook();
}

// The look depends on isEnabled(), so it is refreshed before the base class handles the state
// change.
void Switch::controlStateDidChange() {
  applyLook();
  Control::controlStateDidChange();
}

void Switch::applyLook() {
  Color track = on_ ? onTint_.value_or(kDefaultOnTint) : kOffTrack;
  layer()->setBackgroundColor(track);
  // When on, the border takes the track's own colour; when off, it is a grey slightly darker than
  // the off track. A disabled switch is drawn at half opacity.
  layer()->setBorderColor(on_ ? track : Color::white(0.85));
  thumb_->setBackgroundColor(thumbTint_.value_or(Color::white(1)));
  layer()->setOpacity(isEnabled() ? 1 : 0.5);
}

void Switch::layoutSubviews() {
  Rect b = bounds();
  layer()->setCornerRadius(b.size.height / 2);
  // The thumb is a square of the height less both insets, drawn round. At 51 x 31, the side is 27,
  // so the thumb sits at x 2 when off and at 51 - 2 - 27 = 22 when on.
  double side = std::max(0.0, b.size.height - 2 * kThumbInset);
  double x = on_ ? b.maxX() - kThumbInset - side : b.minX() + kThumbInset;
  thumb_->setFrame({x, b.minY() + kThumbInset, side, side});
  thumb_->setCornerRadius(side / 2);
}

bool Switch::beginTracking(const Touch& touch, const Event*) {
  // Always accepts, so every touch on the switch is tracked. The start point is kept to tell a tap
  // from a drag.
  trackingStart_ = touch.locationInView(this);
  return true;
}

void Switch::endTracking(const Touch* touch, const Event* event) {
  // A cancelled touch (null) or a lift outside the control changes nothing.
  if (touch == nullptr || !isTouchInside()) return;
  Point end = touch->locationInView(this);
  bool dragged = std::hypot(end.x - trackingStart_.x, end.y - trackingStart_.y) > kDragDistance;
  // A drag longer than 5 points picks the side the finger ended on: in a 51-wide switch, a lift at
  // x 30 turns it on. A shorter move counts as a tap and flips the value. Value-changed is sent
  // only when the value really changed.
  bool next = dragged ? end.x > bounds().midX() : !on_;
  if (next == on_) return;
  setOn(next, true);
  sendActions(kControlEventValueChanged, event);
}

std::optional<std::string> Switch::accessibilityValue() const {
  if (auto own = Control::accessibilityValue()) return own;
  // Answers "1" or "0" unless the control has its own accessibility value.
  return on_ ? "1" : "0";
}

}  // namespace platform::ui
