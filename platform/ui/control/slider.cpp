// Sliders: the value from the thumb's place, dragging, and the track and thumb layers.
#include "platform/ui/control/slider.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace platform::ui {

// The three parts are added maximum track first and thumb last. The two track colours are left to
// applyColours, which a later tint change can rerun without touching the thumb's fixed look.
Slider::Slider(Rect frame) : Control(frame) {
  minimumTrack_ = std::make_shared<Layer>();
  maximumTrack_ = std::make_shared<Layer>();
  thumb_ = std::make_shared<Layer>();
  thumb_->setBackgroundColor(Color::white(1));
  thumb_->setBorderWidth(0.5);
  thumb_->setBorderColor(Color::white(0.8));
  thumb_->setShadowColor(Color::black());
  thumb_->setShadowOpacity(0.25);
  thumb_->setShadowOffset({0, 2});
  thumb_->setShadowRadius(1.5);
  for (const auto& part : {maximumTrack_, minimumTrack_, thumb_}) layer()->addSublayer(part);
  // Runs only after both track layers exist, because applyColours dereferences them.
  applyColours();
}

// The unnamed bool is the `animated` flag and has no effect. The clamp relies on minimum_ <=
// maximum_, which both range setters keep. A value that is unchanged after clamping returns early
// with no relayout; for example, setting 5 on a 0..1 slider already at 1 does nothing.
void Slider::setValue(double value, bool) {
  value = std::clamp(value, minimum_, maximum_);
  if (value == value_) return;
  value_ = value;
  setNeedsLayout();
}

void Slider::setMinimumValue(double minimum) {
  minimum_ = minimum;
  // Keeps minimum_ <= maximum_ so the clamps stay well formed. For example, on 0..1,
  // setMinimumValue(2) gives the range 2..2 and a value of 2.
  maximum_ = std::max(maximum_, minimum);
  value_ = std::clamp(value_, minimum_, maximum_);
  setNeedsLayout();
}

void Slider::setMaximumValue(double maximum) {
  maximum_ = maximum;
  minimum_ = std::min(minimum_, maximum);
  // Mirrors setMinimumValue: on 0..1, setMaximumValue(-1) pulls the minimum down to -1, so the
  // range and the value both become -1.
  value_ = std::clamp(value_, minimum_, maximum_);
  setNeedsLayout();
}

void Slider::setMinimumTrackTintColor(std::optional<Color> color) {
  minimumTint_ = color;
  applyColours();
}

void Slider::setMaximumTrackTintColor(std::optional<Color> color) {
  maximumTint_ = color;
  applyColours();
}

void Slider::tintColorDidChange() { applyColours(); }

// The minimum track falls back to the inherited tintColor(), which is why tintColorDidChange
// reruns this. The maximum track falls back to a fixed grey instead.
void Slider::applyColours() {
  minimumTrack_->setBackgroundColor(minimumTint_.value_or(tintColor()));
  maximumTrack_->setBackgroundColor(maximumTint_.value_or(Color::white(0.85)));
}

// The track is inset by half the thumb on each side, so the thumb's centre can reach either end
// while the thumb stays inside the bounds. For example, 200-wide bounds give a track at x 14 that
// is 172 wide and 2 high, centred vertically. Bounds narrower than 28 give a zero-width track.
Rect Slider::trackRectForBounds(Rect bounds) const {
  double inset = kSliderThumbDiameter / 2;
  return {bounds.minX() + inset, bounds.midY() - kSliderTrackHeight / 2,
          std::max(0.0, bounds.size.width - 2 * inset), kSliderTrackHeight};
}

// The thumb's centre sits at the value's fraction of the track width. For example, with a range of
// 0..10, a value of 2.5 and a track from 14 to 186, f is 0.25, the centre is 57 and the rect
// starts at 43. An empty range (max equals min) puts the centre at the track's left end.
Rect Slider::thumbRectForBounds(Rect, Rect track, double value) const {
  double range = maximum_ - minimum_;
  double f = range > 0 ? (value - minimum_) / range : 0;
  double x = track.minX() + f * track.size.width;
  return {x - kSliderThumbDiameter / 2, track.midY() - kSliderThumbDiameter / 2, kSliderThumbDiameter,
          kSliderThumbDiameter};
}

