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
  if (jobs_.size() > idle_ && threads_ < maxThreads_) {
    ++threads_;
    std::thread([this] { work(); }).detach();
  } else {
    available_.notify_one();
  }
}

void ThreadPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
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
    lock.unlock();
    job();
    job = nullptr;  // the job's captures go before the lock is taken again
    lock.lock();
  }
}

}  // namespace platform
