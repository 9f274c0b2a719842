// The system clock: the monotonic clock as media time, the time of day for wall-clock times.
#include "metrics/impressions/YRSClock.h"

#include <sys/time.h>

#include <cerrno>
#include <ctime>

#include "fetcher/NFKLogger.h"
#include "platform/base/assert.h"
#include "platform/base/format.h"

const std::shared_ptr<YRSSystemClock>& YRSSystemClock::sharedInstance() {
  // Never destroyed: impressions may be logged on any thread, also while the program exits.
  static const auto* clock = new std::shared_ptr<YRSSystemClock>(std::make_shared<YRSSystemClock>());
  return *clock;
}

std::int64_t YRSSystemClock::nsecSinceFixedPoint() const {
  // Media time is seconds since an arbitrary fixed point as a double; nanoseconds are truncated
  // from it.
  timespec now{};
  PLATFORM_ASSERT(::clock_gettime(CLOCK_MONOTONIC, &now) == 0, "the monotonic clock cannot be read");
  const double mediaTime = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  return static_cast<std::int64_t>(mediaTime * 1e9);
}

std::int64_t YRSSystemClock::usecSinceEpoch() const {
  timeval now{};
  if (::gettimeofday(&now, nullptr) != 0) {
    const int error = errno;
    NFKLogger::sharedLogger()->logFuncError("-[YRSSystemClock usecSinceEpoch]", "gettimeofday error; errno: %d", error);
    platform::assertionFailed({__func__, __FILE__, __LINE__},
                              platform::format("gettimeofday error; errno: %d", error).value_or("gettimeofday error"));
  }
  return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
}
