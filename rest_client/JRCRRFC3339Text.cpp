#include "rest_client/JRCRRFC3339Text.h"

#include <charconv>
#include <cstdio>
#include <cmath>
#include <optional>

namespace {

// A cursor over the text; every read either consumes what it read or leaves the cursor alone.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool atEnd() const { return pos_ >= text_.size(); }

  // One or more characters of `set`; the run read.
  std::string_view run(std::string_view set) {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && set.find(text_[pos_]) != std::string_view::npos) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  // An optional sign and one or more decimal digits; saturates short of the undefined marker.
  std::optional<std::int64_t> integer() {
    std::size_t p = pos_;
    bool negative = false;
    if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) negative = text_[p++] == '-';
    const std::size_t digitsStart = p;
    constexpr std::int64_t kLimit = kJRCRUndefinedDateComponent - 1;
    std::int64_t value = 0;
    bool saturated = false;
    while (p < text_.size() && text_[p] >= '0' && text_[p] <= '9') {
      const int digit = text_[p++] - '0';
      if (!saturated && value > (kLimit - digit) / 10) saturated = true;
      if (!saturated) value = value * 10 + digit;
    }
    if (p == digitsStart) return std::nullopt;
    pos_ = p;
    if (saturated) value = kLimit;
    return negative ? -value : value;
  }

  // One or more decimal digits without a sign; their count in `count`. Nothing for more than 18.
  std::optional<std::int64_t> digits(std::size_t& count) {
    std::size_t p = pos_;
    std::int64_t value = 0;
    while (p < text_.size() && isDigit(text_[p]) && p - pos_ < 18) value = value * 10 + (text_[p++] - '0');
    count = p - pos_;
    if (count == 0 || (p < text_.size() && isDigit(text_[p]))) return std::nullopt;
    pos_ = p;
    return value;
  }

  // An optional sign and digits with an optional fraction (at least one digit). Values beyond the
  // range of a double fail. An exponent is not read: `exponent` tells that one follows.
  std::optional<double> decimal(bool& exponent) {
    std::size_t p = pos_;
    bool negative = false;
    if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) negative = text_[p++] == '-';
    const std::size_t start = p;
    std::size_t digits = 0;
    while (p < text_.size() && isDigit(text_[p])) ++p, ++digits;
    if (p < text_.size() && text_[p] == '.') {
      ++p;
      while (p < text_.size() && isDigit(text_[p])) ++p, ++digits;
    }
    if (digits == 0) return std::nullopt;
    exponent = false;
    if (p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
      std::size_t q = p + 1;
      if (q < text_.size() && (text_[q] == '+' || text_[q] == '-')) ++q;
      exponent = q < text_.size() && isDigit(text_[q]);
    }
    double value = 0;
    const char* first = text_.data() + start;
    const char* last = text_.data() + p;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    pos_ = p;
    return negative ? -value : value;
  }

 private:
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

