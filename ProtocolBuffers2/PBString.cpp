/*
 * Holds the content equality and hashing of shared immutable strings, plus a UTF-8 validator. The
 * validator skips runs of ASCII eight bytes at a time, then checks each multi-byte sequence by its
 * lead byte.
 */
#include "ProtocolBuffers2/PBString.h"

#include <cstring>
#include <functional>

std::shared_ptr<PBString> PBString::stringWithString(std::string value) {
  return std::make_shared<PBString>(std::move(value));
}

bool PBString::isEqual(const PBObject& other) const {
  const auto* string = dynamic_cast<const PBString*>(&other);
  // Any object that is not a PBString makes the cast yield null, so the objects compare unequal.
  return string != nullptr && string->value_ == value_;
}

std::uint64_t PBString::hash() const { return std::hash<std::string>{}(value_); }

bool PBIsValidUTF8(std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    // Eight ASCII bytes at a time.
    if (n - i >= 8) {
      // memcpy reads the eight bytes without requiring an aligned pointer.
      std::uint64_t block;
      std::memcpy(&block, bytes.data() + i, sizeof block);
      // The mask keeps the top bit of every byte, so a zero result means all eight bytes are
      // ASCII.
      if ((block & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    std::uint32_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      return false;
    }
    // A sequence cut off by the end of the input is rejected, e.g. a lone 0xE2 as the last byte.
    if (n - i < length) return false;
    const auto second = static_cast<std::uint8_t>(bytes[i + 1]);
    // For example, E0 80 80 fails here: lead E0 raises low to A0, and the second byte 80 is below
    // it.
    if (second < low || second > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(bytes[i + k]);
      if (next < 0x80 || next > 0xBF) return false;
    }
    i += length;
  }
  return true;
}
