// The action sheet controller on a phone: the bottom sheet container, the rows of its actions, the
// order of handler, delegate and completion after the dismissal, the cancel flag, the hold of the
// presented container by every path, and its actions.
#include <gtest/gtest.h>

#include "uikit/Dialogs/ActionSheetController/ZANActionSheetController.h"
#include "uikit/Dialogs/ActionSheetController/ZANPresenterReferencing.h"
#include "uikit/Dialogs/ActionSheetController/tests/ActionSheetControllerTestSupport.h"
#include "uikit/Dialogs/tests/ModalTestSupport.h"

using dialogs_test::tapButton;
using dialogs_test::wait;
using sheet_controller_test::LoggingDelegate;

namespace {

// Each test builds its sheets with filled() and checks the shared log. The actions' handlers, the
// logging delegate and the completions all append to that one vector, so the order of the entries
// is the order of the calls.
class ZANActionSheetControllerTest : public dialogs_test::DialogsTest {
 protected:
  // Dismisses without animation anything a test left presented, then waits, so the next test
  // starts with the root controller presenting nothing.
  void TearDown() override {
    if (window->rootViewController()->presentedViewController()) {
      window->rootViewController()->dismissViewController(false);
      wait(0.5);
    }
    DialogsTest::TearDown();
  }
  // The handler logs "handler <title>". It adds " (wrong action)" when the action passed in is not
  // this one, and " while shown" when the root still presents something. A plain "handler Open" in
  // an expected log therefore proves that the right action arrived after the sheet had gone.
  std::shared_ptr<ZANAction> action(const std::string& title, ZANActionStyle style) {
    return ZANAction::actionWithTitle(title, style, [this, title](ZANAction& chosen) {
      log.push_back("handler " + title + (chosen.title() == title ? "" : " (wrong action)") +
                    (window->rootViewController()->presentedViewController() ? " while shown" : ""));
    });
  }
  // Three actions, one per style, in the order default, cancel, destructive. The rows and
  // actions() follow that order, so index 0 is "Open", 1 is "Cancel" and 2 is "Delete".
  std::shared_ptr<ZANActionSheetController> filled() {
    auto controller = ZANActionSheetController::make("Choose");
    controller->addAction(action("Open", ZANActionStyleDefault));
    controller->addAction(action("Cancel", ZANActionStyleCancel));
    controller->addAction(action("Delete", ZANActionStyleDestructive));
    controller->setDelegate(delegate);
    return controller;
  }
  // Presents with animation and waits 0.5 s so the transition has finished before the test goes
  // on.
  void present(const std::shared_ptr<ZANActionSheetController>& controller) {
    controller->presentFromViewController(window->rootViewController(), true);
    wait(0.5);
  }
  std::vector<std::string> log;
  // Declared after `log` because members are initialized in declaration order. The delegate keeps
  // a reference to `log`, which must already be constructed.
  std::shared_ptr<LoggingDelegate> delegate = std::make_shared<LoggingDelegate>(log);
};

// The source view, offset and anchor corner are set but have no effect on a phone. No popover
// controller exists, the container is a bottom sheet whose content is the actions controller, and
// the arrow directions keep their default of Any.
TEST_F(ZANActionSheetControllerTest, OnAPhoneTheContainerIsABottomSheetAndPopoverSettingsAreUnused) {
  auto controller = filled();
  controller->setSourceView(std::make_shared<platform::ui::View>());
  controller->setOffset({10, 0});
  controller->setAnchorCorner(ZANPopoverAnchorCorner::TopLeft);
  EXPECT_FALSE(controller->popoverViewController());
  auto sheet = std::dynamic_pointer_cast<ZANBottomSheetController>(controller->containerViewController());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->contentViewController(), controller->actionsController());
  EXPECT_EQ(controller->permittedArrowDirections(), ZANPopoverArrowDirectionAny);
  present(controller);
  EXPECT_EQ(window->rootViewController()->presentedViewController(), sheet);
  EXPECT_TRUE(sheet->view()->window());
}

