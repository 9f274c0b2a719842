/*
 * Holds the escaping helpers, the building of a URL with sorted query parameters, and a numeric
 * comparison of dotted version strings. It also reports the framework's fixed version.
 */
#include "jsonrpc_client/JRCUtilities.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/base/percent_encoding.h"
#include "platform/base/utf.h"

std::string JRCUtilities::stringByURLEncodingStringParameter(std::string_view text) {
  return platform::formUrlEncode(text);
}

std::string JRCUtilities::stringByPercentEncodingUTF8ForString(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Example: "100% é" becomes "100%25 %C3%A9"; the space (0x20) stays.
    if (byte == '%' || byte < 0x20 || byte > 0x7E) {
      char escape[4];
      // Three characters plus the terminating NUL fill the 4-byte buffer exactly.
      std::snprintf(escape, sizeof escape, "%%%02X", byte);
      result += escape;
    } else {
      result += c;
    }
  }
  return result;
}

std::optional<platform::Url> JRCUtilities::URLWithString(std::string_view text,
                                                         const JRCStringDictionary* queryParameters) {
  if (text.empty()) return std::nullopt;
  if (queryParameters == nullptr || queryParameters->empty()) return platform::Url::parse(text);
  std::vector<std::pair<std::string_view, std::string_view>> pairs(queryParameters->begin(), queryParameters->end());
  // The map iterates in byte order, so the stable sort keeps "B" before "b" when the names differ
  // only in case.
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
    return platform::caseInsensitiveCompare(a.first, b.first) < 0;
  });
  std::string joined(text);
  joined += text.find('?') == std::string_view::npos ? '?' : '&';
  bool first = true;
  for (const auto& [name, value] : pairs) {
    if (!first) joined += '&';
    first = false;
    joined += stringByURLEncodingStringParameter(name) + "=" + stringByURLEncodingStringParameter(value);
  }
  return platform::Url::parse(joined);
}

namespace {
// Up to four signed 32-bit numbers separated by runs of full stops; reading stops at the first
// part that is not a number.
std::array<std::int32_t, 4> versionParts(std::string_view text) {
  // Zero-initialised, so parts that are never read count as 0.
  std::array<std::int32_t, 4> parts{};
  std::size_t position = 0;
  for (auto& part : parts) {
    while (position < text.size() && text[position] == '.') ++position;
    // One leading '+' is skipped because from_chars rejects it.
    if (position < text.size() && text[position] == '+') ++position;
    const char* begin = text.data() + position;
    const char* end = text.data() + text.size();
    std::int32_t value = 0;
    auto [next, error] = std::from_chars(begin, end, value);
    if (error == std::errc::result_out_of_range) {
      // An overlong number saturates, for example "99999999999" to INT32_MAX, and its remaining
      // digits are skipped.
      value = (begin < end && *begin == '-') ? INT32_MIN : INT32_MAX;
      while (next < end && ((*next >= '0' && *next <= '9') || *next == '-')) ++next;
    } else if (error != std::errc()) {
      // "1.2beta.3" stops at 'b' and gives 1,2,0,0.
      break;
    }
    part = value;
    position = static_cast<std::size_t>(next - text.data());
  }
  return parts;
}
}  // namespace

// Compared part by part as numbers, so "1.10" against "1.9" gives 1; an absent string reads as ""
// and equals "0".
int JRCUtilities::compareVersion(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  const auto first = versionParts(a.value_or(""));
  const auto second = versionParts(b.value_or(""));
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (first[i] > second[i]) return 1;
    if (first[i] < second[i]) return -1;
  }
  return 0;
}

void JRCFrameworkVersion(unsigned* major, unsigned* minor, unsigned* release) {
  // Null pointers are skipped, so callers may ask for only some parts.
  if (major) *major = 2;
  if (minor) *minor = 0;
  if (release) *release = 0;
}

std::string JRCFrameworkVersionString() { return "2.0"; }
