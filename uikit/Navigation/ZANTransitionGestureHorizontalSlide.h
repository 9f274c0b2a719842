// The interactive pop: a pan from the leading screen edge (the right edge under right-to-left
// layout) that asks the navigation controller for a pop, scrubs the pop slide by the fraction of the
// view's width the finger has moved, and on release finishes or cancels it by velocity and progress.
// A scroll view's pan waits until the edge pan has failed; a top screen that hides its back button
// cannot be popped this way.
//
// Main thread only. Make it with std::make_shared (the recogniser's target is held weakly). The
// navigation controller is held weakly: a gesture whose controller is gone starts nothing. The
// recogniser is made on first request and leaves its view when the gesture is released.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ui/gesture/screen_edge_pan_gesture_recognizer.h"
#include "uikit/Navigation/ZANTransitionGesture.h"

class ZANTransitionHorizontalSlide;

// The operation context of a pop started by the edge pan: the text
// "transitionGestureHorizontalSlideOperationContext" (compared by identity).
extern const std::shared_ptr<void> kZANTransitionGestureHorizontalSlideOperationContext;

class ZANTransitionGestureHorizontalSlide : public ZANTransitionGesture,
                                           public std::enable_shared_from_this<ZANTransitionGestureHorizontalSlide> {
 public:
  // A release that moves on this fast (points per second, towards the far edge) finishes; one that
  // moves back faster than kCancelVelocity cancels; otherwise kFinishProgress decides.
  static constexpr double kFinishVelocity = 100;
  static constexpr double kCancelVelocity = 300;
  static constexpr double kFinishProgress = double(0.3f);

  // The leading edge: the right one under right-to-left layout, else the left one.
  ZANTransitionGestureHorizontalSlide();
  // `edge` 0 is the left screen edge, any other value the right one.
  explicit ZANTransitionGestureHorizontalSlide(std::int64_t edge);
  ~ZANTransitionGestureHorizontalSlide() override;

  // --- ZANTransitionGesture ---
  // True from the recogniser's beginning until the pop it asked for has its slide.
  bool shouldBeginInteractiveTransition() const override;
  // A horizontal slide is kept and steered (the progress and release so far applied to it); any
  // other animator gets nullptr and runs as a plain animation.
  std::shared_ptr<platform::ui::InteractiveTransitioning> interactionControllerForAnimationController(
      const std::shared_ptr<platform::ui::AnimatedTransitioning>& animator) override;
  std::shared_ptr<platform::ui::GestureRecognizer> gestureRecognizer() override;
  std::shared_ptr<ZANNavigationController> navigationController() const override { return navigationController_.lock(); }
  void setNavigationController(const std::shared_ptr<ZANNavigationController>& navigationController) override {
    navigationController_ = navigationController;
  }

  // --- platform::ui::GestureRecognizerDelegate ---
  // No when the controller is gone, a transition is running, or the top screen hides its back button.
  std::optional<bool> gestureRecognizerShouldBegin(platform::ui::GestureRecognizer& recognizer) override;
  // A scroll view's pan waits for the edge pan to fail.
  std::optional<bool> shouldBeRequiredToFailBy(platform::ui::GestureRecognizer& recognizer,
                                               platform::ui::GestureRecognizer& other) override;

  void handleEdgePan(platform::ui::ScreenEdgePanGestureRecognizer& recognizer);

  std::int64_t edge() const { return edge_; }
  const std::shared_ptr<ZANTransitionHorizontalSlide>& slideTransition() const { return slideTransition_; }

 private:
  enum class Release { None, Finish, Cancel };
  // Whether a release at `velocityX` with `progress` done finishes the pop, for the pan's edges.
  bool shouldFinish(platform::ui::RectEdges edges, double velocityX, double progress) const;
  void release(Release how);

  std::shared_ptr<platform::ui::ScreenEdgePanGestureRecognizer> edgePanGestureRecognizer_;
  std::shared_ptr<ZANTransitionHorizontalSlide> slideTransition_;
  std::int64_t edge_;
  std::weak_ptr<ZANNavigationController> navigationController_;
  // The pop this gesture asked for and whose slide has not come yet, with what the finger did meanwhile.
  bool popRequested_ = false;
  double progress_ = 0;
  Release pendingRelease_ = Release::None;
};
