/*
 * Converts between these calendar fields and instants through a platform::Calendar. fromDate
 * copies six fields out, and dateInCalendar fills undefined fields with defaults before asking the
 * calendar for the date.
 */
#include "rest_client/JRCRDateComponents.h"

#include <climits>

namespace {

// The field, or `fallback` when undefined; nothing when it does not fit an int.
std::optional<int> fieldOr(std::int64_t value, int fallback) {
  if (value == kJRCRUndefinedDateComponent) return fallback;
  // A defined field outside the int range makes dateInCalendar give nothing rather than truncate.
  if (value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

JRCRDateComponents JRCRDateComponents::fromDate(platform::Date date, const platform::Calendar& calendar) {
  const auto fields = calendar.components(date);
  JRCRDateComponents out;
  out.year = fields.year;
  out.month = fields.month;
  out.day = fields.day;
  out.hour = fields.hour;
  out.minute = fields.minute;
  out.second = fields.second;
  return out;
}

std::optional<platform::Date> JRCRDateComponents::dateInCalendar(const platform::Calendar& calendar) const {
  const auto y = fieldOr(year, 1), mo = fieldOr(month, 1), d = fieldOr(day, 1);
  const auto h = fieldOr(hour, 0), mi = fieldOr(minute, 0), s = fieldOr(second, 0);
  // Example: with only year 2015 set, the result is 2015-01-01 00:00:00 in that calendar.
  if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
  platform::DateComponents fields;
  fields.year = *y;
  fields.month = *mo;
  fields.day = *d;
  fields.hour = *h;
  fields.minute = *mi;
  fields.second = *s;
  return calendar.date(fields);
}
