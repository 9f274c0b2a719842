/*
 * Calendar and formatting helpers for platform::Date that read the local calendar and time zone
 * afresh on each call. Dates built from fields go through dateFromYear, which refuses any field
 * outside int before the calendar sees it. The formatters ask the current locale for the pattern
 * that best fits a template, and give an empty string when no pattern or formatter can be made.
 * Relative dates add fixed multiples of 86400 seconds to now, and the midnight variants then take
 * the start of that local day.
 */
#include "Source/Util/NTRDate.h"

#include <climits>

#include "platform/base/calendar.h"
#include "platform/base/date_formatter.h"

namespace {

// A fixed 24 hours, not a calendar day: across a daylight-saving change, now plus this lands an
// hour off the same clock time.
constexpr double kSecondsPerDay = 86400.0;

platform::Calendar calendar() { return platform::Calendar::local(); }

// The date in the pattern that best fits the template in the current locale.
std::string formatWithTemplate(platform::Date date, std::string_view dateTemplate) {
  auto pattern = platform::bestDatePattern(dateTemplate);
  if (!pattern) return {};
  auto formatter = platform::DateFormatter::withPattern(*pattern, "", platform::TimeZone::local());
  if (!formatter) return {};
  return formatter->string(date);
}

// Guards the narrowing casts below: a year of 3000000000 exceeds INT_MAX and yields nullopt
// instead of a wrapped value.
bool fitsInt(std::int64_t value) { return value >= INT_MIN && value <= INT_MAX; }

}  // namespace

platform::Date NTRDate::emptyDate() { return platform::Date::fromSecondsSince1970(0); }

std::shared_ptr<JRCRDateTime> NTRDate::emptyDateTime() { return JRCRDateTime::dateTimeWithDate(emptyDate()); }

std::shared_ptr<JRCRDateTime> NTRDate::dateTimeFromDate(platform::Date date) {
  return JRCRDateTime::dateTimeWithDate(date);
}

std::optional<platform::Date> NTRDate::dateFromYear(std::int64_t year, std::int64_t month, std::int64_t day,
                                                    std::int64_t hour, std::int64_t minute) {
  for (auto field : {year, month, day, hour, minute})
    if (!fitsInt(field)) return std::nullopt;
  platform::DateComponents fields;
  fields.year = static_cast<int>(year);
  fields.month = static_cast<int>(month);
  fields.day = static_cast<int>(day);
  fields.hour = static_cast<int>(hour);
  fields.minute = static_cast<int>(minute);
  return calendar().date(fields);
}

std::optional<platform::Date> NTRDate::dateFromYear(std::int64_t year, std::int64_t month, std::int64_t day) {
  return dateFromYear(year, month, day, 0, 0);
}

// Seconds are dropped: a date of 5 March 18:40 with a time of 09:15:30 gives 5 March 09:15:00.
std::optional<platform::Date> NTRDate::dateFromDate(platform::Date date, platform::Date time) {
  const auto cal = calendar();
  const auto day = cal.components(date);
  const auto clock = cal.components(time);
  return dateFromYear(day.year, day.month, day.day, clock.hour, clock.minute);
}

std::string NTRDate::shortDateStringFromDate(platform::Date date) { return formatWithTemplate(date, "MMM d"); }

// The 'j' symbol lets the locale choose between a 12-hour and a 24-hour clock.
std::string NTRDate::shortTimeStringFromDate(platform::Date date) { return formatWithTemplate(date, "jj:mm"); }

std::string NTRDate::longDateStringFromDate(platform::Date date) { return formatWithTemplate(date, "MMM d yyyy"); }

platform::Date NTRDate::dateWithDaysFromNow(std::int64_t days) {
  return platform::Date::now().addingSeconds(static_cast<double>(days) * kSecondsPerDay);
}

platform::Date NTRDate::today() { return calendar().startOfDay(platform::Date::now()); }

// Now plus 24 hours, keeping the time of day; tomorrowMidnight takes the start of that day.
platform::Date NTRDate::tomorrow() { return platform::Date::now().addingSeconds(kSecondsPerDay); }

platform::Date NTRDate::tomorrowMidnight() { return calendar().startOfDay(tomorrow()); }

platform::Date NTRDate::nextHour() { return platform::Date::now().addingSeconds(3600.0); }

platform::Date NTRDate::nextWeekMidnight() { return calendar().startOfDay(dateWithDaysFromNow(7)); }

bool NTRDate::isToday(platform::Date date) { return calendar().isSameDay(date, platform::Date::now()); }

bool NTRDate::isTomorrow(platform::Date date) { return calendar().isSameDay(date, tomorrow()); }

bool NTRDate::isYesterday(platform::Date date) { return calendar().isSameDay(date, dateWithDaysFromNow(-1)); }

bool NTRDate::areDatesEqualIgnoringTime(platform::Date date1, platform::Date date2) {
  return calendar().isSameDay(date1, date2);
}

std::int64_t NTRDate::numberOfDaysFromDate(platform::Date date) {
  return calendar().calendarDaysBetween(date, platform::Date::now());
}

bool NTRDate::isLastDayOfMonth(platform::Date date) {
  const auto cal = calendar();
  const auto fields = cal.components(date);
  // Day 0 of the next month is the last day of this one.
  platform::DateComponents last;
  last.year = fields.year;
  // For December, month 13 with day 0 rolls back to 31 December of the same year.
  last.month = fields.month + 1;
  last.day = 0;
  last.hour = 12;
  const auto lastDay = cal.date(last);
  // A date the calendar cannot build counts as not the last day.
  return lastDay && cal.components(*lastDay).day == fields.day;
}
