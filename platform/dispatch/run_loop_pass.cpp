// A run loop's runs and passes: waiting in poll(), then handling what is ready (descriptors, queued
// blocks, timers, signalled sources) in the mode being run.
#include "platform/dispatch/run_loop.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <atomic>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/base/assert.h"
#include "platform/dispatch/current_thread.h"
#include "platform/dispatch/internal/run_loop_impl.h"
#include "platform/dispatch/run_loop_source.h"
#include "platform/dispatch/timer.h"
#include "platform/base/process_info.h"

namespace platform {
namespace {

// Loop passes in runUntil never wait longer than this before checking the condition again.
constexpr auto kConditionPollInterval = std::chrono::milliseconds(20);
// A loop awake before its wait polls its descriptors this often.
constexpr auto kSpinPollInterval = std::chrono::microseconds(5);

// What poll() reported, as told to an fd source's handler. A hang-up is readable too: a read then
// sees the end of the stream.
unsigned readinessOf(short revents) {
  unsigned what = 0;
  if (revents & (POLLIN | POLLPRI | POLLHUP)) what |= kFdReadable;
  if (revents & POLLOUT) what |= kFdWritable;
  if (revents & (POLLERR | POLLHUP | POLLNVAL)) what |= kFdError;
  return what;
}

}  // namespace

// What one pass of a run works on. Kept by the run across its passes so that a pass allocates
// nothing; each run has its own, as a handler may run the loop again.
struct RunLoop::Impl::Pass {
  MonotonicTime now;
  boost::container::small_vector<std::shared_ptr<Timer>, 4> dueTimers;
  boost::container::small_vector<pollfd, 8> pollFds;
  boost::container::small_vector<FdEntry, 8> fds;
  // fdRemovals_ when `fds` was listed.
  std::uint64_t fdRemovals = 0;
  // `fds` holds what the last wait found ready; otherwise the pass polls them without waiting.
  bool polled = false;
  // `now` was read just before this pass (at the run's start or after the last pass's work).
  bool nowIsFresh = false;
};

namespace {

// Pops the innermost running mode when a run ends, also when a handler throws through it. The
// outer run, if any, then looks at its sources again: the inner one may have cleared the flag. (A
// later run looks at them when it starts unless the last pass looked at the same mode's sources.)
template <class RunningModes>
class RunningModeScope {
 public:
  RunningModeScope(std::unique_lock<std::mutex>& lock, RunningModes& modes,
                   std::atomic<bool>& sourcesSignalled)
      : lock_(lock), modes_(modes), sourcesSignalled_(sourcesSignalled) {}
  ~RunningModeScope() {
    if (!lock_.owns_lock()) lock_.lock();
    modes_.pop_back();
    if (!modes_.empty()) sourcesSignalled_.store(true);
  }

