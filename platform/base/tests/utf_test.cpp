/*
 * Checks the UTF-8 and UTF-16 helpers: conversion both ways, counting UTF-16 units, and cutting
 * text by a UTF-16 unit count. Cuts can be whole code points, whole characters as a reader sees
 * them, or ranges, and none of them may split a surrogate pair. The same checks cover ill-formed
 * input, mapping a UTF-16 offset to a byte index, case folding, comparison, case mapping and
 * trimming. Where a helper has both a UTF-8 and a UTF-16 form, the tests check that the two agree.
 */
#include "platform/base/utf.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// "a", U+1F600 GRINNING FACE (a surrogate pair in UTF-16), "b".
const std::string kEmoji = "\xF0\x9F\x98\x80";
const std::string kWithEmoji = "a" + kEmoji + "b";

TEST(UtfTest, ConvertsBetweenUtf8AndUtf16) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC" + kEmoji;  // a é € 😀
  const std::u16string units = utf8ToUtf16(text);
  EXPECT_EQ(units, u"a\u00E9\u20AC\U0001F600");
  // The character before the emoji and the two after "a" take one unit each, and the emoji takes
  // two, so there are 5 units. utf16Length must report the same count without converting.
  EXPECT_EQ(units.size(), 5u);
  EXPECT_EQ(utf16ToUtf8(units), text);
  EXPECT_EQ(utf16Length(text), 5u);
}

// The cases below pin down how replacement characters are counted. A valid start cut short gives
// one U+FFFD for the whole fragment: "\xE2\x82z" becomes U+FFFD then z. Bytes that can never
// belong to a valid sequence (overlong forms, encoded surrogates, values above U+10FFFF) give one
// U+FFFD per byte.
TEST(UtfTest, IllFormedUtf8BecomesReplacementCharacters) {
  struct Case {
    const char* label;
    std::string bytes;
    std::u16string want;
  };
  const Case cases[] = {
      {"stray continuation", "\x80", u"\uFFFD"},
      {"invalid byte", "a\xFF" "b", u"a\uFFFDb"},
      {"truncated two-byte", "a\xC3", u"a\uFFFD"},
      {"truncated three-byte is one subpart", "\xE2\x82z", u"\uFFFDz"},
      {"truncated four-byte is one subpart", "\xF0\x9F\x98", u"\uFFFD"},
      {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"interrupted sequence", "\xE2\x82\xE2\x82\xAC", u"\uFFFD\u20AC"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8ToUtf16(c.bytes), c.want) << c.label;
    // The length is counted on the raw bytes and must include each replacement unit the conversion
    // makes.
    EXPECT_EQ(utf16Length(c.bytes), c.want.size()) << c.label;
  }
}

TEST(UtfTest, UnpairedSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(utf16ToUtf8(std::u16string{u'a', char16_t(0xD83D)}), "a\xEF\xBF\xBD");
  EXPECT_EQ(utf16ToUtf8(std::u16string{char16_t(0xDE00), u'b'}), "\xEF\xBF\xBD" "b");
}

