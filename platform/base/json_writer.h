// Writing shared-container JSON values as text.
#pragma once

#include <cstddef>
#include <string>

#include "platform/base/error.h"
#include "platform/base/json_reader.h"
#include "platform/base/json_value.h"

namespace platform::json {

struct WriteOptions {
  // Members and elements on lines of their own, indented by two spaces, with "key" : value.
  bool prettyPrinted = false;
  // Object members in byte order of their keys instead of insertion order.
  bool sortedKeys = false;
  // The deepest nesting written (at most kMaxDepthLimit); deeper values, and values that contain
  // themselves, are an error.
  std::size_t maxDepth = 512;
};

// Writes `value` as JSON text. Any value may be the top level.
// - Doubles are written in the shortest form that reads back as the same double, and always with
//   a fraction or exponent, so that they read back as doubles: 2.5 is "2.5", 1.0 is "1.0", 1e300
//   is "1e+300". NaN and infinities have no JSON form and are an error.
// - Strings escape '"', '\\' and control characters (\b \f \n \r \t, else \u00XX); bytes that are
//   not valid UTF-8 are written as U+FFFD, so the output is always valid JSON.
// Errors are in kErrorDomain with kErrorCodeWriteInvalid.
Expected<std::string> write(const Value& value, const WriteOptions& options = {});

}  // namespace platform::json
