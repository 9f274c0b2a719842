// View animations: blocks whose changes to views' animatable properties animate, with a duration, a
// delay, a curve or a spring, as key frames, or as a transition of a view's content.
//
// Inside the block, setting a property sets its model value at once; the layer adds an animation
// from the value before (the model value, or with BeginFromCurrentState the value showing) to the
// new one. The completion runs at a frame of the animation clock once every animation the block made
// has ended, told whether they all finished (false when one was removed or replaced first); a block
// that animates nothing completes at the next frame, finished.
//
// A timing function set on an enclosing Transaction is used instead of the options' curve.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform::ui {

class Animatable;
class View;

// Options as the platform numbers them (callers pass curve numbers shifted left by 16).
using ViewAnimationOptions = std::uint64_t;
namespace view_animation_option {
inline constexpr ViewAnimationOptions kLayoutSubviews = 1u << 0;
inline constexpr ViewAnimationOptions kAllowUserInteraction = 1u << 1;
inline constexpr ViewAnimationOptions kBeginFromCurrentState = 1u << 2;
inline constexpr ViewAnimationOptions kAllowAnimatedContent = 1u << 7;
// transitionFromView: hide one view and show the other instead of swapping them in the tree.
inline constexpr ViewAnimationOptions kShowHideTransitionViews = 1u << 8;
inline constexpr ViewAnimationOptions kCurveEaseInOut = 0u << 16;
inline constexpr ViewAnimationOptions kCurveEaseIn = 1u << 16;
inline constexpr ViewAnimationOptions kCurveEaseOut = 2u << 16;
inline constexpr ViewAnimationOptions kCurveLinear = 3u << 16;
inline constexpr ViewAnimationOptions kCurveMask = 0xFu << 16;
inline constexpr ViewAnimationOptions kTransitionNone = 0u << 20;
inline constexpr ViewAnimationOptions kTransitionFlipFromLeft = 1u << 20;
inline constexpr ViewAnimationOptions kTransitionFlipFromRight = 2u << 20;
inline constexpr ViewAnimationOptions kTransitionCurlUp = 3u << 20;
inline constexpr ViewAnimationOptions kTransitionCurlDown = 4u << 20;
inline constexpr ViewAnimationOptions kTransitionCrossDissolve = 5u << 20;
inline constexpr ViewAnimationOptions kTransitionFlipFromTop = 6u << 20;
inline constexpr ViewAnimationOptions kTransitionFlipFromBottom = 7u << 20;
inline constexpr ViewAnimationOptions kTransitionMask = 0xFu << 20;
// Key-frame animations only: how values between key frames are found.
inline constexpr ViewAnimationOptions kCalculationModeLinear = 0u << 10;
inline constexpr ViewAnimationOptions kCalculationModeDiscrete = 1u << 10;
inline constexpr ViewAnimationOptions kCalculationModePaced = 2u << 10;
inline constexpr ViewAnimationOptions kCalculationModeCubic = 3u << 10;
inline constexpr ViewAnimationOptions kCalculationModeCubicPaced = 4u << 10;
inline constexpr ViewAnimationOptions kCalculationModeMask = 0x7u << 10;
}  // namespace view_animation_option

// The platform's own animations on views (performSystemAnimation).
enum class SystemAnimation {
  Delete = 0,  // the views fade out and leave their superviews
};

class ViewAnimation {
 public:
  using Animations = std::function<void()>;
  using Completion = std::function<void(bool finished)>;

  static void animate(double duration, double delay, ViewAnimationOptions options, const Animations& animations,
                      Completion completion = {});
  static void animate(double duration, const Animations& animations, Completion completion = {}) {
    animate(duration, 0, 0, animations, std::move(completion));
  }
  // A spring that settles within `duration`: damping ratio 1 without overshoot, smaller ones
  // oscillate; `initialVelocity` in distances of the whole change per second.
  static void animateWithSpring(double duration, double delay, double dampingRatio, double initialVelocity,
                                ViewAnimationOptions options, const Animations& animations, Completion completion = {});
  // Key frames: inside `animations`, addKeyframe() gives parts of the duration to changes; changes
  // outside an addKeyframe() take the whole duration. One key-frame animation per layer property
  // results.
  static void animateKeyframes(double duration, double delay, ViewAnimationOptions options,
                               const Animations& animations, Completion completion = {});
  // Inside animateKeyframes: the changes of `animations` run from `relativeStartTime` for
  // `relativeDuration`, both fractions of the whole. Elsewhere the changes are made as they come.
  static void addKeyframe(double relativeStartTime, double relativeDuration, const Animations& animations);
  // A transition of `layer`'s whole content (cross-dissolve; the flips and curls of a headless
  // screen show as a cross-dissolve too), under the key "transition". The changes of `animations`
  // are made at once unless the options allow animated content.
  static void transition(Animatable& layer, double duration, ViewAnimationOptions options,
                         const Animations& animations, Completion completion = {});
  // A transition of `from`'s superview (as transition() runs it on the superview's layer) in which
  // `to` takes `from`'s place: inserted above it, and `from` removed. With kShowHideTransitionViews
  // `from` is hidden and `to` shown instead, both staying where they are. Without a superview
  // nothing moves or is inserted (only the show-hide flags change); the completion runs all the same.
  static void transitionFromView(View& from, const std::shared_ptr<View>& to, double duration,
                                 ViewAnimationOptions options, Completion completion = {});
  // The system animation on `views`, run over kSystemAnimationDuration with `parallelAnimations`
  // (which animate alongside, under the same options): Delete fades the views out, then removes each
  // from its superview and gives it back its alpha, before the completion runs.
  static constexpr double kSystemAnimationDuration = 0.3;
  static void performSystemAnimation(SystemAnimation animation, const std::vector<std::shared_ptr<View>>& views,
                                     ViewAnimationOptions options, const Animations& parallelAnimations,
                                     Completion completion = {});
  // Runs `animations` with view animations (and implicit layer actions) turned off.
  static void performWithoutAnimation(const Animations& animations);

  static bool areAnimationsEnabled();
  static void setAnimationsEnabled(bool enabled);
};

}  // namespace platform::ui
