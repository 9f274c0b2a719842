// Strings tables: the key-to-text files `<lang>.lproj/<table>.strings` of a bundle.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "platform/base/error.h"

namespace platform {

inline constexpr const char* kStringsTableErrorDomain = "StringsTableErrorDomain";
enum StringsTableErrorCode : std::int64_t {
  kStringsTableSyntaxError = 1,    // the text is not a sequence of `"key" = "value";` entries
  kStringsTableEncodingError = 2,  // not UTF-8, nor UTF-16 with a byte-order mark
  kStringsTableNotStringsError = 3 // a property list that is not a dictionary of strings
};

using StringsTable = std::map<std::string, std::string, std::less<>>;

// Parses a strings file. Accepted forms:
// - text of entries `"key" = "value";` (or `"key";`, meaning the key is its own value), with
//   /* */ and // comments, keys and values quoted or bare words, and the escapes \n \t \r \a \b \f
//   \v \" \' \\ and \Uxxxx (UTF-16 units; a surrogate pair in two escapes makes one character);
//   encoded as UTF-8 (with or without a byte-order mark) or UTF-16 with a byte-order mark;
// - a binary or XML property list whose root is a dictionary of strings.
// A later entry replaces an earlier one with the same key. Errors give the line of the fault.
Expected<StringsTable> parseStringsTable(std::span<const std::uint8_t> bytes);

}  // namespace platform
