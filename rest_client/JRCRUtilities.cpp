// Numeric strings to numbers. std::from_chars reads without a locale, so the decimal separator is
// always the period, as the API writes it; no shared state is needed.
#include "rest_client/JRCRUtilities.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at the start of `text` (sign, digits, period, digits, exponent); NaN when it
// holds no digit before the exponent.
double leadingDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool digits = false;
  while (i < text.size() && isDigit(text[i])) ++i, digits = true;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, digits = true;
  }
  if (!digits) return std::numeric_limits<double>::quiet_NaN();
  std::size_t end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j])) ++j;
      end = j;
    }
  }
  std::string_view number = text.substr(start, end - start);
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: infinity or zero with the number's sign.
    const bool negative = !number.empty() && number.front() == '-';
    const bool large = number.find("e-") == std::string_view::npos && number.find("E-") == std::string_view::npos;
    const double magnitude = large ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
  }
  return value;
}

std::int64_t leadingSigned(std::string_view text) {
  // The text starts with "-": digits follow it directly.
  std::size_t end = 1;
  while (end < text.size() && isDigit(text[end])) ++end;
  if (end == 1) return 0;
  std::int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + end, value);
  if (result.ec == std::errc::result_out_of_range) return std::numeric_limits<std::int64_t>::min();
  return value;
}

std::uint64_t leadingUnsigned(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  std::size_t end = i;
  while (end < text.size() && isDigit(text[end])) ++end;
  if (end == i) return 0;
  std::uint64_t value = 0;
  const auto result = std::from_chars(text.data() + i, text.data() + end, value);
  if (result.ec == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
  return value;
}

}  // namespace

platform::json::Value JRCR_EnsureNSNumber(const platform::json::Value& value) {
  const std::string* text = value.string();
  if (text == nullptr) return value;
  if (text->find('.') != std::string::npos) return leadingDecimal(*text);
  if (!text->empty() && text->front() == '-') return leadingSigned(*text);
  return leadingUnsigned(*text);
}
