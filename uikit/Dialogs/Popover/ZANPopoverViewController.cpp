// The popover controller: its view, sizing, positioning, the tap outside, and the presentation and
// dismissal it animates.
#include "uikit/Dialogs/Popover/ZANPopoverViewController.h"

#include <cmath>
#include <limits>

#include "platform/ui/animation/transaction.h"
#include "platform/ui/animation/view_animation.h"
#include "uikit/Dialogs/ZANDialogsInternal.h"

using platform::ui::Rect;
using platform::ui::Size;

namespace {

// Seconds reported by transitionDuration: the first while the controller is being presented, the
// second for every other transition, dismissal included.
constexpr double kPresentDuration = 0.2;
constexpr double kDismissDuration = 0.15;

// True within one machine epsilon of zero. updateContentSize uses it so that a preferred side of 0
// (or 1e-20) counts as unset.
bool negligible(double value) { return std::abs(value) < std::numeric_limits<double>::epsilon(); }

}  // namespace

bool ZANPopoverViewController::kZANIs8OrAbove() {
  // The platform stands for a current system.
  static const bool is8OrAbove = true;
  return is8OrAbove;
}

std::shared_ptr<ZANPopoverViewController> ZANPopoverViewController::make(
    std::shared_ptr<platform::ui::ViewController> content) {
  // The constructor is private, so make is the way to build one. The shim needs a shared_ptr to
  // the finished controller, so it can only be made after construction.
  std::shared_ptr<ZANPopoverViewController> controller(new ZANPopoverViewController(std::move(content)));
  // The controller is passed twice: once as the presented controller and once as the animator. The
  // shim makes the presentation custom and becomes the transitioning delegate.
  controller->shim_ = ZANPresentationAnimationShim::make(controller, controller);
  // Containment begins here. The matching didMoveToParentViewController call comes in loadView,
  // once the content's view sits inside the popover.
  if (controller->content_) controller->addChildViewController(controller->content_);
  return controller;
}

ZANPopoverViewController::ZANPopoverViewController(std::shared_ptr<platform::ui::ViewController> content)
    : content_(std::move(content)) {}

ZANPopoverViewController::~ZANPopoverViewController() {
  // Clears the recognizer's delegate so it no longer points at this controller. The recognizer
  // itself is not removed from its view here.
  if (tap_) tap_->setDelegate({});
}

// --- View -----------------------------------------------------------------------------------------

void ZANPopoverViewController::loadView() {
  // Without content, an empty plain view is wrapped, so the popover still has a content view to
  // size.
  auto contentView = content_ ? content_->view() : std::make_shared<platform::ui::View>();
  // menuAnchor_ is read only here. Setting it after the view has loaded does not change the kind
  // of popover.
  if (menuAnchor_ != ZANPopoverAnchorCorner::None) {
    popoverView_ = ZANPopoverMenuView::make({}, contentView);
  } else {
    popoverView_ = ZANPopoverView::make({}, contentView);
  }
  setView(popoverView_);
  if (content_) content_->didMoveToParentViewController(sharedFromThis());
}

void ZANPopoverViewController::viewWillLayoutSubviews() {
  ViewController::viewWillLayoutSubviews();
  // Runs on every layout pass, so a change in the content's preferred size reaches the popover and
  // this controller's preferred size.
  updateContentSize();
}

void ZANPopoverViewController::updateContentSize() {
  // Nothing to size until loadView has made the popover view.
  if (!popoverView_ || !popoverView_->contentView()) return;
  const auto& contentView = popoverView_->contentView();
  Size size = content_ ? content_->preferredContentSize() : Size{0, 0};
  // Example: a preferred size of 200×0 counts as unset, so the content view keeps its current
  // bounds size, say 180×120.
  if (negligible(size.width) || negligible(size.height)) size = contentView->bounds().size;
  // The content sits at the origin. showAtPoint later reads this frame, plus the insets, to get
  // the popover's size.
  contentView->setFrame({0, 0, size.width, size.height});
  popoverView_->sizeToFit();
  setPreferredContentSize(popoverView_->bounds().size);
}

