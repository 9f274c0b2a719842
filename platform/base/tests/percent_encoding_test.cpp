/*
 * Tests the URL character sets and the percent-encoding functions built on them. A helper lists a
 * set's printable ASCII members so each predefined set can be compared against one exact string,
 * and further tests edit and combine sets with remove, insert, union, intersection, difference and
 * inversion. Encoding tests check which bytes become %XX escapes, decoding tests check that
 * malformed escapes or decoded bytes that are not valid UTF-8 give nullopt, and a round trip and
 * the form variant, which writes spaces as "+", close the file.
 */
#include "platform/base/percent_encoding.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// The printable ASCII members of a set, in order.
std::string members(const CharacterSet& set) {
  std::string out;
  // Scans 0x20 through 0x7E, so space is checked and DEL is not; output comes in byte order, which
  // is why every expected string below is sorted in ASCII order.
  for (int c = 0x20; c < 0x7F; ++c)
    if (set.contains(static_cast<unsigned char>(c))) out += static_cast<char>(c);
  return out;
}

TEST(CharacterSetTest, UrlComponentSetsHoldExactlyTheirCharacters) {
  // Digits come before uppercase letters in ASCII, so they share one string; "_" sits between
  // uppercase and lowercase, which is why the expected strings splice it in there.
  const std::string alnum = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string lower = "abcdefghijklmnopqrstuvwxyz";
  struct Case {
    const char* name;
    CharacterSet set;
    std::string expected;
  };
  const Case cases[] = {
      {"unreserved", CharacterSet::unreserved(), "-." + alnum + "_" + lower + "~"},
      {"user", CharacterSet::urlUserAllowed(), "!$&'()*+,-.0123456789;=ABCDEFGHIJKLMNOPQRSTUVWXYZ_" + lower + "~"},
      {"password", CharacterSet::urlPasswordAllowed(),
       "!$&'()*+,-.0123456789;=ABCDEFGHIJKLMNOPQRSTUVWXYZ_" + lower + "~"},
      {"host", CharacterSet::urlHostAllowed(), "!$&'()*+,-.0123456789:;=ABCDEFGHIJKLMNOPQRSTUVWXYZ[]_" + lower + "~"},
      {"path", CharacterSet::urlPathAllowed(), "!$&'()*+,-./0123456789:=@ABCDEFGHIJKLMNOPQRSTUVWXYZ_" + lower + "~"},
      {"query", CharacterSet::urlQueryAllowed(),
       "!$&'()*+,-./0123456789:;=?@ABCDEFGHIJKLMNOPQRSTUVWXYZ_" + lower + "~"},
      {"fragment", CharacterSet::urlFragmentAllowed(),
       "!$&'()*+,-./0123456789:;=?@ABCDEFGHIJKLMNOPQRSTUVWXYZ_" + lower + "~"},
  };
  // The failure message names the set, since all cases share one loop.
  for (const Case& c : cases) EXPECT_EQ(members(c.set), c.expected) << c.name;
  // Control characters, DEL and non-ASCII bytes are never members.
  for (const Case& c : cases) {
    // Bytes outside the printable range are checked directly because members() never looks at
    // them; 0xC3 stands for a non-ASCII byte.
    EXPECT_FALSE(c.set.contains(0x00)) << c.name;
    EXPECT_FALSE(c.set.contains(0x7F)) << c.name;
    EXPECT_FALSE(c.set.contains(0xC3)) << c.name;
  }
}

TEST(CharacterSetTest, SetsCanBeCombinedAndEdited) {
  CharacterSet valueAllowed = CharacterSet::urlQueryAllowed();
  valueAllowed.remove("&=+");
  EXPECT_FALSE(valueAllowed.contains('&'));
  EXPECT_FALSE(valueAllowed.contains('='));
  EXPECT_FALSE(valueAllowed.contains('+'));
  EXPECT_TRUE(valueAllowed.contains('?'));
  // Editing in place with remove gives the same set as the difference operator.
  EXPECT_EQ(valueAllowed, CharacterSet::urlQueryAllowed() - CharacterSet("&=+"));

  EXPECT_EQ(CharacterSet::alpha() | CharacterSet::digit() | CharacterSet("-._~"), CharacterSet::unreserved());
  // The path set holds "/" but neither ";" nor "?", so the intersection keeps only "/".
  EXPECT_EQ(CharacterSet::urlPathAllowed() & CharacterSet("/;?"), CharacterSet("/"));
  CharacterSet notDigits = CharacterSet::digit().inverted();
  EXPECT_FALSE(notDigits.contains('5'));
  EXPECT_TRUE(notDigits.contains('a'));
  EXPECT_FALSE(notDigits.contains(0xE9));  // still ASCII only
  // Non-ASCII bytes given to the constructor are dropped rather than added, and insert returns the
  // set so it can be compared directly.
  EXPECT_EQ(CharacterSet("a\xC3\xA9").insert("b"), CharacterSet("ab"));
}

