// Layer animations: what changes (a key path's value, by basic from/to/by values, key frames, a
// spring, or a group of these), when (begin time, duration, speed, time offset, fill mode) and how
// (a timing function).
//
// An animation is a description; adding it to a layer (Animatable::addAnimation) copies it, so a
// caller may change and reuse its own copy. Delegates are held weakly and told on the main thread.
// Times are in seconds of the time space of the layer the animation runs on.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/animation/animatable_value.h"
#include "platform/ui/animation/timing_function.h"

namespace platform::ui {

class Animation;

class AnimationDelegate {
 public:
  virtual ~AnimationDelegate() = default;
  // The animation's begin time has been reached.
  virtual void animationDidStart(const Animation&) {}
  // It ended: `finished` is true when it ran to its end, false when it was removed before.
  virtual void animationDidStop(const Animation&, bool /*finished*/) {}
};

// Whether an animation shows before its begin time (backwards) and after its end (forwards).
enum class FillMode { Removed, Forwards, Backwards, Both };

// A key path split once into the layer property it animates and the part of that property's value:
// "transform.rotation.z" → "transform" and "rotation.z".
struct KeyPath {
  std::string full;
  std::string property;
  std::string subPath;

  KeyPath() = default;
  explicit KeyPath(std::string_view path);
};

// What an animation sees of its layer while the layer's presentation is composed: the value at a
// key path so far (the model value with the earlier animations applied), and where the new one goes.
class PresentationComposer {
 public:
  virtual ~PresentationComposer() = default;
  virtual std::optional<AnimatableValue> value(const KeyPath& keyPath) = 0;
  virtual void setValue(const KeyPath& keyPath, const AnimatableValue& value) = 0;
};

class Animation {
 public:
  virtual ~Animation() = default;
  virtual std::unique_ptr<Animation> clone() const = 0;

  // 0 (the default) takes the enclosing transaction's duration when the animation is added.
  double duration() const { return duration_; }
  void setDuration(double seconds) { duration_ = seconds; }
  // 0 (the default) begins when added; otherwise an absolute time in the layer's time space.
  double beginTime() const { return beginTime_; }
  void setBeginTime(double time) { beginTime_ = time; }
  double speed() const { return speed_; }
  void setSpeed(double speed) { speed_ = speed; }
  double timeOffset() const { return timeOffset_; }
  void setTimeOffset(double offset) { timeOffset_ = offset; }
  // How many times the duration runs; 0 (the default) and anything up to 1 run it once, infinity
  // runs until removed. A fraction past 1 ends part of the way through the last run.
  double repeatCount() const { return repeatCount_; }
  void setRepeatCount(double count) { repeatCount_ = count; }
  FillMode fillMode() const { return fillMode_; }
  void setFillMode(FillMode mode) { fillMode_ = mode; }
  bool isRemovedOnCompletion() const { return removedOnCompletion_; }
  void setRemovedOnCompletion(bool removed) { removedOnCompletion_ = removed; }
  // Unset: linear, unless the enclosing transaction gives a timing function when it is added.
  const std::optional<TimingFunction>& timingFunction() const { return timingFunction_; }
  void setTimingFunction(std::optional<TimingFunction> function) { timingFunction_ = std::move(function); }
  std::shared_ptr<AnimationDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<AnimationDelegate>& delegate) { delegate_ = delegate; }

  // How long it runs in its parent's time: duration × runs / |speed|; infinite when paused (speed 0)
  // or repeating without end.
  double activeDuration() const;

  // Applies the animation at `time` seconds after its begin, in its parent's time.
  virtual void apply(double time, PresentationComposer& composer) const = 0;

 protected:
  Animation() = default;
  Animation(const Animation&) = default;
  // The animation's own time at parent time `time`, held by the fill mode; nothing when it shows
  // nothing then.
  std::optional<double> localTime(double time) const;
  // The eased fraction at parent time `time` (the timing function applied); nothing as above.
  std::optional<double> progress(double time) const;

 private:
  // The number of times the duration runs (at least 1).
  double runs() const;

  double duration_ = 0;
  double beginTime_ = 0;
  double speed_ = 1;
  double timeOffset_ = 0;
  double repeatCount_ = 0;
  FillMode fillMode_ = FillMode::Removed;
  bool removedOnCompletion_ = true;
  std::optional<TimingFunction> timingFunction_;
  std::weak_ptr<AnimationDelegate> delegate_;
};

