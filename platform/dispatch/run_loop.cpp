#include "platform/dispatch/run_loop.h"

#include <algorithm>
#include <atomic>

#include <unistd.h>

#include "platform/base/assert.h"
#include "platform/dispatch/run_loop_source.h"
#include "platform/base/process_info.h"
#include "platform/dispatch/current_thread.h"
#include "platform/dispatch/timer.h"

namespace platform {
namespace {

// Loop passes in runUntil never wait longer than this before checking the condition again.
constexpr auto kConditionPollInterval = std::chrono::milliseconds(20);

std::atomic<std::uint64_t> nextTimerSequence{1};

template <class T>
void addOnce(std::vector<std::shared_ptr<T>>& items, const std::shared_ptr<T>& item) {
  if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
}

template <class T>
void removeByAddress(std::vector<std::shared_ptr<T>>& items, const T* item) {
  std::erase_if(items, [item](const std::shared_ptr<T>& entry) { return entry.get() == item; });
}

// Pops the innermost running mode when a run ends, also when a handler throws through it.
class RunningModeScope {
 public:
  RunningModeScope(std::mutex& mutex, std::vector<std::string>& modes) : mutex_(mutex), modes_(modes) {}
  ~RunningModeScope() {
    std::lock_guard lock(mutex_);
    modes_.pop_back();
  }

