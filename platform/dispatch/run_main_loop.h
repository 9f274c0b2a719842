// The one helper that tests and programs use to wait for something on the main thread: it turns the
// main run loop (so main-queue blocks, main-loop timers and performs run) until a condition holds.
#pragma once

#include <functional>

namespace platform {

// Turns the main run loop in its default mode until `condition` holds or `timeoutSeconds` pass;
// returns whether the condition held. The condition is checked first, after every turn that did
// work and at least every 20 ms. Call on the main thread only.
bool runMainLoopUntil(const std::function<bool()>& condition, double timeoutSeconds = 10);

}  // namespace platform
