/*
 * Checks, decodes and encodes UTF-8 byte by byte here, and leaves case mapping, case folding and
 * character breaks to ICU through toICU and fromICU. decodeUtf8 is the one step that utf8ToUtf16,
 * utf16Length, utf8IndexOfUtf16Offset and the trimming all walk the text with, so each of them
 * counts an ill-formed subpart as the same single U+FFFD unit. The case functions return a text
 * too long for ICU's 32-bit indices unchanged. No state is shared between calls.
 */
#include "platform/base/utf.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <cstring>
#include <limits>
#include <memory>

#include "platform/base/internal/icu_support.h"

namespace platform {

using icu_support::fromICU;
using icu_support::toICU;

namespace {

constexpr bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr std::size_t utf16Width(char32_t codePoint) { return codePoint >= 0x10000 ? 2 : 1; }

bool isContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
  return byte >= low && byte <= high;
}

// ICU's strings are indexed with 32-bit integers; longer texts are left as they are.
bool fitsICU(std::string_view text) {
  // The UTF-16 form never has more units than the UTF-8 form has bytes, so the ICU string's length
  // stays below half of its index range.
  return text.size() < static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 2);
}

}  // namespace

char32_t decodeUtf8(std::string_view text, std::size_t& offset) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const std::size_t start = offset;
  // Reads without a bounds check: the caller must pass an offset below the text's size.
  const unsigned char lead = byte(start);
  // Moving past the lead byte first means that every call consumes at least one byte, even for a
  // lead that can never start a sequence (0x80–0xC1 or 0xF5–0xFF).
  ++offset;
  if (lead < 0x80) return lead;

  // The sequence length and the allowed range of the second byte (which excludes overlong forms,
  // surrogates and values above U+10FFFF).
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;
  char32_t value;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F;
    // After E0, a second byte below A0 would encode below U+0800 (an overlong form). After ED, a
    // second byte above 9F would encode a surrogate (U+D800–U+DFFF).
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07;
    // After F0, a second byte below 90 would be overlong. After F4, a second byte above 8F would
    // go past U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kReplacementCharacter;
  }
  for (std::size_t i = 1; i < length; ++i) {
    // A truncated sequence keeps the bytes it has already consumed, so the whole maximal subpart
    // becomes one U+FFFD.
    if (offset >= text.size()) return kReplacementCharacter;
    const unsigned char next = byte(offset);
    // A byte that fails here is not consumed and starts the next decode: E2 82 41 gives U+FFFD for
    // E2 82 and then 'A'.
    if (i == 1 ? !isContinuation(next, low, high) : !isContinuation(next)) return kReplacementCharacter;
    // E2 82 AC: the value goes from 0x2 to 0x82 to 0x20AC.
    value = (value << 6) | (next & 0x3F);
    ++offset;
  }
  return value;
}

std::size_t validUtf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char c = p[0];
  if (c < 0x80) return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Uses the same ranges as decodeUtf8, but returns 0 instead of consuming the subpart, so a
  // caller can reject the text outright.
  if (text.size() < length || p[1] < low || p[1] > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  return length;
}

