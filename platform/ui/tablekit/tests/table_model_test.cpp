// The table-model kit on a real table: sectioned models as data sources, cells made and reused by
// the factory from row objects, heights from cell classes, the mutable model's changes, and table
// actions that run handlers and forward the rest.
#include <gtest/gtest.h>

#include "platform/base/assert.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/tablekit/cell_factory.h"
#include "platform/ui/tablekit/table_actions.h"

namespace platform::ui {
namespace {

// A row object of its own with a cell class that counts the cells it made and says its height.
class BadgeObject : public TitleCellObject {
 public:
  // The base initialiser sets the object's defaults first, so badge must be assigned after it.
  void initWithTitle(std::optional<std::string> title, std::optional<UiImage> image) override {
    TitleCellObject::initWithTitle(std::move(title), std::move(image));
    badge = 7;  // set after the base's defaults
  }
  // The cell class counts each cell it makes in the static counter and gives each row a height of
  // badge × 10.
  std::optional<TableCellClass> cellClass() const override {
    TableCellClass cls;
    cls.name = "BadgeCell";
    cls.make = [](const std::string& id) {
      ++made;
      return std::make_shared<TextCell>(TableViewCellStyle::Value1, id);
    };
    cls.heightForObject = [](const TableCellObject& o, IndexPath, TableView&) {
      return std::optional<double>(static_cast<const BadgeObject&>(o).badge * 10.0);
    };
    return cls;
  }
  int badge = 0;
  static inline int made = 0;
};

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table = std::make_shared<TableView>(Rect{0, 0, 320, 480}, TableViewStyle::Grouped);
    factory = std::make_shared<TableCellFactory>();
  }
  // Row deletions animate; other tests of this program want bare layers.
  void TearDown() override { LayerAnimations::uninstallChangeHook(); }
  // Installs the model as the table's data source and lays the table out, so cells exist before
  // the test looks at them.
  void show(std::shared_ptr<TableViewModel> m) {
    model = std::move(m);
    table->setDataSource(model);
    table->layoutIfNeeded();
  }
  std::shared_ptr<TableView> table;
  std::shared_ptr<TableCellFactory> factory;
  std::shared_ptr<TableViewModel> model;
};

// "first" comes before any title, so it forms untitled section 0; "People" starts section 1 with
// detail at row 0 and badge at row 1.
TEST_F(KitTest, SectionedArrayBecomesSectionsOfCells) {
  auto untitled = TitleCellObject::objectWithTitle("first");
  auto detail = SubtitleCellObject::objectWithTitle("Name", "Ada");
  auto badge = TitleCellObject::objectWithTitle<BadgeObject>("badge");
  EXPECT_EQ(badge->badge, 7);  // the factory ends in the subclass's initialiser
  show(std::make_shared<TableViewModel>(
      std::vector<TableViewModel::Entry>{untitled, std::string("People"), detail, badge}, factory));

  EXPECT_EQ(table->numberOfSections(), 2);
  EXPECT_EQ(model->titleForHeaderInSection(*table, 0), std::nullopt);
  EXPECT_EQ(model->titleForHeaderInSection(*table, 1), "People");
  EXPECT_EQ(model->objectAtIndexPath({1, 1}), badge);
  // Section 2 does not exist, so objectAtIndexPath answers null.
  EXPECT_EQ(model->objectAtIndexPath({2, 0}), nullptr);
  EXPECT_EQ(model->indexPathForObject(*detail), (IndexPath{1, 0}));

  auto cell = table->cellForRowAtIndexPath({1, 0});
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->style(), TableViewCellStyle::Subtitle);
  EXPECT_EQ(cell->textLabel()->text(), "Name");
  EXPECT_EQ(cell->detailTextLabel()->text(), "Ada");
  // The badge is 7, so its height is 7 × 10 = 70. A plain title object has no height of its own,
  // so its row falls back to the table's rowHeight.
  EXPECT_EQ(TableCellFactory::tableViewHeightForRowAtIndexPath(*table, {1, 1}, *model), 70);
  EXPECT_EQ(TableCellFactory::tableViewHeightForRowAtIndexPath(*table, {0, 0}, *model), table->rowHeight());
}