 private:
  std::unique_lock<std::mutex>& lock_;
  RunningModes& modes_;
  std::atomic<bool>& sourcesSignalled_;
};

}  // namespace

// --- Running

void RunLoop::Impl::assertOwnThread(const char* what) const {
  if (cachedCurrentThreadId() == thread_) return;
  PLATFORM_ASSERT(currentThreadId() == thread_,
                  std::string(what) + ": a run loop runs only on its own thread (thread " + std::to_string(thread_) +
                      ", called on " + std::to_string(currentThreadId()) + ").");
}

namespace {

// The names as views, so that comparing with them measures no string.
constexpr std::string_view kDefaultModeView = kRunLoopDefaultMode;
constexpr std::string_view kCommonModesView = kRunLoopCommonModes;

// The default mode's name is longer than a string holds inline: runs in it, the usual case, share
// one copy instead of allocating their own. Never destroyed: a thread's run (the delayed blocks'
// thread runs for the life of the process) refers to it while the process exits.
const std::string& defaultModeName() {
  static const auto* name = new std::string(kRunLoopDefaultMode);
  return *name;
}

}  // namespace

RunLoopResult RunLoop::Impl::runInMode(std::string_view mode, double seconds, bool returnAfterSourceHandled) {
  const ReturnAfter returnAfter = returnAfterSourceHandled ? ReturnAfter::HandledSource : ReturnAfter::Deadline;
  if (mode == kDefaultModeView) return run(defaultModeName(), deadlineAfter(seconds), returnAfter);
  return run(std::string(mode), deadlineAfter(seconds), returnAfter);
}

RunLoopResult RunLoop::Impl::runUntilDate(Date limit, std::string_view mode) {
  return runInMode(mode, limit.secondsSince(Date::now()), false);
}

bool RunLoop::Impl::runUntil(const std::function<bool()>& condition, double timeoutSeconds, std::string_view mode) {
  if (condition()) return true;
  const bool isDefault = mode == kDefaultModeView;
  const std::string otherMode = isDefault ? std::string() : std::string(mode);
  return run(isDefault ? defaultModeName() : otherMode, deadlineAfter(timeoutSeconds), ReturnAfter::Deadline,
             &condition) == RunLoopResult::HandledSource;
}

RunLoopResult RunLoop::Impl::run(const std::string& mode, MonotonicTime deadline, ReturnAfter returnAfter,
                           const std::function<bool()>* condition) {
  assertOwnThread("RunLoop::run");
  PLATFORM_ASSERT(&mode == &defaultModeName() || std::string_view(mode) != kCommonModesView,
                  "kRunLoopCommonModes names a set of modes; run in one of them.");
  std::unique_lock lock(mutex_);
  // An empty entry is the same as none, and entries are never erased: the reference stays valid.
  const ModeItems& items = modes_[mode];
  if (!condition && isEmptyLocked(mode, items)) return RunLoopResult::Finished;
  runningModes_.push_back(RunningMode{&mode, &items});
  RunningModeScope scope(lock, runningModes_, sourcesSignalled_);
  // Sources signalled while the loop ran in another mode are looked at in this one; the sources of
  // the mode a pass looked at last have set the flag themselves if signalled since.
  if (sourcesLookedAt_ != &items) sourcesSignalled_.store(true);
  Pass pass;
  // The time the run starts is the first pass's too: read once.
  MonotonicTime now = MonotonicClock::now();
  pass.now = now;
  pass.nowIsFresh = true;
  // When the condition is checked next without any work done.
  MonotonicTime checkAt = MonotonicTime::max();
  if (condition) checkAt = std::min(deadline, now + kConditionPollInterval);
  for (;;) {
    // mutex_ is held here.
    preparePassLocked(pass, mode, items);
    lock.unlock();
    bool handled = performBlocks(mode, items);
    const bool fired = fireTimers(pass);
    handled = performFdSources(pass, mode, items) || handled;
    handled = performSources(items) || handled;
    handled = performBlocks(mode, items) || handled;

    // The clock is read once after the work (after the condition, when one is checked), and that
    // time serves the checks below and, when the loop turns again at once, the next pass.
    bool haveNow = false;
    if (condition) {
      bool check = handled || fired;
      if (!check) {
        now = MonotonicClock::now();
        haveNow = true;
        check = now >= checkAt;
      }
      if (check) {
        if ((*condition)()) return RunLoopResult::HandledSource;
        if (!haveNow) {
          now = MonotonicClock::now();
          haveNow = true;
        }
        if (now >= deadline) return RunLoopResult::TimedOut;
        checkAt = std::min(deadline, now + kConditionPollInterval);
      }
    }

    lock.lock();
    if (stopRequested_) {
      stopRequested_ = false;
      if (!condition) return RunLoopResult::Stopped;
      // A run until a condition only checks it once more.
      checkAt = MonotonicTime::min();
      continue;
    }
    if (returnAfter == ReturnAfter::HandledSource && handled) return RunLoopResult::HandledSource;
    if (!haveNow) now = MonotonicClock::now();
    if (!condition) {
      if (now >= deadline) return RunLoopResult::TimedOut;
      if (isEmptyLocked(mode, items)) return RunLoopResult::Finished;
    } else if (now >= checkAt) {
      pass.now = now;
      pass.nowIsFresh = true;
      continue;
    }
    if (hasReadyWorkLocked(mode, items, now)) {
      pass.now = now;
      pass.nowIsFresh = true;
      continue;
    }
    const MonotonicTime wakeAt = std::min({deadline, checkAt, nextTimerFireLocked(items)});
    pass.polled = waitLocked(lock, wakeAt, pass, mode, items.isCommon);
  }
}

void RunLoop::Impl::preparePassLocked(Pass& pass, const std::string& mode, const ModeItems& items) {
  // Every wake-up so far is served by this pass: it looks at all the work queued until now. Cleared
  // under mutex_, before the pass looks at anything, so a later wake-up sets it again and the loop
  // does not sleep on it; a stale flag would only make the next wait return at once for nothing.
  wakeRequested_.store(false);
  if (!pass.nowIsFresh) pass.now = MonotonicClock::now();
  pass.nowIsFresh = false;
  pass.dueTimers.clear();
  for (const auto& timer : items.timers)
    if (timer->pendingFireTime() <= pass.now) pass.dueTimers.push_back(timer);
  if (!pass.polled) {
    pass.pollFds.clear();
    listFdSourcesLocked(pass, 0, mode, items.isCommon);
  }
}

void RunLoop::Impl::listFdSourcesLocked(Pass& pass, std::size_t first, const std::string& mode, bool common) {
  pass.pollFds.resize(first);
  pass.fds.clear();
  for (const auto& source : fdSources_) {
    if (source.events == 0 || !fdSourceMatchesLocked(source, mode, common)) continue;
    short events = 0;
    if (source.events & kFdReadable) events |= POLLIN;
    if (source.events & kFdWritable) events |= POLLOUT;
    pass.pollFds.push_back(pollfd{source.fd, events, 0});
    pass.fds.push_back(FdEntry{source.id, 0, source.handler});
  }
  pass.fdRemovals = fdRemovals_.get();
}

bool RunLoop::Impl::waitLocked(std::unique_lock<std::mutex>& lock, MonotonicTime until, Pass& pass,
                         const std::string& mode, bool common) {
  wakeAt_ = until;
  const MonotonicTime idleSince = MonotonicClock::now();
  const auto window = idleSpin_.window();
  if (window > MonotonicClock::duration::zero() && until > idleSince) {
    // Awake for a while first, where work has lately come back soon (see IdleSpin).
    const MonotonicTime spinEnd = std::min(until, idleSince + window);
    const SpinEnd end = spinLocked(lock, spinEnd, pass, mode, common);
    if (end != SpinEnd::TimeUp) idleSpin_.spellEnded(MonotonicClock::now() - idleSince, true);
    if (end == SpinEnd::FdsReady) return true;
    // The next pass takes the work, or serves what is due at `until`.
    if (end == SpinEnd::Woken || spinEnd == until) return false;
  }
  // Announced before the flags are read: a waker either sees the loop waiting and writes wakeFd_,
  // or set its flag before it was read here.
  waiting_.store(true);
  if (wakeRequested_.load() || stopRequested_) {
    waiting_.store(false);
    wakeRequested_.store(false);
    return false;
  }
  const std::size_t first = wakeFd_ >= 0 ? 1 : 0;
  pass.pollFds.clear();
  if (first == 1) pass.pollFds.push_back(pollfd{wakeFd_, POLLIN, 0});
  listFdSourcesLocked(pass, first, mode, common);
  lock.unlock();
  MonotonicTime limit = until;
  if (wakeFd_ < 0) limit = std::min(limit, MonotonicClock::now() + std::chrono::milliseconds(1));
  timespec timeout{};
  timespec* timeoutPointer = nullptr;
  if (limit != MonotonicTime::max()) {
    auto left = std::max(MonotonicClock::duration::zero(), limit - MonotonicClock::now());
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    timeout.tv_sec = static_cast<time_t>(seconds.count());
    timeout.tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count());
    timeoutPointer = &timeout;
  }
  const int count = ::ppoll(pass.pollFds.data(), pass.pollFds.size(), timeoutPointer, nullptr);
  idleSpin_.spellEnded(MonotonicClock::now() - idleSince, count > 0);
  if (count > 0) {
    if (first == 1 && pass.pollFds[0].revents != 0) {
      std::uint64_t value = 0;
      while (::read(wakeFd_, &value, sizeof value) < 0 && errno == EINTR) {
      }
    }
    keepReadyFds(pass, first);
  } else {
    pass.fds.clear();
  }
  lock.lock();
  waiting_.store(false);
  wakeRequested_.store(false);
  return true;
}

