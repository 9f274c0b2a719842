// Small text helpers the URL session engine uses on header lines and scheme names.
// Pure functions, any thread.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "platform/net/http_headers.h"

namespace platform::detail {

inline std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// Where `needle` first occurs in `text`, compared without case; npos when it does not.
inline std::size_t findIgnoringCase(std::string_view text, std::string_view needle) {
  for (std::size_t at = 0; at + needle.size() <= text.size(); ++at)
    if (equalsIgnoringCase(text.substr(at, needle.size()), needle)) return at;
  return std::string_view::npos;
}

// Compares with a literal inline: the size first, then the bytes.
inline bool sameText(std::string_view text, std::string_view literal) {
  return text.size() == literal.size() && std::memcmp(text.data(), literal.data(), literal.size()) == 0;
}

inline bool isSafeHeaderText(std::string_view text) {
  for (char c : text)
    if (c == '\r' || c == '\n' || c == '\0') return false;
  return true;
}

}  // namespace platform::detail
