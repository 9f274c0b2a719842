// The notes store's date toolbox: the empty date that marks an unset time, points in time relative
// to now, dates from calendar fields, short and long texts for dates, and day comparisons. Calendar
// work is Gregorian in the process's time zone (TZ); "now" is the process's clock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/date.h"
#include "rest_client/JRCRDateTime.h"

class NTRDate {
 public:
  NTRDate() = delete;

  // 1970-01-01 00:00:00 UTC: not deleted, not trashed, never merged, no server time.
  static platform::Date emptyDate();
  // The empty date, and any date, as an RFC 3339 date-time value (UTC, no offset).
  static std::shared_ptr<JRCRDateTime> emptyDateTime();
  static std::shared_ptr<JRCRDateTime> dateTimeFromDate(platform::Date date);

  // The instant of the fields (second 0, or 00:00) in the local zone; fields out of range carry
  // over. Nothing when the fields cannot be placed.
  static std::optional<platform::Date> dateFromYear(std::int64_t year, std::int64_t month, std::int64_t day,
                                                    std::int64_t hour, std::int64_t minute);
  static std::optional<platform::Date> dateFromYear(std::int64_t year, std::int64_t month, std::int64_t day);
  // The day of `date` at the hour and minute of `time`.
  static std::optional<platform::Date> dateFromDate(platform::Date date, platform::Date time);

  // The date in the current locale's best format for "MMM d", "jj:mm" and "MMM d yyyy".
  static std::string shortDateStringFromDate(platform::Date date);
  static std::string shortTimeStringFromDate(platform::Date date);
  static std::string longDateStringFromDate(platform::Date date);

  // Now plus n times 86400 seconds.
  static platform::Date dateWithDaysFromNow(std::int64_t days);
  // 00:00 of today.
  static platform::Date today();
  // Now plus 86400 seconds (not the next calendar day: a day may be 23 or 25 hours long).
  static platform::Date tomorrow();
  // 00:00 of the day that holds now plus 86400 seconds.
  static platform::Date tomorrowMidnight();
  // Now plus 3600 seconds.
  static platform::Date nextHour();
  // 00:00 of the day that holds now plus 7 times 86400 seconds.
  static platform::Date nextWeekMidnight();

  // Whether the date falls on the calendar day of now, of now + 86400 s, of now - 86400 s.
  static bool isToday(platform::Date date);
  static bool isTomorrow(platform::Date date);
  static bool isYesterday(platform::Date date);
  // Same year, month and day.
  static bool areDatesEqualIgnoringTime(platform::Date date1, platform::Date date2);
  // Calendar days from the date to now: 1 for any time yesterday, 0 today, -1 tomorrow.
  static std::int64_t numberOfDaysFromDate(platform::Date date);
  // Whether the date is the last day of its own month.
  static bool isLastDayOfMonth(platform::Date date);
};
