// The main queue: a run-loop source in the main run loop's common modes drains its blocks.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dispatch/dispatch_queue.h"

namespace platform {

class RunLoopSource;

class MainQueue final : public DispatchQueue {
  struct Passkey {};

 public:
  // Made once and installed in the main run loop; never destroyed.
  static const std::shared_ptr<MainQueue>& instance();
  explicit MainQueue(Passkey);

  void async(std::function<void()> block) override;
  void sync(const std::function<void()>& block) override;
  void barrierAsync(std::function<void()> block) override { async(std::move(block)); }
  bool isCurrent() const override;

 private:
  // Runs the blocks queued before this turn; later ones wait for the next turn, so a block that
  // queues another cannot keep the loop from its timers and sources.
  void drain();

  std::shared_ptr<RunLoopSource> source_;
  std::mutex mutex_;
  // The queued blocks from blocks_[head_] on. A vector that is emptied in place keeps its storage,
  // so queueing allocates nothing once it has grown (a deque takes and frees a chunk as it moves).
  std::vector<std::function<void()>> blocks_;
  std::size_t head_ = 0;
};

}  // namespace platform
