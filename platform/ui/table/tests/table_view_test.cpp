// Table views: cell reuse while scrolling, geometry and index paths for points, headers, heights,
// scrolling to rows, selection by the program and by taps.
#include "platform/ui/table/table_view.h"

#include <gtest/gtest.h>

#include "platform/base/assert.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/table/tests/table_fixtures.h"

namespace platform::ui {
namespace {

using testing::CountingCell;
using testing::ListSource;

class TableViewTest : public ::testing::Test {
 protected:
  void make(int sections, int rows, TableViewStyle style = TableViewStyle::Plain) {
    table = std::make_shared<TableView>(Rect{0, 0, 320, 480}, style);
    source = std::make_shared<ListSource>(sections, rows);
    source->attach(*table);
    table->setDataSource(source);
    table->setDelegate(source);
    table->layoutIfNeeded();
  }
  void scrollTo(double y) {
    table->setContentOffset({0, y});
    table->layoutIfNeeded();
  }

  std::shared_ptr<TableView> table;
  std::shared_ptr<ListSource> source;
};

TEST_F(TableViewTest, ThreeThousandRowsReuseAboutAScreenfulOfCells) {
  make(3, 1000);
  EXPECT_EQ(table->contentSize().height, 3000 * 44);
  // 480 / 44: 11 rows, the 11th cut.
  EXPECT_EQ(table->visibleCells().size(), 11u);
  int madeAtStart = source->cellsMade;

  for (double y = 0; y < 3000 * 44 - 480; y += 97) scrollTo(y);  // steps that cut rows at odd places
  EXPECT_LE(source->cellsMade, madeAtStart + 2);
  EXPECT_LE(table->visibleCells().size(), 12u);
  // Every visible cell shows its own row.
  for (auto& [path, text] : ListSource::shown(*table)) EXPECT_EQ(text, ListSource::name(path));
  int reuses = 0;
  for (auto& cell : table->visibleCells()) reuses += static_cast<CountingCell&>(*cell).reuses;
  EXPECT_GT(reuses, 0);
}

TEST_F(TableViewTest, IndexPathsForPointsAndRects) {
  make(3, 1000);
  struct Case {
    Point point;
    std::optional<IndexPath> expected;
  } cases[] = {
      {{10, 0}, IndexPath{0, 0}},
      {{10, 43.9}, IndexPath{0, 0}},
      {{10, 44}, IndexPath{0, 1}},
      {{10, 1000 * 44 + 1}, IndexPath{1, 0}},
      {{300, 2999 * 44 + 20}, IndexPath{2, 999}},
      {{10, 3000 * 44}, std::nullopt},  // below the last row
      {{10, -1}, std::nullopt},
      {{-5, 100}, std::nullopt},  // beside the table
  };
  for (const Case& c : cases) EXPECT_EQ(table->indexPathForRowAtPoint(c.point), c.expected) << c.point;

  auto rows = table->indexPathsForRowsInRect({0, 999 * 44, 320, 88});
  EXPECT_EQ(rows, (std::vector<IndexPath>{{0, 999}, {1, 0}}));
  EXPECT_EQ(table->rectForRowAtIndexPath({1, 2}), (Rect{0, 1002 * 44, 320, 44}));
  EXPECT_EQ(table->rectForRowAtIndexPath({3, 0}), Rect::zero());
}

TEST_F(TableViewTest, IndexPathForCellFollowsReuse) {
  make(1, 100);
  auto first = table->cellForRowAtIndexPath({0, 0});
  ASSERT_TRUE(first);
  EXPECT_EQ(table->indexPathForCell(*first), (IndexPath{0, 0}));
  scrollTo(2000);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), nullptr);
  // The same cell object now shows another row, or waits unseen.
  auto now = table->indexPathForCell(*first);
  if (now) {
    EXPECT_GE(now->row, 2000 / 44);
  }
}

