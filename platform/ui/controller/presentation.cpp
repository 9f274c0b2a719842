// Modal presentation and dismissal: choosing the presenter, the presentation controller, the container
// over the presenter's window, the animator, and the appearance calls in the platform's order.
#include <algorithm>

#include "platform/base/assert.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/controller/internal/default_animators.h"
#include "platform/ui/controller/internal/transition_run.h"
#include "platform/ui/controller/presentation_controller.h"
#include "platform/ui/controller/view_controller.h"
#include "platform/ui/view/view.h"
#include "platform/ui/window/window.h"

namespace platform::ui {
namespace {

// The view a presentation lives in; its layout pass runs the presentation controller's hooks.
class PresentationContainerView final : public View {
 public:
  // The container stretches in width and height with its superview, so it follows later size
  // changes of the window or view it was placed over.
  explicit PresentationContainerView(Rect frame) : View(frame) {
    setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  }
  // Runs the will-hook and then the did-hook. The default did-hook puts the presented view at its
  // frame. Once the presentation controller is gone, layout calls no hooks.
  void layoutSubviews() override {
    auto controller = controller_.lock();
    if (!controller) return;
    controller->containerViewWillLayoutSubviews();
    controller->containerViewDidLayoutSubviews();
  }
  // Weak because the presentation controller holds the container strongly; a strong link back
  // would make a cycle.
  std::weak_ptr<PresentationController> controller_;
};

// These two styles present over a context controller's view rather than the whole window. They
// change both the presenter presentationContext picks and the container's frame.
bool isOverStyle(ModalPresentationStyle style) {
  return style == ModalPresentationStyle::CurrentContext || style == ModalPresentationStyle::OverCurrentContext;
}

}  // namespace

// The steps of a presentation and a dismissal, with access to the controllers' private state.
class PresentationFlow {
 public:
  static bool present(ViewController& source, const std::shared_ptr<ViewController>& presented, bool animated,
                      std::function<void()> completion);
  static bool dismiss(ViewController& caller, bool animated, std::function<void()> completion);

 private:
  static void tearDownAtOnce(std::shared_ptr<ViewController> presented);
  // Publishes the run as both controllers' coordinator, sends the will-calls (the presenter's only
  // when its view comes or goes) and starts it.
  static void start(const std::shared_ptr<detail::TransitionRun>& run, ViewController& presented,
                    ViewController& presenter, bool presenting, bool presenterMoves, bool animated);
  // The run has ended: neither controller is in a transition or has a coordinator any more, and
  // their views' window moves count again (the views are in their places by now). What
  // isBeingPresented and isBeingDismissed tell stays until endReports, after the did-calls.
  static void endRun(ViewController& presented, ViewController& presenter) {
    presented.beingPresented_ = presented.beingDismissed_ = false;
    presenter.transitionRunning_ = false;
    presented.coordinator_.reset();
    presenter.coordinator_.reset();
    presented.endManagedAppearance();
    presenter.endManagedAppearance();
  }
  static void endReports(ViewController& presented) {
    presented.reportsBeingPresented_ = presented.reportsBeingDismissed_ = false;
  }
  // The presentation is over: the two controllers part and the presentation controller lets go.
  static void unlink(ViewController& presented, ViewController* presenter) {
    if (presenter) presenter->presented_.reset();
    presented.presenting_.reset();
    // The presentation controller is taken out of the presented controller before release drops
    // its container and its weak controller links, so the field is null whatever release does.
    if (auto pc = std::exchange(presented.presentationController_, nullptr)) pc->release();
  }
};

void PresentationFlow::start(const std::shared_ptr<detail::TransitionRun>& run, ViewController& presented,
                             ViewController& presenter, bool presenting, bool presenterMoves, bool animated) {
  // One run serves as the coordinator of both controllers until endRun clears them.
  presenter.coordinator_ = run;
  presented.coordinator_ = run;
  // Managed appearance is opened before any will-call. The view moves the run makes then do not
  // count as window moves until endRun closes it.
  presented.beginManagedAppearance();
  presenter.beginManagedAppearance();
  // The controller that goes away first, then the one that comes.
  if (presenting) {
    if (presenterMoves) presenter.beginAppearanceTransition(false, animated);
    presented.beginAppearanceTransition(true, animated);
    // The presentation controller's will-hook runs after the appearance will-calls and before the
    // run starts.
    presented.presentationController_->presentationTransitionWillBegin();
  } else {
    presented.beginAppearanceTransition(false, animated);
    if (presenterMoves) presenter.beginAppearanceTransition(true, animated);
    presented.presentationController_->dismissalTransitionWillBegin();
  }
  run->start();
}


// For the two current-context styles, walks from this controller up through its parents, itself
// included, to the first that defines a presentation context. Otherwise, or when none does, it
// answers the outermost parent. Example: controller C inside N inside root R, with only N defining
// a context: OverCurrentContext gives N, FullScreen gives R.
std::shared_ptr<ViewController> ViewController::presentationContext(ModalPresentationStyle style) {
  std::shared_ptr<ViewController> context = sharedFromThis();
  if (isOverStyle(style)) {
    for (auto c = context; c; c = c->parent_.lock())
      if (c->definesPresentationContext_) return c;
  }
  while (auto parent = context->parent_.lock()) context = parent;
  return context;
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
  return firstUpTheParents([](const ViewController& c) { return c.presented_; });
}

// presenting_ is a weak link, so a presenter that no longer exists reads as null here.
std::shared_ptr<ViewController> ViewController::presentingViewController() const {
  return firstUpTheParents([](const ViewController& c) { return c.presenting_.lock(); });
}

bool ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           std::function<void()> completion) {
  return PresentationFlow::present(*this, controller, animated, std::move(completion));
}

