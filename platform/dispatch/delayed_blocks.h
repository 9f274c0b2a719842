// Runs blocks after a delay on a dedicated thread, whose run loop holds one timer per block.
#pragma once

#include <functional>

namespace platform {

// Calls `block` on the delay thread after `seconds`. Blocks due at the same time run in the order of
// these calls. The block should only hand work on (it runs on a thread shared by every caller).
void runAfterDelay(double seconds, std::function<void()> block);

}  // namespace platform
