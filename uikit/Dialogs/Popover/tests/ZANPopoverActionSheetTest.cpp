// The menu card's corner placement and the popover action sheet: its rows' margins, pointing,
// no dimming, dismissal by a tap outside or a rotation, the delegate's precedence and the clean-up.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/ui/animation/view_animation.h"
#include "uikit/Core/ZANUtils.h"
#include "uikit/Dialogs/Popover/ZANPopoverActionSheet.h"
#include "uikit/Dialogs/Popover/ZANPopoverMenuView.h"
#include "uikit/Dialogs/tests/ModalTestSupport.h"

using dialogs_test::tapButton;
using dialogs_test::wait;
using platform::ui::EdgeInsets;
using platform::ui::Point;
using platform::ui::Rect;

namespace {

// Logs each delegate call it gets as a string, so a test can compare the exact order and the forms
// that were chosen.
class RecordingPopoverDelegate : public ZANPopoverActionSheetDelegate {
 public:
  // Which operations it answers: popover with flag, popover plain, sheet with flag, sheet plain.
  RecordingPopoverDelegate(bool popoverCancel, bool popoverPlain, bool sheetCancel, bool sheetPlain)
      : popoverCancel_(popoverCancel), popoverPlain_(popoverPlain), sheetCancel_(sheetCancel), sheetPlain_(sheetPlain) {}
  // Each responds-to answer comes from the constructor flags, so a test can pick which forms the
  // sheet may use.
  bool respondsToPopoverActionSheetDidDisappearCancelAction() const override { return popoverCancel_; }
  void popoverActionSheetDidDisappear(ZANPopoverActionSheet&, bool cancel) override {
    calls.push_back(cancel ? "popover:YES" : "popover:NO");
  }
  bool respondsToPopoverActionSheetDidDisappear() const override { return popoverPlain_; }
  void popoverActionSheetDidDisappear(ZANPopoverActionSheet&) override { calls.push_back("popover"); }
  // This answers yes, yet the tests below never expect "will": this sheet does not send
  // will-disappear.
  bool respondsToActionSheetWillDisappear() const override { return true; }
  void actionSheetWillDisappear(ZANActionSheet&) override { calls.push_back("will"); }
  bool respondsToActionSheetDidDisappearCancelAction() const override { return sheetCancel_; }
  void actionSheetDidDisappear(ZANActionSheet&, bool cancel) override { calls.push_back(cancel ? "sheet:YES" : "sheet:NO"); }
  bool respondsToActionSheetDidDisappear() const override { return sheetPlain_; }
  void actionSheetDidDisappear(ZANActionSheet&) override { calls.push_back("sheet"); }
  std::vector<std::string> calls;

