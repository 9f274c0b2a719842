// The kit's table view: redraws after row changes inside and outside update blocks, the delayed
// reload after moves, and the header register that moves with its sections.
#include <gtest/gtest.h>

#include "platform/dispatch/run_loop.h"
#include "uikit/Tables/tests/TablesTestSupport.h"

using namespace tables_test;
using platform::ui::TableViewRowAnimation;

namespace {

// A kit model that counts the cells it is asked for (a reload asks again).
class CountingModel : public ZANTableViewModel {
 public:
  using ZANTableViewModel::ZANTableViewModel;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath path) override {
    ++cellsAsked;
    return ZANTableViewModel::cellForRowAtIndexPath(table, path);
  }
  int cellsAsked = 0;
};

struct UpdateFixture {
  UpdateFixture() {
    model = std::make_shared<CountingModel>(
        std::vector<platform::ui::TableViewModel::Entry>{"A", textRow("a0"), textRow("a1"), textRow("a2"), "B",
                                                         textRow("b0"), textRow("b1")},
        card.factory);
    card.table->setDataSource(model);
    card.table->reloadData();
    card.table->layoutIfNeeded();
    card.delegate->willDisplayCount = 0;
  }
  // Waits past the move's reload delay, turning the main loop.
  void waitForReload() {
    platform::RunLoop::main()->runInMode(platform::kRunLoopDefaultMode, kZANMutationTypeMoveReloadDelay + 0.15);
    card.table->layoutIfNeeded();
  }
  CardTable card;
  std::shared_ptr<CountingModel> model;
};

TEST(ZANTableViewTest, AnInsertedRowRedrawsItsSectionAtOnceOrAtTheOutermostEnd) {
  {
    SCOPED_TRACE("outside an update block");
    UpdateFixture f;
    auto paths = f.model->insertObject(textRow("new"), 1, 0);
    f.card.table->insertRowsAtIndexPaths(paths, TableViewRowAnimation::None);
    // Will-display again for the three rows that showed in section 0 (the new row's own display
    // comes with its cell).
    EXPECT_GE(f.card.delegate->willDisplayCount, 3);
    // Every row of section 0 now has the card piece of its new place.
    f.card.table->layoutIfNeeded();
    EXPECT_EQ(f.card.table->cellForRowAtIndexPath({0, 0})->backgroundView()->tag(), 6);
    EXPECT_EQ(f.card.table->cellForRowAtIndexPath({0, 3})->backgroundView()->tag(), 5);
    EXPECT_EQ(f.card.table->cellForRowAtIndexPath({0, 2})->backgroundView()->tag(), 4);
  }
  {
    SCOPED_TRACE("inside nested update blocks");
    UpdateFixture f;
    f.card.table->beginUpdates();
    f.card.table->beginUpdates();
    auto paths = f.model->insertObject(textRow("new"), 3, 0);
    f.card.table->insertRowsAtIndexPaths(paths, TableViewRowAnimation::None);
    f.card.table->endUpdates();
    EXPECT_EQ(f.card.table->nestedBlockUpdateCount(), 1);
    const int before = f.card.delegate->willDisplayCount;
    EXPECT_EQ(before, 0);
    f.card.table->endUpdates();
    EXPECT_EQ(f.card.table->nestedBlockUpdateCount(), 0);
    // The outermost end treats every section: rows of section 1 are displayed again too.
    EXPECT_GE(f.card.delegate->willDisplayCount, 5);
    f.card.table->layoutIfNeeded();
    EXPECT_EQ(f.card.table->cellForRowAtIndexPath({0, 2})->backgroundView()->tag(), 4);  // no longer last
    EXPECT_EQ(f.card.table->cellForRowAtIndexPath({0, 3})->backgroundView()->tag(), 5);
  }
}

