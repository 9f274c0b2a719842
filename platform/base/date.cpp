#include "platform/base/date.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace platform {
namespace {

std::shared_ptr<Clock> defaultClock() {
  if (const char* fixed = std::getenv("VELL_FIXED_TIME")) {
    char* end = nullptr;
    double seconds = std::strtod(fixed, &end);
    if (end != fixed && *end == '\0' && std::isfinite(seconds))
      return std::make_shared<ManualClock>(Date::fromSecondsSince1970(seconds));
  }
  return std::make_shared<SystemClock>();
}

std::mutex& clockMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<Clock>& clockSlot() {
  static std::shared_ptr<Clock> clock = defaultClock();
  return clock;
}

}  // namespace

Date Date::now() { return currentClock()->now(); }

std::string Date::description() const {
  // Years 0001 to 9999 print; anything outside (or not a number) is clamped to that range, since
  // converting a huge double to time_t would be undefined.
  constexpr double kFirst = -62135596800.0, kLast = 253402300799.0;
  double seconds = std::isnan(seconds_) ? 0.0 : std::clamp(std::floor(seconds_), kFirst, kLast);
  std::time_t whole = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&whole, &parts);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d +0000", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

Date SystemClock::now() const {
  using namespace std::chrono;
  auto since = system_clock::now().time_since_epoch();
  return Date::fromSecondsSince1970(duration_cast<duration<double>>(since).count());
}

Date ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void ManualClock::set(Date date) {
  std::lock_guard lock(mutex_);
  now_ = date;
}

void ManualClock::advance(double seconds) {
  std::lock_guard lock(mutex_);
  now_ = now_.addingSeconds(seconds);
}

std::shared_ptr<Clock> currentClock() {
  std::lock_guard lock(clockMutex());
  return clockSlot();
}

void setCurrentClock(std::shared_ptr<Clock> clock) {
  std::lock_guard lock(clockMutex());
  clockSlot() = clock ? std::move(clock) : defaultClock();
}

}  // namespace platform
