// The scroll-view keyboard manager: insets and scrolling that follow the keyboard watcher, one
// update per pass of the main run loop, and what it gives back.
#include <gtest/gtest.h>

#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/keyboard/keyboard.h"
#include "platform/ui/window/screen.h"
#include "platform/ui/window/window.h"
#include "uikit/Core/Keyboard/ZANScrollViewKeyboardManager.h"

using platform::ui::EdgeInsets;
using platform::ui::KeyboardTransition;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::ScrollView;
using platform::ui::View;

namespace {

class TargetDelegate : public ZANScrollViewKeyboardManagerDelegate {
 public:
  std::optional<std::shared_ptr<View>> keyboardManagerTargetViewForScrollView(ScrollView&) override { return target; }
  std::optional<double> keyboardManagerTargetViewPaddingForScrollView(ScrollView&) override { return 8; }
  std::shared_ptr<View> target;
};

class ZANScrollViewKeyboardManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Animations run on a manually driven clock during each test; TearDown advances it and then
    // goes back to real time.
    platform::ui::AnimationClock::shared().useManualTime(1000);
    screen = platform::ui::Screen::main().bounds();
    window = std::make_shared<platform::ui::Window>(screen);
    window->makeKeyAndVisible();
    scroll = std::make_shared<ScrollView>(screen);
    // Content 3000 tall leaves room for every offset the tests expect.
    scroll->setContentSize({screen.width(), 3000});
    window->addSubview(scroll);
  }
  void TearDown() override {
    // The shared watcher outlives each test, so every test ends with the keyboard hidden for the
    // next one.
    hide();
    platform::ui::AnimationClock::shared().advance(1);
    platform::ui::AnimationClock::shared().useRealTime();
  }
  // The platform's notification; the shared watcher posts its own, which the manager follows.
  void post(const char* name, double height) {
    // The end frame is a full-width strip of `height` at the bottom of the screen.
    platform::ui::postKeyboardNotification(
        name, KeyboardTransition{Rect{}, {0, screen.maxY() - height, screen.width(), height}, 0.25, 7});
  }
  void show(double height) { post(platform::ui::kKeyboardWillShowNotification, height); }
  // A hide counts as a hide whatever its frame says, so 216 serves for any shown height.
  void hide() { post(platform::ui::kKeyboardWillHideNotification, 216); }
  // Turns the main loop until the main queue has run what was scheduled before now.
  void nextPass() {
    // Updates are scheduled on the main queue, so once a marker queued after them has run, they
    // have run too.
    bool reached = false;
    platform::MainQueue::instance()->async([&] { reached = true; });
    ASSERT_TRUE(platform::runMainLoopUntil([&] { return reached; }));
  }
  std::shared_ptr<ZANScrollViewKeyboardManager> manage(std::shared_ptr<TargetDelegate> delegate = nullptr) {
    // The scroll view holds the manager; the returned pointer is one more owner, kept for the
    // test's checks.
    zan_startHandlingKeyboardEventsWithDelegate(scroll, delegate);
    return zan_keyboardManager(*scroll);
  }

  Rect screen;
  std::shared_ptr<platform::ui::Window> window;
  std::shared_ptr<ScrollView> scroll;
};

TEST_F(ZANScrollViewKeyboardManagerTest, TheKeyboardAddsItsOverlapToTheInsetsAndTakesItBackWhenItLeaves) {
  auto manager = manage();
  scroll->setContentInset({5, 0, 10, 0});
  show(216);
  EXPECT_EQ(scroll->contentInset().bottom, 10);  // nothing before the next pass
  nextPass();
  // Example: the bottom inset of 10 plus the 216 overlap gives 226. The indicator inset starts at
  // 0 and becomes 216, and the top inset of 5 is untouched.
  EXPECT_EQ(scroll->contentInset(), (EdgeInsets{5, 0, 226, 0}));
  EXPECT_EQ(scroll->scrollIndicatorInsets().bottom, 216);
  EXPECT_EQ(scroll->contentOffset().y, 216);  // without a target it scrolls by the new inset
  EXPECT_EQ(manager->insetBottomDelta(), 216);

  hide();
  nextPass();
  // Hiding takes exactly 216 off each inset and scrolls back by the 216 that was scrolled.
  EXPECT_EQ(scroll->contentInset(), (EdgeInsets{5, 0, 10, 0}));
  EXPECT_EQ(scroll->scrollIndicatorInsets().bottom, 0);
  EXPECT_EQ(scroll->contentOffset().y, 0);
  EXPECT_EQ(manager->insetBottomDelta(), 0);
  EXPECT_EQ(manager->contentOffsetYDelta(), 0);
}