TEST(ZANTableViewTest, MovesReloadTheVisibleRowsOnceAQuarterSecondLater) {
  UpdateFixture f;
  f.model->cellsAsked = 0;
  f.model->moveObject({0, 0}, {0, 2});
  f.card.table->moveRowAtIndexPath({0, 0}, {0, 2});
  f.card.table->layoutIfNeeded();
  const int afterMove = f.model->cellsAsked;
  kit_test::turn();
  f.card.table->layoutIfNeeded();
  EXPECT_EQ(f.model->cellsAsked, afterMove);  // not yet
  f.waitForReload();
  // All five visible rows were asked for again.
  EXPECT_EQ(f.model->cellsAsked - afterMove, 5);

  // Two moves inside one block: one reload.
  f.model->cellsAsked = 0;
  f.card.table->beginUpdates();
  f.model->moveObject({0, 0}, {0, 1});
  f.card.table->moveRowAtIndexPath({0, 0}, {0, 1});
  f.model->moveObject({1, 0}, {1, 1});
  f.card.table->moveRowAtIndexPath({1, 0}, {1, 1});
  f.card.table->endUpdates();
  f.card.table->layoutIfNeeded();
  const int afterMoves = f.model->cellsAsked;
  f.waitForReload();
  EXPECT_EQ(f.model->cellsAsked - afterMoves, 5);
}

TEST(ZANTableViewTest, AUserMoveThroughTheModelSchedulesTheReloadToo) {
  UpdateFixture f;
  f.model->moveRowAtIndexPath(*f.card.table, {0, 0}, {0, 2});
  f.card.table->layoutIfNeeded();
  f.model->cellsAsked = 0;
  f.waitForReload();
  EXPECT_EQ(f.model->cellsAsked, 5);
}

TEST(ZANTableViewTest, HeadersStayWithTheirSectionsThroughInsertionsAndDeletions) {
  UpdateFixture f;
  auto a = std::make_shared<platform::ui::View>(), b = std::make_shared<platform::ui::View>();
  f.card.table->registerHeaderView(a, 0);
  f.card.table->registerHeaderView(b, 1);

  // A section inserted before both: each header moves with its own section.
  f.model->insertSectionWithTitle("New", 0);
  f.card.table->insertSections({0}, TableViewRowAnimation::None);
  EXPECT_EQ(f.card.table->zan_headerViewForSection(0), nullptr);
  EXPECT_EQ(f.card.table->zan_headerViewForSection(1), a);
  EXPECT_EQ(f.card.table->zan_headerViewForSection(2), b);

  // Deleting the first of them moves the later one down.
  f.model->removeSectionAtIndex(1);
  f.card.table->deleteSections({1}, TableViewRowAnimation::None);
  EXPECT_EQ(f.card.table->zan_headerViewForSection(1), b);
  EXPECT_EQ(f.card.table->zan_headerViewForSection(2), nullptr);

  // Out of range asks answer nothing; a reload forgets every header.
  EXPECT_EQ(f.card.table->zan_headerViewForSection(-1), nullptr);
  EXPECT_EQ(f.card.table->zan_headerViewForSection(40), nullptr);
  f.card.table->reloadData();
  EXPECT_EQ(f.card.table->zan_headerViewForSection(1), nullptr);
}

TEST(ZANTableViewTest, RegisteringPastTheEndLeavesEmptyPlacesBetween) {
  CardTable card;
  auto view = std::make_shared<platform::ui::View>();
  card.table->registerHeaderView(view, 3);
  EXPECT_EQ(card.table->zan_headerViewForSection(3), view);
  for (int section : {0, 1, 2}) EXPECT_EQ(card.table->zan_headerViewForSection(section), nullptr);
  card.table->registerHeaderView(view, -1);  // ignored
  EXPECT_EQ(card.table->zan_headerViewForSection(-1), nullptr);
}

TEST(ZANTableViewTest, ChangesAreNotCountedWhenTheDataSourceIsNoKitModel) {
  CardTable card;
  auto plain = std::make_shared<platform::ui::MutableTableViewModel>(
      std::vector<std::shared_ptr<platform::ui::TableCellObject>>{textRow("a")}, card.factory);
  card.table->setDataSource(plain);
  card.table->reloadData();
  card.table->layoutIfNeeded();
  card.table->beginUpdates();
  EXPECT_EQ(card.table->nestedBlockUpdateCount(), 0);
  card.table->endUpdates();
  card.delegate->willDisplayCount = 0;
  auto paths = plain->addObject(textRow("b"));
  card.table->insertRowsAtIndexPaths(paths, TableViewRowAnimation::None);
  EXPECT_LE(card.delegate->willDisplayCount, 0);
}

}  // namespace
