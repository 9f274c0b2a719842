// The alert on the animation clock: its card in the room above the keyboard, the reveal, the
// delegate calls before the fade, VoiceOver, the common dialogs, the action limit, a second show
// and the tables of its custom content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fetcher/tests/NFKLogCapture.h"
#include "platform/ui/accessibility/accessibility_bus.h"
#include "platform/ui/keyboard/keyboard.h"
#include "platform/ui/tablekit/cell_factory.h"
#include "uikit/Core/Keyboard/ZANKeyboardWatcher.h"
#include "uikit/Dialogs/ZANAlertView.h"
#include "uikit/Dialogs/ZANResourcesDialogs.h"
#include "uikit/Dialogs/tests/ModalTestSupport.h"

using dialogs_test::RecordingTarget;
using dialogs_test::tapButton;
using dialogs_test::wait;
using platform::ui::KeyboardTransition;
using platform::ui::Rect;

namespace {

// Reads the opacity the layer presents at the current clock time rather than its model value, so a
// test can see a fade or reveal while it runs. It assumes the layer has an "opacity" presentation
// value that holds a double; std::get throws otherwise.
double shownOpacity(const platform::ui::View& view) {
  return std::get<double>(*view.layer()->presentationValue("opacity"));
}

// Logs both disappearance calls into the fixture's log. Answering true to both responds-to queries
// makes the alert send each of them. The plain call also records whether the alert still has a
// superview, which shows whether it came before or after the fade removed the alert.
class RecordingDelegate : public ZANAlertViewDelegate {
 public:
  explicit RecordingDelegate(std::vector<std::string>& log) : log_(log) {}
  bool respondsToAlertViewDidDisappear() const override { return true; }
  void alertViewDidDisappear(ZANAlertView& alert) override {
    log_.push_back(std::string("didDisappear") + (alert.superview() ? " on screen" : " gone"));
  }
  bool respondsToAlertViewDidDisappearCancelAction() const override { return true; }
  // The overload with the cancel flag writes "didDisappear:YES" or "didDisappear:NO", so a test
  // can tell a cancel from any other dismissal.
  void alertViewDidDisappear(ZANAlertView&, bool cancel) override {
    log_.push_back(cancel ? "didDisappear:YES" : "didDisappear:NO");
  }

 private:
  // A reference into the fixture's vector, so the delegate must not outlive the fixture that owns
  // it.
  std::vector<std::string>& log_;
};

// The alert is handed didAbort as its cancel selector. It writes "selector" into the same log as
// the delegate, so a test can check that the selector runs before the delegate calls.
class LoggingTarget : public ZANModalTarget {
 public:
  explicit LoggingTarget(std::vector<std::string>& log) : log_(log) {}
  void didAbort(ZANModalView&) { log_.push_back("selector"); }

 private:
  std::vector<std::string>& log_;
};

class ZANAlertViewTest : public dialogs_test::DialogsTest {
 protected:
  // The base SetUp runs first, so the key window and the manual clock exist before the watcher and
  // the delegate are taken.
  void SetUp() override {
    DialogsTest::SetUp();
    watcher = ZANKeyboardWatcher::sharedKeyboardWatcher();
    delegate = std::make_shared<RecordingDelegate>(log);
  }
  void TearDown() override {
    // A keyboard left shown is hidden at once (duration 0) from the docked 216-point frame, so the
    // shared watcher starts the next test with no offset. VoiceOver is switched off for the same
    // reason before the base TearDown dismisses the modals.
    if (watcher->keyboardOffset() != 0) platform::ui::postKeyboardHide(KeyboardTransition{docked(216), hidden(), 0, 7});
    platform::ui::AccessibilityBus::shared().setVoiceOverRunning(false);
    DialogsTest::TearDown();
  }
  Rect screenBounds() const { return window->bounds(); }
  // The frame of a keyboard of `height` resting on the window's bottom edge: its y is the window's
  // maxY minus height, and it spans the full width.
  Rect docked(double height) const {
    return {0, screenBounds().maxY() - height, screenBounds().width(), height};
  }
  // Sits just below the bottom edge; it is where the show transition starts and the hide ends.
  Rect hidden() const { return {0, screenBounds().maxY(), screenBounds().width(), 216}; }
  // Both transitions take 0.25 seconds on the manual clock, so frames checked right after posting
  // show where the card is placed on the notification itself.
  void showKeyboard() { platform::ui::postKeyboardShow(KeyboardTransition{hidden(), docked(216), 0.25, 7}); }
  void hideKeyboard() { platform::ui::postKeyboardHide(KeyboardTransition{docked(216), hidden(), 0.25, 7}); }

