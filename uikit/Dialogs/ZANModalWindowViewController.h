// The modal window's root view controller: the stack of modals (only the top one shows its
// dialog), the black dimming view behind them, the notifications around every addition and
// removal, and the rotation and status-bar questions answered on behalf of the application's own
// controllers in the window below.
//
// Main thread only. Holds its modals and the displaced window strongly.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/controller/view_controller.h"
#include "platform/ui/window/window.h"
#include "uikit/Dialogs/ZANModalPresentation.h"

// Posted on the default notification centre with the modal as object.
inline constexpr const char* kZANModalWindowControllerWillAddModalNotification =
    "kZANModalWindowControllerWillAddModalNotification";
// Once the modal is on screen: after the dimming fade-in, or at once without dimming.
inline constexpr const char* kZANModalWindowControllerDidAddModalNotification =
    "kZANModalWindowControllerDidAddModalNotification";
// With the modal that becomes the top under kZANModalWindowControllerWillRemoveNextModalKey (a
// std::shared_ptr<ZANModalPresentation>) when another remains.
inline constexpr const char* kZANModalWindowControllerWillRemoveModalNotification =
    "kZANModalWindowControllerWillRemoveModalNotification";
// After the last modal's hide animation.
inline constexpr const char* kZANModalWindowControllerDidRemoveModalNotification =
    "kZANModalWindowControllerDidRemoveModalNotification";
inline constexpr const char* kZANModalWindowControllerWillRemoveNextModalKey =
    "kZANModalWindowControllerWillRemoveNextModalKey";

// The key window's frame; without one the main screen's bounds, turned when the device is held
// in a landscape orientation.
platform::ui::Rect WindowFrameToCoverKeyWindowOrScreen();

class ZANModalWindowViewController : public platform::ui::ViewController {
 public:
  using Modal = std::shared_ptr<ZANModalPresentation>;

  ZANModalWindowViewController();

  // Oldest first; the last is the top modal.
  const std::vector<Modal>& modalStack() const { return modalStack_; }
  Modal topModal() const { return modalStack_.empty() ? nullptr : modalStack_.back(); }
  const std::shared_ptr<platform::ui::View>& dimmingBackgroundView() const { return dimmingBackgroundView_; }
  const std::shared_ptr<platform::ui::Window>& displacedWindow() const { return displacedWindow_; }
  void setDisplacedWindow(std::shared_ptr<platform::ui::Window> window) { displacedWindow_ = std::move(window); }
  platform::ui::Rect previousBounds() const { return previousBounds_; }

  // Hides the top modal's dialog, pushes the modal over the view's bounds and dims the background.
  void presentModal(const Modal& modal);
  // Removes the modal: with another one left it leaves at once and `completion` runs with YES
  // (the new top is revealed when the removed modal was the top); as the last one it leaves after
  // a key-frame animation of its hide duration running `animations` and the fading of the dimming,
  // or at once when `animations` is empty. A modal that is not in the stack changes nothing and
  // `completion` runs with NO. The completion must not be empty.
  void dismissModal(const Modal& modal, std::function<void()> animations, std::function<void(bool finished)> completion);

  // The view's bounds grown by 40 points on every side.
  platform::ui::Rect dimmingBackgroundViewFrame();
  // The frame, then the modal's sizeToFit().
  void updateModal(ZANModalPresentation& modal, platform::ui::Rect frame);
  void updateStatusBar();

  void loadView() override;
  void viewWillLayoutSubviews() override;
  bool shouldAutorotate() const override;
  platform::ui::InterfaceOrientationMask supportedInterfaceOrientations() const override;
  platform::ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override;
  void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation, double duration) override;
  void didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation from) override;
  bool prefersStatusBarHidden() const override;
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override;

  // The displaced window's root controller, the last controller presented above it, and the
  // last of those presented full screen (the root when none is).
  std::shared_ptr<platform::ui::ViewController> displacedRootViewController() const;
  std::shared_ptr<platform::ui::ViewController> displacedTopViewController() const;
  std::shared_ptr<platform::ui::ViewController> displacedFullscreenViewController() const;
  // The controller that answers an orientation question, or nullptr when this one answers itself
  // (no displaced controller, or it is this one).
  std::shared_ptr<platform::ui::ViewController> targetViewControllerForInterfaceOrientationQuery() const;

 private:
  std::vector<Modal> modalStack_;
  std::shared_ptr<platform::ui::View> dimmingBackgroundView_;
  std::shared_ptr<platform::ui::Window> displacedWindow_;
  platform::ui::Rect previousBounds_;
  // Set around a question forwarded to a displaced controller, so that a controller asking it
  // back gets the default answer instead of an endless loop.
  mutable bool forwardingShouldAutorotate_ = false;
  mutable bool forwardingSupportedOrientations_ = false;
  mutable bool forwardingPreferredOrientation_ = false;
  mutable bool forwardingStatusBarHidden_ = false;
  mutable bool forwardingStatusBarStyle_ = false;
};