// In kWithEmoji, "a" is unit 0, the emoji is units 1 and 2, and "b" is unit 3. A limit that ends
// inside the pair rounds down to the code point before it. A limit of 2 therefore gives "a", and a
// limit of 3 gives "a" plus the emoji.
TEST(UtfTest, PrefixNeverSplitsASurrogatePair) {
  struct Case {
    std::string text;
    std::size_t maxUnits;
    std::string want;
  };
  const Case cases[] = {
      {kWithEmoji, 0, ""},
      {kWithEmoji, 1, "a"},
      {kWithEmoji, 2, "a"},  // the cut falls between the two halves of the emoji
      {kWithEmoji, 3, "a" + kEmoji},
      {kWithEmoji, 4, kWithEmoji},
      {kWithEmoji, 100, kWithEmoji},
      {"abc" + kEmoji, 4, "abc"},
      {"abc" + kEmoji, 5, "abc" + kEmoji},
      {kEmoji + kEmoji, 1, ""},
      {kEmoji + kEmoji, 3, kEmoji},
      {"\xC3\xA9\xC3\xA9", 1, "\xC3\xA9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf16Prefix(c.text, c.maxUnits), c.want) << c.text << " cut to " << c.maxUnits;
    // The UTF-16 form cuts at the same place.
    const std::u16string units = utf8ToUtf16(c.text);
    // Converting the UTF-16 overload's result back to UTF-8 must give the same bytes as the UTF-8
    // overload.
    EXPECT_EQ(utf16ToUtf8(utf16Prefix(std::u16string_view(units), c.maxUnits)), c.want)
        << c.text << " cut to " << c.maxUnits;
  }
}

// Whole clusters are kept or dropped. "ab" followed by e and a combining accent is 4 units. The
// e+accent cluster would end at 4, which is over the limit of 3, so only "ab" remains. A flag is
// two pairs, 4 units, so "a" + flag needs a limit of 5.
TEST(UtfTest, ComposedCharacterPrefixCutsBetweenWhatAReaderSeesAsCharacters) {
  const std::string accented = "e\xCC\x81";                                   // e and a combining acute
  const std::string flag = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";           // two regional indicators
  const std::string family = kEmoji + "\xE2\x80\x8D" + kEmoji;               // joined by a zero-width joiner
  struct Case {
    const char* name;
    std::string text;
    std::size_t maxUnits;
    std::string want;
  };
  const Case cases[] = {
      {"short enough", "label", 5, "label"},
      {"plain letters", "labels", 5, "label"},
      {"an accent stays with its letter", "ab" + accented, 3, "ab"},
      {"the letter with its accent fits", "ab" + accented + "c", 4, "ab" + accented},
      {"an emoji is not split", "a" + kEmoji, 2, "a"},
      {"a flag is not split", "a" + flag + "b", 3, "a"},
      {"a flag fits", "a" + flag + "b", 5, "a" + flag},
      {"a joined sequence is not split", "a" + family, 4, "a"},
      {"nothing", "abc", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string cut = composedCharacterPrefix(c.text, c.maxUnits);
    EXPECT_EQ(cut, c.want);
    // Whatever the cut, the result must fit in the limit when measured in UTF-16 units.
    EXPECT_LE(utf16Length(cut), c.maxUnits);
  }
  // An accent longer than the cut: only then is a character cut, and never inside a pair.
  std::string marks = "a";
  for (int i = 0; i < 10; ++i) marks += "\xCC\x81";
  // "a" with ten accents is one 11-unit cluster, longer than the limit. The cut then falls between
  // code points instead: "a" plus two accents fills the 3 units.
  EXPECT_EQ(composedCharacterPrefix(marks, 3), "a\xCC\x81\xCC\x81");
  // Emoji, joiner, emoji, joiner, emoji is one 8-unit cluster. With a limit of 4, the emoji (2)
  // and the joiner (1) fit. The next emoji would reach 5, and its pair is not split.
  EXPECT_EQ(composedCharacterPrefix(family + "\xE2\x80\x8D" + kEmoji, 4), kEmoji + "\xE2\x80\x8D");
  // A very long text is read only as far as the cut.
  const std::string huge(16 << 20, 'x');
  EXPECT_EQ(composedCharacterPrefix(huge, 100), std::string(100, 'x'));
}

// Units of kWithEmoji are a=0, emoji=1..2, b=3, 4 in all. The start moves back and the end moves
// forward out of a pair. For {0, 2}, the end at 2 falls inside the emoji and comes back to 1. For
// {2, 2}, the start moves back to 1. Locations at or past 4 give an empty result, and a maximal
// length is expected to take the rest of the text.
TEST(UtfTest, RangesNeverHoldHalfAPair) {
  struct Case {
    std::size_t location, length;
    std::string want;
  };
  const Case cases[] = {
      {1, 2, kEmoji},
      {0, 2, "a"},         // the end would split the emoji
      {2, 2, kEmoji + "b"},  // the start moves back before the emoji
      {1, 1, ""},
      {3, 1, "b"},
      {3, 100, "b"},
      {4, 1, ""},
      {10, 5, ""},
      {0, static_cast<std::size_t>(-1), kWithEmoji},
  };
  const std::u16string units = utf8ToUtf16(kWithEmoji);
  for (const Case& c : cases) {
    EXPECT_EQ(utf16Substring(kWithEmoji, c.location, c.length), c.want) << c.location << "+" << c.length;
    EXPECT_EQ(utf16ToUtf8(utf16Substring(std::u16string_view(units), c.location, c.length)), c.want)
        << c.location << "+" << c.length;
  }
}

TEST(UtfTest, Utf8IndexOfUtf16Offset) {
  const std::string text = "\xC3\xA9" + kEmoji + "x";  // é (2 bytes) 😀 (4 bytes) x
  struct Case {
    std::size_t utf16Offset, byteIndex;
  };
  // The first character is 1 unit and 2 bytes, and the emoji is units 1..2 and bytes 2..5. Offset
  // 2 points inside the pair and maps to the emoji's first byte, 2. Offset 3 maps to x at byte 6.
  // Offsets at or past the end (4, 9) map to the byte length, 7.
  const Case cases[] = {{0, 0}, {1, 2}, {2, 2}, {3, 6}, {4, 7}, {9, 7}};
  for (const Case& c : cases) EXPECT_EQ(utf8IndexOfUtf16Offset(text, c.utf16Offset), c.byteIndex) << c.utf16Offset;
}

TEST(UtfTest, CaseFoldingAndCaseInsensitiveCompare) {
  // Full folding expands ß to "ss", so texts of different lengths can compare equal.
  EXPECT_EQ(foldedCase("Stra\xC3\x9F" "e"), "strasse");
  EXPECT_TRUE(caseInsensitiveEqual("Stra\xC3\x9F" "e", "STRASSE"));
  EXPECT_TRUE(caseInsensitiveEqual("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"));  // Été, éTÉ
  EXPECT_FALSE(caseInsensitiveEqual("abc", "abd"));
  EXPECT_EQ(caseInsensitiveCompare("apple", "Banana"), std::weak_ordering::less);
  EXPECT_EQ(caseInsensitiveCompare("Zebra", "apple"), std::weak_ordering::greater);
  EXPECT_EQ(caseInsensitiveCompare("HELLO", "hello"), std::weak_ordering::equivalent);
  // Code point order: a supplementary character sorts after U+FFxx.
  EXPECT_EQ(caseInsensitiveCompare(kEmoji, "\xEF\xBD\x81"), std::weak_ordering::greater);
  // An invalid byte at the same place in both texts does not make them unequal.
  EXPECT_EQ(caseInsensitiveCompare("a\xFF", "A\xFF"), std::weak_ordering::equivalent);
}

TEST(UtfTest, CaseMappingInTheRootLocale) {
  // The root locale's uppercase i is plain I, whatever locale the process has.
  EXPECT_EQ(uppercased("istanbul"), "ISTANBUL");  // no Turkish dotted capital I
  EXPECT_EQ(uppercased("stra\xC3\x9F" "e"), "STRASSE");
  EXPECT_EQ(lowercased("\xC3\x80" "B"), "\xC3\xA0" "b");
  EXPECT_EQ(lowercased("ISTANBUL"), "istanbul");
  EXPECT_EQ(uppercased(""), "");
}

TEST(UtfTest, TrimsUnicodeWhitespaceAndNewlines) {
  struct Case {
    std::string text, want;
  };
  const Case cases[] = {
      {"  \t\nhello world\r\n", "hello world"},
      {"\xC2\xA0\xE2\x80\x83x\xE3\x80\x80", "x"},  // no-break space, em space, ideographic space
      {"\xE2\x80\xA8x\xE2\x80\xA9", "x"},          // line and paragraph separators
      {"\xC2\x85x\x0B\x0C", "x"},                  // next line, vertical tab, form feed
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},          // zero-width space is not white space
      {" \n\t ", ""},
      {"", ""},
      {"a b", "a b"},
      {" \xFF ", "\xFF"},
  };
  // Leading and trailing characters are removed only if they are Unicode white space or line
  // breaks. An ill-formed byte in the middle is kept as it is.
  for (const Case& c : cases) EXPECT_EQ(trimmingWhitespaceAndNewlines(c.text), c.want) << c.text;
}

// Unlike the root-locale functions, these results depend on the locale the test process runs in.
TEST(CaseMapping, FollowsTheCurrentLocale) {
  EXPECT_EQ(uppercasedInCurrentLocale("straße"), "STRASSE");
  EXPECT_EQ(capitalizedInCurrentLocale("hello wORLD"), "Hello World");
}

}  // namespace
}  // namespace platform
