// The bottom sheet's transition; see ZANBottomSheetTransitionController.h.
#include "uikit/Dialogs/ZANBottomSheetTransitionController.h"

#include "platform/dispatch/main_queue.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/controller/view_controller.h"
#include "uikit/Core/Animation/KRVAnimation.h"
#include "uikit/Dialogs/ZANBottomSheetController.h"

using platform::ui::ViewAnimation;

// Creates the dimming layer a sheet uses when it has none yet. It starts at alpha 0; the
// presenting transition then sets the alpha it animates from.
std::shared_ptr<ZANDimmingBackgroundView> ZANBottomSheetTransitionController::newDimmingView() {
  auto view = std::make_shared<ZANDimmingBackgroundView>();
  view->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
  view->setAlpha(0);
  return view;
}

void ZANBottomSheetTransitionController::setDimmingView(std::shared_ptr<ZANDimmingBackgroundView> view) {
  // A repeated assignment of the same view returns early, so its reference count is neither
  // dropped nor taken again.
  if (view == dimmingView_) return;
  // The old view gives up this controller's reference before the pointer is replaced, so the
  // controller counts on at most one view at a time.
  if (dimmingView_) dimmingView_->removeReference();
  dimmingView_ = std::move(view);
  if (dimmingView_) dimmingView_->addReference();
}

bool ZANBottomSheetTransitionController::isPresenting() const {
  // This reads the destination controller stored by animateTransition, so it is false until a
  // transition has stored one.
  return destinationViewController_ && destinationViewController_->isBeingPresented();
}

double ZANBottomSheetTransitionController::transitionDuration(const platform::ui::ContextTransitioning*) const {
  // These match the literal durations used in animateTransition: 0.225 for the rise and 0.2 for
  // the keyframed dismissal.
  return isPresenting() ? 0.225 : 0.2;
}

platform::ui::AffineTransform ZANBottomSheetTransitionController::offscreenTransform(const platform::ui::View& view) const {
  // The sheet is pushed down by its content view's height, or by the view's own height once the
  // sheet is gone, on top of the view's current transform. For example, 300-point content under an
  // identity transform gives a translation of (0, 300).
  auto sheet = presented_.lock();
  const double height = sheet ? sheet->contentView()->bounds().height() : view.bounds().height();
  return platform::ui::AffineTransform::translation(0, height).concatenating(view.transform());
}

void ZANBottomSheetTransitionController::installDimmingView(platform::ui::View& container) {
  // The layer is created lazily the first time a sheet presents without one.
  if (!dimmingView_) setDimmingView(newDimmingView());
  // A layer shared with the sheet below stays where that sheet put it: it is dark already, and it
  // must stay on screen when this sheet's container goes.
  if (!shouldChangeDimmingAlpha() && dimmingView_->superview()) return;
  dimmingView_->setFrame(container.bounds());
  // Index 0 keeps the layer behind the sheet's view, which is added on top afterwards.
  container.insertSubview(dimmingView_, 0);
}

