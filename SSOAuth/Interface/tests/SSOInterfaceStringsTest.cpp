// The texts of the sign-in screens: the table the build writes holds an English text for each id
// this piece uses, the format ids take exactly one "%@", and a table text that does not fit its
// argument falls back on the built-in English text.
#include <gtest/gtest.h>

#include <string>

#include "SSOAuth/Interface/SSOInterfaceStrings.h"
#include "SSOAuth/Interface/tests/SSOInterfaceTestSupport.h"

namespace {

int conversions(const std::string& text) {
  int count = 0;
  for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 2)) ++count;
  return count;
}

TEST(SSOInterfaceStrings, TheBundleHoldsTheEnglishTextOfEveryIdThisPieceUses) {
  for (int id : {1, 3, 4, 7, 10, 17, 25, 26, 33, 34, 38, 41, 42, 45, 52}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(SSOLocalizedString(id), kSSOAuthEnglishStrings[static_cast<std::size_t>(id)]);
    EXPECT_NE(SSOLocalizedString(id), kSSOAuthStringTable[static_cast<std::size_t>(id)]);
  }
}

TEST(SSOInterfaceStrings, OnlyTheFormatIdsTakeOneArgument) {
  for (std::size_t id = 0; id < kSSOAuthEnglishStrings.size(); ++id) {
    SCOPED_TRACE(id);
    const bool format = id == 7 || id == 25 || id == 30 || id == 38 || id == 41 || id == 51;
    const std::string text = kSSOAuthEnglishStrings[id];
    EXPECT_EQ(conversions(text), format ? 1 : 0);
    if (format) {
      EXPECT_NE(text.find("%@"), std::string::npos);
    }
  }
  EXPECT_EQ(SSOLocalizedFormat(25, "Vell"), "Use Vell without an account");
  EXPECT_EQ(SSOLocalizedFormat(38, "Ada, ada@zmail.com"), "Remove Ada, ada@zmail.com");
  EXPECT_EQ(SSOLocalizedFormat(51, "Ada"), "Continue as Ada");
}

TEST(SSOInterfaceStrings, AFormatThatDoesNotFitItsArgumentFallsBackOnTheEnglishText) {
  // Id 3 has no conversion: formatted with an argument it is refused, and the English text of that
  // id (no conversion either) gives the argument alone rather than a broken text.
  EXPECT_EQ(SSOLocalizedFormat(3, "Vell"), "Vell");
  EXPECT_EQ(SSOLocalizedFormat(99, "Vell"), "Vell");
}

}  // namespace
