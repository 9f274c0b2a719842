// RFC 3339 date-times of the REST client's objects: a value in UTC with the offset, in minutes, of
// the local time it was written in. Made by one of the factories, then only read (apart from
// setHasTime); safe to share between threads.
//
//   JRCRDateTime::dateTimeWithRFC3339String("2015-07-01T10:20:30.5-07:00")->RFC3339String()
//     == "2015-07-01T10:20:30.500-07:00"
//
// The text is year-month-day, and when the value has a time "T", hours, minutes, seconds, a
// fraction of three digits when the milliseconds are not 0, and the zone ("Z" without an offset,
// else "+hh:mm" or "-hh:mm" with the date and time shown at that offset). A date-only value stands
// for noon UTC of its day.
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
#include "rest_client/JRCRDateComponents.h"

class JRCRDateTime {
  struct Passkey {};

 public:
  // Reads as much of the text as it can (see JRCRReadRFC3339). An offset after a single "+" or "-"
  // is kept and the fields are moved to UTC; "Z", "z" or anything else means UTC. nullptr for a
  // text that cannot be written back as RFC 3339 (a field out of range, an exponent in the
  // seconds, an offset beyond 23:59): what is written is always RFC 3339.
  static std::shared_ptr<JRCRDateTime> dateTimeWithRFC3339String(std::string_view text);
  // The instant of such a text, as date() of the value read from it answers; nothing for a text
  // that is refused. Builds no value, for readers that only want the instant.
  static std::optional<platform::Date> dateWithRFC3339String(std::string_view text);
  // The UTC fields and milliseconds of the instant, without offset (written with "Z").
  static std::shared_ptr<JRCRDateTime> dateTimeWithDate(platform::Date date);
  // The same, written as the local time at the offset.
  static std::shared_ptr<JRCRDateTime> dateTimeWithDate(platform::Date date, std::int64_t offsetMinutes);
  // The UTC calendar day of the instant, without time.
  static std::shared_ptr<JRCRDateTime> dateTimeForAllDayWithDate(platform::Date date);
  // The instant of the fields in their own zone (UTC when they carry none), as dateTimeWithDate;
  // nullptr when the fields name no instant.
  static std::shared_ptr<JRCRDateTime> dateTimeWithDateComponents(const JRCRDateComponents& components);

  // A Gregorian calendar in the zone "Universal" (UTC).
  static platform::Calendar calendar();

  JRCRDateTime(Passkey, JRCRDateComponents components, std::int64_t milliseconds,
               std::optional<std::int64_t> offsetMinutes);
  JRCRDateTime(const JRCRDateTime&) = delete;
  JRCRDateTime& operator=(const JRCRDateTime&) = delete;

  // The value in UTC, year to second.
  JRCRDateComponents dateComponents() const;
  std::int64_t milliseconds() const;
  // The offset from UTC of the local time the value was written in; nothing for UTC.
  std::optional<std::int64_t> offsetMinutes() const;

  // Whether hour and minute are both defined. Adding the time sets 00:00:00.000; removing it leaves
  // the date and the offset.
  bool hasTime() const;
  void setHasTime(bool hasTime);

  // The instant: the UTC fields plus the milliseconds, or noon UTC of a date-only value. Nothing
  // when the fields are beyond the calendar's range.
  std::optional<platform::Date> date() const;
  std::string RFC3339String() const;
  std::string stringValue() const { return RFC3339String(); }

  // Equal fields, offsets and milliseconds.
  bool isEqual(const JRCRDateTime& other) const;
  bool operator==(const JRCRDateTime& other) const { return isEqual(other); }
  // The hash of the instant.
  std::size_t hash() const;
  // "JRCRDateTime 0x...: {<text>}"
  std::string description() const;

 private:
  // The UTC fields, milliseconds and offset of an RFC 3339 text.
  struct Fields {
    JRCRDateComponents components;
    std::int64_t milliseconds = 0;
    std::optional<std::int64_t> offsetMinutes;
  };
  static std::optional<Fields> fieldsOfRFC3339String(std::string_view text);
  static std::optional<platform::Date> dateOfFields(const JRCRDateComponents& components, std::int64_t milliseconds);

  std::optional<platform::Date> computeDate() const;
  std::string computeText() const;

  mutable std::mutex mutex_;
  JRCRDateComponents components_;
  std::int64_t milliseconds_ = 0;
  std::optional<std::int64_t> offsetMinutes_;
  // Computed on first use; dropped when setHasTime changes the value.
  mutable std::optional<std::optional<platform::Date>> cachedDate_;
  mutable std::optional<std::string> cachedText_;
};
