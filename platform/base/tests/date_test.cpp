#include "platform/base/date.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace platform {
namespace {

TEST(DateTest, DescriptionInUtcWholeSeconds) {
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "1970-01-01 00:00:00 +0000"},
      {-0.25, "1969-12-31 23:59:59 +0000"},
      {1700000000.9, "2023-11-14 22:13:20 +0000"},
      // Out of range values are clamped instead of overflowing time_t.
      {1e300, "9999-12-31 23:59:59 +0000"},
      {-1e300, "0001-01-01 00:00:00 +0000"},
      {std::numeric_limits<double>::infinity(), "9999-12-31 23:59:59 +0000"},
      {std::nan(""), "1970-01-01 00:00:00 +0000"},
  };
  for (const auto& c : cases) EXPECT_EQ(Date::fromSecondsSince1970(c.seconds).description(), c.text) << c.seconds;
}

TEST(DateTest, ManualClockDrivesNow) {
  auto clock = std::make_shared<ManualClock>(Date::fromSecondsSince1970(100));
  setCurrentClock(clock);
  EXPECT_EQ(Date::now().secondsSince1970(), 100);
  clock->advance(2.5);
  EXPECT_EQ(Date::now().secondsSince1970(), 102.5);
  setCurrentClock(nullptr);
  EXPECT_GT(Date::now().secondsSince1970(), 1.6e9);
}

TEST(DateTest, ReplacingTheClockIsSafeWhileOtherThreadsReadIt) {
  std::atomic<bool> stop{false};
  std::atomic<bool> sawOnlyKnownTimes{true};
  std::thread reader([&] {
    while (!stop.load()) {
      double seconds = Date::now().secondsSince1970();
      // A replaced clock that was freed under the reader would read garbage (or fail under ASan).
      if (!(seconds == 7 || seconds > 1.6e9)) sawOnlyKnownTimes = false;
    }
  });
  for (int i = 0; i < 2000; ++i) {
    // Only the process holds each clock once it is replaced.
    setCurrentClock(std::make_shared<ManualClock>(Date::fromSecondsSince1970(7)));
    setCurrentClock(nullptr);
  }
  stop = true;
  reader.join();
  EXPECT_TRUE(sawOnlyKnownTimes);
  EXPECT_GT(Date::now().secondsSince1970(), 1.6e9);
}

}  // namespace
}  // namespace platform