void ZANPopoverViewController::positionPopover() {
  if (!popoverView_) return;
  Rect rect = sourceRect_;
  if (sourceView_) {
    // The zero rectangle means the whole source view. Without a source view, sourceRect_ is used
    // as it stands, in the superview's space.
    if (rect == Rect{}) rect = sourceView_->bounds();
    // pointAtRect places the frame in the popover's superview, so the rectangle is converted into
    // that space.
    rect = sourceView_->convertRect(rect, popoverView_->superview().get());
  }
  if (auto menu = std::dynamic_pointer_cast<ZANPopoverMenuView>(popoverView_)) {
    menu->pointAtRect(rect, menuAnchor_);
  } else {
    popoverView_->pointAtRect(rect, permittedArrowDirections_);
  }
}

void ZANPopoverViewController::installPopoverInView(const std::shared_ptr<platform::ui::View>& containerView) {
  if (!containerView) return;
  (void)view();
  // kZANIs8OrAbove returns true, so the popover goes straight into the container. The view() call
  // above has already run loadView, so popoverView_ exists here.
  if (!kZANIs8OrAbove()) {
    innerContainer_ = std::make_shared<platform::ui::View>(containerView->bounds());
    innerContainer_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                         platform::ui::kAutoresizingFlexibleHeight);
    containerView->addSubview(innerContainer_);
    innerContainer_->addSubview(popoverView_);
  } else {
    containerView->addSubview(popoverView_);
  }
  // Installing again replaces the recognizer. The old one's delegate is cleared first.
  if (tap_) tap_->setDelegate({});
  tap_ = std::make_shared<platform::ui::TapGestureRecognizer>();
  std::weak_ptr<ZANPopoverViewController> weak = std::static_pointer_cast<ZANPopoverViewController>(sharedFromThis());
  // The action holds the controller weakly, so the recognizer attached to the container does not
  // keep the controller alive.
  tap_->addTarget(nullptr, [weak](platform::ui::GestureRecognizer& recognizer) {
    if (auto self = weak.lock()) self->handleTap(recognizer);
  });
  // As delegate, the controller lets this tap recognize alongside any other recognizer, since
  // shouldRecognizeSimultaneouslyWith returns true.
  tap_->setDelegate(std::static_pointer_cast<ZANPopoverViewController>(sharedFromThis()));
  // Touches are still delivered to the views under the tap.
  tap_->setCancelsTouchesInView(false);
  containerView->addGestureRecognizer(tap_);
}

void ZANPopoverViewController::updateContainerView() {
  // Only the inner-container path needs this step. It moves the popover's transform onto the
  // container, recomputes the container's bounds in its transformed space, and resets the popover
  // to identity.
  if (kZANIs8OrAbove() || !innerContainer_ || !popoverView_) return;
  innerContainer_->setTransform(popoverView_->transform());
  if (const auto parent = innerContainer_->superview())
    innerContainer_->setBounds(parent->convertRect(parent->bounds(), innerContainer_.get()));
  popoverView_->setTransform(platform::ui::AffineTransform::identity());
}

void ZANPopoverViewController::handleTap(platform::ui::GestureRecognizer& recognizer) {
  const auto& view = viewIfLoaded();
  if (!view) return;
  // The controller's view is popoverView_, so a tap inside the popover is ignored. Only a tap
  // outside it reports a cancel, and the delegate decides whether to dismiss.
  if (view->bounds().contains(recognizer.locationInView(view.get()))) return;
  if (auto delegate = delegate_.lock()) delegate->popoverViewControllerDidCancel(*this);
}

void ZANPopoverViewController::viewDidDisappear(bool animated) {
  ViewController::viewDidDisappear(animated);
  // This fires only when disappearing because of a dismissal, not when merely covered. The copy
  // stays alive even if the handler reassigns dismissalEndedHandler_ while running.
  if (isBeingDismissed() && dismissalEndedHandler_) {
    auto handler = dismissalEndedHandler_;  // the handler may replace itself
    handler();
  }
}

