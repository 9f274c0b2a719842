// Dispatch queues: the main queue, which runs its blocks on the main thread when the main run loop
// turns; serial queues, which run one block at a time in FIFO order on worker threads; and
// concurrent queues, whose blocks may run in parallel.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/base/executor.h"

namespace platform {

// The global concurrent queues, one per quality of service. All share one bounded pool of worker
// threads; the quality of service names the queue and does not change thread priorities.
enum class QualityOfService { UserInteractive, UserInitiated, Default, Utility, Background };

class DispatchQueue : public Executor, public std::enable_shared_from_this<DispatchQueue> {
 public:
  enum class Kind { Main, Serial, Concurrent };

  // The queue of the main thread. Its blocks run in FIFO order, on the main thread, only while the
  // main run loop turns in one of its common modes.
  static const std::shared_ptr<DispatchQueue>& main();
  static std::shared_ptr<DispatchQueue> global(QualityOfService qos = QualityOfService::Default);
  static std::shared_ptr<DispatchQueue> makeSerial(std::string label);
  static std::shared_ptr<DispatchQueue> makeConcurrent(std::string label);

  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;

  const std::string& label() const { return label_; }
  Kind kind() const { return kind_; }

  // Queues `block` and returns at once. Pending blocks keep their queue alive. A block that throws on
  // a worker thread ends the process, like any uncaught exception.
  void async(std::function<void()> block) override = 0;

  // Runs `block` on the queue and returns when it has run; an exception it throws reaches the caller.
  // On a serial or concurrent queue the block runs on the calling thread once its turn comes; on the
  // main queue it runs on the main thread while the main run loop turns. Waiting for a queue that the
  // calling code itself holds would never end, so these are assertions: sync onto the main queue from
  // the main thread, and sync onto a serial queue from a block running on it (directly, or through a
  // chain of sync() calls, also across the main queue).
  virtual void sync(const std::function<void()>& block) = 0;

  // On a concurrent queue made with makeConcurrent: waits for the blocks queued before it to finish,
  // runs alone, and only then lets later blocks start. Elsewhere the same as async().
  virtual void barrierAsync(std::function<void()> block) = 0;

  // Queues `block` after `seconds` (measured on the monotonic clock). Blocks given the same delay
  // are queued in the order of these calls.
  void asyncAfter(double seconds, std::function<void()> block);

  // Whether the calling code runs on this queue: inside one of its blocks, or inside a sync() made
  // from one. For the main queue: whether the caller is the main thread.
  virtual bool isCurrent() const = 0;

 protected:
  DispatchQueue(std::string label, Kind kind) : label_(std::move(label)), kind_(kind) {}

 private:
  const std::string label_;
  const Kind kind_;
};

}  // namespace platform