RunLoop::Impl::SpinEnd RunLoop::Impl::spinLocked(std::unique_lock<std::mutex>& lock, MonotonicTime end, Pass& pass,
                                                 const std::string& mode, bool common) {
  if (wakeRequested_.load() || stopRequested_) return SpinEnd::Woken;
  pass.pollFds.clear();
  listFdSourcesLocked(pass, 0, mode, common);
  lock.unlock();
  // Wakers see the loop awake and only set the flag, which is looked at all the time. The
  // descriptors are polled without waiting every few microseconds: a poll is a system call, which
  // costs many times the flag's read, and a wake-up would wait for it.
  bool fdsReady = false;
  MonotonicTime nextPoll{};
  const bool ended = IdleSpin::spinUntil(
      [&] {
        if (wakeRequested_.load()) return true;
        if (pass.pollFds.empty()) return false;
        const MonotonicTime now = MonotonicClock::now();
        if (now < nextPoll) return false;
        nextPoll = now + kSpinPollInterval;
        fdsReady = ::poll(pass.pollFds.data(), pass.pollFds.size(), 0) > 0;
        return fdsReady;
      },
      end);
  if (fdsReady) {
    keepReadyFds(pass, 0);
  } else {
    pass.fds.clear();
  }
  lock.lock();
  if (fdsReady) return SpinEnd::FdsReady;
  return ended ? SpinEnd::Woken : SpinEnd::TimeUp;
}

