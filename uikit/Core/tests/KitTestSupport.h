// Helpers of the UI kit's tests: the test program's main bundle, which holds the kit's resources
// made at build time, the log capture, and moving the animation clock and the main loop.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>

#include "fetcher/tests/NFKLogCapture.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/animation/animation_clock.h"

namespace kit_test {

// The tests' main bundle is the folder the build drew the kit's resources into; set before any
// test runs, as the kit finds its base bundle once.
inline const bool kMainBundleSet = (::setenv("VELL_MAIN_BUNDLE", VELL_KIT_TEST_BUNDLE, 1), true);

inline std::string testBundle() { return VELL_KIT_TEST_BUNDLE; }

inline platform::ui::AnimationClock& clock() { return platform::ui::AnimationClock::shared(); }

// One pass of the main run loop: queued main-queue blocks run.
inline void turn() { platform::RunLoop::main()->runInMode(platform::kRunLoopDefaultMode, 0); }

// Moves the animation clock forward by `seconds` a frame at a time, turning the main loop after each
// frame, as a running program would.
inline void wait(double seconds) {
  const double step = clock().frameInterval();
  turn();
  for (double passed = 0; passed < seconds - 1e-9; passed += step) {
    clock().advance(std::min(step, seconds - passed));
    turn();
  }
  turn();
}

}  // namespace kit_test
