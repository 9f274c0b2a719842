/*
 * Parses a printf-style format into a list of pieces, each either a literal run of text or a
 * conversion, and records which argument each conversion, width star or precision star reads, and
 * of what class. A Parser walks the text once with the cursor pos_. parse finds each '%', and
 * parseConversion then reads, in order, an optional "n$" position, flags, width, precision, length
 * modifier and conversion letter. The first argument reference fixes the mode, sequential or
 * positional, and a format that mixes the two is refused. A positional format is also refused
 * unless every index up to the highest is used, and any failure gives no result at all rather than
 * a partial one.
 */
#include "platform/base/internal/format_parser.h"

#include <string>

namespace platform::format_detail {
namespace {

// Starts undecided and is fixed by the first argument taken: sequential for bare conversions and
// stars, positional for "n$".
enum class Mode { kUndecided, kSequential, kPositional };

enum class Length { kNone, kChar, kShort, kLong, kLongLong, kMax, kSize, kPtrDiff, kLongDouble };

bool isDigit(char c) { return c >= '0' && c <= '9'; }

class Parser {
 public:
  explicit Parser(std::string_view format) : format_(format) {}

  // literalStart marks where the current run of plain text began; each '%' flushes that run first,
  // so "a%%b" gives the pieces "a", "%" (the second '%') and "b".
  std::optional<ParsedFormat> parse() {
    std::size_t literalStart = 0;
    while (pos_ < format_.size()) {
      if (format_[pos_] != '%') {
        ++pos_;
        continue;
      }
      addLiteral(literalStart, pos_);
      ++pos_;
      if (pos_ < format_.size() && format_[pos_] == '%') {
        result_.pieces.push_back({format_.substr(pos_, 1), std::nullopt});
        ++pos_;
      } else if (!parseConversion()) {
        return std::nullopt;
      }
      literalStart = pos_;
    }
    addLiteral(literalStart, pos_);
    // Positional formats may not skip an argument, for example "%2$d" alone, because nothing would
    // say what index 0 is.
    if (mode_ == Mode::kPositional && !everyPositionUsed()) return std::nullopt;
    return std::move(result_);
  }

 private:
  void addLiteral(std::size_t from, std::size_t to) {
    // Empty runs are dropped, so adjacent conversions produce no empty literal pieces.
    if (to > from) result_.pieces.push_back({format_.substr(from, to - from), std::nullopt});
  }

  bool atEnd() const { return pos_ >= format_.size(); }
  char peek() const { return format_[pos_]; }

  // Reads a decimal number at the current position; refuses values above `limit`.
  std::optional<std::size_t> readNumber(std::size_t limit) {
    std::size_t value = 0;
    bool any = false;
    while (!atEnd() && isDigit(peek())) {
      value = value * 10 + static_cast<std::size_t>(peek() - '0');
      // Checking after each digit stops at the first digit that takes the value past limit; the
      // cursor stays on that digit and the caller fails.
      if (value > limit) return std::nullopt;
      ++pos_, any = true;
    }
    // No digit at all also gives nothing, with the cursor unmoved.
    if (!any) return std::nullopt;
    return value;
  }

  // "n$" at the current position: a positional index, one-based as written, and the position moves
  // past the '$'. An index too large to be valid gives 0, which takeArgument refuses. Without a
  // '$' after the digits, nothing is read.
  std::optional<std::size_t> readPosition() {
    const std::size_t start = pos_;
    while (!atEnd() && isDigit(peek())) ++pos_;
    // Rewinding lets parseConversion read the same digits as a width: in "%5d" the '5' is followed
    // by 'd', not '$'.
    if (pos_ == start || atEnd() || peek() != '$') {
      pos_ = start;
      return std::nullopt;
    }
    const std::size_t dollar = pos_;
    pos_ = start;
    // readNumber may stop partway through an over-limit index, so the cursor is set past the '$'
    // explicitly and the bad index becomes 0.
    const std::optional<std::size_t> index = readNumber(kMaxArguments);
    pos_ = dollar + 1;
    return index.value_or(0);
  }

  // The first call fixes the mode; later calls succeed only when they ask for that same mode.
  bool enterMode(Mode mode) {
    if (mode_ == Mode::kUndecided) mode_ = mode;
    return mode_ == mode;
  }

  // The index of the next argument: "n$" in positional mode, the next in order otherwise.
  std::optional<std::size_t> takeArgument(std::optional<std::size_t> position, ArgumentClass kind) {
    std::size_t index;
    if (position) {
      // "0$" is refused, and positions are one-based as written, so "2$" is index 1.
      if (*position == 0 || !enterMode(Mode::kPositional)) return std::nullopt;
      index = *position - 1;
    } else {
      if (!enterMode(Mode::kSequential) || nextSequential_ >= kMaxArguments) return std::nullopt;
      index = nextSequential_++;
    }
    // Every reference is recorded, duplicates included; argumentCount is the highest index plus
    // one, so "%3$d" gives 3.
    result_.uses.push_back({index, kind});
    if (index + 1 > result_.argumentCount) result_.argumentCount = index + 1;
    return index;
  }

