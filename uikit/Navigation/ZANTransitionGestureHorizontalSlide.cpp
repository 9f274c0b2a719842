// The edge-pan pop: starting the pop, following the finger, and the finish-or-cancel rule on release.
#include "uikit/Navigation/ZANTransitionGestureHorizontalSlide.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/base/assert.h"
#include "platform/ui/navigation/navigation_item.h"
#include "platform/ui/scroll/scroll_view.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Navigation/ZANNavigationController.h"
#include "uikit/Navigation/ZANTransitionHorizontalSlide.h"

using platform::ui::GestureRecognizer;
using platform::ui::GestureRecognizerState;
using platform::ui::RectEdges;
using platform::ui::ScreenEdgePanGestureRecognizer;

// The pop that this gesture starts passes this pointer as its operation context, and the providers
// receive it. Only the pointer's identity is unique to this object.
const std::shared_ptr<void> kZANTransitionGestureHorizontalSlideOperationContext =
    std::make_shared<std::string>("transitionGestureHorizontalSlideOperationContext");

// The edge is 1, the right edge, when full mirroring is supported and the layout is right-to-left,
// and 0, the left edge, otherwise.
ZANTransitionGestureHorizontalSlide::ZANTransitionGestureHorizontalSlide()
    : ZANTransitionGestureHorizontalSlide(ZANRTLCanSupportFullMirroring() && ZANShouldLayoutForRTL() ? 1 : 0) {}

// Wherever edge_ is read, any nonzero value means the right edge and zero means the left.
ZANTransitionGestureHorizontalSlide::ZANTransitionGestureHorizontalSlide(std::int64_t edge) : edge_(edge) {}

// The recogniser is detached from the view that holds it, if any.
ZANTransitionGestureHorizontalSlide::~ZANTransitionGestureHorizontalSlide() {
  if (!edgePanGestureRecognizer_) return;
  if (auto view = edgePanGestureRecognizer_->view()) view->removeGestureRecognizer(*edgePanGestureRecognizer_);
}

// The recogniser is made on the first call and reused afterwards. Making it needs weak_from_this,
// so the gesture must already be owned by a shared_ptr. The action closure holds the gesture
// weakly.
std::shared_ptr<GestureRecognizer> ZANTransitionGestureHorizontalSlide::gestureRecognizer() {
  if (edgePanGestureRecognizer_) return edgePanGestureRecognizer_;
  auto self = weak_from_this().lock();
  PLATFORM_ASSERT(self != nullptr, "an edge-pan gesture must be held by a shared pointer");
  edgePanGestureRecognizer_ = std::make_shared<ScreenEdgePanGestureRecognizer>();
  edgePanGestureRecognizer_->setEdges(edge_ != 0 ? platform::ui::kRectEdgeRight : platform::ui::kRectEdgeLeft);
  edgePanGestureRecognizer_->setDelegate(self);
  std::weak_ptr<ZANTransitionGestureHorizontalSlide> weak = self;
  edgePanGestureRecognizer_->addTarget(self, [weak](GestureRecognizer& recognizer) {
    if (auto gesture = weak.lock()) gesture->handleEdgePan(static_cast<ScreenEdgePanGestureRecognizer&>(recognizer));
  });
  return edgePanGestureRecognizer_;
}

// popRequested_ keeps this true after the recogniser has moved on from Began to Changed or Ended
// but the pop's interaction request has not come yet.
bool ZANTransitionGestureHorizontalSlide::shouldBeginInteractiveTransition() const {
  return edgePanGestureRecognizer_ &&
         (edgePanGestureRecognizer_->state() == GestureRecognizerState::Began || popRequested_);
}

// Both flags are consumed on every call. An animator that is not the horizontal slide therefore
// also drops a pending release. Example: the finger lifted at progress 0.6 with Finish pending.
// When the slide arrives it is moved to 0.6 and then finished.
std::shared_ptr<platform::ui::InteractiveTransitioning>
ZANTransitionGestureHorizontalSlide::interactionControllerForAnimationController(
    const std::shared_ptr<platform::ui::AnimatedTransitioning>& animator) {
  // The pop this gesture asked for has its answer, whatever the animator.
  const bool requested = std::exchange(popRequested_, false);
  const Release pending = std::exchange(pendingRelease_, Release::None);
  auto slide = std::dynamic_pointer_cast<ZANTransitionHorizontalSlide>(animator);
  if (!slide) return nullptr;
  slideTransition_ = slide;
  if (requested) {
    // The finger moved, or even lifted, before the pop's transition started.
    slide->updateInteractiveTransition(progress_);
    release(pending);
  }
  return slide;
}

