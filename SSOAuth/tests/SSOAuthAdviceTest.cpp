/*
 * Checks SSOAuthAdvice over parsed JSON objects. Each string accessor answers only when its member
 * is present and is a string. The advice code maps the exact upper-case texts KEYCHAIN, EMBEDDED
 * and EXTERNAL to 1, 2 and 3, and anything else, including lower case or a number, to 0. json()
 * keeps the object as given.
 */
#include "SSOAuth/SSOAuthAdvice.h"

#include <gtest/gtest.h>

#include "platform/base/json_reader.h"

namespace {

// Text that is not an object fails the test but still yields advice over an empty object, so the
// later expectations run instead of crashing.
SSOAuthAdvice adviceFrom(const char* json) {
  auto value = platform::json::parse(json);
  EXPECT_TRUE(value && value->isObject()) << json;
  return SSOAuthAdvice(value && value->isObject() ? *value->object() : platform::json::Object());
}

TEST(SSOAuthAdviceTest, ReadsEveryStringMember) {
  auto advice = adviceFrom(R"({"advice_code": "EMBEDDED", "uri": "https://accounts.test/signin?x=1",
    "code_verifier": "v", "client_state": "s", "error": "invalid_token", "error_description": "d",
    "error_uri": "https://accounts.test/help"})");
  EXPECT_EQ(advice.adviceCode(), SSOAuthAdviceCodeEmbedded);
  ASSERT_TRUE(advice.URI());
  EXPECT_EQ(advice.URI()->absoluteString(), "https://accounts.test/signin?x=1");
  EXPECT_EQ(advice.verifier(), "v");
  EXPECT_EQ(advice.clientState(), "s");
  EXPECT_EQ(advice.error(), "invalid_token");
  EXPECT_EQ(advice.errorDescription(), "d");
  ASSERT_TRUE(advice.errorURI());
  // All seven members stay in json(), not only those the accessors read.
  EXPECT_EQ(advice.json().size(), 7u);
}

TEST(SSOAuthAdviceTest, AdviceCodesAreExactTexts) {
  const std::pair<const char*, std::int64_t> cases[] = {
      {R"({"advice_code": "KEYCHAIN"})", 1}, {R"({"advice_code": "EMBEDDED"})", 2},
      {R"({"advice_code": "EXTERNAL"})", 3}, {R"({"advice_code": "embedded"})", 0},
      {R"({"advice_code": 2})", 0},          {R"({})", 0},
  };
  for (const auto& [json, code] : cases) EXPECT_EQ(adviceFrom(json).adviceCode(), code) << json;
}

TEST(SSOAuthAdviceTest, MembersOfAnotherTypeAreIgnored) {
  // A number, an array and a null each count as absent, even under a known member name.
  auto advice = adviceFrom(R"({"error_description": 5, "uri": ["https://x.test"], "client_state": null})");
  EXPECT_FALSE(advice.errorDescription());
  EXPECT_FALSE(advice.URI());
  EXPECT_FALSE(advice.clientState());
  auto empty = adviceFrom("{}");
  EXPECT_EQ(empty.adviceCode(), 0);
  EXPECT_FALSE(empty.URI() || empty.verifier() || empty.error() || empty.errorURI());
  EXPECT_TRUE(empty.json().empty());
}

}  // namespace
