#include "platform/dispatch/dispatch_group.h"

#include "platform/base/assert.h"
#include "platform/dispatch/monotonic_time.h"

namespace platform {

// enter() and leave() touch only the atomic count while nobody waits and no notify is registered.
// A waiter or a notify first raises watchers_, then reads the count under mutex_; a leave() first
// lowers the count, then reads watchers_. Both pairs are sequentially consistent, so at least one
// side sees the other: either the leave() takes mutex_ and wakes or notifies, or the watcher sees
// the count at zero itself. No wake-up is lost.

std::shared_ptr<DispatchGroup> DispatchGroup::make() { return std::make_shared<DispatchGroup>(Passkey{}); }

void DispatchGroup::enter() { count_.fetch_add(1, std::memory_order_seq_cst); }

void DispatchGroup::leave() {
  long before = count_.fetch_sub(1, std::memory_order_seq_cst);
  if (before <= 0) {
    count_.fetch_add(1, std::memory_order_seq_cst);  // the unmatched leave() is undone
    PLATFORM_ASSERT(false, "DispatchGroup::leave() without a matching enter().");
    return;
  }
  if (before != 1 || watchers_.load(std::memory_order_seq_cst) == 0) return;
  std::vector<std::pair<std::shared_ptr<Executor>, std::function<void()>>> due;
  {
    std::lock_guard lock(mutex_);
    // An enter() since the count reached zero: its own leave() runs the notifications.
    if (count_.load(std::memory_order_seq_cst) != 0) return;
    due.swap(notifications_);
    watchers_.fetch_sub(static_cast<long>(due.size()), std::memory_order_seq_cst);
    idle_.notify_all();
  }
  for (auto& [executor, block] : due) executor->async(std::move(block));
}

void DispatchGroup::async(const std::shared_ptr<Executor>& executor, std::function<void()> block) {
  PLATFORM_ASSERT(executor != nullptr, "The executor must not be null.");
  PLATFORM_ASSERT(block != nullptr, "The block must not be empty.");
  enter();
  executor->async([group = shared_from_this(), block = std::move(block)] {
    // Leaves also when the block throws, so that waiters are not left hanging.
    struct Leave {
      DispatchGroup& group;
      ~Leave() { group.leave(); }
    } leave{*group};
    block();
  });
}

void DispatchGroup::notify(std::shared_ptr<Executor> executor, std::function<void()> block) {
  PLATFORM_ASSERT(executor != nullptr, "The executor must not be null.");
  PLATFORM_ASSERT(block != nullptr, "The block must not be empty.");
  {
    std::lock_guard lock(mutex_);
    watchers_.fetch_add(1, std::memory_order_seq_cst);
    if (count_.load(std::memory_order_seq_cst) > 0) {
      notifications_.emplace_back(std::move(executor), std::move(block));
      return;
    }
    watchers_.fetch_sub(1, std::memory_order_seq_cst);
  }
  executor->async(std::move(block));
}

bool DispatchGroup::wait(double timeoutSeconds) {
  if (count_.load(std::memory_order_seq_cst) == 0) return true;
  std::unique_lock lock(mutex_);
  watchers_.fetch_add(1, std::memory_order_seq_cst);
  bool idle = idle_.wait_until(lock, deadlineAfter(timeoutSeconds),
                               [this] { return count_.load(std::memory_order_seq_cst) == 0; });
  watchers_.fetch_sub(1, std::memory_order_seq_cst);
  return idle;
}

}  // namespace platform
