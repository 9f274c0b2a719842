// The base table screen: its table and style, the model as data source, appearance, header views
// and heights, the navigation header's shadow, swiping a section away and the rotation insets.
#include <gtest/gtest.h>

#include "platform/ui/image/image_view.h"
#include "uikit/Tables/ZANCardTableViewCell.h"
#include "uikit/Tables/ZANTableViewController.h"
#include "uikit/Tables/tests/TablesTestSupport.h"
#include "uikit/UINavigation/ZANUINavigationController.h"
#include "uikit/UINavigation/ZANUINavigationHeaderView.h"

using namespace tables_test;

namespace {

// Wraps the entries in a ZANTableViewModel built with the controller. A string entry opens a
// section; "" opens an untitled one.
std::shared_ptr<ZANTableViewModel> modelOf(const std::vector<platform::ui::TableViewModel::Entry>& entries,
                                           const std::shared_ptr<ZANTableViewController>& controller) {
  return std::make_shared<ZANTableViewModel>(entries, controller);
}

// Makes a controller whose table has the given style, grouped if none is given, and sizes its view
// to 320 × 568 so the table takes that frame.
std::shared_ptr<ZANTableViewController> loadedController(platform::ui::TableViewStyle style = TableViewStyle::Grouped) {
  auto controller = std::make_shared<ZANTableViewController>(style);
  controller->view()->setFrame({0, 0, 320, 568});
  return controller;
}

// Checks the defaults of a new controller. Its table has the controller's style and shares its
// cell style, fills the view and sits inside it, and is the navigation's primary scroll view. It
// has no separators, its animations object starts with swipe to dismiss off, and no edges are
// extended.
TEST(ZANTableViewControllerTest, TheTableIsGroupedUnlessAnotherStyleIsGiven) {
  auto grouped = loadedController();
  auto plain = loadedController(TableViewStyle::Plain);
  ASSERT_TRUE(grouped->tableView());
  EXPECT_EQ(grouped->tableView()->style(), TableViewStyle::Grouped);
  EXPECT_EQ(plain->tableView()->style(), TableViewStyle::Plain);
  EXPECT_EQ(grouped->tableView()->cellStyle(), grouped->cellStyle());
  EXPECT_EQ(grouped->tableView()->frame(), grouped->view()->bounds());
  EXPECT_EQ(grouped->tableView()->superview(), grouped->view());
  EXPECT_EQ(grouped->navigationPrimaryScrollView(), grouped->tableView());
  EXPECT_EQ(grouped->tableView()->separatorStyle(), platform::ui::TableViewCellSeparatorStyle::None);
  ASSERT_TRUE(grouped->tableViewAnimations());
  EXPECT_FALSE(grouped->tableViewAnimations()->enableSwipeToDismissSection());
  EXPECT_EQ(grouped->edgesForExtendedLayout(), platform::ui::kRectEdgeNone);
}

TEST(ZANTableViewControllerTest, TheTableFollowsTheModel) {
  auto controller = loadedController();
  auto& table = *controller->tableView();
  table.layoutIfNeeded();
  // With no model set, the controller itself is the data source and the table has no rows.
  EXPECT_EQ(table.numberOfRowsInSection(0), 0);
  EXPECT_EQ(table.dataSource().lock(), std::dynamic_pointer_cast<platform::ui::TableViewDataSource>(controller));

  auto model = modelOf({"A", textRow("a0"), textRow("a1")}, controller);
  controller->setModel(model);
  // Setting a model makes it the data source in place of the controller; its rows only appear
  // after reloadData.
  EXPECT_EQ(table.dataSource().lock(), model);
  table.reloadData();
  table.layoutIfNeeded();
  EXPECT_EQ(table.numberOfRowsInSection(0), 2);
  // The model's rows come out as card cells.
  EXPECT_TRUE(std::dynamic_pointer_cast<ZANCardTableViewCell>(table.cellForRowAtIndexPath({0, 0})));

  controller->setModel(nullptr);
  // Clearing the model hands the data source back to the controller.
  EXPECT_EQ(table.dataSource().lock(), std::dynamic_pointer_cast<platform::ui::TableViewDataSource>(controller));

  // A model set before the view loads is the data source once it has.
  auto early = std::make_shared<ZANTableViewController>();
  auto earlyModel = modelOf({textRow("x")}, early);
  early->setModel(earlyModel);
  early->loadViewIfNeeded();
  EXPECT_EQ(early->tableView()->dataSource().lock(), earlyModel);
}

TEST(ZANTableViewControllerTest, AnEmptyFirstAppearanceReloadsLaterOnesDeselect) {
  auto controller = loadedController();
  auto model = modelOf({}, controller);
  controller->setModel(model);
  auto& table = *controller->tableView();
  table.layoutIfNeeded();
  // The empty model gives a table with no sections at all.
  EXPECT_EQ(table.numberOfSections(), 0);
  // Rows arrive without the table being told; the first appearance finds them.
  model->addSectionWithTitle("A");
  model->addObject(textRow("a0"));
  // viewWillAppear reloads here, turning 0 sections into 1 without any reloadData call.
  controller->viewWillAppear(false);
  EXPECT_EQ(table.numberOfSections(), 1);
  controller->viewDidAppear(false);
  EXPECT_TRUE(controller->isViewVisible());

  table.selectRowAtIndexPath(IndexPath{0, 0}, false, platform::ui::TableViewScrollPosition::None);
  // Later appearances keep the selected row while clearsSelectionOnViewWillAppear is off and clear
  // it once it is on.
  controller->setClearsSelectionOnViewWillAppear(false);
  controller->viewWillAppear(false);
  EXPECT_TRUE(table.indexPathForSelectedRow().has_value());
  controller->setClearsSelectionOnViewWillAppear(true);
  controller->viewWillAppear(false);
  EXPECT_FALSE(table.indexPathForSelectedRow().has_value());
  // Disappearing marks the view not visible and turns off the vertical scroll indicator.
  controller->viewWillDisappear(false);
  EXPECT_FALSE(controller->isViewVisible());
  EXPECT_FALSE(table.showsVerticalScrollIndicator());
}

// At scale 2 a three-row section adds 1.5 to the first and last rows and 1.0 to the middle one,
// the values the cell style reports. With own height h, the rows come out as h + 1.5, h + 1.0 and
// h + 1.5.
TEST(ZANTableViewControllerTest, RowHeightsAddTheCardsExtraHeight) {
  ScreenScale scale(2);
  auto controller = loadedController();
  auto rows = std::vector<platform::ui::TableViewModel::Entry>{"A", textRow("a0"), textRow("a1"), textRow("a2")};
  controller->setModel(modelOf(rows, controller));
  auto& table = *controller->tableView();
  table.reloadData();
  table.layoutIfNeeded();
  const auto object = std::dynamic_pointer_cast<platform::ui::TableViewModel>(controller->model())->objectAtIndexPath({0, 0});
  // All three rows are text rows, so row 0's own height serves as the base for each.
  const double own = *ZANCardTableViewCell::heightForObject(*object, {0, 0}, table);
  const double extras[] = {1.5, 1.0, 1.5};
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_DOUBLE_EQ(*controller->heightForRowAtIndexPath(table, {0, row}), own + extras[row]);
  }
}