TEST_F(TableViewTest, HeadersTitlesAndDelegateHeightsShapeTheSections) {
  table = std::make_shared<TableView>(Rect{0, 0, 320, 480}, TableViewStyle::Grouped);
  source = std::make_shared<ListSource>(2, 3);
  source->headerTitles = {"First", "Second"};
  source->heights[{0, 1}] = 100;
  source->attach(*table);
  table->setDataSource(source);
  table->setDelegate(source);
  table->layoutIfNeeded();

  EXPECT_EQ(table->rectForHeaderInSection(0), (Rect{0, 0, 320, 38}));
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), (Rect{0, 38 + 44, 320, 100}));
  // A grouped section without a footer title still leaves a gap below it.
  Rect second = table->rectForHeaderInSection(1);
  EXPECT_EQ(second.minY(), 38 + 44 + 100 + 44 + 18);
  auto header = table->headerViewForSection(0);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->frame(), table->rectForHeaderInSection(0));
  // The last row of a grouped section has no separator; others do.
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0})->isSeparatorHidden());
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 2})->isSeparatorHidden());
}

TEST_F(TableViewTest, PlainHeadersFloatWhileTheirSectionShows) {
  table = std::make_shared<TableView>(Rect{0, 0, 320, 200});
  source = std::make_shared<ListSource>(2, 10);
  source->headerTitles = {"A", "B"};
  source->attach(*table);
  table->setDataSource(source);
  table->layoutIfNeeded();
  scrollTo(100);
  EXPECT_EQ(table->headerViewForSection(0)->frame().minY(), 100);  // pinned at the visible top
  // Section 0 ends at 28 + 440 = 468: its header is pushed up by the end of its section.
  scrollTo(460);
  EXPECT_EQ(table->headerViewForSection(0)->frame().maxY(), 468);
  EXPECT_EQ(table->headerViewForSection(1)->frame().minY(), 468);
}

TEST_F(TableViewTest, AutomaticHeightsAreMeasuredFromTheCells) {
  table = std::make_shared<TableView>(Rect{0, 0, 320, 480});
  source = std::make_shared<ListSource>(1, 3);
  source->data[0][1] = std::string(400, 'w') ;  // wraps to several lines
  table->registerCellClass("row", [](const std::string& id) {
    auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, id);
    cell->textLabel()->setNumberOfLines(0);
    return cell;
  });
  table->setRowHeight(kTableViewAutomaticDimension);
  table->setEstimatedRowHeight(30);
  table->setDataSource(source);
  table->layoutIfNeeded();
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 44);  // one line: the minimum
  EXPECT_GT(table->rectForRowAtIndexPath({0, 1}).height(), 60);
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}).minY(), table->rectForRowAtIndexPath({0, 1}).maxY());
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->frame(), table->rectForRowAtIndexPath({0, 1}));
}

// The delegate's row heights are asked once per row when the table's geometry is built, not again
// for each row scrolled into view; a reload asks again and takes the new answers, an automatic
// height among them.
TEST_F(TableViewTest, RowHeightsAreAskedOncePerRowUntilTheTableReloads) {
  make(1, 100);
  EXPECT_EQ(source->heightAsks, 100);
  for (double y = 0; y <= 100 * 44 - 480; y += 37) scrollTo(y);
  EXPECT_EQ(source->heightAsks, 100);

  source->heights[{0, 60}] = 90;
  source->heights[{0, 61}] = kTableViewAutomaticDimension;
  table->setEstimatedRowHeight(30);  // what the automatic row would keep if it were never measured
  table->reloadData();
  scrollTo(60 * 44);
  // One build for the reload, one more for the automatic row's measured height.
  EXPECT_EQ(source->heightAsks, 300);
  scrollTo(60 * 44 + 20);
  EXPECT_EQ(source->heightAsks, 300);
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 60}).height(), 90);
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 61}).height(), 44);  // measured: one line gives the minimum
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 62}).minY(), table->rectForRowAtIndexPath({0, 61}).maxY());
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 61})->frame(), table->rectForRowAtIndexPath({0, 61}));

  // Deleting the measured row: the rows after it move up into its place with their own heights.
  source->data[0].erase(source->data[0].begin() + 61);
  source->heights.erase({0, 61});
  table->deleteRowsAtIndexPaths({{0, 61}}, TableViewRowAnimation::None);
  table->layoutIfNeeded();
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 61}).height(), 44);
  EXPECT_EQ(table->contentSize().height, 98 * 44 + 90);
}

