// The card geometry on a tablet: this program runs with the tablet idiom, set before anything
// reads it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "uikit/Core/ZANUtils.h"
#include "uikit/Tables/tests/TablesTestSupport.h"

namespace {

// The setenv calls run during static initialisation, before any test reads the idiom or screen
// size. The comma expression only yields true, and the tests assert it.
const bool kTabletIdiom = (::setenv("VELL_DEVICE_IDIOM", "pad", 1), ::setenv("VELL_SCREEN_SIZE", "768x1024", 1), true);

using namespace tables_test;

TEST(ZANTableCellStylePadTest, AGroupedTableWiderThan320PointsSetsItsCardsFurtherIn) {
  ASSERT_TRUE(kTabletIdiom);
  ASSERT_TRUE(ZANIsPad());
  struct Case {
    TableViewStyle style;
    double width, inset;
  };
  // Grouped tables wider than 320 pt set cards 30 pt in, while exactly 320 gives 9. A plain table
  // gives 17 even at 768.
  const Case cases[] = {
      {TableViewStyle::Grouped, 320, 9.0},
      {TableViewStyle::Grouped, 321, 30.0},
      {TableViewStyle::Grouped, 768, 30.0},
      {TableViewStyle::Plain, 768, 17.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    CardTable card(c.style, {0, 0, c.width, 400});
    EXPECT_DOUBLE_EQ(card.style->backgroundViewHorizontalInsetForTableView(*card.table), c.inset);
  }
}

TEST(ZANTableCellStylePadTest, SectionHeaderCardsStartFromTheTabletInsets) {
  ZANTableCellStyle style;
  // A default style on a tablet starts its section header cards from the tablet content insets.
  EXPECT_EQ(style.sectionHeaderInsets(), kSectionHeaderContentInsets_iPad);
}

}  // namespace