TEST_F(ZANScrollViewKeyboardManagerTest, ABurstOfNotificationsInOnePassMakesOneChangeFromTheLast) {
  auto manager = manage();
  // Three requests come in one pass, and only the last, 250 tall, is applied.
  post(platform::ui::kKeyboardWillChangeFrameNotification, 200);
  show(216);
  post(platform::ui::kKeyboardWillChangeFrameNotification, 250);
  nextPass();
  EXPECT_EQ(scroll->contentInset().bottom, 250);
  EXPECT_EQ(scroll->contentOffset().y, 250);
}

TEST_F(ZANScrollViewKeyboardManagerTest, ShowingTwiceChangesTheInsetsOnlyByTheDifference) {
  auto manager = manage();
  show(216);
  nextPass();
  // The second show adds only 44 to the insets and scrolls 44 more.
  show(260);
  nextPass();
  EXPECT_EQ(scroll->contentInset().bottom, 260);
  EXPECT_EQ(scroll->scrollIndicatorInsets().bottom, 260);
  EXPECT_EQ(scroll->contentOffset().y, 260);
  hide();
  nextPass();
  EXPECT_EQ(scroll->contentInset().bottom, 0);
  EXPECT_EQ(scroll->contentOffset().y, 0);
}

TEST_F(ZANScrollViewKeyboardManagerTest, AfterTheUserScrollsHidingRestoresTheInsetsButNotTheOffset) {
  auto manager = manage();
  show(216);
  nextPass();
  // The manager last set offset 216, so 700 counts as the user's scrolling. It is kept while the
  // insets are restored.
  scroll->setContentOffset({0, 700});
  hide();
  nextPass();
  EXPECT_EQ(scroll->contentInset().bottom, 0);
  EXPECT_EQ(scroll->contentOffset().y, 700);
}

TEST_F(ZANScrollViewKeyboardManagerTest, ATargetNearTheBottomEndsThePaddingAboveTheKeyboard) {
  auto delegate = std::make_shared<TargetDelegate>();
  // The target's bottom is 20 points above the screen's bottom, so a 216 keyboard covers it. The
  // manager scrolls 204 so that it ends 8 points above the keyboard.
  delegate->target = std::make_shared<View>(Rect{20, screen.maxY() - 60, 100, 40});
  scroll->addSubview(delegate->target);
  auto manager = manage(delegate);
  show(216);
  nextPass();
  const Rect onScreen = delegate->target->convertRect(delegate->target->bounds(), nullptr);
  EXPECT_DOUBLE_EQ(onScreen.maxY(), screen.maxY() - 216 - 8);

  // A target taller than the room left shows its top at the visible top.
  delegate->target->setFrame({20, 1000, 100, 600});
  show(230);
  nextPass();
  EXPECT_DOUBLE_EQ(delegate->target->convertRect(delegate->target->bounds(), nullptr).minY(), 0);
}

TEST_F(ZANScrollViewKeyboardManagerTest, AScrollViewAboveTheKeyboardGetsNoInsetAndNoScrolling) {
  // The scroll view ends at y 200, above the keyboard, so the overlap is empty. With no overlap
  // there is no inset, and the target is not scrolled.
  scroll->setFrame({0, 0, screen.width(), 200});
  auto delegate = std::make_shared<TargetDelegate>();
  delegate->target = std::make_shared<View>(Rect{0, 150, 100, 40});
  scroll->addSubview(delegate->target);
  auto manager = manage(delegate);
  show(216);
  nextPass();
  EXPECT_EQ(scroll->contentInset().bottom, 0);
  EXPECT_EQ(scroll->contentOffset().y, 0);
}

TEST_F(ZANScrollViewKeyboardManagerTest, AScrollViewInNoWindowIsLeftAlone) {
  // Outside any window, the delayed update returns before touching the scroll view.
  scroll->removeFromSuperview();
  auto manager = manage();
  show(216);
  nextPass();
  EXPECT_EQ(scroll->contentInset().bottom, 0);
  EXPECT_EQ(scroll->contentOffset().y, 0);
}

TEST_F(ZANScrollViewKeyboardManagerTest, StoppingGivesBackWhatTheManagerAdded) {
  // The manager is not kept here, so clearing the association destroys it and its destructor
  // restores the scroll view.
  manage();
  show(216);
  nextPass();
  zan_stopHandlingKeyboardEvents(*scroll);
  EXPECT_FALSE(zan_keyboardManager(*scroll));
  EXPECT_EQ(scroll->contentInset().bottom, 0);
  EXPECT_EQ(scroll->contentOffset().y, 0);
  // Nothing follows the keyboard any more.
  show(216);
  nextPass();
  EXPECT_EQ(scroll->contentInset().bottom, 0);
}

}  // namespace
