// Pictures of a card table at scale 2: three sections of text rows (one leading to another screen),
// checkbox rows and a content row under section header cards; and the same table with its second
// section half swiped away.
#include <gtest/gtest.h>

#include "platform/ui/picture/picture.h"
#include "platform/ui/touch/touch_injection.h"
#include "platform/ui/window/window.h"
#include "uikit/Core/tests/KitPictureSupport.h"
#include "uikit/Tables/ZANCheckboxCell.h"
#include "uikit/Tables/ZANTableViewController.h"
#include "uikit/Tables/ZANTextCell.h"
#include "uikit/Tables/tests/TablesTestSupport.h"

using namespace tables_test;

namespace {

// Returns true for every section, so the swipe picture can start dismissing section 1 once the
// animations allow it.
class PictureController : public ZANTableViewController {
 public:
  bool tableViewCanSwipeToDismissAtSection(ZANTableView&, int) override { return true; }
};

std::shared_ptr<ZANTextCellObject> titledObject(const std::string& title) {
  return platform::ui::TitleCellObject::objectWithTitle<ZANTextCellObject>(title);
}

// Each test starts from a controller shown in a 320 by 500 window, holding three titled sections
// of text, checkbox and content rows, with the table's delegate set to an actions object.
class ZANTablesPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    controller = std::make_shared<PictureController>();
    window = showInWindow(controller, {0, 0, 320, 500});

    // Kept in a variable because the actions are attached to this same object after the model is
    // built.
    auto navigate = titledObject("Shopping lists");
    model = std::make_shared<ZANTableViewModel>(
        std::vector<platform::ui::TableViewModel::Entry>{
            "Lists", titledObject("Groceries"), navigate, titledObject("Hardware store"),
            "To do", ZANCheckboxCellObject::objectWithText("Call the plumber", "Before Friday", true, 1),
            ZANCheckboxCellObject::objectWithText("Water the plants", false, 2),
            "Notes", ZANTextContentViewObject::objectWithTitleSubtitle("Meeting notes", "Edited yesterday", 0)},
        controller);
    controller->setModel(model);
    actions = std::make_shared<platform::ui::TableActions>(controller);
    // Only the third handler is set, the combination the accessory-width test calls a disclosure
    // indicator; it returns false.
    actions->attachToObject(navigate, {{}, {}, [](auto&, auto) { return false; }});
    // The delegate is set before the reload so that cells are built with the attached actions
    // already in place.
    controller->tableView()->setDelegate(actions);
    controller->tableView()->reloadData();
    window->layoutIfNeeded();
  }
  // Cancels any touches still held from an injected sequence, such as the swipe that never ends,
  // so they cannot reach the next test.
  void TearDown() override {
    platform::ui::cancelAllTouches();
    window->setHidden(true);
  }

  std::shared_ptr<platform::ui::Window> window;
  std::shared_ptr<PictureController> controller;
  std::shared_ptr<ZANTableViewModel> model;
  std::shared_ptr<platform::ui::TableActions> actions;
};

TEST_F(ZANTablesPicture, ACardTable) {
  // The scale holder is alive for the whole test, so the layout and the picture, both at scale 2,
  // are made under it.
  ScreenScale scale(2);
  window->layoutIfNeeded();
  auto picture = platform::ui::pictureOfView(*controller->view(), 2);
  ASSERT_TRUE(picture.ok());
  kit_test::checkAgainstReference(picture.value(), "card_table.png", "tests/references");
}

TEST_F(ZANTablesPicture, ASectionHalfSwipedAway) {
  ScreenScale scale(2);
  // Swiping is enabled here, not in SetUp, so the still card picture is taken without it.
  controller->tableViewAnimations()->setEnableSwipeToDismissSection(true);
  auto& table = *controller->tableView();
  // Row 0 of section 1 is the first checkbox row; the touch starts at its midpoint.
  const Rect row = table.rectForRowAtIndexPath({1, 0});
  const platform::ui::Point start{row.midX(), row.midY()};
  // The touch times start 10 ms after the test clock's current time and rise from there: 20 pt
  // right after 20 ms, then 105 pt right at 100 ms. No end is sent, so the section stays half
  // swiped.
  const double t = kit_test::clock().now() + 0.01;
  platform::ui::injectTouches(*window, platform::ui::TouchSequence()
                                           .began(0, start, t)
                                           .moved(0, {start.x + 20, start.y}, t + 0.02)
                                           .moved(0, {start.x + 105, start.y}, t + 0.1));
  // The snapshot view only exists once a dismissal has begun, so its absence means the touches
  // never reached the swipe.
  ASSERT_TRUE(controller->tableViewAnimations()->dismissSnapshotView());
  window->layoutIfNeeded();
  auto picture = platform::ui::pictureOfView(*controller->view(), 2);
  ASSERT_TRUE(picture.ok());
  kit_test::checkAgainstReference(picture.value(), "section_mid_swipe.png", "tests/references");
}

}  // namespace
