// Implicit actions: the animation that a change of a layer property asks for inside the running view
// animation or transaction.
#pragma once

#include <memory>
#include <string_view>

#include "platform/ui/animation/animatable.h"

namespace platform::ui::action_internal {

// The animation to add under the property's name, or null. A key-frame view animation records the
// change instead and adds its animations when its block ends.
std::unique_ptr<Animation> actionForChange(Animatable& layer, std::string_view property,
                                           const AnimatableValue& oldModel, const AnimatableValue& oldPresentation);

}  // namespace platform::ui::action_internal
