// A short wait without sleeping, for the network thread right after it did work: the next command
// or response usually follows within microseconds, and waiting for it awake saves waking a
// sleeping thread, which can cost tens of microseconds when its CPU has gone idle.
//
// It does not yield between checks: on a loaded machine a yield hands the CPU to a busy process for
// a whole time slice, milliseconds in which the thread answers nothing. The window is short, so the
// CPU it burns stays small beside the work that came before it.
//
// Threads: runs on the caller's thread only; `ready` is called there, repeatedly.
#pragma once

#include <chrono>

namespace platform::detail {

struct AwakeWait {
  static constexpr std::chrono::microseconds kWindow{200};

  // Calls `ready` until it returns true (then true) or `window` has passed (then false).
  template <class Ready>
  static bool until(Ready&& ready, std::chrono::steady_clock::duration window = kWindow) {
    const auto end = std::chrono::steady_clock::now() + window;
    do {
      if (ready()) return true;
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }
};

}  // namespace platform::detail