// The table is scrolled through 200 rows in 90-point steps. Because cells are reused per cell
// class, only about one screenful is ever made, and each reused cell must be refilled with its
// row's title.
TEST_F(KitTest, CellsAreReusedPerCellClassAndRefilled) {
  std::vector<std::shared_ptr<TableCellObject>> rows;
  for (int i = 0; i < 200; ++i) rows.push_back(TitleCellObject::objectWithTitle<BadgeObject>(std::to_string(i)));
  int before = BadgeObject::made;
  show(std::make_shared<TableViewModel>(rows, factory));
  for (double y = 0; y < 200 * 44 - 480; y += 90) {
    table->setContentOffset({0, y});
    table->layoutIfNeeded();
  }
  EXPECT_LE(BadgeObject::made - before, 14);
  for (IndexPath path : table->indexPathsForVisibleRows())
    EXPECT_EQ(table->cellForRowAtIndexPath(path)->textLabel()->text(), std::to_string(path.row));
}

// A local class without a cell class gets none until the factory maps it to one; the cell's style
// then comes from the mapped Value2 class.
TEST_F(KitTest, FactoryMappingServesObjectsWithoutACellClass) {
  class Plain : public TableCellObject {};
  auto plain = std::make_shared<Plain>();
  EXPECT_EQ(factory->cellClassForObject(*plain), std::nullopt);
  factory->mapObjectClass<Plain>(TextCell::cellClass(TableViewCellStyle::Value2));
  show(std::make_shared<TableViewModel>(std::vector<std::shared_ptr<TableCellObject>>{plain}, factory));
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->style(), TableViewCellStyle::Value2);
}

// ScopedThrowingAssertions turns the failed assertion into an AssertionFailure exception, so the
// test can catch it.
TEST_F(KitTest, AModelWithoutADelegateIsAProgrammingErrorNotACrash) {
  ScopedThrowingAssertions throwing;
  auto orphan = std::make_shared<TableViewModel>(
      std::vector<std::shared_ptr<TableCellObject>>{TitleCellObject::objectWithTitle("x")});
  EXPECT_THROW(orphan->cellForRowAtIndexPath(*table, {0, 0}), AssertionFailure);
}

// The first addObject creates untitled section 0, and the new section becomes 1. addObjects
// appends to the last section, so section 1 holds "b" and "c".
TEST_F(KitTest, MutableModelReportsWhatChangedAndTheTableFollows) {
  auto mutableModel = std::make_shared<MutableTableViewModel>(factory);
  EXPECT_EQ(mutableModel->addObject(TitleCellObject::objectWithTitle("a")), (std::vector<IndexPath>{{0, 0}}));
  EXPECT_EQ(mutableModel->addSectionWithTitle("Second"), (std::set<int>{1}));
  mutableModel->addObjects({TitleCellObject::objectWithTitle("b"), TitleCellObject::objectWithTitle("c")});
  // Section 1 has 2 rows, so row 5 is outside the model and nothing is inserted; section 9 does
  // not exist either.
  EXPECT_EQ(mutableModel->insertObject(TitleCellObject::objectWithTitle("x"), 5, 1), std::vector<IndexPath>{});
  EXPECT_EQ(mutableModel->addObjectToSection(TitleCellObject::objectWithTitle("x"), 9), std::vector<IndexPath>{});
  show(mutableModel);
  EXPECT_EQ(table->numberOfRowsInSection(1), 2);

  // A committed deletion removes the object and the row together.
  mutableModel->commitEditingStyle(*table, TableViewCellEditingStyle::Delete, {1, 0});
  table->layoutIfNeeded();
  EXPECT_EQ(table->numberOfRowsInSection(1), 1);
  EXPECT_EQ(table->cellForRowAtIndexPath({1, 0})->textLabel()->text(), "c");

  // Moving keeps the count; a move outside the model changes nothing.
  EXPECT_TRUE(mutableModel->moveObject({1, 0}, {0, 0}));
  table->moveRowAtIndexPath({1, 0}, {0, 0});
  EXPECT_EQ(table->numberOfRowsInSection(0), 2);
  // Section 1 is now empty, so row 5 there does not exist.
  EXPECT_FALSE(mutableModel->moveObject({1, 5}, {0, 0}));
  // Section 0 has 2 rows; with row 0 taken out only 1 is left, so row 2 lies past the end.
  EXPECT_FALSE(mutableModel->moveObject({0, 0}, {0, 2}));  // past the end once the row is out
  // The removed section's index is handed straight to the table so that the table and the model
  // stay in step.
  auto removed = mutableModel->removeSectionAtIndex(1);
  EXPECT_EQ(removed, (std::set<int>{1}));
  table->deleteSections(removed, TableViewRowAnimation::Automatic);
  EXPECT_EQ(table->numberOfSections(), 1);
  EXPECT_EQ(mutableModel->removeSectionAtIndex(4), std::set<int>{});
}

