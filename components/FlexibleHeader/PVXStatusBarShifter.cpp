// The shifter's states: real status bar (0), picture (1), picture dropped (2).
#include "components/FlexibleHeader/PVXStatusBarShifter.h"

#include <algorithm>
#include <cmath>

#include "platform/base/date.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/picture/screen_picture.h"
#include "platform/ui/window/interface.h"
#include "platform/ui/window/status_bar.h"

using platform::ui::Rect;
using platform::ui::View;
using platform::ui::ViewAnimation;

namespace {

// The whole seconds past the minute on the process clock.
double currentSecondOfMinute() {
  // Subtracting the whole minutes and then flooring leaves the whole second within the minute:
  // 125.7 s gives 125.7 − 120 = 5.7, which becomes 5.
  const double seconds = platform::Date::now().secondsSince1970();
  return std::floor(seconds - 60 * std::floor(seconds / 60));
}

}  // namespace

// The timer is stopped first because its callback captures this, so no invalidation can run
// against a released shifter.
PVXStatusBarShifter::~PVXStatusBarShifter() {
  replicaInvalidatorTimer_.stop();
  // The picture never outlives the shifter on screen.
  if (statusBarReplicaView_) statusBarReplicaView_->removeFromSuperview();
}

// The offset is capped at the bar height. Zero or less asks for the real bar. A positive offset
// asks for the picture, unless the picture has already been dropped, in which case only the hidden
// preference follows the offset.
void PVXStatusBarShifter::setOffset(double offset) {
  // A header at rest with the real status bar showing: nothing to do (and no frame to read).
  if (offset <= 0 && snapshotState_ == kStateRealStatusBar) return;
  // A bar whose smaller side is not 20 points (a double-height bar) is never pictured, so its
  // offsets are ignored.
  if (!canUpdateStatusBarFrame()) return;
  offset = std::min(offset, kStatusBarHeight);
  if (offset <= 0) {
    attemptSnapshotState(kStateRealStatusBar);
    return;
  }
  // The real bar is hidden only once the header has shifted the full bar height: an offset of 20
  // gives true, 12 gives false.
  prefersStatusBarHiddenWhileInvalid_ = offset >= kStatusBarHeight;
  if (snapshotState_ == kStateInvalid) {
    const bool hidden = prefersStatusBarHiddenWhileInvalid_;
    // The animation runs only when the preference actually flips.
    if (hidden != prefersStatusBarHidden_)
      ViewAnimation::animate(kInvalidationAnimationDuration, [this, hidden] { setPrefersStatusBarHidden(hidden); });
  } else {
    attemptSnapshotState(kStateSnapshot);
  }
}

bool PVXStatusBarShifter::canUpdateStatusBarFrame() const {
  // Taking the smaller side of the frame makes the check hold in either orientation.
  if (statusBarReplicaView_ || snapshotState_ == kStateInvalid) return true;
  const Rect frame = platform::ui::StatusBar::shared().frame();
  return std::min(frame.width(), frame.height()) == kStatusBarHeight;
}

void PVXStatusBarShifter::attemptSnapshotState(std::int64_t state) {
  // Asking again for the snapshot state is how each scroll step checks whether the picture has
  // gone stale.
  if (state == snapshotState_) {
    if (snapshotState_ == kStateSnapshot && shouldInvalidateSnapshot()) invalidateSnapshot();
    return;
  }
  // Three requests are ignored: dropped to picture (a stale picture is not retaken until the real
  // bar returns), real bar to dropped, and any change away from the real bar while disabled.
  if ((state == kStateSnapshot && snapshotState_ == kStateInvalid) ||
      (state == kStateInvalid && snapshotState_ == kStateRealStatusBar) ||
      (snapshotState_ == kStateRealStatusBar && !enabled_))
    return;
  // With snapshotting off, a shift goes straight to the dropped state, so only the real bar's
  // visibility follows the offset.
  if (!snapshottingEnabled_ && state == kStateSnapshot && snapshotState_ == kStateRealStatusBar) state = kStateInvalid;

  // The timer is stopped before every change so that an old picture's timeout cannot act on the
  // new state.
  replicaInvalidatorTimer_.stop();
  snapshotState_ = state;
  switch (state) {
    case kStateInvalid:
      dropSnapshot();
      setPrefersStatusBarHidden(prefersStatusBarHiddenWhileInvalid_);
      break;
    case kStateSnapshot:
      takeSnapshot();
      setPrefersStatusBarHidden(true);
      break;
    default:
      dropSnapshot();
      setPrefersStatusBarHidden(false);
      break;
  }
}

