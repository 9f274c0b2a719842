/*
 * Runs printf-style formatting over a list of FormatArg values. The factories fill one FormatArg
 * each; formatArguments has format_detail::parseFormat split the format into literal and
 * conversion pieces, checks the list with argumentsFit, resolves every width and precision, and
 * then appends each piece through one appender per conversion kind. describeArgument gives the %@
 * text, and formatCompatible compares two formats by the argument classes each one uses. No state
 * outlives a call.
 */
#include "platform/base/format.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "platform/base/internal/format_parser.h"
#include "platform/base/utf.h"

namespace platform {

using format_detail::ArgumentClass;
using format_detail::Conversion;
using format_detail::ParsedFormat;

FormatArg FormatArg::signedInteger(std::int64_t value, std::size_t byteSize) {
  FormatArg arg;
  arg.kind = Kind::kSigned;
  arg.signedValue = value;
  // Keeping the size lets unsignedValue mask a negative value to the argument's own width; an int
  // argument stores 4.
  arg.byteSize = static_cast<std::uint8_t>(byteSize);
  return arg;
}

FormatArg FormatArg::unsignedInteger(std::uint64_t value, std::size_t byteSize) {
  FormatArg arg;
  arg.kind = Kind::kUnsigned;
  arg.unsignedValue = value;
  arg.byteSize = static_cast<std::uint8_t>(byteSize);
  return arg;
}

FormatArg FormatArg::floating(double value, bool singlePrecision) {
  FormatArg arg;
  arg.kind = Kind::kFloat;
  arg.floatValue = value;
  arg.isSinglePrecision = singlePrecision;
  return arg;
}

FormatArg FormatArg::string(std::string_view text) {
  FormatArg arg;
  arg.kind = Kind::kString;
  arg.text = text;
  return arg;
}

// The text is measured when the argument is made; a null pointer instead sets isNullText, and
// hasPointer lets %p take any C string, null or not.
FormatArg FormatArg::cString(const char* text) {
  FormatArg arg;
  arg.kind = Kind::kString;
  arg.hasPointer = true;
  arg.pointer = text;
  if (text)
    arg.text = text;
  else
    arg.isNullText = true;
  return arg;
}

FormatArg FormatArg::rawPointer(const void* pointer) {
  FormatArg arg;
  arg.kind = Kind::kPointer;
  arg.hasPointer = true;
  arg.pointer = pointer;
  return arg;
}

// makeArg passes true only for raw and shared pointers, so %p refuses values and optionals, which
// %@ still accepts.
FormatArg FormatArg::object(const void* object, Describe describe, bool isPointerValue) {
  FormatArg arg;
  arg.kind = Kind::kObject;
  arg.pointer = object;
  arg.describe = describe;
  arg.hasPointer = isPointerValue;
  return arg;
}

// A null object whose pointer value is printable: %@ gives "(null)" and %p gives "0x0".
FormatArg FormatArg::null() { return object(nullptr, nullptr, true); }

namespace {

constexpr const char* kNullText = "(null)";

bool isInteger(const FormatArg& arg) {
  return arg.kind == FormatArg::Kind::kSigned || arg.kind == FormatArg::Kind::kUnsigned;
}

// %p takes anything marked hasPointer; %@ refuses only a bare kPointer, so integers, floats,
// strings and objects all pass.
bool accepts(ArgumentClass kind, const FormatArg& arg) {
  switch (kind) {
    case ArgumentClass::kInteger: return isInteger(arg);
    case ArgumentClass::kFloat: return arg.kind == FormatArg::Kind::kFloat;
    case ArgumentClass::kString: return arg.kind == FormatArg::Kind::kString;
    case ArgumentClass::kPointer: return arg.hasPointer;
    case ArgumentClass::kObject: return arg.kind != FormatArg::Kind::kPointer;
  }
  return false;
}

// The value of an integer argument as a magnitude and a sign, for signed conversions.
struct SignedValue {
  std::uint64_t magnitude;
  bool negative;
};

SignedValue signedValue(const FormatArg& arg) {
  if (arg.kind == FormatArg::Kind::kUnsigned) return {arg.unsignedValue, false};
  if (arg.signedValue >= 0) return {static_cast<std::uint64_t>(arg.signedValue), false};
  // Negating in unsigned arithmetic avoids signed overflow: INT64_MIN gives magnitude
  // 9223372036854775808.
  return {0 - static_cast<std::uint64_t>(arg.signedValue), true};
}

// The value of an integer argument for unsigned conversions: a negative value becomes its two's
// complement in the argument's own size.
std::uint64_t unsignedValue(const FormatArg& arg) {
  if (arg.kind == FormatArg::Kind::kUnsigned) return arg.unsignedValue;
  const auto bits = static_cast<std::uint64_t>(arg.signedValue);
  if (arg.byteSize >= 8) return bits;
  // With byteSize 4, -1 becomes 0xFFFFFFFF, that is 4294967295.
  return bits & ((std::uint64_t{1} << (arg.byteSize * 8)) - 1);
}

// Digits are produced least significant first and then reversed; the do-while writes "0" for zero.
// 255 in base 16 gives "ff".
std::string digits(std::uint64_t value, int base, bool upper) {
  const char* symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char buffer[64];
  int n = 0;
  do {
    buffer[n++] = symbols[value % static_cast<unsigned>(base)];
    value /= static_cast<unsigned>(base);
  } while (value != 0);
  return std::string(std::make_reverse_iterator(buffer + n), std::make_reverse_iterator(buffer));
}

// Width and precision of one conversion, with '*' arguments resolved.
struct Layout {
  bool leftAlign;
  int width;      // -1: none
  int precision;  // -1: none
};

// The caller passes the body's width separately because text is measured in UTF-16 code units, not
// bytes.
void pad(std::string& out, std::string_view body, std::size_t bodyWidth, const Layout& layout) {
  const std::size_t width = layout.width < 0 ? 0 : static_cast<std::size_t>(layout.width);
  const std::size_t fill = width > bodyWidth ? width - bodyWidth : 0;
  if (!layout.leftAlign) out.append(fill, ' ');
  out += body;
  if (layout.leftAlign) out.append(fill, ' ');
}

// Text of %s and %@: the precision cuts it to that many UTF-16 code units, the width pads it.
void appendText(std::string& out, std::string_view text, const Layout& layout) {
  std::string_view body = text;
  if (layout.precision >= 0)
    body = text.substr(0, utf8IndexOfUtf16Offset(text, static_cast<std::size_t>(layout.precision)));
  // Without a positive width no padding can happen, so the UTF-16 length is not computed.
  pad(out, body, layout.width > 0 ? utf16Length(body) : 0, layout);
}

void appendInteger(std::string& out, const Conversion& spec, const Layout& layout, const FormatArg& arg) {
  const char c = spec.conversion;
  const bool isSignedConversion = c == 'd' || c == 'i';
  std::string sign, prefix, body;
  std::uint64_t value;
  if (isSignedConversion) {
    const SignedValue v = signedValue(arg);
    value = v.magnitude;
    if (v.negative) sign = "-";
    else if (spec.plus) sign = "+";
    else if (spec.space) sign = " ";
  } else {
    value = unsignedValue(arg);
  }
  const int base = (c == 'x' || c == 'X') ? 16 : c == 'o' ? 8 : 10;
  // As in printf, a precision of 0 prints no digits for 0: "%.0d" of 0 gives "".
  body = (layout.precision == 0 && value == 0) ? std::string() : digits(value, base, c == 'X');
  // The precision is a minimum digit count: "%.3d" of 7 gives "007".
  if (layout.precision > 0 && body.size() < static_cast<std::size_t>(layout.precision))
    body.insert(0, static_cast<std::size_t>(layout.precision) - body.size(), '0');
  if (spec.alternate) {
    // With '#', %o must start with 0: 8 gives "010", and "%#.0o" of 0 gives "0".
    if (c == 'o' && (body.empty() || body[0] != '0')) body.insert(0, "0");
    if ((c == 'x' || c == 'X') && value != 0) prefix = c == 'x' ? "0x" : "0X";
  }
  std::string number = sign + prefix;
  const std::size_t length = number.size() + body.size();
  // Zero padding goes between the sign or prefix and the digits, and only without '-' or a
  // precision: "%05d" of -42 has length 3 and gets two zeros, giving "-0042".
  if (spec.zeroPad && !layout.leftAlign && layout.precision < 0 && layout.width > 0 &&
      static_cast<std::size_t>(layout.width) > length)
    number.append(static_cast<std::size_t>(layout.width) - length, '0');
  number += body;
  pad(out, number, number.size(), layout);
}

void appendCharacter(std::string& out, const Layout& layout, const FormatArg& arg) {
  const std::uint64_t value = unsignedValue(arg);
  std::string text;
  if (value != 0) appendUtf8(text, value > 0x10FFFF ? kReplacementCharacter : static_cast<char32_t>(value));
  // The width counts UTF-16 units: 2 for a code point from U+10000 to U+10FFFF, 1 otherwise, and 0
  // when 0 printed nothing.
  pad(out, text, text.empty() ? 0 : 1 + (value >= 0x10000 && value <= 0x10FFFF), layout);
}

void appendFloat(std::string& out, const Conversion& spec, const Layout& layout, double value) {
  // The C library formats the number from a conversion string we build: only known flags and
  // conversions reach it, and the width and precision go as int arguments.
  std::string cspec = "%";
  if (layout.leftAlign) cspec += '-';
  if (spec.plus) cspec += '+';
  if (spec.space) cspec += ' ';
  if (spec.alternate) cspec += '#';
  if (spec.zeroPad) cspec += '0';
  cspec += "*.*";
  cspec += spec.conversion;
  const int width = layout.width < 0 ? 0 : layout.width;
  // The first call only measures. A precision of -1 reaches the C library as a negative '*'
  // precision, which it treats as omitted, and a width of 0 adds no padding.
  const int size = std::snprintf(nullptr, 0, cspec.c_str(), width, layout.precision, value);
  // A failed or empty conversion appends nothing.
  if (size <= 0) return;
  std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
  std::snprintf(buffer.data(), buffer.size(), cspec.c_str(), width, layout.precision, value);
  out.append(buffer.data(), static_cast<std::size_t>(size));
}

void appendPointer(std::string& out, const Layout& layout, const void* pointer) {
  // The address is lowercase hex after "0x"; a null pointer prints "0x0".
  const std::string text = "0x" + digits(reinterpret_cast<std::uintptr_t>(pointer), 16, false);
  pad(out, text, text.size(), layout);
}

std::string shortestFloat(const FormatArg& arg) {
  char buffer[64];
  // to_chars without a format gives the shortest text that reads back the same; narrowing to float
  // first keeps 0.1f as "0.1" rather than the longer digits of its double value.
  std::to_chars_result result =
      arg.isSinglePrecision ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(arg.floatValue))
                            : std::to_chars(buffer, buffer + sizeof buffer, arg.floatValue);
  return std::string(buffer, result.ptr);
}

// The integer value of a '*' width or precision; nullopt when it is out of range.
std::optional<int> starValue(const FormatArg& arg) {
  const SignedValue v = signedValue(arg);
  // The magnitude is checked against kMaxWidth before the cast to int, so a huge '*' value is
  // refused instead of wrapping.
  if (v.magnitude > static_cast<std::uint64_t>(format_detail::kMaxWidth)) return std::nullopt;
  const int magnitude = static_cast<int>(v.magnitude);
  return v.negative ? -magnitude : magnitude;
}

std::optional<Layout> resolveLayout(const Conversion& spec, std::span<const FormatArg> arguments) {
  Layout layout{spec.leftAlign, spec.width, spec.precision};
  if (spec.widthArgument) {
    auto width = starValue(arguments[*spec.widthArgument]);
    if (!width) return std::nullopt;
    if (*width < 0) layout.leftAlign = true;  // a negative width is a '-' flag and its magnitude
    layout.width = *width < 0 ? -*width : *width;
  }
  if (spec.precisionArgument) {
    auto precision = starValue(arguments[*spec.precisionArgument]);
    if (!precision) return std::nullopt;
    layout.precision = *precision < 0 ? -1 : *precision;  // a negative precision is none
  }
  return layout;
}

// An argument used by several conversions, as in "%1$d %1$@", must fit each of them, and an unused
// argument refuses the whole format.
bool argumentsFit(const ParsedFormat& parsed, std::span<const FormatArg> arguments) {
  if (parsed.argumentCount != arguments.size()) return false;
  std::vector<bool> used(arguments.size(), false);
  for (const auto& use : parsed.uses) {
    if (!accepts(use.kind, arguments[use.index])) return false;
    used[use.index] = true;
  }
  for (bool u : used)
    if (!u) return false;
  return true;
}

}  // namespace