void ZANBottomSheetTransitionController::animateTransition(platform::ui::ContextTransitioning& context) {
  namespace ui = platform::ui;
  // The controllers and views are stored before isPresenting is called, because isPresenting reads
  // the stored destination controller.
  sourceViewController_ = context.viewControllerForKey(ui::kTransitionContextFromViewControllerKey);
  destinationViewController_ = context.viewControllerForKey(ui::kTransitionContextToViewControllerKey);
  sourceView_ = context.viewForKey(ui::kTransitionContextFromViewKey);
  destinationView_ = context.viewForKey(ui::kTransitionContextToViewKey);
  const auto container = context.containerView();
  const bool presenting = isPresenting();

  std::weak_ptr<ZANBottomSheetTransitionController> weak = weak_from_this();
  // The handler captures the controller weakly, so the recognizer kept by the container does not
  // keep the controller alive. Cancelling touches is off, so taps still reach the sheet's own
  // controls.
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(nullptr, [weak](ui::GestureRecognizer& recognizer) {
    if (auto self = weak.lock()) self->dismissPresentedControllerIfNecessary(recognizer);
  });
  tap->setCancelsTouchesInView(false);
  container->addGestureRecognizer(tap);
  container->setUserInteractionEnabled(true);

  const auto view = presentedView();
  if (presenting) {
    // The weak link to the sheet is taken only when presenting. If the destination is not a bottom
    // sheet, the cast leaves it empty and taps outside do nothing.
    presented_ = std::dynamic_pointer_cast<ZANBottomSheetController>(destinationViewController_);
    installDimmingView(*container);
    // When this sheet alone holds the layer, it starts clear and fades in. A shared layer is
    // already dark and stays at 0.5.
    dimmingView_->setAlpha(shouldChangeDimmingAlpha() ? 0 : 0.5);
    // The resting transform is saved and the view is moved offscreen, so the rise animates back to
    // the saved transform.
    savedTransform_ = view ? view->transform() : ui::AffineTransform();
    if (view) view->setTransform(offscreenTransform(*view));
  }
  if (view) container->addSubview(view);

  // The system holds the context until it hears of the end.
  auto* ctx = &context;
  auto finish = [ctx](bool) { ctx->completeTransition(!ctx->transitionWasCancelled()); };
  // The blocks hold their own copy of the layer pointer, so a later setDimmingView(nullptr) cannot
  // pull it away mid-animation.
  const auto dimming = dimmingView_;
  if (presenting) {
    const auto saved = savedTransform_;
    auto rise = [dimming, view, saved] {
      dimming->setAlpha(0.5);
      if (view) view->setTransform(saved);
    };
    // Without animation, the end state is applied at once and the transition completes
    // synchronously.
    if (!context.isAnimated()) {
      ViewAnimation::performWithoutAnimation(rise);
      finish(true);
      return;
    }
    krv_animateWithDuration(0.225, KRVAnimationCurveKorvelEaseOut, rise, finish);
    return;
  }
  // The fade choice and the offscreen transform are both taken before anything moves. A shared
  // layer keeps 0.5 through the dismissal.
  const bool fade = shouldChangeDimmingAlpha();
  const auto offscreen = view ? offscreenTransform(*view) : ui::AffineTransform();
  auto moveDown = [=] {
    if (view) view->setTransform(offscreen);
    if (dimming) dimming->setAlpha(fade ? 0 : 0.5);
  };
  auto fadeOut = [=] {
    if (view) view->setAlpha(0);
  };
  // The flag is set before animating so that animationEnded knows a dismissal has ended and the
  // reference must be dropped.
  wasDismissed_ = true;
  if (!context.isAnimated()) {
    ViewAnimation::performWithoutAnimation([&] {
      moveDown();
      fadeOut();
    });
    finish(true);
    return;
  }
  // The slide runs for the whole 0.2 s with an ease-in curve, while the view's alpha fades over
  // the second half, from 0.1 s to 0.2 s.
  ViewAnimation::animateKeyframes(
      0.2, 0, 0,
      [=] {
        krv_addKeyframeWithRelativeStartTime(0, 1, KRVAnimationCurveKorvelEaseIn, moveDown);
        ViewAnimation::addKeyframe(0.5, 0.5, fadeOut);
      },
      finish);
}

void ZANBottomSheetTransitionController::animationEnded(bool) {
  // Presentations leave the layer alone. After a dismissal the flag is cleared, so the reference
  // is dropped only once.
  if (!wasDismissed_) return;
  wasDismissed_ = false;
  // The next turn drops this sheet's reference; the layer leaves the screen unless shared.
  auto self = shared_from_this();
  // The block holds a strong pointer, so the controller lives until the reference is dropped on
  // the next turn of the main queue.
  platform::MainQueue::instance()->async([self] { self->setDimmingView(nullptr); });
}

void ZANBottomSheetTransitionController::dismissPresentedControllerIfNecessary(platform::ui::GestureRecognizer& tap) {
  auto sheet = presented_.lock();
  if (!sheet) return;
  const auto content = sheet->contentView();
  // The tap point is converted into the content view's coordinates; only a point outside its
  // bounds calls cancel.
  if (!content->bounds().contains(tap.locationInView(content.get()))) sheet->cancel();
}
