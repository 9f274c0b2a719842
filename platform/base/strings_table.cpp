/*
 * Parses a localized strings table from bytes in one of three forms: a binary property list, an
 * XML property list, or old-style text of key = value; entries. parseStringsTable looks for the
 * binary prefix first. Otherwise it strips a UTF-8 byte order mark or decodes UTF-16 by its byte
 * order mark, checks that the result is UTF-8, and sends text that begins with '<' to the
 * property-list reader. Any other text goes to TextParser, a cursor over the text whose errors
 * name the line at the cursor.
 */
#include "platform/base/strings_table.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "platform/base/internal/hex_digit.h"
#include "platform/base/property_list.h"
#include "platform/base/utf.h"

namespace platform {
namespace {


Error stringsError(std::int64_t code, std::string description) {
  return Error::withDescription(kStringsTableErrorDomain, code, std::move(description));
}

// UTF-16 in the given byte order to UTF-8; unpaired surrogates become U+FFFD.
std::optional<std::string> utf16ToUtf8(std::span<const std::uint8_t> bytes, bool bigEndian) {
  // An odd byte count cannot be whole UTF-16 units; the caller reports it as an encoding error.
  if (bytes.size() % 2 != 0) return std::nullopt;
  auto unit = [&](std::size_t index) -> char16_t {
    std::uint8_t a = bytes[2 * index], b = bytes[2 * index + 1];
    // For example, the bytes 0x41 0x00 read little-endian give the unit 0x0041, 'A'.
    return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  };
  const std::size_t count = bytes.size() / 2;
  std::string out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    char16_t u = unit(i);
    // A high surrogate pairs only with a low surrogate right after it; a lone surrogate of either
    // kind is passed to appendUtf8 as it is.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      // For D83D DE00: 0x3D shifted left by 10 is 0xF400, plus 0x200 and 0x10000 gives 0x1F600.
      appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else {
      appendUtf8(out, u);
    }
  }
  return out;
}

bool isBareWordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c != '\0' && std::strchr("_$+/:.-", c) != nullptr);
}

// The old-style text form: a sequence of `key = value;` entries.
class TextParser {
 public:
  explicit TextParser(std::string_view text) : text_(text) {}

  Expected<StringsTable> parse() {
    StringsTable table;
    while (true) {
      // Each entry is a key followed either by ";" alone or by "=", a value and ";".
      if (auto skipped = skipSpaceAndComments(); !skipped) return skipped.error();
      if (atEnd()) return table;
      auto key = parseString();
      if (!key) return key.error();
      if (auto skipped = skipSpaceAndComments(); !skipped) return skipped.error();
      std::string value;
      if (peek() == ';') {
        // A key followed directly by ";" maps to itself.
        value = *key;
      } else {
        if (peek() != '=') return syntaxError("Expected \"=\" or \";\" after a key");
        ++position_;
        if (auto skipped = skipSpaceAndComments(); !skipped) return skipped.error();
        auto parsed = parseString();
        if (!parsed) return parsed.error();
        value = std::move(*parsed);
        if (auto skipped = skipSpaceAndComments(); !skipped) return skipped.error();
        if (peek() != ';') return syntaxError("Expected \";\" after a value");
      }
      ++position_;
      // A repeated key keeps the later value.
      table.insert_or_assign(std::move(*key), std::move(value));
    }
  }

 private:
  bool atEnd() const { return position_ >= text_.size(); }
  char peek() const { return atEnd() ? '\0' : text_[position_]; }

  Error syntaxError(std::string what) const {
    std::size_t line = 1;
    for (std::size_t i = 0; i < position_ && i < text_.size(); ++i) line += text_[i] == '\n';
    return stringsError(kStringsTableSyntaxError, what + " on line " + std::to_string(line) + ".");
  }

  Expected<void> skipSpaceAndComments() {
    while (!atEnd()) {
      char c = text_[position_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++position_;
      } else if (text_.substr(position_).starts_with("/*")) {
        std::size_t end = text_.find("*/", position_ + 2);
        if (end == std::string_view::npos) return syntaxError("Unterminated comment");
        position_ = end + 2;
      } else if (text_.substr(position_).starts_with("//")) {
        std::size_t end = text_.find('\n', position_);
        // A line comment with no newline after it runs to the end of the text.
        position_ = end == std::string_view::npos ? text_.size() : end + 1;
      } else {
        break;
      }
    }
    return {};
  }

