/*
 * Checks the URL-argument helpers. Escaping keeps only unreserved characters, and unescaping turns
 * '+' into a blank and rejects bad input. Escape-then-unescape returns the original text, queries
 * keep their container's order, and parsing keeps the first value of a repeated key.
 */
#include "fetcher/NFKURLArguments.h"

#include <gtest/gtest.h>

namespace {

TEST(NFKURLArguments, EscapingKeepsOnlyTheUnreservedCharacters) {
  EXPECT_EQ(nfk_stringByEscapingForURLArgument("a b&c=d/\xC3\xA9"), "a%20b%26c%3Dd%2F%C3%A9");
  EXPECT_EQ(nfk_stringByEscapingForURLArgument("-._~AZaz09"), "-._~AZaz09");
  EXPECT_EQ(nfk_stringByEscapingForURLArgument("!*'();:@&=+$,/?%#[]"),
            "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D");
}

// The falsy results show that unescaping gives back an empty result for a percent sequence with a
// non-hex digit or for bytes that are not valid UTF-8. The round trip holds for "+" because
// escaping writes it as %2B, which the plus-to-blank rule never touches.
TEST(NFKURLArguments, UnescapingTurnsPlusIntoABlankAndRefusesInvalidUtf8) {
  EXPECT_EQ(nfk_stringByUnescapingFromURLArgument("a+b%20c"), "a b c");
  EXPECT_EQ(nfk_stringByUnescapingFromURLArgument("%2B"), "+");
  EXPECT_EQ(nfk_stringByUnescapingFromURLArgument("%C3%A9"), "\xC3\xA9");
  EXPECT_FALSE(nfk_stringByUnescapingFromURLArgument("%C3%28"));
  EXPECT_FALSE(nfk_stringByUnescapingFromURLArgument("%FF"));
  EXPECT_FALSE(nfk_stringByUnescapingFromURLArgument("%G1"));
  // Every text comes back from its escaped form.
  for (std::string text : {"", "a b", "x=1&y=2", "\xE2\x82\xAC 100%", "+"}) {
    EXPECT_EQ(nfk_stringByUnescapingFromURLArgument(nfk_stringByEscapingForURLArgument(text)), text) << text;
  }
}

TEST(NFKURLArguments, DictionariesBecomeQueriesInTheirOwnOrder) {
  // The vector keeps "z" ahead of "a b", so the output follows the input's order rather than
  // sorting by key. Keys and values are both escaped.
  EXPECT_EQ(nfk_httpArgumentsString(std::vector<std::pair<std::string, std::string>>{{"z", "1"}, {"a b", "x&y"}}),
            "z=1&a%20b=x%26y");
  EXPECT_EQ(nfk_httpArgumentsString(std::map<std::string, std::string>{}), "");
}

TEST(NFKURLArguments, QueriesBecomeDictionariesWithTheFirstOccurrenceWinning) {
  struct Case {
    std::string query;
    std::map<std::string, std::string> expected;
  };
  // Traced cases: "k=a=b" splits only at the first '=', and "x&&y=" skips the empty piece and
  // gives a key without '=' an empty value. "bad=%FF" keeps its key with an empty value instead of
  // dropping it.
  const Case cases[] = {
      {"a=1&b=2&a=3", {{"a", "1"}, {"b", "2"}}},
      {"x&&y=", {{"x", ""}, {"y", ""}}},
      {"=v", {{"", "v"}}},
      {"k=a=b", {{"k", "a=b"}}},
      {"n=a+b%21", {{"n", "a b!"}}},
      {"bad=%FF&ok=1", {{"bad", ""}, {"ok", "1"}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(nfk_dictionaryWithHttpArgumentsString(c.query), c.expected);
  }
}

}  // namespace