bool ViewController::dismissViewController(bool animated, std::function<void()> completion) {
  return PresentationFlow::dismiss(*this, animated, std::move(completion));
}

bool PresentationFlow::present(ViewController& source, const std::shared_ptr<ViewController>& presented, bool animated,
                               std::function<void()> completion) {
  // Rejects null, presenting a controller over itself, a controller that is some controller's
  // child, and one that is already presented. Every check up to the presenter's window comes
  // before any state changes, so a false return leaves everything as it was.
  if (!presented || presented.get() == &source || presented->parent_.lock() || presented->presenting_.lock())
    return false;
  // A controller on screen elsewhere (a window's root) cannot be presented as well.
  if (auto view = presented->viewIfLoaded(); view && view->window()) return false;
  auto sourceShared = source.sharedFromThis();
  ModalPresentationStyle style = presented->modalPresentationStyle_;
  // None is treated as FullScreen for everything below, including the style given to the
  // presentation controller.
  if (style == ModalPresentationStyle::None) style = ModalPresentationStyle::FullScreen;
  // The presenter may differ from `source`; the delegate is still told `source` as the controller
  // the request came from.
  auto presenter = source.presentationContext(style);
  // A presenter takes one presentation at a time and none while a run involves it.
  if (presenter->presented_ || presenter->transitionRunning_ || presenter->beingPresented_ ||
      presenter->beingDismissed_)
    return false;
  auto presenterView = presenter->viewIfLoaded();
  auto window = presenterView ? presenterView->window() : nullptr;
  if (!window) return false;

  // The presentation controller and its container.
  std::shared_ptr<PresentationController> pc;
  auto delegate = presented->transitioningDelegate();
  // The delegate supplies a presentation controller only for the Custom style. Any other style, no
  // delegate or a null answer gives the default one.
  if (style == ModalPresentationStyle::Custom && delegate)
    pc = delegate->presentationControllerForPresented(presented, presenter, sourceShared);
  if (!pc) pc = std::make_shared<PresentationController>(presented, presenter);
  pc->setPresentationStyle(style);
  // Over-context styles cover only the presenter's view, converted into window coordinates; the
  // others cover the whole window.
  Rect containerFrame = isOverStyle(style) ? presenterView->convertRect(presenterView->bounds(), window.get())
                                           : window->bounds();
  auto container = std::make_shared<PresentationContainerView>(containerFrame);
  container->controller_ = pc;
  pc->setContainerView(container);

  // From here the presentation is recorded. The presenter holds the presented controller strongly
  // and the presented one holds the presenter weakly, and the flags make other present and dismiss
  // calls on them fail until the run ends.
  presenter->presented_ = presented;
  presented->presenting_ = presenter;
  presented->presentationController_ = pc;
  presented->beingPresented_ = presented->reportsBeingPresented_ = true;
  presenter->transitionRunning_ = true;

  std::shared_ptr<AnimatedTransitioning> animator;
  if (delegate) animator = delegate->animationControllerForPresented(presented, presenter, sourceShared);
  if (!animator) animator = detail::makeCoverVerticalAnimator(true);
  std::shared_ptr<InteractiveTransitioning> interactor;
  // An interactive driver is asked for only in animated presentations.
  if (delegate && animated) interactor = delegate->interactionControllerForPresentation(animator);

  auto presentedView = pc->presentedView();  // loads the presented controller's view
  window->addSubview(container);
  // The container lays out once, running the presentation controller's layout hooks before the run
  // starts.
  container->layoutIfNeeded();
  // Asked only after the container exists and has laid out. For sheets and popovers the answer
  // depends on the presented controller's width class.
  bool removes = pc->shouldRemovePresentersView();

  detail::TransitionPlan plan;
  plan.from = presenter;
  plan.to = presented;
  // The presenter's view is given to the run only when it is to leave the screen.
  plan.fromView = removes ? presenterView : nullptr;
  plan.toView = presentedView;
  plan.container = container;
  // The presenter's view keeps its place: its bounds expressed in the container's coordinates, the
  // same at start and end.
  plan.fromInitial = plan.fromFinal = presenterView->convertRect(presenterView->bounds(), container.get());
  plan.toFinal = pc->frameOfPresentedViewInContainerView();
  plan.animated = animated;
  plan.style = style;
  plan.animator = animator;
  plan.interactor = interactor;
  // On completion, puts the presented view in the container at its frame unless the animator
  // already did. When `removes` holds, it then records where the presenter's view was and takes it
  // off the screen. On cancellation it takes out the presented view and the container.
  plan.placeViews = [pc, presented, presenter, presentedView, presenterView, container, removes](bool completed) {
    if (completed) {
      if (presentedView && presentedView->superview() != container) {
        container->addSubview(presentedView);
        presentedView->setFrame(pc->frameOfPresentedViewInContainerView());
      }
      if (removes) {
        pc->removedPresenterView_ = true;
        // If an animator moved the presenter's view into the container, its recorded home is the
        // container's superview, because the container itself goes away on dismissal.
        pc->presenterSuperview_ =
            presenterView->superview() == container ? container->superview() : presenterView->superview();
        pc->presenterFrame_ = presenterView->frame();
        presenterView->removeFromSuperview();
      }
    } else {
      if (presentedView) presentedView->removeFromSuperview();
      container->removeFromSuperview();
    }
  };
  // The did-hook runs first, then endRun, so the did-calls and the completion see no running
  // transition. A cancelled presentation clears its reports, undoes the appearance calls and
  // unlinks both controllers, leaving the presenter free to present again.
  plan.finish = [pc, presented, presenter, removes, completion = std::move(completion)](bool completed) {
    pc->presentationTransitionDidEnd(completed);
    endRun(*presented, *presenter);
    if (completed) {
      presented->endAppearanceTransition();
      if (removes) presenter->endAppearanceTransition();
      endReports(*presented);
      presented->setNeedsStatusBarAppearanceUpdate();
      if (completion) completion();
      return;
    }
    endReports(*presented);
    detail::undoAppearance(presented.get(), removes ? presenter.get() : nullptr);
    unlink(*presented, presenter.get());
  };
  // `true` marks a presentation; the presenter gets appearance calls only when its view leaves.
  start(detail::TransitionRun::make(std::move(plan)), *presented, *presenter, true, removes, animated);
  return true;
}