// The gesture may not begin without a navigation controller, while that controller would queue a
// transition, or when the top screen hides its back button. With no top screen it may begin.
std::optional<bool> ZANTransitionGestureHorizontalSlide::gestureRecognizerShouldBegin(GestureRecognizer&) {
  auto navigation = navigationController();
  if (!navigation || navigation->shouldQueueTransition()) return false;
  auto top = navigation->topViewController();
  return !top || !top->navigationItem()->hidesBackButton();
}

// True only when the other recogniser is a pan recogniser whose view is a scroll view.
std::optional<bool> ZANTransitionGestureHorizontalSlide::shouldBeRequiredToFailBy(GestureRecognizer&,
                                                                                 GestureRecognizer& other) {
  return dynamic_cast<platform::ui::PanGestureRecognizer*>(&other) != nullptr &&
         dynamic_cast<platform::ui::ScrollView*>(other.view().get()) != nullptr;
}

// On the left edge, a velocity at or above kFinishVelocity finishes at any progress, one below
// -kCancelVelocity cancels, and in between progress of kFinishProgress or more finishes. The right
// edge is the same with the velocity's sign flipped. kRectEdgeNone falls back to this gesture's
// own edge.
bool ZANTransitionGestureHorizontalSlide::shouldFinish(RectEdges edges, double velocityX, double progress) const {
  if (edges == platform::ui::kRectEdgeNone) edges = edge_ != 0 ? platform::ui::kRectEdgeRight : platform::ui::kRectEdgeLeft;
  if (edges == platform::ui::kRectEdgeLeft) {
    if (velocityX >= kFinishVelocity) return true;
    if (velocityX < -kCancelVelocity) return false;
    return progress >= kFinishProgress;
  }
  if (edges == platform::ui::kRectEdgeRight) {
    if (velocityX <= -kFinishVelocity) return true;
    if (velocityX > kCancelVelocity) return false;
    return progress >= kFinishProgress;
  }
  // Any other edge value asserts. When the assertion does not stop the run, the transition
  // finishes.
  PLATFORM_ASSERT(false, "Expecting the screen edge gesture recognizer's edge to be right or left. Found " +
                             std::to_string(static_cast<std::size_t>(edges)));
  return true;
}

// Until the pop's transition has arrived (popRequested_ still set, or no slide yet), the release
// is stored. interactionControllerForAnimationController replays it when the slide arrives.
void ZANTransitionGestureHorizontalSlide::release(Release how) {
  if (how == Release::None) return;
  if (popRequested_ || !slideTransition_) {
    pendingRelease_ = how;
    return;
  }
  if (how == Release::Finish) {
    slideTransition_->finishInteractiveTransition();
  } else {
    slideTransition_->cancelInteractiveTransition();
  }
}

void ZANTransitionGestureHorizontalSlide::handleEdgePan(ScreenEdgePanGestureRecognizer& recognizer) {
  auto view = recognizer.view();
  switch (recognizer.state()) {
    // Leftovers from an earlier swipe are reset first. popRequested_ is set before the pop call,
    // so an interaction request made during the pop is taken as this gesture's. It is cleared
    // again when the pop does not start.
    case GestureRecognizerState::Began: {
      auto navigation = navigationController();
      if (!navigation) return;
      slideTransition_ = nullptr;
      progress_ = 0;
      pendingRelease_ = Release::None;
      popRequested_ = true;
      // Nothing to pop (a root screen): nothing to steer.
      if (!navigation->popViewController(true, kZANTransitionGestureHorizontalSlideOperationContext)) popRequested_ = false;
      break;
    }
    case GestureRecognizerState::Changed: {
      // Example: with width 320, a translation of 80 gives progress 0.25, and one of -400 gives
      // 1.25, clamped to 1. Either direction counts. A zero width divides by 1, and a NaN
      // translation gives 0.
      const double width = view ? view->bounds().size.width : 0;
      const double tx = recognizer.translationInView(view.get()).x;
      const double progress = (tx == 0 || std::isnan(tx)) ? 0 : std::abs(tx) / std::max(width, 1.0);
      progress_ = std::min(progress, 1.0);
      if (slideTransition_) slideTransition_->updateInteractiveTransition(progress_);
      break;
    }
    case GestureRecognizerState::Ended: {
      // Before the slide has arrived, the progress tracked here is used. Afterwards the slide's
      // own percentComplete is used.
      const double progress = slideTransition_ && !popRequested_ ? slideTransition_->percentComplete() : progress_;
      const double velocityX = recognizer.velocityInView(view.get()).x;
      release(shouldFinish(recognizer.edges(), velocityX, progress) ? Release::Finish : Release::Cancel);
      break;
    }
    // A cancelled or failed pan always cancels. Like any release, this is deferred when the pop's
    // transition has not arrived yet.
    case GestureRecognizerState::Cancelled:
    case GestureRecognizerState::Failed:
      release(Release::Cancel);
      break;
    default:
      break;
  }
}
