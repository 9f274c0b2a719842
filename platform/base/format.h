// Safe printf-style formatting with typed arguments and "%@" for descriptions.
//
//   platform::format("%@ has %d notes (%.1f%%)", name, count, share)  -> std::optional<std::string>
//
// Conversions: %d %i %u %x %X %o %c %C, %f %F %e %E %g %G, %s, %p, %@ and %%; flags "-+ #0", a width
// and a precision (digits or '*'), the length modifiers hh h l ll q j z t L, and positional
// arguments ("%2$@ %1$d", "%1$*2$d") as translated strings tables use them.
//
// A format is refused (nullopt) unless every argument is used and every conversion gets an
// argument of its kind:
//   %d %i %u %x %X %o %c %C and '*'   an integer (bool and character types count as integers)
//   %f %F %e %E %g %G                 a floating-point value; integers are refused, not promoted
//   %s                                std::string, std::string_view, a C string or char array
//   %p                                a pointer (raw, shared_ptr, C string) or nullptr
//   %@                                anything with a description (below), not a bare pointer
// Also refused: unknown conversions, %n, a length modifier that does not fit the conversion,
// positional and sequential arguments mixed, and widths or precisions above 4096.
//
// What %@ prints: strings as they are; integers in decimal; floating-point values in their
// shortest form that reads back the same ("0.1", "100", "1e+21"); bools as 1 or 0; character
// types as their number; objects with a `description()` member (also through raw pointers and
// std::shared_ptr) their description; std::optional its value; a null pointer, nullptr and an
// empty optional "(null)". %s of a null C string prints "(null)"; %p of a null pointer "0x0".
//
// Lengths: the value is printed in full whatever the length modifier says (%d of a 64-bit value
// prints all of it). %u, %x and %o print a negative value as its two's complement in the
// argument's own size (-1 as int prints 4294967295 with %u). %d of an unsigned value prints its
// value. Widths and precisions of %s and %@ count UTF-16 code units, and a precision never cuts a
// character or a surrogate pair. %c and %C print the code point of the value in UTF-8 (U+FFFD for
// a value that is no Unicode scalar value, nothing for 0).
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

// One argument as the formatting engine sees it. Strings and objects are borrowed: the argument
// list lives only for one call of formatArguments.
struct FormatArg {
  enum class Kind : std::uint8_t { kSigned, kUnsigned, kFloat, kString, kPointer, kObject };
  using Describe = std::string (*)(const void* object);

  Kind kind = Kind::kObject;
  bool isSinglePrecision = false;  // kFloat from a float: %@ prints its shortest float form
  bool hasPointer = false;         // `pointer` is a pointer value that %p may print
  std::uint8_t byteSize = 8;       // size of the integer type, for two's complement in %u %x %o
  std::int64_t signedValue = 0;
  std::uint64_t unsignedValue = 0;
  double floatValue = 0;
  std::string_view text;
  bool isNullText = false;        // a null C string
  const void* pointer = nullptr;  // kPointer, C strings, and objects (null object: "(null)")
  Describe describe = nullptr;    // kObject: makes the description of `pointer`

  static FormatArg signedInteger(std::int64_t value, std::size_t byteSize = 8);
  static FormatArg unsignedInteger(std::uint64_t value, std::size_t byteSize = 8);
  static FormatArg floating(double value, bool singlePrecision = false);
  static FormatArg string(std::string_view text);
  static FormatArg cString(const char* text);
  static FormatArg rawPointer(const void* pointer);
  // An object described by `describe(object)`; a null object prints "(null)". With
  // `isPointerValue` %p may print the object's address.
  static FormatArg object(const void* object, Describe describe, bool isPointerValue);
  static FormatArg null();
};

// The formatting engine: `format` converts its arguments to this list and calls it; a format
// chosen at run time over arguments gathered at run time can call it too.
std::optional<std::string> formatArguments(std::string_view format, std::span<const FormatArg> arguments);

// What %@ prints for an argument.
std::string describeArgument(const FormatArg& argument);

// Whether `candidate` (say, a translation from a strings table) uses the same arguments as
// `reference` (the built-in text) with kinds that fit them: the same argument count, every
// argument used, and each use of the same kind as a use in the reference (%d for %x is fine; %@ may
// stand for %d, %f or %s). False when either format is refused on its own.
bool formatCompatible(std::string_view candidate, std::string_view reference);

