/*
 * Builds and hands out dispatch queues: main() wraps the main queue's instance, global() picks one
 * of five concurrent work queues made once and shared by every caller, and the make functions
 * create new work queues. asyncAfter() sends a block through the delay thread, which later queues
 * it here with async().
 */
#include "platform/dispatch/dispatch_queue.h"

#include <array>

#include "platform/base/assert.h"
#include "platform/dispatch/delayed_blocks.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/work_queue.h"

namespace platform {

const std::shared_ptr<DispatchQueue>& DispatchQueue::main() {
  // Never destroyed, like the main queue itself: callers on any thread get a reference, no copy.
  static const auto* queue = new std::shared_ptr<DispatchQueue>(MainQueue::instance());
  return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global(QualityOfService qos) {
  // Made on first use and never destroyed; indexed by the enum's order, so Default (2) yields
  // "global.default".
  static const auto* queues = new std::array<std::shared_ptr<WorkQueue>, 5>{
      WorkQueue::make("global.user-interactive", Kind::Concurrent, false),
      WorkQueue::make("global.user-initiated", Kind::Concurrent, false),
      WorkQueue::make("global.default", Kind::Concurrent, false),
      WorkQueue::make("global.utility", Kind::Concurrent, false),
      WorkQueue::make("global.background", Kind::Concurrent, false),
  };
  const auto index = static_cast<std::size_t>(qos);
  // Catches a value cast from outside the five enumerators.
  PLATFORM_ASSERT(index < queues->size(), "Unknown quality of service.");
  return (*queues)[index];
}

std::shared_ptr<DispatchQueue> DispatchQueue::makeSerial(std::string label) {
  return WorkQueue::make(std::move(label), Kind::Serial, true);
}

std::shared_ptr<DispatchQueue> DispatchQueue::makeConcurrent(std::string label) {
  return WorkQueue::make(std::move(label), Kind::Concurrent, true);
}

void DispatchQueue::asyncAfter(double seconds, std::function<void()> block) {
  PLATFORM_ASSERT(block != nullptr, "The block must not be empty.");
  // The captured shared_from_this() keeps the queue alive until the delay ends, so the queue must
  // already be owned by a shared_ptr.
  runAfterDelay(seconds, [queue = shared_from_this(), block = std::move(block)]() mutable {
    queue->async(std::move(block));
  });
}

}  // namespace platform