 private:
  bool popoverCancel_, popoverPlain_, sheetCancel_, sheetPlain_;
};

// Each test gets an anchor view at {250, 400, 60, 40} in the root view, which the popover points
// at.
class ZANPopoverActionSheetTest : public dialogs_test::DialogsTest {
 protected:
  void SetUp() override {
    DialogsTest::SetUp();
    anchor = std::make_shared<platform::ui::View>(Rect{250, 400, 60, 40});
    window->rootViewController()->view()->addSubview(anchor);
  }
  std::shared_ptr<ZANPopoverActionSheet> sheetWithRows(int rows) {
    auto sheet = ZANPopoverActionSheet::make();
    // Every row's handler does nothing; the tests only look at the rows' layout and at the
    // dismissal calls.
    for (int i = 0; i < rows; ++i) sheet->addTitle("Row " + std::to_string(i), [] {});
    return sheet;
  }
  static std::vector<EdgeInsets> insetsOf(const ZANActionSheet& sheet) {
    std::vector<EdgeInsets> insets;
    // The rows' insets are read from the dialog view's actions in the order the rows were added.
    for (const auto& action : sheet.dialogView()->actions()) insets.push_back(action.insets);
    return insets;
  }
  std::shared_ptr<ZANModalWindowViewController> modalController() {
    // This is the shared modal window's controller, which owns the dimming view and gets rotation
    // calls.
    return ZANModalWindowController::sharedController()->modalViewController();
  }
  std::shared_ptr<platform::ui::View> anchor;
};

// --- The menu card ------------------------------------------------------------------------------------

class ZANPopoverMenuViewTest : public ZANPopoverActionSheetTest {
 protected:
  // The card holds a fixed 120 x 80 content view, and sizeToFit gives the card that size before
  // any test places it.
  std::shared_ptr<ZANPopoverMenuView> menu() {
    auto content = std::make_shared<platform::ui::View>(Rect{0, 0, 120, 80});
    auto view = ZANPopoverMenuView::make({}, content);
    window->addSubview(view);
    view->sizeToFit();
    return view;
  }
};

TEST_F(ZANPopoverMenuViewTest, AMenuIsAWhiteCardWithoutArrowWhenAnchored) {
  auto view = menu();
  EXPECT_EQ(view->bounds().size, (platform::ui::Size{120, 80})) << "the content fills the card";
  // Even a card without an arrow keeps its shadow elevation of 8 and its corner radius of 3.
  EXPECT_EQ(view->shadowLayer().elevation(), 8.0);
  EXPECT_EQ(view->layer()->cornerRadius(), 3.0);
  // The arrow shows until a corner is set; an anchor corner turns it off.
  EXPECT_TRUE(view->shouldDisplayArrow());
  view->setAnchorCorner(ZANPopoverAnchorCorner::TopLeft);
  EXPECT_FALSE(view->shouldDisplayArrow());
}

// The corner to anchor by, the source rect and the origin the menu is expected to get.
struct CornerCase {
  ZANPopoverAnchorCorner corner;
  Rect source;
  Point origin;
};

class MenuCorner : public ZANPopoverMenuViewTest, public ::testing::WithParamInterface<CornerCase> {};

// A corner placement never uses an arrow edge, whatever the corner.
TEST_P(MenuCorner, TheMenusCornerLiesOnTheSourcesCornerWithinTheAllowedArea) {
  const auto& c = GetParam();
  auto view = menu();
  view->pointAtRect(c.source, c.corner);
  EXPECT_EQ(view->frame().origin, c.origin);
  EXPECT_EQ(view->arrowEdge(), ZANPopoverEdgeNone);
}

// With a 120 x 80 menu, the named corner of the menu is put on that same corner of the source:
// TopRight on {200, 100, 60, 40} puts maxX at 260, so x is 140; BottomLeft puts maxY at 140, so y
// is 60. For TopLeft at x 330, the menu would reach 450 and is pulled back to maxX 370; for
// TopRight at {0, 0} it would start at -80 and is clamped to {5, 5}.
INSTANTIATE_TEST_SUITE_P(
    Corners, MenuCorner,
    ::testing::Values(CornerCase{ZANPopoverAnchorCorner::TopRight, {200, 100, 60, 40}, {140, 100}},
                      CornerCase{ZANPopoverAnchorCorner::TopLeft, {200, 100, 60, 40}, {200, 100}},
                      CornerCase{ZANPopoverAnchorCorner::BottomLeft, {200, 100, 60, 40}, {200, 60}},
                      CornerCase{ZANPopoverAnchorCorner::BottomRight, {200, 100, 60, 40}, {140, 60}},
                      // Near the right side the menu stays 5 points inside.
                      CornerCase{ZANPopoverAnchorCorner::TopLeft, {330, 100, 40, 40}, {250, 100}},
                      CornerCase{ZANPopoverAnchorCorner::TopRight, {0, 0, 40, 40}, {5, 5}}));

TEST_F(ZANPopoverMenuViewTest, AnAutomaticCornerIsFixedAtTheFirstPlacement) {
  auto view = menu();
  // Near the bottom right, Automatic resolves to BottomRight: the menu's bottom-right lands on the
  // source's, at 340 and 600.
  view->pointAtRect({300, 560, 40, 40}, ZANPopoverAnchorCorner::Automatic);
  EXPECT_EQ(view->anchorCorner(), ZANPopoverAnchorCorner::BottomRight);
  EXPECT_EQ(view->frame().maxX(), 340);
  EXPECT_EQ(view->frame().maxY(), 600);
  // The direction overload repositions but does not resolve the corner again, even though the new
  // source sits at the top left.
  view->pointAtRect({20, 20, 40, 40}, ZANPopoverArrowDirectionAny);
  EXPECT_EQ(view->anchorCorner(), ZANPopoverAnchorCorner::BottomRight) << "repositioning keeps the corner";
  // Only setting Automatic again lets the next placement choose a corner afresh, here TopLeft.
  view->setAnchorCorner(ZANPopoverAnchorCorner::Automatic);
  view->pointAtRect({20, 20, 40, 40}, ZANPopoverArrowDirectionAny);
  EXPECT_EQ(view->anchorCorner(), ZANPopoverAnchorCorner::TopLeft);
}

TEST_F(ZANPopoverMenuViewTest, TheAnchorPointMovesWithoutMovingTheView) {
  auto view = menu();
  view->setFrame({40, 60, 120, 80});
  // Moving the anchor point to the bottom-right corner must leave the frame exactly where it was.
  ZANPopoverSetAnchorPointForView(*view, 1, 1);
  EXPECT_EQ(view->frame(), (Rect{40, 60, 120, 80}));
  EXPECT_EQ(view->layer()->anchorPoint(), (Point{1, 1}));
  EXPECT_EQ(ZANPopoverAnchorPointForCorner(ZANPopoverAnchorCorner::TopRight), (Point{1, 0}));
  EXPECT_EQ(ZANPopoverAnchorPointForCorner(ZANPopoverAnchorCorner::Automatic), (Point{0.5, 0.5}));
  // An out-of-range corner value maps to {0, 0}, while Automatic maps to the centre.
  EXPECT_EQ(ZANPopoverAnchorPointForCorner(static_cast<ZANPopoverAnchorCorner>(9)), (Point{0, 0}));
}

// --- The popover action sheet -------------------------------------------------------------------------------

TEST_F(ZANPopoverActionSheetTest, TheLastRowGetsTheMarginBelowAndNoCancelRowIsAdded) {
  // The insets are top, left, bottom, right: with two rows the first gets 8 above and the last 8
  // below; a single row gets both margins.
  const std::pair<int, std::vector<EdgeInsets>> cases[] = {{2, {{8, 0, 0, 0}, {0, 0, 8, 0}}}, {1, {{8, 0, 8, 0}}}};
  for (const auto& [rows, insets] : cases) {
    auto sheet = sheetWithRows(rows);
    sheet->showPointingAtView(anchor, ZANPopoverArrowDirectionAny);
    EXPECT_EQ(insetsOf(*sheet), insets);
    // No cancel row is added to a popover sheet, so there is no last added action.
    EXPECT_FALSE(sheet->lastAddedAction());
    sheet->dismiss();
    // The wait lets the dismissal finish before the next case shows a new sheet.
    wait(0.4);
  }
}

TEST_F(ZANPopoverActionSheetTest, ThePopoverPointsAtTheViewWithoutDimmingAndGrowsIn) {
  auto sheet = sheetWithRows(3);
  sheet->showPointingAtView(anchor, ZANPopoverArrowDirectionDown);
  const auto& popover = sheet->popoverView();
  EXPECT_EQ(popover->arrowEdge(), ZANPopoverEdgeBottom);
  // Pointing down at the anchor {250, 400, 60, 40}, the arrow tip is on the anchor's top middle:
  // 250 + 30 = 280, at y 400.
  EXPECT_EQ(popover->point(), (Point{280, 400}));
  EXPECT_EQ(popover->superview(), sheet);
  EXPECT_EQ(sheet->dialogView()->superview(), popover);
  EXPECT_EQ(modalController()->dimmingBackgroundView()->alpha(), 0) << "nothing behind is dimmed";
  // Straight after showing, the layer's opacity in flight is still below half, so the fade-in has
  // begun; by 0.7 seconds both the fade and the grow-in have finished.
  EXPECT_LT(std::get<double>(*popover->layer()->presentationValue("opacity")), 0.5);
  wait(0.7);
  EXPECT_EQ(popover->alpha(), 1);
  EXPECT_TRUE(popover->transform().isIdentity());
  sheet->dismiss();
  wait(0.4);
}

TEST_F(ZANPopoverActionSheetTest, ARectangleIsTakenInTheViewsCoordinates) {
  auto sheet = sheetWithRows(2);
  sheet->showPointingAtView(anchor, Rect{0, 0, 20, 20}, ZANPopoverArrowDirectionDown);
  // The rect {0, 0, 20, 20} is in the anchor's coordinates, so it spans 250 to 270 in the window,
  // and its middle is 260, at the top edge 400.
  EXPECT_EQ(sheet->popoverView()->point(), (Point{260, 400}));
  ASSERT_TRUE(sheet->innerRect());
  sheet->dismiss();
  wait(0.4);
}

TEST_F(ZANPopoverActionSheetTest, ATapOutsideTheCardDismissesItAsACancelAndEverythingIsDropped) {
  auto sheet = sheetWithRows(2);
  auto delegate = std::make_shared<RecordingPopoverDelegate>(false, false, true, false);
  sheet->setDelegate(delegate);
  sheet->showPointingAtView(anchor, ZANPopoverArrowDirectionAny);
  wait(0.7);
  const auto popover = sheet->popoverView();
  // The point {20, 40} lies well left of the anchor at x 250, and so outside the card.
  dialogs_test::tapAt(*ZANModalWindowController::sharedController()->existingWindow(), {20, 40});
  wait(0.4);
  // Only the sheet's cancel form is answered, so that form alone is called, with cancel set.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"sheet:YES"})) << "will-disappear is not sent by this sheet";
  EXPECT_FALSE(sheet->superview());
  EXPECT_FALSE(sheet->popoverView());
  EXPECT_FALSE(sheet->dialogView());
  EXPECT_FALSE(sheet->pointedAtView());
  // The popover is taken off its superview too, not only dropped by the sheet.
  EXPECT_FALSE(popover->superview());
}

TEST_F(ZANPopoverActionSheetTest, ShowingAgainAfterADismissalHasBegunDoesNothing) {
  struct Case {
    const char* name;
    double afterDismissal;  // seconds between the dismissal and the second show
  };
  // Once after the fade has ended and once while it still runs; in both cases the second show must
  // not bring the sheet back.
  for (const Case c : {Case{"after the fade", 0.5}, Case{"during the fade", 0.1}}) {
    SCOPED_TRACE(c.name);
    auto sheet = sheetWithRows(2);
    auto delegate = std::make_shared<RecordingPopoverDelegate>(false, false, true, false);
    sheet->setDelegate(delegate);
    sheet->showPointingAtView(anchor, ZANPopoverArrowDirectionAny);
    wait(0.7);
    sheet->dismiss();
    wait(c.afterDismissal);
    sheet->showPointingAtView(anchor, ZANPopoverArrowDirectionAny);
    wait(0.7);
    EXPECT_FALSE(ZANModalWindowController::sharedController()->existingWindow()) << "no modal window left up";
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_FALSE(sheet->superview());
    // A background tap after the dismissal must not reach the delegate a second time.
    sheet->didTapBackground();
    wait(0.4);
    // Only the dismissal, which is not a cancel, is reported; the second show and the tap add
    // nothing.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"sheet:NO"})) << "told once";
  }
}

// The four responds-to answers and the calls expected after a row is tapped.
struct Precedence {
  bool popoverCancel, popoverPlain, sheetCancel, sheetPlain;
  std::vector<std::string> calls;
};

class DelegatePrecedence : public ZANPopoverActionSheetTest, public ::testing::WithParamInterface<Precedence> {};

// A tap on the first row dismisses without cancel, so each flagged form gets NO.
TEST_P(DelegatePrecedence, OnlyTheFirstAnsweredPopoverFormIsCalledElseTheSheetForms) {
  const auto& c = GetParam();
  auto sheet = sheetWithRows(2);
  auto delegate = std::make_shared<RecordingPopoverDelegate>(c.popoverCancel, c.popoverPlain, c.sheetCancel, c.sheetPlain);
  sheet->setDelegate(delegate);
  sheet->showPointingAtView(anchor, ZANPopoverArrowDirectionAny);
  wait(0.7);
  tapButton(*sheet->dialogView()->actions()[0].button);
  wait(0.4);
  EXPECT_EQ(delegate->calls, c.calls);
}

// The popover form with a flag wins over all; then the plain popover form. Only when neither is
// answered are the sheet forms called, both of them, flagged first; with nothing answered nothing
// is called.
INSTANTIATE_TEST_SUITE_P(Delegates, DelegatePrecedence,
                         ::testing::Values(Precedence{true, true, true, true, {"popover:NO"}},
                                           Precedence{false, true, true, true, {"popover"}},
                                           Precedence{false, false, true, true, {"sheet:NO", "sheet"}},
                                           Precedence{false, false, false, false, {}}));

TEST_F(ZANPopoverActionSheetTest, ARotationDismissesTheSheetAsACancelWhenAsked) {
  auto sheet = sheetWithRows(2);
  sheet->setShouldDismissOnRotate(true);
  auto delegate = std::make_shared<RecordingPopoverDelegate>(true, false, false, false);
  sheet->setDelegate(delegate);
  sheet->showPointingAtView(anchor, ZANPopoverArrowDirectionAny);
  wait(0.7);
  // A rotation with shouldDismissOnRotate set ends the sheet as a cancel, through the popover form
  // with a flag.
  modalController()->willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation::LandscapeLeft, 0.3);
  wait(0.4);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"popover:YES"}));
  EXPECT_FALSE(sheet->superview());
}

