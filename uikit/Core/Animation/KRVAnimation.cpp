// Committing animations to the layer model, and view animations wrapped in a curve's transaction.
#include "uikit/Core/Animation/KRVAnimation.h"

#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/animation/transaction.h"

using platform::ui::AnimatableValue;
using platform::ui::Animation;
using platform::ui::AnimationGroup;
using platform::ui::BasicAnimation;
using platform::ui::KeyframeAnimation;
using platform::ui::KeyPath;
using platform::ui::Layer;
using platform::ui::PropertyAnimation;
using platform::ui::Transaction;
using platform::ui::ViewAnimation;
using platform::ui::ViewAnimationOptions;

namespace {

constexpr ViewAnimationOptions kLinearCurveOption = platform::ui::view_animation_option::kCurveLinear;

// Sets the model value at a key path ("opacity", "transform.scale.x"). A key path the layer does
// not have, or a value of the wrong kind, leaves the layer as it is: the animation could not have
// shown it either.
void setModelValue(Layer& layer, const KeyPath& path, const AnimatableValue& value) {
  // A plain property is replaced whole. The result of the write is ignored, so an unknown key
  // changes nothing.
  if (path.subPath.empty()) {
    (void)layer.setValueForKey(path.property, platform::ui::toLayerValue(value));
    return;
  }
  // For a compound path such as "transform.scale.x", the whole transform is read, only its scale.x
  // is changed, and the whole transform is written back.
  auto whole = layer.valueForKey(path.property);
  // Nothing is written when the property is missing, cannot be read as an animatable value, or has
  // no such sub-path.
  if (!whole) return;
  auto animatable = platform::ui::toAnimatable(*whole);
  if (!animatable) return;
  auto changed = platform::ui::settingValueAtSubPath(*animatable, path.subPath, value);
  if (changed) (void)layer.setValueForKey(path.property, platform::ui::toLayerValue(*changed));
}

// Group members are committed in order, so when two members animate the same key path the later
// one's end value is the one kept.
void commitInto(const Animation& animation, Layer& layer) {
  if (const auto* group = dynamic_cast<const AnimationGroup*>(&animation)) {
    for (const auto& member : group->animations()) commitInto(*member, layer);
    return;
  }
  const auto* property = dynamic_cast<const PropertyAnimation*>(&animation);
  // An additive animation's values are added onto the model value rather than replacing it, so
  // they are not a final value to write in.
  if (!property || property->isAdditive()) return;
  if (const auto* keyframes = dynamic_cast<const KeyframeAnimation*>(property)) {
    // A key-frame animation without values commits nothing.
    if (!keyframes->values().empty()) setModelValue(layer, property->parsedKeyPath(), keyframes->values().back());
  } else if (const auto* basic = dynamic_cast<const BasicAnimation*>(property)) {
    // A basic animation without a to value has no end value and commits nothing.
    if (basic->toValue()) setModelValue(layer, property->parsedKeyPath(), *basic->toValue());
  }
}

// Runs `call` in a transaction timed by the curve's function (none for an unknown curve).
template <class Call>
void wrapWithTimingFunctionForCurve(KRVAnimationCurveType curve, Call&& call) {
  // The call runs inside the bracket, so animations it creates pick up the transaction's timing
  // function. For an unknown curve the function is empty and none is set.
  Transaction::begin();
  Transaction::setAnimationTimingFunction(KRVAnimationCurve::animationTimingFunctionForCurve(curve));
  call();
  Transaction::commit();
}

}  // namespace

void KRVAnimation::applyPropertiesWithoutAnimation(const std::function<void()>& properties) {
  Transaction::begin();
  // Turning actions off keeps the property setters from starting implicit layer animations until
  // the commit.
  Transaction::setDisableActions(true);
  properties();
  Transaction::commit();
}

