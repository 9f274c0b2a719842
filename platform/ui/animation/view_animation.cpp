// View animation blocks, and the implicit actions that changes of layer properties ask for.
#include "platform/ui/animation/view_animation.h"

#include "platform/ui/animation/animatable.h"
#include "platform/ui/animation/animation.h"
#include "platform/ui/animation/internal/actions.h"
#include "platform/ui/animation/internal/transaction_group.h"
#include "platform/ui/animation/internal/view_animation_context.h"
#include "platform/ui/animation/transaction.h"

namespace platform::ui {

namespace view_animation_internal {
// A per-thread stack of block contexts. The innermost one decides how property changes inside it
// are animated.
std::vector<Context>& contexts() {
  thread_local std::vector<Context> stack;
  return stack;
}

// True only inside a block that is not disabled and whose options lack kAllowUserInteraction.
bool currentBlocksInteraction() {
  auto& stack = contexts();
  return !stack.empty() && stack.back().kind != Context::Kind::Disabled &&
         (stack.back().options & view_animation_option::kAllowUserInteraction) == 0;
}
}  // namespace view_animation_internal

namespace {

using view_animation_internal::Context;
using view_animation_internal::contexts;
namespace option = view_animation_option;

// Read when a block starts, so changing it inside a block does not affect that block.
thread_local bool animationsEnabled = true;

TimingFunction curveOf(ViewAnimationOptions options) {
  // The curve bits sit at bit 16: 1 is ease-in, 2 ease-out, 3 linear, and anything else, 0
  // included, is ease-in-ease-out.
  switch ((options & option::kCurveMask) >> 16) {
    case 1: return TimingFunction::named(TimingFunction::Name::EaseIn);
    case 2: return TimingFunction::named(TimingFunction::Name::EaseOut);
    case 3: return TimingFunction::named(TimingFunction::Name::Linear);
    default: return TimingFunction::named(TimingFunction::Name::EaseInEaseOut);
  }
}

// A block of `kind` that animates only with a positive duration.
Context timed(Context::Kind kind, double duration, double delay, ViewAnimationOptions options) {
  Context context;
  // A zero, negative or NaN duration makes a disabled block, so its changes apply at once.
  context.kind = duration > 0 ? kind : Context::Kind::Disabled;
  context.duration = duration;
  context.delay = delay;
  context.options = options;
  return context;
}

// Runs `animations` inside `context`, in a transaction whose completion is `completion`.
void run(Context context, const ViewAnimation::Animations& animations, ViewAnimation::Completion completion,
         const std::function<void(const Context&)>& atEnd = {}) {
  if (!animationsEnabled) context.kind = Context::Kind::Disabled;
  Transaction::begin();
  // Set after begin, so the completion belongs to this block's own transaction group.
  if (completion) transaction_internal::setCompletion(std::move(completion));
  contexts().push_back(context);
  struct Pop {
    // Runs even if `animations` throws; the context is popped before the commit, so the commit
    // happens outside the block.
    ~Pop() {
      contexts().pop_back();
      Transaction::commit();
    }
  } pop;
  if (animations) animations();
  // Runs while the block's context is still pushed and before the transaction commits.
  if (atEnd) atEnd(contexts().back());
}

}  // namespace

void ViewAnimation::animate(double duration, double delay, ViewAnimationOptions options, const Animations& animations,
                            Completion completion) {
  run(timed(Context::Kind::Curve, duration, delay, options), animations, std::move(completion));
}

void ViewAnimation::animateWithSpring(double duration, double delay, double dampingRatio, double initialVelocity,
                                      ViewAnimationOptions options, const Animations& animations,
                                      Completion completion) {
  Context context = timed(Context::Kind::Spring, duration, delay, options);
  context.dampingRatio = dampingRatio;
  context.initialVelocity = initialVelocity;
  run(context, animations, std::move(completion));
}

void ViewAnimation::animateKeyframes(double duration, double delay, ViewAnimationOptions options,
                                     const Animations& animations, Completion completion) {
  std::vector<view_animation_internal::KeyframeChange> changes;
  Context context = timed(Context::Kind::Keyframes, duration, delay, options);
  // Points at a local vector, so it is valid only while this call runs; the key-frame contexts
  // copied from it share the same pointer.
  context.keyframes = &changes;
  run(context, animations, std::move(completion), [&](const Context& running) {
    // Checks the kind of the running context, because run turns a block into a disabled one when
    // animations are off.
    if (running.kind == Context::Kind::Keyframes) view_animation_internal::addKeyframeAnimations(changes, running);
  });
}

void ViewAnimation::addKeyframe(double relativeStartTime, double relativeDuration, const Animations& animations) {
  if (!animations) return;
  // Outside a key-frame block, the changes are made under whatever context is current.
  if (contexts().empty() || contexts().back().kind != Context::Kind::Keyframes) {
    animations();
    return;
  }
  Context keyframe = contexts().back();
  keyframe.relativeStart = std::clamp(relativeStartTime, 0.0, 1.0);
  // The duration is cut so that the key frame ends by 1: start 0.8 with duration 0.5 becomes
  // duration 0.2.
  keyframe.relativeDuration = std::clamp(relativeDuration, 0.0, 1.0 - keyframe.relativeStart);
  contexts().push_back(keyframe);
  struct Pop {
    ~Pop() { contexts().pop_back(); }
  } pop;
  animations();
}

void ViewAnimation::transition(Animatable& layer, double duration, ViewAnimationOptions options,
                               const Animations& animations, Completion completion) {
  Context context;
  bool animated = duration > 0 && animationsEnabled;
  // Changes inside a transition animate only with kAllowAnimatedContent; otherwise they apply at
  // once and the transition alone shows them.
  context.kind = animated && (options & option::kAllowAnimatedContent) ? Context::Kind::Curve : Context::Kind::Disabled;
  context.duration = duration;
  context.options = options;
  auto lifetime = layer.lifetime();
  run(context, animations, std::move(completion), [&](const Context&) {
    // No transition is added when the block is not animated, when the options name no transition,
    // or when the layer's lifetime has ended by then.
    if (!animated || (options & option::kTransitionMask) == option::kTransitionNone || lifetime.expired()) return;
    TransitionAnimation transition;
    transition.setType(TransitionAnimation::Type::Fade);
    transition.setDuration(duration);
    transition.setTimingFunction(Transaction::animationTimingFunction().value_or(curveOf(options)));
    layer.addAnimation(transition, "transition");
  });
}

void ViewAnimation::performWithoutAnimation(const Animations& animations) {
  if (!animations) return;
  // While this context is innermost, changes are not treated as implicit actions, which only run
  // when the stack is empty.
  contexts().push_back(Context{});
  struct Pop {
    ~Pop() { contexts().pop_back(); }
  } pop;
  animations();
}

bool ViewAnimation::areAnimationsEnabled() { return animationsEnabled; }
void ViewAnimation::setAnimationsEnabled(bool enabled) { animationsEnabled = enabled; }

namespace action_internal {

std::unique_ptr<Animation> actionForChange(Animatable& layer, std::string_view property,
                                           const AnimatableValue& oldModel, const AnimatableValue& oldPresentation) {
  if (contexts().empty()) {
    // Outside any block, an implicit action starts from what showed and uses the animation's own
    // defaults.
    if (!layer.animatesImplicitly() || Transaction::disableActions()) return nullptr;
    auto action = std::make_unique<BasicAnimation>(property);
    action->setFromValue(oldPresentation);
    return action;
  }
  const Context& context = contexts().back();
  auto newValue = layer.modelValue(property);
  // Nothing is animated when the block is disabled or the property has no model value.
  if (context.kind == Context::Kind::Disabled || !newValue) return nullptr;
  bool fromCurrent = (context.options & option::kBeginFromCurrentState) != 0;
  const AnimatableValue& from = fromCurrent ? oldPresentation : oldModel;

  if (context.kind == Context::Kind::Keyframes) {
    // Key-frame changes are only recorded here; animateKeyframes turns them into animations when
    // its block ends. The range is start to start + duration, both fractions of the block.
    context.keyframes->push_back({&layer, layer.lifetime(), std::string(property), from, *newValue,
                                  context.relativeStart, context.relativeStart + context.relativeDuration,
                                  Transaction::animationTimingFunction()});
    return nullptr;
  }

  std::unique_ptr<BasicAnimation> action;
  // A spring gets damping and velocity but no timing function; a curve block takes the
  // transaction's curve over its options' curve.
  if (context.kind == Context::Kind::Spring) {
    auto spring = std::make_unique<SpringAnimation>(property);
    spring->setDampingRatio(context.dampingRatio);
    spring->setInitialVelocity(context.initialVelocity);
    action = std::move(spring);
  } else {
    action = std::make_unique<BasicAnimation>(property);
    action->setTimingFunction(Transaction::animationTimingFunction().value_or(curveOf(context.options)));
  }
  action->setFromValue(from);
  action->setToValue(*newValue);
  action->setDuration(context.duration);
  if (context.delay > 0) {
    // A delayed animation begins at the layer's current time plus the delay.
    action->setBeginTime(layer.currentTime() + context.delay);
    action->setFillMode(FillMode::Backwards);  // the old value shows during the delay
  }
  return action;
}

}  // namespace action_internal
}  // namespace platform::ui
