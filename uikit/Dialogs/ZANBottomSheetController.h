// Presents any view controller as a bottom sheet: a custom modal presentation in which the content
// rises from the bottom edge over a black dimming layer, rests at its default position inside a
// locking container the user can drag up to the top or down to close, and follows the content's
// preferred content size. The sheet never dismisses itself: a tap on the dimmed area, a drag that
// ends hidden or the escape gesture tells its delegate bottomSheetControllerDidCancel, and the
// delegate dismisses it.
//
// The scroll view the sheet follows: the one the content names as its primary scroll view (the
// kit's list screens name their collection or table view); otherwise the content's view when it is
// a scroll view, or its page's scroll view when it is a web view; otherwise none, and the sheet
// then moves only by position.
//
// Main thread only. Made with make(); it is its own transitioning delegate. It holds its content
// and locking view, its delegate weakly; its observations (the content's preferred size, the
// scroll view's offset) end when the sheet has been dismissed, by any path, or is released.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/controller/view_controller.h"
#include "uikit/Dialogs/ZANBottomSheetTransitionController.h"
#include "uikit/Dialogs/ZANLockingDialogContainerView.h"

class ZANBottomSheetController;

class ZANBottomSheetControllerDelegate {
 public:
  virtual ~ZANBottomSheetControllerDelegate() = default;
  // The user dismissed the sheet from outside it (tap outside, drag to hidden, escape).
  virtual void bottomSheetControllerDidCancel(ZANBottomSheetController& controller) = 0;
};

class ZANBottomSheetController : public platform::ui::ViewController,
                                 public platform::ui::TransitioningDelegate,
                                 public ZANLockingDialogContainerViewDelegate,
                                 public platform::ui::KeyValueObserver {
 public:
  static std::shared_ptr<ZANBottomSheetController> make(std::shared_ptr<platform::ui::ViewController> content);
  ~ZANBottomSheetController() override;

  const std::shared_ptr<platform::ui::ViewController>& contentViewController() const { return content_; }
  bool usePreferredHeight() const { return usePreferredHeight_; }
  void setUsePreferredHeight(bool use);
  std::shared_ptr<ZANBottomSheetControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ZANBottomSheetControllerDelegate>& delegate) { delegate_ = delegate; }
  // The draggable body; made when the view loads.
  const std::shared_ptr<ZANLockingDialogContainerView>& lockingView() const { return lockingView_; }

  // --- Internal interface (the action sheet controller's) ----------------------------------------
  // The transition controller's dimming view; nullptr when there is none yet.
  std::shared_ptr<ZANDimmingBackgroundView> dimmingView() const;
  // A dimming view handed over before the presentation is the one it installs and counts.
  void setDimmingView(std::shared_ptr<ZANDimmingBackgroundView> view);
  std::shared_ptr<platform::ui::View> contentView() const { return content_->view(); }
  // Runs each time the sheet has left the screen at the end of a dismissal, whoever asked for it.
  void setDismissalEndedHandler(std::function<void()> handler) { dismissalEndedHandler_ = std::move(handler); }

  // --- View controller ----------------------------------------------------------------------------
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void willAnimateRotationToInterfaceOrientation(platform::ui::InterfaceOrientation orientation,
                                                 double duration) override;
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
  bool prefersStatusBarHidden() const override;
  // The screen reader's escape gesture: a cancel; answers YES.
  bool accessibilityPerformEscape();

  // --- Transitioning delegate ---------------------------------------------------------------------
  std::shared_ptr<platform::ui::AnimatedTransitioning> animationControllerForPresented(
      const std::shared_ptr<platform::ui::ViewController>& presented,
      const std::shared_ptr<platform::ui::ViewController>& presenting,
      const std::shared_ptr<platform::ui::ViewController>& source) override;
  std::shared_ptr<platform::ui::AnimatedTransitioning> animationControllerForDismissed(
      const std::shared_ptr<platform::ui::ViewController>& dismissed) override;

  void lockingDialogContainerViewDidHide(ZANLockingDialogContainerView& view) override;
  void observeValue(const std::string& keyPath, platform::ui::ObservableObject& object,
                    const platform::ui::KeyValueChange& change, const void* context) override;
  // Tells the delegate of a cancel (nothing without one).
  void cancel();

 private:
  explicit ZANBottomSheetController(std::shared_ptr<platform::ui::ViewController> content);
  void startObserving();
  void stopObserving();
  const std::shared_ptr<ZANBottomSheetTransitionController>& transitionController();

  std::shared_ptr<ZANLockingDialogContainerView> lockingView_;
  std::shared_ptr<ZANBottomSheetTransitionController> transitionController_;
  // The transition controller handed out for the running dismissal.
  std::weak_ptr<ZANBottomSheetTransitionController> dismissingTransition_;
  bool usePreferredHeight_ = false;
  std::shared_ptr<platform::ui::ViewController> content_;
  std::weak_ptr<ZANBottomSheetControllerDelegate> delegate_;
  bool observing_ = false;
  bool dismissing_ = false;  // from will-disappear to did-disappear of a dismissal
  std::function<void()> dismissalEndedHandler_;
};
