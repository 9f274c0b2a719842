/*
 * Bridges the platform's text, dates and time zones to ICU. It converts UTF-8 text to and from ICU
 * strings, and splits a date into whole milliseconds plus a nanosecond remainder, clamped to the
 * range ICU calendars accept. It also builds Gregorian calendars that apply Gregorian rules to all
 * dates and are lenient about field values.
 */
#include "platform/base/internal/icu_support.h"

#include <unicode/gregocal.h>
#include <unicode/locid.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "platform/base/utf.h"

namespace platform::icu_support {
namespace {

// The range of dates ICU's calendars accept, in milliseconds since 1970 (about 5.8 million years
// either way).
constexpr double kMinMilliseconds = -184303902528000000.0;
constexpr double kMaxMilliseconds = 183882168921600000.0;

}  // namespace

icu::UnicodeString toICU(std::string_view text) {
  const std::u16string units = utf8ToUtf16(text);
  // ICU lengths are int32_t, so text with more UTF-16 units than that becomes an empty string.
  if (units.size() > static_cast<std::size_t>(INT32_MAX)) return icu::UnicodeString();
  return icu::UnicodeString(units.data(), static_cast<int32_t>(units.size()));
}

std::string fromICU(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

const icu::TimeZone& zoneOf(const TimeZone& zone) { return *timeZoneImpl(zone).zone; }

SplitDate splitDate(Date date) {
  double ms = date.millisecondsSince1970();
  // A NaN date is treated as the 1970 epoch.
  if (std::isnan(ms)) ms = 0;
  // Dates at or past either end are pinned to that end with no nanoseconds.
  if (ms <= kMinMilliseconds) return {kMinMilliseconds, 0};
  if (ms >= kMaxMilliseconds) return {kMaxMilliseconds, 0};
  // The rounding error of the double that holds the seconds, scaled to milliseconds, and at
  // least a microsecond.
  const double tolerance = std::max(1e-3, std::fabs(ms) * 4 * DBL_EPSILON);
  const double nearest = std::nearbyint(ms);
  // For example, 1500.0000001 ms has a tolerance of 1e-3, so it becomes 1500 with 0 nanoseconds.
  if (std::fabs(ms - nearest) <= tolerance) return {nearest, 0};
  const double whole = std::floor(ms);
  // For example, 1500.25 ms gives 1500 and 250000 nanoseconds.
  int nanos = static_cast<int>(std::lround((ms - whole) * 1e6));
  // Rounding can reach 1000000; capping it keeps the remainder below one millisecond.
  if (nanos > 999999) nanos = 999999;
  return {whole, nanos};
}

bool inICURange(double milliseconds) {
  return milliseconds > kMinMilliseconds && milliseconds < kMaxMilliseconds;
}

void makeProleptic(icu::Calendar& calendar) {
  // Only the Gregorian type has a switch date; setting it to -DBL_MAX makes the Gregorian rules
  // reach back to every date.
  if (std::strcmp(calendar.getType(), "gregorian") != 0) return;
  UErrorCode status = U_ZERO_ERROR;
  static_cast<icu::GregorianCalendar&>(calendar).setGregorianChange(-DBL_MAX, status);
}

std::unique_ptr<icu::Calendar> makeGregorianCalendar(const TimeZone& zone) {
  UErrorCode status = U_ZERO_ERROR;
  auto calendar = std::make_unique<icu::GregorianCalendar>(zoneOf(zone), icu::Locale::getRoot(), status);
  // A failed construction gives nullptr rather than a partly built calendar.
  if (U_FAILURE(status)) return nullptr;
  makeProleptic(*calendar);
  calendar->setLenient(true);
  return calendar;
}

}  // namespace platform::icu_support
