// The lock a message takes while it makes an empty child for concurrent readers: one byte where a
// std::mutex takes forty. Every parsed sub-message carries one, so its size counts in a long run
// of repeated sub-messages, while the lock itself is taken only on the first read of an unset
// sub-message, repeated field or message extension.
//
// Any thread may lock and unlock it; a waiting thread sleeps on the byte (C++20 atomic wait)
// rather than spinning. Not recursive: the holder must not lock it again.
#pragma once

#include <atomic>
#include <cstdint>

class PBAutocreationLock {
 public:
  PBAutocreationLock() = default;
  PBAutocreationLock(const PBAutocreationLock&) = delete;
  PBAutocreationLock& operator=(const PBAutocreationLock&) = delete;

  void lock() {
    while (locked_.exchange(1, std::memory_order_acquire) != 0) locked_.wait(1, std::memory_order_relaxed);
  }
  void unlock() {
    locked_.store(0, std::memory_order_release);
    locked_.notify_one();
  }

 private:
  std::atomic<std::uint8_t> locked_{0};
};
