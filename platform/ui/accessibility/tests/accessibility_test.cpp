/*
 * Checks the shared accessibility bus and the accessibility answers of views. Notifications posted
 * through postAccessibilityNotification are recorded on AccessibilityBus::shared() in order, each
 * with its argument. The screen-reader flag notifies observers only when its value changes. Views
 * answer as element containers, report frames from their place on the screen, and tell an unset
 * property from an empty one. Because the bus is one shared object, every test starts and ends
 * with its record cleared and the flag off.
 */
#include <gtest/gtest.h>

#include "platform/base/notification_center.h"
#include "platform/ui/accessibility/accessibility.h"
#include "platform/ui/view/view.h"
#include "platform/ui/window/window.h"

namespace platform::ui {
namespace {

class AccessibilityTest : public ::testing::Test {
 protected:
  // Clears the recorded notifications and turns the flag off, so one test's posts or flag state
  // never reach the next test.
  void SetUp() override {
    AccessibilityBus::shared().clear();
    AccessibilityBus::shared().setVoiceOverRunning(false);
  }
  // Runs the same reset after each test, so code run after this suite also finds an empty bus with
  // the flag off.
  void TearDown() override { SetUp(); }
};

// Each recorded argument is a variant: the element pointer, a string, or std::monostate when the
// notification was posted without an argument.
TEST_F(AccessibilityTest, NotificationsAreRecordedInOrderWithTheirArguments) {
  auto element = std::make_shared<View>();
  postAccessibilityNotification(AccessibilityNotification::ScreenChanged, element);
  postAccessibilityNotification(AccessibilityNotification::Announcement, std::string("Note saved"));
  postAccessibilityNotification(AccessibilityNotification::LayoutChanged);
  postAccessibilityNotification(AccessibilityNotification::PageScrolled, std::string("Page 2 of 3"));

  auto posted = AccessibilityBus::shared().posted();
  ASSERT_EQ(posted.size(), 4u);
  EXPECT_EQ(posted[0].notification, AccessibilityNotification::ScreenChanged);
  EXPECT_EQ(std::get<std::shared_ptr<Accessible>>(posted[0].argument), element);
  EXPECT_EQ(posted[1].notification, AccessibilityNotification::Announcement);
  EXPECT_EQ(std::get<std::string>(posted[1].argument), "Note saved");
  EXPECT_EQ(posted[2].notification, AccessibilityNotification::LayoutChanged);
  // A post without an argument records monostate, not an empty string, so a reader can tell the
  // two apart.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(posted[2].argument));
  EXPECT_EQ(std::get<std::string>(posted[3].argument), "Page 2 of 3");

  // clear() drops everything recorded so far, leaving posted() empty.
  AccessibilityBus::shared().clear();
  EXPECT_TRUE(AccessibilityBus::shared().posted().empty());
}

TEST_F(AccessibilityTest, TheScreenReaderFlagAnnouncesOnlyChanges) {
  int changes = 0;
  auto token = NotificationCenter::defaultCenter().addObserver(
      kAccessibilityVoiceOverStatusDidChangeNotification, nullptr, nullptr, [&](const Notification&) {
        ++changes;
        // The flag already holds its new value when observers are called.
        EXPECT_TRUE(isVoiceOverRunning());  // observers read the new state
      });
  AccessibilityBus::shared().setVoiceOverRunning(true);
  // Setting the value it already has posts nothing, so the count stays at 1.
  AccessibilityBus::shared().setVoiceOverRunning(true);
  // Removed before the test returns, because TearDown sets the flag back to false; that change
  // would call this lambda after the local `changes` it captures has gone.
  NotificationCenter::defaultCenter().removeObserver(token);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(isVoiceOverRunning());
}

TEST_F(AccessibilityTest, ContainersAnswerFromTheirElements) {
  auto container = std::make_shared<View>();
  auto first = std::make_shared<AccessibilityElement>(container);
  auto second = std::make_shared<AccessibilityElement>(container);
  // Made with the container but never listed in it, so the container gives no index for it.
  AccessibilityElement stranger(container);
  EXPECT_EQ(container->accessibilityElementCount(), 0u);
  // An index past the end answers null instead of failing.
  EXPECT_EQ(container->accessibilityElement(0), nullptr);

  container->setAccessibilityElements(std::vector<std::shared_ptr<Accessible>>{first, second});
  EXPECT_EQ(container->accessibilityElementCount(), 2u);
  EXPECT_EQ(container->accessibilityElement(1), second);
  EXPECT_EQ(container->accessibilityElement(2), nullptr);
  EXPECT_EQ(container->indexOfAccessibilityElement(*second), 1u);
  EXPECT_EQ(container->indexOfAccessibilityElement(stranger), std::nullopt);
  EXPECT_TRUE(first->isAccessibilityElement());
  // A view that holds elements is not itself an element.
  EXPECT_FALSE(container->isAccessibilityElement());
  EXPECT_EQ(first->accessibilityContainer(), container);
}

TEST_F(AccessibilityTest, AViewsFrameIsWhereItIsOnTheScreenUnlessSet) {
  // The window sits at y 100 and the view at (10, 10) inside it, so its screen frame is (10, 110,
  // 50, 20) and its activation point is its centre, (10 + 25, 110 + 10) = (35, 120).
  auto window = std::make_shared<Window>(Rect{0, 100, 320, 200});
  auto view = std::make_shared<View>(Rect{10, 10, 50, 20});
  window->addSubview(view);
  EXPECT_EQ(view->accessibilityFrame(), (Rect{10, 110, 50, 20}));
  EXPECT_EQ(view->accessibilityActivationPoint(), (Point{35, 120}));
  // A point that has been set replaces the computed centre; a frame that has been set does the
  // same for the frame.
  view->setAccessibilityActivationPoint(Point{1, 2});
  EXPECT_EQ(view->accessibilityActivationPoint(), (Point{1, 2}));
  view->setAccessibilityFrame(Rect{0, 0, 1, 1});
  EXPECT_EQ(view->accessibilityFrame(), (Rect{0, 0, 1, 1}));
}

TEST_F(AccessibilityTest, PropertiesTellUnsetFromEmptyAndActionsRun) {
  View view;
  // Unset gives nullopt, while a label set to "" gives an empty string.
  EXPECT_EQ(view.accessibilityLabel(), std::nullopt);
  view.setAccessibilityLabel("");
  EXPECT_EQ(view.accessibilityLabel(), std::string());
  // Traits are bit flags combined with |, and tested with &.
  view.setAccessibilityTraits(kAccessibilityTraitButton | kAccessibilityTraitSelected);
  EXPECT_TRUE(view.accessibilityTraits() & kAccessibilityTraitSelected);
  // Without overrides or actions, escape and activate both answer false.
  EXPECT_FALSE(view.accessibilityPerformEscape());
  EXPECT_FALSE(view.accessibilityActivate());

  int ran = 0;
  // Each custom action pairs a name with a handler; calling the handler runs the closure and
  // returns its result.
  view.setAccessibilityCustomActions({{"Delete", [&] { ++ran; return true; }}});
  auto actions = view.accessibilityCustomActions();
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].name, "Delete");
  EXPECT_TRUE(actions[0].handler());
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace platform::ui