// The action with the raw style 7 still gets a row, but the null action adds none. That gives 3 +
// 1 = 4 rows, not 5.
TEST_F(ZANActionSheetControllerTest, EachActionBecomesARowOfItsMappedStyle) {
  auto controller = filled();
  auto odd = ZANAction::actionWithTitle("Odd", 7, nullptr);
  odd->setAutomationIdentifier("OddAction");
  controller->addAction(odd);
  controller->addAction(nullptr);
  const auto& rows = controller->actionsController()->actionSheetView()->actions();
  ASSERT_EQ(rows.size(), 4u);
  // The fourth row, with the unlisted style 7, is expected to get the same dialog style as the
  // default "Open" row at index 0.
  const std::vector<ZANDialogActionStyle> styles{3, 1, 4, 3};
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].style, styles[i]) << "row " << i;
  EXPECT_EQ(rows[3].button->accessibilityIdentifier(), std::optional<std::string>("OddAction"));
  EXPECT_EQ(controller->actionsController()->actionSheetView()->titleLabel()->text(), std::optional<std::string>("Choose"));
}

// One case of the parameterized test: which row to tap (an index into filled()'s rows) and the
// exact log expected afterward.
struct Choice {
  int row;  // -1: a cancel from the container (a tap outside)
  std::vector<std::string> log;
};

class ChoiceReports : public ZANActionSheetControllerTest, public ::testing::WithParamInterface<Choice> {};

// Tapping or cancelling logs nothing at once. After the 0.6 s wait, the handler (if any), the
// delegate's two calls and the removal of the sheet must all have happened.
TEST_P(ChoiceReports, TheHandlerRunsAfterTheSheetHasGoneThenTheDelegateThenTheCompletion) {
  auto controller = filled();
  present(controller);
  const auto& rows = controller->actionsController()->actionSheetView()->actions();
  if (GetParam().row >= 0) {
    const auto* chosen = rows[GetParam().row].button.get();
    tapButton(*chosen);
  } else {
    auto sheet = std::dynamic_pointer_cast<ZANBottomSheetController>(controller->containerViewController());
    sheet->cancel();
  }
  EXPECT_TRUE(log.empty()) << "nothing runs while the sheet is on screen";
  wait(0.6);
  EXPECT_EQ(log, GetParam().log);
  EXPECT_FALSE(window->rootViewController()->presentedViewController());
}

// The cancel-style row reports cancel:YES just as a tap outside does. Only the tap outside (row
// -1) runs no handler.
INSTANTIATE_TEST_SUITE_P(Rows, ChoiceReports,
                         ::testing::Values(Choice{0, {"handler Open", "didDisappear", "cancel:NO"}},
                                           Choice{1, {"handler Cancel", "didDisappear", "cancel:YES"}},
                                           Choice{2, {"handler Delete", "didDisappear", "cancel:NO"}},
                                           Choice{-1, {"didDisappear", "cancel:YES"}}));

// The completion passed to dismissWithAction comes after the handler and both delegate calls.
TEST_F(ZANActionSheetControllerTest, TheCompletionOfADismissalRunsLast) {
  auto controller = filled();
  present(controller);
  controller->dismissWithAction(controller->actions()[2], true, [this] { log.push_back("completion"); });
  wait(0.6);
  EXPECT_EQ(log, (std::vector<std::string>{"handler Delete", "didDisappear", "cancel:NO", "completion"}));
}

// The controller was never presented. The completion is expected not to run, and nothing reaches
// the log.
TEST_F(ZANActionSheetControllerTest, DismissingASheetThatIsNotShownDoesNothing) {
  auto controller = filled();
  bool ran = false;
  controller->dismissViewControllerAnimated(true, [&] { ran = true; });
  wait(0.5);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(log.empty());
}

