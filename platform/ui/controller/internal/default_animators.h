// The system's own animators: a modal presentation covers the screen from below and uncovers it
// going down; a navigation push slides the new screen in from the trailing edge over the old one,
// which moves a third of the way out, and a pop runs the same backwards. Each respects a context that
// is not animated (views placed at once) and reports a cancelled run to the context.
//
// Main thread only.
#pragma once

#include <memory>

#include "platform/ui/controller/transitioning.h"

namespace platform::ui::detail {

inline constexpr double kModalTransitionDuration = 0.3;
inline constexpr double kNavigationTransitionDuration = 0.35;

std::shared_ptr<AnimatedTransitioning> makeCoverVerticalAnimator(bool presenting);
std::shared_ptr<AnimatedTransitioning> makeSlideAnimator(bool push);

}  // namespace platform::ui::detail
