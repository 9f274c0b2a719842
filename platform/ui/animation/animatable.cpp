// A layer's animations: adding, replacing and removing them, their starts and ends at each frame,
// and the presentation values they make.
#include "platform/ui/animation/animatable.h"

#include <algorithm>

#include "platform/base/assert.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/animation/internal/actions.h"
#include "platform/ui/animation/internal/animation_engine.h"
#include "platform/ui/animation/internal/transaction_group.h"
#include "platform/ui/animation/internal/view_animation_context.h"
#include "platform/ui/animation/interactive_animation_driver.h"
#include "platform/ui/animation/transaction.h"

namespace platform::ui {
namespace {

using Values = std::vector<std::pair<std::string, AnimatableValue>>;

// Collects the values written in one compose pass. Reads return what an animation has written for
// a property, or else the layer's model value, so each animation applied later builds on the ones
// before it.
class Composer final : public PresentationComposer {
 public:
  Composer(const Animatable& layer, Values& values) : layer_(layer), values_(values) {}

  std::optional<AnimatableValue> value(const KeyPath& keyPath) override {
    auto whole = wholeValue(keyPath.property);
    // A property the layer does not have gives nothing, and so does a sub-path its kind lacks.
    if (!whole) return std::nullopt;
    if (keyPath.subPath.empty()) return whole;
    return valueAtSubPath(*whole, keyPath.subPath);
  }

  // Animations set only values they read first through value(), so a whole property's value here
  // has the property's kind.
  void setValue(const KeyPath& keyPath, const AnimatableValue& value) override {
    auto found = std::find_if(values_.begin(), values_.end(), [&](auto& entry) { return entry.first == keyPath.property; });
    if (keyPath.subPath.empty()) {
      if (found != values_.end()) found->second = value;
      else values_.emplace_back(keyPath.property, value);
      return;
    }
    // A sub-path write starts from the value composed so far, or else the model value. For
    // example, setting "position.x" to 5 over a model value of (1, 2) stores (5, 2) under
    // "position".
    auto whole = found != values_.end() ? std::optional(found->second) : layer_.modelValue(keyPath.property);
    // A write to a property the layer lacks, or to a sub-path the value cannot take, is dropped.
    if (!whole) return;
    auto changed = settingValueAtSubPath(*whole, keyPath.subPath, value);
    if (!changed) return;
    if (found != values_.end()) found->second = std::move(*changed);
    else values_.emplace_back(keyPath.property, std::move(*changed));
  }

 private:
  std::optional<AnimatableValue> wholeValue(const std::string& property) {
    for (auto& [name, value] : values_)
      if (name == property) return value;
    return layer_.modelValue(property);
  }

