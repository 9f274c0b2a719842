// Points in time as seconds since 1970-01-01 00:00:00 UTC, and the injectable clock that says "now".
#pragma once

#include <compare>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

class Date {
 public:
  constexpr Date() = default;
  static constexpr Date fromSecondsSince1970(double seconds) { return Date(seconds); }
  static constexpr Date fromMillisecondsSince1970(double ms) { return Date(ms / 1000.0); }

  // The current time of the process's clock.
  static Date now();

  constexpr double secondsSince1970() const { return seconds_; }
  constexpr double millisecondsSince1970() const { return seconds_ * 1000.0; }
  constexpr double secondsSince(Date other) const { return seconds_ - other.seconds_; }
  constexpr Date addingSeconds(double seconds) const { return Date(seconds_ + seconds); }

  constexpr auto operator<=>(const Date&) const = default;

  // "yyyy-MM-dd HH:mm:ss +0000" in UTC, whole seconds.
  std::string description() const;

 private:
  constexpr explicit Date(double seconds) : seconds_(seconds) {}
  double seconds_ = 0;
};

// The source of "now". Tests and the demo replace the process's clock.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date now() const = 0;
};

class SystemClock final : public Clock {
 public:
  Date now() const override;
};

// A clock that stands still until it is set or advanced; safe to share between threads.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(Date start = Date()) : now_(start) {}
  Date now() const override;
  void set(Date date);
  void advance(double seconds);

 private:
  mutable std::mutex mutex_;
  Date now_;
};

// The process's clock: the system clock, or a fixed clock when the environment variable
// VELL_FIXED_TIME holds seconds since 1970.
std::shared_ptr<Clock> currentClock();
// Replaces the process's clock; nullptr restores the default.
void setCurrentClock(std::shared_ptr<Clock> clock);

}  // namespace platform
