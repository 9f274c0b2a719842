// The bottom sheet's presentation and dismissal: the sheet rises from below the screen over the
// dimming layer in 0.225 s and goes down, fading, in 0.2 s. A tap on the container outside the
// sheet's content tells the sheet's delegate of a cancel. The dimming layer is counted: a sheet
// presented over another sheet that shares it leaves it dark and on screen.
//
// Main thread only. Held by the sheet for its presentation and by the system while a transition
// runs; holds the sheet weakly.
#pragma once

#include <memory>

#include "platform/ui/controller/transitioning.h"
#include "platform/ui/gesture/tap_gesture_recognizer.h"
#include "uikit/Dialogs/ZANDimmingBackgroundView.h"

class ZANBottomSheetController;

class ZANBottomSheetTransitionController : public platform::ui::AnimatedTransitioning,
                                           public std::enable_shared_from_this<ZANBottomSheetTransitionController> {
 public:
  // Black, flexible, transparent, zero frame.
  static std::shared_ptr<ZANDimmingBackgroundView> newDimmingView();

  const std::shared_ptr<ZANDimmingBackgroundView>& dimmingView() const { return dimmingView_; }
  // Lets go of the current view's reference and takes one on the new view.
  void setDimmingView(std::shared_ptr<ZANDimmingBackgroundView> view);
  // This sheet alone uses the dimming layer.
  bool shouldChangeDimmingAlpha() const { return dimmingView_ && dimmingView_->referenceCount() == 1; }
  bool isPresenting() const;
  bool wasDismissed() const { return wasDismissed_; }
  std::shared_ptr<ZANBottomSheetController> presentedViewController() const { return presented_.lock(); }

  double transitionDuration(const platform::ui::ContextTransitioning* context) const override;
  void animateTransition(platform::ui::ContextTransitioning& context) override;
  void animationEnded(bool transitionCompleted) override;
  // A tap on the container: outside the sheet's content it is a cancel.
  void dismissPresentedControllerIfNecessary(platform::ui::GestureRecognizer& tap);

 private:
  std::shared_ptr<platform::ui::View> presentedView() const { return isPresenting() ? destinationView_ : sourceView_; }
  platform::ui::AffineTransform offscreenTransform(const platform::ui::View& view) const;
  void installDimmingView(platform::ui::View& container);

  std::shared_ptr<ZANDimmingBackgroundView> dimmingView_;
  std::weak_ptr<ZANBottomSheetController> presented_;
  std::shared_ptr<platform::ui::ViewController> sourceViewController_;
  std::shared_ptr<platform::ui::ViewController> destinationViewController_;
  std::shared_ptr<platform::ui::View> sourceView_;
  std::shared_ptr<platform::ui::View> destinationView_;
  platform::ui::AffineTransform savedTransform_;
  bool wasDismissed_ = false;
};