TEST(ZANTableViewControllerTest, TitledSectionsGetOneHeaderCardEachUntilTheTableReloads) {
  auto controller = loadedController();
  controller->setModel(modelOf({"Titled", textRow("a0"), "", textRow("b0")}, controller));
  auto& table = *controller->tableView();
  table.reloadData();
  table.layoutIfNeeded();

  // A titled section gets a header view. Asking again returns the same view, and the table reports
  // that view for the section too.
  auto header = controller->viewForHeaderInSection(table, 0);
  ASSERT_TRUE(header);
  EXPECT_EQ(controller->viewForHeaderInSection(table, 0), header);  // served from the register
  EXPECT_EQ(table.zan_headerViewForSection(0), header);
  ASSERT_EQ(header->subviews().size(), 1u);
  // The header holds exactly one card cell, tagged as a header card and not taking touches.
  auto card = std::dynamic_pointer_cast<ZANCardTableViewCell>(header->subviews().front());
  ASSERT_TRUE(card);
  EXPECT_EQ(card->backgroundView()->tag(), kZANHeaderCardBackgroundTag);
  EXPECT_FALSE(card->isUserInteractionEnabled());
  // The header card lines up with the rows' cards, measured from them.
  EXPECT_TRUE(controller->cellStyle()->didSizeSections());
  EXPECT_DOUBLE_EQ(card->frame().minX(), table.cellForRowAtIndexPath({0, 0})->backgroundView()->frame().minX());

  EXPECT_EQ(controller->viewForHeaderInSection(table, 1), nullptr);  // untitled
  // The untitled section gets no header view and the grouped 10-point height. The titled first
  // section gets 62, and the last section's footer is 11.
  EXPECT_DOUBLE_EQ(*controller->heightForHeaderInSection(table, 1), 10.0);
  EXPECT_DOUBLE_EQ(*controller->heightForHeaderInSection(table, 0), 62.0);
  EXPECT_DOUBLE_EQ(*controller->heightForFooterInSection(table, 1), 11.0);

  table.reloadData();
  // After reloadData the register no longer serves the old view, so a new header is built.
  auto rebuilt = controller->viewForHeaderInSection(table, 0);
  EXPECT_NE(rebuilt, header);
}