  Expected<std::string> parseString() {
    // An unquoted key or value is a run of bare-word characters, and it is an error when that run
    // is empty.
    if (peek() != '"') {
      std::size_t start = position_;
      while (!atEnd() && isBareWordCharacter(text_[position_])) ++position_;
      if (position_ == start) return syntaxError("Expected a quoted string");
      return std::string(text_.substr(start, position_ - start));
    }
    ++position_;
    std::string out;
    while (true) {
      if (atEnd()) return syntaxError("Unterminated string");
      char c = text_[position_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (atEnd()) return syntaxError("Unterminated string");
      char escaped = text_[position_++];
      switch (escaped) {
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        case 'U':
        case 'u': {
          auto unit = parseHexUnit();
          if (!unit) return syntaxError("Expected hexadecimal digits after \\U");
          char32_t c32 = *unit;
          // A high surrogate followed by an escaped low surrogate makes one character.
          if (c32 >= 0xD800 && c32 <= 0xDBFF && text_.substr(position_).size() >= 2 && text_[position_] == '\\' &&
              (text_[position_ + 1] == 'U' || text_[position_ + 1] == 'u')) {
            std::size_t saved = position_;
            position_ += 2;
            auto low = parseHexUnit();
            if (low && *low >= 0xDC00 && *low <= 0xDFFF)
              c32 = 0x10000 + ((c32 - 0xD800) << 10) + (*low - 0xDC00);
            else
              position_ = saved;
          }
          appendUtf8(out, c32);
          break;
        }
        default:  // \" \' \\ and any other character stand for themselves
          out += escaped;
      }
    }
  }

  // One to four hexadecimal digits.
  std::optional<char32_t> parseHexUnit() {
    char32_t value = 0;
    int digits = 0;
    while (digits < 4 && !atEnd() && internal::hexDigitValue(text_[position_]) >= 0) {
      value = value * 16 + static_cast<char32_t>(internal::hexDigitValue(text_[position_++]));
      ++digits;
    }
    if (digits == 0) return std::nullopt;
    return value;
  }

  std::string_view text_;
  std::size_t position_ = 0;
};

Expected<StringsTable> fromPropertyList(std::span<const std::uint8_t> bytes) {
  auto plist = readPropertyList(bytes);
  if (!plist) return plist.error();
  const auto* dictionary = plist->asDictionary();
  if (!dictionary) return stringsError(kStringsTableNotStringsError, "The strings property list is not a dictionary.");
  StringsTable table;
  for (const auto& [key, value] : *dictionary) {
    const std::string* text = value.asString();
    // The first value that is not a string fails the whole table.
    if (!text) return stringsError(kStringsTableNotStringsError, "The strings property list holds a value that is not a string.");
    table.emplace(key, *text);
  }
  return table;
}

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

Expected<StringsTable> parseStringsTable(std::span<const std::uint8_t> bytes) {
  // The binary property list is detected on the raw bytes, before any decoding.
  if (startsWith(bytes, "bplist")) return fromPropertyList(bytes);

  std::string text;
  if (startsWith(bytes, "\xEF\xBB\xBF")) {
    text.assign(bytes.begin() + 3, bytes.end());
  } else if (startsWith(bytes, "\xFF\xFE") || startsWith(bytes, "\xFE\xFF")) {
    // The byte order mark is skipped and sets the byte order: FE FF means big-endian.
    auto decoded = utf16ToUtf8(bytes.subspan(2), bytes[0] == 0xFE);
    if (!decoded) return stringsError(kStringsTableEncodingError, "The UTF-16 strings file has an odd length.");
    text = std::move(*decoded);
  } else {
    text.assign(bytes.begin(), bytes.end());
  }
  // Runs on every path, including text decoded from UTF-16.
  if (!isValidUtf8(text)) return stringsError(kStringsTableEncodingError, "The strings file is not valid UTF-8.");

  std::size_t first = text.find_first_not_of(" \t\r\n");
  // Leading whitespace is skipped before the test for '<', and the XML is passed on without it and
  // without any byte order mark removed above.
  if (first != std::string::npos && text[first] == '<') {
    std::span<const std::uint8_t> xml(reinterpret_cast<const std::uint8_t*>(text.data()) + first, text.size() - first);
    return fromPropertyList(xml);
  }
  return TextParser(text).parse();
}

}  // namespace platform
