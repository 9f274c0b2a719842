// Parsing of printf-style formats into literal text and conversions, for the
// formatter in format.h. Internal to platform/base.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace platform::format_detail {

// Widths, precisions and positional indexes above these are refused: a format from a strings table
// must not be able to make the formatter allocate without bound.
inline constexpr int kMaxWidth = 4096;
inline constexpr std::size_t kMaxArguments = 256;

// What a conversion needs of its argument.
enum class ArgumentClass : std::uint8_t {
  kInteger,  // d i u x X o c C, and the value of a '*' width or precision
  kFloat,    // f F e E g G
  kString,   // s
  kPointer,  // p
  kObject,   // @
};

struct Conversion {
  char conversion = 0;  // the conversion character
  std::size_t argument = 0;  // zero-based index of the value
  bool leftAlign = false, plus = false, space = false, alternate = false, zeroPad = false;
  int width = -1;      // a literal width; -1 when none
  int precision = -1;  // a literal precision; -1 when none
  // Zero-based indexes of the arguments that give the width or precision ('*').
  std::optional<std::size_t> widthArgument, precisionArgument;
};

// A run of literal text, or a conversion.
struct Piece {
  std::string_view literal;
  std::optional<Conversion> conversion;
};

struct ArgumentUse {
  std::size_t index;
  ArgumentClass kind;
};

struct ParsedFormat {
  std::vector<Piece> pieces;
  std::vector<ArgumentUse> uses;  // every use of every argument, in order
  std::size_t argumentCount = 0;  // one more than the highest index used
};

// Parses a format. Refused (nullopt): an unknown or incomplete conversion, "%n", a length modifier
// that does not fit its conversion, positional and sequential arguments mixed, a positional index
// of 0 or above kMaxArguments, a width or precision above kMaxWidth, and a positional format that
// leaves an argument below its highest index unused.
std::optional<ParsedFormat> parseFormat(std::string_view format);

ArgumentClass classOfConversion(char conversion);

}  // namespace platform::format_detail
