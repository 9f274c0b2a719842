/*
 * Thin wrappers over the platform JSON reader and writer. Byte input is viewed as text without
 * copying and parsed with nesting capped at kJRCJSONMaxDepth. A failure gives an empty result and
 * is written to the optional error out-parameter only when the caller passed one.
 */
#include "jsonrpc_client/JRCJSONParser.h"

#include "platform/base/json_reader.h"
#include "platform/base/json_writer.h"

std::optional<platform::json::Value> JRCJSONParser::objectWithData(std::span<const std::uint8_t> data,
                                                                   std::optional<platform::Error>* error) {
  // The span gives the size, so the bytes need no terminating NUL.
  return objectWithString(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), error);
}

std::optional<platform::json::Value> JRCJSONParser::objectWithString(std::string_view text,
                                                                     std::optional<platform::Error>* error) {
  platform::json::ParseOptions options;
  options.maxDepth = kJRCJSONMaxDepth;
  auto parsed = platform::json::parse(text, options);
  if (!parsed.ok()) {
    // A null error pointer discards the reader's error; the empty result alone reports the
    // failure.
    if (error) *error = parsed.error();
    return std::nullopt;
  }
  return std::move(*parsed);
}

std::optional<std::string> JRCJSONParser::dataWithObject(const std::optional<platform::json::Value>& value,
                                                         bool humanReadable, std::optional<platform::Error>* error) {
  if (!value) return std::nullopt;
  platform::json::WriteOptions options;
  // Only the layout changes with humanReadable; the value written is the same.
  options.prettyPrinted = humanReadable;
  auto written = platform::json::write(*value, options);
  if (!written.ok()) {
    if (error) *error = written.error();
    return std::nullopt;
  }
  return std::move(*written);
}
