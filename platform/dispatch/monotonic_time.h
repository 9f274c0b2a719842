// Waiting uses a monotonic clock, so that changes to the wall clock (or the process's injected clock)
// never stretch or cut a wait short.
#pragma once

#include <chrono>
#include <limits>

namespace platform {

using MonotonicClock = std::chrono::steady_clock;
using MonotonicTime = MonotonicClock::time_point;

// A timeout that never runs out, for the waits that take one.
inline constexpr double kWaitForever = std::numeric_limits<double>::infinity();

// The duration of `seconds`, clamped to [0, about 30 years]; NaN counts as 0.
inline MonotonicClock::duration durationOfSeconds(double seconds) {
  constexpr double kLongest = 1e9;
  if (!(seconds > 0)) return MonotonicClock::duration::zero();
  if (seconds > kLongest) seconds = kLongest;
  return std::chrono::duration_cast<MonotonicClock::duration>(std::chrono::duration<double>(seconds));
}

// The monotonic time `seconds` from now (see durationOfSeconds for the clamping).
inline MonotonicTime deadlineAfter(double seconds) { return MonotonicClock::now() + durationOfSeconds(seconds); }

}  // namespace platform