TEST_F(ZANPopoverActionSheetTest, DuringARotationThePopoverHidesAndPointsAgainAfterwards) {
  auto sheet = sheetWithRows(2);
  sheet->showPointingAtView(anchor, ZANPopoverArrowDirectionDown);
  wait(0.7);
  const auto& popover = sheet->popoverView();
  // The popover hides as soon as the rotation begins; the anchor is then moved to {100, 300, 60,
  // 40} as a rotation might move it.
  modalController()->willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation::Portrait, 0.3);
  EXPECT_TRUE(popover->isHidden());
  anchor->setFrame({100, 300, 60, 40});
  modalController()->didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation::Portrait);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  wait(0.7);
  EXPECT_FALSE(popover->isHidden());
  // After the rotation it points again at the anchor's new top middle: 100 + 30 = 130, at y 300.
  EXPECT_EQ(popover->point(), (Point{130, 300}));
  sheet->dismiss();
  wait(0.4);
}

// Another modal is presented first, so the sheet comes up above it in the shared modal controller.
TEST_F(ZANPopoverActionSheetTest, OverAnotherModalTheSheetStillCleansUpAndTellsItsDelegateOnce) {
  auto below = std::make_shared<dialogs_test::RecordingModal>();
  auto controller = ZANModalWindowController::sharedController();
  controller->presentModal(below);
  auto sheet = sheetWithRows(2);
  auto delegate = std::make_shared<RecordingPopoverDelegate>(true, true, true, true);
  sheet->setDelegate(delegate);
  sheet->showPointingAtView(anchor, ZANPopoverArrowDirectionAny);
  wait(0.7);
  // A second dismissal while the first is still running must not reach the delegate again.
  sheet->dismissWithCancelAction(true);
  sheet->dismissWithCancelAction(true);
  wait(0.4);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"popover:YES"}));
  EXPECT_FALSE(sheet->popoverView());
  EXPECT_FALSE(sheet->superview());
  // The modal below is dismissed by hand, as the test presented it.
  controller->dismissModal(below);
}