  // The smallest alert the tests use: a title and one action, "Remove", with an empty handler.
  std::shared_ptr<ZANAlertView> shortAlert() {
    auto alert = ZANAlertView::make();
    alert->setTitle("Remove account?");
    alert->addTitle("Remove", [] {});
    return alert;
  }
  // The card's y for a card of `height` centred in a room of `roomHeight` under a 20-point margin.
  static double centredY(double roomHeight, double height) { return 20 + std::floor((roomHeight - height) / 2); }

  // The shared watcher, read in TearDown to learn whether a keyboard is still up.
  std::shared_ptr<ZANKeyboardWatcher> watcher;
  std::vector<std::string> log;
  std::shared_ptr<RecordingDelegate> delegate;
};

// A 120-sentence subtitle makes the card taller than the room. The card then fills the room inside
// a 20-point margin top and bottom, is centred across, and its scroll view's content overflows.
// The scroll indicators stay hidden until the reveal completes, and 0.55 s covers it.
TEST_F(ZANAlertViewTest, AnAlertTallerThanTheScreenIsClippedScrollsAndFlashesAfterTheReveal) {
  auto alert = ZANAlertView::make();
  alert->setTitle("Terms");
  std::string body;
  for (int i = 0; i < 120; ++i) body += "Every line of these terms is long enough to wrap. ";
  alert->setSubtitle(body);
  alert->addTitle("Agree", [] {});
  alert->show();
  const auto card = alert->dialogView();
  const Rect frame = card->frame();
  EXPECT_EQ(frame.minY(), 20);
  // The 40 is the 20-point margin above plus the 20 below.
  EXPECT_EQ(frame.height(), alert->bounds().height() - 40);
  // Centring is floored, e.g. an alert 375 wide and a card 300 wide give floor(37.5) = 37.
  EXPECT_EQ(frame.minX(), std::floor((alert->bounds().width() - frame.width()) / 2));
  // Forces layout so the scroll view's content size reflects the long subtitle before it is
  // compared.
  card->layoutIfNeeded();
  EXPECT_GT(card->scrollView()->contentSize().height, card->scrollView()->bounds().height());
  EXPECT_FALSE(card->scrollView()->areScrollIndicatorsVisible());
  wait(0.55);
  EXPECT_TRUE(card->scrollView()->areScrollIndicatorsVisible()) << "flashed once the reveal completed";
  EXPECT_DOUBLE_EQ(card->alpha(), 1);
  EXPECT_TRUE(card->transform().isIdentity());
}

// At show the presented opacity is 0, by 0.1 s it is above 0.2, and by 0.6 s the model alpha is 1
// and the alert has become first responder.
TEST_F(ZANAlertViewTest, TheRevealGrowsTheCardInWithASpring) {
  auto alert = shortAlert();
  alert->show();
  const auto card = alert->dialogView();
  EXPECT_NEAR(shownOpacity(*card), 0, 1e-6);
  wait(0.1);
  EXPECT_GT(shownOpacity(*card), 0.2);
  wait(0.5);
  EXPECT_DOUBLE_EQ(card->alpha(), 1);
  EXPECT_TRUE(alert->isFirstResponder());
}

TEST_F(ZANAlertViewTest, AKeyboardAfterTheShowReCentresTheCardAndBack) {
  auto alert = shortAlert();
  alert->setAllowsTextInput(true);
  alert->show();
  wait(0.6);
  const double height = alert->dialogView()->frame().height();
  const double room = alert->bounds().height() - 40;
  // Worked example: with a room of 600 and a card of 200, y = 20 + floor(200 / 2) = 120. A
  // 216-point keyboard shrinks the room to 384, so y = 20 + floor(184 / 2) = 112.
  EXPECT_EQ(alert->dialogView()->frame().minY(), centredY(room, height));
  showKeyboard();
  EXPECT_TRUE(alert->isKeyboardPresent());
  EXPECT_EQ(alert->keyboardHeight(), 216);
  // Checked straight after the post, without waiting, so the re-centring happens on the show
  // notification itself.
  EXPECT_EQ(alert->dialogView()->frame().minY(), centredY(room - 216, height));
  wait(0.3);
  hideKeyboard();
  EXPECT_FALSE(alert->isKeyboardPresent());
  EXPECT_EQ(alert->dialogView()->frame().minY(), centredY(room, height));
}

// A keyboard already up when the alert shows belongs to the view behind it. After its hide, a
// second show still leaves isKeyboardPresent false and the card where it was.
TEST_F(ZANAlertViewTest, AHideFirstMeansTheKeyboardBelongsBehindAndIsIgnored) {
  showKeyboard();
  auto alert = shortAlert();
  alert->setAllowsTextInput(true);
  alert->show();
  const double y = alert->dialogView()->frame().minY();
  hideKeyboard();
  showKeyboard();
  EXPECT_FALSE(alert->isKeyboardPresent());
  EXPECT_EQ(alert->dialogView()->frame().minY(), y);
}

// Without setAllowsTextInput(true), a keyboard shown after the alert does not move the card.
TEST_F(ZANAlertViewTest, WithoutTextInputTheKeyboardIsIgnored) {
  auto alert = shortAlert();
  alert->show();
  const double y = alert->dialogView()->frame().minY();
  showKeyboard();
  EXPECT_EQ(alert->dialogView()->frame().minY(), y);
}

// With preserving on, the keyboard already shown counts at show time, so the room loses 216
// points. The alert refuses first responder so the keyboard's owner keeps it.
TEST_F(ZANAlertViewTest, APreservedKeyboardPlacesTheCardAboveItAndKeepsFirstResponder) {
  showKeyboard();
  auto alert = shortAlert();
  alert->setShouldPreserveKeyboard(true);
  alert->show();
  EXPECT_TRUE(alert->isKeyboardPresent());
  const double height = alert->dialogView()->frame().height();
  EXPECT_EQ(alert->dialogView()->frame().minY(), centredY(alert->bounds().height() - 40 - 216, height));
  EXPECT_FALSE(alert->canBecomeFirstResponder());
  EXPECT_FALSE(alert->isFirstResponder());
}

// The order checked: the cancel selector first, then the plain delegate call while the alert is
// still on screen, then the call with YES. The fade comes only after all three.
TEST_F(ZANAlertViewTest, TheCancelButtonTellsTheDelegateBothCallsWithYesBeforeTheFade) {
  auto target = std::make_shared<LoggingTarget>(log);
  auto alert = shortAlert();
  alert->setTarget(target);
  alert->setDelegate(delegate);
  alert->addCancelButton(ZANModalSelector(&LoggingTarget::didAbort));
  alert->show();
  wait(0.6);
  const auto cancel = alert->dialogView()->actions().front().button;  // a cancel stands first in a row
  ASSERT_EQ(cancel->accessibilityIdentifier(), "ZANDialogViewCancelButtonAutomationIdentifier");
  tapButton(*cancel);
  EXPECT_EQ(log, (std::vector<std::string>{"selector", "didDisappear on screen", "didDisappear:YES"}));
  EXPECT_TRUE(alert->superview()) << "still fading";
  wait(0.15);
  // 0.15 s into the fade the presented opacity is already below 0.9.
  EXPECT_LT(shownOpacity(*alert), 0.9);
  wait(0.3);
  // By 0.45 s after the tap the alert has left its superview and has released its card.
  EXPECT_FALSE(alert->superview());
  EXPECT_FALSE(alert->dialogView()) << "the card is released";
  // The test still holds the button. A tap after the card is released adds nothing, so the log
  // keeps its three entries.
  tapButton(*cancel);  // a late tap changes nothing
  EXPECT_EQ(log.size(), 3u);
}

// The only action is not a cancel, so the flag is NO. No wait is needed, since both delegate calls
// come at the tap.
TEST_F(ZANAlertViewTest, AnotherButtonGivesNo) {
  auto alert = shortAlert();
  alert->setDelegate(delegate);
  alert->show();
  tapButton(*alert->dialogView()->actions().front().button);
  EXPECT_EQ(log, (std::vector<std::string>{"didDisappear on screen", "didDisappear:NO"}));
}

// With VoiceOver running, the dismissal removes the alert at once, with no fade, so its alpha
// stays 1. It still makes the same two delegate calls.
TEST_F(ZANAlertViewTest, WithVoiceOverTheAlertGoesAtOnceWithTheSameDelegateCalls) {
  platform::ui::AccessibilityBus::shared().setVoiceOverRunning(true);
  auto alert = shortAlert();
  alert->setDelegate(delegate);
  alert->show();
  wait(0.6);
  alert->dismissWithCancelAction(true);
  EXPECT_EQ(log, (std::vector<std::string>{"didDisappear on screen", "didDisappear:YES"}));
  EXPECT_FALSE(alert->superview()) << "no fade";
  EXPECT_DOUBLE_EQ(alert->alpha(), 1);
}

// accessibilityPerformEscape reports that it handled the gesture and dismisses as a cancel.
TEST_F(ZANAlertViewTest, TheEscapeGestureCancels) {
  auto alert = shortAlert();
  alert->setDelegate(delegate);
  alert->show();
  EXPECT_TRUE(alert->accessibilityPerformEscape());
  EXPECT_EQ(log.back(), "didDisappear:YES");
}

// The inner scope holds the test's only strong reference. Once the action is tapped and 0.5 s has
// passed for the fade, the expired weak pointer shows that nothing else keeps the alert alive.
TEST_F(ZANAlertViewTest, ADismissedAlertIsReleased) {
  std::weak_ptr<ZANAlertView> weak;
  {
    auto alert = ZANAlertView::confirmationDialogWithAction([] {}, "Remove");
    weak = alert;
    alert->show();
    wait(0.6);
    tapButton(*alert->dialogView()->actions().back().button);
  }
  wait(0.5);
  EXPECT_TRUE(weak.expired());
}

// With false the error dialog has no action. After setShouldDismissOnBackgroundTap(true), a
// background tap closes it within 0.4 s.
TEST_F(ZANAlertViewTest, ErrorDialogsHaveARedTitleAndAnAcknowledgeButtonWhenAsked) {
  auto bare = ZANAlertView::errorDialogWithDefaultAcknowledgeAction(false);
  EXPECT_EQ(bare->titleLabel()->textColor(), ZANResourcesDialogs::dialogErrorColor());
  EXPECT_TRUE(bare->dialogView()->actions().empty());
  bare->setShouldDismissOnBackgroundTap(true);
  bare->show();
  bare->didTapBackground();
  wait(0.4);
  EXPECT_FALSE(bare->superview()) << "the background tap is the only way out";

  auto error = ZANAlertView::errorDialog();
  ASSERT_EQ(error->dialogView()->actions().size(), 1u);
  const auto button = error->dialogView()->actions().front().button;
  EXPECT_EQ(button->accessibilityIdentifier(), "ZANDialogViewAcknowledgeButtonAutomationIdentifier");
  // The button's title is the kit's acknowledge text, read through the resources by its id.
  EXPECT_EQ(button->currentTitle(), ZANResourcesDialogs::dialogAcknowledgeString());
}

// Passing false leaves only the action, while passing an identifier keeps a cancel beside it. The
// default-style button carries that identifier, and its tap calls the target's selector with the
// alert as the sender.
TEST_F(ZANAlertViewTest, ConfirmationsHaveTheActionAndACancelUnlessAskedNot) {
  auto target = std::make_shared<RecordingTarget>();
  auto one = ZANAlertView::confirmationDialogWithSelector(&RecordingTarget::didChoose, "Remove", false);
  EXPECT_EQ(one->dialogView()->actions().size(), 1u);
  auto two = ZANAlertView::confirmationDialogWithSelector(&RecordingTarget::didChoose, "Remove", "remove-id");
  two->setTarget(target);
  ASSERT_EQ(two->dialogView()->actions().size(), 2u);
  std::shared_ptr<platform::ui::Button> action;
  for (const auto& a : two->dialogView()->actions())
    if (a.style == ZANDialogActionStyleDefault) action = a.button;
  ASSERT_TRUE(action);
  EXPECT_EQ(action->accessibilityIdentifier(), "remove-id");
  tapButton(*action);
  ASSERT_EQ(target->calls.size(), 1u);
  EXPECT_EQ(target->calls[0].sender, two.get());

  // The retry dialog gets one action for each of its two handlers.
  auto retry = ZANAlertView::dialogWithRetryAction([] {}, [] {});
  ASSERT_EQ(retry->dialogView()->actions().size(), 2u);
}

// Setting nullptr takes the previous view out of the card's holder and clears the property.
TEST_F(ZANAlertViewTest, ClearingTheCustomContentEmptiesTheHolder) {
  auto alert = ZANAlertView::make();
  auto first = std::make_shared<platform::ui::View>(Rect{0, 0, 100, 40});
  alert->setCustomContentView(first);
  EXPECT_EQ(first->superview(), alert->dialogView()->extraContentView());
  alert->setCustomContentView(nullptr);
  EXPECT_FALSE(first->superview());
  EXPECT_TRUE(alert->dialogView()->extraContentView()->subviews().empty());
  EXPECT_FALSE(alert->customContentView());
}

// Five titles through this entry leave three actions. The fourth and fifth each log "dropped the
// action", and "Five" appears once in the log.
TEST_F(ZANAlertViewTest, TheAlertsOwnEntryKeepsThreeActionsAndLogsEachDroppedOne) {
  fetchertest::ScopedLogCapture logs;
  auto alert = ZANAlertView::make();
  for (const char* title : {"One", "Two", "Three", "Four", "Five"})
    alert->addTitle(title, std::nullopt, ZANDialogActionStyleDefault, nullptr, {}, true, [] {});
  EXPECT_EQ(alert->dialogView()->actions().size(), 3u);
  EXPECT_EQ(logs.countContaining("dropped the action"), 2u);
  EXPECT_EQ(logs.countContaining("Five"), 1u);
}

// Two cases: the second show comes after the fade (0.5 s) or during it (0.1 s). Either way it only
// logs "shown once", no modal window is left up, and the app window stays key. A later dismiss or
// background tap adds no second delegate call. The log capture is made anew for each case, and the
// shared log is cleared at the end of each.
TEST_F(ZANAlertViewTest, ShowingAgainAfterADismissalHasBegunDoesNothing) {
  struct Case {
    const char* name;
    double afterDismissal;  // seconds between the dismissal and the second show
  };
  for (const Case c : {Case{"after the fade", 0.5}, Case{"during the fade", 0.1}}) {
    SCOPED_TRACE(c.name);
    fetchertest::ScopedLogCapture logs;
    auto alert = shortAlert();
    alert->setDelegate(delegate);
    alert->show();
    wait(0.6);
    alert->dismiss();
    wait(c.afterDismissal);
    alert->show();
    wait(0.6);
    EXPECT_FALSE(ZANModalWindowController::sharedController()->existingWindow()) << "no modal window left up";
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_FALSE(alert->superview());
    EXPECT_EQ(logs.countContaining("shown once"), 1u);
    // Nothing more to close, nothing told twice.
    alert->dismiss();
    alert->didTapBackground();
    wait(0.4);
    // Only the first dismissal's call is in the log.
    EXPECT_EQ(std::count(log.begin(), log.end(), "didDisappear:NO"), 1);
    log.clear();
  }
}

// The cell class sizes rows as 60 + row. The table comes back with an empty frame, plain style, no
// scrolling and no separators. It keeps the model as its data source and has the alert as its
// delegate, and the alert answers heights through the factory.
TEST_F(ZANAlertViewTest, ATableOfAKitModelSizesItsRowsByTheCellFactory) {
  class TallRow : public platform::ui::TableCellObject {
   public:
    std::optional<platform::ui::TableCellClass> cellClass() const override {
      platform::ui::TableCellClass cells;
      cells.name = "TallRow";
      cells.make = [](const std::string& identifier) {
        return std::make_shared<platform::ui::TableViewCell>(platform::ui::TableViewCellStyle::Default, identifier);
      };
      cells.heightForObject = [](const platform::ui::TableCellObject&, platform::ui::IndexPath path,
                                 platform::ui::TableView&) -> std::optional<double> { return 60.0 + path.row; };
      return cells;
    }
  };
  auto alert = ZANAlertView::make();
  auto factory = std::make_shared<platform::ui::TableCellFactory>();
  auto model = std::make_shared<platform::ui::TableViewModel>(
      std::vector<std::shared_ptr<platform::ui::TableCellObject>>{std::make_shared<TallRow>(), std::make_shared<TallRow>()},
      factory);
  std::weak_ptr<platform::ui::TableViewModel> weakModel = model;
  auto table = alert->tableViewWithModel(std::move(model), nullptr);
  EXPECT_EQ(table->frame(), Rect{});
  EXPECT_EQ(table->style(), platform::ui::TableViewStyle::Plain);
  EXPECT_FALSE(table->isScrollEnabled());
  EXPECT_EQ(table->separatorStyle(), platform::ui::TableViewCellSeparatorStyle::None);
  EXPECT_FALSE(weakModel.expired()) << "the table keeps its model";
  EXPECT_EQ(table->dataSource().lock(), weakModel.lock());
  EXPECT_EQ(table->delegate().lock().get(), static_cast<platform::ui::TableViewDelegate*>(alert.get()));
  // Section 0, row 1: 60 + 1 = 61.
  EXPECT_EQ(alert->heightForRowAtIndexPath(*table, {0, 1}), 61.0);

  // Laid out in the card, the rows take those heights.
  table->setFrame({0, 0, 280, 200});
  // Laid out as the card's custom content, the table uses the same heights the alert answered.
  alert->setCustomContentView(table);
  table->layoutIfNeeded();
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 60);
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}).height(), 61);

  // Another data source than a kit model: no height.
  class Rows : public platform::ui::TableViewDataSource {
   public:
    int numberOfRowsInSection(platform::ui::TableView&, int) override { return 1; }
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       platform::ui::IndexPath) override {
      return std::make_shared<platform::ui::TableViewCell>();
    }
  };
  auto rows = std::make_shared<Rows>();
  auto plain = std::make_shared<platform::ui::TableView>();
  plain->setDataSource(rows);
  // The data source is not a kit model, so the alert has no factory to ask and answers 0.
  EXPECT_EQ(alert->heightForRowAtIndexPath(*plain, {0, 0}), 0.0);
}

