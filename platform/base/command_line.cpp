/*
 * Reads whole numbers from text strictly, and answers command lines for programs whose only option
 * is --help.
 */
#include "platform/base/command_line.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace platform {

std::optional<std::int64_t> wholeNumberFromText(std::string_view text, std::int64_t minimum, std::int64_t maximum) {
  std::string_view digits = text;
  // The minus is stripped only for the digit check; from_chars below still parses the whole text,
  // sign included. A lone "-" leaves no digits and is refused.
  if (minimum < 0 && digits.starts_with('-')) digits.remove_prefix(1);
  // from_chars alone takes a leading minus for any range and stops quietly at the first non-digit.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // After the digit check, a failure here can only mean a value beyond int64_t, such as
  // 9223372036854775808.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;  // past 64 bits
  if (value < minimum || value > maximum) return std::nullopt;
  return value;
}

std::optional<int> answerHelpOnlyCommandLine(int argc, const char* const* argv, const char* program, const char* usage) {
  // Only argv[1] is examined; any later arguments are ignored.
  if (argc <= 1) return std::nullopt;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(usage, stdout);
    return 0;
  }
  std::fprintf(stderr, "%s: unknown option %s\n%s", program, argv[1], usage);
  return kUsageExitStatus;
}

}  // namespace platform