TEST_F(ZANPopoverActionSheetTest, AnAnchoredSheetIsAMenuOnTheViewsCorner) {
  auto sheet = sheetWithRows(2);
  sheet->showPointingAtView(anchor, platform::ui::Size{0, 0}, ZANPopoverAnchorCorner::BottomRight);
  const auto& popover = sheet->popoverView();
  EXPECT_EQ(popover->arrowEdge(), ZANPopoverEdgeNone);
  // BottomRight places the menu's bottom-right corner on the anchor's: 250 + 60 = 310 and 400 + 40
  // = 440.
  EXPECT_EQ(popover->frame().maxX(), 310);
  EXPECT_EQ(popover->frame().maxY(), 440);
  // An anchored menu allows no arrow direction at all.
  EXPECT_EQ(sheet->allowedDirections(), 0u);
  // Both windows are laid out so the card's shadow path is built at the size the menu was placed
  // at.
  window->layoutIfNeeded();
  ZANModalWindowController::sharedController()->existingWindow()->layoutIfNeeded();
  const auto& path = sheet->dialogView()->layer()->shadowPath();
  ASSERT_TRUE(path);
  EXPECT_EQ(path->boundingBox(), sheet->dialogView()->bounds()) << "the card's shadow follows its placed size";
  sheet->dismiss();
  wait(0.4);
}

