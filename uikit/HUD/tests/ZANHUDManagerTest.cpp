// The HUD manager's queue on the animation clock, as scenarios: each step acts (shows, suspends,
// resumes, dismisses, taps, lets time pass) and then names the message on screen and every handler
// that has run so far.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "platform/base/assert.h"

#include "platform/ui/controller/view_controller.h"
#include "platform/ui/touch/touch_injection.h"
#include "uikit/OverlayWindow/ZANOverlayWindow.h"
#include "uikit/HUD/ZANHUDManager.h"
#include "uikit/HUD/ZANHUDMessageViewDefault.h"
#include "uikit/HUD/tests/HUDTestSupport.h"

using hud_test::turn;

namespace {

// What one scenario builds up: the log that completion and action handlers append to in the order
// they run, and the suspension tokens under the names the steps give them, so a later step can
// resume them.
struct Scenario {
  std::vector<std::string> log;
  std::map<std::string, std::shared_ptr<ZANHUDSuspensionToken>> tokens;
};

using Act = std::function<void(Scenario&)>;

// Makes a message whose text is its name, so onScreen can report it. Its completion logs the name
// plus ":yes" or ":no", and each action logs the name, a dot and the action's title. The lambdas
// hold s by reference, so s must outlive every handler the manager may still run.
std::shared_ptr<ZANHUDMessage> namedMessage(Scenario& s, const std::string& name, std::optional<std::string> category,
                                            double duration, std::vector<std::string> actions) {
  auto message = ZANHUDMessage::messageWithText(name);
  message->setCategory(std::move(category));
  message->setDuration(duration);
  message->setCompletionHandler([&s, name](bool user) { s.log.push_back(name + (user ? ":yes" : ":no")); });
  std::vector<std::shared_ptr<ZANHUDMessageAction>> made;
  for (const auto& title : actions) {
    auto action = std::make_shared<ZANHUDMessageAction>();
    action->setTitle(title);
    action->setHandler([&s, name, title] { s.log.push_back(name + "." + title); });
    made.push_back(action);
  }
  message->setActions(made);
  return message;
}

// Two turns: the manager's block, then the handlers it queued.
void settle() {
  turn();
  turn();
}

// Each act below makes one manager call and then settles, so when the step is checked the call has
// reached the main thread and any handler it released has logged.
Act show(std::string name, std::optional<std::string> category = std::nullopt, double duration = 4,
         std::vector<std::string> actions = {}) {
  return [=](Scenario& s) {
    ZANHUDManager::showMessage(namedMessage(s, name, category, duration, actions));
    settle();
  };
}
Act suspend(std::string token, std::string category) {
  return [=](Scenario& s) {
    s.tokens[token] = ZANHUDManager::suspendMessagesWithCategory(category);
    settle();
  };
}
Act suspendAll(std::string token) {
  return [=](Scenario& s) {
    s.tokens[token] = ZANHUDManager::suspendAllMessages();
    settle();
  };
}
// An unknown token name throws from map::at. Resuming the same token twice is allowed, as
// SuspendAndResumeWithTokens does with t1.
Act resume(std::string token) {
  return [=](Scenario& s) {
    ZANHUDManager::resumeMessagesWithToken(s.tokens.at(token));
    settle();
  };
}
Act dismiss(std::optional<std::string> category) {
  return [=](Scenario&) {
    ZANHUDManager::dismissAndCallCompletionBlocksWithCategory(category);
    settle();
  };
}
// Only moves time on through the fixture's helper. Nothing is called on the manager, so only
// timers and fades change the screen.
Act wait(double seconds) {
  return [=](Scenario&) { hud_test::wait(seconds); };
}
// A tap on the shown message's button `index`, or on its text when `index` is negative.
Act tap(int index) {
  return [=](Scenario&) {
    // Only the default view exposes its label and buttons, so any other view type fails the
    // assertion and ends the step.
    auto view = std::dynamic_pointer_cast<ZANHUDMessageViewDefault>(ZANHUDManagerInternal::sharedInstance().currentHUD());
    ASSERT_TRUE(view);
    auto window = view->window();
    ASSERT_TRUE(window);
    const platform::ui::View& target =
        index < 0 ? static_cast<const platform::ui::View&>(*view->label()) : *view->buttons().at(static_cast<std::size_t>(index));
    // The target's bounds are converted into window coordinates (a null view), and the tap lands
    // at their centre.
    const auto where = target.convertRect(target.bounds(), nullptr).center();
    // The tap's timing comes from the manual clock, 0.01 seconds past now, so it runs on the same
    // clock that drives the timers.
    platform::ui::injectTouches(*window, platform::ui::TouchSequence::tap(where, hud_test::clock().now() + 0.01));
    settle();
  };
}

// The message on screen: its text, "going" while it fades out; "-" for none.
std::string onScreen() {
  const auto& view = ZANHUDManagerInternal::sharedInstance().currentHUD();
  if (!view) return "-";
  // A message with no text shows as "?". For "A" while it fades out, the result is "A going".
  return view->message()->text().value_or("?") + (view->isDismissing() ? " going" : "");
}

// One step: the act to run, then the expected onScreen string and the whole log so far, not just
// what this act added.
struct Step {
  Act act;
  std::string onScreen;
  std::vector<std::string> log;
};

struct ScenarioCase {
  const char* name;
  std::vector<Step> steps;
};

// The scenario outlives the test body: the fixture's tear-down ends what is left, and its handlers
// still write to the log.
class ZANHUDManagerScenarioTest : public hud_test::HUDTest, public ::testing::WithParamInterface<ScenarioCase> {
 protected:
  Scenario s;
};

TEST_P(ZANHUDManagerScenarioTest, RunsAsTheQueueRulesSay) {
  // Steps are numbered from one, so a failing expectation names the step it came after.
  int number = 0;
  for (const auto& step : GetParam().steps) {
    ++number;
    step.act(s);
    EXPECT_EQ(onScreen(), step.onScreen) << "after step " << number;
    EXPECT_EQ(s.log, step.log) << "after step " << number;
  }
  // Whatever the scenario left suspended is resumed for the next one.
  for (auto& [name, token] : s.tokens) ZANHUDManager::resumeMessagesWithToken(token);
  // Lets the handlers released by these resumes run before tear-down.
  settle();
}

// The empty log, for steps before any handler has run.
const std::vector<std::string> none;

// Read each row as act, expected screen, expected log. In TwoCategoriesWaitForEachOther, B waits:
// A keeps its 4 seconds, is fading by 4.25, and B is up 0.2 seconds later. In
// TheSameCategoryThreeTimesDuringAFade, A2 starts A1's fade, and A2 is itself ended unshown when
// A3 arrives. In SuspendAndResumeWithTokens, A stays queued after t1 is resumed twice and only
// comes once t2 is resumed too.
INSTANTIATE_TEST_SUITE_P(
    Queue, ZANHUDManagerScenarioTest,
    ::testing::Values(
        ScenarioCase{"TwoUncategorisedMessages",
                     {{show("A"), "A", none},
                      {show("B"), "A going", {"A:no"}},
                      {wait(0.3), "B", {"A:no"}},
                      {wait(4.5), "-", {"A:no", "B:no"}}}},
        ScenarioCase{"TwoCategoriesWaitForEachOther",
                     {{show("A", "a"), "A", none},
                      {show("B", "b"), "A", none},
                      {wait(4.0), "A", none},
                      {wait(0.25), "A going", {"A:no"}},
                      {wait(0.2), "B", {"A:no"}}}},
        ScenarioCase{"TheSameCategoryThreeTimesDuringAFade",
                     {{show("A1", "a"), "A1", none},
                      {wait(0.5), "A1", none},
                      {show("A2", "a"), "A1 going", {"A1:no"}},
                      {show("A3", "a"), "A1 going", {"A1:no", "A2:no"}},
                      {wait(0.3), "A3", {"A1:no", "A2:no"}}}},
        ScenarioCase{"SuspendAndResumeWithTokens",
                     {{suspend("t1", "a"), "-", none},
                      {suspend("t2", "a"), "-", none},
                      {show("A", "a"), "-", none},
                      {show("B", "b"), "B", none},
                      {resume("t1"), "B", none},
                      {resume("t1"), "B", none},
                      {wait(1), "B", none},
                      {resume("t2"), "B", none},
                      {wait(4.0), "A", {"B:no"}}}},
        ScenarioCase{"SuspendAllHoldsBackButAnUncategorisedMessageStillClearsTheQueue",
                     {{show("A"), "A", none},
                      {suspendAll("all"), "A", none},
                      {show("B", "b"), "A", none},
                      {wait(4.5), "-", {"A:no"}},
                      {show("C"), "-", {"A:no", "B:no"}},
                      {resume("all"), "C", {"A:no", "B:no"}}}},
        ScenarioCase{"DismissingEveryCategoryEndsTheShownAndTheQueued",
                     {{show("A", "a"), "A", none},
                      {show("B", "b"), "A", none},
                      {show("C", "c"), "A", none},
                      {dismiss("b"), "A", {"B:no"}},
                      {dismiss("x"), "A", {"B:no"}},
                      {dismiss(std::nullopt), "A going", {"B:no", "A:no", "C:no"}},
                      {wait(0.3), "-", {"B:no", "A:no", "C:no"}}}},
        ScenarioCase{"ADurationOfZeroEndsAsSoonAsTheMessageIsIn",
                     {{show("A", std::nullopt, 0), "A", none},
                      {wait(0.2), "A going", {"A:no"}},
                      {wait(0.2), "-", {"A:no"}}}},
        ScenarioCase{"ATapThenTheTimerRunsTheHandlerAndTheCompletionOnce",
                     // The tap lands just before the timer, which fires while the message fades out.
                     {{show("A", std::nullopt, 1, {"View"}), "A", none},
                      {wait(1.05), "A", none},
                      {tap(0), "A going", {"A.View", "A:yes"}},
                      {wait(2), "-", {"A.View", "A:yes"}}}},
        ScenarioCase{"ATapOnTheTextEndsTheMessageWithoutAction",
                     {{show("A", std::nullopt, 4, {"View"}), "A", none},
                      {wait(0.3), "A", none},
                      {tap(-1), "A going", {"A:yes"}},
                      {wait(0.3), "-", {"A:yes"}}}}),
    [](const auto& info) { return std::string(info.param.name); });

class ZANHUDManagerTest : public hud_test::HUDTest {
 protected:
  Scenario s;
};

// The object is changed after showMessage but before the main thread runs, yet the old text shows,
// so the manager works from a copy taken at the call. The null message that follows adds nothing
// to the screen.
TEST_F(ZANHUDManagerTest, TheQueuedCopyKeepsWhatTheMessageWasWhenShown) {
  auto message = ZANHUDMessage::messageWithText("Note saved");
  ZANHUDManager::showMessage(message);
  message->setText("Changed");
  ZANHUDManager::showMessage(nullptr);
  settle();
  EXPECT_EQ(onScreen(), "Note saved");
}

// The three calls are made off the main thread and reach it only on settle. B shows because the
// suspension already holds category a when A arrives, which needs the calls to keep their order.
// After the resume, 4.6 seconds cover B's duration and fade before A shows.
TEST_F(ZANHUDManagerTest, CallsFromAnotherThreadKeepTheirOrder) {
  std::thread caller([&] {
    s.tokens["t"] = ZANHUDManager::suspendMessagesWithCategory("a");
    ZANHUDManager::showMessage(namedMessage(s, "A", "a", 4, {}));
    ZANHUDManager::showMessage(namedMessage(s, "B", "b", 4, {}));
  });
  caller.join();
  settle();
  EXPECT_EQ(onScreen(), "B");
  ASSERT_EQ(ZANHUDManagerInternal::sharedInstance().pendingMessages().size(), 1u);
  ZANHUDManager::resumeMessagesWithToken(s.tokens["t"]);
  hud_test::wait(4.6);
  EXPECT_EQ(onScreen(), "A");
}

// With the fixture's window hidden there is nowhere to put the overlay. Each completion runs with
// false and the manager ends idle. The second settle gives B, queued behind A, its turn.
TEST_F(ZANHUDManagerTest, AMessageWithNoWindowStillRunsItsCompletion) {
  window->setHidden(true);  // no key window any more
  ZANHUDManager::showMessage(namedMessage(s, "A", std::nullopt, 4, {"View"}));
  ZANHUDManager::showMessage(namedMessage(s, "B", "b", 4, {}));
  settle();
  settle();
  EXPECT_EQ(s.log, (std::vector<std::string>{"A:no", "B:no"}));
  EXPECT_EQ(onScreen(), "-");
  EXPECT_FALSE(ZANHUDManagerInternal::sharedInstance().showingMessage());
  // With a window again, the next message shows.
  window->makeKeyAndVisible();
  ZANHUDManager::showMessage(namedMessage(s, "C", std::nullopt, 4, {}));
  settle();
  EXPECT_EQ(onScreen(), "C");
}

// Under the screen reader, a message without actions is only announced. There is one announcement
// carrying the accessibility label, the view's elements are hidden from the reader, and the usual
// 4-second timer still ends the message.
TEST_F(ZANHUDManagerTest, ATransientMessageIsAnnouncedAndItsElementsHidden) {
  platform::ui::AccessibilityBus::shared().setVoiceOverRunning(true);
  auto message = ZANHUDMessage::messageWithText("Note saved");
  message->setAccessibilityLabel("Your note was saved");
  ZANHUDManager::showMessage(message);
  settle();
  hud_test::wait(0.3);
  const auto posted = platform::ui::AccessibilityBus::shared().posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].notification, platform::ui::AccessibilityNotification::Announcement);
  EXPECT_EQ(std::get<std::string>(posted[0].argument), "Your note was saved");
  EXPECT_TRUE(ZANHUDManagerInternal::sharedInstance().currentHUD()->accessibilityElementsHidden());
  hud_test::wait(4.2);
  EXPECT_EQ(onScreen(), "-");  // it had a timer
}

