/*
 * Renders log lines. The basic formatter fills the format with the arguments and tidies the
 * caller's function name. The standard formatter wraps that message with a timestamp, process
 * name, process id, thread identity and level. The standard formatter gets its message from the
 * basic one, so both drop a call the same way: when the format or the argument list is absent.
 */
#include "fetcher/NFKLogFormatters.h"

#include "platform/base/date.h"
#include "platform/base/process_info.h"
#include "platform/base/utf.h"

std::string NFKLogBasicFormatter::prettyNameForFunc(std::optional<std::string_view> func) const {
  std::string name = func ? platform::trimmingWhitespaceAndNewlines(*func) : std::string();
  if (name.empty()) return "(unknown)";
  // Bracket-form method names and names already ending in a parenthesis pass unchanged, so "-[A
  // b:]" and "f(int)" stay as they are, while " main " becomes "main()".
  if (name.starts_with("-[") || name.starts_with("+[") || name.ends_with(")")) return name;
  return name + "()";
}

std::optional<std::string> NFKLogBasicFormatter::stringForFunc(std::optional<std::string_view>,
                                                               std::optional<std::string_view> format,
                                                               std::optional<NFKLogArguments> valist,
                                                               std::int32_t) {
  if (!format || !valist) return std::nullopt;
  // When the arguments cannot be rendered into the format, the raw format is returned rather than
  // nothing.
  if (auto text = platform::formatArguments(*format, *valist)) return text;
  return std::string(*format);
}

std::shared_ptr<NFKLogStandardFormatter> NFKLogStandardFormatter::make() {
  auto dateFormatter = platform::DateFormatter::withPattern("yyyy-MM-dd HH:mm:ss.SSS", "");
  std::string pname = platform::processName();
  // Either part missing gives no formatter; a logger handed this null result puts the basic
  // formatter in its place through its setter.
  if (!dateFormatter || pname.empty()) return nullptr;
  return std::shared_ptr<NFKLogStandardFormatter>(new NFKLogStandardFormatter(
      std::move(*dateFormatter), std::move(pname), static_cast<std::int32_t>(platform::processIdentifier())));
}

NFKLogStandardFormatter::NFKLogStandardFormatter(platform::DateFormatter dateFormatter, std::string pname,
                                                 std::int32_t pid)
    : dateFormatter_(std::move(dateFormatter)), pname_(std::move(pname)), pid_(pid) {}

std::optional<std::string> NFKLogStandardFormatter::stringForFunc(std::optional<std::string_view> func,
                                                                  std::optional<std::string_view> format,
                                                                  std::optional<NFKLogArguments> valist,
                                                                  std::int32_t level) {
  std::string date;
  {
    // One date formatter serves every thread that logs through this formatter, so its use is
    // serialised, and only the date is made under the lock.
    std::lock_guard lock(dateFormatterLock_);
    date = dateFormatter_.string(platform::Date::now());
  }
  const void* thread = platform::currentThreadIdentity();
  std::string function = prettyNameForFunc(func);
  std::optional<std::string> message = NFKLogBasicFormatter::stringForFunc(func, format, valist, level);
  // A message the basic formatter drops is dropped here too, after the date has already been made.
  if (!message) return std::nullopt;
  return platform::format("%@ %@[%d/%p] [lvl=%d] %@ %@", date, pname_, pid_, thread, level, function, *message);
}
