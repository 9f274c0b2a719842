/*
 * Each thread's innermost frame lives in a thread_local pointer. ScopedQueueFrame saves the old
 * pointer and puts it back on destruction, so frames must be destroyed in the reverse order of
 * their creation.
 */
#include "platform/dispatch/queue_frame.h"

namespace platform {
namespace {

thread_local const QueueFrame* innermostFrame = nullptr;

}  // namespace

const QueueFrame* currentQueueFrame() { return innermostFrame; }

bool queueFrameChainContains(const DispatchQueue* queue) {
  for (const QueueFrame* frame = innermostFrame; frame != nullptr; frame = frame->parent)
    if (frame->queue == queue) return true;
  return false;
}

ScopedQueueFrame::ScopedQueueFrame(const DispatchQueue* queue, const QueueFrame* parent)
    : frame_{queue, parent}, previous_(innermostFrame) {
  innermostFrame = &frame_;
}

ScopedQueueFrame::~ScopedQueueFrame() { innermostFrame = previous_; }

}  // namespace platform
