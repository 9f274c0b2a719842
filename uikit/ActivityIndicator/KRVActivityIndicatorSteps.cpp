// The indicator's animation steps: the rotation cycle, the progress step and the two transitions
// between the modes, each one transaction whose completion picks the next step.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/ui/animation/animation.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/animation/transaction.h"
#include "uikit/ActivityIndicator/KRVActivityIndicator.h"
#include "uikit/Core/Animation/KRVAnimationCurve.h"

using platform::ui::FillMode;
using platform::ui::Layer;

namespace {

// Times in seconds, angles in radians; several are single-precision values widened.
constexpr double kCycleTime = static_cast<double>(4.0f / 3.0f);
// Half of the 4/3 s cycle: the head grows during the first half and the tail follows during the
// second.
constexpr double kHalfCycle = static_cast<double>(2.0f / 3.0f);
// A tenth of a turn (0.2π) per cycle, so cycle n turns the outer layer from n to n + 1 tenths.
constexpr double kOuterTurnPerCycle = 2 * std::numbers::pi * static_cast<double>(0.1f);
constexpr double kArcGrowth = 0.75;
constexpr double kHeadTravel = 3.2000000029802322;  // half-turns per cycle
constexpr double kShortestTransition = static_cast<double>(1.0f / 6.0f);
// Start positions at or below this count as the top, a full turn away rather than none.
constexpr double kCycleStartingArcEnd = static_cast<double>(0.001f);
// cycleCount_ wraps after this many cycles; normalizedRotation repeats with period 5 (1.6 × 5 = 8
// whole turns).
constexpr std::int64_t kCyclesBeforeRepeating = 5;

// Where the dot of cycle k stands, as a fraction of a turn: 0, 0.6, 0.2, 0.8, 0.4 for k = 0..4.
double normalizedRotation(std::int64_t k) {
  // 1.6k turns: each cycle starts the stroke layer half a turn further (kπ) and the outer layer a
  // tenth further, 0.6k turns modulo whole turns.
  const double turns = static_cast<double>(k) * kHeadTravel * 0.5;
  return turns - std::trunc(turns);
}

// One basic animation of a step.
struct StepAnimation {
  const char* keyPath;
  double from, to, duration;
  double begin = 0;  // 0: when added
  std::optional<KRVAnimationCurveType> curve = std::nullopt;
};

// Builds one basic animation from step and adds it to layer with its key path as key, its begin
// time in layer time (0 meaning when added) and its curve if one is given.
void add(Layer& layer, const StepAnimation& step) {
  platform::ui::BasicAnimation animation(step.keyPath);
  animation.setFromValue(step.from);
  animation.setToValue(step.to);
  animation.setDuration(step.duration);
  animation.setBeginTime(step.begin);
  // Rotations hold their end; stroke ends show their start before they begin, too.
  const bool rotation = std::string_view(step.keyPath) == "transform.rotation.z";
  animation.setFillMode(rotation ? FillMode::Forwards : FillMode::Both);
  // Kept after completion, so the final value goes on showing once the animation ends.
  animation.setRemovedOnCompletion(false);
  if (step.curve) animation.setTimingFunction(KRVAnimationCurve::animationTimingFunctionForCurve(*step.curve));
  platform::ui::LayerAnimations::of(layer).addAnimation(animation, step.keyPath);
}

}  // namespace

template <class Add>
void KRVActivityIndicator::runStep(Step step, const Add& addAnimations) {
  if (animationInProgress_) return;
  using platform::ui::Transaction;
  auto self = std::static_pointer_cast<KRVActivityIndicator>(shared_from_this());
  Transaction::begin();
  Transaction::setCompletionBlock([self, step] {
    self->lastCompletedStep_ = step;
    self->strokeRotationCycleFinished();
  });
  addAnimations();
  Transaction::commit();
  // Stays set until strokeRotationCycleFinished clears it, which blocks every add* call in the
  // meantime.
  animationInProgress_ = true;
}

