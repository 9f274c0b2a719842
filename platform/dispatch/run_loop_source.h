// A run-loop source that is signalled from any thread and performs its work on the thread of a run
// loop it was added to, the next time that loop turns in one of the source's modes.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class RunLoop;

class RunLoopSource {
  struct Passkey {};

 public:
  // `perform` runs once per signal (signals that arrive before it runs merge into one). Sources of
  // lower `order` run first within a turn; equal orders run in the order they were added.
  static std::shared_ptr<RunLoopSource> make(std::function<void()> perform, int order = 0);
  RunLoopSource(Passkey, std::function<void()> perform, int order);
  RunLoopSource(const RunLoopSource&) = delete;
  RunLoopSource& operator=(const RunLoopSource&) = delete;

  // Marks the source ready and wakes the run loops it is in. Any thread.
  void signal();
  bool isSignalled() const { return signalled_.load(); }

  // Removes the source from every run loop; it never performs again (a perform already running ends
  // normally). Any thread.
  void invalidate();
  bool isValid() const { return valid_.load(); }

  int order() const { return order_; }

 private:
  friend class RunLoop;
  // Clears the signal; true when it was set and the source is still valid.
  bool takeSignal();
  void perform() { perform_(); }
  void attach(const std::shared_ptr<RunLoop>& loop);

  const std::function<void()> perform_;
  const int order_;
  std::atomic<bool> signalled_{false};
  std::atomic<bool> valid_{true};
  std::mutex mutex_;
  std::vector<std::weak_ptr<RunLoop>> loops_;
};

}  // namespace platform