  const Animatable& layer_;
  Values& values_;
};

AnimationEngine& engine() { return AnimationClock::shared().engine(); }

// Tells the delegate and the transactions that an animation ended.
void postStop(std::shared_ptr<const Animation> animation, TransactionGroups groups, bool finished) {
  // Goes through engine().post instead of calling now, so the delegate and the transaction groups
  // hear of the stop at a clock frame and not inside the caller.
  engine().post([animation = std::move(animation), groups = std::move(groups), finished] {
    if (auto delegate = animation->delegate()) delegate->animationDidStop(*animation, finished);
    transaction_internal::release(groups, finished);
  });
}

}  // namespace

Animatable::Animatable() = default;

// Unregisters so the engine holds no reference to this layer after it is destroyed. Every
// animation that has not finished is reported as stopped with finished false.
Animatable::~Animatable() {
  if (active_) engine().deactivate(*this);
  for (auto& entry : entries_)
    if (!entry.finished) postStop(entry.animation, std::move(entry.groups), false);
}

void Animatable::addAnimation(const Animation& animation, std::string_view key) {
  addAnimation(animation.clone(), key);
}

void Animatable::addAnimation(std::unique_ptr<Animation> animation, std::string_view key) {
  PLATFORM_ASSERT(animation != nullptr, "An animation to add is needed.");
  std::shared_ptr<Animation> copy = std::move(animation);
  // A duration of zero or less takes the current transaction's duration; a group passes it on to
  // members that have none.
  if (copy->duration() <= 0) copy->setDuration(Transaction::animationDuration());
  if (auto* group = dynamic_cast<AnimationGroup*>(copy.get())) group->giveDurationToMembersWithout();
  // The transaction's timing function is used only when the animation has none of its own.
  if (!copy->timingFunction())
    if (auto function = Transaction::animationTimingFunction()) copy->setTimingFunction(*function);
  // A begin time of 0 means now, in this layer's time.
  double begin = copy->beginTime() != 0 ? copy->beginTime() : currentTime();
  copy->setBeginTime(begin);
  // A keyed animation replaces any under the same key; the replaced one is reported as stopped
  // with finished false.
  if (!key.empty()) removeEntries([&](const Entry& entry) { return entry.key == key; });

  Entry entry;
  entry.key = std::string(key);
  entry.begin = begin;
  // The entry ends at begin + activeDuration; update() marks it finished once the layer's time
  // reaches this.
  entry.end = begin + copy->activeDuration();
  entry.animation = std::move(copy);
  // Keeps the open transaction groups, so their completion waits until this animation stops.
  entry.groups = transaction_internal::captureGroups();
  entry.blocksInteraction = view_animation_internal::currentBlocksInteraction();
  InteractiveAnimationDriver::noteAdded(*this, entry.animation.get());
  entries_.push_back(std::move(entry));
  composedValid_ = false;
  // Registers with the engine only on the first add, or after an earlier unregister.
  if (!active_) {
    active_ = true;
    engine().activate(*this);
  }
}

bool Animatable::blocksUserInteraction() const {
  return std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.blocksInteraction && !e.finished; });
}

std::shared_ptr<const Animation> Animatable::animationForKey(std::string_view key) const {
  // An empty key never matches, so animations added without a key cannot be found here.
  if (key.empty()) return nullptr;
  for (auto& entry : entries_)
    if (entry.key == key) return entry.animation;
  return nullptr;
}

std::vector<std::string> Animatable::animationKeys() const {
  std::vector<std::string> keys;
  for (auto& entry : entries_)
    if (!entry.key.empty()) keys.push_back(entry.key);
  return keys;
}

void Animatable::removeAnimationForKey(std::string_view key) {
  if (key.empty()) return;
  removeEntries([&](const Entry& entry) { return entry.key == key; });
}

void Animatable::removeAllAnimations() {
  removeEntries([](const Entry&) { return true; });
}

void Animatable::removeAnimation(const Animation* animation) {
  removeEntries([&](const Entry& entry) { return entry.animation.get() == animation; });
}

void Animatable::removeEntries(const std::function<bool(const Entry&)>& match) {
  // stable_partition keeps the remaining entries in the order they were added, which compose()
  // depends on, and moves the matches to the end.
  auto removed = std::stable_partition(entries_.begin(), entries_.end(), [&](const Entry& entry) { return !match(entry); });
  for (auto it = removed; it != entries_.end(); ++it)
    if (!it->finished) postStop(it->animation, std::move(it->groups), false);
  // When nothing matched, the composed cache stays valid.
  if (removed == entries_.end()) return;
  entries_.erase(removed, entries_.end());
  composedValid_ = false;
}

bool Animatable::update(double mediaTime) {
  double now = convertMediaTime(mediaTime);
  bool running = false;
  for (auto& entry : entries_) {
    // Start and stop are each posted once, guarded by the started and finished flags; the groups
    // are moved out so they are released only once.
    if (!entry.started && now >= entry.begin) {
      entry.started = true;
      engine().post([animation = entry.animation] {
        if (auto delegate = animation->delegate()) delegate->animationDidStart(*animation);
      });
    }
    if (!entry.finished && now >= entry.end) {
      entry.finished = true;
      postStop(entry.animation, std::move(entry.groups), true);
    }
    // The return is false once every entry has finished.
    running = running || !entry.finished;
  }
  // Finished entries stay and go on applying unless isRemovedOnCompletion says to drop them.
  std::erase_if(entries_, [](const Entry& entry) { return entry.finished && entry.animation->isRemovedOnCompletion(); });
  compose(now);
  return running;
}

