// The HUD overlay: the transparent full-size view that the HUD manager lays over the top-most screen
// while a message is up. It holds at most one message view pinned to its bottom edge, above the
// keyboard or above a bottom offset the host sets; slides it in from below and fades it out; follows
// keyboard movements and interface rotations; takes touches only inside the message; and tells the
// rest of the program where the message is with "ZANOverlayDidChangeNotification" (posted on the
// default centre without sender), so that a host can move its own content out of the way.
//
// Main thread only. The overlay holds its message view and the keyboard watcher strongly; its
// notification registrations end with it.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/base/notification_center.h"
#include "platform/ui/animation/animation.h"
#include "platform/ui/animation/timing_function.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/view/view.h"
#include "uikit/Core/Keyboard/ZANKeyboardWatcher.h"
#include "uikit/HUD/ZANHUDMessageView.h"

inline constexpr const char* ZANOverlayDidChangeNotification = "ZANOverlayDidChangeNotification";
// The value under "identifier" in the notification's user info.
inline constexpr const char* ZANHUDOverlayIdentifier = "ZantorKitHUD";
// User-info keys of the notification: "identifier" (string), "frame" (Rect: the message in the
// screen's fixed coordinates, or the null rectangle when it goes away), "duration" (double, seconds),
// and, for a movement that takes time, either "timingFunction" (TimingFunction) or "curve" (int, the
// animation curve as the keyboard reports it, or 0).
inline constexpr const char* kZANOverlayIdentifierKey = "identifier";
inline constexpr const char* kZANOverlayFrameKey = "frame";
inline constexpr const char* kZANOverlayDurationKey = "duration";
inline constexpr const char* kZANOverlayTimingFunctionKey = "timingFunction";
inline constexpr const char* kZANOverlayCurveKey = "curve";

class ZANHUDOverlayView : public platform::ui::View {
  struct Passkey {};

 public:
  static std::shared_ptr<ZANHUDOverlayView> make(platform::ui::Rect frame, std::shared_ptr<ZANKeyboardWatcher> watcher);
  ZANHUDOverlayView(Passkey, platform::ui::Rect frame, std::shared_ptr<ZANKeyboardWatcher> watcher);
  ~ZANHUDOverlayView() override;

  // Distance of the message from the bottom when no keyboard is higher (default 0). A change moves
  // the message at once, without animation and without notification.
  double bottomOffset() const { return bottomOffset_; }
  void setBottomOffset(double offset);

  const std::shared_ptr<ZANHUDMessageView>& HUDView() const { return HUDView_; }
  // Places the view at the bottom of the containing view (removing the one before); nothing when it
  // is already the current one.
  void setHUDView(const std::shared_ptr<ZANHUDMessageView>& view);

  // Places the view; animated: slides it in and calls `completion` when the slide has ended; not
  // animated: calls it at once.
  void showHUDView(const std::shared_ptr<ZANHUDMessageView>& view, bool animated, std::function<void()> completion);
  // Animated: fades the view out, then removes it and calls `completion`; not animated: removes it
  // and calls `completion` at once.
  void dismissHUDViewAnimated(bool animated, std::function<void()> completion);
  // No: showing slides the message in rather than fading it in.
  virtual bool shouldUseFadeAnimationForShow() const { return false; }

  const std::shared_ptr<ZANKeyboardWatcher>& watcher() const { return watcher_; }
  const std::shared_ptr<platform::ui::View>& containingView() const { return containingView_; }
  // max(keyboard offset, bottom offset); 0; 24 on a tablet and 0 elsewhere.
  double dynamicBottomMargin() const;
  static double staticBottomMargin() { return 0; }
  static double sideMargin();

  // Only points inside the message view count, so touches elsewhere reach the views below.
  bool pointInside(platform::ui::Point point) const override;
  // With a message: ends it as a user action, with no action; answers whether there was one.
  bool accessibilityPerformEscape() override;
  void layoutSubviews() override;

  // The message view's bounds in the screen's fixed coordinate space; the null rectangle without a
  // message view or when it is in no window.
  platform::ui::Rect HUDRectInScreenCoordinates() const;

 private:
  void setupContainerConstraints();
  void observeNotifications();
  // A layout pass of the overlay's own making: rotation notifications are not posted from it.
  void triggerHUDLayoutchange();
  void slideInHUDView(const std::shared_ptr<ZANHUDMessageView>& view, std::function<void()> completion);
  void fadeInHUDView(const std::shared_ptr<ZANHUDMessageView>& view, std::function<void()> completion);
  void fadeOutHUDView(const std::shared_ptr<ZANHUDMessageView>& view, std::function<void()> completion);
  void updateHUDPositionWithKeyboardUserInfo(const platform::InfoDictionary& userInfo);
  void willRotate(const platform::Notification& notification);
  void didRotate();
  void handleRotation();
  void notifyOverlayChange(platform::ui::Rect frame, double duration, int curve,
                           const std::optional<platform::ui::TimingFunction>& timingFunction);

  double bottomOffset_ = 0;
  std::shared_ptr<ZANHUDMessageView> HUDView_;
  std::shared_ptr<ZANKeyboardWatcher> watcher_;
  std::shared_ptr<platform::ui::LayoutConstraint> bottomConstraint_;
  std::shared_ptr<platform::ui::View> containingView_;
  std::vector<std::shared_ptr<platform::ui::LayoutConstraint>> HUDViewConstraints_;
  std::vector<platform::NotificationCenter::ObserverToken> observers_;
  bool manualLayoutChange_ = false;
  // Seconds of the interface rotation under way: 0 at start, -1 after a rotation.
  double rotationDuration_ = 0;
};
