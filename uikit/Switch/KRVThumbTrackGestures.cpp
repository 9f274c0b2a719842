// Taps and drags on the thumb track, and the control events they send.
#include "uikit/Switch/KRVThumbTrack.h"

#include "uikit/Core/KRVGeometry.h"

using platform::ui::GestureRecognizerState;
using platform::ui::Point;

// A tap does nothing when the track is disabled, when the delegate declines the value under the
// finger, or when taps on the thumb are off and the tap lands on the thumb. For a two-value track,
// the delegate is asked about the value under the finger, but the thumb then moves to the other
// end.
void KRVThumbTrack::handleTapGesture(platform::ui::GestureRecognizer& recognizer) {
  if (!isEnabled()) return;
  interruptAnimation();
  const Point point = recognizer.locationInView(this);
  if (auto delegate = this->delegate())
    if (delegate->thumbTrackShouldJumpToValue(*this, valueForThumbPosition(point)) == false) return;
  // The tap counts as on the thumb when it lies closer to the thumb's centre than its corner
  // radius, which is the thumb's circle when the thumb is round. With radius 14, a tap 10 points
  // from the centre is ignored and a tap 20 points away is taken.
  if (!tapsAllowedOnThumb_ && KRVDistanceFromPointToPoint(point, thumbView_->center()) < thumbView_->cornerRadius()) return;
  setValueFromThumbPosition(point, true);
}

void KRVThumbTrack::handlePanGesture(platform::ui::PanGestureRecognizer& recognizer) {
  if (!isEnabled()) return;
  interruptAnimation();
  const Point finger = recognizer.locationInView(this);
  const auto state = recognizer.state();
  if (state == GestureRecognizerState::Began) {
    // This keeps the offset between the finger and the thumb's centre, so the thumb does not jump
    // to centre itself under the finger. With the finger at x 110 and the centre at 100, the
    // offset is 10; when the finger moves to 150, the thumb is placed for 140.
    panThumbGrabPosition_ = finger.x - thumbView_->center().x;
    isTrackingTouches_ = true;
    sendActions(platform::ui::kControlEventTouchDown, nullptr);
  }
  // Began also places the thumb, so the first touch takes effect at once. The value comes from x
  // alone, because y is passed as 0.
  if (state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed) {
    // The thumb follows the finger directly; with discrete values it jumps between them.
    setValue(valueForThumbPosition({finger.x - panThumbGrabPosition_, 0}), false, true, {});
  }
  // Value-changed events are sent during the drag only on Changed, and the sender also requires
  // continuous updates to be on.
  if (state == GestureRecognizerState::Changed) sendContinuousChangeAction();
  if (state == GestureRecognizerState::Ended) {
    // The thumb snaps to the allowed value nearest its centre. Because the tap flag is false here,
    // a two-value track does not flip. The value-changed event follows when the animation
    // completes.
    setValueFromThumbPosition(thumbView_->center(), false);
    isTrackingTouches_ = false;
    // The touch-up kind depends on whether the finger is still inside the track when it lifts.
    sendActions(pointInside(finger) ? platform::ui::kControlEventTouchUpInside : platform::ui::kControlEventTouchUpOutside,
                nullptr);
  }
  if (state == GestureRecognizerState::Cancelled) {
    setValueFromThumbPosition(thumbView_->center(), false);
    isTrackingTouches_ = false;
    sendActions(platform::ui::kControlEventTouchCancel, nullptr);
  }
}

void KRVThumbTrack::setValueFromThumbPosition(Point position, bool isTap) {
  double target;
  // With min 0 and max 1, a value of 0 is below the midpoint 0.5, so the target is 1. A value of 1
  // is not below it, so the target is 0.
  if (isTap && numDiscreteValues_ == 2) {
    // A two-value track's tap goes to the other end wherever it lands.
    target = value_ < (minimumValue_ + maximumValue_) / 2 ? maximumValue_ : minimumValue_;
  } else {
    target = closestValueToTargetValue(valueForThumbPosition(position));
  }
  if (auto delegate = this->delegate()) delegate->thumbTrackWillAnimateToValue(*this, target);
  // The completion holds the track weakly. If the track is gone when the animation finishes, no
  // event is sent and the delegate is not told.
  auto weak = std::weak_ptr<KRVThumbTrack>(std::static_pointer_cast<KRVThumbTrack>(shared_from_this()));
  setValue(target, true, true, [weak, target](bool) {
    auto self = weak.lock();
    if (!self) return;
    self->sendDiscreteChangeAction();
    if (auto delegate = self->delegate()) delegate->thumbTrackDidAnimateToValue(*self, target);
  });
}

void KRVThumbTrack::sendContinuousChangeAction() {
  // Both senders share lastDispatchedValue_. A value already sent during the drag is therefore not
  // sent again when the thumb snaps to that same value at the end.
  if (!continuousUpdateEvents_ || value_ == lastDispatchedValue_) return;
  sendActions(platform::ui::kControlEventValueChanged, nullptr);
  lastDispatchedValue_ = value_;
}

void KRVThumbTrack::sendDiscreteChangeAction() {
  if (value_ == lastDispatchedValue_) return;
  sendActions(platform::ui::kControlEventValueChanged, nullptr);
  lastDispatchedValue_ = value_;
}