// For each path, the test's only strong reference ends with the inner block, so while the sheet is
// shown only the container's association keeps the controller alive. After the dismissal it must
// be freed.
TEST_F(ZANActionSheetControllerTest, TheContainerHoldsTheControllerUntilItHasGoneByAnyPath) {
  enum class Path { Row, Cancel, FromOutside };
  for (const Path path : {Path::Row, Path::Cancel, Path::FromOutside}) {
    std::weak_ptr<ZANActionSheetController> weak;
    {
      auto controller = filled();
      weak = controller;
      present(controller);
    }
    auto controller = weak.lock();
    ASSERT_TRUE(controller) << "held by its container while shown";
    // The container's associated value is this very controller, which is the hold the test relies
    // on.
    EXPECT_EQ(zan_presentingSheetController(*controller->containerViewController()), controller);
    const auto container = controller->containerViewController();
    switch (path) {
      case Path::Row: tapButton(*controller->actionsController()->actionSheetView()->actions()[0].button); break;
      // Calls the bottom sheet's cancel report directly, as the container would after a tap
      // outside.
      case Path::Cancel: controller->bottomSheetControllerDidCancel(dynamic_cast<ZANBottomSheetController&>(*container)); break;
      // Dismisses from the root controller, bypassing the sheet controller's own dismissal.
      case Path::FromOutside: window->rootViewController()->dismissViewController(true); break;
    }
    // Drops the test's strong reference again, so that after the wait only a hold left behind by
    // the path could keep the controller alive.
    controller.reset();
    wait(0.6);
    EXPECT_FALSE(weak.lock()) << "released after path " << static_cast<int>(path);
  }
}

// A controller in no window refuses the presentation, so no association is set. The controller
// dies with the block's last reference.
TEST_F(ZANActionSheetControllerTest, ARefusedPresentationHoldsNothing) {
  std::weak_ptr<ZANActionSheetController> weak;
  {
    auto controller = filled();
    weak = controller;
    auto detached = std::make_shared<platform::ui::ViewController>();  // in no window: refuses
    controller->presentFromViewController(detached, true);
  }
  EXPECT_FALSE(weak.lock());
}

// The upper sheet, presented from the lower bottom sheet, shares the lower one's dimming view
// instead of adding a second one.
TEST_F(ZANActionSheetControllerTest, ASheetPresentedFromABottomSheetTakesOverItsDimming) {
  auto first = filled();
  present(first);
  auto lower = std::dynamic_pointer_cast<ZANBottomSheetController>(first->containerViewController());
  ASSERT_TRUE(lower->dimmingView());
  auto second = filled();
  second->presentFromViewController(lower, true);
  wait(0.5);
  auto upper = std::dynamic_pointer_cast<ZANBottomSheetController>(second->containerViewController());
  EXPECT_EQ(upper->dimmingView(), lower->dimmingView());
  // Only the upper sheet is dismissed here; TearDown removes the lower one.
  second->dismissViewControllerAnimated(true);
  wait(0.6);
}

// actions() returns a copy: a later addAction changes the controller's list (4) but not the
// earlier snapshot (3).
TEST_F(ZANActionSheetControllerTest, TheActionsAreASnapshot) {
  auto controller = filled();
  const auto snapshot = controller->actions();
  controller->addAction(action("Later", ZANActionStyleDefault));
  EXPECT_EQ(snapshot.size(), 3u);
  EXPECT_EQ(controller->actions().size(), 4u);
}

TEST_F(ZANActionSheetControllerTest, ACopyKeepsEverythingButTheIcon) {
  // A 2×2 image needs 2 × 2 × 4 = 16 RGBA bytes, all 255 here, at scale 1. value() assumes that
  // fromPremultipliedRGBA succeeded.
  auto icon = platform::ui::UiImage(std::make_shared<const platform::Image>(
      platform::Image::fromPremultipliedRGBA({2, 2}, std::vector<std::uint8_t>(16, 255), 1).value()));
  int ran = 0;
  auto original = ZANAction::actionWithTitle("Share", icon, ZANActionStyleDestructive, [&](ZANAction&) { ++ran; });
  original->setAutomationIdentifier("ShareAction");
  // The copy is a new object with the same title, style and automation identifier but no icon. It
  // shares the handler's behaviour, so calling the copy's handler increments `ran` once.
  const auto copied = original->copy();
  EXPECT_NE(copied, original);
  EXPECT_EQ(copied->title(), "Share");
  EXPECT_EQ(copied->style(), ZANActionStyleDestructive);
  EXPECT_EQ(copied->automationIdentifier(), std::optional<std::string>("ShareAction"));
  EXPECT_FALSE(copied->iconImage());
  EXPECT_TRUE(original->iconImage());
  copied->handler()(*copied);
  EXPECT_EQ(ran, 1);
}

}  // namespace