namespace {

bool isLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::int64_t daysInMonth(std::int64_t year, std::int64_t month) {
  static constexpr std::int64_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool inRange(std::int64_t value, std::int64_t low, std::int64_t high) { return value >= low && value <= high; }

// The fields read so far can be written as RFC 3339 says: a four-digit year, a month, a day of
// that month, hours 00 to 23, minutes 00 to 59 and seconds 00 to 60 (the leap second).
bool fieldsWritable(const JRCRDateComponents& c) {
  constexpr auto undefined = kJRCRUndefinedDateComponent;
  if (c.year != undefined && !inRange(c.year, 0, 9999)) return false;
  if (c.month != undefined && !inRange(c.month, 1, 12)) return false;
  if (c.day != undefined && !inRange(c.day, 1, c.month == undefined ? 31 : daysInMonth(c.year, c.month))) return false;
  if (c.hour != undefined && !inRange(c.hour, 0, 23)) return false;
  if (c.minute != undefined && !inRange(c.minute, 0, 59)) return false;
  return c.second == undefined || inRange(c.second, 0, 60);
}

// The offset after the zone sign: "hh:mm", or without a colon "hh" (hours only) or "hhmm", each
// part of one or two digits, at most 23:59; no digits at all is an offset of zero. Nothing when
// what follows the sign is not such an offset.
std::optional<std::pair<std::int64_t, std::int64_t>> readOffset(Scanner& scanner) {
  std::size_t count = 0;
  const auto first = scanner.digits(count);
  if (!first) return count == 0 ? std::optional(std::pair<std::int64_t, std::int64_t>(0, 0)) : std::nullopt;
  std::int64_t hours = *first, minutes = 0;
  if (!scanner.run(":").empty()) {
    if (!scanner.run("+-").empty()) return std::nullopt;  // minutes with a sign of their own
    std::size_t minuteCount = 0;
    const auto read = scanner.digits(minuteCount);
    if (count > 2 || minuteCount > 2) return std::nullopt;
    if (read) minutes = *read;
  } else if (count == 4) {
    hours = *first / 100;
    minutes = *first % 100;
  } else if (count > 2) {
    return std::nullopt;
  }
  if (!inRange(hours, 0, 23) || !inRange(minutes, 0, 59)) return std::nullopt;
  return std::pair(hours, minutes);
}

}  // namespace

std::optional<JRCRRFC3339Reading> JRCRReadRFC3339(std::string_view text) {
  if (auto common = JRCRReadCommonRFC3339(text)) return common;
  return JRCRReadRFC3339Fully(text);
}

std::optional<JRCRRFC3339Reading> JRCRReadCommonRFC3339(std::string_view text) {
  // "yyyy-MM-ddTHH:mm:ss" is 19 characters; the zone takes at least one more.
  if (text.size() < 20) return std::nullopt;
  bool digitsOnly = true;
  const auto number = [&](std::size_t at, std::size_t count) {
    std::int64_t value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (text[i] < '0' || text[i] > '9') digitsOnly = false;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  JRCRRFC3339Reading out;
  auto& c = out.components;
  c.year = number(0, 4);
  c.month = number(5, 2);
  c.day = number(8, 2);
  c.hour = number(11, 2);
  c.minute = number(14, 2);
  c.second = number(17, 2);
  const char separator = text[10];
  if (!digitsOnly || text[4] != '-' || text[7] != '-' || text[13] != ':' || text[16] != ':' ||
      (separator != 'T' && separator != 't' && separator != ' ') || !fieldsWritable(c))
    return std::nullopt;

  std::size_t pos = 19;
  if (text[pos] == '.') {
    const std::size_t fraction = ++pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    if (pos == fraction) return std::nullopt;
    // The same arithmetic as the full reader, so that both round a fraction alike.
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data() + 17, text.data() + pos, seconds, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + pos) return std::nullopt;
    // Carries (the fraction rounds to 1000 ms, or the double holding the seconds already rounded
    // up to the next whole second) are the full reader's.
    const double whole = std::trunc(seconds);
    if (whole != static_cast<double>(c.second)) return std::nullopt;
    out.milliseconds = std::llround((seconds - whole) * 1000.0);
    if (out.milliseconds < 0 || out.milliseconds > 999) return std::nullopt;
  }

  if (pos >= text.size()) return std::nullopt;
  const char zone = text[pos];
  if ((zone == 'Z' || zone == 'z') && pos + 1 == text.size()) {
    out.zoneSign = std::string(1, zone);
    return out;
  }
  if ((zone != '+' && zone != '-') || pos + 6 != text.size() || text[pos + 3] != ':') return std::nullopt;
  out.zoneHours = number(pos + 1, 2);
  out.zoneMinutes = number(pos + 4, 2);
  if (!digitsOnly || !inRange(out.zoneHours, 0, 23) || !inRange(out.zoneMinutes, 0, 59)) return std::nullopt;
  out.zoneSign = std::string(1, zone);
  return out;
}

std::optional<JRCRRFC3339Reading> JRCRReadRFC3339Fully(std::string_view text) {
  JRCRRFC3339Reading out;
  if (text.empty()) return out;
  Scanner scanner(text);
  auto& c = out.components;

  // A field that is read must be one RFC 3339 can hold, or the whole text is refused: a value
  // read in part is still written back whole.
  bool refused = false;
  auto field = [&](std::int64_t& target) {
    auto value = scanner.integer();
    if (!value) return false;
    target = *value;
    refused = !fieldsWritable(c);
    return !refused;
  };
  const auto stopped = [&]() -> std::optional<JRCRRFC3339Reading> {
    if (refused) return std::nullopt;
    return out;
  };
  if (!field(c.year)) return stopped();
  if (scanner.run("-").empty() || !field(c.month)) return stopped();
  if (scanner.run("-").empty() || !field(c.day)) return stopped();
  if (scanner.run("Tt ").empty() || !field(c.hour)) return stopped();
  if (scanner.run(":").empty() || !field(c.minute)) return stopped();
  if (scanner.run(":").empty()) return out;
  bool exponent = false;
  const auto seconds = scanner.decimal(exponent);
  if (!seconds) return out;
  if (exponent || *seconds < 0 || *seconds >= 61) return std::nullopt;

  const double whole = std::trunc(*seconds);
  c.second = static_cast<std::int64_t>(whole);
  out.milliseconds = std::llround((*seconds - whole) * 1000.0);
  JRCRNormalizeMilliseconds(c, out.milliseconds);
  // A fraction carried into the next second may have carried past the year 9999.
  if (!fieldsWritable(c)) return std::nullopt;

  out.zoneSign = std::string(scanner.run("+-zZ"));
  if (!out.zoneSign.empty()) {
    const auto offset = readOffset(scanner);
    if (!offset) return std::nullopt;
    out.zoneHours = offset->first;
    out.zoneMinutes = offset->second;
  }
  return out;
}

void JRCRNormalizeMilliseconds(JRCRDateComponents& components, std::int64_t& milliseconds) {
  if (milliseconds >= 0 && milliseconds <= 999) return;
  if (components.second == kJRCRUndefinedDateComponent) return;
  // Whole seconds in the milliseconds, rounded towards minus infinity.
  std::int64_t carry = milliseconds / 1000;
  if (milliseconds % 1000 < 0) --carry;
  const std::int64_t rest = milliseconds - carry * 1000;
  std::int64_t second = 0;
  if (__builtin_add_overflow(components.second, carry, &second) || second == kJRCRUndefinedDateComponent) return;
  components.second = second;
  milliseconds = rest;
  if (second >= 0 && second <= 59) return;
  for (auto f : {components.year, components.month, components.day, components.hour, components.minute})
    if (f == kJRCRUndefinedDateComponent) return;
  const platform::Calendar utc(platform::TimeZone::utc());
  auto withoutZone = components;
  withoutZone.timeZone.reset();
  if (auto instant = withoutZone.dateInCalendar(utc)) {
    auto zone = components.timeZone;
    components = JRCRDateComponents::fromDate(*instant, utc);
    components.timeZone = std::move(zone);
  }
}

JRCRSplitInstant JRCRSplitDate(platform::Date date, const platform::Calendar& calendar) {
  JRCRSplitInstant out;
  const double seconds = date.secondsSince1970();
  if (!std::isfinite(seconds)) {
    out.components = JRCRDateComponents::fromDate(date, calendar);
    return out;
  }
  double whole = std::floor(seconds);
  out.milliseconds = std::llround((seconds - whole) * 1000.0);
  if (out.milliseconds >= 1000) {
    whole += 1;
    out.milliseconds = 0;
  }
  out.components = JRCRDateComponents::fromDate(platform::Date::fromSecondsSince1970(whole), calendar);
  return out;
}

namespace {

long long orLowest(std::int64_t value, long long lowest) {
  return value == kJRCRUndefinedDateComponent ? lowest : static_cast<long long>(value);
}

}  // namespace

std::string JRCRDatePartText(const JRCRDateComponents& c) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", orLowest(c.year, 1), orLowest(c.month, 1),
                orLowest(c.day, 1));
  return buffer;
}

std::string JRCRTimePartText(const JRCRDateComponents& c, std::int64_t milliseconds) {
  char buffer[128];
  int n = std::snprintf(buffer, sizeof buffer, "T%02lld:%02lld:%02lld", orLowest(c.hour, 0), orLowest(c.minute, 0),
                        orLowest(c.second, 0));
  std::string out(buffer, static_cast<std::size_t>(n));
  if (milliseconds >= 1 && milliseconds <= 999) {
    std::snprintf(buffer, sizeof buffer, ".%03lld", static_cast<long long>(milliseconds));
    out += buffer;
  }
  return out;
}
