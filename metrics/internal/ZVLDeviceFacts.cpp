#include "metrics/internal/ZVLDeviceFacts.h"

#include <time.h>

#include <unicode/locid.h>

#include "platform/base/bundle.h"
#include "platform/base/device.h"

// The facts are never destroyed: the event-log queue describes the client on its own thread, also
// while the program exits.
const std::string& ZVLDeviceModel() {
  static const auto* model = new std::string(platform::deviceMachine().value_or(""));
  return *model;
}

std::int64_t SystemBootTimeMillis() {
  // The boot time is now on the wall clock less the time since boot (suspended time included).
  timespec wall{}, sinceBoot{};
  if (::clock_gettime(CLOCK_REALTIME, &wall) != 0 || ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0) return 0;
  const std::int64_t wallMillis = std::int64_t{wall.tv_sec} * 1000 + wall.tv_nsec / 1000000;
  const std::int64_t upMillis = std::int64_t{sinceBoot.tv_sec} * 1000 + sinceBoot.tv_nsec / 1000000;
  return wallMillis - upMillis;
}

const std::string& ZVLOperatingSystemVersion() {
  static const auto* version = new std::string(platform::systemVersion());
  return *version;
}

const std::string& ZVLLocaleCountryCode() {
  static const auto* country = new std::string(icu::Locale::getDefault().getCountry());
  return *country;
}

const std::string& ZVLPreferredLanguageCode() {
  static const auto* language = [] {
    const std::vector<std::string> localizations = platform::Bundle::mainBundle()->preferredLocalizations();
    return new std::string(localizations.empty() ? std::string("en") : localizations.front());
  }();
  return *language;
}