void Animatable::compose(double localTime) const {
  presentation_.clear();
  Composer composer(*this, presentation_);
  // Applies in the order added, each at the time since its own begin, so later animations see what
  // earlier ones wrote.
  for (auto& entry : entries_) entry.animation->apply(localTime - entry.begin, composer);
  composedAt_ = localTime;
  composedValid_ = true;
}

std::optional<AnimatableValue> Animatable::presentationValue(std::string_view keyPath) const {
  KeyPath path(keyPath);
  std::optional<AnimatableValue> whole;
  if (!entries_.empty()) {
    double now = currentTime();
    // Recomposes only when the cache is invalid or the layer's time has moved since the last
    // compose.
    if (!composedValid_ || composedAt_ != now) compose(now);
    for (auto& [name, value] : presentation_)
      if (name == path.property) whole = value;
  }
  // A property no animation wrote falls back to its model value.
  if (!whole) whole = modelValue(path.property);
  if (!whole) return std::nullopt;
  return valueAtSubPath(*whole, path.subPath);
}

std::optional<AnimatableValue> Animatable::modelValueAtKeyPath(std::string_view keyPath) const {
  KeyPath path(keyPath);
  auto whole = modelValue(path.property);
  if (!whole) return std::nullopt;
  return valueAtSubPath(*whole, path.subPath);
}

std::optional<double> Animatable::transitionProgress(std::string_view key) const {
  for (auto& entry : entries_) {
    if (entry.key != key) continue;
    auto* transition = dynamic_cast<const TransitionAnimation*>(entry.animation.get());
    if (!transition) return std::nullopt;
    // Progress is taken at the time elapsed since this entry began; a key whose animation is not a
    // transition gives nothing.
    return transition->transitionProgress(currentTime() - entry.begin);
  }
  return std::nullopt;
}

void Animatable::setSpeed(double speed) {
  speed_ = speed;
  timingChanged();
}

void Animatable::setTimeOffset(double offset) {
  timeOffset_ = offset;
  timingChanged();
}

void Animatable::setBeginTime(double time) {
  beginTime_ = time;
  timingChanged();
}

void Animatable::timingChanged() {
  composedValid_ = false;
  // A paused layer's animations may run again: the engine must look at them.
  if (!active_ && std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.finished; })) {
    active_ = true;
    engine().activate(*this);
  }
}

double Animatable::convertMediaTime(double mediaTime) const {
  double parentTime = timingParent() ? timingParent()->convertMediaTime(mediaTime) : mediaTime;
  // For example, a parent time of 10 with beginTime 2, speed 0.5 and timeOffset 1 gives (10 − 2) ×
  // 0.5 + 1 = 5.
  return (parentTime - beginTime_) * speed_ + timeOffset_;
}

double Animatable::currentTime() const { return convertMediaTime(AnimationClock::shared().now()); }

void Animatable::changeAnimatableProperty(std::string_view property, const std::function<void()>& set) {
  auto oldModel = modelValue(property);
  // Both values are read before `set` runs, so the action can start from what showed before the
  // change.
  auto oldPresentation = oldModel ? presentationValue(property) : std::nullopt;
  set();
  composedValid_ = false;
  // A name the layer does not have adds no action; without a presentation value, the old model
  // value is used in its place.
  if (oldModel) runActionForChange(property, *oldModel, oldPresentation.value_or(*oldModel));
}

void Animatable::runActionForChange(std::string_view property, const AnimatableValue& oldModel,
                                    const AnimatableValue& oldPresentation) {
  auto action = action_internal::actionForChange(*this, property, oldModel, oldPresentation);
  // Added under the property's name, so each new change replaces the action already running for
  // that property.
  if (action) addAnimation(*action, property);
}

}  // namespace platform::ui
