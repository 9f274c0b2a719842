// Staying awake for a moment when a thread runs out of work, where work has lately come back soon
// and the machine has a CPU to spare.
//
// Handing work to a sleeping thread costs a wake-up: a system call for the sender and, for the
// receiver, the time until a CPU runs it again, which on a virtual machine whose CPU went idle is
// often a tenth of a millisecond or more. Where work goes back and forth between threads (a request
// handed to the network thread, its answer to a delegate queue, its result to the main queue), each
// thread's next piece of work follows its last one closely; a thread that stays awake meanwhile
// takes it without either cost. Where it does not, staying awake only burns the CPU, so the window
// opens only after an idle spell that work ended within it, and closes after one that it did not.
// On a machine whose CPUs are all busy, or for a thread bound to a single CPU, a thread that stays
// awake takes a CPU from the threads that would produce its work (and is preempted itself), which
// makes every hand-off slower: there it sleeps at once.
//
// Threads: an IdleSpin belongs to one waiter (a run loop's thread, or a pool under its lock).
// spinUntil() and cpuToSpare() may be called from any thread.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "platform/dispatch/monotonic_time.h"

namespace platform {

class IdleSpin {
 public:
  // The longest a thread stays awake for more work before it sleeps.
  static constexpr std::chrono::microseconds kLongestWindow{1000};

  // How long to stay awake in an idle spell that begins now: kLongestWindow while the last spell
  // ended with work within it and a CPU is to spare, else zero.
  MonotonicClock::duration window() const {
    if (!workCameBackSoon_ || !cpuToSpare()) return MonotonicClock::duration::zero();
    return kLongestWindow;
  }

  // An idle spell ended after `idle`: with work (`work`), or without (a timeout).
  void spellEnded(MonotonicClock::duration idle, bool work) {
    if (work)
      workCameBackSoon_ = idle <= kLongestWindow;
    else if (idle >= kLongestWindow)
      workCameBackSoon_ = false;
  }

  // Calls `ready` until it returns true (then true) or `end` has passed (then false). It does not
  // yield between calls: on a loaded machine a yield may give the CPU away for a whole time slice.
  template <class Ready>
  static bool spinUntil(Ready&& ready, MonotonicTime end) {
    do {
      if (ready()) return true;
    } while (MonotonicClock::now() < end);
    return false;
  }

  // Whether the calling thread may run on more than one CPU and fewer threads are runnable on the
  // machine than it has CPUs, from readings of the thread's affinity and of the system's run queue
  // taken at most a few milliseconds ago. False when they cannot be read.
  static bool cpuToSpare();
  // The runnable threads (the calling one included) in the text of /proc/loadavg: its fourth
  // field, "running/total". Nullopt when the text is not of that form.
  static std::optional<long> runnableThreadsIn(std::string_view loadavg);
  // For tests: cpuToSpare() answers `answer` instead; nullopt makes it read the run queue again.
  static void setCpuToSpareForTesting(std::optional<bool> answer);

 private:
  bool workCameBackSoon_ = false;
};

}  // namespace platform
