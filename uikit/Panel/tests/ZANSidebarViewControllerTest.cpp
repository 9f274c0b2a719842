// The sidebar: its two looks and their layout, selection by object, tag and tap, the title in the
// header, the settings button and the row cells.
#include <gtest/gtest.h>

#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Panel/ZANResourcesPanel.h"
#include "uikit/Panel/ZANSidebarCell.h"
#include "uikit/Panel/ZANSidebarViewController.h"

using platform::ui::Rect;

namespace {

// Tests the sidebar controller against a small delegate, SidebarLog, that records row selections
// and settings taps and can refuse row selections through listensToRows. rows() makes three rows
// tagged 10, 20 and 30, and only the first has a highlighted icon. loaded() sizes the view so the
// table loads and lays out. The tests cover the frames of both looks, selection by tag, object and
// index, taps with and without a listening delegate, the title reaching the header, the settings
// button's path to the delegate, and the cell each row type gets.
class SidebarLog : public ZANSidebarViewControllerDelegate {
 public:
  bool respondsToDidSelectCellObject() const override { return listensToRows; }
  void sidebarViewControllerDidSelectCellObject(ZANSidebarViewController&,
                                                const std::shared_ptr<ZANSidebarCellObject>& object) override {
    selected.push_back(object);
  }
  bool respondsToDidTapSettings() const override { return true; }
  void didTapSettingsInSidebarViewController(ZANSidebarViewController&) override { ++settingsTaps; }
  bool listensToRows = true;
  std::vector<std::shared_ptr<ZANSidebarCellObject>> selected;
  int settingsTaps = 0;
};

ZANSidebarViewController::CellObjects rows() {
  auto gear = ZANResourcesPanel::panelImageForSettings();
  return {ZANSidebarCellObject::objectWithTitle("Notes", gear, ZANResourcesPanel::panelHighlightedImageForSettings(), 10),
          ZANSidebarCellObject::objectWithTitle("Reminders", gear, std::nullopt, 20),
          ZANSidebarCellObject::objectWithTitle("Archive", gear, std::nullopt, 30)};
}

std::shared_ptr<ZANSidebarViewController> loaded(std::shared_ptr<ZANSidebarViewController> sidebar) {
  // Asking for the view loads it, so viewDidLoad has run before the frame is set.
  sidebar->view()->setFrame({0, 0, 280, 568});
  sidebar->tableView()->layoutIfNeeded();
  return sidebar;
}

TEST(ZANSidebarViewControllerTest, TheStyleInitialiserMakesTheAtticLook) {
  // The Grouped style is ignored: the table is plain and the look is the attic.
  auto sidebar = ZANSidebarViewController::makeWithStyle(platform::ui::TableViewStyle::Grouped);
  EXPECT_EQ(sidebar->sideBarAppearance(), kZANSidebarAppearanceAttic);
  EXPECT_FALSE(sidebar->usesDarkTheme());
  sidebar->setCellObjects(rows());
  sidebar->view()->setFrame({0, 0, 280, 568});
  auto& table = *sidebar->tableView();
  EXPECT_EQ(table.style(), platform::ui::TableViewStyle::Plain);
  EXPECT_EQ(table.backgroundColor(), ZANResourcesPanel::atticPanelColorForSidebarBackground());
  // The attic look has no footer.
  EXPECT_EQ(sidebar->footerView(), nullptr);
  // The 160-point header scrolls with the rows: it is the table's header, the table fills the view.
  ASSERT_TRUE(sidebar->headerView());
  EXPECT_EQ(table.tableHeaderView(), sidebar->headerView());
  EXPECT_DOUBLE_EQ(sidebar->headerView()->frame().height(), 160);
  EXPECT_DOUBLE_EQ(table.frame().minY(), 0);
  // Equal heights show that the table has taken back the header's 160 points.
  EXPECT_DOUBLE_EQ(table.frame().height(), sidebar->view()->bounds().height());
  EXPECT_TRUE(sidebar->view()->accessibilityViewIsModal());
}

TEST(ZANSidebarViewControllerTest, APhonesNormalSidebarHasItsHeaderOnTopAndItsFooterBelow) {
  auto sidebar = std::make_shared<ZANSidebarViewController>(kZANSidebarAppearanceNormal);
  EXPECT_TRUE(sidebar->usesDarkTheme());
  sidebar->view()->setFrame({0, 0, 280, 568});
  const Rect view = sidebar->view()->bounds();
  ASSERT_TRUE(sidebar->headerView());
  ASSERT_TRUE(sidebar->footerView());
  // The normal look off a pad: a 60-point header on top, a 46-point footer at the bottom, and a
  // table between them 568 - 60 - 46 = 462 high.
  EXPECT_EQ(sidebar->headerView()->frame(), (Rect{0, 0, view.width(), 60}));
  EXPECT_EQ(sidebar->footerView()->frame(), (Rect{0, view.height() - 46, view.width(), 46}));
  EXPECT_EQ(sidebar->tableView()->frame(), (Rect{0, 60, view.width(), view.height() - 60 - 46}));
  EXPECT_EQ(sidebar->tableView()->backgroundColor(), ZANResourcesPanel::panelColorForSidebarBackground());
  EXPECT_FALSE(sidebar->tableView()->scrollsToTop());
  auto footer = std::dynamic_pointer_cast<ZANSidebarFooterView>(sidebar->footerView());
  ASSERT_TRUE(footer);
  // A y of 3 is floor((46 - 40) / 2).
  EXPECT_EQ(footer->settingsButton()->frame(), (Rect{20, 3, 40, 40}));
}

TEST(ZANSidebarViewControllerTest, SelectingByObjectTagAndIndex) {
  auto sidebar = loaded(std::make_shared<ZANSidebarViewController>(kZANSidebarAppearanceNormal));
  auto objects = rows();
  sidebar->setCellObjects(objects);
  sidebar->tableView()->layoutIfNeeded();

  // Tag 20 belongs to the second row, so row 1 of section 0 is selected.
  sidebar->selectItemWithTag(20, false);
  EXPECT_EQ(sidebar->selectedObject(), objects[1]);
  EXPECT_EQ(sidebar->tableView()->indexPathForSelectedRow(), (platform::ui::IndexPath{0, 1}));

  // setSelectedObject selects without animation and moves the table's selection to row 2.
  sidebar->setSelectedObject(objects[2]);
  EXPECT_EQ(sidebar->tableView()->indexPathForSelectedRow(), (platform::ui::IndexPath{0, 2}));

  // A tag no row carries clears the selection.
  sidebar->selectItemWithTag(99, false);
  EXPECT_EQ(sidebar->selectedObject(), nullptr);
  EXPECT_FALSE(sidebar->tableView()->indexPathForSelectedRow().has_value());

  // So does an object that is not in the list, or an index past it.
  sidebar->selectObjectAtIndex(0, false);
  // The stranger carries tag 10, like the first row, but it is a different object, so it is not
  // found and the selection of row 0 is cleared.
  sidebar->selectObject(ZANSidebarCellObject::objectWithTitle("Stranger", std::nullopt, std::nullopt, 10), false);
  EXPECT_EQ(sidebar->selectedObject(), nullptr);
  // Three rows end at index 2, so index 3 is past the list.
  sidebar->selectObjectAtIndex(3, false);
  EXPECT_EQ(sidebar->selectedObject(), nullptr);
}

TEST(ZANSidebarViewControllerTest, TappedRowsBecomeTheSelectionOnlyForADelegateThatListens) {
  auto sidebar = loaded(std::make_shared<ZANSidebarViewController>(kZANSidebarAppearanceNormal));
  auto objects = rows();
  sidebar->setCellObjects(objects);
  auto log = std::make_shared<SidebarLog>();
  sidebar->setDelegate(log);
  auto& table = *sidebar->tableView();
  table.layoutIfNeeded();

  // With a delegate that does not take row selections, the tap changes nothing and nothing is
  // logged.
  log->listensToRows = false;
  table.tapRowAtIndexPath({0, 1});
  EXPECT_EQ(sidebar->selectedObject(), nullptr);
  EXPECT_TRUE(log->selected.empty());

  log->listensToRows = true;
  table.tapRowAtIndexPath({0, 2});
  // A listening delegate hears of the tap once, and the row becomes the selection.
  EXPECT_EQ(sidebar->selectedObject(), objects[2]);
  EXPECT_EQ(log->selected, (std::vector<std::shared_ptr<ZANSidebarCellObject>>{objects[2]}));
  EXPECT_EQ(table.indexPathForSelectedRow(), (platform::ui::IndexPath{0, 2}));  // stays selected

  // The selection shows again when the view is about to appear.
  table.deselectRowAtIndexPath({0, 2}, false);
  // viewWillAppear reselects row 2 from the stored selection.
  sidebar->viewWillAppear(false);
  EXPECT_EQ(table.indexPathForSelectedRow(), (platform::ui::IndexPath{0, 2}));
}

TEST(ZANSidebarViewControllerTest, ATitleSetBeforeTheViewLoadsShowsInTheHeader) {
  auto sidebar = std::make_shared<ZANSidebarViewController>(kZANSidebarAppearanceNormal);
  // Set before loadViewIfNeeded, so the title reaches the header only through viewDidLoad.
  sidebar->setTitle("Vell");
  sidebar->loadViewIfNeeded();
  auto header = std::dynamic_pointer_cast<ZANSidebarHeaderView>(sidebar->headerView());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->text(), "Vell");
  EXPECT_EQ(header->titleLabel()->text(), "Vell");
  // After loading, setTitle updates the header's label at once.
  sidebar->setTitle("Notes");
  EXPECT_EQ(header->titleLabel()->text(), "Notes");
}