// Once its section's only row is deleted, the header card gets a background image with different
// pixels, still carrying the header-card tag.
TEST(ZANTableViewControllerTest, AHeaderCardClosesAtTheBottomOnceItsSectionHasNoRows) {
  auto controller = loadedController();
  auto model = modelOf({"Titled", textRow("a0"), "Other", textRow("b0")}, controller);
  controller->setModel(model);
  auto& table = *controller->tableView();
  table.reloadData();
  table.layoutIfNeeded();
  auto header = controller->viewForHeaderInSection(table, 0);
  ASSERT_TRUE(header);
  auto card = std::dynamic_pointer_cast<ZANCardTableViewCell>(header->subviews().front());
  // The image from before the deletion is kept for the comparison below.
  auto openImage = std::dynamic_pointer_cast<platform::ui::ImageView>(card->backgroundView())->image();

  const auto removed = model->removeObjectAtIndexPath({0, 0});
  table.deleteRowsAtIndexPaths(removed, platform::ui::TableViewRowAnimation::None);
  auto closed = std::dynamic_pointer_cast<platform::ui::ImageView>(card->backgroundView());
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->tag(), kZANHeaderCardBackgroundTag);
  ASSERT_TRUE(openImage && closed->image());
  EXPECT_NE(closed->image()->bitmap()->pixels(), openImage->bitmap()->pixels());
}

TEST(ZANTableViewControllerTest, APlainTablesUntitledSectionHasNoHeaderHeight) {
  auto controller = loadedController(TableViewStyle::Plain);
  controller->setModel(modelOf({textRow("a0")}, controller));
  // A plain table gives an untitled section no header height: 0, against the grouped table's 10.
  EXPECT_DOUBLE_EQ(*controller->heightForHeaderInSection(*controller->tableView(), 0), 0.0);
}

TEST(ZANTableViewControllerTest, DraggingShowsAndHidesTheOlderContainersHeaderShadow) {
  auto controller = loadedController();
  auto container = ZANUINavigationController::make(controller);
  container->loadViewIfNeeded();
  auto header = std::dynamic_pointer_cast<ZANUINavigationHeaderView>(container->headerView());
  ASSERT_NE(header, nullptr);
  // The offset is passed on to the container's header, as the check after the loop shows.
  controller->setHeaderShadowOffset(3);
  auto& table = *controller->tableView();

  struct Case {
    double targetY;
    bool hidden;
  };
  // Drag targets at -20 and 0 hide the shadow, and 40 shows it. Each case first sets the shadow to
  // the opposite state, so that any change can be seen.
  for (const Case c : {Case{-20, true}, Case{0, true}, Case{40, false}}) {
    SCOPED_TRACE(c.targetY);
    header->setBottomShadowHidden(!c.hidden, false);
    platform::ui::Point target{0, c.targetY};
    // Before viewDidAppear the controller is not visible and leaves the shadow as it was.
    controller->scrollViewWillEndDragging(table, {}, target);
    EXPECT_EQ(header->bottomShadowHidden(), !c.hidden) << "not visible yet";
    controller->viewDidAppear(false);
    controller->scrollViewWillEndDragging(table, {}, target);
    EXPECT_EQ(header->bottomShadowHidden(), c.hidden);
    // Disappearing clears visibility, so the next case again starts from a view that is not
    // visible.
    controller->viewWillDisappear(false);
  }
  EXPECT_EQ(header->bottomShadowOffset(), 3);

  // Scrolling to the top hides the shadow, visible or not; switched off, nothing is said.
  header->setBottomShadowHidden(false, false);
  // Scrolling to the top is allowed, and while updates are on it hides the shadow.
  EXPECT_TRUE(controller->scrollViewShouldScrollToTop(table));
  EXPECT_TRUE(header->bottomShadowHidden());
  header->setBottomShadowHidden(false, false);
  controller->setScrollViewUpdatesHeaderShadow(false);
  // With updates off, scrolling to the top is still allowed, but the shadow stays shown.
  EXPECT_TRUE(controller->scrollViewShouldScrollToTop(table));
  EXPECT_FALSE(header->bottomShadowHidden());

  // Scrolling without a drag in progress says nothing either.
  controller->setScrollViewUpdatesHeaderShadow(true);
  controller->viewDidAppear(false);
  // No drag has begun, so scrolling leaves the shown shadow alone even though the view is visible.
  controller->scrollViewDidScroll(table);
  EXPECT_FALSE(header->bottomShadowHidden());

  // Outside any container nothing happens.
  auto loose = loadedController();
  loose->viewDidAppear(false);
  platform::ui::Point target{0, 0};
  // No assertion follows: with no navigation container, the call only has to return.
  loose->scrollViewWillEndDragging(*loose->tableView(), {}, target);
}

