#include "platform/ui/controller/percent_driven_interactive_transition.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/animation/interactive_animation_driver.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/view/view.h"

namespace platform::ui {

PercentDrivenInteractiveTransition::PercentDrivenInteractiveTransition()
    : completionCurve_(TimingFunction::named(TimingFunction::Name::EaseInEaseOut)) {}

PercentDrivenInteractiveTransition::~PercentDrivenInteractiveTransition() = default;

void PercentDrivenInteractiveTransition::startInteractiveTransition(ContextTransitioning& context) {
  if (context_ != nullptr) {
    // Still busy with the last transition: this one runs as a plain animation rather than hang.
    context.runAnimations();
    return;
  }
  context_ = &context;
  ending_ = false;
  container_ = context.containerView();
  duration_ = context.animationDuration();
  if (!container_) {
    // Nothing to scrub in: run the animations as they are.
    context.runAnimations();
    return;
  }
  driver_ = std::make_unique<InteractiveAnimationDriver>(LayerAnimations::of(*container_->layer()), duration_);
  driver_->setCompletionSpeed(completionSpeed_);
  driver_->setCompletionCurve(completionCurve_);
  driver_->start([&] { context.runAnimations(); });
  driver_->update(percent_);
  context.updateInteractiveTransition(percent_);
  Pending pending = std::exchange(pending_, Pending::None);
  if (pending != Pending::None) end(pending);
}

void PercentDrivenInteractiveTransition::updateInteractiveTransition(double percentComplete) {
  percent_ = std::clamp(std::isnan(percentComplete) ? 0.0 : percentComplete, 0.0, 1.0);
  if (context_ == nullptr || ending_) return;
  if (driver_) driver_->update(percent_);
  context_->updateInteractiveTransition(percent_);
}

void PercentDrivenInteractiveTransition::finishInteractiveTransition() { end(Pending::Finish); }

void PercentDrivenInteractiveTransition::cancelInteractiveTransition() { end(Pending::Cancel); }

void PercentDrivenInteractiveTransition::end(Pending how) {
  if (context_ == nullptr) {
    pending_ = how;  // applied when the transition starts
    return;
  }
  if (ending_) return;
  ending_ = true;
  // The context learns the outcome first, so that the animator's completion, which runs when the
  // driver has run the animations to their end or back, reports it.
  ContextTransitioning* context = context_;
  if (how == Pending::Cancel)
    context->cancelInteractiveTransition();
  else
    context->finishInteractiveTransition();
  auto done = [this] {
    context_ = nullptr;
    container_.reset();
    percent_ = 0;
  };
  if (!driver_) {
    done();
    return;
  }
  if (how == Pending::Cancel)
    driver_->cancel(done);
  else
    driver_->finish(done);
}

}  // namespace platform::ui
