// Reading JSON text into shared-container values, through Boost.JSON's parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/base/error.h"
#include "platform/base/json_value.h"

namespace platform::json {

// Errors of reading and writing JSON: the Cocoa domain with the code of corrupt (3840) or
// unwritable (3852) data, a localized description that says what and where, and for reading the
// byte offset of the fault under kErrorOffsetKey (std::int64_t).
inline constexpr const char* kErrorDomain = "NSCocoaErrorDomain";
inline constexpr std::int64_t kErrorCodeCorrupt = 3840;
inline constexpr std::int64_t kErrorCodeWriteInvalid = 3852;
inline constexpr const char* kErrorOffsetKey = "JSONErrorOffset";

struct ParseOptions {
  // Whether the text may be a single scalar ("5", "\"x\"", "null") rather than an array or object.
  bool allowFragments = false;
  // The deepest nesting of arrays and objects accepted (at most kMaxDepthLimit); deeper text is an
  // error, read without recursion.
  std::size_t maxDepth = 512;
};

// Parses one JSON text (RFC 8259, UTF-8, nothing but white space after the value).
// - Integers become Int64, or UInt64 above INT64_MAX; integers beyond 64 bits and numbers with a
//   fraction or exponent become doubles, read exactly (correctly rounded). A number whose
//   magnitude is too large for a double is an error; one too small becomes zero.
// - Duplicate keys in an object: the last value wins, at the position of the first.
// - Strings must be valid UTF-8; escapes of lone surrogates are an error.
Expected<Value> parse(std::string_view text, const ParseOptions& options = {});

}  // namespace platform::json
