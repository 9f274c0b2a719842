#include "platform/base/date.h"

#include "platform/base/settings.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace platform {
namespace {

std::shared_ptr<Clock> defaultClock() {
  if (auto seconds = fixedTimeSetting()) return std::make_shared<ManualClock>(Date::fromSecondsSince1970(*seconds));
  return std::make_shared<SystemClock>();
}

// The process's clock. Date::now() reads `active` without a lock; a replaced clock stays alive
// (in `installed`) so a reader that loaded it just before the swap never touches a freed one.
// Clocks are replaced only by tests and the demo, so the list stays small.
struct ClockSlot {
  std::mutex mutex;
  const std::shared_ptr<Clock> fallback = defaultClock();
  std::shared_ptr<Clock> current = fallback;
  std::vector<std::shared_ptr<Clock>> installed{fallback};
  std::atomic<Clock*> active{current.get()};
};

ClockSlot& clockSlot() {
  // Never destroyed: every thread reads the time, also while the program exits.
  static auto* slot = new ClockSlot;
  return *slot;
}

}  // namespace

Date Date::now() { return clockSlot().active.load(std::memory_order_acquire)->now(); }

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
  auto& slot = clockSlot();
  std::lock_guard lock(slot.mutex);
  return slot.current;
}

void setCurrentClock(std::shared_ptr<Clock> clock) {
  auto& slot = clockSlot();
  std::lock_guard lock(slot.mutex);
  slot.current = clock ? std::move(clock) : slot.fallback;
  if (std::find(slot.installed.begin(), slot.installed.end(), slot.current) == slot.installed.end())
    slot.installed.push_back(slot.current);
  slot.active.store(slot.current.get(), std::memory_order_release);
}

}  // namespace platform
