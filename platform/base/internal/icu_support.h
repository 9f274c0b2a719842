// Bridges between our types and ICU's, shared by the text, time-zone, calendar and date-formatter
// code. Internal to platform/base.
#pragma once

#include <unicode/calendar.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/base/date.h"
#include "platform/base/time_zone.h"

namespace platform {

struct TimeZone::Impl {
  std::unique_ptr<const icu::TimeZone> zone;
  std::string identifier;
};

const TimeZone::Impl& timeZoneImpl(const TimeZone& zone);

namespace icu_support {

// UTF-8 to ICU's UTF-16 and back; ill-formed input becomes U+FFFD.
icu::UnicodeString toICU(std::string_view text);
std::string fromICU(const icu::UnicodeString& text);

const icu::TimeZone& zoneOf(const TimeZone& zone);

// A date as ICU's milliseconds, and what lies below them, in nanoseconds. Doubles cannot hold
// most decimal fractions exactly (1.001 s is a little below 1001 ms), so a value within a
// rounding error of a whole millisecond counts as that millisecond; other values are floored, so
// that a date never shows the next millisecond (or second) early. Dates beyond ICU's range are
// clamped to it; NaN counts as 0.
struct SplitDate {
  double milliseconds;      // whole milliseconds, within ICU's range
  int subMillisecondNanos;  // 0 ... 999999
};
SplitDate splitDate(Date date);

// Whether milliseconds since 1970 lie within ICU's range of dates.
bool inICURange(double milliseconds);

// A proleptic Gregorian calendar (no Julian dates before 1582, as in ISO 8601) in a zone, lenient
// (out-of-range fields carry over); nullptr when ICU fails.
std::unique_ptr<icu::Calendar> makeGregorianCalendar(const TimeZone& zone);

// Makes a Gregorian calendar proleptic; calendars of other kinds are left as they are.
void makeProleptic(icu::Calendar& calendar);

}  // namespace icu_support
}  // namespace platform