// Inverts the mapping used in thumbRectForBounds. The fraction is clamped to 0..1, so a finger
// beyond either end gives the minimum or the maximum. With the 14..186 track above, x = 100 gives
// f = 0.5. A zero-width track answers the minimum to avoid dividing by zero.
double Slider::valueAt(double x) const {
  Rect track = trackRectForBounds(bounds());
  if (track.size.width <= 0) return minimum_;
  double f = std::clamp((x - track.minX()) / track.size.width, 0.0, 1.0);
  return minimum_ + f * (maximum_ - minimum_);
}

// Keeps the offered width and asks for a height of 31: the thumb's diameter plus 3.
Size Slider::sizeThatFits(Size size) const { return {size.width, kSliderThumbDiameter + 3}; }

// The track is split at the thumb's centre: the tinted minimum part runs from the track start to
// the centre and the grey part from the centre to the end. Corner radii of half the height round
// both ends and make the thumb a circle.
void Slider::layoutSubviews() {
  Rect track = trackRectForBounds(bounds());
  Rect thumb = thumbRectForBounds(bounds(), track, value_);
  double split = thumb.midX();
  minimumTrack_->setFrame({track.minX(), track.minY(), split - track.minX(), track.size.height});
  maximumTrack_->setFrame({split, track.minY(), track.maxX() - split, track.size.height});
  minimumTrack_->setCornerRadius(kSliderTrackHeight / 2);
  maximumTrack_->setCornerRadius(kSliderTrackHeight / 2);
  thumb_->setFrame(thumb);
  thumb_->setCornerRadius(kSliderThumbDiameter / 2);
}

bool Slider::beginTracking(const Touch& touch, const Event*) {
  Point p = touch.locationInView(this);
  Rect thumb = thumbRectForBounds(bounds(), trackRectForBounds(bounds()), value_);
  double m = kSliderThumbTouchMargin;
  // Only touches within the thumb's rect grown by 10 points on every side start a drag. Returning
  // false declines tracking, so a touch on the bare track moves nothing.
  bool onThumb = p.x >= thumb.minX() - m && p.x <= thumb.maxX() + m && p.y >= thumb.minY() - m && p.y <= thumb.maxY() + m;
  if (!onThumb) return false;
  // Keeps the thumb from jumping under the finger. If the touch lands 6 points right of the
  // centre, later moves subtract 6 so the centre stays 6 points left of the finger.
  grabOffset_ = p.x - thumb.midX();
  // Kept for endTracking, which in non-continuous mode compares the final value against it.
  valueAtTouchDown_ = value_;
  return true;
}

bool Slider::continueTracking(const Touch& touch, const Event* event) {
  double before = value_;
  // The position goes through valueAt and then setValue, so it is clamped and only relays out on a
  // real change. layoutIfNeeded moves the layers right away, before the actions run.
  setValue(valueAt(touch.locationInView(this).x - grabOffset_));
  layoutIfNeeded();
  // Value-changed is sent only in continuous mode and only when this move changed the value.
  // Returning true keeps the drag tracked.
  if (continuous_ && value_ != before) sendActions(kControlEventValueChanged, event);
  return true;
}

void Slider::endTracking(const Touch* touch, const Event* event) {
  // A null touch ends tracking without a final position, so the value stays where the last move
  // left it.
  if (touch) {
    double before = value_;
    setValue(valueAt(touch->locationInView(this).x - grabOffset_));
    if (continuous_ && value_ != before) sendActions(kControlEventValueChanged, event);
  }
  // Non-continuous mode reports once, comparing against the value at touch-down. For example, a
  // drag from 0.2 to 0.7 and back to 0.2 sends nothing.
  if (!continuous_ && value_ != valueAtTouchDown_) sendActions(kControlEventValueChanged, event);
}

std::optional<std::string> Slider::accessibilityValue() const {
  // An accessibility value set on the control wins. Otherwise the value is rounded to a whole
  // percent of the range: with 0..10 and a value of 2.5, the answer is "25%". An empty range gives
  // "0%".
  if (auto own = Control::accessibilityValue()) return own;
  double range = maximum_ - minimum_;
  int percent = int(std::lround(range > 0 ? (value_ - minimum_) / range * 100 : 0));
  return std::to_string(percent) + "%";
}

AccessibilityTraits Slider::accessibilityTraits() const {
  // Keeps the inherited traits and adds the adjustable one.
  return Control::accessibilityTraits() | kAccessibilityTraitAdjustable;
}

}  // namespace platform::ui
