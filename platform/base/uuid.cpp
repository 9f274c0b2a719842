/*
 * Makes random version-4 UUID strings and checks UUID strings, upper-casing them into the
 * 8-4-4-4-12 form.
 */
#include "platform/base/uuid.h"

#include <cctype>
#include <cstdint>

#include "platform/base/random.h"

namespace platform {

std::string makeUUIDString() {
  std::uint8_t bytes[16];
  for (int i = 0; i < 16; i += 4) {
    std::uint32_t word = randomUInt32();
    // Each 32-bit word fills four bytes, lowest byte first.
    for (int j = 0; j < 4; ++j) bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
  }
  // The third group therefore always starts with "4".
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  // The top two bits become 10, so the fourth group starts with 8, 9, A or B.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 hex digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}

std::optional<std::string> canonicalUUIDString(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  std::string result(text);
  for (std::size_t i = 0; i < result.size(); ++i) {
    // Only the positions of the dashes and the hex digits are checked, not the version or variant
    // bits.
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    unsigned char c = static_cast<unsigned char>(result[i]);
    if (dash ? c != '-' : !std::isxdigit(c)) return std::nullopt;
    result[i] = static_cast<char>(std::toupper(c));
  }
  return result;
}

}  // namespace platform
