#include "rest_client/internal/JRCRUTCFields.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Days from 1970-01-01 to the first of the month in the proleptic Gregorian calendar, for years
// counted astronomically; the month is 1 to 12. The year is shifted to start in March so that the
// leap day falls at its end.
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The inverse of daysFromCivil.
void civilFromDays(std::int64_t days, std::int64_t& year, std::int64_t& month, std::int64_t& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  year = yearOfEra + era * 400 + (month <= 2);
}

// The field, or `fallback` when undefined; nothing when outside low ... high.
std::optional<std::int64_t> ordinary(std::int64_t value, std::int64_t fallback, std::int64_t low, std::int64_t high) {
  if (value == kJRCRUndefinedDateComponent) return fallback;
  if (value < low || value > high) return std::nullopt;
  return value;
}

// 0000-01-01T00:00:00Z and 10000-01-01T00:00:00Z.
constexpr double kFirstSecond = -62167219200.0;
constexpr double kEndSecond = 253402300800.0;

}  // namespace

std::optional<platform::Date> JRCRUTCDateOfFields(const JRCRDateComponents& c) {
  const auto year = ordinary(c.year, 1, 0, 9999), month = ordinary(c.month, 1, 1, 12);
  const auto day = ordinary(c.day, 1, 1, 31), hour = ordinary(c.hour, 0, 0, 23);
  const auto minute = ordinary(c.minute, 0, 0, 59), second = ordinary(c.second, 0, 0, 60);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  // The day counts from the first of the month, so a day past the month's end runs on into the next.
  const std::int64_t days = daysFromCivil(*year, *month, 1) + *day - 1;
  const std::int64_t seconds = days * kSecondsPerDay + *hour * 3600 + *minute * 60 + *second;
  return platform::Date::fromSecondsSince1970(static_cast<double>(seconds));
}

std::optional<JRCRDateComponents> JRCRUTCFieldsOfDate(platform::Date date) {
  const double seconds = date.secondsSince1970();
  if (!(seconds >= kFirstSecond && seconds < kEndSecond) || std::trunc(seconds) != seconds) return std::nullopt;
  const auto whole = static_cast<std::int64_t>(seconds);
  std::int64_t days = whole / kSecondsPerDay;
  std::int64_t rest = whole % kSecondsPerDay;
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  JRCRDateComponents out;
  civilFromDays(days, out.year, out.month, out.day);
  out.hour = rest / 3600;
  out.minute = rest / 60 % 60;
  out.second = rest % 60;
  return out;
}
