// What a layer must offer to be animated, and the animations it runs.
//
// A layer derives from Animatable and answers modelValue() for each animatable property by name
// ("opacity", "position", "bounds", "transform", ...). Animations are added under a key (a new one
// replaces the animation under the same key), run on the shared AnimationClock, and make up the
// presentation value: the model value with every animation applied in the order they were added.
// Parts of a value are named by dotted key paths ("transform.rotation.z", "position.x").
//
// Setting a property goes through changeAnimatableProperty, which changes the model value at once
// and adds the animation that the running view animation or transaction asks for (an implicit
// action), starting from the value that showed before.
//
// The layer's own time runs from its timing parent's at `speed`, shifted by `beginTime` and
// `timeOffset`; speed 0 pauses every animation of the layer and of the layers timed by it.
//
// Main thread only. The layer owns its animations; delegates and transaction completions are told
// at a frame of the clock, never from inside the call that added or removed an animation.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/animation/animatable_value.h"
#include "platform/ui/animation/animation.h"

namespace platform::ui {

struct TransactionGroup;

class Animatable {
 public:
  Animatable();
  Animatable(const Animatable&) = delete;
  Animatable& operator=(const Animatable&) = delete;
  virtual ~Animatable();

  // The model value of an animatable property; nothing for a name the layer does not have.
  virtual std::optional<AnimatableValue> modelValue(std::string_view property) const = 0;
  // The layer whose time this layer's time runs from (its superlayer); null for the media time.
  virtual const Animatable* timingParent() const { return nullptr; }
  // Whether a change outside a view animation adds the transaction's implicit animation. A view's
  // own layer answers false: views animate only inside view animations.
  virtual bool animatesImplicitly() const { return true; }

  // Copies the animation and runs it. An empty key adds it without a key.
  void addAnimation(const Animation& animation, std::string_view key = {});
  // Takes the animation itself instead of a copy (for callers that made it for this layer only).
  void addAnimation(std::unique_ptr<Animation> animation, std::string_view key = {});
  std::shared_ptr<const Animation> animationForKey(std::string_view key) const;
  // The keys of the running animations, in the order they were added.
  std::vector<std::string> animationKeys() const;
  void removeAnimationForKey(std::string_view key);
  void removeAllAnimations();
  // Removes this very animation (as animationForKey or the layer's bookkeeping gave it).
  void removeAnimation(const Animation* animation);
  bool hasAnimations() const { return !entries_.empty(); }
  // Whether a view animation made without the allow-user-interaction option still runs here: views
  // ignore touches while it does.
  bool blocksUserInteraction() const;

  // The value that shows now at a key path: the model value with the animations applied.
  std::optional<AnimatableValue> presentationValue(std::string_view keyPath) const;
  // The model value at a key path.
  std::optional<AnimatableValue> modelValueAtKeyPath(std::string_view keyPath) const;
  // The progress (0 to 1) of the transition animation under `key`; nothing when none shows.
  std::optional<double> transitionProgress(std::string_view key) const;

  // A token that expires with the layer, for those that keep a layer's address past a call.
  std::weak_ptr<const void> lifetime() const { return lifetime_; }

  // Layer timing.
  double speed() const { return speed_; }
  void setSpeed(double speed);
  double timeOffset() const { return timeOffset_; }
  void setTimeOffset(double offset);
  double beginTime() const { return beginTime_; }
  void setBeginTime(double time);
  // A time of the media clock in this layer's time space (through its timing parents).
  double convertMediaTime(double mediaTime) const;
  // This layer's current time.
  double currentTime() const;

 protected:
  // Runs `set`, which changes the model value of `property`, and adds the implicit action the change
  // asks for, under the property's name.
  void changeAnimatableProperty(std::string_view property, const std::function<void()>& set);
  // Adds the implicit action for a change of `property` that has already been made, from the values
  // before it.
  void runActionForChange(std::string_view property, const AnimatableValue& oldModel,
                          const AnimatableValue& oldPresentation);
  // Tells the layer that model values changed outside changeAnimatableProperty.
  void modelDidChange() { composedValid_ = false; }

 private:
  friend class AnimationEngine;
  friend class PresentationOfAnimatable;

  struct Entry {
    std::string key;
    std::shared_ptr<const Animation> animation;
    double begin = 0;  // in this layer's time
    double end = 0;
    bool started = false;
    bool finished = false;
    bool blocksInteraction = false;  // made by a view animation that does not allow interaction
    std::vector<std::shared_ptr<TransactionGroup>> groups;
  };

  void timingChanged();
  void removeEntries(const std::function<bool(const Entry&)>& match);
  void compose(double localTime) const;
  // Called by the engine at each frame: starts, ends and the new presentation. Answers whether any
  // animation still runs.
  bool update(double mediaTime);

  std::vector<Entry> entries_;
  double speed_ = 1;
  double timeOffset_ = 0;
  double beginTime_ = 0;

  // The presentation values composed for composedAt_, by property.
  mutable std::vector<std::pair<std::string, AnimatableValue>> presentation_;
  mutable double composedAt_ = 0;
  mutable bool composedValid_ = false;
  bool active_ = false;  // registered with the engine
  std::shared_ptr<const void> lifetime_ = std::make_shared<char>(0);
};

}  // namespace platform::ui
