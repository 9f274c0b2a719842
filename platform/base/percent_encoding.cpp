/*
 * Encodes each byte outside a character set as "%XX" and decodes such escapes back to bytes. Both
 * decoders share decode(), which turns "+" into a space only for form data. It rejects a truncated
 * or non-hex escape and checks the decoded bytes as UTF-8. For example, "a b" becomes "a+b" when
 * form-encoded and "a%20b" under unreserved().
 */
#include "platform/base/percent_encoding.h"

#include "platform/base/internal/hex_digit.h"
#include "platform/base/utf.h"

namespace platform {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void appendEscape(std::string& out, unsigned char byte) {
  out += '%';
  // High nibble first: byte 0xE9 gives 0xE9 >> 4 = 14, written as "E", and 0xE9 & 0xF = 9, written
  // as "9", so the result is "%E9".
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0xF];
}

// Decodes escapes into bytes; `plusIsSpace` reads "+" as a space first (form encoding).
std::optional<std::string> decode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // An escape needs "%" plus two digits, so "ab%4" fails here instead of reading past the end.
      if (text.size() - i < 3) return std::nullopt;
      int high = internal::hexDigitValue(text[i + 1]);
      int low = internal::hexDigitValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // "%41" gives 4 * 16 + 1 = 65. A decoded "%2B" stays "+" because only raw characters are
      // tested against plusIsSpace.
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out += ' ';
    } else {
      out += c;
    }
  }
  // Escapes can produce any byte, so the UTF-8 check runs on the decoded result and not on the
  // input.
  if (!isValidUtf8(out)) return std::nullopt;
  return out;
}

}  // namespace

std::string addingPercentEncoding(std::string_view text, const CharacterSet& allowed) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (allowed.contains(byte))
      out += c;
    else
      appendEscape(out, byte);
  }
  return out;
}

std::optional<std::string> removingPercentEncoding(std::string_view text) { return decode(text, false); }

std::string formUrlEncode(std::string_view text) {
  static constexpr CharacterSet kKept = CharacterSet::unreserved();
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (kKept.contains(byte))
      out += c;
    else if (c == ' ')
      out += '+';
    else
      appendEscape(out, byte);
  }
  return out;
}

std::optional<std::string> formUrlDecode(std::string_view text) { return decode(text, true); }

}  // namespace platform
