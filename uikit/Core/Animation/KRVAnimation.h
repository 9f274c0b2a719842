// Layer changes without implicit animation, explicit animations written into the layer's model so
// that the layer keeps their end value once they are removed, and view animations run under one of
// the kit's timing curves (KRVAnimationCurve).
//
// Main thread only, as all layer and view animation work.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/animation/animation.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/layer/layer.h"
#include "platform/ui/view/view.h"
#include "uikit/Core/Animation/KRVAnimationCurve.h"

class KRVAnimation {
 public:
  // Runs `properties` in one layer transaction with implicit actions turned off.
  static void applyPropertiesWithoutAnimation(const std::function<void()>& properties);
  // Writes the end value of `animation` into `layer`'s model, without animating: a basic
  // animation's to value, a key-frame animation's last value, each member of a group in turn.
  // Additive animations, basic animations without a to value and other kinds change nothing.
  static void commitAnimation(const platform::ui::Animation& animation, platform::ui::Layer& layer);
};

// Adds `animation` to `layer` under `key`, then commits it to the layer's model.
void zan_addAndCommitAnimation(platform::ui::Layer& layer, const platform::ui::Animation& animation,
                               std::string_view key);

// View animations under a kit curve: each runs the platform's call inside a layer transaction whose
// timing function is the curve's. Where the platform call takes options they gain the linear-curve
// option (0x30000), so that the curve alone shapes the motion.
using KRVAnimations = platform::ui::ViewAnimation::Animations;
using KRVCompletion = platform::ui::ViewAnimation::Completion;

void krv_animateWithDuration(double duration, KRVAnimationCurveType curve, const KRVAnimations& animations);
void krv_animateWithDuration(double duration, KRVAnimationCurveType curve, const KRVAnimations& animations,
                             KRVCompletion completion);
void krv_animateWithDuration(double duration, double delay, KRVAnimationCurveType curve,
                             platform::ui::ViewAnimationOptions options, const KRVAnimations& animations,
                             KRVCompletion completion);
// A spring with the platform's damping ratio and initial velocity.
void krv_animateWithDuration(double duration, double delay, KRVAnimationCurveType curve, double dampingRatio,
                             double initialSpringVelocity, platform::ui::ViewAnimationOptions options,
                             const KRVAnimations& animations, KRVCompletion completion);
void krv_transitionWithView(platform::ui::View& view, double duration, KRVAnimationCurveType curve,
                            platform::ui::ViewAnimationOptions options, const KRVAnimations& animations,
                            KRVCompletion completion);
// `to` takes `from`'s place in its superview (or, with the show-hide option, one is hidden and the
// other shown) under a transition of the superview.
void krv_transitionFromView(platform::ui::View& from, const std::shared_ptr<platform::ui::View>& to, double duration,
                            KRVAnimationCurveType curve, platform::ui::ViewAnimationOptions options,
                            KRVCompletion completion);
// The platform's system animation (the delete animation) on `views`, with `animations` alongside.
void krv_performSystemAnimation(platform::ui::SystemAnimation animation,
                                const std::vector<std::shared_ptr<platform::ui::View>>& views,
                                KRVAnimationCurveType curve, platform::ui::ViewAnimationOptions options,
                                const KRVAnimations& animations, KRVCompletion completion);
// Inside a key-frame animation: a key frame whose changes run under the curve.
void krv_addKeyframeWithRelativeStartTime(double relativeStartTime, double relativeDuration,
                                          KRVAnimationCurveType curve, const KRVAnimations& animations);
