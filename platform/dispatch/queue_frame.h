// Which queues the calling code runs on: each thread keeps a chain of frames, one per queue whose
// block it runs, linked to the frame the block runs on behalf of. A synchronous call links the
// callee's frame to the caller's, also across threads, so the chain holds every queue the calling
// code holds, directly or through callers waiting in sync().
#pragma once

namespace platform {

class DispatchQueue;

struct QueueFrame {
  const DispatchQueue* queue;
  const QueueFrame* parent;
};

// The innermost frame of the calling thread, or nullptr outside any queue's block.
const QueueFrame* currentQueueFrame();

// Whether `queue` is in the calling code's chain of frames.
bool queueFrameChainContains(const DispatchQueue* queue);

// Makes a frame for `queue` the calling thread's innermost while alive.
class ScopedQueueFrame {
 public:
  ScopedQueueFrame(const DispatchQueue* queue, const QueueFrame* parent);
  ~ScopedQueueFrame();
  ScopedQueueFrame(const ScopedQueueFrame&) = delete;
  ScopedQueueFrame& operator=(const ScopedQueueFrame&) = delete;

 private:
  QueueFrame frame_;
  const QueueFrame* previous_;
};

}  // namespace platform
