#include "platform/dispatch/main_queue.h"

#include <condition_variable>
#include <exception>

#include "platform/base/assert.h"
#include "platform/dispatch/queue_frame.h"
#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/run_loop_source.h"
#include "platform/base/process_info.h"
#include "platform/dispatch/current_thread.h"

namespace platform {

const std::shared_ptr<MainQueue>& MainQueue::instance() {
  static const auto* queue = [] {
    auto made = std::make_shared<MainQueue>(Passkey{});
    RunLoop::main()->addSource(made->source_, kRunLoopCommonModes);
    return new std::shared_ptr<MainQueue>(made);
  }();
  return *queue;
}

MainQueue::MainQueue(Passkey) : DispatchQueue("main-thread", Kind::Main) {
  // The queue is never destroyed, so the source may refer to it by address.
  source_ = RunLoopSource::make([this] { drain(); });
}

void MainQueue::async(std::function<void()> block) {
  PLATFORM_ASSERT(block != nullptr, "The block must not be empty.");
  {
    std::lock_guard lock(mutex_);
    // Blocks already taken are dropped once they are half the vector, so it does not grow while
    // the queue never quite empties.
    if (head_ > 0 && head_ * 2 >= blocks_.size()) {
      blocks_.erase(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
    blocks_.push_back(std::move(block));
  }
  source_->signal();
}

void MainQueue::drain() {
  // Counted with the first block taken, so that a turn with one block locks once.
  std::size_t left = 0;
  bool first = true;
  while (first || left > 0) {
    std::function<void()> block;
    bool more;
    {
      std::lock_guard lock(mutex_);
      if (first) {
        left = blocks_.size() - head_;
        first = false;
      }
      if (left == 0 || head_ == blocks_.size()) return;
      --left;
      block = std::move(blocks_[head_++]);
      more = head_ < blocks_.size();
      if (!more) {
        blocks_.clear();
        head_ = 0;
      }
    }
    // Signalled before the block runs, so that blocks left over when it throws still run next turn.
    if (more) source_->signal();
    // Linked to the thread's frames: a nested turn of the loop still runs inside whatever queue the
    // main thread holds.
    RunningBlock running(*this);
    block();
  }
}

void MainQueue::sync(const std::function<void()>& block) {
  PLATFORM_ASSERT(block != nullptr, "The block must not be empty.");
  PLATFORM_ASSERT(!isMainThread(),
                  "sync onto the main queue from the main thread never returns: the main thread would wait for "
                  "itself.");
  struct Completion {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::exception_ptr error;
  } completion;
  // The caller's frames stay alive while it waits, so the block may link to them.
  const QueueFrame* caller = currentQueueFrame();
  async([this, &block, &completion, caller] {
    {
      ScopedQueueFrame frame(this, caller);
      try {
        block();
      } catch (...) {
        completion.error = std::current_exception();
      }
    }
    std::lock_guard lock(completion.mutex);
    completion.finished = true;
    completion.done.notify_all();
  });
  std::unique_lock lock(completion.mutex);
  completion.done.wait(lock, [&] { return completion.finished; });
  if (completion.error) std::rethrow_exception(completion.error);
}

bool MainQueue::wouldRunNext() const {
  // The thread first: running_ is the main thread's.
  if (!cachedIsMainThread() || running_ > 0) return false;
  {
    std::lock_guard lock(mutex_);
    if (head_ != blocks_.size()) return false;
  }
  return RunLoop::main()->isRunningWithSource(*source_);
}

void MainQueue::markRanAtOnce() { source_->signal(); }

bool MainQueue::isCurrent() const { return cachedIsMainThread(); }

}  // namespace platform