// An animation of one key path.
class PropertyAnimation : public Animation {
 public:
  const std::string& keyPath() const { return keyPath_.full; }
  const KeyPath& parsedKeyPath() const { return keyPath_; }
  void setKeyPath(std::string_view keyPath) { keyPath_ = KeyPath(keyPath); }
  // An additive animation adds its value to the value below it instead of replacing it.
  bool isAdditive() const { return additive_; }
  void setAdditive(bool additive) { additive_ = additive; }

  void apply(double time, PresentationComposer& composer) const override;

 protected:
  explicit PropertyAnimation(std::string_view keyPath) : keyPath_(keyPath) {}
  // The value at eased fraction `fraction`, given the value below the animation.
  virtual std::optional<AnimatableValue> valueAt(double fraction, const AnimatableValue& base) const = 0;
  // The fraction at parent time `time`; springs replace the timing function.
  virtual std::optional<double> fractionAt(double time) const { return progress(time); }
  // Whether valueAt() reads the value below (false lets a frame skip reading the layer's value).
  virtual bool readsBase() const { return true; }

 private:
  KeyPath keyPath_;
  bool additive_ = false;
};

// From one value to another. Missing ends are taken from the value below the animation: from and
// to; from and from + by; to − by and to; from and the value below; the value below and to; the
// value below and that + by. With none of the three the animation shows the value below.
class BasicAnimation : public PropertyAnimation {
 public:
  explicit BasicAnimation(std::string_view keyPath = {}) : PropertyAnimation(keyPath) {}
  std::unique_ptr<Animation> clone() const override { return std::make_unique<BasicAnimation>(*this); }

  // Null when unset.
  const AnimatableValue* fromValue() const { return from_.get(); }
  void setFromValue(AnimatableValue value) { from_ = std::make_shared<const AnimatableValue>(std::move(value)); }
  void clearFromValue() { from_.reset(); }
  // Null when unset.
  const AnimatableValue* toValue() const { return to_.get(); }
  void setToValue(AnimatableValue value) { to_ = std::make_shared<const AnimatableValue>(std::move(value)); }
  void clearToValue() { to_.reset(); }
  // Null when unset.
  const AnimatableValue* byValue() const { return by_.get(); }
  void setByValue(AnimatableValue value) { by_ = std::make_shared<const AnimatableValue>(std::move(value)); }
  void clearByValue() { by_.reset(); }

 protected:
  std::optional<AnimatableValue> valueAt(double fraction, const AnimatableValue& base) const override;
  bool readsBase() const override { return !(from_ && (to_ || by_)) && !(by_ && to_); }

 private:

  // Shared between copies: a value is never changed once set, only replaced. (Held by pointer rather
  // than in a std::optional, on which GCC 12 warns falsely at -O1.)
  std::shared_ptr<const AnimatableValue> from_, to_, by_;
};

// A damped spring from the start value to the end value (the ends resolved as a basic animation's).
// The spring is tuned so that it settles within the duration; it may overshoot the end value and
// shows exactly the end value from the end of its duration on.
class SpringAnimation : public BasicAnimation {
 public:
  explicit SpringAnimation(std::string_view keyPath = {}) : BasicAnimation(keyPath) {}
  std::unique_ptr<Animation> clone() const override { return std::make_unique<SpringAnimation>(*this); }

  // 1 settles without overshoot; smaller values oscillate. Clamped to (0, 1].
  double dampingRatio() const { return dampingRatio_; }
  void setDampingRatio(double ratio) { dampingRatio_ = ratio; }
  // The speed at the start, in distances from start to end per second.
  double initialVelocity() const { return initialVelocity_; }
  void setInitialVelocity(double velocity) { initialVelocity_ = velocity; }

  // The spring's progress (0 at the start, 1 at rest) after `fraction` of the duration.
  double springProgress(double fraction) const;

 protected:
  std::optional<double> fractionAt(double time) const override;

 private:
  double dampingRatio_ = 1;
  double initialVelocity_ = 0;
};

