// Gregorian calendar arithmetic in a time zone (ICU): the fields of a date, dates from fields,
// starts of days, adding calendar units, days between dates and comparison at a unit's
// granularity.
//
// The calendar is proleptic Gregorian, as ISO 8601 and RFC 3339 count: Gregorian rules also
// before 1582, and years counted astronomically (year 0 is 1 BC, -1 is 2 BC).
#pragma once

#include <compare>
#include <cstdint>
#include <optional>

#include "platform/base/date.h"
#include "platform/base/time_zone.h"

namespace platform {

enum class CalendarUnit { kYear, kMonth, kDay, kHour, kMinute, kSecond };

struct DateComponents {
  int year = 1970;
  int month = 1;  // 1 ... 12
  int day = 1;    // 1 ... 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int nanosecond = 0;  // 0 ... 999999999
  // Filled in by Calendar::components; Calendar::date ignores them.
  int weekday = 0;    // 1 Sunday ... 7 Saturday
  int dayOfYear = 0;  // 1 ... 366

  int millisecond() const { return nanosecond / 1000000; }
  bool operator==(const DateComponents&) const = default;
};

class Calendar {
 public:
  explicit Calendar(TimeZone zone) : zone_(std::move(zone)) {}
  // A calendar in the local time zone (TimeZone::local()).
  static Calendar local() { return Calendar(TimeZone::local()); }

  const TimeZone& timeZone() const { return zone_; }

  // The fields of the date in the calendar's zone. Sub-second parts round to the millisecond
  // when the double holding the date is within a rounding error of one, else floor, so negative
  // dates count back: -0.25 s is 1969-12-31 23:59:59.750 UTC. NaN counts as 0, and dates beyond
  // about 5.8 million years from 1970 as the last date ICU supports.
  DateComponents components(Date date) const;

  // The date of the fields in the calendar's zone (weekday and day of year are ignored). Fields
  // out of range carry over: month 13 is January of the next year, day 0 the last day of the
  // month before. A local time skipped by a daylight-saving change counts in the offset before
  // the change (02:30 on a spring-forward day is 03:30). Nullopt when ICU cannot place the date.
  std::optional<Date> date(const DateComponents& components) const;

  // The first moment of the date's calendar day (00:00, or the first time that exists).
  Date startOfDay(Date date) const;

  // The date moved by whole calendar units. Years, months and days keep the time of day (a day
  // may be 23 or 25 hours long) and clamp the day to the month's end (31 January plus one month
  // is 28 or 29 February); hours, minutes and seconds are fixed spans of time. Nullopt when the
  // amount or result is beyond ICU's range.
  std::optional<Date> adding(CalendarUnit unit, std::int64_t amount, Date date) const;

  // The number of whole days from `from` to `to` (negative when `to` is earlier): days of the
  // calendar that fit between them, so 23:00 to 01:00 the next day is 0.
  std::int64_t wholeDaysBetween(Date from, Date to) const;

  // The number of day boundaries between the calendar days of the two dates: 23:00 to 01:00 the
  // next day is 1.
  std::int64_t calendarDaysBetween(Date from, Date to) const;

  // Compares the dates by their fields down to `unit` (kDay: same year, month and day are
  // equivalent).
  std::weak_ordering compare(Date a, Date b, CalendarUnit unit) const;
  bool isSameDay(Date a, Date b) const { return compare(a, b, CalendarUnit::kDay) == 0; }

 private:
  TimeZone zone_;
};

}  // namespace platform