void RunLoop::Impl::keepReadyFds(Pass& pass, std::size_t first) {
  std::size_t kept = 0;
  for (std::size_t i = first; i < pass.pollFds.size(); ++i) {
    const short revents = pass.pollFds[i].revents;
    if (revents == 0) continue;
    FdEntry& entry = pass.fds[i - first];
    entry.ready = readinessOf(revents);
    if (kept != i - first) pass.fds[kept] = std::move(entry);
    ++kept;
  }
  pass.fds.resize(kept);
}

void RunLoop::Impl::writeWakeFd() {
  if (wakeFd_ < 0) return;
  const std::uint64_t one = 1;
  while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void RunLoop::Impl::signalWakeUp() {
  wakeRequested_.store(true);
  if (waiting_.load()) writeWakeFd();
}

void RunLoop::Impl::sourceSignalled() {
  sourcesSignalled_.store(true);
  signalWakeUp();
}

bool RunLoop::Impl::performFdSources(Pass& pass, const std::string& mode, const ModeItems& items) {
  if (!pass.polled) {
    // Not right after a wait: look at the descriptors without waiting, so that a loop that never
    // sleeps still serves them.
    if (pass.pollFds.empty() || ::poll(pass.pollFds.data(), pass.pollFds.size(), 0) <= 0) {
      pass.fds.clear();
      return false;
    }
    keepReadyFds(pass, 0);
  }
  pass.polled = false;
  bool handled = false;
  for (std::size_t i = 0; i < pass.fds.size(); ++i) {
    if (fdRemovals_.get() != pass.fdRemovals) {
      // A source was removed or made idle since the list was made, maybe by an earlier handler:
      // the rest are looked up again.
      std::lock_guard lock(mutex_);
      for (std::size_t j = i; j < pass.fds.size(); ++j) {
        FdEntry& entry = pass.fds[j];
        auto found = findFdSourceLocked(entry.id);
        if (found == fdSources_.end() || found->events == 0 || !fdSourceMatchesLocked(*found, mode, items.isCommon))
          entry.handler.reset();
      }
      pass.fdRemovals = fdRemovals_.get();
    }
    // Held while it runs: the handler may remove its own source.
    const auto handler = std::move(pass.fds[i].handler);
    if (!handler) continue;
    (*handler)(pass.fds[i].ready);
    handled = true;
  }
  pass.fds.clear();
  return handled;
}

bool RunLoop::Impl::performBlocks(const std::string& mode, const ModeItems& items) {
  // Only blocks queued before this pass run in it, so a block that queues itself cannot starve the
  // rest of the loop.
  // Most passes find no block: answered without the lock. A block queued just after this read
  // has set wakeRequested_, so the loop passes again before it sleeps.
  if (queuedBlocks_.get() == 0) return false;
  std::optional<std::uint64_t> last;
  bool ran = false;
  for (bool more = true; more;) {
    std::function<void()> block;
    {
      std::lock_guard lock(mutex_);
      if (blocks_.empty()) break;
      if (!last) last = blocks_.back().sequence;
      auto it = std::find_if(blocks_.begin(), blocks_.end(), [&](const PendingBlock& pending) {
        return pending.sequence <= *last && blockMatchesLocked(pending, mode, items.isCommon);
      });
      if (it == blocks_.end()) break;
      block = std::move(it->block);
      if (it == blocks_.begin())
        blocks_.pop_front();
      else
        blocks_.erase(it);
      queuedBlocks_.set(blocks_.size());
      // Blocks stay in the order they were queued: with none left from before this pass, the
      // loop ends without taking the lock again.
      more = !blocks_.empty() && blocks_.front().sequence <= *last;
    }
    block();
    ran = true;
  }
  return ran;
}

bool RunLoop::Impl::fireTimers(Pass& pass) {
  auto& due = pass.dueTimers;
  if (due.empty()) return false;
  const MonotonicTime now = pass.now;
  bool fired = false;
  if (due.size() == 1) {
    fired = due.front()->fireIfDue(now);
  } else {
    // Earliest fire date first; equal dates in the order the timers were scheduled.
    std::vector<std::pair<MonotonicTime, std::uint64_t>> keys;
    std::vector<std::size_t> order(due.size());
    for (std::size_t i = 0; i < due.size(); ++i) {
      keys.emplace_back(due[i]->pendingFireTime(), due[i]->sequence());
      order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    for (std::size_t index : order) fired = due[index]->fireIfDue(now) || fired;
  }
  due.clear();
  return fired;
}

bool RunLoop::Impl::performSources(const ModeItems& items) {
  // Cleared before the sources are read: a signal after this read sets it again.
  if (!sourcesSignalled_.load()) return false;
  sourcesSignalled_.store(false);
  boost::container::small_vector<std::shared_ptr<RunLoopSource>, 4> sources;
  std::uint64_t removals;
  {
    std::lock_guard lock(mutex_);
    sourcesLookedAt_ = &items;
    removals = sourceRemovals_.get();
    for (const auto& source : items.sources)
      if (source->isSignalled()) sources.push_back(source);
  }
  if (sources.size() > 1)
    std::stable_sort(sources.begin(), sources.end(),
                     [](const auto& a, const auto& b) { return a->order() < b->order(); });
  bool handled = false;
  try {
    for (const auto& source : sources) {
      // A source removed since the list was made, maybe by an earlier one of this turn, does not run.
      if (sourceRemovals_.get() != removals && !containsSourceOf(items, *source)) continue;
      if (!source->takeSignal()) continue;
      source->perform();
      handled = true;
    }
  } catch (...) {
    // The sources after the one that threw are still signalled: the next pass looks again.
    sourcesSignalled_.store(true);
    throw;
  }
  return handled;
}

bool RunLoop::Impl::containsSourceOf(const ModeItems& items, const RunLoopSource& source) const {
  std::lock_guard lock(mutex_);
  return containsSourceLocked(items, source);
}

bool RunLoop::Impl::containsSourceLocked(const ModeItems& items, const RunLoopSource& source) const {
  return std::any_of(items.sources.begin(), items.sources.end(),
                     [&source](const std::shared_ptr<RunLoopSource>& entry) { return entry.get() == &source; });
}

// --- State checks (mutex_ held)

bool RunLoop::Impl::blockMatchesLocked(const PendingBlock& block, const std::string& mode, bool common) const {
  if (block.common) return common;
  return std::any_of(block.modes.begin(), block.modes.end(), [&](const std::string& blockMode) {
    return blockMode == mode || (common && blockMode == kRunLoopCommonModes);
  });
}

bool RunLoop::Impl::fdSourceMatchesLocked(const FdSource& source, const std::string& mode, bool common) const {
  return source.common ? common : source.mode == mode;
}

bool RunLoop::Impl::isEmptyLocked(const std::string& mode, const ModeItems& items) const {
  if (!items.sources.empty() || !items.timers.empty()) return false;
  if (std::any_of(fdSources_.begin(), fdSources_.end(),
                  [&](const FdSource& source) {
                    return source.events != 0 && fdSourceMatchesLocked(source, mode, items.isCommon);
                  }))
    return false;
  return std::none_of(blocks_.begin(), blocks_.end(),
                      [&](const PendingBlock& block) { return blockMatchesLocked(block, mode, items.isCommon); });
}

bool RunLoop::Impl::hasReadyWorkLocked(const std::string& mode, const ModeItems& items, MonotonicTime now) const {
  if (std::any_of(blocks_.begin(), blocks_.end(),
                  [&](const PendingBlock& block) { return blockMatchesLocked(block, mode, items.isCommon); }))
    return true;
  // Set again by any signal since this pass looked at its sources.
  if (sourcesSignalled_.load()) return true;
  return nextTimerFireLocked(items) <= now;
}

MonotonicTime RunLoop::Impl::nextTimerFireLocked(const ModeItems& items) const {
  MonotonicTime next = MonotonicTime::max();
  for (const auto& timer : items.timers) next = std::min(next, timer->pendingFireTime());
  return next;
}

}  // namespace platform
