/*
 * Runs a queue's blocks on the shared ThreadPool, one at a time for a serial queue or side by side
 * for a concurrent one, with barriers on concurrent queues that support them. Each entry point
 * appends an Item under mutex_, startReadyLocked() takes the startable items from the front, and
 * submit() hands them to the pool after the lock is released. A worker that finishes a block may
 * go on with the next one itself. sync() queues a waiter item and, once its turn is marked, runs
 * the block on the caller's thread while the queue counts it as running.
 */
#include "platform/dispatch/work_queue.h"

#include <algorithm>

#include "platform/base/assert.h"
#include "platform/dispatch/queue_frame.h"
#include "platform/dispatch/thread_pool.h"

namespace platform {
namespace {

// A worker runs at most this many blocks of one queue in a row before handing the queue back to the
// pool, so that one busy queue does not hold a worker forever.
constexpr int kBlocksPerTurn = 32;

}  // namespace

std::shared_ptr<WorkQueue> WorkQueue::make(std::string label, Kind kind, bool supportsBarriers) {
  return std::make_shared<WorkQueue>(Passkey{}, std::move(label), kind, supportsBarriers);
}

WorkQueue::WorkQueue(Passkey, std::string label, Kind kind, bool supportsBarriers)
    : DispatchQueue(std::move(label), kind), serial_(kind == Kind::Serial), supportsBarriers_(supportsBarriers) {
  PLATFORM_ASSERT(kind != Kind::Main, "A work queue is serial or concurrent.");
}

void WorkQueue::async(std::function<void()> block) {
  PLATFORM_ASSERT(block != nullptr, "The block must not be empty.");
  enqueue(Item{std::move(block), false, nullptr});
}

void WorkQueue::barrierAsync(std::function<void()> block) {
  PLATFORM_ASSERT(block != nullptr, "The block must not be empty.");
  // The barrier flag is only set on concurrent queues that support barriers; elsewhere this is a
  // plain async.
  enqueue(Item{std::move(block), supportsBarriers_ && !serial_, nullptr});
}

void WorkQueue::enqueue(Item item) {
  std::vector<Item> ready;
  {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
    ready = startReadyLocked();
  }
  // Handed to the pool outside mutex_.
  submit(std::move(ready));
}

bool WorkQueue::canStartLocked(const Item& item) const {
  // A serial or barrier item needs nothing running; a plain concurrent item only needs no barrier
  // running. Example: with two plain blocks running and a barrier at the front, the barrier waits
  // until running_ reaches 0.
  if (serial_ || item.barrier) return running_ == 0;
  return !barrierRunning_;
}

std::vector<WorkQueue::Item> WorkQueue::startReadyLocked() {
  std::vector<Item> ready;
  bool wokeWaiter = false;
  // Stops at the first item that cannot start, so nothing behind a waiting barrier overtakes it.
  while (!items_.empty() && canStartLocked(items_.front())) {
    Item item = std::move(items_.front());
    items_.pop_front();
    ++running_;
    if (item.barrier) barrierRunning_ = true;
    // A waiter counts as running but is not submitted: its sync() caller runs the block itself.
    if (item.waiter != nullptr) {
      item.waiter->turn = true;
      wokeWaiter = true;
    } else {
      ready.push_back(std::move(item));
    }
  }
  // notify_all, because several sync() callers may wait on turnArrived_ and each checks only its
  // own turn.
  if (wokeWaiter) turnArrived_.notify_all();
  return ready;
}

void WorkQueue::finishLocked(bool barrier) {
  --running_;
  if (barrier) barrierRunning_ = false;
}

void WorkQueue::submit(std::vector<Item> items) {
  if (items.empty()) return;
  // Each job holds `self`, keeping the queue alive until the job has run.
  auto self = std::static_pointer_cast<WorkQueue>(shared_from_this());
  for (auto& item : items)
    ThreadPool::shared().submit([self, item = std::move(item)]() mutable { self->runOnWorker(std::move(item)); });
}

void WorkQueue::runOnWorker(Item item) {
  ScopedQueueFrame frame(this, nullptr);
  for (int count = 1;; ++count) {
    item.block();
    item.block = nullptr;  // the block's captures go before the next block starts
    std::vector<Item> ready;
    bool continueHere = false;
    {
      std::lock_guard lock(mutex_);
      finishLocked(item.barrier);
      // The next block, when it may start at once, runs on this thread without a hand-off.
      if (count < kBlocksPerTurn && !items_.empty() && items_.front().waiter == nullptr &&
          canStartLocked(items_.front())) {
        item = std::move(items_.front());
        items_.pop_front();
        ++running_;
        if (item.barrier) barrierRunning_ = true;
        continueHere = true;
      }
      // Other items that can also start now go to other workers.
      ready = startReadyLocked();
    }
    submit(std::move(ready));
    if (!continueHere) return;
  }
}

void WorkQueue::sync(const std::function<void()>& block) {
  PLATFORM_ASSERT(block != nullptr, "The block must not be empty.");
  PLATFORM_ASSERT(!(serial_ && queueFrameChainContains(this)),
                  "sync onto the serial queue \"" + label() +
                      "\" from a block running on it never returns: the queue would wait for itself.");
  const bool holdsThisQueue = queueFrameChainContains(this);
  Waiter waiter;
  std::vector<Item> ready;
  {
    std::unique_lock lock(mutex_);
    // A block of this concurrent queue waiting behind a barrier that waits for that block.
    if (holdsThisQueue && std::any_of(items_.begin(), items_.end(), [](const Item& item) { return item.barrier; })) {
      lock.unlock();
      PLATFORM_ASSERT(false, "sync onto the concurrent queue \"" + label() +
                                 "\" from its own block behind a pending barrier never returns.");
    }
    // `waiter` lives on this stack, and this call does not return before its turn, so the pointer
    // stays valid.
    items_.push_back(Item{nullptr, false, &waiter});
    ready = startReadyLocked();
  }
  submit(std::move(ready));
  {
    std::unique_lock lock(mutex_);
    turnArrived_.wait(lock, [&] { return waiter.turn; });
  }

  // The queue counts this caller as running until the block returns or throws.
  struct Finish {
    WorkQueue& queue;
    // Runs even if the block throws, so running_ is released and the next items start.
    ~Finish() {
      std::vector<Item> next;
      {
        std::lock_guard lock(queue.mutex_);
        queue.finishLocked(false);
        next = queue.startReadyLocked();
      }
      queue.submit(std::move(next));
    }
  } finish{*this};
  // Chained to the caller's current frame, so a sync() from within this block still sees the outer
  // queues.
  ScopedQueueFrame frame(this, currentQueueFrame());
  block();
}

bool WorkQueue::isCurrent() const { return queueFrameChainContains(this); }

}  // namespace platform
