// Time zones (ICU's rules): UTC, the local zone, zones by identifier and fixed offsets.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/date.h"

namespace platform {

// An immutable time zone; copies share the same rules and may be used from any thread.
class TimeZone {
 public:
  // "UTC", zero offset.
  static TimeZone utc();

  // The process's zone: the zone named by the environment variable TZ (with or without a leading
  // ':'), else the system's (/etc/localtime), else UTC. Read again whenever TZ changes.
  static TimeZone local();

  // A zone by its identifier ("Europe/Paris", "America/New_York", "UTC", "GMT", "Universal",
  // "GMT+01:00"); nullopt for an identifier ICU does not know.
  static std::optional<TimeZone> named(std::string_view identifier);

  // A zone at a fixed offset from UTC, named "GMT+hhmm" ("GMT" for 0); nullopt beyond 18 hours.
  static std::optional<TimeZone> forSecondsFromGMT(int seconds);

  const std::string& identifier() const;

  // The offset from UTC at the date, daylight saving time included: +3600 for Paris in winter.
  int secondsFromGMT(Date date) const;

  // Same identifier and same rules.
  bool operator==(const TimeZone& other) const;

  struct Impl;

 private:
  explicit TimeZone(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  friend const Impl& timeZoneImpl(const TimeZone& zone);

  std::shared_ptr<const Impl> impl_;
};

}  // namespace platform
