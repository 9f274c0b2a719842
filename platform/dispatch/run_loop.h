// One run loop per thread: it waits for and handles sources, timers and queued blocks, each added
// for a named mode, while its thread runs it in one mode at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <poll.h>
#include <sys/types.h>

#include "platform/base/date.h"
#include "platform/dispatch/monotonic_time.h"

namespace platform {

class RunLoopSource;
class Timer;

// The mode a run loop runs in unless told otherwise.
inline constexpr const char* kRunLoopDefaultMode = "kCFRunLoopDefaultMode";
// Not a mode to run in, but a set of modes (the default mode and those added with addCommonMode):
// what is added for it is present in each of them.
inline constexpr const char* kRunLoopCommonModes = "kCFRunLoopCommonModes";

// What a file-descriptor source waits for, and what its handler is told is ready.
inline constexpr unsigned kFdReadable = 1;
inline constexpr unsigned kFdWritable = 2;
inline constexpr unsigned kFdError = 4;  // reported only: an error or hang-up (a hang-up is readable too)

// Names one file-descriptor source of a run loop; 0 is never used.
using FdSourceId = std::uint64_t;

// Why a run returned.
enum class RunLoopResult {
  Finished,       // the mode has no sources, timers or blocks to wait for
  Stopped,        // stop() was called
  TimedOut,       // the interval passed
  HandledSource,  // a source or block was handled and the caller asked to return after one
};

class RunLoop : public std::enable_shared_from_this<RunLoop> {
  struct Passkey {};

 public:
  // The calling thread's run loop, created on first use. The reference stays valid while the
  // thread lives (the main thread's loop: always); callers that keep the loop copy it.
  static const std::shared_ptr<RunLoop>& current();
  // The run loop of the process's main thread, from any thread; never destroyed.
  static const std::shared_ptr<RunLoop>& main();

  RunLoop(Passkey, pid_t thread);
  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // --- Running: only on the loop's own thread; runs may nest (a handler may run the loop again).

  // Runs in `mode` until `seconds` pass (0: one pass over what is ready), stop() is called, the mode
  // has nothing to wait for, or, with `returnAfterSourceHandled`, a source or block was handled.
  // Timers firing do not count as handled sources.
  RunLoopResult runInMode(std::string_view mode, double seconds, bool returnAfterSourceHandled = false);
  // runInMode until `limit` on the process clock.
  RunLoopResult runUntilDate(Date limit, std::string_view mode = kRunLoopDefaultMode);
  // Turns the loop in `mode` until `condition` holds or `timeoutSeconds` pass; returns whether it
  // held. The condition is checked before the first turn, after each turn that did any work and at
  // least every 20 ms, so conditions changed by other threads are seen too.
  bool runUntil(const std::function<bool()>& condition, double timeoutSeconds,
                std::string_view mode = kRunLoopDefaultMode);

  // --- Control, from any thread.

  // Makes the innermost run return Stopped. When the loop is not running, the next run returns
  // Stopped after its first pass, so a stop sent just before a run starts is not lost.
  void stop();
  // Makes a waiting loop check again for work.
  void wakeUp();
  // The mode of the innermost run, or nullopt when the loop is not running.
  std::optional<std::string> currentMode() const;
  // Whether the innermost run is in a mode that `source` is in, so that a signal of it would be
  // served by that run. Copies no mode name.
  bool isRunningWithSource(const RunLoopSource& source) const;

  // --- Modes, sources, timers and blocks, from any thread.

  // Adds `mode` to the common modes: everything added for kRunLoopCommonModes is present in it.
  void addCommonMode(std::string_view mode);
  std::vector<std::string> commonModes() const;

  void addSource(const std::shared_ptr<RunLoopSource>& source, std::string_view mode);
  void removeSource(const std::shared_ptr<RunLoopSource>& source, std::string_view mode);
  bool containsSource(const std::shared_ptr<RunLoopSource>& source, std::string_view mode) const;

  // Watches `fd` for `events` (kFdReadable, kFdWritable) while the loop runs in `mode`: the loop
  // sleeps in poll() on it, and each turn in which the descriptor is ready runs `handler` on the
  // loop's thread with what is ready (level-triggered, like poll). The descriptor stays the
  // caller's. Counts as a source: handling it is a handled source, and it keeps the mode from
  // being empty.
  FdSourceId addFdSource(int fd, unsigned events, std::function<void(unsigned ready)> handler,
                         std::string_view mode = kRunLoopCommonModes);
  // Stops watching. Called on the loop's thread, the handler never runs again, not even for a
  // readiness already seen in this turn; from another thread, a call already begun ends normally.
  // Unknown ids are ignored. Any thread.
  void removeFdSource(FdSourceId id);
  // Changes what source `id` waits for, keeping its handler. With 0 the source is idle: its
  // descriptor is not polled, its handler does not run (as after removeFdSource, also not for a
  // readiness already seen in this turn) and it does not keep a mode from being empty, until
  // events are set again. Unknown ids are ignored. Any thread.
  void setFdSourceEvents(FdSourceId id, unsigned events);

  // Schedules `timer` in `mode` (it may be in several modes of one loop; a timer is never on two
  // loops). An invalid timer is ignored. The loop holds the timer until it is invalidated.
  void addTimer(const std::shared_ptr<Timer>& timer, std::string_view mode);
  bool containsTimer(const std::shared_ptr<Timer>& timer, std::string_view mode) const;

  // Queues `block` to run on this loop's thread the next time the loop turns in one of `modes`
  // (without modes: in the common modes); blocks run in the order they were queued.
  void perform(std::function<void()> block);
  void perform(std::function<void()> block, std::vector<std::string> modes);
  // Runs `block` on this loop after `seconds`, in `modes`, through a one-shot timer that is returned
  // so that the caller may cancel it by invalidating.
  std::shared_ptr<Timer> performAfterDelay(double seconds, std::function<void()> block,
                                           std::vector<std::string> modes = {kRunLoopDefaultMode});

 private:
  friend class RunLoopSource;
  friend class Timer;

  // Called by Timer::invalidate, RunLoopSource::signal and RunLoopSource::invalidate.
  void removeTimer(const Timer* timer);
  void sourceSignalled();
  void removeSourceEverywhere(const RunLoopSource* source);

  // The loop's state and the passes that work on it (platform/dispatch/internal/run_loop_impl.h).
  struct Impl;
  const std::unique_ptr<Impl> impl_;
};

}  // namespace platform
