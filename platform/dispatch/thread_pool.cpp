#include "platform/dispatch/thread_pool.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/base/assert.h"

namespace platform {
namespace {

// A worker with nothing to do for this long ends.
constexpr auto kIdleLifetime = std::chrono::seconds(5);

// Blocks may wait on one another (sync, semaphores), so the bound is well above the core count.
std::size_t defaultMaxThreads() {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(4 * cores, 16, 64);
}

}  // namespace

ThreadPool& ThreadPool::shared() {
  static auto* pool = new ThreadPool(defaultMaxThreads());
  return *pool;
}

ThreadPool::ThreadPool(std::size_t maxThreads) : maxThreads_(std::max<std::size_t>(1, maxThreads)) {}

std::size_t ThreadPool::threadCount() const {
  std::lock_guard lock(mutex_);
  return threads_;
}

void ThreadPool::submit(std::function<void()> job) {
  PLATFORM_ASSERT(job != nullptr, "The job must not be empty.");
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  queued_.store(jobs_.size());
  idleSpin_.spellEnded(MonotonicClock::now() - ranOutAt_, true);
  // The spinning worker takes the job without a wake-up.
  if (spinning_ && !spinnerClaimed_) {
    spinnerClaimed_ = true;
    return;
  }
  if (jobs_.size() > idle_ + (spinning_ ? 1 : 0) && threads_ < maxThreads_) {
    ++threads_;
    std::thread([this] { work(); }).detach();
  } else {
    available_.notify_one();
  }
}

bool ThreadPool::spinForJob(std::unique_lock<std::mutex>& lock, MonotonicClock::duration window) {
  spinning_ = true;
  spinnerClaimed_ = false;
  const MonotonicTime start = MonotonicClock::now();
  lock.unlock();
  const bool seen = IdleSpin::spinUntil([this] { return queued_.load() > 0; }, start + window);
  lock.lock();
  spinning_ = false;
  if (!seen) idleSpin_.spellEnded(window, false);
  return !jobs_.empty();
}

void ThreadPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (jobs_.empty()) ranOutAt_ = MonotonicClock::now();
    if (jobs_.empty() && !spinning_) {
      const auto window = idleSpin_.window();
      if (window > MonotonicClock::duration::zero()) spinForJob(lock, window);
    }
    if (jobs_.empty()) {
      ++idle_;
      const bool woken = available_.wait_for(lock, kIdleLifetime, [this] { return !jobs_.empty(); });
      --idle_;
      if (!woken) {
        --threads_;
        return;
      }
    }
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    queued_.store(jobs_.size());
    lock.unlock();
    job();
    job = nullptr;  // the job's captures go before the lock is taken again
    lock.lock();
  }
}

}  // namespace platform