// The helper struct turns the appearance on now and off in its destructor, so a failed expectation
// cannot leave it on for later tests.
TEST_F(ZANPopoverActionSheetTest, UnderTheKorvelAppearanceTheMenuGrowsFromAndShrinksToItsCorner) {
  // The switch is process-wide: back off whatever happens below.
  struct KorvelAppearance {
    KorvelAppearance() { ZANSetDialogsUseKorvelAppearance(true); }
    ~KorvelAppearance() { ZANSetDialogsUseKorvelAppearance(false); }
  } korvel;
  auto sheet = sheetWithRows(2);
  sheet->showPointingAtView(anchor, platform::ui::Size{0, 0}, ZANPopoverAnchorCorner::BottomRight);
  const auto popover = sheet->popoverView();
  const Rect placed = popover->frame();
  // The anchor point is moved to the chosen corner before the grow-in starts, so the menu scales
  // from that corner.
  EXPECT_EQ(popover->layer()->anchorPoint(), (Point{1, 1})) << "grows from its bottom-right corner";
  wait(0.3);
  // After the grow-in the anchor point is back at the centre, with no transform left.
  EXPECT_EQ(popover->layer()->anchorPoint(), (Point{0.5, 0.5}));
  EXPECT_TRUE(popover->transform().isIdentity());
  EXPECT_EQ(popover->frame(), placed) << "moving the anchor point does not move the menu";
  sheet->dismiss();
  // The dismissal moves the anchor point back to the same corner at once, before it shrinks.
  EXPECT_EQ(popover->layer()->anchorPoint(), (Point{1, 1})) << "shrinks to the same corner";
  wait(0.2);
  EXPECT_FALSE(sheet->superview()) << "gone after the Korvel hide duration";
}

}  // namespace
