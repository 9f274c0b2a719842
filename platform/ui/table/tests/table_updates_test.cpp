// Batch updates: the checks that refuse an update which does not add up, the map of old rows to new
// ones, and a table whose cells and selection follow their rows.
#include <gtest/gtest.h>

#include "platform/base/exception.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/table/tests/table_fixtures.h"
#include "platform/ui/table/update_items.h"

namespace platform::ui {
namespace {

using testing::ListSource;

// Runs `plan` and gives the exception's reason, or "" when it was accepted.
std::string refusal(const UpdateBatch& batch, std::vector<int> before, std::vector<int> after) {
  // Only `Exception` is caught. Any other exception leaves this helper and fails the test that
  // called it.
  try {
    batch.plan(before, after);
    return "";
  } catch (const Exception& e) {
    // Every refusal must carry the internal-inconsistency name. A wrong name is reported here, but
    // the reason is still returned so the case can be checked too.
    EXPECT_EQ(e.name(), kInternalInconsistencyException);
    return e.reason();
  }
}

// Each case builds one batch, plans it against the row counts before and after, and expects a
// reason containing `reasonPart`. It is a substring match, so the full message may change around
// that part.
TEST(UpdateBatchTest, RefusesUpdatesThatDoNotAddUp) {
  struct Case {
    const char* what;
    std::function<void(UpdateBatch&)> change;
    std::vector<int> before, after;
    const char* reasonPart;  // nullptr: accepted
  } cases[] = {
      {"a row deleted from a section that is deleted too",
       [](UpdateBatch& b) {
         // Deleting a row inside section 1 while section 1 itself is deleted is caught by the
         // old-row check for rows in deleted or reloaded sections.
         b.deleteSections({1});
         b.deleteRows({{1, 0}});
       },
       {2, 2}, {2}, "which is being deleted"},
      {"a row count that misses an insertion", [](UpdateBatch& b) { b.deleteRows({{0, 0}}); }, {3}, {3},
       "invalid number of rows in section 0"},
      {"a section count that misses a deletion", [](UpdateBatch&) {}, {3, 3}, {3}, "invalid number of sections"},
      {"a deletion past the end", [](UpdateBatch& b) { b.deleteRows({{0, 5}}); }, {3}, {2}, "only contains 3 rows"},
      {"an insertion past the end", [](UpdateBatch& b) { b.insertRows({{0, 4}}); }, {3}, {4}, "after the update"},
      {"a deletion and a reload of one row",
       [](UpdateBatch& b) {
         // The reload check finds the same path already in the deleted rows and refuses.
         b.deleteRows({{0, 1}});
         b.reloadRows({{0, 1}});
       },
       {3}, {2}, "delete and reload"},
      {"a section deleted that never was", [](UpdateBatch& b) { b.deleteSections({4}); }, {1}, {0},
       "only 1 sections before"},
      {"a move and an insertion into one place",
       [](UpdateBatch& b) {
         // In `plan`, inserted rows are recorded before moves. Row 2 is already arriving when the
         // move's target reaches it, so the move is the update refused.
         b.moveRow({0, 0}, {0, 2});
         b.insertRows({{0, 2}});
       },
       {3}, {4}, "taken by another update"},
      {"a consistent mix",
       [](UpdateBatch& b) {
         // Trace: the sections go from 2 to 2 + 1 = 3. Section 0 loses row 0 and gains inserted
         // row 2 plus moved row 0: 3 - 1 + 2 = 4. Section 1 loses moved row 1 and gains inserted
         // row 0: 2 - 1 + 1 = 2. The new section 2's count of 7 is never checked.
         b.deleteRows({{0, 0}});
         b.insertRows({{0, 2}, {1, 0}});
         b.moveRow({1, 1}, {0, 0});
         b.insertSections({2});
       },
       {3, 2}, {4, 2, 7}, nullptr},
  };
  // A fresh batch per case keeps one case's updates out of the next.
  for (const Case& c : cases) {
    UpdateBatch batch;
    c.change(batch);
    std::string reason = refusal(batch, c.before, c.after);
    if (c.reasonPart)
      EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << c.what << ": " << reason;
    else
      EXPECT_EQ(reason, "") << c.what;
  }
}

// Trace of `plan` with counts {4,2,1} to {5,3,2}. Sections: one removed and one taken, so 3 - 1 +
// 1 = 3. The free new slots are {1,2}, so old 0 goes to 1 and old 2 goes to 2. Old section 0 loses
// rows 0 and 3 and gains row 1: 4 - 2 + 1 = 3. Its survivors, rows 1 and 2, take the free slots 0
// and 2.
TEST(UpdateBatchTest, MapsOldRowsToTheirNewPlaces) {
  // Before: section 0 holds a b c d, section 1 two rows, section 2 holds e. A new section 0 comes
  // first; old section 1 goes; a goes; a new row comes second in old section 0 (now 1); d moves to
  // the top of old section 2 (now 2).
  UpdateBatch batch;
  batch.deleteRows({{0, 0}});
  batch.insertRows({{1, 1}});
  batch.moveRow({0, 3}, {2, 0});
  batch.deleteSections({1});
  batch.insertSections({0});
  UpdateMap map = batch.plan({4, 2, 1}, {5, 3, 2});
  EXPECT_EQ(map.newIndexPath({0, 0}), std::nullopt);
  EXPECT_EQ(map.newIndexPath({0, 1}), (IndexPath{1, 0}));
  EXPECT_EQ(map.newIndexPath({0, 2}), (IndexPath{1, 2}));
  // Moved rows are looked up before the row table, so d's target wins.
  EXPECT_EQ(map.newIndexPath({0, 3}), (IndexPath{2, 0}));
  EXPECT_EQ(map.newSection(1), std::nullopt);
  // Every row of a deleted section maps nowhere.
  EXPECT_EQ(map.newIndexPath({1, 0}), std::nullopt);
  EXPECT_EQ(map.newSection(2), 2);
  // Old section 2 gains the moved row at 0, so its only old row takes free slot 1.
  EXPECT_EQ(map.newIndexPath({2, 0}), (IndexPath{2, 1}));

  auto items = batch.items();
  // One item per recorded update. Section deletions come first, then section insertions, then the
  // row updates.
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0], (UpdateItem{UpdateAction::Delete, IndexPath{1, kWholeSection}, std::nullopt}));
  EXPECT_EQ(items[1], (UpdateItem{UpdateAction::Insert, std::nullopt, IndexPath{0, kWholeSection}}));
}

class TableUpdatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Section 0 has five rows. The layout leaves cells on screen for the tests to follow.
    table = std::make_shared<TableView>(Rect{0, 0, 320, 480});
    source = std::make_shared<ListSource>(3, 5);
    source->attach(*table);
    table->setDataSource(source);
    table->setDelegate(source);
    table->layoutIfNeeded();
  }
  // Animated updates give layers their implicit animations; other tests of this program want
  // bare layers.
  void TearDown() override { LayerAnimations::uninstallChangeHook(); }
  std::shared_ptr<TableView> table;
  std::shared_ptr<ListSource> source;
};

// Trace: section 0 loses old row 1 and gains new rows 0 and 1, giving 5 - 1 + 2 = 6 rows. The free
// new slots are {2,3,4,5}, so old rows 0, 2, 3 and 4 take them in order, and old row 3 lands at 4.
TEST_F(TableUpdatesTest, CellsAndSelectionFollowTheirRows) {
  table->selectRowAtIndexPath(IndexPath{0, 3}, false, TableViewScrollPosition::None);
  auto cellOf3 = table->cellForRowAtIndexPath({0, 3});
  // The data is changed before the batch so that its row counts already match the counts after the
  // update.
  source->data[0].erase(source->data[0].begin() + 1);
  source->data[0].insert(source->data[0].begin(), "new");
  source->data[0].insert(source->data[0].begin(), "newer");
  table->performBatchUpdates(
      [&] {
        table->deleteRowsAtIndexPaths({{0, 1}}, TableViewRowAnimation::None);
        table->insertRowsAtIndexPaths({{0, 0}, {0, 1}}, TableViewRowAnimation::None);
      },
      nullptr);
  table->layoutIfNeeded();
  EXPECT_EQ(table->numberOfRowsInSection(0), 6);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 4}), cellOf3);  // the same cell, moved down a row
  // The moved cell's frame starts at the top of row 4; every row here is 44 points high.
  EXPECT_EQ(cellOf3->frame().minY(), 4 * 44);
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 4}));
  EXPECT_TRUE(cellOf3->isSelected());
  for (auto& [path, text] : ListSource::shown(*table)) EXPECT_EQ(text, source->data[path.section][path.row]);
}

