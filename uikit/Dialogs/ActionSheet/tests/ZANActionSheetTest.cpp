// The action sheet in the modal window on the animation clock: the deferral of its rows and their
// insets, row heights, the slide in from the bottom edge and out again, the scrolling of a long
// list, the cancel icon and the delegate calls for each way of dismissing.
#include <gtest/gtest.h>

#include "uikit/Core/KRVIcon.h"
#include "uikit/Dialogs/ActionSheet/ZANActionSheet.h"
#include "uikit/Dialogs/ActionSheet/tests/ActionSheetTestSupport.h"
#include "uikit/Dialogs/ZANResourcesDialogs.h"
#include "uikit/Dialogs/tests/ModalTestSupport.h"

using action_sheet_test::RecordingSheetDelegate;
using dialogs_test::tapButton;
using dialogs_test::wait;
using platform::ui::EdgeInsets;
using platform::ui::Rect;

namespace {

// Sheets shown here live in the shared modal window, so tests that show a sheet dismiss it and
// wait out the slide-out before they end.
class ZANActionSheetTest : public dialogs_test::DialogsTest {
 protected:
  // Each row's handler records its index in `ran`, so a test can tell which row's handler ran. The
  // margin defaults to 8.
  std::shared_ptr<ZANActionSheet> sheetWithRows(int rows, double margin = 8) {
    auto sheet = ZANActionSheet::actionSheet();
    sheet->setActionButtonsVerticalMargin(margin);
    for (int i = 0; i < rows; ++i) sheet->addTitle("Row " + std::to_string(i), [this, i] { ran.push_back(i); });
    return sheet;
  }
  // The insets of the rows already on the card, in order. A row the sheet is still holding back is
  // not counted.
  static std::vector<EdgeInsets> insetsOf(const ZANActionSheet& sheet) {
    std::vector<EdgeInsets> insets;
    for (const auto& action : sheet.dialogView()->actions()) insets.push_back(action.insets);
    return insets;
  }
  std::vector<int> ran;
};

// --- Rows and their insets ------------------------------------------------------------------------

TEST_F(ZANActionSheetTest, WithAMarginEachRowReachesTheCardOneStepLate) {
  // With a margin the newest row waits as lastAddedAction and reaches the card only when the next
  // row is added. The first row carries the margin, 8, as its first inset value. Later rows reach
  // the card with zero insets, so after three adds the card holds {8,0,0,0} and then {0,0,0,0},
  // while the third row still waits.
  auto sheet = sheetWithRows(1);
  EXPECT_TRUE(sheet->dialogView()->actions().empty());
  ASSERT_TRUE(sheet->lastAddedAction());
  EXPECT_EQ(sheet->lastAddedAction()->insets, (EdgeInsets{8, 0, 0, 0}));
  sheet->addTitle("Second", [] {});
  EXPECT_EQ(insetsOf(*sheet), (std::vector<EdgeInsets>{{8, 0, 0, 0}}));
  sheet->addTitle("Third", [] {});
  EXPECT_EQ(insetsOf(*sheet), (std::vector<EdgeInsets>{{8, 0, 0, 0}, {0, 0, 0, 0}}));
}

// One case for the parameterised test: the margin, the number of rows added, and the insets
// expected on the card after show.
struct ShownRows {
  double margin;
  int rows;
  std::vector<EdgeInsets> insets;  // cancel row included
};

class ShownRowInsets : public ZANActionSheetTest, public ::testing::WithParamInterface<ShownRows> {};

// Showing flushes the waiting row, so lastAddedAction is empty afterwards. It also appends a
// cancel row at the end, with the cancel automation identifier. No row has a divider.
TEST_P(ShownRowInsets, RowsReachTheCardWithTheirInsetsAndTheCancelRowComesLast) {
  const auto& c = GetParam();
  auto sheet = sheetWithRows(c.rows, c.margin);
  sheet->show();
  EXPECT_FALSE(sheet->lastAddedAction());
  EXPECT_EQ(insetsOf(*sheet), c.insets);
  const auto& actions = sheet->dialogView()->actions();
  EXPECT_EQ(actions.back().style, ZANDialogActionStyleCancel);
  EXPECT_EQ(actions.back().button->accessibilityIdentifier(),
            std::optional<std::string>(kZANDialogViewCancelButtonAutomationIdentifier));
  for (const auto& action : actions) EXPECT_FALSE(action.horizontalDivider) << "no dividers are drawn";
  sheet->dismiss();
  wait(0.4);
}

// The first case traces 3 rows with margin 8: the first row keeps {8,0,0,0}, and the second row,
// the third row and the cancel row have empty insets, giving four entries.
INSTANTIATE_TEST_SUITE_P(
    Margins, ShownRowInsets,
    ::testing::Values(ShownRows{8, 3, {{8, 0, 0, 0}, {}, {}, {}}},
                      // The only row is also the first: its margin is dropped at show.
                      ShownRows{8, 1, {{}, {}}},
                      // Without a margin the rows go to the card at once with the base's insets.
                      ShownRows{0, 2, {{}, {}, {}}}));

// Rows added through the base class's target-selector and destructive operations are deferred in
// the same way. After two adds only the first is on the card, and the destructive one waits with
// its delete icon.
TEST_F(ZANActionSheetTest, BaseClassAddOperationsTakePartInTheDeferral) {
  auto target = std::make_shared<dialogs_test::RecordingTarget>();
  auto sheet = ZANActionSheet::make(target);
  sheet->addTitle("Selector", ZANModalSelector(&dialogs_test::RecordingTarget::didChoose));
  sheet->addTitleWithDestructiveAction("Delete", nullptr, [] {});
  ASSERT_EQ(sheet->dialogView()->actions().size(), 1u);
  EXPECT_EQ(sheet->lastAddedAction()->style, ZANDialogActionStyleDestructive);
  EXPECT_TRUE(sheet->lastAddedAction()->iconImage) << "a destructive row carries the delete icon";
}

// Three rows, a destructive row and the appended cancel row make five. Both the test window and
// the modal window are laid out before the button heights are read.
TEST_F(ZANActionSheetTest, EveryRowTheCancelRowIncludedIsAtLeast56High) {
  auto sheet = sheetWithRows(3);
  sheet->addTitleWithDestructiveAction("Delete", nullptr, [] {});
  sheet->show();
  wait(0.4);
  window->layoutIfNeeded();
  ZANModalWindowController::sharedController()->existingWindow()->layoutIfNeeded();
  const auto& actions = sheet->dialogView()->actions();
  ASSERT_EQ(actions.size(), 5u);
  for (const auto& action : actions) EXPECT_GE(action.button->frame().height(), 56.0);
  sheet->dismiss();
  wait(0.4);
}

// --- Showing ------------------------------------------------------------------------------------------

TEST_F(ZANActionSheetTest, TheListSlidesInFromBelowAndRestsOnTheBottomEdge) {
  // While the list slides in, the presentation layer already has a non-zero size. At 0.15 s its
  // position is still below the resting centre, and by 0.35 s the frame equals the resting frame:
  // full width, with its bottom on the sheet's bottom edge. The sheet has then become first
  // responder.
  auto sheet = sheetWithRows(2);
  sheet->show();
  const Rect resting = sheet->frameForOnscreenDialog();
  EXPECT_EQ(resting.maxY(), sheet->bounds().height());
  EXPECT_EQ(resting.width(), sheet->bounds().width());
  EXPECT_GT(std::get<Rect>(*sheet->dialogView()->layer()->presentationValue("bounds")).height(), 0);
  wait(0.15);
  const auto midway = std::get<platform::ui::Point>(*sheet->dialogView()->layer()->presentationValue("position"));
  EXPECT_GT(midway.y, resting.midY()) << "still on its way up";
  wait(0.2);
  EXPECT_EQ(sheet->dialogView()->frame(), resting);
  EXPECT_TRUE(sheet->isFirstResponder());
  sheet->dismiss();
  wait(0.4);
}

// Both pointing forms, one with a size and one with a rect, still show the list at the bottom
// edge. Neither adds a cancel row, so only the two added rows are present.
TEST_F(ZANActionSheetTest, PointingOperationsOfTheBaseClassShowTheListFromTheBottomWithoutCancelRow) {
  auto anchor = std::make_shared<platform::ui::View>(Rect{100, 100, 40, 40});
  window->addSubview(anchor);
  for (int form = 0; form < 2; ++form) {
    auto sheet = sheetWithRows(2);
    if (form == 0) sheet->showPointingAtView(anchor, platform::ui::Size{5, 5}, ZANPopoverArrowDirectionAny);
    else sheet->showPointingAtView(anchor, Rect{0, 0, 10, 10}, ZANPopoverArrowDirectionUp);
    wait(0.4);
    ASSERT_EQ(sheet->dialogView()->actions().size(), 2u);
    EXPECT_NE(sheet->dialogView()->actions().back().style, ZANDialogActionStyleCancel);
    EXPECT_EQ(sheet->dialogView()->frame().maxY(), sheet->bounds().height());
    sheet->dismiss();
    wait(0.4);
  }
}

// Thirty rows fill the sheet from y 20 down to its bottom, and the content is taller than the
// visible area. The scroll indicators are hidden at 0.25 s and shown at 0.35 s, so they flash only
// after the slide-in.
TEST_F(ZANActionSheetTest, ALongListIsAsTallAsTheRoomBelowTheStatusBarScrollsAndFlashesOnce) {
  auto sheet = sheetWithRows(30);
  sheet->show();
  const auto& card = sheet->dialogView();
  wait(0.25);
  EXPECT_FALSE(card->scrollView()->areScrollIndicatorsVisible()) << "no flash before the slide-in ends";
  wait(0.1);
  EXPECT_TRUE(card->scrollView()->areScrollIndicatorsVisible());
  EXPECT_EQ(card->frame().minY(), 20);
  EXPECT_EQ(card->frame().height(), sheet->bounds().height() - 20);
  EXPECT_GT(card->scrollView()->contentSize().height, card->scrollView()->bounds().height());
  sheet->dismiss();
  wait(0.4);
}

// The cancel icon stays the stock cancel image unless coloured buttons are on and an icon colour
// is set. Coloured buttons with no colour still give the stock image, while a red colour gives the
// close icon tinted red.
TEST_F(ZANActionSheetTest, TheCancelIconIsTheTintedCloseIconOnlyWithColouredButtonsAndAnIconColour) {
  auto sheet = ZANActionSheet::actionSheet();
  EXPECT_TRUE(action_sheet_test::samePixels(sheet->cancelButtonIconImage(), ZANResourcesDialogs::dialogCancelIconImage()));
  sheet->setColorizeActionButtons(true);
  sheet->setActionButtonIconColor(std::nullopt);
  EXPECT_TRUE(action_sheet_test::samePixels(sheet->cancelButtonIconImage(), ZANResourcesDialogs::dialogCancelIconImage()));
  const auto red = platform::ui::Color::rgba(1, 0, 0);
  sheet->setActionButtonIconColor(red);
  const auto close = KRVIcon::imageWithType(12, red);
  ASSERT_TRUE(close);
  EXPECT_TRUE(action_sheet_test::samePixels(sheet->cancelButtonIconImage(), close));
}

// --- Dismissing -----------------------------------------------------------------------------------------

enum class Way { OtherRow, CancelRow, BackgroundTap, Dismiss, Escape };

// One case: the way the sheet is dismissed, and the cancel flag the delegate should get.
struct Dismissal {
  Way way;
  bool cancel;
};

class DismissalReports : public ZANActionSheetTest, public ::testing::WithParamInterface<Dismissal> {};

// The will call comes straight away, while the sheet is still on screen. The did calls come once
// the slide-out has ended and the sheet is off screen: first the plain form, then the form with
// the flag. The sheet then drops its card and the card leaves its superview. The background tap at
// (150, 30) lands above the two-row list in the modal window.
TEST_P(DismissalReports, TheDelegateHearsWhetherTheDismissalWasACancel) {
  auto sheet = sheetWithRows(2);
  auto delegate = std::make_shared<RecordingSheetDelegate>(true, true, true);
  sheet->setDelegate(delegate);
  sheet->show();
  wait(0.4);
  const auto card = sheet->dialogView();
  switch (GetParam().way) {
    case Way::OtherRow: tapButton(*card->actions()[1].button); break;
    case Way::CancelRow: tapButton(*card->actions().back().button); break;
    case Way::BackgroundTap: dialogs_test::tapAt(*ZANModalWindowController::sharedController()->existingWindow(), {150, 30}); break;
    case Way::Dismiss: sheet->dismiss(); break;
    case Way::Escape: EXPECT_TRUE(sheet->accessibilityPerformEscape()); break;
  }
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"will (on screen)"}));
  wait(0.4);
  const std::string flag = GetParam().cancel ? "did:YES" : "did:NO";
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"will (on screen)", "did", flag}));
  EXPECT_FALSE(sheet->superview());
  EXPECT_FALSE(sheet->dialogView()) << "the card is dropped";
  EXPECT_FALSE(card->superview());
  if (GetParam().way == Way::OtherRow) { EXPECT_EQ(ran, std::vector<int>{1}); }
}