class SwipeableController : public ZANTableViewController {
 public:
  // Lets only section 1 be swiped away.
  bool tableViewCanSwipeToDismissAtSection(ZANTableView&, int section) override { return section == 1; }
};

TEST(ZANTableViewControllerTest, ASectionThrownOffLeavesTheModelAndTheTable) {
  auto controller = std::make_shared<SwipeableController>();
  controller->view()->setFrame({0, 0, 320, 568});
  auto model = modelOf({"A", textRow("a0"), "B", textRow("b0"), textRow("b1"), "C", textRow("c0")}, controller);
  controller->setModel(model);
  auto& table = *controller->tableView();
  table.reloadData();
  table.layoutIfNeeded();
  controller->tableViewAnimations()->setEnableSwipeToDismissSection(true);
  // The animations ask the controller, which refuses section 0.
  EXPECT_FALSE(controller->tableViewAnimations()->tableViewCanSwipeToDismissAtSection(table, 0));

  // Ending the swipe by hand for section 1 removes section B from the model and the table: three
  // sections become two, and "C" moves up to section 1.
  controller->tableViewDidEndSwipeToDismissAtSection(table, 1);
  table.layoutIfNeeded();
  EXPECT_EQ(table.numberOfSections(), 2);
  EXPECT_EQ(model->titleForHeaderInSection(table, 1), "C");

  // The base controller lets no section go.
  auto base = loadedController();
  EXPECT_FALSE(base->tableViewCanSwipeToDismissAtSection(*base->tableView(), 0));
}

TEST(ZANTableViewControllerTest, TheRotationKeepsTheStripRightOfTheRowsContent) {
  auto controller = loadedController();
  controller->setModel(modelOf({textRow("a0"), textRow("a1")}, controller));
  auto& table = *controller->tableView();
  table.reloadData();
  table.layoutIfNeeded();
  // Nothing rotated yet: both frames are empty, so the left inset is held at 0.
  const auto insets = controller->fixedInsetsForSnapshotRotation(controller->snapshotRotation());
  const auto content = table.cellForRowAtIndexPath({0, 0})->contentView();
  // The content's right edge in table coordinates; the right inset is the table's 320-point width
  // minus this value.
  const double edge = content->convertPoint({content->bounds().width(), 0}, &table).x;
  EXPECT_DOUBLE_EQ(insets.right, 320 - edge);
  EXPECT_DOUBLE_EQ(insets.left, 0);
  EXPECT_DOUBLE_EQ(insets.top, 0);

  // Without visible rows nothing is fixed.
  auto empty = loadedController();
  // An empty table has no visible rows, so every inset stays zero.
  EXPECT_EQ(empty->fixedInsetsForSnapshotRotation(empty->snapshotRotation()), (platform::ui::EdgeInsets{}));
}

TEST(ZANTableViewControllerTest, ThemeAndStatusBarAreForwarded) {
  auto controller = loadedController();
  // The theme goes to the cell style and the status bar style to preferredStatusBarStyle. The
  // keyboard flag adds or removes the table's keyboard manager.
  controller->setUsesDarkTheme(true);
  EXPECT_TRUE(controller->cellStyle()->usesDarkTheme());
  controller->setStatusBarStyle(platform::ui::StatusBarStyle::LightContent);
  EXPECT_EQ(controller->preferredStatusBarStyle(), platform::ui::StatusBarStyle::LightContent);
  controller->setRespondsToKeyboardEvents(true);
  EXPECT_TRUE(zan_keyboardManager(*controller->tableView()));
  controller->setRespondsToKeyboardEvents(false);
  EXPECT_FALSE(zan_keyboardManager(*controller->tableView()));
}

}  // namespace
