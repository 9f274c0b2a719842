// Presents a content view controller in a popover that points at a source view or a rectangle in
// it (a menu card anchored by a corner when a menu anchor is set), through the platform's custom
// modal presentation. The controller is its own transition animator: presenting installs the
// popover in the transition's container, sizes it from the content's preferred size and points it,
// then grows it in (a 0.2 s fade, a 0.6 s spring; the transition completes when both have ended);
// dismissing fades it out in 0.15 s. A tap outside the popover or the escape gesture tells the
// delegate of a cancel; the delegate dismisses. During a size change the popover hides and then
// points again at the source in its new place.
//
// Main thread only. Made with make(); it holds its content (a child controller), its popover view
// and its shim, its delegate weakly.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/controller/view_controller.h"
#include "platform/ui/gesture/tap_gesture_recognizer.h"
#include "uikit/Dialogs/Popover/ZANPopoverMenuView.h"
#include "uikit/Dialogs/Popover/ZANPresentationAnimationShim.h"

class ZANPopoverViewController;

class ZANPopoverViewControllerDelegate {
 public:
  virtual ~ZANPopoverViewControllerDelegate() = default;
  // The user tapped outside the popover or used the escape gesture.
  virtual void popoverViewControllerDidCancel(ZANPopoverViewController& controller) = 0;
};

class ZANPopoverViewController : public platform::ui::ViewController,
                                 public ZANViewControllerAnimatedTransitioning,
                                 public platform::ui::GestureRecognizerDelegate {
 public:
  static std::shared_ptr<ZANPopoverViewController> make(std::shared_ptr<platform::ui::ViewController> content);
  ~ZANPopoverViewController() override;

  // Whether the system is version 8 or later: always here, so no inner container is ever made.
  static bool kZANIs8OrAbove();

  const std::shared_ptr<platform::ui::ViewController>& contentViewController() const { return content_; }
  const std::shared_ptr<platform::ui::View>& sourceView() const { return sourceView_; }
  void setSourceView(std::shared_ptr<platform::ui::View> view) { sourceView_ = std::move(view); }
  // In the source view's coordinates; the zero rectangle stands for the source view's bounds.
  platform::ui::Rect sourceRect() const { return sourceRect_; }
  void setSourceRect(platform::ui::Rect rect) { sourceRect_ = rect; }
  // Set before the view loads: a menu card anchored by that corner instead of an arrow popover.
  ZANPopoverAnchorCorner menuAnchor() const { return menuAnchor_; }
  void setMenuAnchor(ZANPopoverAnchorCorner corner) { menuAnchor_ = corner; }
  ZANPopoverArrowDirection permittedArrowDirections() const { return permittedArrowDirections_; }
  void setPermittedArrowDirections(ZANPopoverArrowDirection directions) { permittedArrowDirections_ = directions; }
  std::shared_ptr<ZANPopoverViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ZANPopoverViewControllerDelegate>& delegate) { delegate_ = delegate; }
  // Made by loadView.
  const std::shared_ptr<ZANPopoverView>& popoverView() const { return popoverView_; }
  const std::shared_ptr<platform::ui::View>& innerContainer() const { return innerContainer_; }
  const std::shared_ptr<ZANPresentationAnimationShim>& transitionAnimationShim() const { return shim_; }

  // --- View controller ----------------------------------------------------------------------------
  void loadView() override;
  void viewWillLayoutSubviews() override;
  void viewWillTransitionToSize(platform::ui::Size size,
                                const std::shared_ptr<platform::ui::TransitionCoordinator>& coordinator) override;
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
  bool prefersStatusBarHidden() const override;
  // A cancel; answers YES.
  bool accessibilityPerformEscape();
  void viewDidDisappear(bool animated) override;
  // Runs each time the popover has left the screen at the end of a dismissal, whoever asked for it.
  void setDismissalEndedHandler(std::function<void()> handler) { dismissalEndedHandler_ = std::move(handler); }

  // --- The steps of a presentation ------------------------------------------------------------------
  // The content's preferred size (its view's size when a side of it is zero) with the popover's
  // insets around it becomes the controller's preferred size.
  void updateContentSize();
  void installPopoverInView(const std::shared_ptr<platform::ui::View>& containerView);
  void positionPopover();
  void updateContainerView();
  void handleTap(platform::ui::GestureRecognizer& recognizer);

  // --- Animator --------------------------------------------------------------------------------------
  std::shared_ptr<ZANPresentationController> presentationControllerForPresentingViewController(
      const std::shared_ptr<platform::ui::ViewController>& presenting) override;
  // 0.2 s while being presented, 0.15 s otherwise.
  double transitionDuration(const platform::ui::ContextTransitioning* context) const override;
  void animateTransition(platform::ui::ContextTransitioning& context) override;

  std::optional<bool> shouldRecognizeSimultaneouslyWith(platform::ui::GestureRecognizer&,
                                                        platform::ui::GestureRecognizer&) override {
    return true;
  }

 private:
  explicit ZANPopoverViewController(std::shared_ptr<platform::ui::ViewController> content);

  std::shared_ptr<platform::ui::ViewController> content_;
  std::shared_ptr<platform::ui::View> sourceView_;
  platform::ui::Rect sourceRect_;
  ZANPopoverAnchorCorner menuAnchor_ = ZANPopoverAnchorCorner::None;
  ZANPopoverArrowDirection permittedArrowDirections_ = ZANPopoverArrowDirectionUnknown;
  std::weak_ptr<ZANPopoverViewControllerDelegate> delegate_;
  std::shared_ptr<ZANPopoverView> popoverView_;
  std::shared_ptr<platform::ui::View> innerContainer_;
  std::shared_ptr<ZANPresentationAnimationShim> shim_;
  std::shared_ptr<platform::ui::TapGestureRecognizer> tap_;
  std::function<void()> dismissalEndedHandler_;
};
