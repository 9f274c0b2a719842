// Windows: root views at a level on the screen, the key window, and the application's window list.
//
// Main thread only. A window's frame is in screen coordinates. Windows start hidden, as the
// system's do; makeKeyAndVisible() shows one and makes it key. The application lists every window
// alive (shown or hidden), ordered back to front by level and, within a level, by creation.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/notification_center.h"
#include "platform/ui/view/view.h"
#include "platform/ui/window/interface.h"

namespace platform::ui {

class ViewController;

using WindowLevel = double;
inline constexpr WindowLevel kWindowLevelNormal = 0;
inline constexpr WindowLevel kWindowLevelStatusBar = 1000;
inline constexpr WindowLevel kWindowLevelAlert = 2000;

// Posted with the window as object.
inline constexpr const char* kWindowDidBecomeKeyNotification = "UIWindowDidBecomeKeyNotification";
inline constexpr const char* kWindowDidResignKeyNotification = "UIWindowDidResignKeyNotification";
inline constexpr const char* kWindowDidBecomeVisibleNotification = "UIWindowDidBecomeVisibleNotification";
inline constexpr const char* kWindowDidBecomeHiddenNotification = "UIWindowDidBecomeHiddenNotification";

// How long the interface takes to turn.
inline constexpr double kRotationDuration = 0.3;

// A window that covers the screen turns with the interface (kApplicationDidChangeStatusBarOrientation-
// Notification): it takes the screen's new bounds and its root controller gets the rotation calls
// (ViewController::performRotation). Memory warnings (kApplicationDidReceiveMemoryWarningNotification)
// reach the root controller and the controllers presented over it.
class Window : public View {
 public:
  // A window over the main screen's bounds.
  Window();
  explicit Window(Rect frame);
  ~Window() override;

  WindowLevel windowLevel() const { return level_; }
  void setWindowLevel(WindowLevel level) { level_ = level; }

  bool isKeyWindow() const;
  // Makes this the key window; the previous key window resigns.
  void makeKeyWindow();
  void makeKeyAndVisible();
  // Hiding the key window leaves the application without one. The controllers on screen in the
  // window appear and disappear with it.
  void setHidden(bool hidden) override;

  const std::shared_ptr<ViewController>& rootViewController() const { return rootViewController_; }
  // Puts the controller's view over the window's bounds (following its size) below the other
  // subviews, in place of the old root's; while the window is shown the old root disappears and the
  // new one appears. A hidden window's root appears when the window is shown.
  void setRootViewController(std::shared_ptr<ViewController> controller);

  // The responder that takes key input in this window, if any (see Responder).
  Responder* firstResponder() const { return firstResponder_; }

  // Overridable hooks of the key state; the defaults do nothing.
  virtual void becomeKeyWindow() {}
  virtual void resignKeyWindow() {}

 protected:
  void treeNeedsLayout() override;

 private:
  friend class Responder;

  void interfaceDidRotate();

  WindowLevel level_ = kWindowLevelNormal;
  std::shared_ptr<ViewController> rootViewController_;
  Responder* firstResponder_ = nullptr;
  bool layoutScheduled_ = false;
  InterfaceOrientation orientation_;
  std::vector<NotificationCenter::ObserverToken> observers_;
};

// The application's windows, back to front.
std::vector<std::shared_ptr<Window>> applicationWindows();
// The key window, if any.
std::shared_ptr<Window> keyWindow();

}  // namespace platform::ui