// With actions, the one-second duration is not kept: after 12 seconds the message is still up. The
// reader was sent a layout change pointing at the view.
TEST_F(ZANHUDManagerTest, WithTheScreenReaderAMessageWithActionsWaitsAndTakesTheFocus) {
  platform::ui::AccessibilityBus::shared().setVoiceOverRunning(true);
  ZANHUDManager::showMessage(namedMessage(s, "A", std::nullopt, 1, {"View"}));
  settle();
  hud_test::wait(12);
  EXPECT_EQ(onScreen(), "A");
  auto posted = platform::ui::AccessibilityBus::shared().posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].notification, platform::ui::AccessibilityNotification::LayoutChanged);
  EXPECT_EQ(std::get<std::shared_ptr<platform::ui::Accessible>>(posted[0].argument),
            ZANHUDManagerInternal::sharedInstance().currentHUD());

  // The escape gesture ends it as the user's doing; the screen reader is told the layout changed.
  EXPECT_TRUE(ZANHUDManagerInternal::sharedInstance().overlayView()->accessibilityPerformEscape());
  hud_test::wait(0.3);
  EXPECT_EQ(s.log, (std::vector<std::string>{"A:yes"}));
  posted = platform::ui::AccessibilityBus::shared().posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[1].notification, platform::ui::AccessibilityNotification::LayoutChanged);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(posted[1].argument));
  // A second escape returns false, since no message is left for the overlay to end.
  EXPECT_FALSE(ZANHUDManagerInternal::sharedInstance().overlayView()->accessibilityPerformEscape());
}