TEST(ZANSidebarViewControllerTest, TheSettingsButtonReachesTheDelegate) {
  auto sidebar = loaded(std::make_shared<ZANSidebarViewController>(kZANSidebarAppearanceNormal));
  auto log = std::make_shared<SidebarLog>();
  sidebar->setDelegate(log);
  auto footer = std::dynamic_pointer_cast<ZANSidebarFooterView>(sidebar->footerView());
  ASSERT_TRUE(footer);
  footer->settingsButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  EXPECT_EQ(log->settingsTaps, 1);
  // An empty weak pointer leaves no delegate, so the second tap is not counted.
  sidebar->setDelegate({});
  footer->settingsButton()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  EXPECT_EQ(log->settingsTaps, 1);
}

TEST(ZANSidebarViewControllerTest, RowsUseTheCellOfTheirLookWithTheirHeightsAndIcons) {
  auto sidebar = loaded(std::make_shared<ZANSidebarViewController>(kZANSidebarAppearanceNormal));
  auto normal = rows();
  ZANSidebarViewController::CellObjects mixed = {
      normal[0], ZANSidebarCellObject::objectWithTitle<ZANAtticSidebarCellObject>("Attic", std::nullopt, std::nullopt, 1)};
  // A normal row and an attic row share one list, and each gets the cell class its object names.
  sidebar->setCellObjects(mixed);
  auto& table = *sidebar->tableView();
  table.layoutIfNeeded();
  auto first = std::dynamic_pointer_cast<ZANSidebarCell>(table.cellForRowAtIndexPath({0, 0}));
  auto second = std::dynamic_pointer_cast<ZANAtticSidebarCell>(table.cellForRowAtIndexPath({0, 1}));
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  // Only the first row was given a highlighted icon.
  EXPECT_TRUE(first->imageView()->highlightedImage().has_value());
  EXPECT_EQ(first->imageView()->frame(), (Rect{11, 11, 32, 32}));
  EXPECT_EQ(first->textLabel()->text(), "Notes");
  EXPECT_DOUBLE_EQ(first->textLabel()->frame().minX(), 67);
  EXPECT_EQ(second->textLabel()->highlightedTextColor(), ZANResourcesPanel::atticPanelColorForSidebarTextHighlight());
  // Row heights: the cell's own and the card style's extra height of a plain table's rows.
  const double s = ZANTableCellStyle::verticalBorderShadowHeight();
  EXPECT_DOUBLE_EQ(table.rectForRowAtIndexPath({0, 0}).height(), 64 + s);
  EXPECT_DOUBLE_EQ(table.rectForRowAtIndexPath({0, 1}).height(), 44 + s);
  // Reusing the cell clears the highlighted icon it was given.
  first->prepareForReuse();
  EXPECT_FALSE(first->imageView()->highlightedImage().has_value());
}

}  // namespace