TEST_F(TableViewTest, ScrollToRowPlacesItWhereAsked) {
  make(1, 100);
  struct Case {
    TableViewScrollPosition position;
    double expected;
  } cases[] = {
      {TableViewScrollPosition::Top, 50 * 44},
      {TableViewScrollPosition::Middle, 50 * 44 + 22 - 240},
      {TableViewScrollPosition::Bottom, 51 * 44 - 480},
  };
  for (const Case& c : cases) {
    table->scrollToRowAtIndexPath({0, 50}, c.position, false);
    EXPECT_EQ(table->contentOffset().y, c.expected);
  }
  table->scrollToRowAtIndexPath({0, 99}, TableViewScrollPosition::Top, false);
  EXPECT_EQ(table->contentOffset().y, 100 * 44 - 480);  // held to the content's end
}

TEST_F(TableViewTest, DequeueingWithoutARegistrationIsAProgrammingError) {
  make(1, 1);
  EXPECT_EQ(table->dequeueReusableCellWithIdentifier("other"), nullptr);
  ScopedThrowingAssertions throwing;
  EXPECT_THROW(table->dequeueReusableCellWithIdentifier("other", IndexPath{0, 0}), AssertionFailure);
}

TEST_F(TableViewTest, TapsSelectThroughTheDelegate) {
  make(1, 10);
  table->tapRowAtIndexPath({0, 1});
  table->tapRowAtIndexPath({0, 2});
  EXPECT_EQ(source->calls, (std::vector<std::string>{"willSelect 0.1", "didSelect 0.1", "willSelect 0.2",
                                                     "willDeselect 0.1", "didDeselect 0.1", "didSelect 0.2"}));
  EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 2}}));
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 2})->isSelected());
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->isSelected());

  // The delegate refuses or redirects.
  source->calls.clear();
  source->refuse = IndexPath{0, 3};
  table->tapRowAtIndexPath({0, 3});
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));
  source->redirect = IndexPath{0, 5};
  table->tapRowAtIndexPath({0, 4});
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 5}));

  // Multiple selection: a second tap deselects.
  source->redirect.reset();
  table->setAllowsMultipleSelection(true);
  table->tapRowAtIndexPath({0, 6});
  EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 5}, {0, 6}}));
  table->tapRowAtIndexPath({0, 5});
  EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 6}}));

  // No selection while editing unless allowed.
  table->setEditing(true, false);
  table->tapRowAtIndexPath({0, 7});
  EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 6}}));
}

TEST_F(TableViewTest, SelectionSurvivesScrollingAwayAndBackButNotReuse) {
  make(1, 100);
  table->selectRowAtIndexPath(IndexPath{0, 1}, false, TableViewScrollPosition::None);
  scrollTo(2000);
  for (auto& cell : table->visibleCells()) EXPECT_FALSE(cell->isSelected());  // reused cells come clean
  scrollTo(0);
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 1})->isSelected());
  EXPECT_TRUE(source->calls.empty());  // the program's selection tells no delegate
}

TEST_F(TableViewTest, ASelectedCellShowsItsHighlightedImage) {
  make(1, 3);
  auto pixel = [](std::uint8_t v) {
    auto bitmap = platform::Image::fromPremultipliedRGBA({1, 1}, std::vector<std::uint8_t>{v, v, v, 255}, 1).value();
    return UiImage(std::make_shared<const platform::Image>(bitmap));
  };
  auto cell = table->cellForRowAtIndexPath({0, 1});
  cell->imageView()->setImage(pixel(0));
  cell->imageView()->setHighlightedImage(pixel(255));
  table->tapRowAtIndexPath({0, 1});
  EXPECT_TRUE(cell->imageView()->isHighlighted());
  table->deselectRowAtIndexPath({0, 1}, false);
  EXPECT_FALSE(cell->imageView()->isHighlighted());
}

}  // namespace
}  // namespace platform::ui