// While a message is up, the overlay fills the key window's bounds and is modal to the reader.
// Once the message is gone, the overlay is removed and hidden.
TEST_F(ZANHUDManagerTest, TheOverlayIsInTheKeyWindowOnlyWhileAMessageIsUp) {
  const auto& overlay = ZANHUDManagerInternal::sharedInstance().overlayView();
  EXPECT_FALSE(overlay->superview());
  ZANHUDManager::showMessage(ZANHUDMessage::messageWithText("x"));
  settle();
  EXPECT_EQ(overlay->superview(), window);
  EXPECT_FALSE(overlay->isHidden());
  EXPECT_TRUE(overlay->accessibilityViewIsModal());
  EXPECT_EQ(overlay->frame(), window->bounds());
  hud_test::wait(4.5);
  EXPECT_FALSE(overlay->superview());
  EXPECT_TRUE(overlay->isHidden());
}

// With a controller presented over the root, the overlay goes into the presented controller's view
// rather than into the window.
TEST_F(ZANHUDManagerTest, TheOverlayLiesOverTheTopMostPresentedControllersView) {
  auto root = std::make_shared<platform::ui::ViewController>();
  auto sheet = std::make_shared<platform::ui::ViewController>();
  window->setRootViewController(root);
  ASSERT_TRUE(root->presentViewController(sheet, false));
  settle();
  ASSERT_EQ(root->presentedViewController(), sheet);
  ZANHUDManager::showMessage(ZANHUDMessage::messageWithText("x"));
  settle();
  const auto& overlay = ZANHUDManagerInternal::sharedInstance().overlayView();
  EXPECT_EQ(overlay->superview(), sheet->view());
  EXPECT_EQ(overlay->frame(), sheet->view()->bounds());
  EXPECT_EQ(overlay->autoresizingMask(), 18u);
  hud_test::wait(4.5);
  EXPECT_FALSE(overlay->superview());
  window->setRootViewController(nullptr);
}

