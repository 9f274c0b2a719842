// Timing of every animation (fill, speed, offset, easing), and basic animations and groups.
#include "platform/ui/animation/animation.h"

#include <cmath>
#include <limits>

namespace platform::ui {

KeyPath::KeyPath(std::string_view path) : full(path) {
  auto dot = path.find('.');
  property = std::string(path.substr(0, dot));
  if (dot != std::string_view::npos) subPath = std::string(path.substr(dot + 1));
}

double Animation::runs() const { return repeatCount_ > 1 ? repeatCount_ : 1; }

double Animation::activeDuration() const {
  if (speed_ == 0) return std::numeric_limits<double>::infinity();
  return duration_ * runs() / std::fabs(speed_);
}

std::optional<double> Animation::localTime(double time) const {
  double own = time * speed_ + timeOffset_;
  if (own < 0) {
    if (fillMode_ == FillMode::Backwards || fillMode_ == FillMode::Both) return 0.0;
    return std::nullopt;
  }
  const double total = duration_ * runs();
  if (own >= total) {
    if (fillMode_ != FillMode::Forwards && fillMode_ != FillMode::Both) return std::nullopt;
    // Held where the last run ended: the end of the duration, or part of the way for a fraction.
    const double last = std::fmod(total, duration_);
    return duration_ > 0 && last > 0 ? last : duration_;
  }
  // Each run starts again from the beginning of the duration.
  return duration_ > 0 ? std::fmod(own, duration_) : own;
}

std::optional<double> Animation::progress(double time) const {
  auto own = localTime(time);
  if (!own) return std::nullopt;
  double fraction = duration_ > 0 ? *own / duration_ : 1.0;
  return timingFunction_ ? timingFunction_->evaluate(fraction) : fraction;
}

void PropertyAnimation::apply(double time, PresentationComposer& composer) const {
  auto fraction = fractionAt(time);
  if (!fraction) return;
  if (!additive_ && !readsBase()) {
    // Both ends are known: the value below does not matter, so the frame does not read it.
    static const AnimatableValue unused = 0.0;
    if (auto value = valueAt(*fraction, unused)) composer.setValue(keyPath_, *value);
    return;
  }
  auto base = composer.value(keyPath_);
  if (!base) return;  // the layer has no such value
  auto value = valueAt(*fraction, *base);
  if (!value) return;
  composer.setValue(keyPath_, additive_ ? add(*base, *value) : *value);
}

std::optional<AnimatableValue> BasicAnimation::valueAt(double fraction, const AnimatableValue& base) const {
  if (from_ && to_) return interpolate(*from_, *to_, fraction);
  if (from_ && by_) return interpolate(*from_, add(*from_, *by_), fraction);
  if (by_ && to_) return interpolate(subtract(*to_, *by_), *to_, fraction);
  if (from_) return interpolate(*from_, base, fraction);
  if (to_) return interpolate(base, *to_, fraction);
  if (by_) return interpolate(base, add(base, *by_), fraction);
  return base;
}

AnimationGroup::AnimationGroup(const AnimationGroup& other) : Animation(other), animations_(other.animations_) {
  // The members are immutable once in a group, so sharing them between copies is safe.
}

void AnimationGroup::setAnimations(const std::vector<std::shared_ptr<const Animation>>& animations) {
  animations_.clear();
  for (auto& animation : animations)
    if (animation) animations_.push_back(animation->clone());
}

void AnimationGroup::giveDurationToMembersWithout() {
  for (auto& member : animations_) {
    const bool needsDuration = !(member->duration() > 0);
    const bool isGroup = dynamic_cast<const AnimationGroup*>(member.get()) != nullptr;
    if (!needsDuration && !isGroup) continue;
    // Members may be shared with copies of the group: the change goes to a copy of its own.
    auto own = member->clone();
    if (needsDuration) own->setDuration(duration());
    if (auto* group = dynamic_cast<AnimationGroup*>(own.get())) group->giveDurationToMembersWithout();
    member = std::move(own);
  }
}

void AnimationGroup::apply(double time, PresentationComposer& composer) const {
  auto own = localTime(time);
  if (!own) return;
  if (timingFunction() && duration() > 0) *own = timingFunction()->evaluate(*own / duration()) * duration();
  for (auto& animation : animations_) animation->apply(*own - animation->beginTime(), composer);
}

}  // namespace platform::ui
