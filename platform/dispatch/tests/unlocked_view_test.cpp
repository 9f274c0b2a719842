/*
 * Checks UnlockedView: one thread reads the counter without the lock while four writers increment
 * it under a mutex, and must never see it go down; a second test checks that get() returns the
 * last set() value, starting from zero.
 */
#include "platform/dispatch/internal/unlocked_view.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::detail {
namespace {

TEST(UnlockedView, ReadersWithoutTheLockSeeEveryIncrementInOrder) {
  constexpr int kWriters = 4, kEach = 2000;
  std::mutex mutex;
  UnlockedView<std::uint64_t> count;
  std::atomic<bool> done{false};
  bool wentBack = false;
  std::thread reader([&] {
    std::uint64_t last = 0;
    while (!done.load()) {
      std::uint64_t now = count.get();
      // Sticky: one backward step anywhere fails the test.
      wentBack = wentBack || now < last;
      last = now;
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        std::lock_guard lock(mutex);
        count.increment();
      }
    });
  for (auto& writer : writers) writer.join();
  done.store(true);
  reader.join();
  EXPECT_FALSE(wentBack);
  // Four writers times 2000 increments each gives 8000.
  EXPECT_EQ(count.get(), static_cast<std::uint64_t>(kWriters * kEach));
}

TEST(UnlockedView, HoldsWhatWasSetLast) {
  UnlockedView<std::size_t> size;
  EXPECT_EQ(size.get(), 0u);
  size.set(7);
  EXPECT_EQ(size.get(), 7u);
  size.set(0);
  EXPECT_EQ(size.get(), 0u);
}

}  // namespace
}  // namespace platform::detail
