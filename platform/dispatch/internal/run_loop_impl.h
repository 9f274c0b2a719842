// The state of a run loop and the passes that work on it, behind RunLoop's interface. Internal to
// platform/dispatch.
//
// Threads: as RunLoop's; members marked "Locked" run with mutex_ held, and the atomics are read
// without it where their comments say so.
#pragma once

#include <poll.h>
#include <sys/types.h>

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

#include "platform/base/date.h"
#include "platform/base/spare.h"
#include "platform/dispatch/idle_spin.h"
#include "platform/dispatch/internal/unlocked_view.h"
#include "platform/dispatch/monotonic_time.h"
#include "platform/dispatch/run_loop.h"

namespace platform {

struct RunLoop::Impl {
  Impl(RunLoop& self, pid_t thread);
  ~Impl();

  // RunLoop's interface, with the same rules.
  RunLoopResult runInMode(std::string_view mode, double seconds, bool returnAfterSourceHandled);
  RunLoopResult runUntilDate(Date limit, std::string_view mode);
  bool runUntil(const std::function<bool()>& condition, double timeoutSeconds, std::string_view mode);
  void stop();
  void wakeUp();
  std::optional<std::string> currentMode() const;
  bool isRunningWithSource(const RunLoopSource& source) const;
  void addCommonMode(std::string_view mode);
  std::vector<std::string> commonModes() const;
  void addSource(const std::shared_ptr<RunLoopSource>& source, std::string_view mode);
  void removeSource(const std::shared_ptr<RunLoopSource>& source, std::string_view mode);
  bool containsSource(const std::shared_ptr<RunLoopSource>& source, std::string_view mode) const;
  FdSourceId addFdSource(int fd, unsigned events, std::function<void(unsigned ready)> handler, std::string_view mode);
  void removeFdSource(FdSourceId id);
  void setFdSourceEvents(FdSourceId id, unsigned events);
  void addTimer(const std::shared_ptr<Timer>& timer, std::string_view mode);
  bool containsTimer(const std::shared_ptr<Timer>& timer, std::string_view mode) const;
  void perform(std::function<void()> block);
  void perform(std::function<void()> block, std::vector<std::string> modes);
  std::shared_ptr<Timer> performAfterDelay(double seconds, std::function<void()> block, std::vector<std::string> modes);


  enum class ReturnAfter { Deadline, HandledSource };

  struct ModeItems {
    std::vector<std::shared_ptr<RunLoopSource>> sources;
    std::vector<std::shared_ptr<Timer>> timers;
    bool isCommon = false;  // the mode is one of the common modes
  };
  struct FdSource {
    FdSourceId id;
    int fd;
    unsigned events;
    bool common;       // added for kRunLoopCommonModes
    std::string mode;  // the mode; empty when `common`
    std::shared_ptr<std::function<void(unsigned)>> handler;
  };
  // A descriptor a pass looks at: its handler, copied when the list was made, and what is ready.
  struct FdEntry {
    FdSourceId id;
    unsigned ready;
    std::shared_ptr<const std::function<void(unsigned)>> handler;  // null once removed
  };
  struct PendingBlock {
    std::uint64_t sequence;
    bool common;                     // runs in the common modes; `modes` is then empty
    std::vector<std::string> modes;
    std::function<void()> block;
  };
  struct Pass;

  // Runs passes in `mode`. With a `condition`, the run ends only when the condition holds (checked
  // after every pass that did work and at least every kConditionPollInterval) or at the deadline:
  // stops are consumed, and an empty mode is waited in.
  RunLoopResult run(const std::string& mode, MonotonicTime deadline, ReturnAfter returnAfter,
                    const std::function<bool()>* condition = nullptr);
  void assertOwnThread(const char* what) const;
  // Gathers under mutex_ what the pass in `mode` works on: the due timers and, unless the last
  // wait found them, the descriptors to look at.
  void preparePassLocked(Pass& pass, const std::string& mode, const ModeItems& items);
  // Lists the descriptors of `mode` in `pass` (pollfds after the first `first` ones, and entries).
  void listFdSourcesLocked(Pass& pass, std::size_t first, const std::string& mode, bool common);
  // Sleeps until woken, stopped, `until` or one of the mode's descriptors is ready; `lock` holds
  // mutex_. Leaves the ready descriptors in `pass` and returns whether it polled (false: a wake-up
  // was already pending).
  bool waitLocked(std::unique_lock<std::mutex>& lock, MonotonicTime until, Pass& pass, const std::string& mode,
                  bool common);
  // How a spin before the wait ended: a wake-up came, descriptors are ready (left in `pass`), or
  // `end` passed.
  enum class SpinEnd { Woken, FdsReady, TimeUp };
  // Stays awake until `end` for a wake-up or a ready descriptor of `mode`, without announcing a
  // wait: wakers then only set wakeRequested_. `lock` holds mutex_ on entry and on return.
  SpinEnd spinLocked(std::unique_lock<std::mutex>& lock, MonotonicTime end, Pass& pass, const std::string& mode,
                     bool common);
  // Keeps in pass.fds the entries whose pollfd (after the first `first` ones) reported readiness.
  static void keepReadyFds(Pass& pass, std::size_t first);
  // Makes a waiting loop return from poll(): sets the flag and, if the loop sleeps, writes wakeFd_.
  void signalWakeUp();
  void writeWakeFd();
  // Marks that a source may be signalled and wakes the loop; called by RunLoopSource::signal.
  void sourceSignalled();
  // Runs the handlers of the ready descriptors in `pass` (polling them without waiting first when
  // the pass did not follow a wait).
  bool performFdSources(Pass& pass, const std::string& mode, const ModeItems& items);
  bool fdSourceMatchesLocked(const FdSource& source, const std::string& mode, bool common) const;

