#include "platform/base/calendar.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <tuple>

#include "platform/base/assert.h"
#include "platform/base/internal/icu_support.h"

namespace platform {

using icu_support::splitDate;

namespace {

// Beyond these the field arithmetic inside ICU would overflow its 32-bit integers.
constexpr std::int64_t kMaxYears = 1'000'000;
constexpr std::int64_t kMaxMonths = 12 * kMaxYears;
constexpr std::int64_t kMaxDays = 366 * kMaxYears;

std::unique_ptr<icu::Calendar> makeCalendar(const TimeZone& zone) {
  auto calendar = icu_support::makeGregorianCalendar(zone);
  PLATFORM_ASSERT(calendar, "ICU could not make a Gregorian calendar.");
  // A local time that occurs twice (when clocks go back) counts as the first.
  calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
  calendar->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
  return calendar;
}

// One ICU calendar per thread, moved to the zone each call asks for. Building a calendar (its
// locale's week data above all) costs many times the conversion itself, and a date conversion
// per field of every synced note adds up. ICU calendars are not thread-safe: hence one per
// thread. Every use starts from setTime or clear, so nothing carries over between calls; the
// zone is kept alive by the copy held here, so its address names it.
icu::Calendar& calendarFor(const TimeZone& zone) {
  struct Cached {
    std::optional<TimeZone> zone;
    std::unique_ptr<icu::Calendar> calendar;
  };
  // Per thread, and it goes with its thread.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wexit-time-destructors"
#endif
  thread_local Cached cached;
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
  if (!cached.calendar) {
    cached.calendar = makeCalendar(zone);
    cached.zone = zone;
  } else if (&timeZoneImpl(*cached.zone) != &timeZoneImpl(zone)) {
    cached.calendar->setTimeZone(icu_support::zoneOf(zone));
    cached.zone = zone;
  }
  return *cached.calendar;
}

icu::Calendar& calendarAt(const TimeZone& zone, double milliseconds) {
  auto& calendar = calendarFor(zone);
  UErrorCode status = U_ZERO_ERROR;
  calendar.setTime(milliseconds, status);
  return calendar;
}

Date dateOf(double milliseconds, std::int64_t extraNanos) {
  return Date::fromSecondsSince1970(milliseconds / 1000.0 + static_cast<double>(extraNanos) / 1e9);
}

bool within(std::int64_t value, std::int64_t limit) { return value >= -limit && value <= limit; }

// The day number (Julian day) of the date's calendar day in the zone.
std::int64_t dayNumber(const TimeZone& zone, Date date) {
  auto& calendar = calendarAt(zone, splitDate(date).milliseconds);
  UErrorCode status = U_ZERO_ERROR;
  return calendar.get(UCAL_JULIAN_DAY, status);
}

}  // namespace

DateComponents Calendar::components(Date date) const {
  const auto split = splitDate(date);
  auto& calendar = calendarAt(zone_, split.milliseconds);
  UErrorCode status = U_ZERO_ERROR;
  DateComponents c;
  c.year = calendar.get(UCAL_EXTENDED_YEAR, status);
  c.month = calendar.get(UCAL_MONTH, status) + 1;
  c.day = calendar.get(UCAL_DATE, status);
  c.hour = calendar.get(UCAL_HOUR_OF_DAY, status);
  c.minute = calendar.get(UCAL_MINUTE, status);
  c.second = calendar.get(UCAL_SECOND, status);
  c.nanosecond = calendar.get(UCAL_MILLISECOND, status) * 1000000 + split.subMillisecondNanos;
  c.weekday = calendar.get(UCAL_DAY_OF_WEEK, status);
  c.dayOfYear = calendar.get(UCAL_DAY_OF_YEAR, status);
  return c;
}

std::optional<Date> Calendar::date(const DateComponents& c) const {
  if (!within(c.year, kMaxYears) || !within(c.month, kMaxMonths) || !within(c.day, kMaxDays))
    return std::nullopt;
  auto& calendar = calendarFor(zone_);
  calendar.clear();
  calendar.set(UCAL_EXTENDED_YEAR, c.year);
  calendar.set(UCAL_MONTH, c.month - 1);
  calendar.set(UCAL_DATE, c.day);
  calendar.set(UCAL_HOUR_OF_DAY, c.hour);
  calendar.set(UCAL_MINUTE, c.minute);
  calendar.set(UCAL_SECOND, c.second);
  calendar.set(UCAL_MILLISECOND, 0);
  UErrorCode status = U_ZERO_ERROR;
  const double milliseconds = calendar.getTime(status);
  if (U_FAILURE(status) || !icu_support::inICURange(milliseconds)) return std::nullopt;
  return dateOf(milliseconds, c.nanosecond);
}

Date Calendar::startOfDay(Date date) const {
  DateComponents c = components(date);
  c.hour = c.minute = c.second = c.nanosecond = 0;
  return this->date(c).value_or(date);
}

std::optional<Date> Calendar::adding(CalendarUnit unit, std::int64_t amount, Date date) const {
  const auto split = splitDate(date);
  UCalendarDateFields field;
  switch (unit) {
    case CalendarUnit::kYear:
      if (!within(amount, kMaxYears)) return std::nullopt;
      field = UCAL_YEAR;
      break;
    case CalendarUnit::kMonth:
      if (!within(amount, kMaxMonths)) return std::nullopt;
      field = UCAL_MONTH;
      break;
    case CalendarUnit::kDay:
      if (!within(amount, kMaxDays)) return std::nullopt;
      field = UCAL_DATE;
      break;
    default: {
      const double scale = unit == CalendarUnit::kHour ? 3600 : unit == CalendarUnit::kMinute ? 60 : 1;
      const double milliseconds = split.milliseconds + static_cast<double>(amount) * scale * 1000;
      if (!icu_support::inICURange(milliseconds)) return std::nullopt;
      return dateOf(milliseconds, split.subMillisecondNanos);
    }
  }
  auto& calendar = calendarAt(zone_, split.milliseconds);
  UErrorCode status = U_ZERO_ERROR;
  calendar.add(field, static_cast<int32_t>(amount), status);
  const double milliseconds = calendar.getTime(status);
  if (U_FAILURE(status) || !icu_support::inICURange(milliseconds)) return std::nullopt;
  return dateOf(milliseconds, split.subMillisecondNanos);
}

std::int64_t Calendar::calendarDaysBetween(Date from, Date to) const {
  return dayNumber(zone_, to) - dayNumber(zone_, from);
}

std::int64_t Calendar::wholeDaysBetween(Date from, Date to) const {
  // Start from the difference of the calendar days; one less when adding it to `from` overshoots
  // `to` (the time of day of `to` is earlier).
  std::int64_t days = calendarDaysBetween(from, to);
  if (days == 0) return 0;
  const auto reached = adding(CalendarUnit::kDay, days, from);
  if (!reached) return days;
  if (days > 0 && *reached > to) return days - 1;
  if (days < 0 && *reached < to) return days + 1;
  return days;
}

std::weak_ordering Calendar::compare(Date a, Date b, CalendarUnit unit) const {
  const DateComponents x = components(a), y = components(b);
  const auto key = [unit](const DateComponents& c) {
    const int depth = static_cast<int>(unit);
    return std::make_tuple(c.year, depth >= 1 ? c.month : 0, depth >= 2 ? c.day : 0, depth >= 3 ? c.hour : 0,
                           depth >= 4 ? c.minute : 0, depth >= 5 ? c.second : 0);
  };
  return key(x) <=> key(y);
}

}  // namespace platform