void KRVActivityIndicator::addStrokeRotationCycle() {
  runStep(kRotationCycle, [&] {
    const double n = static_cast<double>(cycleCount_);
    const double m = minStrokeDifference_;
    // All four animations share this begin time in the stroke layer's time, so the tail's delay
    // counts from the same instant as the head's start.
    const double now = platform::ui::LayerAnimations::of(*strokeLayer_).convertMediaTime(
        platform::ui::AnimationClock::shared().now());
    add(*outerRotationLayer_, {"transform.rotation.z", n * kOuterTurnPerCycle, (n + 1) * kOuterTurnPerCycle, kCycleTime, now});
    // Three quarters of a turn per cycle. With strokeStart ending at 0.75 (another 3π/2), the tail
    // finishes at nπ + 3π, which is (n + 1)π, where the next cycle starts with strokeStart 0.
    // Cycles therefore join without a jump.
    add(*strokeLayer_, {"transform.rotation.z", n * std::numbers::pi, n * std::numbers::pi + 3 * std::numbers::pi / 2,
                        kCycleTime, now});
    // The tail waits half a cycle, then grows 0 → 0.75 while the head holds at m + 0.75, shrinking
    // the arc back to a dot of length m.
    add(*strokeLayer_, {"strokeStart", 0, kArcGrowth, kHalfCycle, now + kHalfCycle, KRVAnimationCurveKorvelEaseInOut});
    add(*strokeLayer_, {"strokeEnd", m, m + kArcGrowth, kHalfCycle, now, KRVAnimationCurveKorvelEaseInOut});
  });
}

void KRVActivityIndicator::addProgressAnimation() {
  // Checked here too, so lastProgress_ moves only when the step really starts.
  if (animationInProgress_) return;
  runStep(kProgress, [&] {
    // Never less than one stroke of arc, so progress 0 still draws a dot.
    currentProgress_ = std::max(progress_, minStrokeDifference_);
    // Duration grows with distance: 0.25 → 0.75 takes 0.5 × 4/3 ≈ 0.67 s.
    add(*strokeLayer_, {"strokeEnd", lastProgress_, currentProgress_, std::fabs(lastProgress_ - currentProgress_) * kCycleTime,
                        0, KRVAnimationCurveEaseInOut});
  });
  lastProgress_ = currentProgress_;
}

void KRVActivityIndicator::addProgressAnimationIfRequired() {
  if (indicatorMode_ != KRVActivityIndicatorModeDeterminate) return;
  // Exact comparison with the last target: when it is unchanged, no step starts and the completion
  // chain ends here.
  if (std::max(progress_, minStrokeDifference_) != currentProgress_) addProgressAnimation();
}

void KRVActivityIndicator::addTransitionToDeterminateCycle() {
  if (animationInProgress_) return;
  // cycleCount_ was already advanced past the cycle that just ended, so 0 means cycle 0 is next,
  // with its dot at the top.
  if (cycleCount_ == 0) {
    // The next cycle would start at the top anyway: drop the rotations and fill from the top.
    platform::ui::LayerAnimations::of(*strokeLayer_).removeAllAnimations();
    platform::ui::LayerAnimations::of(*outerRotationLayer_).removeAllAnimations();
    currentProgress_ = 0;
    lastProgress_ = 0;
    lastCompletedStep_ = kTransitionToDeterminate;
    // Completes the transition at once; as a fill step, it goes on to a progress animation from 0.
    strokeRotationCycleFinished();
    return;
  }
  runStep(kTransitionToDeterminate, [&] {
    const double n = static_cast<double>(cycleCount_);
    const double m = minStrokeDifference_;
    currentProgress_ = std::max(progress_, m);
    // Fraction of a turn where cycle n's dot stands; the stroke layer turns by 1 - r to bring it
    // to the top.
    const double r = normalizedRotation(cycleCount_);
    // The head covers 1 - r turns of rotation plus the fill to the progress, at 1.6 turns per
    // cycle. For r = 0.6 and progress 0.5: 2 × 0.9 / 3.2 × 4/3 = 0.75 s, never below 1/6 s.
    const double duration = std::max(2 * (1 - r + currentProgress_) / kHeadTravel * kCycleTime, kShortestTransition);
    const double now = platform::ui::LayerAnimations::of(*strokeLayer_).convertMediaTime(
        platform::ui::AnimationClock::shared().now());
    // From equals to: the outer layer holds its turn during the transition.
    add(*outerRotationLayer_, {"transform.rotation.z", n * kOuterTurnPerCycle, n * kOuterTurnPerCycle, duration});
    add(*strokeLayer_, {"transform.rotation.z", n * std::numbers::pi, n * std::numbers::pi + 2 * std::numbers::pi * (1 - r),
                        duration});
    add(*strokeLayer_, {"strokeStart", 0, 0, duration, now, KRVAnimationCurveKorvelEaseInOut});
    add(*strokeLayer_, {"strokeEnd", m, currentProgress_, duration, 0, KRVAnimationCurveKorvelEaseInOut});
  });
  lastProgress_ = currentProgress_;
}