// A kPointer leaves the switch and prints as hex below. An object with a null pointer or no
// describe function, such as an empty optional or nullptr, prints "(null)".
std::string describeArgument(const FormatArg& arg) {
  switch (arg.kind) {
    case FormatArg::Kind::kSigned: return std::to_string(arg.signedValue);
    case FormatArg::Kind::kUnsigned: return std::to_string(arg.unsignedValue);
    case FormatArg::Kind::kFloat: return shortestFloat(arg);
    case FormatArg::Kind::kString: return arg.isNullText ? kNullText : std::string(arg.text);
    case FormatArg::Kind::kPointer: break;
    case FormatArg::Kind::kObject:
      if (arg.pointer && arg.describe) return arg.describe(arg.pointer);
      return kNullText;
  }
  return "0x" + digits(reinterpret_cast<std::uintptr_t>(arg.pointer), 16, false);
}

std::optional<std::string> formatArguments(std::string_view format, std::span<const FormatArg> arguments) {
  const std::optional<ParsedFormat> parsed = format_detail::parseFormat(format);
  if (!parsed || !argumentsFit(*parsed, arguments)) return std::nullopt;

  // Resolve every layout before describing anything, so that a refusal runs no description.
  std::vector<Layout> layouts;
  for (const auto& piece : parsed->pieces) {
    if (!piece.conversion) continue;
    auto layout = resolveLayout(*piece.conversion, arguments);
    if (!layout) return std::nullopt;
    layouts.push_back(*layout);
  }

  std::string out;
  out.reserve(format.size());
  // next follows layouts in step, because both loops skip the literal pieces the same way.
  std::size_t next = 0;
  for (const auto& piece : parsed->pieces) {
    if (!piece.conversion) {
      out += piece.literal;
      continue;
    }
    const Conversion& spec = *piece.conversion;
    const Layout& layout = layouts[next++];
    const FormatArg& arg = arguments[spec.argument];
    switch (spec.conversion) {
      case 'c':
      case 'C':
        appendCharacter(out, layout, arg);
        break;
      case 's':
        // argumentsFit has already ensured a string argument, so text is set unless the C string
        // was null.
        appendText(out, arg.isNullText ? std::string_view(kNullText) : arg.text, layout);
        break;
      case '@':
        // The description is built first; the precision then cuts it and the width pads it in
        // UTF-16 units.
        appendText(out, describeArgument(arg), layout);
        break;
      case 'p':
        appendPointer(out, layout, arg.pointer);
        break;
      default:
        // 'c', 's', '@' and 'p' are handled above, so each remaining conversion is either a
        // floating-point or an integer one.
        if (format_detail::classOfConversion(spec.conversion) == ArgumentClass::kFloat)
          appendFloat(out, spec, layout, arg.floatValue);
        else
          appendInteger(out, spec, layout, arg);
    }
  }
  return out;
}

