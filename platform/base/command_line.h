// What every program shares in reading its command line: the exit status for a command line or a
// setting it cannot use, and whole numbers read strictly.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// The exit status of a program that refuses its command line or a setting (EX_USAGE).
inline constexpr int kUsageExitStatus = 64;

// `text` as a whole number from `minimum` to `maximum`: plain decimal digits, with a leading minus
// only when `minimum` is below zero. Anything else ("", "+1", " 1", "1.0", "0x10", "1e3", a value
// outside the range however many digits it has) is nothing: never cut, wrapped or thrown.
std::optional<std::int64_t> wholeNumberFromText(std::string_view text, std::int64_t minimum, std::int64_t maximum);

// For a program that takes no options but --help: with none, nothing (go on); with --help, `usage`
// printed on stdout and 0; with anything else, "PROGRAM: unknown option X" and `usage` on stderr and
// kUsageExitStatus.
std::optional<int> answerHelpOnlyCommandLine(int argc, const char* const* argv, const char* program, const char* usage);

}  // namespace platform