// When an overlay window is visible, the manager's overlay is handed to it instead of to the key
// window, and it leaves that window's list when the message ends.
TEST_F(ZANHUDManagerTest, AnOverlayWindowHostsTheOverlayAtTheNormalLevel) {
  auto overlayWindow = ZANOverlayWindow::make();
  overlayWindow->setHidden(false);
  const auto& overlay = ZANHUDManagerInternal::sharedInstance().overlayView();
  ZANHUDManager::showMessage(ZANHUDMessage::messageWithText("x"));
  settle();
  ASSERT_EQ(overlayWindow->overlays().size(), 1u);
  EXPECT_EQ(overlayWindow->overlays()[0], overlay);
  EXPECT_FALSE(overlayWindow->overlayView()->isHidden());
  hud_test::wait(4.5);
  EXPECT_TRUE(overlayWindow->overlays().empty());
  EXPECT_TRUE(overlayWindow->overlayView()->isHidden());
  overlayWindow->setHidden(true);
}

TEST_F(ZANHUDManagerTest, TheBottomOffsetIsForTheMainThreadOnly) {
  // Assertion failures throw while this is in scope, so the off-thread call can be caught on its
  // own thread and its message inspected.
  platform::ScopedThrowingAssertions throwing;
  std::string failure;
  std::thread caller([&] {
    try {
      ZANHUDManager::setBottomOffset(10);
    } catch (const platform::AssertionFailure& e) {
      failure = e.what();
    }
  });
  caller.join();
  EXPECT_NE(failure.find("Invalid parameter not satisfying"), std::string::npos) << failure;
  // The rejected call leaves the offset as it was.
  EXPECT_DOUBLE_EQ(ZANHUDManagerInternal::sharedInstance().overlayView()->bottomOffset(), 0);
}

TEST_F(ZANHUDManagerTest, TheBottomOffsetLiftsTheMessage) {
  ZANHUDManager::setBottomOffset(50);
  ZANHUDManager::showMessage(ZANHUDMessage::messageWithText("x"));
  settle();
  // Forces layout before measuring, so the view's frame reflects the 50-point offset.
  window->layoutIfNeeded();
  const auto& view = *ZANHUDManagerInternal::sharedInstance().currentHUD();
  EXPECT_DOUBLE_EQ(view.convertRect(view.bounds(), window.get()).maxY(), 667 - 50);
}

}  // namespace
