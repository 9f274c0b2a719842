#include "platform/dispatch/dispatch_group.h"

#include "platform/base/assert.h"
#include "platform/dispatch/monotonic_time.h"

namespace platform {

std::shared_ptr<DispatchGroup> DispatchGroup::make() { return std::make_shared<DispatchGroup>(Passkey{}); }

void DispatchGroup::enter() {
  std::lock_guard lock(mutex_);
  ++count_;
}

void DispatchGroup::leave() {
  std::vector<std::pair<std::shared_ptr<Executor>, std::function<void()>>> due;
  {
    std::lock_guard lock(mutex_);
    PLATFORM_ASSERT(count_ > 0, "DispatchGroup::leave() without a matching enter().");
    if (--count_ > 0) return;
    due.swap(notifications_);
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
    if (count_ > 0) {
      notifications_.emplace_back(std::move(executor), std::move(block));
      return;
    }
  }
  executor->async(std::move(block));
}

bool DispatchGroup::wait(double timeoutSeconds) {
  std::unique_lock lock(mutex_);
  return idle_.wait_until(lock, deadlineAfter(timeoutSeconds), [this] { return count_ == 0; });
}

}  // namespace platform