TEST(PercentEncodingTest, AddingEscapesBytesOutsideTheSet) {
  struct Case {
    std::string text;
    CharacterSet allowed;
    std::string expected;
  };
  // Each byte outside the allowed set becomes "%" plus two uppercase hex digits, so a multibyte
  // character is escaped byte by byte: "é" is C3 A9 and becomes "%C3%A9". "%" itself is escaped,
  // and the NUL case is built with an explicit length of 5 so the byte survives.
  const Case cases[] = {
      {"", CharacterSet::urlQueryAllowed(), ""},
      {"a b", CharacterSet::urlQueryAllowed(), "a%20b"},
      {"100%", CharacterSet::urlQueryAllowed(), "100%25"},
      {"caf\xC3\xA9", CharacterSet::unreserved(), "caf%C3%A9"},
      {"a&b=c+d?", CharacterSet::urlQueryAllowed() - CharacterSet("&=+"), "a%26b%3Dc%2Bd?"},
      {"dir;v=1/x y", CharacterSet::urlPathAllowed(), "dir%3Bv=1/x%20y"},
      {"line\nbreak\t", CharacterSet::urlFragmentAllowed(), "line%0Abreak%09"},
      {std::string("nul\0x", 5), CharacterSet::unreserved(), "nul%00x"},
      {"[::1]", CharacterSet::urlHostAllowed(), "[::1]"},
      {"user@x:y", CharacterSet::urlUserAllowed(), "user%40x%3Ay"},
  };
  for (const Case& c : cases) EXPECT_EQ(addingPercentEncoding(c.text, c.allowed), c.expected) << c.text;
}

TEST(PercentEncodingTest, RemovingDecodesEscapesAndRefusesMalformedOnes) {
  struct Case {
    std::string text;
    std::optional<std::string> expected;
  };
  // Malformed escapes and decoded bytes that do not form valid UTF-8 both give nullopt rather than
  // a partial result.
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a%20b", "a b"},
      {"caf%C3%a9", "caf\xC3\xA9"},  // hex digits in either case
      {"a+b", "a+b"},                // "+" is not a space here
      {"%2525", "%25"},              // decoded once only
      {"%00", std::string(1, '\0')},
      {"%", std::nullopt},
      {"ab%2", std::nullopt},
      {"%zz", std::nullopt},
      {"%%41", std::nullopt},
      {"%FF", std::nullopt},          // not UTF-8
      {"%C3", std::nullopt},          // truncated sequence
      {"%C0%AF", std::nullopt},       // overlong form
      {"%ED%A0%80", std::nullopt},    // a surrogate
      {"%F4%90%80%80", std::nullopt}, // past U+10FFFF
      {"%F0%9F%98%80", "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(removingPercentEncoding(c.text), c.expected) << c.text;
}

TEST(PercentEncodingTest, EncodingThenDecodingGivesTheTextBack) {
  // "%41+&=;" checks that a literal "%" is escaped, so decoding does not turn it into "A"; the
  // two-byte string holds a NUL and DEL and needs its explicit length.
  for (const std::string& text :
       std::initializer_list<std::string>{"", "a b/c?d#e", "100% \xE2\x9C\x93", "%41+&=;", std::string("\0\x7F", 2)})
    for (const CharacterSet& set : {CharacterSet(), CharacterSet::unreserved(), CharacterSet::urlQueryAllowed(),
                                    CharacterSet::urlPathAllowed()})
      EXPECT_EQ(removingPercentEncoding(addingPercentEncoding(text, set)), text) << text;
}

TEST(FormEncodingTest, SpacesArePlusAndEverythingElseOutsideUnreservedIsEscaped) {
  // Space becomes "+", so a literal "+" must be escaped as %2B; "~" and "." stay because they are
  // unreserved.
  EXPECT_EQ(formUrlEncode("a b&c=d+e~f.\xC3\xA9"), "a+b%26c%3Dd%2Be~f.%C3%A9");
  EXPECT_EQ(formUrlDecode("a+b%26c%3Dd%2Be~f.%C3%A9"), "a b&c=d+e~f.\xC3\xA9");
  // Decoding accepts both "%20" and "+" as a space.
  EXPECT_EQ(formUrlDecode("a%20b+c"), "a b c");
  // Form decoding still refuses a cut-off escape and bytes that are not UTF-8.
  EXPECT_EQ(formUrlDecode("bad%2"), std::nullopt);
  EXPECT_EQ(formUrlDecode("%FE"), std::nullopt);
}

}  // namespace
}  // namespace platform