enum class CalculationMode {
  Linear,    // straight between key frames
  Discrete,  // each value holds until the next key time
  Paced,     // key times spread by the distance between values; given key times are ignored
  // A smooth curve through the values at their key times (a Catmull-Rom spline: the speed at each
  // inner key frame follows the values on both sides of it; the first and last key frames start and
  // end at half the speed of a straight line to their neighbour). It may pass beyond a value where
  // the motion turns.
  Cubic,
  // The cubic curve covered at an even speed from start to end; key times and timing functions are
  // ignored.
  CubicPaced,
};

// Through a list of values at key times (fractions of the duration, rising from 0 to 1). Without
// key times, or with a count that does not match the values, the values are spread evenly. A timing
// function per interval (one fewer than the values) may shape each step, except in cubic-paced mode.
// Values that cannot be combined on a curve (of different kinds, or paths of different shapes) move
// straight from one key frame to the next in the cubic modes.
class KeyframeAnimation : public PropertyAnimation {
 public:
  explicit KeyframeAnimation(std::string_view keyPath = {}) : PropertyAnimation(keyPath) {}
  std::unique_ptr<Animation> clone() const override { return std::make_unique<KeyframeAnimation>(*this); }

  const std::vector<AnimatableValue>& values() const { return values_; }
  void setValues(std::vector<AnimatableValue> values) { values_ = std::move(values); }
  const std::vector<double>& keyTimes() const { return keyTimes_; }
  void setKeyTimes(std::vector<double> times) { keyTimes_ = std::move(times); }
  const std::vector<TimingFunction>& timingFunctions() const { return timingFunctions_; }
  void setTimingFunctions(std::vector<TimingFunction> functions) { timingFunctions_ = std::move(functions); }
  CalculationMode calculationMode() const { return mode_; }
  void setCalculationMode(CalculationMode mode) { mode_ = mode; }

 protected:
  std::optional<AnimatableValue> valueAt(double fraction, const AnimatableValue& base) const override;
  bool readsBase() const override { return values_.empty(); }

 private:
  std::vector<double> effectiveKeyTimes() const;
  // The value of the cubic curve through the values at knot times `times`, at time `t`.
  AnimatableValue cubicValueAt(const std::vector<double>& times, double t) const;
  // The time on the cubic curve at which `fraction` of its length is covered.
  double pacedTimeOnCubic(const std::vector<double>& times, double fraction) const;

  std::vector<AnimatableValue> values_;
  std::vector<double> keyTimes_;
  std::vector<TimingFunction> timingFunctions_;
  CalculationMode mode_ = CalculationMode::Linear;
};

// Animations run together on one layer, their begin times relative to the group's begin, cut off at
// the group's duration. A member without a duration of its own (0) runs for the group's duration.
class AnimationGroup : public Animation {
 public:
  AnimationGroup() = default;
  AnimationGroup(const AnimationGroup& other);
  std::unique_ptr<Animation> clone() const override { return std::make_unique<AnimationGroup>(*this); }

  const std::vector<std::shared_ptr<const Animation>>& animations() const { return animations_; }
  // Copies each animation.
  void setAnimations(const std::vector<std::shared_ptr<const Animation>>& animations);
  void addAnimation(const Animation& animation) { animations_.push_back(animation.clone()); }
  // Takes the animation itself instead of a copy.
  void addAnimation(std::unique_ptr<Animation> animation) { animations_.push_back(std::move(animation)); }
  // Gives the group's duration to the members that have none (and theirs to nested groups'); done
  // when the group is added to a layer, once its own duration is settled.
  void giveDurationToMembersWithout();

  void apply(double time, PresentationComposer& composer) const override;

 private:
  std::vector<std::shared_ptr<const Animation>> animations_;
};

// A change of a layer's whole content (a cross-dissolve and the like). It changes no key path's
// value; a renderer or a test reads its progress. Its end tells its delegate and transaction.
class TransitionAnimation : public Animation {
 public:
  enum class Type { Fade, MoveIn, Push, Reveal };
  TransitionAnimation() = default;
  std::unique_ptr<Animation> clone() const override { return std::make_unique<TransitionAnimation>(*this); }
  Type type() const { return type_; }
  void setType(Type type) { type_ = type; }
  // The eased progress at parent time `time`, 0 to 1; nothing when it shows nothing then.
  std::optional<double> transitionProgress(double time) const { return progress(time); }
  void apply(double, PresentationComposer&) const override {}

 private:
  Type type_ = Type::Fade;
};

}  // namespace platform::ui
