// Bytes <-> UTF-8 text for keychain data and replies. Internal to the sign-in library.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/bytes.h"
#include "platform/base/utf.h"

namespace sso_internal {

inline platform::Bytes bytesOf(std::string_view text) { return platform::Bytes(text.begin(), text.end()); }

// The text when the bytes are valid UTF-8, else nothing.
inline std::optional<std::string> utf8Text(const platform::Bytes& bytes) {
  std::string text(bytes.begin(), bytes.end());
  if (!platform::isValidUtf8(text)) return std::nullopt;
  return text;
}

}  // namespace sso_internal
