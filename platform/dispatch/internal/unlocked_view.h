// A value guarded by a lock, with a copy that readers may take without the lock.
//
// What it buys: a run loop's pass asks on every turn whether blocks are queued and whether a source
// or descriptor it listed was removed meanwhile; the answer is almost always "no", and reading this
// copy answers it without taking the loop's mutex, which other threads hold while they queue work:
// one atomic load instead of a lock and unlock, several times per turn of the main loop.
//
// Thread rules: set() and increment() only with the guarding lock held, so writers never race each
// other; get() from any thread. A reader without the lock sees a value that was true at some
// moment, and must take the lock before it acts on a "changed" answer.
#pragma once

#include <atomic>

namespace platform::detail {

template <class T>
class UnlockedView {
 public:
  UnlockedView() = default;
  explicit UnlockedView(T value) : value_(value) {}

  // With the guarding lock held.
  void set(T value) { value_.store(value); }
  void increment() { value_.store(value_.load() + 1); }

  // Any thread.
  T get() const { return value_.load(); }

 private:
  std::atomic<T> value_{};
};

}  // namespace platform::detail
