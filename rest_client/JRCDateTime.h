// RFC 3339 date-times of the older JSON-RPC client: the value in its own local time, with the
// offset of that time from UTC in seconds (or none), a flag for values given in UTC, and
// optionally the time zone they were made in. Made by a factory, then only read (apart from
// setHasTime and setTimeZone); safe to share between threads.
//
// The text shows the stored fields as they are, then "Z" for UTC, "+hh:mm" or "-hh:mm" for an
// offset, and "-00:00" when the offset is unknown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/calendar.h"
#include "platform/base/date.h"
#include "platform/base/time_zone.h"
#include "rest_client/JRCRDateComponents.h"

class JRCDateTime {
  struct Passkey {};

 public:
  // Reads as much of the text as it can: no zone or "Z" means UTC, "-00:00" an unknown offset.
  // nullptr for a text that JRCRReadRFC3339 refuses.
  static std::shared_ptr<JRCDateTime> dateTimeWithRFC3339String(std::string_view text);
  // The fields of the instant in `timeZone` (the device's zone when nothing), with the zone's
  // offset at that instant (unknown when nothing) and the zone kept.
  static std::shared_ptr<JRCDateTime> dateTimeWithDate(platform::Date date,
                                                       const std::optional<platform::TimeZone>& timeZone);
  // The calendar day of the instant in the device's zone, without time.
  static std::shared_ptr<JRCDateTime> dateTimeForAllDayWithDate(platform::Date date);
  // The instant of the fields in the device's zone, then as dateTimeWithDate with the fields' zone;
  // nullptr when the fields name no instant.
  static std::shared_ptr<JRCDateTime> dateTimeWithDateComponents(const JRCRDateComponents& components);

  // The Gregorian calendar of a zone (of the device's zone at first use for nothing), made once per
  // zone and kept for the process.
  static platform::Calendar calendarForTimeZone(const std::optional<platform::TimeZone>& timeZone);

  JRCDateTime(Passkey, JRCRDateComponents components, std::int64_t milliseconds, std::int64_t offsetSeconds,
              bool universalTime, std::optional<platform::TimeZone> timeZone);
  JRCDateTime(const JRCDateTime&) = delete;
  JRCDateTime& operator=(const JRCDateTime&) = delete;

  JRCRDateComponents dateComponents() const;
  std::int64_t milliseconds() const;
  // kJRCRUndefinedDateComponent when the offset is unknown.
  std::int64_t offsetSeconds() const;
  bool isUniversalTime() const;

  // The stored zone; else "Universal" for a UTC value; else nothing when the offset is unknown;
  // else a fixed zone at the offset.
  std::optional<platform::TimeZone> timeZone() const;
  // Keeps the zone and takes its offset at the value's instant (unknown for nothing).
  void setTimeZone(const std::optional<platform::TimeZone>& timeZone);
  // calendarForTimeZone(timeZone()).
  platform::Calendar calendar() const;

  // Whether hour and minute are both defined. Adding the time sets 00:00:00.000, removing it drops
  // the zone; both make the offset unknown and the value no longer UTC.
  bool hasTime() const;
  void setHasTime(bool hasTime);

  // The instant of the fields in the value's calendar plus the milliseconds, or noon UTC of a
  // date-only value; nothing when the fields are beyond the calendar's range.
  std::optional<platform::Date> date() const;
  std::string RFC3339String() const;
  std::string stringValue() const { return RFC3339String(); }

  // Equal fields, zones (both absent or equal), offsets, UTC flags and milliseconds.
  bool isEqual(const JRCDateTime& other) const;
  bool operator==(const JRCDateTime& other) const { return isEqual(other); }
  std::size_t hash() const;
  // "JRCDateTime 0x...: {<text>}"
  std::string description() const;

 private:
  std::optional<platform::TimeZone> timeZoneLocked() const;
  std::optional<platform::Date> computeDate() const;
  std::string computeText() const;
  bool hasTimeLocked() const;

  mutable std::mutex mutex_;
  JRCRDateComponents components_;
  std::int64_t milliseconds_ = 0;
  std::int64_t offsetSeconds_ = kJRCRUndefinedDateComponent;
  bool universalTime_ = false;
  std::optional<platform::TimeZone> timeZone_;
  // Computed on first use; dropped when the value changes.
  mutable std::optional<std::optional<platform::Date>> cachedDate_;
  mutable std::optional<std::string> cachedText_;
};