  bool performBlocks(const std::string& mode, const ModeItems& items);
  bool fireTimers(Pass& pass);
  bool performSources(const ModeItems& items);
  // Whether `source` is still among the sources of `items` (takes mutex_).
  bool containsSourceOf(const ModeItems& items, const RunLoopSource& source) const;
  bool containsSourceLocked(const ModeItems& items, const RunLoopSource& source) const;
  // The fd source `id`, or fdSources_.end().
  std::vector<FdSource>::iterator findFdSourceLocked(FdSourceId id);

  // Every mode the items of `mode` go to: the common modes for kRunLoopCommonModes.
  std::vector<std::string> targetModesLocked(std::string_view mode) const;
  bool blockMatchesLocked(const PendingBlock& block, const std::string& mode, bool common) const;
  bool isEmptyLocked(const std::string& mode, const ModeItems& items) const;
  bool hasReadyWorkLocked(const std::string& mode, const ModeItems& items, MonotonicTime now) const;
  MonotonicTime nextTimerFireLocked(const ModeItems& items) const;
  void removeTimer(const Timer* timer);
  void removeSourceEverywhere(const RunLoopSource* source);

  const pid_t thread_;
  mutable std::mutex mutex_;
  // An eventfd the loop polls beside its descriptors; a wake-up writes to it. -1 when it could not
  // be made: the loop then sleeps at most a millisecond at a time.
  const int wakeFd_;
  // Set by every wake-up; read by the waiting loop under mutex_. Wakers that find the loop not
  // waiting skip the write: the loop checks the flag before it waits.
  std::atomic<bool> wakeRequested_{false};
  std::atomic<bool> waiting_{false};
  // Until when the loop's last wait (in progress or past) lasts, written under mutex_ before it
  // begins: a timer added later than that needs no wake-up.
  MonotonicTime wakeAt_ = MonotonicTime::min();
  // Whether the loop stays awake a while before it sleeps; the loop's thread only.
  IdleSpin idleSpin_;
  bool stopRequested_ = false;
  std::set<std::string, std::less<>> commonModes_;
  ModeItems commonItems_;
  std::map<std::string, ModeItems, std::less<>> modes_;
  std::deque<PendingBlock> blocks_;
  detail::UnlockedView<std::size_t> queuedBlocks_;  // blocks_.size()
  std::vector<FdSource> fdSources_;
  // The emptied handler of a removed fd source that no pass held, taken by the next source added
  // (under mutex_): a socket watched per transfer then allocates nothing.
  Spare<std::shared_ptr<std::function<void(unsigned)>>> spareFdHandler_;
  // Counts removals of fd sources (written under mutex_): a pass whose count is unchanged knows
  // that the handlers it copied are all still wanted.
  detail::UnlockedView<std::uint64_t> fdRemovals_;
  // Counts removals of sources likewise: a pass whose count is unchanged runs every signalled
  // source it listed.
  detail::UnlockedView<std::uint64_t> sourceRemovals_;
  // Set by every signal of a source in this loop and whenever the running mode changes; a pass
  // clears it before it looks at its sources, so passes without signals take no lock for them.
  std::atomic<bool> sourcesSignalled_{false};
  // The items of the mode whose sources a pass looked at last, after clearing sourcesSignalled_
  // (written under mutex_ on the loop's thread): a run in that mode need not look at them first.
  const ModeItems* sourcesLookedAt_ = nullptr;
  FdSourceId nextFdSourceId_ = 1;
  std::uint64_t nextBlockSequence_ = 0;
  // The modes of the runs in progress, innermost last; each names the `mode` argument of a run()
  // still on the stack, and that mode's items.
  struct RunningMode {
    const std::string* name;
    const ModeItems* items;
  };
  std::vector<RunningMode> runningModes_;

  RunLoop& self_;  // the loop this state belongs to, for the timers and sources it hands itself to
};

}  // namespace platform
