// The calendar fields that the RFC 3339 date-time values hold: year to second, each of which may
// be undefined, and optionally the time zone of the calendar they are meant in.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "platform/base/calendar.h"
#include "platform/base/date.h"
#include "platform/base/time_zone.h"

// The marker of a field that holds no value.
inline constexpr std::int64_t kJRCRUndefinedDateComponent = std::numeric_limits<std::int64_t>::max();

struct JRCRDateComponents {
  std::int64_t year = kJRCRUndefinedDateComponent;
  std::int64_t month = kJRCRUndefinedDateComponent;
  std::int64_t day = kJRCRUndefinedDateComponent;
  std::int64_t hour = kJRCRUndefinedDateComponent;
  std::int64_t minute = kJRCRUndefinedDateComponent;
  std::int64_t second = kJRCRUndefinedDateComponent;
  // The zone of the calendar the fields are meant in; nothing when they carry no calendar.
  std::optional<platform::TimeZone> timeZone;

  // The six fields of a date in a calendar.
  static JRCRDateComponents fromDate(platform::Date date, const platform::Calendar& calendar);

  // The instant of the fields in `calendar`. Undefined fields count as their lowest value (year 1,
  // month 1, day 1, 00:00:00); fields out of range carry over. Nothing when a field does not fit
  // the calendar's range or the calendar cannot place the date.
  std::optional<platform::Date> dateInCalendar(const platform::Calendar& calendar) const;

  // Equal fields (the zone is not compared).
  bool operator==(const JRCRDateComponents& other) const {
    return year == other.year && month == other.month && day == other.day && hour == other.hour &&
           minute == other.minute && second == other.second;
  }
};