 private:
  std::mutex& mutex_;
  std::vector<std::string>& modes_;
};

}  // namespace

RunLoop::RunLoop(Passkey, pid_t thread) : thread_(thread) { commonModes_.insert(kRunLoopDefaultMode); }

std::shared_ptr<RunLoop> RunLoop::main() {
  // Never destroyed: threads may still reach the main loop while the process exits.
  static const auto* loop = new std::shared_ptr<RunLoop>(std::make_shared<RunLoop>(Passkey{}, getpid()));
  return *loop;
}

std::shared_ptr<RunLoop> RunLoop::current() {
  if (cachedIsMainThread()) return main();
  thread_local std::shared_ptr<RunLoop> loop;
  if (!loop) loop = std::make_shared<RunLoop>(Passkey{}, cachedCurrentThreadId());
  return loop;
}

// --- Running

void RunLoop::assertOwnThread(const char* what) const {
  if (cachedCurrentThreadId() == thread_) return;
  PLATFORM_ASSERT(currentThreadId() == thread_,
                  std::string(what) + ": a run loop runs only on its own thread (thread " + std::to_string(thread_) +
                      ", called on " + std::to_string(currentThreadId()) + ").");
}

RunLoopResult RunLoop::runInMode(std::string_view mode, double seconds, bool returnAfterSourceHandled) {
  return run(std::string(mode), deadlineAfter(seconds),
             returnAfterSourceHandled ? ReturnAfter::HandledSource : ReturnAfter::Deadline);
}

RunLoopResult RunLoop::runUntilDate(Date limit, std::string_view mode) {
  return runInMode(mode, limit.secondsSince(Date::now()));
}

bool RunLoop::runUntil(const std::function<bool()>& condition, double timeoutSeconds, std::string_view mode) {
  const std::string modeName(mode);
  const MonotonicTime deadline = deadlineAfter(timeoutSeconds);
  for (;;) {
    if (condition()) return true;
    const MonotonicTime now = MonotonicClock::now();
    if (now >= deadline) return false;
    const MonotonicTime sliceEnd = std::min(deadline, now + kConditionPollInterval);
    if (run(modeName, sliceEnd, ReturnAfter::AnyWork) == RunLoopResult::Finished) waitForWakeUp(sliceEnd);
  }
}

RunLoopResult RunLoop::run(const std::string& mode, MonotonicTime deadline, ReturnAfter returnAfter) {
  assertOwnThread("RunLoop::run");
  PLATFORM_ASSERT(mode != kRunLoopCommonModes, "kRunLoopCommonModes names a set of modes; run in one of them.");
  {
    std::lock_guard lock(mutex_);
    if (isEmptyLocked(mode)) return RunLoopResult::Finished;
    runningModes_.push_back(mode);
  }
  RunningModeScope scope(mutex_, runningModes_);
  for (;;) {
    bool handled = performBlocks(mode);
    const bool fired = fireTimers(mode);
    handled = performSources(mode) || handled;
    handled = performBlocks(mode) || handled;

    std::unique_lock lock(mutex_);
    if (stopRequested_) {
      stopRequested_ = false;
      return RunLoopResult::Stopped;
    }
    if (returnAfter != ReturnAfter::Deadline && (handled || (fired && returnAfter == ReturnAfter::AnyWork)))
      return RunLoopResult::HandledSource;
    const MonotonicTime now = MonotonicClock::now();
    if (now >= deadline) return RunLoopResult::TimedOut;
    if (isEmptyLocked(mode)) return RunLoopResult::Finished;
    if (hasReadyWorkLocked(mode, now)) continue;
    const MonotonicTime wakeAt = std::min(deadline, nextTimerFireLocked(mode));
    waitLocked(lock, wakeAt);
  }
}

void RunLoop::waitForWakeUp(MonotonicTime until) {
  std::unique_lock lock(mutex_);
  waitLocked(lock, until);
}

void RunLoop::waitLocked(std::unique_lock<std::mutex>& lock, MonotonicTime until) {
  // Announced before the flag is read: a waker either sees the loop waiting and notifies under the
  // lock, or set the flag before it was read here.
  waiting_.store(true);
  wake_.wait_until(lock, until, [this] { return wakeRequested_.load() || stopRequested_; });
  waiting_.store(false);
  wakeRequested_.store(false);
}

bool RunLoop::performBlocks(const std::string& mode) {
  // Only blocks queued before this pass run in it, so a block that queues itself cannot starve the
  // rest of the loop.
  std::uint64_t last;
  {
    std::lock_guard lock(mutex_);
    if (blocks_.empty()) return false;
    last = blocks_.back().sequence;
  }
  bool ran = false;
  for (;;) {
    std::function<void()> block;
    {
      std::lock_guard lock(mutex_);
      auto it = std::find_if(blocks_.begin(), blocks_.end(), [&](const PendingBlock& pending) {
        return pending.sequence <= last && blockMatchesLocked(pending, mode);
      });
      if (it == blocks_.end()) break;
      block = std::move(it->block);
      blocks_.erase(it);
    }
    block();
    ran = true;
  }
  return ran;
}

bool RunLoop::fireTimers(const std::string& mode) {
  const MonotonicTime now = MonotonicClock::now();
  std::vector<std::shared_ptr<Timer>> due;
  {
    std::lock_guard lock(mutex_);
    auto found = modes_.find(mode);
    if (found == modes_.end()) return false;
    for (const auto& timer : found->second.timers)
      if (timer->pendingFireTime() <= now) due.push_back(timer);
  }
  if (due.empty()) return false;
  // Earliest fire date first; equal dates in the order the timers were scheduled.
  std::vector<std::pair<MonotonicTime, std::uint64_t>> keys;
  std::vector<std::size_t> order(due.size());
  for (std::size_t i = 0; i < due.size(); ++i) {
    keys.emplace_back(due[i]->pendingFireTime(), due[i]->sequence());
    order[i] = i;
  }
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  bool fired = false;
  for (std::size_t index : order) fired = due[index]->fireIfDue(now) || fired;
  return fired;
}

bool RunLoop::performSources(const std::string& mode) {
  std::vector<std::shared_ptr<RunLoopSource>> sources;
  {
    std::lock_guard lock(mutex_);
    auto found = modes_.find(mode);
    if (found == modes_.end()) return false;
    for (const auto& source : found->second.sources)
      if (source->isSignalled()) sources.push_back(source);
  }
  std::stable_sort(sources.begin(), sources.end(),
                   [](const auto& a, const auto& b) { return a->order() < b->order(); });
  bool handled = false;
  for (const auto& source : sources) {
    if (!source->takeSignal()) continue;
    source->perform();
    handled = true;
  }
  return handled;
}

// --- State checks (mutex_ held)

bool RunLoop::blockMatchesLocked(const PendingBlock& block, const std::string& mode) const {
  return std::any_of(block.modes.begin(), block.modes.end(), [&](const std::string& blockMode) {
    return blockMode == mode || (blockMode == kRunLoopCommonModes && commonModes_.contains(mode));
  });
}

bool RunLoop::isEmptyLocked(const std::string& mode) const {
  auto found = modes_.find(mode);
  if (found != modes_.end() && (!found->second.sources.empty() || !found->second.timers.empty())) return false;
  return std::none_of(blocks_.begin(), blocks_.end(),
                      [&](const PendingBlock& block) { return blockMatchesLocked(block, mode); });
}

bool RunLoop::hasReadyWorkLocked(const std::string& mode, MonotonicTime now) const {
  if (std::any_of(blocks_.begin(), blocks_.end(),
                  [&](const PendingBlock& block) { return blockMatchesLocked(block, mode); }))
    return true;
  auto found = modes_.find(mode);
  if (found == modes_.end()) return false;
  for (const auto& source : found->second.sources)
    if (source->isSignalled()) return true;
  return nextTimerFireLocked(mode) <= now;
}

MonotonicTime RunLoop::nextTimerFireLocked(const std::string& mode) const {
  MonotonicTime next = MonotonicTime::max();
  auto found = modes_.find(mode);
  if (found == modes_.end()) return next;
  for (const auto& timer : found->second.timers) next = std::min(next, timer->pendingFireTime());
  return next;
}

// --- Control

void RunLoop::stop() {
  std::lock_guard lock(mutex_);
  stopRequested_ = true;
  wake_.notify_all();
}

void RunLoop::wakeUp() {
  wakeRequested_.store(true);
  if (!waiting_.load()) return;
  std::lock_guard lock(mutex_);
  wake_.notify_all();
}

std::optional<std::string> RunLoop::currentMode() const {
  std::lock_guard lock(mutex_);
  if (runningModes_.empty()) return std::nullopt;
  return runningModes_.back();
}

// --- Modes and items

std::vector<std::string> RunLoop::targetModesLocked(std::string_view mode) const {
  if (mode == kRunLoopCommonModes) return {commonModes_.begin(), commonModes_.end()};
  return {std::string(mode)};
}

void RunLoop::addCommonMode(std::string_view mode) {
  PLATFORM_ASSERT(mode != kRunLoopCommonModes, "kRunLoopCommonModes cannot be one of the common modes.");
  std::lock_guard lock(mutex_);
  if (!commonModes_.emplace(mode).second) return;
  auto& items = modes_[std::string(mode)];
  for (const auto& source : commonItems_.sources) addOnce(items.sources, source);
  for (const auto& timer : commonItems_.timers) addOnce(items.timers, timer);
  wakeRequested_ = true;
  wake_.notify_all();
}

std::vector<std::string> RunLoop::commonModes() const {
  std::lock_guard lock(mutex_);
  return {commonModes_.begin(), commonModes_.end()};
}

void RunLoop::addSource(const std::shared_ptr<RunLoopSource>& source, std::string_view mode) {
  PLATFORM_ASSERT(source != nullptr, "The source must not be null.");
  if (!source->isValid()) return;
  source->attach(shared_from_this());
  std::lock_guard lock(mutex_);
  if (mode == kRunLoopCommonModes) addOnce(commonItems_.sources, source);
  for (const auto& target : targetModesLocked(mode)) addOnce(modes_[target].sources, source);
  wakeRequested_ = true;
  wake_.notify_all();
}

void RunLoop::removeSource(const std::shared_ptr<RunLoopSource>& source, std::string_view mode) {
  std::lock_guard lock(mutex_);
  if (mode == kRunLoopCommonModes) removeByAddress(commonItems_.sources, source.get());
  for (const auto& target : targetModesLocked(mode)) {
    auto found = modes_.find(target);
    if (found != modes_.end()) removeByAddress(found->second.sources, source.get());
  }
}

bool RunLoop::containsSource(const std::shared_ptr<RunLoopSource>& source, std::string_view mode) const {
  std::lock_guard lock(mutex_);
  if (mode == kRunLoopCommonModes)
    return std::find(commonItems_.sources.begin(), commonItems_.sources.end(), source) != commonItems_.sources.end();
  auto found = modes_.find(mode);
  return found != modes_.end() &&
         std::find(found->second.sources.begin(), found->second.sources.end(), source) != found->second.sources.end();
}

void RunLoop::removeSourceEverywhere(const RunLoopSource* source) {
  std::lock_guard lock(mutex_);
  removeByAddress(commonItems_.sources, source);
  for (auto& [name, items] : modes_) removeByAddress(items.sources, source);
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer, std::string_view mode) {
  PLATFORM_ASSERT(timer != nullptr, "The timer must not be null.");
  if (!timer->attach(shared_from_this(), nextTimerSequence.fetch_add(1))) return;
  std::lock_guard lock(mutex_);
  // Checked again under the loop's lock: an invalidate() racing with this call has either removed
  // the timer already (it is invalid now) or will find it here.
  if (!timer->isValid()) return;
  if (mode == kRunLoopCommonModes) addOnce(commonItems_.timers, timer);
  for (const auto& target : targetModesLocked(mode)) addOnce(modes_[target].timers, timer);
  wakeRequested_ = true;
  wake_.notify_all();
}

bool RunLoop::containsTimer(const std::shared_ptr<Timer>& timer, std::string_view mode) const {
  std::lock_guard lock(mutex_);
  if (mode == kRunLoopCommonModes)
    return std::find(commonItems_.timers.begin(), commonItems_.timers.end(), timer) != commonItems_.timers.end();
  auto found = modes_.find(mode);
  return found != modes_.end() &&
         std::find(found->second.timers.begin(), found->second.timers.end(), timer) != found->second.timers.end();
}

void RunLoop::removeTimer(const Timer* timer) {
  std::lock_guard lock(mutex_);
  removeByAddress(commonItems_.timers, timer);
  for (auto& [name, items] : modes_) removeByAddress(items.timers, timer);
}

void RunLoop::perform(std::function<void()> block, std::vector<std::string> modes) {
  PLATFORM_ASSERT(block != nullptr, "The block must not be empty.");
  PLATFORM_ASSERT(!modes.empty(), "A block needs at least one mode to run in.");
  std::lock_guard lock(mutex_);
  blocks_.push_back(PendingBlock{nextBlockSequence_++, std::move(modes), std::move(block)});
  wakeRequested_ = true;
  wake_.notify_all();
}

std::shared_ptr<Timer> RunLoop::performAfterDelay(double seconds, std::function<void()> block,
                                                  std::vector<std::string> modes) {
  PLATFORM_ASSERT(block != nullptr, "The block must not be empty.");
  auto timer = Timer::make(seconds, false, [block = std::move(block)](Timer&) { block(); });
  for (const auto& mode : modes) addTimer(timer, mode);
  return timer;
}

}  // namespace platform
