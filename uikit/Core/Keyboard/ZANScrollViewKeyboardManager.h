// Keeps a scroll view usable while the keyboard is up: its bottom content and indicator insets grow
// by the part of it the docked keyboard hides, a target view (by default the first responder inside
// it) is scrolled into sight with a padding, and both are undone when the keyboard leaves or the
// manager goes. Updates follow the keyboard watcher's notifications, one per pass of the main run
// loop (a burst of notifications leads to one update, with the last one's timing), animated with
// the keyboard's duration and curve.
//
// Main thread only. The scroll view holds its manager (zan_startHandlingKeyboardEventsWithDelegate);
// the manager holds the scroll view and its delegate weakly and the shared watcher strongly.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/base/notification_center.h"
#include "platform/ui/scroll/scroll_view.h"
#include "uikit/Core/Keyboard/ZANKeyboardWatcher.h"

// Both optional: nothing means "not implemented".
class ZANScrollViewKeyboardManagerDelegate {
 public:
  virtual ~ZANScrollViewKeyboardManagerDelegate() = default;
  // The view to bring into sight (null: none).
  virtual std::optional<std::shared_ptr<platform::ui::View>> keyboardManagerTargetViewForScrollView(
      platform::ui::ScrollView&) {
    return std::nullopt;
  }
  // Points to leave between that view and the keyboard.
  virtual std::optional<double> keyboardManagerTargetViewPaddingForScrollView(platform::ui::ScrollView&) {
    return std::nullopt;
  }
};

class ZANScrollViewKeyboardManager : public std::enable_shared_from_this<ZANScrollViewKeyboardManager> {
  struct Passkey {};

 public:
  using Delegate = ZANScrollViewKeyboardManagerDelegate;

  static std::shared_ptr<ZANScrollViewKeyboardManager> make(const std::shared_ptr<platform::ui::ScrollView>& scrollView);
  ZANScrollViewKeyboardManager(Passkey, const std::shared_ptr<platform::ui::ScrollView>& scrollView);
  // Restores the insets and offset and stops observing.
  ~ZANScrollViewKeyboardManager();
  ZANScrollViewKeyboardManager(const ZANScrollViewKeyboardManager&) = delete;
  ZANScrollViewKeyboardManager& operator=(const ZANScrollViewKeyboardManager&) = delete;

  std::shared_ptr<Delegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<Delegate>& delegate) { delegate_ = delegate; }
  std::shared_ptr<platform::ui::ScrollView> scrollView() const { return scrollView_.lock(); }
  const std::shared_ptr<ZANKeyboardWatcher>& keyboardWatcher() const { return keyboardWatcher_; }
  double insetBottomDelta() const { return insetBottomDelta_; }
  double modifiedContentOffsetY() const { return modifiedContentOffsetY_; }
  double contentOffsetYDelta() const { return contentOffsetYDelta_; }

  // Replaces any update already scheduled with one at the next pass of the main run loop.
  void updateScrollViewPositionWithKeyboardUserInfo(const platform::InfoDictionary& userInfo);
  void delayedUpdateScrollViewPositionWithKeyboardUserInfo(const platform::InfoDictionary& userInfo);
  // Makes room for the keyboard and brings the target into sight.
  void delayedUpdateScrollViewPosition();
  // Takes back what the manager added to the insets, and its scrolling unless the user scrolled since.
  void restoreFromDeltas();
  // The keyboard's rectangle in `window`: the bottom `keyboardOffset` points of it.
  static platform::ui::Rect keyboardFrameForWindow(const platform::ui::View& window, double keyboardOffset);
  // The delegate's target view, else the first responder inside the scroll view, else null.
  std::shared_ptr<platform::ui::View> viewToScroll() const;
  // The delegate's padding, else 10.
  double targetOffset() const;

 private:
  void startObserving();

  std::weak_ptr<Delegate> delegate_;
  std::weak_ptr<platform::ui::ScrollView> scrollView_;
  std::shared_ptr<ZANKeyboardWatcher> keyboardWatcher_;
  double insetBottomDelta_ = 0;
  double modifiedContentOffsetY_ = 0;
  double contentOffsetYDelta_ = 0;
  // Bumped by every request: a scheduled update runs only while it is the latest.
  unsigned scheduledUpdate_ = 0;
  std::vector<platform::NotificationCenter::ObserverToken> observers_;
};

// The scroll view's manager, held by the scroll view.
void zan_startHandlingKeyboardEventsWithDelegate(const std::shared_ptr<platform::ui::ScrollView>& scrollView,
                                                 const std::shared_ptr<ZANScrollViewKeyboardManagerDelegate>& delegate);
// Releases the manager, which restores the insets and offset as it goes.
void zan_stopHandlingKeyboardEvents(platform::ui::ScrollView& scrollView);
std::shared_ptr<ZANScrollViewKeyboardManager> zan_keyboardManager(const platform::ui::ScrollView& scrollView);
void zan_setKeyboardManager(platform::ui::ScrollView& scrollView, std::shared_ptr<ZANScrollViewKeyboardManager> manager);
