// The header animator's transition context.
#include "uikit/Navigation/ZANTransitionContext.h"

#include <utility>

#include "platform/ui/view/view.h"

using platform::ui::Rect;

ZANTransitionContext::ZANTransitionContext(std::shared_ptr<ViewController> fromViewController,
                                           std::shared_ptr<ViewController> toViewController,
                                           std::shared_ptr<View> containerView)
    : fromViewController_(std::move(fromViewController)),
      toViewController_(std::move(toViewController)),
      containerView_(std::move(containerView)) {}

// The coordinator comes from the from screen only. With no from screen it is nullptr, and that
// makes the three flag queries below answer false.
std::shared_ptr<platform::ui::TransitionCoordinator> ZANTransitionContext::transitionCoordinator() const {
  return fromViewController_ ? fromViewController_->transitionCoordinator() : nullptr;
}

bool ZANTransitionContext::isAnimated() const {
  auto coordinator = transitionCoordinator();
  return coordinator && coordinator->isAnimated();
}

bool ZANTransitionContext::isInteractive() const {
  auto coordinator = transitionCoordinator();
  return coordinator && coordinator->isInteractive();
}

bool ZANTransitionContext::transitionWasCancelled() const {
  auto coordinator = transitionCoordinator();
  return coordinator && coordinator->isCancelled();
}

// The closure is taken out before it runs. A second call, or a call made from inside the closure,
// finds nothing and returns at once. A closure set again with setAnimationCompletionBlock runs on
// the next call.
void ZANTransitionContext::completeTransition(bool didComplete) {
  if (!animationCompletionBlock_) return;
  auto block = std::exchange(animationCompletionBlock_, nullptr);
  block(didComplete);
}

// Any key other than the two view-controller keys gives nullptr, including the two view keys.
std::shared_ptr<platform::ui::ViewController> ZANTransitionContext::viewControllerForKey(std::string_view key) const {
  if (key == platform::ui::kTransitionContextFromViewControllerKey) return fromViewController_;
  if (key == platform::ui::kTransitionContextToViewControllerKey) return toViewController_;
  return nullptr;
}

// Each view is read from its screen on every call. A missing screen or any other key gives
// nullptr.
std::shared_ptr<platform::ui::View> ZANTransitionContext::viewForKey(std::string_view key) const {
  if (key == platform::ui::kTransitionContextFromViewKey && fromViewController_) return fromViewController_->view();
  if (key == platform::ui::kTransitionContextToViewKey && toViewController_) return toViewController_->view();
  return nullptr;
}

// Screens are matched by address, not by value. The to screen, any other controller, or a missing
// container gives the zero rect.
Rect ZANTransitionContext::initialFrameForViewController(const ViewController& controller) const {
  if (fromViewController_.get() == &controller && containerView_) return containerView_->bounds();
  return Rect{};
}

// The to screen's final frame fills the container, matched by address as above. Any other
// controller gives the zero rect.
Rect ZANTransitionContext::finalFrameForViewController(const ViewController& controller) const {
  if (toViewController_.get() == &controller && containerView_) return containerView_->bounds();
  return Rect{};
}
