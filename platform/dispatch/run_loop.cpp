// A run loop's interface, its modes and the items added to them: sources, descriptors, timers and
// queued blocks. The runs and passes that handle them are in run_loop_pass.cpp.
#include "platform/dispatch/run_loop.h"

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

namespace platform {
namespace {

std::atomic<std::uint64_t> nextTimerSequence{1};

template <class T>
void addOnce(std::vector<std::shared_ptr<T>>& items, const std::shared_ptr<T>& item) {
  if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
}

template <class T>
void removeByAddress(std::vector<std::shared_ptr<T>>& items, const T* item) {
  std::erase_if(items, [item](const std::shared_ptr<T>& entry) { return entry.get() == item; });
}

}  // namespace

RunLoop::RunLoop(Passkey, pid_t thread) : impl_(std::make_unique<Impl>(*this, thread)) {}

RunLoop::~RunLoop() = default;

RunLoop::Impl::Impl(RunLoop& self, pid_t thread)
    : thread_(thread), wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), self_(self) {
  commonModes_.insert(kRunLoopDefaultMode);
  modes_[kRunLoopDefaultMode].isCommon = true;
}

RunLoop::Impl::~Impl() {
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

const std::shared_ptr<RunLoop>& RunLoop::main() {
  // Never destroyed: threads may still reach the main loop while the process exits.
  static const auto* loop = new std::shared_ptr<RunLoop>(std::make_shared<RunLoop>(Passkey{}, getpid()));
  return *loop;
}

const std::shared_ptr<RunLoop>& RunLoop::current() {
  if (cachedIsMainThread()) return main();
  // Per thread, and it goes with its thread.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wexit-time-destructors"
#endif
  thread_local std::shared_ptr<RunLoop> loop;
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
  if (!loop) loop = std::make_shared<RunLoop>(Passkey{}, cachedCurrentThreadId());
  return loop;
}
// --- Control

void RunLoop::Impl::stop() {
  {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
  }
  // The waiting loop reads stopRequested_ under the lock after it announced the wait: either it saw
  // the stop, or waiting_ is set here. A loop spinning before its wait sees the wake-up flag.
  signalWakeUp();
}

void RunLoop::Impl::wakeUp() { signalWakeUp(); }

std::optional<std::string> RunLoop::Impl::currentMode() const {
  std::lock_guard lock(mutex_);
  if (runningModes_.empty()) return std::nullopt;
  return *runningModes_.back().name;
}

bool RunLoop::Impl::isRunningWithSource(const RunLoopSource& source) const {
  std::lock_guard lock(mutex_);
  if (runningModes_.empty()) return false;
  return containsSourceLocked(*runningModes_.back().items, source);
}

// --- Modes and items

std::vector<std::string> RunLoop::Impl::targetModesLocked(std::string_view mode) const {
  if (mode == kRunLoopCommonModes) return {commonModes_.begin(), commonModes_.end()};
  return {std::string(mode)};
}

void RunLoop::Impl::addCommonMode(std::string_view mode) {
  PLATFORM_ASSERT(mode != kRunLoopCommonModes, "kRunLoopCommonModes cannot be one of the common modes.");
  std::lock_guard lock(mutex_);
  if (!commonModes_.emplace(mode).second) return;
  auto& items = modes_[std::string(mode)];
  items.isCommon = true;
  for (const auto& source : commonItems_.sources) addOnce(items.sources, source);
  for (const auto& timer : commonItems_.timers) addOnce(items.timers, timer);
  // A running loop looks at the sources the mode has gained.
  sourceSignalled();
}

std::vector<std::string> RunLoop::Impl::commonModes() const {
  std::lock_guard lock(mutex_);
  return {commonModes_.begin(), commonModes_.end()};
}

void RunLoop::Impl::addSource(const std::shared_ptr<RunLoopSource>& source, std::string_view mode) {
  PLATFORM_ASSERT(source != nullptr, "The source must not be null.");
  if (!source->isValid()) return;
  source->attach(self_.shared_from_this());
  std::lock_guard lock(mutex_);
  if (mode == kRunLoopCommonModes) addOnce(commonItems_.sources, source);
  for (const auto& target : targetModesLocked(mode)) addOnce(modes_[target].sources, source);
  // The source may have been signalled before it was added.
  sourceSignalled();
}

void RunLoop::Impl::removeSource(const std::shared_ptr<RunLoopSource>& source, std::string_view mode) {
  std::lock_guard lock(mutex_);
  if (mode == kRunLoopCommonModes) removeByAddress(commonItems_.sources, source.get());
  for (const auto& target : targetModesLocked(mode)) {
    auto found = modes_.find(target);
    if (found != modes_.end()) removeByAddress(found->second.sources, source.get());
  }
  sourceRemovals_.increment();
}

bool RunLoop::Impl::containsSource(const std::shared_ptr<RunLoopSource>& source, std::string_view mode) const {
  std::lock_guard lock(mutex_);
  if (mode == kRunLoopCommonModes)
    return std::find(commonItems_.sources.begin(), commonItems_.sources.end(), source) != commonItems_.sources.end();
  auto found = modes_.find(mode);
  return found != modes_.end() &&
         std::find(found->second.sources.begin(), found->second.sources.end(), source) != found->second.sources.end();
}

void RunLoop::Impl::removeSourceEverywhere(const RunLoopSource* source) {
  std::lock_guard lock(mutex_);
  removeByAddress(commonItems_.sources, source);
  for (auto& [name, items] : modes_) removeByAddress(items.sources, source);
  sourceRemovals_.increment();
}

FdSourceId RunLoop::Impl::addFdSource(int fd, unsigned events, std::function<void(unsigned ready)> handler,
                                std::string_view mode) {
  PLATFORM_ASSERT(fd >= 0, "An fd source needs an open descriptor.");
  PLATFORM_ASSERT(handler != nullptr, "An fd source needs a handler.");
  std::lock_guard lock(mutex_);
  const FdSourceId id = nextFdSourceId_++;
  const bool common = mode == kRunLoopCommonModes;
  std::shared_ptr<std::function<void(unsigned)>> stored = spareFdHandler_.take().value_or(nullptr);
  if (stored)
    *stored = std::move(handler);
  else
    stored = std::make_shared<std::function<void(unsigned)>>(std::move(handler));
  // The common modes are matched by the flag alone: their name (too long to be stored inline) is
  // not kept.
  fdSources_.push_back(FdSource{id, fd, events & (kFdReadable | kFdWritable), common,
                                common ? std::string() : std::string(mode), std::move(stored)});
  // The loop's own thread polls the new descriptor at its next wait anyway.
  if (cachedCurrentThreadId() != thread_) signalWakeUp();
  return id;
}

std::vector<RunLoop::Impl::FdSource>::iterator RunLoop::Impl::findFdSourceLocked(FdSourceId id) {
  return std::find_if(fdSources_.begin(), fdSources_.end(), [id](const FdSource& source) { return source.id == id; });
}

void RunLoop::Impl::removeFdSource(FdSourceId id) {
  std::lock_guard lock(mutex_);
  auto found = findFdSourceLocked(id);
  if (found == fdSources_.end()) return;
  auto handler = std::move(found->handler);
  fdSources_.erase(found);
  fdRemovals_.increment();
  // Copies are made only under mutex_, from fdSources_: a handler no pass holds now stays unheld,
  // and is kept for the next source. The fence orders the pass's last use of it before the reuse.
  if (handler.use_count() == 1) {
    std::atomic_thread_fence(std::memory_order_acquire);
    *handler = nullptr;
    spareFdHandler_.keep(std::move(handler));
  }
  // A loop asleep in poll() on the descriptor polls again without it.
  if (cachedCurrentThreadId() != thread_) signalWakeUp();
}

void RunLoop::Impl::setFdSourceEvents(FdSourceId id, unsigned events) {
  events &= kFdReadable | kFdWritable;
  std::lock_guard lock(mutex_);
  auto found = findFdSourceLocked(id);
  if (found == fdSources_.end() || found->events == events) return;
  // A source made idle counts as removed for a pass that listed it: its handler is not run.
  if (events == 0) fdRemovals_.increment();
  found->events = events;
  // A loop asleep in poll() polls again with the new events; its own thread lists them at its
  // next wait anyway.
  if (cachedCurrentThreadId() != thread_) signalWakeUp();
}

void RunLoop::Impl::addTimer(const std::shared_ptr<Timer>& timer, std::string_view mode) {
  PLATFORM_ASSERT(timer != nullptr, "The timer must not be null.");
  if (!timer->attach(self_.shared_from_this(), nextTimerSequence.fetch_add(1))) return;
  std::lock_guard lock(mutex_);
  // Checked again under the loop's lock: an invalidate() racing with this call has either removed
  // the timer already (it is invalid now) or will find it here.
  if (!timer->isValid()) return;
  if (mode == kRunLoopCommonModes) addOnce(commonItems_.timers, timer);
  for (const auto& target : targetModesLocked(mode)) addOnce(modes_[target].timers, timer);
  // A loop that waits past the timer's fire date must wait again with it. Otherwise, as for a loop
  // between waits, whose next wait is reckoned under this lock and so with the timer, the timer
  // needs no wake-up (a timer armed from another thread, such as an idle session's, then costs the
  // sleeping loop none).
  if (timer->pendingFireTime() < wakeAt_) signalWakeUp();
}

bool RunLoop::Impl::containsTimer(const std::shared_ptr<Timer>& timer, std::string_view mode) const {
  std::lock_guard lock(mutex_);
  if (mode == kRunLoopCommonModes)
    return std::find(commonItems_.timers.begin(), commonItems_.timers.end(), timer) != commonItems_.timers.end();
  auto found = modes_.find(mode);
  return found != modes_.end() &&
         std::find(found->second.timers.begin(), found->second.timers.end(), timer) != found->second.timers.end();
}

void RunLoop::Impl::removeTimer(const Timer* timer) {
  std::lock_guard lock(mutex_);
  removeByAddress(commonItems_.timers, timer);
  for (auto& [name, items] : modes_) removeByAddress(items.timers, timer);
}

void RunLoop::Impl::perform(std::function<void()> block) {
  PLATFORM_ASSERT(block != nullptr, "The block must not be empty.");
  std::lock_guard lock(mutex_);
  blocks_.push_back(PendingBlock{nextBlockSequence_++, true, {}, std::move(block)});
  queuedBlocks_.set(blocks_.size());
  signalWakeUp();
}

void RunLoop::Impl::perform(std::function<void()> block, std::vector<std::string> modes) {
  PLATFORM_ASSERT(block != nullptr, "The block must not be empty.");
  PLATFORM_ASSERT(!modes.empty(), "A block needs at least one mode to run in.");
  // The common modes alone are the usual case: matched without comparing names.
  const bool common = modes.size() == 1 && modes.front() == kRunLoopCommonModes;
  if (common) modes.clear();
  std::lock_guard lock(mutex_);
  blocks_.push_back(PendingBlock{nextBlockSequence_++, common, std::move(modes), std::move(block)});
  queuedBlocks_.set(blocks_.size());
  signalWakeUp();
}

std::shared_ptr<Timer> RunLoop::Impl::performAfterDelay(double seconds, std::function<void()> block,
                                                  std::vector<std::string> modes) {
  PLATFORM_ASSERT(block != nullptr, "The block must not be empty.");
  auto timer = Timer::make(seconds, false, [block = std::move(block)](Timer&) { block(); });
  for (const auto& mode : modes) addTimer(timer, mode);
  return timer;
}

// --- The interface, on the loop's state

RunLoopResult RunLoop::runInMode(std::string_view mode, double seconds, bool returnAfterSourceHandled) {
  return impl_->runInMode(mode, seconds, returnAfterSourceHandled);
}
RunLoopResult RunLoop::runUntilDate(Date limit, std::string_view mode) { return impl_->runUntilDate(limit, mode); }
bool RunLoop::runUntil(const std::function<bool()>& condition, double timeoutSeconds, std::string_view mode) {
  return impl_->runUntil(condition, timeoutSeconds, mode);
}
void RunLoop::stop() { impl_->stop(); }
void RunLoop::wakeUp() { impl_->wakeUp(); }
std::optional<std::string> RunLoop::currentMode() const { return impl_->currentMode(); }
bool RunLoop::isRunningWithSource(const RunLoopSource& source) const { return impl_->isRunningWithSource(source); }
void RunLoop::addCommonMode(std::string_view mode) { impl_->addCommonMode(mode); }
std::vector<std::string> RunLoop::commonModes() const { return impl_->commonModes(); }
void RunLoop::addSource(const std::shared_ptr<RunLoopSource>& source, std::string_view mode) {
  impl_->addSource(source, mode);
}
void RunLoop::removeSource(const std::shared_ptr<RunLoopSource>& source, std::string_view mode) {
  impl_->removeSource(source, mode);
}
bool RunLoop::containsSource(const std::shared_ptr<RunLoopSource>& source, std::string_view mode) const {
  return impl_->containsSource(source, mode);
}
FdSourceId RunLoop::addFdSource(int fd, unsigned events, std::function<void(unsigned ready)> handler,
                                std::string_view mode) {
  return impl_->addFdSource(fd, events, std::move(handler), mode);
}
void RunLoop::removeFdSource(FdSourceId id) { impl_->removeFdSource(id); }
void RunLoop::setFdSourceEvents(FdSourceId id, unsigned events) { impl_->setFdSourceEvents(id, events); }
void RunLoop::addTimer(const std::shared_ptr<Timer>& timer, std::string_view mode) { impl_->addTimer(timer, mode); }
bool RunLoop::containsTimer(const std::shared_ptr<Timer>& timer, std::string_view mode) const {
  return impl_->containsTimer(timer, mode);
}
void RunLoop::perform(std::function<void()> block) { impl_->perform(std::move(block)); }
void RunLoop::perform(std::function<void()> block, std::vector<std::string> modes) {
  impl_->perform(std::move(block), std::move(modes));
}
std::shared_ptr<Timer> RunLoop::performAfterDelay(double seconds, std::function<void()> block,
                                                  std::vector<std::string> modes) {
  return impl_->performAfterDelay(seconds, std::move(block), std::move(modes));
}
void RunLoop::removeTimer(const Timer* timer) { impl_->removeTimer(timer); }
void RunLoop::sourceSignalled() { impl_->sourceSignalled(); }
void RunLoop::removeSourceEverywhere(const RunLoopSource* source) { impl_->removeSourceEverywhere(source); }

}  // namespace platform
