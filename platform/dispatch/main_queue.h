// The main queue: a run-loop source in the main run loop's common modes drains its blocks.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/queue_frame.h"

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

  // Runs `block` at once when the queue would run it next anyway: on the main thread, with no block
  // queued and none of the queue's blocks running (a block that turns the loop again is not
  // interleaved with), while the main loop runs in a mode that serves the queue. It then runs as a
  // queued block does, marked as on this queue; otherwise it is queued like async(). A caller on the
  // main loop so saves the queue's storage of the block and the loop's turn to reach it.
  template <class Block>
  void runNowOrAsync(Block&& block) {
    if (!wouldRunNext()) {
      async(std::function<void()>(std::forward<Block>(block)));
      return;
    }
    {
      RunningBlock running(*this);
      block();
    }
    // Run from inside another handler (a timer's, say), the block still counts as the queue's work
    // for a run that returns after a handled source: its caller may sleep in such runs until what
    // the block did shows, and nothing else would end the run.
    markRanAtOnce();
  }

 private:
  // Marks a block of the queue as running on the calling (main) thread while alive.
  class RunningBlock {
   public:
    explicit RunningBlock(MainQueue& queue) : queue_(queue), frame_(&queue, currentQueueFrame()) { ++queue_.running_; }
    ~RunningBlock() { --queue_.running_; }
    RunningBlock(const RunningBlock&) = delete;
    RunningBlock& operator=(const RunningBlock&) = delete;

   private:
    MainQueue& queue_;
    ScopedQueueFrame frame_;
  };

  // Whether a block queued now would be the next to run and could run at once (see runNowOrAsync).
  bool wouldRunNext() const;
  // Signals the queue's source after a block ran at once, so that the loop's pass handles the
  // source (finding nothing queued) and counts as having handled one.
  void markRanAtOnce();

  // Runs the blocks queued before this turn; later ones wait for the next turn, so a block that
  // queues another cannot keep the loop from its timers and sources.
  void drain();

  std::shared_ptr<RunLoopSource> source_;
  // How many of the queue's blocks are running (nested turns of the loop run more). Main thread only.
  int running_ = 0;
  mutable std::mutex mutex_;
  // The queued blocks from blocks_[head_] on. A vector that is emptied in place keeps its storage,
  // so queueing allocates nothing once it has grown (a deque takes and frees a chunk as it moves).
  std::vector<std::function<void()>> blocks_;
  std::size_t head_ = 0;
};

}  // namespace platform