bool formatCompatible(std::string_view candidate, std::string_view reference) {
  const auto ours = format_detail::parseFormat(candidate);
  const auto theirs = format_detail::parseFormat(reference);
  if (!ours || !theirs || ours->argumentCount != theirs->argumentCount) return false;
  // The kinds the reference gives each argument, as bits.
  const auto bit = [](ArgumentClass kind) { return 1u << static_cast<unsigned>(kind); };
  std::vector<unsigned> known(theirs->argumentCount, 0);
  // known[i] collects one bit per class the reference uses argument i with: "%1$d %1$s" gives
  // argument 0 both the integer and the string bits.
  for (const auto& use : theirs->uses) known[use.index] |= bit(use.kind);
  // %@ describes integers, floating-point values and strings, so it may stand for their
  // conversions; every other use must be of a kind the reference gives the same argument.
  const unsigned describable = bit(ArgumentClass::kInteger) | bit(ArgumentClass::kFloat) |
                               bit(ArgumentClass::kString) | bit(ArgumentClass::kObject);
  std::vector<bool> used(ours->argumentCount, false);
  for (const auto& use : ours->uses) {
    // A %@ in the candidate matches any describable class in the reference, %@ included, so "%@"
    // for "%d" passes. Every other use needs its own class there, so "%s" for "%d" fails, and so
    // does "%p" for "%@".
    const unsigned allowed = use.kind == ArgumentClass::kObject ? describable : bit(use.kind);
    if ((known[use.index] & allowed) == 0) return false;
    used[use.index] = true;
  }
  for (bool u : used)
    if (!u) return false;
  return true;
}

}  // namespace platform
