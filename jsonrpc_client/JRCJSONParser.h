// The JSON reader and writer of the JSON-RPC client, over the platform's JSON. The reader takes one
// JSON text (an object or an array, nested at most kJRCJSONMaxDepth deep, nothing but white space
// after it) and reports anything else as the platform reader's error. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/error.h"
#include "platform/base/json_value.h"

// Deeper answers are refused: object building recurses along the JSON.
inline constexpr std::size_t kJRCJSONMaxDepth = 128;

class JRCJSONParser {
 public:
  static std::optional<platform::json::Value> objectWithData(std::span<const std::uint8_t> data,
                                                             std::optional<platform::Error>* error);
  static std::optional<platform::json::Value> objectWithString(std::string_view text,
                                                               std::optional<platform::Error>* error);
  // Nothing for no value (the error is left as it is); otherwise the writer's bytes, indented for
  // people when `humanReadable`, compact otherwise.
  static std::optional<std::string> dataWithObject(const std::optional<platform::json::Value>& value,
                                                   bool humanReadable, std::optional<platform::Error>* error);
  static std::optional<std::string> stringWithObject(const std::optional<platform::json::Value>& value,
                                                     bool humanReadable, std::optional<platform::Error>* error) {
    return dataWithObject(value, humanReadable, error);
  }
};
