/*
 * Looks up one key in a generated name table and builds the name it describes. readVarint32 reads
 * the entry count and the keys, and the lookup loop skips whole entries until the key matches. A
 * matching entry either returns its stored literal name or is replayed as operations over the
 * input name. The case changes use ASCII-only helpers.
 */
#include "ProtocolBuffers2/PBTextFormatName.h"

#include "ProtocolBuffers2/PBSupport.h"

namespace {

// A 32-bit varint from a constant table: five significant bytes at most, up to five more skipped.
std::uint32_t readVarint32(const std::uint8_t*& p) {
  std::uint32_t result = 0;
  // Bytes past the fifth still end the varint but add nothing, so a sign-extended negative key,
  // ten bytes long, reads back as its low 32 bits.
  for (int i = 0; i < 10; ++i) {
    const std::uint8_t byte = *p++;
    if (i < 5) result |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
    if (byte < 0x80) return result;
  }
  PBRaise("NSParseErrorException", "Unable to read varint32");
}

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<std::string> PBDecodeTextFormatName(const std::uint8_t* extraTextFormatInfo, std::int32_t key,
                                                  std::optional<std::string_view> inputName) {
  if (extraTextFormatInfo == nullptr || !inputName) return std::nullopt;
  const std::uint8_t* p = extraTextFormatInfo;
  const auto count = static_cast<std::int32_t>(readVarint32(p));
  bool found = false;
  for (std::int32_t i = 0; i < count; ++i) {
    if (static_cast<std::int32_t>(readVarint32(p)) == key) {
      found = true;
      break;
    }
    // This skip handles both entry forms: for a literal it passes the 0 and the loop stops after
    // the name's NUL; for operations it passes the first one and stops after the closing 0.
    ++p;  // the byte after the key: a literal's 0 or the first operation
    while (*p++ != 0) {
    }
  }
  if (!found) return std::nullopt;
  if (*p == 0) return std::string(reinterpret_cast<const char*>(p + 1));

  const std::string_view input = *inputName;
  std::string result;
  std::size_t position = 0;
  for (std::uint8_t op = *p++; op != 0; op = *p++) {
    if (op & 0x80) result += '_';
    std::size_t n = op & 0x1F;
    const std::uint8_t kind = op & 0x60;
    // Example: for input "fooBar", op 0x43 upper-cases 'f' and copies "oo" to give "Foo", then op
    // 0x83 adds "_" and copies "Bar", so the result is "Foo_Bar".
    if ((kind == 0x20 || kind == 0x40) && n > 0 && position < input.size()) {
      result += kind == 0x20 ? asciiLower(input[position]) : asciiUpper(input[position]);
      ++position;
      --n;
    }
    // An operation never reads past the input name.
    for (; n > 0 && position < input.size(); --n, ++position)
      result += kind == 0x60 ? asciiUpper(input[position]) : input[position];
  }
  return result;
}