// A controller presented above the one being dismissed goes without animation and without its
// presenter appearing in between.
void PresentationFlow::tearDownAtOnce(std::shared_ptr<ViewController> presented) {
  // Recursing first tears down the topmost presentation, so the chain is dismissed from the top
  // downwards.
  if (presented->presented_) tearDownAtOnce(presented->presented_);
  auto presenter = presented->presenting_.lock();
  auto pc = presented->presentationController_;
  // The will-call says not animated, matching the immediate removal below.
  presented->beginAppearanceTransition(false, false);
  if (pc) pc->dismissalTransitionWillBegin();
  if (auto view = presented->viewIfLoaded()) view->removeFromSuperview();
  if (pc && pc->containerView()) pc->containerView()->removeFromSuperview();
  presented->endAppearanceTransition();
  if (pc) {
    // The view this presentation took off the screen comes back, without appearance calls: the
    // controller it belongs to is being dismissed too.
    if (pc->removedPresenterView_) {
      auto superview = pc->presenterSuperview_.lock();
      auto view = presenter ? presenter->viewIfLoaded() : nullptr;
      if (superview && view) {
        presenter->beginManagedAppearance();
        superview->addSubview(view);
        view->setFrame(pc->presenterFrame_);
        presenter->endManagedAppearance();
      }
      pc->removedPresenterView_ = false;
    }
    // The teardown cannot be cancelled, so the did-hook is always told it completed.
    pc->dismissalTransitionDidEnd(true);
  }
  unlink(*presented, presenter.get());
}

