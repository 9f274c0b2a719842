// The three exchangeable parts of a logger: a formatter turns a format and its arguments into text,
// a filter decides by level whether the text is written, and a writer puts the text somewhere.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/format.h"

// Levels emitted by the logging operations.
enum : std::int32_t {
  kNFKLogLevelDebug = 1,
  kNFKLogLevelInfo = 2,
  kNFKLogLevelError = 3,
  kNFKLogLevelAssert = 4,
};

// The arguments of one logging call, handed on unrendered: only the formatter renders them.
using NFKLogArguments = std::span<const platform::FormatArg>;

class NFKLogWriter {
 public:
  virtual ~NFKLogWriter() = default;
  virtual void logMessage(const std::string& message, std::int32_t level) = 0;
};

class NFKLogFormatter {
 public:
  virtual ~NFKLogFormatter() = default;
  // The message text, or nothing to drop the message. `func` is the caller's function name when
  // given; `format` and `valist` are absent only when the caller gave none.
  virtual std::optional<std::string> stringForFunc(std::optional<std::string_view> func,
                                                   std::optional<std::string_view> format,
                                                   std::optional<NFKLogArguments> valist,
                                                   std::int32_t level) = 0;
};

class NFKLogFilter {
 public:
  virtual ~NFKLogFilter() = default;
  virtual bool filterAllowsMessage(const std::string& message, std::int32_t level) = 0;
};
