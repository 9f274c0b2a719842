// The card geometry: extra heights and content insets by place and screen scale, the insets of a
// table, header and footer heights, and the layout of a cell on its card.
#include <gtest/gtest.h>

#include "platform/ui/image/image_view.h"
#include "uikit/Tables/ZANCardTableViewCell.h"
#include "uikit/Tables/tests/TablesTestSupport.h"

using namespace tables_test;
using platform::ui::EdgeInsets;
using platform::ui::TableViewCellAccessoryType;

namespace {

// Builds the flat entry list that show() takes: a string entry opens each section, titled "Section
// s", and rowCounts[s] text rows follow it. For {1, 2, 1} that gives "Section 0", Row 0, "Section
// 1", Row 0, Row 1, "Section 2", Row 0.
std::vector<platform::ui::TableViewModel::Entry> sections(std::vector<int> rowCounts) {
  std::vector<platform::ui::TableViewModel::Entry> entries;
  for (std::size_t s = 0; s < rowCounts.size(); ++s) {
    entries.push_back("Section " + std::to_string(s));
    for (int r = 0; r < rowCounts[s]; ++r) entries.push_back(textRow("Row " + std::to_string(r)));
  }
  return entries;
}

// Each case shows one section of `rows` rows at the given scale and checks the row at `row`. A
// lone row takes the border at both ends: 1.5 + 1.5 = 3.0 extra at scale 2, and 1 + 1 = 2.0 at
// scale 1. In three rows the first gets only a top inset, the last only a bottom one and the
// middle neither. The extra height is not always the insets' sum: at scale 2 the middle row still
// gets 1.0 while the ends get 1.5, and at scale 1 every row of three gets 1.0.
TEST(ZANTableCellStyleTest, ExtraHeightAndInsetsFollowTheRowsPlaceAndTheScreenScale) {
  struct Case {
    double scale;
    int rows;
    int row;
    double extra, top, bottom;
  };
  const Case cases[] = {
      {2, 1, 0, 3.0, 1.5, 1.5}, {1, 1, 0, 2.0, 1.0, 1.0},
      {2, 3, 0, 1.5, 1.5, 0.0}, {2, 3, 1, 1.0, 0.0, 0.0}, {2, 3, 2, 1.5, 0.0, 1.5},
      {1, 3, 0, 1.0, 1.0, 0.0}, {1, 3, 1, 1.0, 0.0, 0.0}, {1, 3, 2, 1.0, 0.0, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("scale " + std::to_string(c.scale) + ", " + std::to_string(c.rows) + " rows, row " +
                 std::to_string(c.row));
    // Created inside the loop body, so each case sets its own screen scale before its card table
    // is made.
    ScreenScale scale(c.scale);
    CardTable card;
    card.show(sections({c.rows}));
    const IndexPath path{0, c.row};
    // Both queries take the index path and the table, so the row's place comes from the row count
    // the table holds for the section.
    EXPECT_DOUBLE_EQ(card.style->extraHeightForCellAtIndexPath(path, *card.table), c.extra);
    const EdgeInsets insets = card.style->contentViewInsetsAtIndexPath(path, *card.table);
    EXPECT_DOUBLE_EQ(insets.top, c.top);
    EXPECT_DOUBLE_EQ(insets.bottom, c.bottom);
    // Left and right: H 9 + the border + half a point on a high-resolution screen, a whole one else.
    EXPECT_DOUBLE_EQ(insets.left, c.scale > 1 ? 10.5 : 11.0);
    // The horizontal insets come out equal on both sides in every case.
    EXPECT_DOUBLE_EQ(insets.right, insets.left);
  }
}

TEST(ZANTableCellStyleTest, TheCardStandsInByTheTablesStyle) {
  // Both tables are 768 points wide, so any difference between them comes from the style alone.
  CardTable grouped(TableViewStyle::Grouped, {0, 0, 768, 400});
  CardTable plain(TableViewStyle::Plain, {0, 0, 768, 400});
  // A phone: 9 whatever the width.
  EXPECT_DOUBLE_EQ(grouped.style->backgroundViewHorizontalInsetForTableView(*grouped.table), 9.0);
  // The plain table's card stands 17 points in, against 9 for the grouped one at the same width.
  EXPECT_DOUBLE_EQ(plain.style->backgroundViewHorizontalInsetForTableView(*plain.table), 17.0);
}

TEST(ZANTableCellStyleTest, HeaderAndFooterHeights) {
  struct Case {
    const char* name;
    TableViewStyle tableStyle;
    std::optional<std::string> title;
    int section;
    bool placeholderHeader;
    double height;
  };
  // A titled first section in a grouped table takes 62. Any later titled section takes 61, and so
  // does the first one under the placeholder header, one point less, which is that header's height
  // in the test further down. An empty or missing title gives 10 in a grouped table and 0 in a
  // plain one, with or without the placeholder.
  const Case cases[] = {
      {"titled first", TableViewStyle::Grouped, "Title", 0, false, 62.0},
      {"titled later", TableViewStyle::Grouped, "Title", 1, false, 61.0},
      {"titled first under a placeholder header", TableViewStyle::Grouped, "Title", 0, true, 61.0},
      {"titled later under a placeholder header", TableViewStyle::Grouped, "Title", 1, true, 61.0},
      {"empty grouped", TableViewStyle::Grouped, "", 0, false, 10.0},
      {"missing grouped", TableViewStyle::Grouped, std::nullopt, 1, false, 10.0},
      {"empty plain", TableViewStyle::Plain, "", 0, true, 0.0},
      {"missing plain", TableViewStyle::Plain, std::nullopt, 1, false, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CardTable card(c.tableStyle);
    // The placeholder goes on before the height is asked for, since it changes the answer for the
    // first titled section.
    if (c.placeholderHeader) card.table->setTableHeaderView(ZANTableCellStyle::nilHeaderViewForTableView(*card.table));
    EXPECT_DOUBLE_EQ(card.style->tableViewHeightForHeaderInSection(*card.table, c.section, c.title), c.height);
  }

  CardTable card;
  // Three sections of 1, 2 and 1 rows: every section but the last gets a 1-point footer, and the
  // last gets 11.
  card.show(sections({1, 2, 1}));
  EXPECT_DOUBLE_EQ(card.style->tableViewHeightForFooterInSection(*card.table, 0), 1.0);
  EXPECT_DOUBLE_EQ(card.style->tableViewHeightForFooterInSection(*card.table, 1), 1.0);
  EXPECT_DOUBLE_EQ(card.style->tableViewHeightForFooterInSection(*card.table, 2), 11.0);
}

// A data source that counts sections as the platform's default does: one.
class OneSectionSource : public platform::ui::TableViewDataSource {
 public:
  // Reports no rows and leaves the section count to the base class, so a table fed by this source
  // sees one section.
  int numberOfRowsInSection(TableView&, int) override { return 0; }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath) override { return nullptr; }
};

TEST(ZANTableCellStyleTest, WithoutASectionCountTheFirstSectionIsTheLast) {
  CardTable card;
  auto source = std::make_shared<OneSectionSource>();
  card.table->setDataSource(source);
  // Section 0 is the only section, so it gets the last section's 11-point footer; section 1 lies
  // past the end and gets the 1-point footer of a section that is not last.
  EXPECT_DOUBLE_EQ(card.style->tableViewHeightForFooterInSection(*card.table, 0), 11.0);
  EXPECT_DOUBLE_EQ(card.style->tableViewHeightForFooterInSection(*card.table, 1), 1.0);
}

TEST(ZANTableCellStyleTest, ThePlaceholderHeaderTakesOnePointAndTheTablesWidth) {
  CardTable card;
  auto header = ZANTableCellStyle::nilHeaderViewForTableView(*card.table);
  // The tag marks the view as the placeholder; its width is the table's 320 and its height is one
  // point.
  EXPECT_EQ(header->tag(), kZANTableHeaderPlaceholderTag);
  EXPECT_EQ(header->frame(), (Rect{0, 0, 320, 1}));
}


// The reserved width a is the accessory view's own 30 points for a plain accessory and 50 for a
// detail disclosure button. For a = 30: extra = 1.5 + 30 + 6 = 37.5, accessory x = 311 - 30 - 16 =
// 265, content width = 302 - 39 = 263. For a = 50: extra = 57.5, x = 245, width = 243.
TEST(ZANTableCellStyleTest, TheAccessoryReservesItsWidthOrFiftyPointsForADetailDisclosureButton) {
  struct Case {
    const char* name;
    TableViewCellAccessoryType type;
    double accessoryX, contentWidth;
  };
  // Card: x 9, width 302; content insets 10.5; gap 9. Reserve a, extra = 1.5 + a + 6, accessory at
  // 311 - a - 16, content width 302 - (1.5 + extra).
  const Case cases[] = {
      {"plain accessory", TableViewCellAccessoryType::None, 265, 263},
      {"detail disclosure button", TableViewCellAccessoryType::DetailDisclosureButton, 245, 243},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Scale 2 gives the 10.5-point side insets and the 1.5-point border that the trace above uses.
    ScreenScale scale(2);
    CardTable card;
    card.show(sections({3}));
    auto cell = card.table->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    cell->setAccessoryType(c.type);
    cell->setAccessoryView(std::make_shared<platform::ui::View>(Rect{0, 7, 30, 20}));
    // Forces layout so the frames read below reflect the accessory type and view just set.
    cell->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(cell->accessoryView()->frame().minX(), c.accessoryX);
    // The accessory keeps its own 30-point width in both cases; only the room reserved for it
    // changes.
    EXPECT_DOUBLE_EQ(cell->accessoryView()->frame().width(), 30);
    EXPECT_DOUBLE_EQ(cell->contentView()->frame().width(), c.contentWidth);
    // None of these move with the accessory type: the content's left edge, the card's x of 9, and
    // its width of 320 - 2 × 9 = 302.
    EXPECT_DOUBLE_EQ(cell->contentView()->frame().minX(), 10.5);
    EXPECT_DOUBLE_EQ(cell->backgroundView()->frame().minX(), 9);
    EXPECT_DOUBLE_EQ(cell->backgroundView()->frame().width(), 302);
  }
}

TEST(ZANTableCellStyleTest, TheContentLeavesRoomForTheDividerExceptUnderTheLastRow) {
  ScreenScale scale(2);
  CardTable card;
  card.show(sections({3}));
  // Heights come from the table's own row rects, so the checks hold whatever height a text row is
  // given.
  const double rowHeight = card.table->rectForRowAtIndexPath({0, 0}).height();
  auto first = card.table->cellForRowAtIndexPath({0, 0});
  auto last = card.table->cellForRowAtIndexPath({0, 2});
  // First row: 1.5 at the top for the border shadow, 1 at the bottom for the divider.
  EXPECT_DOUBLE_EQ(first->contentView()->frame().minY(), 1.5);
  EXPECT_DOUBLE_EQ(first->contentView()->frame().height(), rowHeight - 2.5);
  // Last row: the border shadow at the bottom, no divider.
  const double lastHeight = card.table->rectForRowAtIndexPath({0, 2}).height();
  EXPECT_DOUBLE_EQ(last->contentView()->frame().minY(), 0);
  EXPECT_DOUBLE_EQ(last->contentView()->frame().height(), lastHeight - 1.5);
}

// The loop value only picks the case: -1 lays out a cell with no background view, and 0 one with a
// plain View as its background. Neither is a card background, so layout leaves the content, and
// any background, at the cell's full 320 × 60 frame with no card insets.
TEST(ZANTableCellStyleTest, ACellWithoutACardBackgroundKeepsTheTableCellsFrames) {
  CardTable card;
  card.show(sections({1}));
  for (int tag : {-1, 0}) {
    SCOPED_TRACE(tag);
    auto cell = ZANCardTableViewCell::make(platform::ui::TableViewCellStyle::Default, std::nullopt);
    cell->setFrame({0, 0, 320, 60});
    if (tag == 0) cell->setBackgroundView(std::make_shared<platform::ui::View>());
    card.table->addSubview(cell);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->contentView()->frame(), (Rect{0, 0, 320, 60}));
    // Checked only when a background view exists, since the -1 pass may have none.
    if (cell->backgroundView()) { EXPECT_EQ(cell->backgroundView()->frame(), (Rect{0, 0, 320, 60})); }
    // Taken off the table so the next pass starts with a new cell on its own.
    cell->removeFromSuperview();
  }
}

TEST(ZANTableCellStyleTest, WillDisplayGivesGroupedCellsTheirCardAndTransparentCellsTheTablesColour) {
  CardTable card;
  card.show(sections({2}));
  auto first = card.table->cellForRowAtIndexPath({0, 0});
  auto second = card.table->cellForRowAtIndexPath({0, 1});
  // Tags: 4 | first 2 | last 1, dividers drawn and inset.
  EXPECT_EQ(first->backgroundView()->tag(), 6);
  EXPECT_EQ(second->backgroundView()->tag(), 5);
  // The card background is an image view, and an image has been set on it.
  EXPECT_TRUE(std::dynamic_pointer_cast<platform::ui::ImageView>(first->backgroundView())->image().has_value());
  EXPECT_EQ(first->backgroundColor(), card.table->backgroundColor());

  auto transparent = ZANTransparentTableViewCell::make(platform::ui::TableViewCellStyle::Default, std::nullopt);
  // willDisplay is called by hand on a cell the table did not create.
  card.style->tableViewWillDisplayCell(*card.table, *transparent, {0, 0});
  EXPECT_EQ(transparent->backgroundView()->tag(), kZANTransparentCellBackgroundTag);
  // The transparent cell and its background view both take the table's background colour.
  EXPECT_EQ(transparent->backgroundColor(), card.table->backgroundColor());
  EXPECT_EQ(transparent->backgroundView()->backgroundColor(), card.table->backgroundColor());
}

// A disclosure indicator is swapped for a chevron accessory view that carries an image. The same
// view survives a second display and is dropped when the type changes to a checkmark; a view the
// caller sets is left alone.
TEST(ZANTableCellStyleTest, ADisclosureIndicatorBecomesTheKitsChevronAndGoesWithIt) {
  CardTable card;
  auto cell = ZANCardTableViewCell::make(platform::ui::TableViewCellStyle::Default, std::nullopt);
  cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
  card.style->tableViewWillDisplayCell(*card.table, *cell, {0, 0});
  auto chevron = std::dynamic_pointer_cast<ZANDisclosureAccessoryView>(cell->accessoryView());
  ASSERT_TRUE(chevron);
  EXPECT_TRUE(chevron->image().has_value());
  // Displayed again, the cell keeps its chevron rather than making another.
  card.style->tableViewWillDisplayCell(*card.table, *cell, {0, 0});
  EXPECT_EQ(cell->accessoryView(), chevron);

  cell->setAccessoryType(TableViewCellAccessoryType::Checkmark);
  card.style->tableViewWillDisplayCell(*card.table, *cell, {0, 0});
  // Once the type is no longer a disclosure indicator, the chevron is removed and no accessory
  // view remains.
  EXPECT_EQ(cell->accessoryView(), nullptr);

  // An accessory view of the caller's stays.
  auto own = std::make_shared<platform::ui::View>(Rect{0, 0, 20, 20});
  cell->setAccessoryView(own);
  card.style->tableViewWillDisplayCell(*card.table, *cell, {0, 0});
  EXPECT_EQ(cell->accessoryView(), own);
}

// With the dark theme on, a plain platform cell, not a card cell, gets a selection view holding
// one image subview, and its background colour becomes clear. A second display keeps the same
// selection view.
TEST(ZANTableCellStyleTest, TheDarkThemeGivesPlainCellsItsSelectionOnce) {
  CardTable card;
  card.style->setUsesDarkTheme(true);
  auto cell = std::make_shared<platform::ui::TableViewCell>();
  card.style->tableViewWillDisplayCell(*card.table, *cell, {0, 0});
  auto selection = cell->selectedBackgroundView();
  ASSERT_TRUE(selection);
  ASSERT_EQ(selection->subviews().size(), 1u);
  // The holder is the image's bounds grown by 2 on every side, the image 2 points in.
  const auto image = selection->subviews().front();
  // The holder is 2 + 2 = 4 points wider than the image.
  EXPECT_EQ(selection->bounds().size.width, image->bounds().width() + 4);
  EXPECT_EQ(image->frame().origin, (platform::ui::Point{2, 2}));
  EXPECT_EQ(cell->backgroundColor(), platform::ui::Color::clear());
  card.style->tableViewWillDisplayCell(*card.table, *cell, {0, 0});
  EXPECT_EQ(cell->selectedBackgroundView(), selection);
}

}  // namespace