// Conversion of typed values to FormatArg.
template <class T>
concept Describable = requires(const T& value) {
  { value.description() } -> std::convertible_to<std::string>;
};

namespace format_detail {

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsSharedPtr : std::false_type {};
template <class T> struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

template <class T>
inline constexpr bool kIsCharacter =
    std::is_same_v<T, char> || std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char> ||
    std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> || std::is_same_v<T, char16_t> ||
    std::is_same_v<T, char32_t>;

template <class T>
inline constexpr bool kUnsupported = false;

template <class T>
FormatArg makeArg(const T& value);

template <class T>
std::string describeObject(const void* object) {
  return static_cast<const T*>(object)->description();
}

template <class T>
std::string describeValue(const void* value) {
  return describeArgument(makeArg(*static_cast<const T*>(value)));
}

template <class P>
FormatArg pointerArg(P* pointer) {
  using Pointee = std::remove_cv_t<P>;
  static_assert(!std::is_function_v<Pointee>, "Function pointers cannot be formatted.");
  if constexpr (Describable<Pointee>)
    return FormatArg::object(pointer, &describeObject<Pointee>, true);
  else
    return FormatArg::rawPointer(pointer);
}

template <class T>
FormatArg makeArg(const T& value) {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    return FormatArg::signedInteger(value ? 1 : 0, 1);
  } else if constexpr (std::is_same_v<U, char> || std::is_same_v<U, signed char>) {
    return FormatArg::signedInteger(static_cast<std::int64_t>(value), 1);
  } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
    return FormatArg::signedInteger(static_cast<std::int64_t>(value), sizeof(U));
  } else if constexpr (std::is_integral_v<U>) {  // unsigned, and the other character types
    return FormatArg::unsignedInteger(static_cast<std::uint64_t>(value), sizeof(U));
  } else if constexpr (std::is_floating_point_v<U>) {
    return FormatArg::floating(static_cast<double>(value), std::is_same_v<U, float>);
  } else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>) {
    return FormatArg::string(value);
  } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
    return FormatArg::cString(value);
  } else if constexpr (std::is_array_v<U> && kIsCharacter<std::remove_cv_t<std::remove_extent_t<U>>>) {
    static_assert(std::is_same_v<std::remove_cv_t<std::remove_extent_t<U>>, char>,
                  "Only char arrays can be formatted as text.");
    // A char array is read up to its first NUL and never past its end.
    return FormatArg::string(std::string_view(value, ::strnlen(value, std::extent_v<U>)));
  } else if constexpr (std::is_null_pointer_v<U>) {
    return FormatArg::null();
  } else if constexpr (std::is_pointer_v<U>) {
    return pointerArg(value);
  } else if constexpr (IsSharedPtr<U>::value) {
    return pointerArg(value.get());
  } else if constexpr (IsOptional<U>::value) {
    using Inner = typename U::value_type;
    if (!value) return FormatArg::object(nullptr, &describeValue<Inner>, false);
    return FormatArg::object(&*value, &describeValue<Inner>, false);
  } else if constexpr (Describable<U>) {
    return FormatArg::object(&value, &describeObject<U>, false);
  } else {
    static_assert(kUnsupported<U>, "This type cannot be formatted; give it a description() member.");
  }
}

}  // namespace format_detail

// Formats typed arguments; nullopt when the format is refused (see above).
template <class... Args>
std::optional<std::string> format(std::string_view fmt, const Args&... args) {
  const std::array<FormatArg, sizeof...(Args)> list{format_detail::makeArg(args)...};
  return formatArguments(fmt, list);
}

// Formats with `candidate` (a translated format) when it is compatible with `fallback` (the
// built-in format) and accepts the arguments, else with `fallback`. Nullopt only when `fallback`
// itself is refused.
template <class... Args>
std::optional<std::string> formatWithFallback(std::string_view candidate, std::string_view fallback,
                                              const Args&... args) {
  const std::array<FormatArg, sizeof...(Args)> list{format_detail::makeArg(args)...};
  if (candidate != fallback && formatCompatible(candidate, fallback))
    if (auto text = formatArguments(candidate, list)) return text;
  return formatArguments(fallback, list);
}

}  // namespace platform