  // '*' or '*n$' for a width or precision taken from an argument.
  bool readStarArgument(std::optional<std::size_t>& argument) {
    // The caller has already seen the '*'.
    ++pos_;  // '*'
    std::optional<std::size_t> position;
    // Digits after '*' must end in '$'; otherwise readPosition gives nothing, so "%*5d" is
    // refused.
    if (!atEnd() && isDigit(peek())) {
      position = readPosition();
      if (!position) return false;
    }
    // Star arguments are integers taken before the value's own argument: in "%*d" the width is
    // index 0 and the value is index 1.
    argument = takeArgument(position, ArgumentClass::kInteger);
    return argument.has_value();
  }

  Length readLength() {
    if (atEnd()) return Length::kNone;
    // Bounds-checked look one character ahead, used for the two-letter modifiers "hh" and "ll".
    const auto next = [&](char c) { return pos_ + 1 < format_.size() && format_[pos_ + 1] == c; };
    switch (peek()) {
      case 'h':
        if (next('h')) return pos_ += 2, Length::kChar;
        return ++pos_, Length::kShort;
      case 'l':
        if (next('l')) return pos_ += 2, Length::kLongLong;
        return ++pos_, Length::kLong;
      case 'q': return ++pos_, Length::kLongLong;
      case 'j': return ++pos_, Length::kMax;
      case 'z': return ++pos_, Length::kSize;
      case 't': return ++pos_, Length::kPtrDiff;
      case 'L': return ++pos_, Length::kLongDouble;
      default: return Length::kNone;
    }
  }

  // Which length modifiers each conversion letter accepts, for example "%Lf" passes while "%Ld"
  // and "%hs" fail.
  static bool lengthFits(Length length, char conversion) {
    switch (conversion) {
      case 'd': case 'i': case 'u': case 'x': case 'X': case 'o':
        return length != Length::kLongDouble;
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
        return length == Length::kNone || length == Length::kLong || length == Length::kLongDouble;
      case 'c':
        return length == Length::kNone || length == Length::kLong;
      case 'C': case 's': case 'p': case '@':
        return length == Length::kNone;
      default:
        return false;  // unknown conversions, and %n, which would write through an argument
    }
  }

  bool parseConversion() {
    Conversion spec;
    // "%n$..." names the value's argument; digits without '$' are a width, read below.
    std::optional<std::size_t> position;
    // A leading '0' is the zero-pad flag, not a position, so "%05d" is zero padding with width 5.
    if (!atEnd() && isDigit(peek()) && peek() != '0') position = readPosition();
    for (; !atEnd(); ++pos_) {
      const char c = peek();
      if (c == '-') spec.leftAlign = true;
      else if (c == '+') spec.plus = true;
      else if (c == ' ') spec.space = true;
      else if (c == '#') spec.alternate = true;
      else if (c == '0') spec.zeroPad = true;
      else break;
    }
    if (!atEnd() && peek() == '*') {
      if (!readStarArgument(spec.widthArgument)) return false;
    } else if (!atEnd() && isDigit(peek())) {
      auto width = readNumber(kMaxWidth);
      if (!width) return false;
      spec.width = static_cast<int>(*width);
    }
    if (!atEnd() && peek() == '.') {
      ++pos_;
      if (!atEnd() && peek() == '*') {
        if (!readStarArgument(spec.precisionArgument)) return false;
      } else if (!atEnd() && isDigit(peek())) {
        auto precision = readNumber(kMaxWidth);
        if (!precision) return false;
        spec.precision = static_cast<int>(*precision);
      } else {
        spec.precision = 0;  // "%.f" means precision 0
      }
    }
    const Length length = readLength();
    // A format that ends after its modifiers, such as "%l", has no conversion letter.
    if (atEnd()) return false;
    spec.conversion = peek();
    ++pos_;
    if (!lengthFits(length, spec.conversion)) return false;
    // The value's argument is taken last, after any star arguments, which fixes the sequential
    // order.
    auto argument = takeArgument(position, classOfConversion(spec.conversion));
    if (!argument) return false;
    spec.argument = *argument;
    // A conversion piece carries empty text.
    result_.pieces.push_back({{}, spec});
    return true;
  }

  // Each use's index is below argumentCount, because takeArgument raises the count for every use.
  bool everyPositionUsed() const {
    std::vector<bool> used(result_.argumentCount, false);
    for (const ArgumentUse& use : result_.uses) used[use.index] = true;
    for (bool u : used)
      if (!u) return false;
    return true;
  }

  std::string_view format_;
  std::size_t pos_ = 0;
  Mode mode_ = Mode::kUndecided;
  std::size_t nextSequential_ = 0;
  // parse moves this out when it finishes, so a Parser produces one result.
  ParsedFormat result_;
};

}  // namespace

// Letters not listed, including 'c' and 'C', count as integer arguments.
ArgumentClass classOfConversion(char conversion) {
  switch (conversion) {
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': return ArgumentClass::kFloat;
    case 's': return ArgumentClass::kString;
    case 'p': return ArgumentClass::kPointer;
    case '@': return ArgumentClass::kObject;
    default: return ArgumentClass::kInteger;
  }
}

// Each call uses a fresh Parser, so no cursor or mode carries over between formats.
std::optional<ParsedFormat> parseFormat(std::string_view format) { return Parser(format).parse(); }

}  // namespace platform::format_detail
