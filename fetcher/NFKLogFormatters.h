// Formatters: the bare message, and the standard line with date, process, thread and level.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "fetcher/NFKLogInterfaces.h"
#include "platform/base/date_formatter.h"

class NFKLogBasicFormatter : public NFKLogFormatter {
 public:
  // The function name as a line shows it: trimmed; "(unknown)" when absent or blank; unchanged when
  // it begins with "-[" or "+[" or ends with ")"; otherwise with "()" appended.
  std::string prettyNameForFunc(std::optional<std::string_view> func) const;

  // The format applied to the arguments; nothing when either is absent. A format whose conversions
  // do not match its arguments is written as it stands, so that the call still leaves a trace.
  std::optional<std::string> stringForFunc(std::optional<std::string_view> func,
                                           std::optional<std::string_view> format,
                                           std::optional<NFKLogArguments> valist,
                                           std::int32_t level) override;
};

// "<yyyy-MM-dd HH:mm:ss.SSS> <process>[<pid>/<thread>] [lvl=<level>] <function> <message>",
// with the date in the device's time zone and locale.
class NFKLogStandardFormatter : public NFKLogBasicFormatter {
 public:
  // Nothing when the date formatter or the process name cannot be had.
  static std::shared_ptr<NFKLogStandardFormatter> make();

  std::optional<std::string> stringForFunc(std::optional<std::string_view> func,
                                           std::optional<std::string_view> format,
                                           std::optional<NFKLogArguments> valist,
                                           std::int32_t level) override;

 private:
  NFKLogStandardFormatter(platform::DateFormatter dateFormatter, std::string pname, std::int32_t pid);

  std::mutex dateFormatterLock_;
  platform::DateFormatter dateFormatter_;
  const std::string pname_;
  const std::int32_t pid_;
};
