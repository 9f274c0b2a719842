// The status bar shifter: makes the status bar seem to move with a header that shifts off the top
// of the screen. When the header starts to move up it takes a picture of the status bar's strip,
// hands it to its delegate (the header, which carries it along) and asks for the real status bar to
// be hidden; when the header comes back the picture goes and the real status bar returns. The
// picture shows a clock, so it goes stale at the next change of minute (at least 3 s after it was
// taken) or when its container moved; it is then dropped, leaving the real status bar hidden or
// shown as the header's position says.
//
// Main thread only. The shifter holds its delegate weakly. Its validity timer runs on the
// animation clock and lives with the shifter: a released shifter neither fires nor keeps its
// picture on screen. The current second of the minute comes from the process clock (Date::now()).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/animation/clock_timer.h"
#include "platform/ui/geometry/rect.h"
#include "platform/ui/view/view.h"

class PVXStatusBarShifter;

class PVXStatusBarShifterDelegate {
 public:
  virtual ~PVXStatusBarShifterDelegate() = default;
  // The shifter's prefersStatusBarHidden changed: the owner asks the system to read it again.
  virtual void statusBarShifterNeedsStatusBarAppearanceUpdate(PVXStatusBarShifter& shifter) = 0;
  // A new picture of the status bar to show (the delegate adds it to itself so that it moves along).
  virtual void statusBarShifter(PVXStatusBarShifter& shifter,
                                const std::shared_ptr<platform::ui::View>& wantsSnapshotViewAdded) = 0;
};

class PVXStatusBarShifter {
 public:
  // The status bar's height throughout, in points.
  static constexpr double kStatusBarHeight = 20;
  // How long a picture at least stays valid, in seconds.
  static constexpr double kMinimumSnapshotLifetime = 3;
  // The view animation that applies a dropped picture or a disabled shifter, in seconds.
  static constexpr double kInvalidationAnimationDuration = 0.2;

  // The snapshot states.
  static constexpr std::int64_t kStateRealStatusBar = 0;  // the real status bar shows
  static constexpr std::int64_t kStateSnapshot = 1;       // the picture shows, the real bar is hidden
  static constexpr std::int64_t kStateInvalid = 2;        // no picture; the real bar follows the offset

  PVXStatusBarShifter() = default;
  ~PVXStatusBarShifter();
  PVXStatusBarShifter(const PVXStatusBarShifter&) = delete;
  PVXStatusBarShifter& operator=(const PVXStatusBarShifter&) = delete;

  // How far the header has shifted up, in points.
  void setOffset(double offset);

  bool isEnabled() const { return enabled_; }
  // Disabling drops the picture and shows the real status bar (in a 0.2 s animation).
  void setEnabled(bool enabled);
  bool isSnapshottingEnabled() const { return snapshottingEnabled_; }
  void setSnapshottingEnabled(bool enabled) { snapshottingEnabled_ = enabled; }
  std::weak_ptr<PVXStatusBarShifterDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<PVXStatusBarShifterDelegate> delegate) { delegate_ = std::move(delegate); }

  // The status-bar preference the delegate's owner reports to the system.
  bool prefersStatusBarHidden() const { return prefersStatusBarHidden_; }
  void setPrefersStatusBarHidden(bool hidden);

  // Around a rotation the picture's container is hidden.
  void interfaceOrientationWillChange();
  void interfaceOrientationDidChange();

  // Drops the picture in a 0.2 s view animation (state 2).
  void invalidateSnapshot();
  // Whether the picture's container moved or the picture outlived its validity.
  bool shouldInvalidateSnapshot() const;
  // Asks for a snapshot state; requests that make no sense from the current state are ignored.
  void attemptSnapshotState(std::int64_t state);
  // Whether offsets are taken: the standard 20-point status bar shows, or a picture exists, or
  // the picture has been dropped already. A double-height bar is never pictured.
  bool canUpdateStatusBarFrame() const;

  std::int64_t snapshotState() const { return snapshotState_; }
  // The container of the current picture, if any.
  const std::shared_ptr<platform::ui::View>& statusBarReplicaView() const { return statusBarReplicaView_; }
  // How long the current picture stays valid, in seconds.
  double secondsRemainingInMinute() const { return secondsRemainingInMinute_; }

 private:
  void takeSnapshot();
  void dropSnapshot();

  std::shared_ptr<platform::ui::View> statusBarReplicaView_;
  platform::ui::Rect originalStatusBarFrame_;
  double replicaViewTimestamp_ = 0;  // animation-clock time of the picture
  double secondsRemainingInMinute_ = 0;
  platform::ui::ClockTimer replicaInvalidatorTimer_;
  bool prefersStatusBarHiddenWhileInvalid_ = false;
  bool prefersStatusBarHidden_ = false;
  std::int64_t snapshotState_ = kStateRealStatusBar;
  bool enabled_ = true;
  bool snapshottingEnabled_ = true;
  std::weak_ptr<PVXStatusBarShifterDelegate> delegate_;
};