void KRVAnimation::commitAnimation(const Animation& animation, Layer& layer) {
  // Two kinds of animation are suppressed: the view-level block keeps the write from joining any
  // surrounding view animation, and the transaction keeps it from starting an implicit layer
  // action.
  ViewAnimation::performWithoutAnimation(
      [&] { applyPropertiesWithoutAnimation([&] { commitInto(animation, layer); }); });
}

void zan_addAndCommitAnimation(Layer& layer, const Animation& animation, std::string_view key) {
  // The animation is added before the model changes, so it still shows the motion while the model
  // already holds the end value that remains once it is removed.
  platform::ui::LayerAnimations::of(layer).addAnimation(animation, key);
  KRVAnimation::commitAnimation(animation, layer);
}

void krv_animateWithDuration(double duration, KRVAnimationCurveType curve, const KRVAnimations& animations) {
  // This form takes no options, so no linear-curve option is added and the curve acts only through
  // the transaction.
  wrapWithTimingFunctionForCurve(curve, [&] { ViewAnimation::animate(duration, animations); });
}

void krv_animateWithDuration(double duration, KRVAnimationCurveType curve, const KRVAnimations& animations,
                             KRVCompletion completion) {
  wrapWithTimingFunctionForCurve(curve, [&] { ViewAnimation::animate(duration, animations, std::move(completion)); });
}

void krv_animateWithDuration(double duration, double delay, KRVAnimationCurveType curve,
                             ViewAnimationOptions options, const KRVAnimations& animations,
                             KRVCompletion completion) {
  wrapWithTimingFunctionForCurve(curve, [&] {
    // The linear option is OR-ed into the caller's options on every options-taking call below.
    ViewAnimation::animate(duration, delay, options | kLinearCurveOption, animations, std::move(completion));
  });
}

void krv_animateWithDuration(double duration, double delay, KRVAnimationCurveType curve, double dampingRatio,
                             double initialSpringVelocity, ViewAnimationOptions options,
                             const KRVAnimations& animations, KRVCompletion completion) {
  wrapWithTimingFunctionForCurve(curve, [&] {
    ViewAnimation::animateWithSpring(duration, delay, dampingRatio, initialSpringVelocity,
                                     options | kLinearCurveOption, animations, std::move(completion));
  });
}

void krv_transitionWithView(platform::ui::View& view, double duration, KRVAnimationCurveType curve,
                            ViewAnimationOptions options, const KRVAnimations& animations,
                            KRVCompletion completion) {
  wrapWithTimingFunctionForCurve(curve, [&] {
    ViewAnimation::transition(platform::ui::LayerAnimations::of(*view.layer()), duration,
                              options | kLinearCurveOption, animations, std::move(completion));
  });
}

void krv_transitionFromView(platform::ui::View& from, const std::shared_ptr<platform::ui::View>& to, double duration,
                            KRVAnimationCurveType curve, ViewAnimationOptions options, KRVCompletion completion) {
  wrapWithTimingFunctionForCurve(curve, [&] {
    ViewAnimation::transitionFromView(from, to, duration, options | kLinearCurveOption, std::move(completion));
  });
}

void krv_performSystemAnimation(platform::ui::SystemAnimation animation,
                                const std::vector<std::shared_ptr<platform::ui::View>>& views,
                                KRVAnimationCurveType curve, ViewAnimationOptions options,
                                const KRVAnimations& animations, KRVCompletion completion) {
  wrapWithTimingFunctionForCurve(curve, [&] {
    ViewAnimation::performSystemAnimation(animation, views, options | kLinearCurveOption, animations,
                                          std::move(completion));
  });
}

void krv_addKeyframeWithRelativeStartTime(double relativeStartTime, double relativeDuration,
                                          KRVAnimationCurveType curve, const KRVAnimations& animations) {
  // The key frame's block runs later, so it copies the curve and the animations rather than
  // holding a reference to the caller's arguments.
  ViewAnimation::addKeyframe(relativeStartTime, relativeDuration, [curve, animations] {
    // Each key frame opens its own transaction with the curve's timing when the platform runs it.
    wrapWithTimingFunctionForCurve(curve, animations);
  });
}
