// Base64 (RFC 4648 section 4) and its URL-safe alphabet (section 5).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/bytes.h"

namespace platform {

// Standard alphabet with "=" padding, no line breaks.
std::string base64Encode(std::span<const std::uint8_t> data);
std::string base64Encode(std::string_view text);

struct Base64DecodingOptions {
  // Skip every character outside the alphabet and "=" (line breaks, blanks, anything else) instead
  // of refusing the text.
  bool ignoreUnknownCharacters = false;
};

// Standard alphabet; the text must be padded to a multiple of four characters, with "=" only at the
// end. Anything else gives nothing.
std::optional<Bytes> base64Decode(std::string_view text, Base64DecodingOptions options = {});

// URL-safe alphabet ("-" and "_" for "+" and "/"), without padding.
std::string base64URLEncode(std::span<const std::uint8_t> data);
std::string base64URLEncode(std::string_view text);

// URL-safe alphabet; padding is optional, but when present it must be correct. A length that leaves
// a single character in the last group, or any character outside the alphabet, gives nothing.
std::optional<Bytes> base64URLDecode(std::string_view text);

}  // namespace platform
