// A check of texts against RFC 3339's grammar (section 5.6), written apart from the reader so that
// a test can hold what the date-time classes write against the standard rather than against
// themselves: full-date, or full-date "T" full-time, with the value ranges of section 5.7 (days of
// the month, hours 00-23, minutes 00-59, seconds 00-60, offsets within 23:59).
#pragma once

#include <string>
#include <string_view>

namespace rest_client_test {

inline bool isRFC3339(std::string_view text) {
  std::size_t pos = 0;
  // `n` digits as a number, or -1.
  const auto number = [&](std::size_t n) {
    if (pos + n > text.size()) return -1;
    int value = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const char c = text[pos + i];
      if (c < '0' || c > '9') return -1;
      value = value * 10 + (c - '0');
    }
    pos += n;
    return value;
  };
  const auto literal = [&](char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
  };

  const int year = number(4);
  if (year < 0 || !literal('-')) return false;
  const int month = number(2);
  if (month < 1 || month > 12 || !literal('-')) return false;
  const int day = number(2);
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int monthDays[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (day < 1 || day > monthDays[month - 1]) return false;
  if (pos == text.size()) return true;  // full-date

  if (!literal('T') && !literal('t')) return false;
  const int hour = number(2);
  if (hour < 0 || hour > 23 || !literal(':')) return false;
  const int minute = number(2);
  if (minute < 0 || minute > 59 || !literal(':')) return false;
  const int second = number(2);
  if (second < 0 || second > 60) return false;
  if (literal('.')) {
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    if (pos == start) return false;
  }
  if (literal('Z') || literal('z')) return pos == text.size();
  if (!literal('+') && !literal('-')) return false;
  const int offsetHours = number(2);
  if (offsetHours < 0 || offsetHours > 23 || !literal(':')) return false;
  const int offsetMinutes = number(2);
  return offsetMinutes >= 0 && offsetMinutes <= 59 && pos == text.size();
}

}  // namespace rest_client_test
