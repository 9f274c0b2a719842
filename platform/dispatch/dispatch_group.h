// A group counts pending work; blocks registered with notify() run once the count returns to zero.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/base/executor.h"
#include "platform/dispatch/monotonic_time.h"

namespace platform {

class DispatchGroup : public std::enable_shared_from_this<DispatchGroup> {
  struct Passkey {};

 public:
  static std::shared_ptr<DispatchGroup> make();
  explicit DispatchGroup(Passkey) {}
  DispatchGroup(const DispatchGroup&) = delete;
  DispatchGroup& operator=(const DispatchGroup&) = delete;

  void enter();
  // Balances one enter(); leaving more often than entering is an assertion.
  void leave();

  // enter(), then `block` on `executor`, then leave().
  void async(const std::shared_ptr<Executor>& executor, std::function<void()> block);

  // Queues `block` on `executor` once the count is zero: at once (still asynchronously) when the
  // group is idle, else after the last leave(). Each notify runs once; the group can be reused.
  void notify(std::shared_ptr<Executor> executor, std::function<void()> block);

  // Waits until the count is zero; false when `timeoutSeconds` passed first (kWaitForever: no limit).
  bool wait(double timeoutSeconds);

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  std::atomic<long> count_{0};
  // Waiters in wait() plus registered notifications: while zero, leave() takes no lock.
  std::atomic<long> watchers_{0};
  std::vector<std::pair<std::shared_ptr<Executor>, std::function<void()>>> notifications_;
};

}  // namespace platform