// With actions, the table's delegate is the actions object, which the table keeps. The actions
// forward heights to the given delegate, whose 30 wins over the cell class's 48, and they take
// selection through the attached tap block.
TEST_F(ZANAlertViewTest, TableActionsTakeTheTapsAndForwardTheRestToTheDelegate) {
  class Row : public platform::ui::TableCellObject {
   public:
    std::optional<platform::ui::TableCellClass> cellClass() const override {
      platform::ui::TableCellClass cells;
      cells.name = "Row";
      cells.make = [](const std::string& identifier) {
        return std::make_shared<platform::ui::TableViewCell>(platform::ui::TableViewCellStyle::Default, identifier);
      };
      cells.heightForObject = [](const platform::ui::TableCellObject&, platform::ui::IndexPath,
                                 platform::ui::TableView&) -> std::optional<double> { return 48.0; };
      return cells;
    }
  };
  class HeightDelegate : public platform::ui::TableViewDelegate {
   public:
    std::optional<double> heightForRowAtIndexPath(platform::ui::TableView&, platform::ui::IndexPath) override {
      return 30.0;
    }
  };
  auto row = std::make_shared<Row>();
  auto model = std::make_shared<platform::ui::TableViewModel>(std::vector<std::shared_ptr<platform::ui::TableCellObject>>{row});
  int taps = 0;
  auto actions = std::make_shared<platform::ui::TableActions>();
  // The tap block counts the tap and returns true. The other two blocks are left empty.
  actions->attachToObject(row, {[&](const std::shared_ptr<platform::ui::TableCellObject>&, platform::ui::IndexPath) {
                                  ++taps;
                                  return true;
                                },
                                {}, {}});
  std::weak_ptr<platform::ui::TableActions> weakActions = actions;
  auto delegate = std::make_shared<HeightDelegate>();
  auto table = ZANAlertView::tableViewWithModel(model, std::move(actions), delegate);
  ASSERT_FALSE(weakActions.expired()) << "the table keeps its actions";
  EXPECT_EQ(table->delegate().lock(), weakActions.lock());
  EXPECT_EQ(weakActions.lock()->forwardDelegate().lock(), delegate);
  EXPECT_EQ(weakActions.lock()->heightForRowAtIndexPath(*table, {0, 0}), 30.0) << "forwarded to the delegate";
  weakActions.lock()->didSelectRowAtIndexPath(*table, {0, 0});
  EXPECT_EQ(taps, 1);

  // Without actions the delegate is the table's own.
  auto bare = ZANAlertView::tableViewWithModel(model, nullptr, delegate);
  EXPECT_EQ(bare->delegate().lock(), delegate);
}

}  // namespace
