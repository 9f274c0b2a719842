/*
 * Tests how Error is described and how its user info reads, and Expected, which holds either a
 * value or an Error.
 */
#include "platform/base/error.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ErrorTest, DescriptionNamesDomainCodeAndUserInfo) {
  InfoDictionary info;
  info[kLocalizedDescriptionKey] = std::string("Store URL missing.");
  // The inner error has no localized description, so its description falls back to the generic
  // "couldn't be completed" text built from its domain and code.
  info[kUnderlyingErrorKey] = Error("inner", 7);
  Error error("com.zantor.Vell", -9002, info);

  EXPECT_EQ(error.localizedDescription(), "Store URL missing.");
  ASSERT_NE(error.underlyingError(), nullptr);
  EXPECT_TRUE(error.underlyingError()->is("inner", 7));
  EXPECT_EQ(error.description(),
            "Error Domain=com.zantor.Vell Code=-9002 \"Store URL missing.\" UserInfo={NSLocalizedDescription="
            "Store URL missing., NSUnderlyingError=Error Domain=inner Code=7 \"The operation couldn't be "
            "completed. (inner error 7.)\"}");
}

TEST(ErrorTest, WrongTypedUserInfoValueReadsAsAbsent) {
  InfoDictionary info;
  // An integer stored where a URL string belongs reads as no value and is not converted.
  info[kFailingURLStringKey] = 42;
  Error error("d", 1, info);
  EXPECT_FALSE(error.failingURLString().has_value());
}

TEST(ExpectedTest, HoldsValueOrError) {
  Expected<int> good = 5;
  Expected<int> bad = Error("d", 2);
  ASSERT_TRUE(good);
  EXPECT_EQ(*good, 5);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().code(), 2);
  // A default Expected<void> counts as success.
  Expected<void> done;
  EXPECT_TRUE(done.ok());
}

TEST(ExpectedTest, ReadingTheWrongSideIsAnAssertion) {
  // With throwing assertions on, reading the value of an error result, or the error of a value
  // result, throws AssertionFailure, which EXPECT_THROW catches.
  ScopedThrowingAssertions throwing;
  Expected<int> bad = Error("d", 2);
  EXPECT_THROW((void)bad.value(), AssertionFailure);
  Expected<int> good = 1;
  EXPECT_THROW((void)good.error(), AssertionFailure);
}

}  // namespace
}  // namespace platform
