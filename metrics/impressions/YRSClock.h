// The clock every timestamp of the impressions library comes from: monotonic nanoseconds for ages
// and wall-clock microseconds for the times that are sent.
//
// Threads: the system clock holds no state and may be used from any thread; a clock of a test's
// own must be as safe as the logger that uses it (its operations run under the logger's lock).
#pragma once

#include <cstdint>
#include <memory>

class YRSClock {
 public:
  virtual ~YRSClock() = default;
  // Nanoseconds on a monotonic clock that does not follow changes of the wall clock.
  virtual std::int64_t nsecSinceFixedPoint() const = 0;
  // Microseconds since 1970 by the wall clock.
  virtual std::int64_t usecSinceEpoch() const = 0;
};

class YRSSystemClock final : public YRSClock {
 public:
  // The one instance, made on first use.
  static const std::shared_ptr<YRSSystemClock>& sharedInstance();

  std::int64_t nsecSinceFixedPoint() const override;
  // A failing time-of-day call is logged and is an assertion failure.
  std::int64_t usecSinceEpoch() const override;
};
