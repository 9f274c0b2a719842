// Date-time fields for the tests of the date-time values, written as a call.
#pragma once

#include <cstdint>

#include "platform/base/calendar.h"
#include "platform/base/time_zone.h"
#include "rest_client/JRCRDateComponents.h"

namespace rest_client_test {

// Seconds since 1970 of a UTC calendar time.
inline double utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  platform::DateComponents c;
  c.year = year;
  c.month = month;
  c.day = day;
  c.hour = hour;
  c.minute = minute;
  c.second = second;
  return platform::Calendar(platform::TimeZone::utc()).date(c)->secondsSince1970();
}

// The fields from year to second; those not given are undefined.
inline JRCRDateComponents fields(std::int64_t y, std::int64_t mo, std::int64_t d,
                                 std::int64_t h = kJRCRUndefinedDateComponent,
                                 std::int64_t mi = kJRCRUndefinedDateComponent,
                                 std::int64_t s = kJRCRUndefinedDateComponent) {
  JRCRDateComponents c;
  c.year = y;
  c.month = mo;
  c.day = d;
  c.hour = h;
  c.minute = mi;
  c.second = s;
  return c;
}

}  // namespace rest_client_test
