// A gate that holds a server handler or a queue's block until the test opens it (or 20 s pass, so
// that a failing test cannot hang). Any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testserver {

class Gate {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    opened_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

}  // namespace testserver
