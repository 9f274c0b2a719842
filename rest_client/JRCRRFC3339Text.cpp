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

  // An optional sign, digits with an optional fraction (at least one digit), an optional exponent.
  // Values beyond the range of a double fail.
  std::optional<double> decimal() {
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
    if (p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
      std::size_t q = p + 1;
      if (q < text_.size() && (text_[q] == '+' || text_[q] == '-')) ++q;
      if (q < text_.size() && isDigit(text_[q])) {
        while (q < text_.size() && isDigit(text_[q])) ++q;
        p = q;
      }
    }
    double value = 0;
    const char* first = text_.data() + start;
    const char* last = text_.data() + p;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    pos_ = p;
    return negative ? -value : value;
  }

 private:
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Seconds beyond this cannot be split into a 64-bit whole part.
constexpr double kSecondsLimit = 9.0e18;

}  // namespace

JRCRRFC3339Reading JRCRReadRFC3339(std::string_view text) {
  JRCRRFC3339Reading out;
  if (text.empty()) return out;
  Scanner scanner(text);
  auto& c = out.components;

  auto field = [&](std::int64_t& target) {
    auto value = scanner.integer();
    if (!value) return false;
    target = *value;
    return true;
  };
  if (!field(c.year)) return out;
  if (scanner.run("-").empty() || !field(c.month)) return out;
  if (scanner.run("-").empty() || !field(c.day)) return out;
  if (scanner.run("Tt ").empty() || !field(c.hour)) return out;
  if (scanner.run(":").empty() || !field(c.minute)) return out;
  if (scanner.run(":").empty()) return out;
  const auto seconds = scanner.decimal();
  if (!seconds || std::fabs(*seconds) >= kSecondsLimit) return out;

  const double whole = std::trunc(*seconds);
  c.second = static_cast<std::int64_t>(whole);
  out.milliseconds = std::llround((*seconds - whole) * 1000.0);
  JRCRNormalizeMilliseconds(c, out.milliseconds);

  out.zoneSign = std::string(scanner.run("+-zZ"));
  if (!out.zoneSign.empty()) {
    if (auto hours = scanner.integer()) {
      out.zoneHours = *hours;
      if (!scanner.run(":").empty()) {
        if (auto minutes = scanner.integer()) out.zoneMinutes = *minutes;
      }
    }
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
