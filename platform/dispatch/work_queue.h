// Serial and concurrent queues whose blocks run on the worker threads of the shared pool.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dispatch/dispatch_queue.h"

namespace platform {

class WorkQueue final : public DispatchQueue {
  struct Passkey {};

 public:
  // `supportsBarriers`: false for the global queues, on which a barrier is an ordinary block.
  static std::shared_ptr<WorkQueue> make(std::string label, Kind kind, bool supportsBarriers);
  WorkQueue(Passkey, std::string label, Kind kind, bool supportsBarriers);

  void async(std::function<void()> block) override;
  void sync(const std::function<void()>& block) override;
  void barrierAsync(std::function<void()> block) override;
  bool isCurrent() const override;

 private:
  // A sync() caller waiting for its turn.
  struct Waiter {
    bool turn = false;
  };
  struct Item {
    std::function<void()> block;  // empty for a sync() caller
    bool barrier = false;
    Waiter* waiter = nullptr;
  };

  void enqueue(Item item);
  // Whether `item` may start now. A serial queue runs every item alone, like a barrier.
  bool canStartLocked(const Item& item) const;
  // Starts the items at the front that may start: wakes sync() callers, returns the blocks to hand
  // to the pool.
  std::vector<Item> startReadyLocked();
  void finishLocked(bool barrier);
  void submit(std::vector<Item> items);
  // Runs on a pool thread: the item, then, while they may start at once, up to a few more.
  void runOnWorker(Item item);

  const bool serial_;
  const bool supportsBarriers_;
  std::mutex mutex_;
  std::condition_variable turnArrived_;
  std::deque<Item> items_;
  int running_ = 0;
  bool barrierRunning_ = false;
};

}  // namespace platform
