#include "platform/base/collation.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <string>

namespace platform {
namespace {

// Sets ICU's default locale for the test, then restores it.
class CollationTest : public ::testing::Test {
 protected:
  CollationTest() : saved_(icu::Locale::getDefault()) {}
  ~CollationTest() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(saved_, status);
  }
  static void useLocale(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(name), status);
    ASSERT_TRUE(U_SUCCESS(status));
  }

 private:
  icu::Locale saved_;
};

struct CollationCase {
  const char* locale;
  const char* a;
  const char* b;
  int expected;  // -1 a first, 0 equivalent, 1 b first
};

int sign(std::weak_ordering order) { return order < 0 ? -1 : order > 0 ? 1 : 0; }

TEST_F(CollationTest, OrdersByTheLocaleIgnoringCase) {
  const CollationCase cases[] = {
      {"en_US", "alpha", "ALPHA", 0},      // case does not count
      {"en_US", "alpha", "Beta", -1},      // not byte order, where "B" comes before "a"
      {"en_US", "Zoe", "adam", 1},
      {"en_US", "resume", "r\xC3\xA9sum\xC3\xA9", -1},  // accents still count
      {"en_US", "item 2", "item 10", 1},  // digits compare as text
      {"de_DE", "\xC3\xA4pfel", "zebra", -1},  // German: "ä" sorts with "a"
      {"sv_SE", "\xC3\xA4pple", "zebra", 1},   // Swedish: "ä" comes after "z"
      {"en_US", "", "a", -1},
      {"en_US", "\xFF", "\xFF", 0},  // ill-formed text compares, as U+FFFD
      {"en_US_POSIX", "alpha", "ALPHA", 0},  // no code point order, where "B" comes before "a"
      {"en_US_POSIX", "alpha", "Beta", -1},
  };
  for (const auto& c : cases) {
    useLocale(c.locale);
    EXPECT_EQ(sign(localizedCaseInsensitiveCompare(c.a, c.b)), c.expected) << c.locale << ": " << c.a << " vs " << c.b;
    EXPECT_EQ(sign(localizedCaseInsensitiveCompare(c.b, c.a)), -c.expected) << c.locale << ": " << c.b << " vs " << c.a;
  }
}

}  // namespace
}  // namespace platform