// The data loses section 1, but the batch also deletes a row of that section. `plan` refuses it,
// and the table must keep its three sections and its cells.
TEST_F(TableUpdatesTest, ARefusedUpdateLeavesTheTableAsItWas) {
  auto before = ListSource::shown(*table);
  source->data.erase(source->data.begin() + 1);
  EXPECT_THROW(table->performBatchUpdates(
                   [&] {
                     table->deleteSections({1}, TableViewRowAnimation::Automatic);
                     table->deleteRowsAtIndexPaths({{1, 2}}, TableViewRowAnimation::Automatic);
                   },
                   nullptr),
               Exception);
  EXPECT_EQ(table->numberOfSections(), 3);
  EXPECT_EQ(ListSource::shown(*table), before);

  // The table takes further updates: the deletion of the section alone is consistent.
  table->deleteSections({1}, TableViewRowAnimation::None);
  table->layoutIfNeeded();
  EXPECT_EQ(table->numberOfSections(), 2);
  for (auto& [path, text] : ListSource::shown(*table)) EXPECT_EQ(text, source->data[path.section][path.row]);
}

// The insertion is held until the outer `endUpdates`. The inner one changes nothing visible.
TEST_F(TableUpdatesTest, NestedUpdatesApplyOnceAtTheOutermostEnd) {
  source->data[2].push_back("x");
  table->beginUpdates();
  table->beginUpdates();
  table->insertRowsAtIndexPaths({{2, 5}}, TableViewRowAnimation::None);
  table->endUpdates();
  EXPECT_EQ(table->numberOfRowsInSection(2), 5);  // not yet
  table->endUpdates();
  EXPECT_EQ(table->numberOfRowsInSection(2), 6);
}

// An update with no changes still asks again for row heights. The first pass uses 100 for row 1
// and the second uses 70, each time without a new cell for row 2.
TEST_F(TableUpdatesTest, AnEmptyBatchTakesNewRowHeightsAndMovesTheRowsBelow) {
  auto below = table->cellForRowAtIndexPath({0, 2});
  ASSERT_TRUE(below);
  source->heights[{0, 1}] = 100;
  for (bool viaBlock : {false, true}) {
    if (viaBlock) {
      source->heights[{0, 1}] = 70;
      table->performBatchUpdates(nullptr, nullptr);
    } else {
      table->beginUpdates();
      table->endUpdates();
    }
    table->layoutIfNeeded();
    const double height = source->heights[IndexPath{0, 1}];
    // Row 0 keeps the default 44, so row 2 starts at 44 plus row 1's height.
    const double expected = 44 + height;
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}).height(), height) << viaBlock;
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}).minY(), expected) << viaBlock;
    EXPECT_EQ(below->frame().minY(), expected) << "the cell below moved, " << viaBlock;
    // The cell below is moved, not replaced.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2}), below);
  }
}

// An update with no changes is still planned against the data's row counts, so stale counts are
// refused.
TEST_F(TableUpdatesTest, AnEmptyBatchStillChecksTheRowCounts) {
  struct Case {
    const char* what;
    std::function<void(TableView&)> update;
  } cases[] = {
      {"beginUpdates and endUpdates", [](TableView& t) { t.beginUpdates(); t.endUpdates(); }},
      {"an empty block", [](TableView& t) { t.performBatchUpdates([] {}, nullptr); }},
  };
  for (const auto& c : cases) {
    // SetUp is run again so each case starts from a fresh table and full data. The first case has
    // already shrunk section 1.
    SetUp();
    // Section 1 drops from 5 rows to 3. An empty update gives 5 - 0 + 0, which is not 3, so it is
    // refused.
    source->data[1].resize(3);  // two rows gone, and nobody told the table
    EXPECT_THROW(c.update(*table), Exception) << c.what;
    // Told properly, the table follows, and no cell is asked past the data.
    table->deleteRowsAtIndexPaths({{1, 3}, {1, 4}}, TableViewRowAnimation::None);
    table->layoutIfNeeded();
    EXPECT_EQ(table->numberOfRowsInSection(1), 3) << c.what;
    for (auto& [path, text] : ListSource::shown(*table)) EXPECT_EQ(text, source->data[path.section][path.row]);
  }
}

TEST_F(TableUpdatesTest, ReloadedRowsAskTheDataSourceAgain) {
  source->data[0][0] = "changed";
  // The row's cell text must come from a fresh call to the data source, not from the cell already
  // shown.
  table->reloadRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::Fade);
  table->layoutIfNeeded();
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->textLabel()->text(), "changed");
}

}  // namespace
}  // namespace platform::ui
