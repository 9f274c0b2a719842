/*
 * Converts bytes to Base64 text and back, with the standard alphabet and padding or with the
 * URL-safe alphabet and no padding. Encoding turns each group of three bytes into four symbols by
 * indexing an alphabet string. Decoding first has stripPadding check and remove any trailing "=",
 * then maps symbols back through a 256-entry reverse table built at compile time. The public
 * functions differ only in the alphabet, the table and how padding is treated.
 */
#include "platform/security/base64.h"

#include <array>

namespace platform {
namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kURLSafe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::uint8_t kInvalid = 0xFF;

using Table = std::array<std::uint8_t, 256>;

// Every entry starts as kInvalid and each of the 64 alphabet characters then gets its position, so
// checking and decoding a character is a single index by its byte value.
constexpr Table makeTable(const char* alphabet) {
  Table table{};
  for (auto& entry : table) entry = kInvalid;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  return table;
}

constexpr Table kStandardTable = makeTable(kStandard);
constexpr Table kURLSafeTable = makeTable(kURLSafe);

std::string encode(std::span<const std::uint8_t> data, const char* alphabet, bool pad) {
  std::string text;
  // Four symbols per started group of three bytes: 5 bytes reserve 8 characters.
  text.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    std::uint32_t group = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) text.push_back(alphabet[(group >> shift) & 0x3F]);
  }
  // One or two bytes may be left over: one gives 2 symbols plus "==", two give 3 symbols plus "=".
  // So 4 bytes encode to 8 characters padded and 6 unpadded.
  std::size_t rest = data.size() - i;
  if (rest > 0) {
    std::uint32_t group = data[i] << 16;
    if (rest == 2) group |= data[i + 1] << 8;
    text.push_back(alphabet[(group >> 18) & 0x3F]);
    text.push_back(alphabet[(group >> 12) & 0x3F]);
    if (rest == 2) text.push_back(alphabet[(group >> 6) & 0x3F]);
    if (pad) text.append(rest == 1 ? "==" : "=");
  }
  return text;
}

// Decodes unpadded symbols; a final group of one symbol cannot encode a byte and is refused.
std::optional<Bytes> decodeSymbols(std::string_view symbols, const Table& table) {
  if (symbols.size() % 4 == 1) return std::nullopt;
  Bytes bytes;
  bytes.reserve(symbols.size() / 4 * 3 + 2);
  std::uint32_t group = 0;
  int count = 0;
  for (char c : symbols) {
    std::uint8_t value = table[static_cast<unsigned char>(c)];
    if (value == kInvalid) return std::nullopt;
    group = (group << 6) | value;
    if (++count == 4) {
      bytes.push_back(static_cast<std::uint8_t>(group >> 16));
      bytes.push_back(static_cast<std::uint8_t>(group >> 8));
      bytes.push_back(static_cast<std::uint8_t>(group));
      group = 0;
      count = 0;
    }
  }
  // Two leftover symbols hold 12 bits, whose top 8 make one byte; three hold 18 bits, whose top 16
  // make two bytes. So 6 symbols decode to 4 bytes.
  if (count == 2) {
    bytes.push_back(static_cast<std::uint8_t>(group >> 4));
  } else if (count == 3) {
    bytes.push_back(static_cast<std::uint8_t>(group >> 10));
    bytes.push_back(static_cast<std::uint8_t>(group >> 2));
  }
  return bytes;
}

// The symbols before the padding, when the padding is what the length requires.
std::optional<std::string_view> stripPadding(std::string_view text, bool required) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == '=') --end;
  std::size_t padding = text.size() - end;
  if (padding == 0) {
    // When padding is required, unpadded text must consist of whole groups. Otherwise any length
    // passes here, and decodeSymbols refuses a remainder of one.
    if (required && text.size() % 4 != 0) return std::nullopt;
    return text;
  }
  // Padded text must still be whole groups with at most two "=": "QQ==" passes as "QQ", while
  // "QQ=" fails on its length.
  if (padding > 2 || text.size() % 4 != 0) return std::nullopt;
  return text.substr(0, end);
}

}  // namespace

std::string base64Encode(std::span<const std::uint8_t> data) { return encode(data, kStandard, true); }

std::string base64Encode(std::string_view text) {
  return base64Encode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<Bytes> base64Decode(std::string_view text, Base64DecodingOptions options) {
  std::string filtered;
  // Only standard-alphabet characters and "=" are kept. A "=" kept from the middle of the text is
  // not stripped as padding, so it later fails the table lookup.
  if (options.ignoreUnknownCharacters) {
    for (char c : text)
      if (c == '=' || kStandardTable[static_cast<unsigned char>(c)] != kInvalid) filtered.push_back(c);
    text = filtered;
  }
  auto symbols = stripPadding(text, true);
  if (!symbols) return std::nullopt;
  return decodeSymbols(*symbols, kStandardTable);
}

std::string base64URLEncode(std::span<const std::uint8_t> data) { return encode(data, kURLSafe, false); }

std::string base64URLEncode(std::string_view text) {
  return base64URLEncode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<Bytes> base64URLDecode(std::string_view text) {
  auto symbols = stripPadding(text, false);
  if (!symbols) return std::nullopt;
  return decodeSymbols(*symbols, kURLSafeTable);
}

}  // namespace platform