// When the caller answers a presented controller, that one is dismissed. Otherwise the caller's
// presenting controller dismisses what it presented. Example: A presents B and B presents C.
// Calling on B dismisses C; calling on C, which presents nothing, finds presenter B and again
// dismisses C.
bool PresentationFlow::dismiss(ViewController& caller, bool animated, std::function<void()> completion) {
  std::shared_ptr<ViewController> presenter;
  std::shared_ptr<ViewController> presented = caller.presentedViewController();
  if (presented) {
    presenter = presented->presenting_.lock();
  } else {
    presenter = caller.presentingViewController();
    if (!presenter) return false;
    presented = presenter->presented_;
  }
  // Refused while either controller is in a run or the presented controller is still
  // mid-presentation or mid-dismissal.
  if (!presenter || !presented || presenter->transitionRunning_ || presented->transitionRunning_ ||
      presented->beingPresented_ || presented->beingDismissed_)
    return false;

  // Anything presented over the one being dismissed goes at once, before this dismissal's own
  // steps.
  if (presented->presented_) tearDownAtOnce(presented->presented_);
  auto pc = presented->presentationController_;
  PLATFORM_ASSERT(pc != nullptr, "a presented controller without its presentation controller");
  auto container = pc->containerView();
  auto presentedView = pc->presentedView();
  auto presenterView = presenter->viewIfLoaded();
  bool removed = pc->removedPresenterView_;
  if (removed) {
    // The presenter's view comes back under the container before the animation uncovers it.
    auto superview = pc->presenterSuperview_.lock();
    if (superview && presenterView) {
      // The bracket keeps putting the view back from counting as an appearance change; the run's
      // will-calls and did-calls report it instead.
      presenter->beginManagedAppearance();
      // Inserting below the container keeps the presented view on top, so the animation can
      // uncover the presenter.
      if (container && container->superview() == superview)
        superview->insertSubviewBelow(presenterView, container.get());
      else
        superview->addSubview(presenterView);
      presenterView->setFrame(pc->presenterFrame_);
      presenter->endManagedAppearance();
    }
  }

  presented->beingDismissed_ = presented->reportsBeingDismissed_ = true;
  presenter->transitionRunning_ = true;
  auto delegate = presented->transitioningDelegate();
  std::shared_ptr<AnimatedTransitioning> animator;
  if (delegate) animator = delegate->animationControllerForDismissed(presented);
  if (!animator) animator = detail::makeCoverVerticalAnimator(false);
  std::shared_ptr<InteractiveTransitioning> interactor;
  if (delegate && animated) interactor = delegate->interactionControllerForDismissal(animator);

  detail::TransitionPlan plan;
  plan.from = presented;
  plan.to = presenter;
  plan.fromView = presentedView;
  // The presenter's view is given to the run only if the presentation had taken it off the screen.
  plan.toView = removed ? presenterView : nullptr;
  plan.container = container;
  // The presented view starts and ends where it is; a missing view gives an empty rectangle.
  plan.fromInitial = plan.fromFinal = presentedView ? presentedView->frame() : Rect{};
  // Without a presenter view or a container, the presenter's rectangles keep their default value.
  if (presenterView && container)
    plan.toInitial = plan.toFinal = presenterView->convertRect(presenterView->bounds(), container.get());
  plan.animated = animated;
  plan.style = pc->presentationStyle();
  plan.animator = animator;
  plan.interactor = interactor;
  // On completion, removes the presented view and the container and returns the presenter's view
  // to its recorded home if it is elsewhere. On cancellation, puts the presented view back into
  // the container and takes the presenter's view, which was off screen before, away again.
  plan.placeViews = [pc, presentedView, presenterView, container, removed](bool completed) {
    if (completed) {
      if (presentedView) presentedView->removeFromSuperview();
      if (removed && presenterView) {
        // An animator that moved the presenter's view into the container gives it back.
        auto superview = pc->presenterSuperview_.lock();
        if (superview && presenterView->superview() != superview) {
          superview->addSubview(presenterView);
          presenterView->setFrame(pc->presenterFrame_);
        }
      }
      if (container) container->removeFromSuperview();
      // Cleared so that a later teardown does not restore the presenter's view a second time.
      pc->removedPresenterView_ = false;
    } else {
      if (presentedView && container && presentedView->superview() != container) container->addSubview(presentedView);
      if (removed && presenterView) presenterView->removeFromSuperview();
    }
  };
  // On completion the did-calls run, then unlink, so a completion block already sees no presented
  // controller. A cancelled dismissal keeps both controllers linked; endRun has already cleared
  // being-dismissed, so a dismissal can be tried again.
  plan.finish = [pc, presented, presenter, removed, completion = std::move(completion)](bool completed) {
    pc->dismissalTransitionDidEnd(completed);
    endRun(*presented, *presenter);
    if (completed) {
      if (removed) presenter->endAppearanceTransition();
      presented->endAppearanceTransition();
      endReports(*presented);
      unlink(*presented, presenter.get());
      presenter->setNeedsStatusBarAppearanceUpdate();
      if (completion) completion();
      return;
    }
    endReports(*presented);
    detail::undoAppearance(removed ? presenter.get() : nullptr, presented.get());
  };
  start(detail::TransitionRun::make(std::move(plan)), *presented, *presenter, false, removed, animated);
  return true;
}

}  // namespace platform::ui
