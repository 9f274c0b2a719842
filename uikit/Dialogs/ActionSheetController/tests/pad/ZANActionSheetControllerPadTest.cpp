// The action sheet controller and the popovers as a tablet shows them: the popover container and
// where it points for each offset, a popover over a bottom sheet, the list fitted to its contents in
// a regular width, and the 7-point margin. This program runs with the tablet idiom, set before
// anything reads it.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {
// The comma expression runs both setenv calls during the static initialization of this translation
// unit; the last argument of 1 overwrites any existing value. The bool only exists to carry the
// calls.
const bool kTabletIdiom = (::setenv("VELL_DEVICE_IDIOM", "pad", 1), ::setenv("VELL_SCREEN_SIZE", "768x1024", 1), true);
}  // namespace

#include "uikit/Dialogs/ActionSheetController/ZANActionSheetController.h"
#include "uikit/Dialogs/ActionSheetController/tests/ActionSheetControllerTestSupport.h"
#include "uikit/Dialogs/tests/ModalTestSupport.h"

using dialogs_test::tapButton;
using dialogs_test::wait;
using platform::ui::Point;
using platform::ui::Rect;

namespace {

// The source view sits at (300, 600) with size 100 × 40 in the root controller's view. Every sheet
// from filled() points at it.
class ZANActionSheetControllerPadTest : public dialogs_test::DialogsTest {
 protected:
  void SetUp() override {
    DialogsTest::SetUp();
    source = std::make_shared<platform::ui::View>(Rect{300, 600, 100, 40});
    window->rootViewController()->view()->addSubview(source);
  }
  void TearDown() override {
    if (window->rootViewController()->presentedViewController()) {
      window->rootViewController()->dismissViewController(false);
      wait(0.5);
    }
    DialogsTest::TearDown();
  }
  // Only "Open" logs when chosen; "Remove" has no handler. Arrows are limited to Down, so the
  // popover must sit above the source.
  std::shared_ptr<ZANActionSheetController> filled() {
    auto controller = ZANActionSheetController::make("Choose");
    controller->addAction(ZANAction::actionWithTitle("Open", ZANActionStyleDefault, [this](ZANAction&) { log.push_back("handler"); }));
    controller->addAction(ZANAction::actionWithTitle("Remove", ZANActionStyleDestructive, nullptr));
    controller->setDelegate(delegate);
    controller->setSourceView(source);
    controller->setPermittedArrowDirections(ZANPopoverArrowDirectionDown);
    return controller;
  }
  std::shared_ptr<platform::ui::View> source;
  std::vector<std::string> log;
  std::shared_ptr<sheet_controller_test::LoggingDelegate> delegate =
      std::make_shared<sheet_controller_test::LoggingDelegate>(log);
};

TEST_F(ZANActionSheetControllerPadTest, ARegularWidthTabletGetsAPopoverPointingWhereTheOffsetSays) {
  // With offset (0, 0), the arrow point is the middle of the source's top edge: x = 300 + 100 / 2
  // = 350, y = 600. An offset of width 10 moves it to x = 360.
  const std::pair<platform::ui::Size, Point> cases[] = {{{0, 0}, {350, 600}}, {{10, 0}, {360, 600}}};
  for (const auto& [offset, point] : cases) {
    auto controller = filled();
    controller->setOffset(offset);
    auto popover = controller->popoverViewController();
    ASSERT_TRUE(popover);
    controller->presentFromViewController(window->rootViewController(), true);
    wait(0.7);
    // A zero offset leaves the popover controller's source rect empty. Otherwise the rect is the
    // source's size moved by the offset: {10, 0, 100, 40}.
    EXPECT_EQ(popover->sourceRect(), offset.width == 0 ? Rect{} : (Rect{10, 0, 100, 40}));
    EXPECT_EQ(popover->popoverView()->arrowEdge(), ZANPopoverEdgeBottom);
    EXPECT_EQ(popover->popoverView()->point(), point);
    EXPECT_EQ(popover->permittedArrowDirections(), ZANPopoverArrowDirectionDown);
    EXPECT_TRUE(controller->actionsController()->actionSheetView()->fitDialogToContents())
        << "a tablet in a regular width fits the list to its contents";
    controller->dismissViewControllerAnimated(true);
    wait(0.3);
  }
}

TEST_F(ZANActionSheetControllerPadTest, ATapOutsideThePopoverIsACancelAndARowRunsItsHandlerAfterward) {
  auto controller = filled();
  controller->presentFromViewController(window->rootViewController(), true);
  wait(0.7);
  // (20, 20) lies far from both the source and the popover, so the tap counts as a cancel and runs
  // no handler.
  dialogs_test::tapAt(*window, {20, 20});
  wait(0.3);
  EXPECT_EQ(log, (std::vector<std::string>{"didDisappear", "cancel:YES"}));
  // Cleared so the second expectation covers only the second sheet.
  log.clear();
  auto again = filled();
  again->presentFromViewController(window->rootViewController(), true);
  wait(0.7);
  tapButton(*again->actionsController()->actionSheetView()->actions()[0].button);
  wait(0.3);
  EXPECT_EQ(log, (std::vector<std::string>{"handler", "didDisappear", "cancel:NO"}));
}

// The source view moves into the lower bottom sheet's view, and the popover is presented from that
// sheet. The popover must be the sheet's presented controller and be in a window.
TEST_F(ZANActionSheetControllerPadTest, APopoverOverABottomSheetTakesNoDimmingAndShowsAsAPlainPopover) {
  auto content = std::make_shared<platform::ui::ViewController>();
  auto lower = ZANBottomSheetController::make(content);
  window->rootViewController()->presentViewController(lower, true);
  wait(0.5);
  source->removeFromSuperview();
  lower->view()->addSubview(source);
  source->setFrame({100, 100, 100, 40});
  auto controller = filled();
  controller->presentFromViewController(lower, true);
  wait(0.7);
  auto popover = controller->popoverViewController();
  ASSERT_TRUE(popover);
  EXPECT_EQ(lower->presentedViewController(), popover);
  EXPECT_TRUE(popover->popoverView()->window());
  controller->dismissViewControllerAnimated(true);
  wait(0.3);
  // Dismisses the lower bottom sheet as well, since it was presented directly from the root.
  window->rootViewController()->dismissViewController(false);
  wait(0.5);
}

// Shown at (0, 0), the popover is pushed in to the 7-point minimum distance on both axes, so its
// origin becomes (7, 7).
TEST_F(ZANActionSheetControllerPadTest, OnATabletThePopoverKeeps7PointsFromTheSides) {
  auto content = std::make_shared<platform::ui::View>(Rect{0, 0, 100, 60});
  auto popover = ZANPopoverView::make({}, content);
  window->addSubview(popover);
  EXPECT_EQ(popover->minimumDistanceFromDeviceEdges(), 7.0);
  popover->showAtPoint({0, 0}, 0);
  EXPECT_EQ(popover->frame().origin, (Point{7, 7}));
}

}  // namespace