bool isValidUtf8(std::string_view text) {
  while (!text.empty()) {
    // Eight ASCII bytes at a time: most text is ASCII.
    if (text.size() >= 8) {
      std::uint64_t block;
      // memcpy reads the eight bytes without an alignment requirement. Byte order does not matter,
      // because the mask tests the high bit of every byte.
      std::memcpy(&block, text.data(), sizeof block);
      if ((block & 0x8080808080808080ull) == 0) {
        text.remove_prefix(8);
        continue;
      }
    }
    std::size_t length = validUtf8SequenceLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

void appendUtf8(std::string& out, char32_t c) {
  // Replaces a value before encoding, so the output is always well-formed UTF-8.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementCharacter;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // c is at most 0x10FFFF here, so the lead byte is at most F4.
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::u16string utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // A UTF-8 text never has fewer bytes than it has UTF-16 units, so one reservation is enough.
  out.reserve(text.size());
  for (std::size_t offset = 0; offset < text.size();) {
    const char32_t c = decodeUtf8(text, offset);
    if (c >= 0x10000) {
      // U+1F600: c − 0x10000 = 0xF600, which gives the high unit D83D (0xF600 >> 10 = 0x3D) and
      // the low unit DE00 (0xF600 & 0x3FF = 0x200).
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // Only a high surrogate directly followed by a low one forms a pair. A lone low surrogate, or
    // a high one at the end, takes the else branch.
    if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      appendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else {
      appendUtf8(out, unit);  // an unpaired surrogate becomes U+FFFD
    }
  }
  return out;
}

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  // An ill-formed subpart decodes to U+FFFD and so counts as one unit.
  for (std::size_t offset = 0; offset < text.size();) units += utf16Width(decodeUtf8(text, offset));
  return units;
}

std::size_t utf8IndexOfUtf16Offset(std::string_view text, std::size_t utf16Offset) {
  std::size_t offset = 0, units = 0;
  while (offset < text.size() && units < utf16Offset) {
    std::size_t next = offset;
    const std::size_t width = utf16Width(decodeUtf8(text, next));
    // For "a😀b", offset 2 stops at byte 1, before the emoji, and offset 3 gives byte 5.
    if (units + width > utf16Offset) break;  // the offset falls inside this pair
    units += width;
    offset = next;
  }
  return offset;
}

std::string utf16Prefix(std::string_view text, std::size_t maxUnits) {
  return std::string(text.substr(0, utf8IndexOfUtf16Offset(text, maxUnits)));
}

std::u16string_view utf16Prefix(std::u16string_view text, std::size_t maxUnits) {
  if (maxUnits >= text.size()) return text;
  // The check above guarantees that text[maxUnits] exists. Cutting D83D DE00 at one unit gives an
  // empty view.
  if (maxUnits > 0 && isHighSurrogate(text[maxUnits - 1]) && isLowSurrogate(text[maxUnits])) --maxUnits;
  return text.substr(0, maxUnits);
}

std::string composedCharacterPrefix(std::string_view text, std::size_t maxUnits) {
  // Whether a character ends at the cut depends on the character after it: look one code point
  // (two units at most) past the cut, no further.
  const std::string_view head = text.substr(0, utf8IndexOfUtf16Offset(text, maxUnits + 2));
  const icu::UnicodeString units = toICU(head);
  // When the whole text fits, it is returned as is, and no break iterator is made.
  if (head.size() == text.size() && static_cast<std::size_t>(units.length()) <= maxUnits) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  // A new root-locale character iterator is made on each call.
  std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Without an iterator, the cut falls back to the surrogate-safe UTF-16 cut.
  if (U_FAILURE(status) || !characters) return utf16Prefix(text, maxUnits);
  characters->setText(units);
  // preceding(maxUnits + 1) gives the last character boundary at or before maxUnits: for "ab"
  // followed by e and U+0301, with a limit of 3, the boundaries are 0, 1, 2 and 4, so the cut is 2
  // and the result is "ab".
  const int32_t cut = characters->preceding(static_cast<int32_t>(maxUnits) + 1);
  // 0 means that the first character alone is longer than maxUnits: "e" followed by U+0301 with a
  // limit of 1 gives "e".
  if (cut <= 0) return utf16Prefix(text, maxUnits);
  return fromICU(units.tempSubString(0, cut));
}

std::string utf16Substring(std::string_view text, std::size_t location, std::size_t length) {
  // Saturates instead of overflowing, so a huge length simply reaches the end of the text.
  const std::size_t end = length > std::numeric_limits<std::size_t>::max() - location
                              ? std::numeric_limits<std::size_t>::max()
                              : location + length;
  const std::size_t first = utf8IndexOfUtf16Offset(text, location);
  const std::size_t last = utf8IndexOfUtf16Offset(text, end);
  // Offsets past the text give its size, so a location beyond the end yields an empty string.
  return std::string(text.substr(first, last - first));
}

std::u16string_view utf16Substring(std::u16string_view text, std::size_t location, std::size_t length) {
  if (location > text.size()) location = text.size();
  // Comparing length with the units that remain avoids the overflow of location + length.
  const std::size_t end = length > text.size() - location ? text.size() : location + length;
  const std::size_t first = utf16Prefix(text, location).size();
  const std::size_t last = utf16Prefix(text, end).size();
  return text.substr(first, last - first);
}

std::string foldedCase(std::string_view text) {
  if (!fitsICU(text)) return std::string(text);
  return fromICU(toICU(text).foldCase(U_FOLD_CASE_DEFAULT));
}

std::weak_ordering caseInsensitiveCompare(std::string_view a, std::string_view b) {
  // Too long for ICU: the unfolded texts are compared byte by byte, so this comparison is
  // case-sensitive.
  if (!fitsICU(a) || !fitsICU(b)) return foldedCase(a) <=> foldedCase(b);
  // ICU compares UTF-16 units by default. The code point order flag makes supplementary characters
  // sort after U+E000–U+FFFF, as in UTF-8 byte order.
  const int8_t result = toICU(a).caseCompare(toICU(b), U_FOLD_CASE_DEFAULT | U_COMPARE_CODE_POINT_ORDER);
  return result < 0 ? std::weak_ordering::less
                    : result > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

bool caseInsensitiveEqual(std::string_view a, std::string_view b) {
  return caseInsensitiveCompare(a, b) == std::weak_ordering::equivalent;
}

std::string uppercased(std::string_view text) {
  if (!fitsICU(text)) return std::string(text);
  return fromICU(toICU(text).toUpper(icu::Locale::getRoot()));
}

std::string lowercased(std::string_view text) {
  if (!fitsICU(text)) return std::string(text);
  return fromICU(toICU(text).toLower(icu::Locale::getRoot()));
}

std::string uppercasedInCurrentLocale(std::string_view text) {
  if (!fitsICU(text)) return std::string(text);
  return fromICU(toICU(text).toUpper(icu::Locale::getDefault()));
}

std::string capitalizedInCurrentLocale(std::string_view text) {
  if (!fitsICU(text)) return std::string(text);
  // A null break iterator: ICU's word breaks for the locale.
  return fromICU(toICU(text).toTitle(nullptr, icu::Locale::getDefault()));
}

bool isWhitespaceOrNewline(char32_t codePoint) {
  // ICU's White_Space property.
  return u_isUWhiteSpace(static_cast<UChar32>(codePoint));
}

std::string trimmingWhitespaceAndNewlines(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size()) {
    std::size_t next = first;
    // Ill-formed bytes decode to U+FFFD, which is not white space, so they are kept.
    if (!isWhitespaceOrNewline(decodeUtf8(text, next))) break;
    first = next;
  }
  // Walk forward from the first kept character, remembering where the last kept one ends.
  std::size_t last = first;
  for (std::size_t offset = first; offset < text.size();) {
    // last is set just after each kept character: " a b\n" gives first 1 and last 4, so the result
    // is "a b". A text of only white space gives an empty string.
    if (!isWhitespaceOrNewline(decodeUtf8(text, offset))) last = offset;
  }
  return std::string(text.substr(first, last - first));
}

}  // namespace platform