// Delegate behind the actions: it gives every row a height of 60 and counts selections.
class Forwarded : public TableViewDelegate {
 public:
  std::optional<double> heightForRowAtIndexPath(TableView&, IndexPath) override { return 60; }
  void didSelectRowAtIndexPath(TableView&, IndexPath) override { ++selections; }
  int selections = 0;
};

// "tap" has a tap handler that returns true, "go" has a navigate handler, and "info" gets a detail
// handler through its class; "still" has no handlers.
TEST_F(KitTest, ActionsRunHandlersShowAccessoriesAndForwardTheRest) {
  auto tap = TitleCellObject::objectWithTitle("tap");
  auto go = TitleCellObject::objectWithTitle("go");
  auto info = SubtitleCellObject::objectWithTitle("info", "more");
  auto still = TitleCellObject::objectWithTitle("still");
  auto forward = std::make_shared<Forwarded>();
  auto actions = std::make_shared<TableActions>(forward);
  std::vector<std::string> ran;
  actions->attachToObject(tap, {[&](auto&, IndexPath) { ran.push_back("tap"); return true; }, {}, {}});
  actions->attachToObject(go, {{}, {}, [&](auto&, IndexPath) { ran.push_back("navigate"); return false; }});
  actions->attachToClass<SubtitleCellObject>({{}, [&](auto&, IndexPath) { ran.push_back("detail"); return false; }, {}});
  table->setDelegate(actions);
  show(std::make_shared<TableViewModel>(std::vector<std::shared_ptr<TableCellObject>>{tap, go, info, still}, factory));

  EXPECT_TRUE(actions->isObjectActionable(*tap));
  EXPECT_TRUE(actions->isObjectActionable(*info));  // by its class
  EXPECT_FALSE(actions->isObjectActionable(*still));
  // A navigate handler shows a disclosure indicator and a detail handler shows a detail button; a
  // tap-only row shows no accessory.
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->accessoryType(), TableViewCellAccessoryType::DisclosureIndicator);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 2})->accessoryType(), TableViewCellAccessoryType::DetailButton);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->accessoryType(), TableViewCellAccessoryType::None);
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 60);  // forwarded

  // Only the taps on rows 0 and 1 select a row, and those two are the selections the forwarded
  // delegate counts.
  table->tapRowAtIndexPath({0, 0});
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);  // the tap handler asked to deselect
  table->tapRowAtIndexPath({0, 1});
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 1}));
  table->tapRowAtIndexPath({0, 2});  // a detail-only row is not selected by a tap
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 1}));
  actions->accessoryButtonTappedForRowWithIndexPath(*table, {0, 2});
  EXPECT_EQ(ran, (std::vector<std::string>{"tap", "navigate", "detail"}));
  EXPECT_EQ(forward->selections, 2);

  // Handlers attached to an object go with it.
  std::weak_ptr<TableCellObject> watch = tap;
  model.reset();
  table->setDataSource(std::weak_ptr<TableViewDataSource>());
  tap.reset();
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace platform::ui
