/*
 * Tests platform::format, a printf-style formatter that returns std::nullopt when the format and
 * the arguments do not match. Its %@ conversion prints an object's description(), a number, a
 * string, an optional or a pointer to an object. The cases cover printf rules, positional
 * arguments and stars, and the refusals. They also cover the run-time FormatArg list of
 * formatArguments, plus formatCompatible and formatWithFallback, which decide whether a translated
 * format may replace a reference one. Each table goes through expectCases, which requires a value
 * before comparing it.
 */
#include "platform/base/format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/error.h"

namespace platform {
namespace {

// An object with a description that counts how often it was asked for it.
struct Note {
  std::string title;
  // Mutable so that the const description() can count its calls, which
  // RefusedFormatDescribesNothing reads.
  mutable int descriptions = 0;
  std::string description() const {
    ++descriptions;
    return "Note(" + title + ")";
  }
};

// An object whose description formats its own address, as "<Class: 0x...>" descriptions do.
struct SelfDescribing {
  // Calls format from inside a description, so an outer %@ conversion runs a nested format.
  std::string description() const { return *platform::format("<%@: %p>", "SelfDescribing", this); }
};

struct FormatCase {
  const char* label;
  std::optional<std::string> got;
  std::string want;
};

// The ASSERT returns from expectCases at the first refused case, so the rest of that table is not
// checked.
void expectCases(const std::vector<FormatCase>& cases) {
  for (const FormatCase& c : cases) {
    ASSERT_TRUE(c.got.has_value()) << c.label << " was refused";
    EXPECT_EQ(*c.got, c.want) << c.label;
  }
}

// The argument's own type sets size and sign. %u of int -1 gives the 32-bit 4294967295, %d of
// uint64 max prints it unsigned, and %hx of short -1 gives four hex digits. With a precision the 0
// flag is ignored, as printf does. A %c beyond the last code point gives a fixed replacement
// sequence, and %c of 0 writes nothing.
TEST(FormatTest, IntegersFollowPrintfRules) {
  expectCases({
      {"%d", format("%d", 42), "42"},
      {"%i negative", format("%i", -7), "-7"},
      {"%5d", format("%5d", 42), "   42"},
      {"%-5d", format("%-5d|", 42), "42   |"},
      {"%05d negative", format("%05d", -42), "-0042"},
      {"%+d", format("%+d", 5), "+5"},
      {"% d", format("% d", 5), " 5"},
      {"%.3d", format("%.3d", 7), "007"},
      {"%.0d of zero", format("[%.0d]", 0), "[]"},
      {"%08.3d ignores 0", format("%08.3d", 7), "     007"},
      {"%u", format("%u", 4000000000u), "4000000000"},
      {"%u of int -1", format("%u", -1), "4294967295"},
      {"%lu of int64 -1", format("%lu", std::int64_t{-1}), "18446744073709551615"},
      {"%x of short -1", format("%hx", short{-1}), "ffff"},
      {"%x", format("%x", 255), "ff"},
      {"%X", format("%X", 255), "FF"},
      {"%#x", format("%#x", 255), "0xff"},
      {"%#x of 0", format("%#x", 0), "0"},
      {"%#o", format("%#o", 8), "010"},
      {"%o", format("%o", 8), "10"},
      {"%08x", format("%08x", 0xbeef), "0000beef"},
      {"%02zd", format("%02zd", std::ptrdiff_t{3}), "03"},
      {"%lld min", format("%lld", std::numeric_limits<long long>::min()), "-9223372036854775808"},
      {"%llu max", format("%llu", std::numeric_limits<unsigned long long>::max()), "18446744073709551615"},
      {"%d of unsigned max", format("%d", std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {"%d of 64-bit", format("%d", std::int64_t{1} << 40), "1099511627776"},
      {"%zu", format("%zu", std::size_t{12}), "12"},
      {"%tu", format("%tu", std::size_t{3}), "3"},
      {"%d of bool", format("%d", true), "1"},
      {"%d of char", format("%d", 'A'), "65"},
      {"%hhu of uint8_t", format("%hhu", std::uint8_t{200}), "200"},
      {"%c", format("%c", 'A'), "A"},
      {"%3c", format("%3c", 'A'), "  A"},
      {"%c Latin-1 byte", format("%c", static_cast<char>(0xE9)), "\xC3\xA9"},
      {"%C", format("%C", u'\u20AC'), "\xE2\x82\xAC"},
      {"%c beyond Unicode", format("%c", 0x110000), "\xEF\xBF\xBD"},
      {"%c of 0", format("[%c]", 0), "[]"},
  });
}

// %+.1f of 1.25 gives +1.2: 1.25 is exact in binary, so the tie rounds to even, as printf does.
// The "client id" case shows %f keeps all 13 digits before the point.
TEST(FormatTest, FloatingPointFollowsPrintfRules) {
  expectCases({
      {"%f", format("%f", 3.14159), "3.141590"},
      {"%5.3f", format("%5.3f", 3.14159), "3.142"},
      {"%.2f", format("%.2f", 2.5), "2.50"},
      {"%8.2f", format("%8.2f", 2.5), "    2.50"},
      {"%-8.1f", format("%-8.1f|", 2.5), "2.5     |"},
      {"%010.2f", format("%010.2f", -3.5), "-000003.50"},
      {"%+.1f", format("%+.1f", 1.25), "+1.2"},
      {"%e", format("%e", 12345.678), "1.234568e+04"},
      {"%E", format("%E", 0.5), "5.000000E-01"},
      {"%g", format("%g", 0.0001), "0.0001"},
      {"%G", format("%G", 1e-10), "1E-10"},
      {"%lf", format("%lf", 0.25), "0.250000"},
      {"%f of float", format("%f", 0.5f), "0.500000"},
      {"%f client id", format("%f.%u", 1700000000123.0, 42u), "1700000000123.000000.42"},
      {"%f of infinity", format("%f", std::numeric_limits<double>::infinity()), "inf"},
  });
}

// %s of a char array stops at the first NUL or at the array's end. Width and precision count
// UTF-16 units, so a four-byte character counts as two. %.1s drops it rather than splitting it,
// and %.2s keeps it whole.
TEST(FormatTest, StringsPointersAndPercent) {
  const char* nullText = nullptr;
  std::string owned = "owned";
  std::string_view view = "view";
  char buffer[8] = {'a', 'b', 'c', '\0', 'x', 'x', 'x', 'x'};
  char unterminated[3] = {'x', 'y', 'z'};
  expectCases({
      {"%s literal", format("%s", "abc"), "abc"},
      {"%s std::string", format("%s", owned), "owned"},
      {"%s string_view", format("%s", view), "view"},
      {"%s char array stops at NUL", format("%s", buffer), "abc"},
      {"%s char array without NUL stays inside", format("%s", unterminated), "xyz"},
      {"%s null", format("%s", nullText), "(null)"},
      {"%-10s", format("%-10s|", "abc"), "abc       |"},
      {"%10s", format("%10s", "abc"), "       abc"},
      {"%.2s", format("%.2s", "abcdef"), "ab"},
      {"%.1s keeps a whole character", format("%.1s", "\xC3\xA9z"), "\xC3\xA9"},
      {"%.1s never splits a pair", format("[%.1s]", "\xF0\x9F\x98\x80x"), "[]"},
      {"%.2s takes a whole pair", format("%.2s", "\xF0\x9F\x98\x80x"), "\xF0\x9F\x98\x80"},
      {"%3s pads by UTF-16 units", format("%3s", "\xC3\xA9"), "  \xC3\xA9"},
      {"%p", format("%p", reinterpret_cast<const void*>(0x1234)), "0x1234"},
      {"%p null", format("%p", static_cast<int*>(nullptr)), "0x0"},
      {"%p nullptr", format("%p", nullptr), "0x0"},
      {"%8p", format("%8p", reinterpret_cast<void*>(0xab)), "    0xab"},
      {"%%", format("100%%"), "100%"},
      {"%% between", format("%d%%%d", 1, 2), "1%2"},
      {"no conversions", format("plain text"), "plain text"},
  });
}

// %@ prints a double as the shortest text that reads back to the same value, so 1.0/3 gives
// sixteen threes, and float 0.1 prints as 0.1, not as its widened double. bool and char print as
// numbers. A null pointer, an empty shared_ptr and an empty optional print "(null)". Only the
// first 21 characters of the Error case are compared.
TEST(FormatTest, ObjectDescriptions) {
  auto shared = std::make_shared<Note>(Note{"shared"});
  std::shared_ptr<Note> nullShared;
  Note local{"local"};
  const Note* raw = &local;
  const Note* nullRaw = nullptr;
  std::optional<int> noNumber;
  std::optional<std::string> someText = "text";
  std::optional<Note> someNote = Note{"opt"};
  expectCases({
      {"std::string", format("%@", std::string("s")), "s"},
      {"literal", format("%@", "lit"), "lit"},
      {"int", format("%@", 42), "42"},
      {"negative", format("%@", -3), "-3"},
      {"uint64 max", format("%@", std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {"double 0.1", format("%@", 0.1), "0.1"},
      {"double 100", format("%@", 100.0), "100"},
      {"double 1e21", format("%@", 1e21), "1e+21"},
      {"double shortest round trip", format("%@", 1.0 / 3), "0.3333333333333333"},
      {"float 0.1", format("%@", 0.1f), "0.1"},
      {"negative zero", format("%@", -0.0), "-0"},
      {"bool", format("%@ %@", true, false), "1 0"},
      {"char is a number", format("%@", 'A'), "65"},
      {"nullptr", format("%@", nullptr), "(null)"},
      {"null C string", format("%@", static_cast<const char*>(nullptr)), "(null)"},
      {"object", format("%@", local), "Note(local)"},
      {"shared_ptr", format("%@", shared), "Note(shared)"},
      {"null shared_ptr", format("%@", nullShared), "(null)"},
      {"raw pointer", format("%@", raw), "Note(local)"},
      {"null raw pointer", format("%@", nullRaw), "(null)"},
      {"empty optional", format("%@", noNumber), "(null)"},
      {"optional number", format("%@", std::optional<int>(5)), "5"},
      {"optional text", format("%@", someText), "text"},
      {"optional object", format("%@", someNote), "Note(opt)"},
      {"platform::Error", format("%@", Error("D", 3, {})).value().substr(0, 21), "Error Domain=D Code=3"},
      {"width", format("%-6@|", "ab"), "ab    |"},
      {"precision", format("%.3@", "abcdef"), "abc"},
      {"number widths", format("%4@", 7), "   7"},
      {"deep link", format("comzantorvell://node/?id=%@&accountId=%@", "n1", "a2"),
       "comzantorvell://node/?id=n1&accountId=a2"},
      {"count", format("+%@ more", std::size_t{2}), "+2 more"},
  });
}

TEST(FormatTest, DescriptionMayFormatItsOwnAddress) {
  SelfDescribing object;
  const std::string text = *format("%@", object);
  // The match with %p of &object shows that description() ran on the object itself, not on a copy.
  EXPECT_EQ(text, *format("<SelfDescribing: %p>", &object));
  EXPECT_EQ(text.rfind("<SelfDescribing: 0x", 0), 0u) << text;
}

// A %n$ argument may be repeated or reordered. A star takes its value from the next argument, or
// from a numbered one in %1$*2$d. A negative star width left-aligns, and a negative star precision
// means no precision. In the last case, 0.1f widened to double and printed with 6 significant
// digits still shows 0.1.
TEST(FormatTest, PositionalArgumentsAndStars) {
  expectCases({
      {"reordered", format("%2$@ %1$@", "a", "b"), "b a"},
      {"repeated", format("%1$@-%1$@", "a"), "a-a"},
      {"mixed kinds", format("%2$d-%1$s", "x", 5), "5-x"},
      {"log line", format("%1$@ %2$@[%3$d/%4$p] [lvl=%5$d] %6$@ %7$@", "t", "proc", 12, nullptr, 3, "f", "m"),
       "t proc[12/0x0] [lvl=3] f m"},
      {"positional star", format("%1$*2$d|", 5, 4), "   5|"},
      {"star width", format("%*d|", 4, 7), "   7|"},
      {"negative star width left-aligns", format("%*d|", -4, 7), "7   |"},
      {"star precision", format("%.*f", 2, 3.14159), "3.14"},
      {"negative star precision is none", format("%.*s", -1, "abc"), "abc"},
      {"%.*g float", format("%.*g", 6, static_cast<double>(0.1f)), "0.1"},
  });
}

TEST(FormatTest, MismatchedFormatsAreRefused) {
  const Note note{"n"};
  const int number = 1;
  struct Refusal {
    const char* label;
    std::optional<std::string> got;
  };
  // Refused are a count mismatch either way and a conversion whose kind does not fit its argument,
  // such as %d of a string or %s of a number. So are %@ of a pointer to a non-object, %n, %a,
  // unknown or incomplete conversions, the l, h and L modifiers on %s, %@ and %d shown, and the
  // grouping flag. Mixing positional with sequential arguments, position 0, gaps, positions past
  // the arguments, and very large widths or precisions are refused as well.
  const Refusal refusals[] = {
      {"%@ without an argument", format("%@")},
      {"second %@ without an argument", format("%@ and %@", "one")},
      {"%d without an argument", format("count %d")},
      {"an unused argument", format("%d", 1, 2)},
      {"an argument and no conversion", format("text", 1)},
      {"%d of a string", format("%d", "str")},
      {"%d of a double", format("%d", 1.5)},
      {"%x of an object", format("%x", note)},
      {"%f of an int", format("%f", 1)},
      {"%s of a number", format("%s", 5)},
      {"%s of an object", format("%s", note)},
      {"%s of an optional", format("%s", std::optional<std::string>("x"))},
      {"%c of a string", format("%c", "x")},
      {"%p of a number", format("%p", 5)},
      {"%p of a std::string", format("%p", std::string("x"))},
      {"%@ of a bare pointer", format("%@", &number)},
      {"%n", format("%n", 1)},
      {"unknown conversion", format("%y", 1)},
      {"%a", format("%a", 1.0)},
      {"trailing %", format("100%")},
      {"incomplete", format("%5", 1)},
      {"wide string", format("%ls", "x")},
      {"%hs", format("%hs", "x")},
      {"%Ld", format("%Ld", 1)},
      {"%l@", format("%l@", "x")},
      {"grouping flag", format("%'d", 1)},
      {"positional and sequential mixed", format("%1$@ %@", "a", "b")},
      {"positional and sequential star", format("%1$*d", 1, 2)},
      {"position 0", format("%0$@", "a")},
      {"position beyond the arguments", format("%2$@", "a")},
      {"positional gap", format("%1$@ %3$@", "a", "b", "c")},
      {"huge position", format("%99999999999999999999$@", "a")},
      {"huge width", format("%99999d", 1)},
      {"huge precision", format("%.99999f", 1.0)},
      {"width overflow", format("%99999999999999999999d", 1)},
      {"huge star width", format("%*d", 100000, 1)},
      {"star width of a double", format("%*d", 4.0, 1)},
      {"star width of a string", format("%*d", "4", 1)},
  };
  for (const Refusal& r : refusals) EXPECT_EQ(r.got, std::nullopt) << r.label;
}

// The whole format is checked before any description is asked for. Even with a mismatch later in
// the text, note's description() is never called.
TEST(FormatTest, RefusedFormatDescribesNothing) {
  Note note{"n"};
  EXPECT_EQ(format("%@ %d", note, "not a number"), std::nullopt);
  EXPECT_EQ(format("%@ %@", note), std::nullopt);
  EXPECT_EQ(note.descriptions, 0);
}

TEST(FormatTest, RuntimeArgumentListSharesTheEngine) {
  // formatArguments takes the same format text with FormatArg values built at run time. The count
  // and kind checks still apply, as the last two lines show.
  const std::vector<FormatArg> args = {FormatArg::string("Ann"), FormatArg::signedInteger(3, 4)};
  EXPECT_EQ(formatArguments("%@ has %d notes", args), "Ann has 3 notes");
  EXPECT_EQ(formatArguments("%2$d notes for %1$@", args), "3 notes for Ann");
  EXPECT_EQ(formatArguments("%@ has %@ notes and %@", args), std::nullopt);
  EXPECT_EQ(formatArguments("%d has %d notes", args), std::nullopt);
}

// A candidate is compatible when it uses the same number of arguments, positional or not, and each
// conversion accepts what the reference's conversion takes. %@ accepts numbers and strings, so it
// may stand for %d, %s or %f, but not the reverse. %x and %ld may stand for %d, and %p matches
// only %p.
TEST(FormatTest, CompatibilityOfTranslatedFormats) {
  struct Pair {
    const char* candidate;
    const char* reference;
    bool compatible;
  };
  const Pair pairs[] = {
      {"%@ hat %d Notizen", "%@ has %d notes", true},
      {"%2$d notes de %1$@", "%@ has %d notes", true},
      {"%x", "%d", true},
      {"%ld", "%d", true},
      {"%@", "%d", true},  // a number's description
      {"%@", "%s", true},
      {"%@", "%f", true},
      {"No placeholders", "No placeholders", true},
      {"%%", "100%%", true},
      {"%d", "%@", false},
      {"%s", "%@", false},
      {"%f", "%d", false},
      {"%p", "%@", false},
      {"%@", "%p", false},
      {"%@ %@", "%@", false},
      {"%@", "%@ %@", false},
      {"%1$@", "%@ %@", false},
      {"%2$@", "%@ %@", false},
      {"100%", "%@", false},
      {"%@", "100%", false},
      {"%1$@ %@", "%@ %@", false},
  };
  for (const Pair& p : pairs)
    EXPECT_EQ(formatCompatible(p.candidate, p.reference), p.compatible) << p.candidate << " for " << p.reference;
}

// formatWithFallback formats the candidate when formatCompatible accepts it, and the reference
// text otherwise.
TEST(FormatTest, FallbackToTheBuiltInFormat) {
  EXPECT_EQ(formatWithFallback("Bonjour %@", "Hello %@", "Ann"), "Bonjour Ann");
  EXPECT_EQ(formatWithFallback("%2$@ und %1$@", "%@ and %@", "a", "b"), "b und a");
  // The candidate's kinds or count differ from the built-in text's: the built-in text is used.
  EXPECT_EQ(formatWithFallback("Bonjour %d", "Hello %@", "Ann"), "Hello Ann");
  EXPECT_EQ(formatWithFallback("Bonjour", "Hello %@", "Ann"), "Hello Ann");
  EXPECT_EQ(formatWithFallback("Bonjour %@ %@", "Hello %@", "Ann"), "Hello Ann");
  // The result is nullopt only when the text used also refuses the arguments. "50%" is malformed,
  // so "Half" is used, and "Half" has no conversion for the 1. In the next case, %s of 5 fails in
  // both texts.
  EXPECT_EQ(formatWithFallback("50%", "Half", 1), std::nullopt);
  EXPECT_EQ(formatWithFallback("Bonjour %s", "Hello %s", 5), std::nullopt);
}

}  // namespace
}  // namespace platform