void KRVActivityIndicator::addTransitionToIndeterminateCycle() {
  if (animationInProgress_) return;
  const double m = minStrokeDifference_;
  // How far the arc's head has gone past its one-stroke dot.
  const double d = std::max(lastProgress_ - m, 0.0);
  std::int64_t chosen = 0;
  double nearest = -1;
  // Picks the cycle whose start is nearest at or past d; for example, d ≈ 0.47 picks k = 1 (0.6).
  // If d exceeds 0.8, no k qualifies and chosen stays 0.
  for (std::int64_t k = 0; k < kCyclesBeforeRepeating; ++k) {
    const double distance = normalizedRotation(k) - d;
    if (distance >= 0 && (nearest < 0 || distance < nearest)) {
      nearest = distance;
      chosen = k;
    }
  }
  // Only d = 0 lets k = 0 win at distance 0; when progress is above m, the transition still runs,
  // with r = 0 replaced by a full turn.
  if (chosen == 0 && lastProgress_ <= m) {
    // Already a dot at the top, where cycle 0 starts.
    cycleCount_ = 0;
    lastCompletedStep_ = kTransitionToIndeterminate;
    // Counted as a cycle-type step, so this starts cycle 0 directly.
    strokeRotationCycleFinished();
    return;
  }
  runStep(kTransitionToIndeterminate, [&] {
    cycleCount_ = chosen;
    double r = normalizedRotation(chosen);
    // A start at the top counts as a full turn, so the head goes forward around the circle instead
    // of back.
    if (r <= kCycleStartingArcEnd) r = 1.0;
    const double c = currentProgress_;
    // The head and tail paths share one time at the head's speed, split by their lengths. With r =
    // 0.6, c = 0.5 and m ≈ 0.032, the total is ≈ 0.917 s. The head's 0.132 of 0.732 gives 0.165 s,
    // raised to 1/6 s, and the tail gets ≈ 0.752 s.
    const double total = 2 * (r + c) / kHeadTravel * kCycleTime;
    const double head = r - c + m;
    const double distance = r + head;
    const double headTime = std::max(total * head / distance, kShortestTransition);
    const double tailTime = std::max(total * r / distance, kShortestTransition);
    const double now = platform::ui::LayerAnimations::of(*strokeLayer_).convertMediaTime(
        platform::ui::AnimationClock::shared().now());
    // The head runs on to the chosen cycle's start and the tail follows; the rotations stay where
    // their last animations left them.
    add(*strokeLayer_, {"strokeStart", 0, r, tailTime, now + headTime, KRVAnimationCurveKorvelEaseInOut});
    // The tail starts only when the head arrives; both end as a dot of length m at r.
    add(*strokeLayer_, {"strokeEnd", c, r + m, headTime, now, KRVAnimationCurveKorvelEaseInOut});
  });
}

void KRVActivityIndicator::strokeRotationCycleFinished() {
  animationInProgress_ = false;
  // animationsAdded_ being false means the indicator stopped, so no next step is added.
  if (!animationsAdded_) return;  // stopped
  if (lastCompletedStep_ == kRotationCycle) {
    // Without a colour group, the stroke takes the next colour of polyColors_ after each full
    // cycle, wrapping at the end.
    if (!strokeColorGroup_) {
      polychromeColorCount_ = (polychromeColorCount_ + 1) % polyColors_.size();
      updatePolychromeStrokeColor();
    }
    cycleCount_ = (cycleCount_ + 1) % kCyclesBeforeRepeating;
  }
  // A mode change shows only at a step boundary. After a cycle-type step, determinate mode gets a
  // transition; after a fill-type step, indeterminate mode gets one. Otherwise the current mode
  // goes on.
  const bool afterCycle = lastCompletedStep_ == kRotationCycle || lastCompletedStep_ == kTransitionToIndeterminate;
  const bool afterFill = lastCompletedStep_ == kTransitionToDeterminate || lastCompletedStep_ == kProgress;
  if (indicatorMode_ == KRVActivityIndicatorModeIndeterminate) {
    if (afterCycle) addStrokeRotationCycle();
    if (afterFill) addTransitionToIndeterminateCycle();
  } else if (indicatorMode_ == KRVActivityIndicatorModeDeterminate) {
    if (afterCycle) addTransitionToDeterminateCycle();
    if (afterFill) addProgressAnimationIfRequired();
  }
}