bool ZANPopoverViewController::accessibilityPerformEscape() {
  if (auto delegate = delegate_.lock()) delegate->popoverViewControllerDidCancel(*this);
  // Reports the escape as handled even when no delegate is left to tell.
  return true;
}

void ZANPopoverViewController::viewWillTransitionToSize(
    Size size, const std::shared_ptr<platform::ui::TransitionCoordinator>& coordinator) {
  std::weak_ptr<ZANPopoverViewController> weak = std::static_pointer_cast<ZANPopoverViewController>(sharedFromThis());
  // The popover hides during the size animation. It is pointed at the source's new place and shown
  // again once the transition completes. Without a coordinator, none of this happens.
  if (coordinator) {
    coordinator->animateAlongsideTransition(
        [weak](const platform::ui::TransitionCoordinatorContext&) {
          if (auto self = weak.lock(); self && self->popoverView_) self->popoverView_->setHidden(true);
        },
        [weak](const platform::ui::TransitionCoordinatorContext&) {
          auto self = weak.lock();
          if (!self || !self->popoverView_) return;
          self->positionPopover();
          self->popoverView_->setHidden(false);
        });
  }
  ViewController::viewWillTransitionToSize(size, coordinator);
}

platform::ui::StatusBarStyle ZANPopoverViewController::preferredStatusBarStyle() const {
  const auto presenting = presentingViewController();
  // The status bar follows the deepest child of the presenter that decides it, so showing the
  // popover leaves it unchanged. Without a presenter, the default applies.
  const auto deciding = presenting ? zan_deepestChildViewControllerForStatusBarStyle(presenting) : nullptr;
  return deciding ? deciding->preferredStatusBarStyle() : ViewController::preferredStatusBarStyle();
}

bool ZANPopoverViewController::prefersStatusBarHidden() const {
  const auto presenting = presentingViewController();
  const auto deciding = presenting ? zan_deepestChildViewControllerForStatusBarHidden(presenting) : nullptr;
  return deciding ? deciding->prefersStatusBarHidden() : ViewController::prefersStatusBarHidden();
}

// --- Animator -----------------------------------------------------------------------------------------

std::shared_ptr<ZANPresentationController> ZANPopoverViewController::presentationControllerForPresentingViewController(
    const std::shared_ptr<platform::ui::ViewController>&) {
  // Naming no presentation controller means the shim calls none of the will-begin or did-end hooks
  // for this animator.
  return nullptr;
}

double ZANPopoverViewController::transitionDuration(const platform::ui::ContextTransitioning*) const {
  return isBeingPresented() ? kPresentDuration : kDismissDuration;
}

void ZANPopoverViewController::animateTransition(platform::ui::ContextTransitioning& context) {
  const double duration = transitionDuration(&context);
  platform::ui::ContextTransitioning* running = &context;  // held by the platform until it completes
  if (isBeingPresented()) {
    // Order matters here. Installing gives the popover the superview that positionPopover converts
    // into and showAtPoint bounds it by. Sizing comes before positioning because showAtPoint reads
    // the content frame.
    installPopoverInView(context.containerView());
    updateContainerView();
    updateContentSize();
    positionPopover();
    platform::ui::Transaction::begin();
    // The completion block runs after every animation added inside the transaction has finished,
    // so the transition completes only once all of animateInWithDuration's animations end.
    platform::ui::Transaction::setCompletionBlock([running] { running->completeTransition(true); });
    popoverView_->animateInWithDuration(duration);
    platform::ui::Transaction::commit();
    return;
  }
  // The blocks capture a local copy, which keeps the popover view alive until the dismissal
  // animation ends.
  auto popover = popoverView_;
  popover->prepareToAnimateOut();
  platform::ui::ViewAnimation::animateKeyframes(
      duration, 0, 0, [popover] { popover->animateOut(); },
      [popover, running](bool) {
        popover->didAnimateOut();
        running->completeTransition(true);
      });
}