void PVXStatusBarShifter::takeSnapshot() {
  // Only the status bar's strip is copied, never the rest of the screen.
  const Rect band = platform::ui::Interface::shared().statusBarFrame();
  auto picture = platform::ui::snapshotViewOfScreen(band);
  const double width = picture ? picture->bounds().width() : band.width();
  // The container is the bar's height and clips, so the picture never spills below the strip.
  auto container = std::make_shared<View>(Rect{0, 0, width, kStatusBarHeight});
  container->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleBottomMargin);
  container->setClipsToBounds(true);
  if (picture) container->addSubview(picture);
  if (auto delegate = delegate_.lock()) delegate->statusBarShifter(*this, container);
  statusBarReplicaView_ = container;
  // The frame is read after the delegate has placed the container, so any later move away from
  // that placement marks the picture stale.
  originalStatusBarFrame_ = container->frame();
  replicaViewTimestamp_ = platform::ui::AnimationClock::shared().now();
  // At second 10 the picture lives 50 s. At second 58 it would be 2 s, which is raised to the
  // 3-second minimum.
  secondsRemainingInMinute_ = std::max(60 - currentSecondOfMinute(), kMinimumSnapshotLifetime);
  replicaInvalidatorTimer_.start(secondsRemainingInMinute_, [this] { invalidateSnapshot(); });
}

void PVXStatusBarShifter::dropSnapshot() {
  if (!statusBarReplicaView_) return;
  statusBarReplicaView_->removeFromSuperview();
  statusBarReplicaView_ = nullptr;
}

bool PVXStatusBarShifter::shouldInvalidateSnapshot() const {
  if (statusBarReplicaView_ && statusBarReplicaView_->frame() != originalStatusBarFrame_) return true;
  // This catches a timer that could not fire in time: the age is measured on the same animation
  // clock as the timestamp.
  return platform::ui::AnimationClock::shared().now() - replicaViewTimestamp_ > secondsRemainingInMinute_;
}

void PVXStatusBarShifter::invalidateSnapshot() {
  ViewAnimation::animate(kInvalidationAnimationDuration, [this] { attemptSnapshotState(kStateInvalid); });
}

void PVXStatusBarShifter::setPrefersStatusBarHidden(bool hidden) {
  if (hidden == prefersStatusBarHidden_) return;
  prefersStatusBarHidden_ = hidden;
  // The delegate hears only real changes, because of the early return above.
  if (auto delegate = delegate_.lock()) delegate->statusBarShifterNeedsStatusBarAppearanceUpdate(*this);
}

void PVXStatusBarShifter::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Enabling again changes no state; only disabling animates back to the real bar, a change the
  // enabled_ guard above still permits.
  if (!enabled)
    ViewAnimation::animate(kInvalidationAnimationDuration, [this] { attemptSnapshotState(kStateRealStatusBar); });
}

void PVXStatusBarShifter::interfaceOrientationWillChange() {
  // The picture is hidden because its strip would not match the bar during a rotation.
  if (statusBarReplicaView_) statusBarReplicaView_->setHidden(true);
}

void PVXStatusBarShifter::interfaceOrientationDidChange() {
  if (statusBarReplicaView_) statusBarReplicaView_->setHidden(false);
}