// Only the cancel row, the background tap and the escape gesture count as a cancel. A non-cancel
// row and a programmatic dismiss report NO.
INSTANTIATE_TEST_SUITE_P(Ways, DismissalReports,
                         ::testing::Values(Dismissal{Way::OtherRow, false}, Dismissal{Way::CancelRow, true},
                                           Dismissal{Way::BackgroundTap, true}, Dismissal{Way::Dismiss, false},
                                           Dismissal{Way::Escape, true}));

// A delegate that answers only the cancel form hears nothing else. The second dismiss after the
// cancel tap adds no call, so "did:YES" is recorded exactly once.
TEST_F(ZANActionSheetTest, ADelegateAnsweringOnlyTheCancelFormGetsOnlyThatCallOnce) {
  auto sheet = sheetWithRows(1);
  auto delegate = std::make_shared<RecordingSheetDelegate>(false, false, true);
  sheet->setDelegate(delegate);
  sheet->show();
  wait(0.4);
  tapButton(*sheet->dialogView()->actions().back().button);
  sheet->dismiss();  // a second dismissal of the same showing changes nothing
  wait(0.4);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"did:YES"}));
}

// Midway through the slide-out the frame already holds its end value, one shadow radius below the
// bottom edge, while the sheet stays in its superview until the animation ends.
TEST_F(ZANActionSheetTest, TheListSlidesOutBelowTheBottomEdgeBeforeItIsRemoved) {
  auto sheet = sheetWithRows(2);
  sheet->show();
  wait(0.4);
  sheet->dismiss();
  wait(0.15);
  EXPECT_TRUE(sheet->superview()) << "still sliding out";
  EXPECT_EQ(sheet->dialogView()->frame().minY(), sheet->bounds().height() + sheet->dialogView()->layer()->shadowRadius());
  wait(0.2);
  EXPECT_FALSE(sheet->superview());
}

// With another modal presented underneath, a cancel still removes the sheet, drops its card and
// reports to the delegate once. The modal below is told to reveal its dialog, and the test then
// dismisses that modal itself.
TEST_F(ZANActionSheetTest, OverAnotherModalTheSheetStillCleansUpAndTellsItsDelegateOnce) {
  auto below = std::make_shared<dialogs_test::RecordingModal>();
  auto controller = ZANModalWindowController::sharedController();
  controller->presentModal(below);
  auto sheet = sheetWithRows(2);
  auto delegate = std::make_shared<RecordingSheetDelegate>(false, true, true);
  sheet->setDelegate(delegate);
  sheet->show();
  wait(0.4);
  tapButton(*sheet->dialogView()->actions().back().button);
  wait(0.4);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"did", "did:YES"}));
  EXPECT_FALSE(sheet->superview());
  EXPECT_FALSE(sheet->dialogView());
  EXPECT_TRUE(below->called("revealDialog"));
  controller->dismissModal(below);
}

}  // namespace
