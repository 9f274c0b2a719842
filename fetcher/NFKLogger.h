// The diagnostic logger: one line of text per message, through a formatter, a filter and a writer.
//
//   NFKLogger::sharedLogger()->logFuncError("-[NTRAccountStore accountWithId:]", "Failed with %@", error);
//
// The shared logger writes standard lines to standard error (a program's results own its standard
// output), never debug messages, and info messages only in verbose mode (see
// IsVerboseLoggingEnabled). A logging call never fails.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "fetcher/NFKLogFilters.h"
#include "fetcher/NFKLogFormatters.h"
#include "fetcher/NFKLogInterfaces.h"
#include "fetcher/NFKLogWriters.h"

class NFKLogger : public NFKLogWriter {
 public:
  // The process-wide logger, made on first use as a standard logger writing to standard error.
  static std::shared_ptr<NFKLogger> sharedLogger();
  // Replaces the process-wide logger; nullptr makes the next sharedLogger() build a new one.
  static void setSharedLogger(std::shared_ptr<NFKLogger> logger);

  // Standard output, standard line, level filter.
  static std::shared_ptr<NFKLogger> standardLogger();
  static std::shared_ptr<NFKLogger> standardLoggerWithStderr();
  // Debug and info to standard output, error and assert to standard error.
  static std::shared_ptr<NFKLogger> standardLoggerWithStdoutAndStderr();
  // Appends to the file at `path` (created with mode 0644); nothing when it cannot be opened.
  static std::shared_ptr<NFKLogger> standardLoggerWithPath(const std::string& path);
  static std::shared_ptr<NFKLogger> loggerWithWriter(std::shared_ptr<NFKLogWriter> writer,
                                                     std::shared_ptr<NFKLogFormatter> formatter,
                                                     std::shared_ptr<NFKLogFilter> filter);
  // Standard output, bare message, no filter.
  static std::shared_ptr<NFKLogger> logger();

  // Absent parts take their defaults: standard output, the basic formatter, no filter.
  NFKLogger(std::shared_ptr<NFKLogWriter> writer = nullptr, std::shared_ptr<NFKLogFormatter> formatter = nullptr,
            std::shared_ptr<NFKLogFilter> filter = nullptr);

  std::shared_ptr<NFKLogWriter> writer() const { return writer_.load(); }
  void setWriter(std::shared_ptr<NFKLogWriter> writer);
  std::shared_ptr<NFKLogFormatter> formatter() const { return formatter_.load(); }
  void setFormatter(std::shared_ptr<NFKLogFormatter> formatter);
  std::shared_ptr<NFKLogFilter> filter() const { return filter_.load(); }
  void setFilter(std::shared_ptr<NFKLogFilter> filter);

  template <class... Args>
  void logDebug(std::string_view format, const Args&... args) {
    log(std::nullopt, format, kNFKLogLevelDebug, args...);
  }
  template <class... Args>
  void logInfo(std::string_view format, const Args&... args) {
    log(std::nullopt, format, kNFKLogLevelInfo, args...);
  }
  template <class... Args>
  void logError(std::string_view format, const Args&... args) {
    log(std::nullopt, format, kNFKLogLevelError, args...);
  }
  template <class... Args>
  void logAssert(std::string_view format, const Args&... args) {
    log(std::nullopt, format, kNFKLogLevelAssert, args...);
  }

  // The same with the calling function's name (a NUL-terminated UTF-8 text, may be null).
  template <class... Args>
  void logFuncDebug(const char* func, std::string_view msg, const Args&... args) {
    log(functionName(func), msg, kNFKLogLevelDebug, args...);
  }
  template <class... Args>
  void logFuncInfo(const char* func, std::string_view msg, const Args&... args) {
    log(functionName(func), msg, kNFKLogLevelInfo, args...);
  }
  template <class... Args>
  void logFuncError(const char* func, std::string_view msg, const Args&... args) {
    log(functionName(func), msg, kNFKLogLevelError, args...);
  }
  template <class... Args>
  void logFuncAssert(const char* func, std::string_view msg, const Args&... args) {
    log(functionName(func), msg, kNFKLogLevelAssert, args...);
  }

  // The pipeline every logging operation runs: format, filter, write. Takes no lock: a part
  // replaced meanwhile stays alive until this message is done.
  void logInternalFunc(std::optional<std::string_view> func, std::optional<std::string_view> format,
                       std::optional<NFKLogArguments> valist, std::int32_t level);

  // A logger as another logger's writer: the message runs through this logger's own pipeline again,
  // at its level (1 to 4; any other level is dropped), with no function name.
  void logMessage(const std::string& message, std::int32_t level) override;

 private:
  // A null name is an absent one (a string_view of null would read through it).
  static std::optional<std::string_view> functionName(const char* func) {
    if (!func) return std::nullopt;
    return std::string_view(func);
  }
  template <class... Args>
  void log(std::optional<std::string_view> func, std::string_view format, std::int32_t level, const Args&... args) {
    const std::array<platform::FormatArg, sizeof...(Args)> list{platform::format_detail::makeArg(args)...};
    logInternalFunc(func, format, NFKLogArguments(list), level);
  }

  std::mutex lock_;  // serialises the setters
  std::atomic<std::shared_ptr<NFKLogWriter>> writer_;
  std::atomic<std::shared_ptr<NFKLogFormatter>> formatter_;
  std::atomic<std::shared_ptr<NFKLogFilter>> filter_;
};
