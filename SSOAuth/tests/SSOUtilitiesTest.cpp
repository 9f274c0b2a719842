#include "SSOAuth/SSOUtilities.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Vectors computed with the command line:
//   printf 'qTz\001w3p<text>' | openssl dgst -md5 -binary | openssl base64 | tr '+/' '-_' | tr -d '='
TEST(SSOUtilitiesTest, TheSaltedHashMatchesOpenSSL) {
  EXPECT_EQ(SSOUtilities::hashedString("1234567890"), "0GEuKBIaBRqecKe326u8Cw");
  EXPECT_EQ(SSOUtilities::hashedString("ada@zmail.com"), "TLNbfihEcAKXwoCF6wWRAQ");
  EXPECT_EQ(SSOUtilities::hashedString(""), "4tiV2yKuC545O3fyncDy3w");
}

TEST(SSOUtilitiesTest, AHashedStringIs22URLSafeCharacters) {
  for (const char* text : {"", "a", "1001", "some/user+id=", "\xc3\xa9t\xc3\xa9"}) {
    std::string hashed = SSOUtilities::hashedString(text);
    EXPECT_EQ(hashed.size(), 22u) << text;
    EXPECT_EQ(hashed.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos)
        << hashed;
  }
}

TEST(SSOUtilitiesTest, WebSafeBase64KeepsPaddingAndSwapsTheTwoSymbols) {
  const std::uint8_t one[] = {0xfb};
  EXPECT_EQ(SSOUtilities::encodedWebSafeBase64WithData(one), "-w==");
  const std::uint8_t three[] = {0xff, 0xff, 0xff};
  EXPECT_EQ(SSOUtilities::encodedWebSafeBase64WithData(three), "____");
}

TEST(SSOUtilitiesTest, ScopeListsJoinInFirstSeenOrderWithoutEmptyOnes) {
  EXPECT_EQ(SSOUtilities::arrayWithScopes({{"a", "b"}, {"b", "", "c"}}), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(SSOUtilities::arrayWithScopes({}).empty());
}

struct EmailCase {
  std::optional<std::string> first;
  std::optional<std::string> second;
  bool equal;
};

class SSOEmailComparisonTest : public ::testing::TestWithParam<EmailCase> {};

TEST_P(SSOEmailComparisonTest, ComparesAsTheProviderDoes) {
  const EmailCase& c = GetParam();
  EXPECT_EQ(SSOUtilities::isEmail(c.first, c.second), c.equal)
      << c.first.value_or("(none)") << " vs " << c.second.value_or("(none)");
  EXPECT_EQ(SSOUtilities::isEmail(c.second, c.first), c.equal) << "the comparison is symmetric";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SSOEmailComparisonTest,
    ::testing::Values(
        EmailCase{std::nullopt, "a@zmail.com", false},                    // a missing address equals nothing
        EmailCase{std::nullopt, std::nullopt, false},
        EmailCase{"Ada.Lovelace@Example.org", "ada.lovelace@example.ORG", true},  // case only, any domain
        EmailCase{"ada.lovelace@example.org", "adalovelace@example.org", false},  // dots count elsewhere
        EmailCase{"ada.lovelace@zmail.com", "adalovelace@zmail.com", true},       // not at consumer domains
        EmailCase{"a.d.a@ZantorMail.com", "ADA@zantormail.com", true},
        EmailCase{"ada", "ada@zmail.com", true},                 // no domain: the main consumer domain
        EmailCase{"a.da", "ada@zmail.com", true},
        EmailCase{"ada@", "ada@zmail.com", true},                // nothing after "@" likewise
        EmailCase{"ada", "ada@zantormail.com", false},
        EmailCase{"ada@zmail.com", "ada@zantormail.com", false}, // the two consumer domains differ
        EmailCase{"@zmail.com", "@zmail.com", true},             // equal ignoring case
        EmailCase{"@zmail.com", "@ZMAIL.com", true},
        EmailCase{"@zmail.com", "x@zmail.com", false},           // an empty local part equals nothing else
        EmailCase{"  ada@  zmail.com", "ada@zmail.com", true},   // white space at the starts is skipped
        EmailCase{"ada@zmail.com\nX-Injected: 1", "ada@zmail.com", true},  // the domain ends at a line feed
        EmailCase{"bob@example.org", "ada@example.org", false}));

}  // namespace
