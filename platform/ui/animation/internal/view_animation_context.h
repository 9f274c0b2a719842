// The view animation blocks running on this thread, innermost last, and the changes a key-frame
// block records for the animations it builds at its end.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/animation/animatable.h"
#include "platform/ui/animation/timing_function.h"
#include "platform/ui/animation/view_animation.h"

namespace platform::ui::view_animation_internal {

struct KeyframeChange {
  Animatable* layer;
  std::weak_ptr<const void> layerLifetime;
  std::string property;
  AnimatableValue from, to;
  double start, end;  // fractions of the whole duration
  std::optional<TimingFunction> timing;
};

struct Context {
  enum class Kind { Disabled, Curve, Spring, Keyframes };
  Kind kind = Kind::Disabled;
  double duration = 0;
  double delay = 0;
  ViewAnimationOptions options = 0;
  double dampingRatio = 1;
  double initialVelocity = 0;
  // Key frames: the part of the duration of the changes made now, and where they are recorded.
  double relativeStart = 0;
  double relativeDuration = 1;
  std::vector<KeyframeChange>* keyframes = nullptr;
};

std::vector<Context>& contexts();

// Whether an animation added now belongs to a view animation that does not allow user interaction.
bool currentBlocksInteraction();

// Builds and adds the key-frame animations for the recorded changes.
void addKeyframeAnimations(const std::vector<KeyframeChange>& changes, const Context& context);

}  // namespace platform::ui::view_animation_internal
