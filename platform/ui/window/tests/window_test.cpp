/*
 * Tests windows, the key window, the window list, Interface's settings and notifications, and the
 * screen's fixed space. The fixture clears the three settings, drops any screen override, restores
 * the fixed space and resets Interface before and after each test. Every test therefore starts on
 * the default 375 x 667 portrait phone at scale 2. PostedNames records each post in order with its
 * user-info, so a test can check the order of will and did posts and what they carry.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/device.h"
#include "platform/base/notification_center.h"
#include "platform/ui/controller/view_controller.h"
#include "platform/ui/window/screen.h"
#include "platform/ui/window/window.h"

namespace platform::ui {
namespace {

// Records the names posted on the default centre while alive.
class PostedNames {
 public:
  // An empty name with no object listens to every post on the default centre; names and infos grow
  // together, so index i of each belongs to the same post.
  PostedNames() {
    token_ = NotificationCenter::defaultCenter().addObserver("", nullptr, nullptr, [this](const Notification& n) {
      names.push_back(n.name);
      infos.push_back(n.userInfo);
    });
  }
  // Removing the observer here keeps the callback from reaching this object after it goes.
  ~PostedNames() { NotificationCenter::defaultCenter().removeObserver(token_); }
  std::vector<std::string> names;
  std::vector<InfoDictionary> infos;

 private:
  // Kept so the destructor removes exactly this observer.
  NotificationCenter::ObserverToken token_;
};

class InterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  // Static so SetUp and TearDown share it; Interface::reset comes last because it rereads the
  // settings just cleared.
  static void reset() {
    ::unsetenv("VELL_DEVICE_IDIOM");
    ::unsetenv("VELL_INTERFACE_ORIENTATION");
    ::unsetenv("VELL_STATUS_BAR_HIDDEN");
    setMainScreenOverride(std::nullopt);
    Screen::main().setHasFixedCoordinateSpace(true);
    Interface::shared().reset();
  }
};

TEST_F(InterfaceTest, WindowsStartHiddenAndOneIsKeyAtATime) {
  auto a = std::make_shared<Window>();
  auto b = std::make_shared<Window>();
  EXPECT_TRUE(a->isHidden());
  // A window made without a frame takes the screen's bounds in the current orientation.
  EXPECT_EQ(a->frame(), Screen::main().bounds());

  // Recording starts after both windows exist. The expected list then traces a shown and made key;
  // b shown, a resigning and b made key; hiding b resigning it and then posting hidden.
  PostedNames posted;
  a->makeKeyAndVisible();
  EXPECT_FALSE(a->isHidden());
  EXPECT_EQ(keyWindow(), a);
  b->makeKeyAndVisible();
  EXPECT_EQ(keyWindow(), b);
  EXPECT_FALSE(a->isKeyWindow());
  b->setHidden(true);
  EXPECT_EQ(keyWindow(), nullptr);
  EXPECT_EQ(posted.names,
            (std::vector<std::string>{kWindowDidBecomeVisibleNotification, kWindowDidBecomeKeyNotification,
                                      kWindowDidBecomeVisibleNotification, kWindowDidResignKeyNotification,
                                      kWindowDidBecomeKeyNotification, kWindowDidResignKeyNotification,
                                      kWindowDidBecomeHiddenNotification}));
}

TEST_F(InterfaceTest, TheApplicationListsLiveWindowsBackToFrontByLevel) {
  auto alert = std::make_shared<Window>();
  alert->setWindowLevel(kWindowLevelAlert);
  auto normal = std::make_shared<Window>();
  auto later = std::make_shared<Window>();
  // Ordered by level, with creation order kept within a level: the alert window, though made
  // first, comes last.
  EXPECT_EQ(applicationWindows(), (std::vector<std::shared_ptr<Window>>{normal, later, alert}));
  later->makeKeyAndVisible();
  // Dropping the only reference destroys the key window, whose destructor takes it off the list
  // and clears the key slot.
  later.reset();
  EXPECT_EQ(applicationWindows(), (std::vector<std::shared_ptr<Window>>{normal, alert}));
  EXPECT_EQ(keyWindow(), nullptr);

  auto controller = std::make_shared<ViewController>();
  normal->setRootViewController(controller);
  EXPECT_EQ(normal->rootViewController(), controller);
}

// A portrait phone: 375 x 667 points, native pixels doubled, a 20-deep band across the top,
// compact across and regular in height.
TEST_F(InterfaceTest, PhoneDefaults) {
  EXPECT_EQ(Screen::main().bounds(), (Rect{0, 0, 375, 667}));
  EXPECT_EQ(Screen::main().scale(), 2);
  EXPECT_EQ(Screen::main().nativeBounds(), (Rect{0, 0, 750, 1334}));
  EXPECT_EQ(Interface::shared().statusBarFrame(), (Rect{0, 0, 375, 20}));
  EXPECT_EQ(Interface::shared().idiom(), UserInterfaceIdiom::Phone);
  TraitCollection traits = Screen::main().traitCollection();
  EXPECT_EQ(traits.horizontalSizeClass, UserInterfaceSizeClass::Compact);
  EXPECT_EQ(traits.verticalSizeClass, UserInterfaceSizeClass::Regular);
  EXPECT_EQ(traits.displayScale, 2);
}

TEST_F(InterfaceTest, SettingsChooseIdiomOrientationAndStatusBar) {
  ::setenv("VELL_DEVICE_IDIOM", "pad", 1);
  ::setenv("VELL_INTERFACE_ORIENTATION", "landscape-left", 1);
  ::setenv("VELL_STATUS_BAR_HIDDEN", "1", 1);
  // The override applies at once because Screen reads the metrics on each call; Interface::reset
  // then rereads the settings set above.
  setMainScreenOverride(ScreenMetrics{768, 1024, 2});
  Interface::shared().reset();
  EXPECT_EQ(Interface::shared().idiom(), UserInterfaceIdiom::Pad);
  EXPECT_EQ(Interface::shared().statusBarOrientation(), InterfaceOrientation::LandscapeLeft);
  // A landscape-left interface starts the device in landscape right.
  EXPECT_EQ(Interface::shared().deviceOrientation(), DeviceOrientation::LandscapeRight);
  EXPECT_EQ(Interface::shared().statusBarFrame(), Rect::zero());
  // A pad stays regular in height even in landscape, unlike a phone.
  EXPECT_EQ(Screen::main().bounds(), (Rect{0, 0, 1024, 768}));
  EXPECT_EQ(Screen::main().traitCollection().verticalSizeClass, UserInterfaceSizeClass::Regular);

  // Unknown values leave the defaults.
  ::setenv("VELL_DEVICE_IDIOM", "watch", 1);
  ::setenv("VELL_INTERFACE_ORIENTATION", "sideways", 1);
  Interface::shared().reset();
  EXPECT_EQ(Interface::shared().idiom(), UserInterfaceIdiom::Phone);
  EXPECT_EQ(Interface::shared().statusBarOrientation(), InterfaceOrientation::Portrait);
}

TEST_F(InterfaceTest, TurningTheStatusBarPostsWillAndDidWithTheirValues) {
  PostedNames posted;
  // Turning from portrait posts both will-changes first, carrying the new values (3 and the
  // 667-wide band). The did-changes follow with the old ones (1 and the 375-wide band).
  Interface::shared().setStatusBarOrientation(InterfaceOrientation::LandscapeRight);
  ASSERT_EQ(posted.names, (std::vector<std::string>{kApplicationWillChangeStatusBarOrientationNotification,
                                                    kApplicationWillChangeStatusBarFrameNotification,
                                                    kApplicationDidChangeStatusBarOrientationNotification,
                                                    kApplicationDidChangeStatusBarFrameNotification}));
  EXPECT_EQ(*infoValue<int>(posted.infos[0], kApplicationStatusBarOrientationUserInfoKey), 3);
  EXPECT_EQ(*infoValue<Rect>(posted.infos[1], kApplicationStatusBarFrameUserInfoKey), (Rect{0, 0, 667, 20}));
  EXPECT_EQ(*infoValue<int>(posted.infos[2], kApplicationStatusBarOrientationUserInfoKey), 1);
  EXPECT_EQ(*infoValue<Rect>(posted.infos[3], kApplicationStatusBarFrameUserInfoKey), (Rect{0, 0, 375, 20}));
  EXPECT_EQ(Screen::main().traitCollection().verticalSizeClass, UserInterfaceSizeClass::Compact);

  posted.names.clear();
  // A repeated orientation is no change, and the style setter never posts.
  Interface::shared().setStatusBarOrientation(InterfaceOrientation::LandscapeRight);
  Interface::shared().setStatusBarStyle(StatusBarStyle::LightContent);
  EXPECT_TRUE(posted.names.empty());
  // Hiding changes only the frame, so only the frame pair is posted.
  Interface::shared().setStatusBarHidden(true);
  EXPECT_EQ(posted.names, (std::vector<std::string>{kApplicationWillChangeStatusBarFrameNotification,
                                                    kApplicationDidChangeStatusBarFrameNotification}));
  // Face up has no interface orientation, yet its change still posts the device notification.
  Interface::shared().setDeviceOrientation(DeviceOrientation::FaceUp);
  EXPECT_EQ(posted.names.back(), kDeviceOrientationDidChangeNotification);
}

TEST_F(InterfaceTest, TheFixedSpaceStaysInPortrait) {
  struct Case {
    InterfaceOrientation orientation;
    Point screen;
    Point fixed;
  } cases[] = {
      {InterfaceOrientation::Portrait, {10, 20}, {10, 20}},
      {InterfaceOrientation::PortraitUpsideDown, {0, 0}, {375, 667}},
      {InterfaceOrientation::LandscapeRight, {0, 0}, {375, 0}},
      {InterfaceOrientation::LandscapeRight, {667, 375}, {0, 667}},
      {InterfaceOrientation::LandscapeLeft, {0, 0}, {0, 667}},
      {InterfaceOrientation::LandscapeLeft, {667, 0}, {0, 0}},
  };
  // Each case is checked both ways, so the two conversions must stay exact inverses; the
  // orientation's number is printed on failure. In landscape right the screen's origin maps to
  // fixed (375, 0), the device's top right.
  for (const Case& c : cases) {
    Interface::shared().setStatusBarOrientation(c.orientation);
    EXPECT_EQ(Screen::main().convertPointToFixed(c.screen), c.fixed) << static_cast<int>(c.orientation);
    EXPECT_EQ(Screen::main().convertPointFromFixed(c.fixed), c.screen) << static_cast<int>(c.orientation);
  }
  Interface::shared().setStatusBarOrientation(InterfaceOrientation::LandscapeLeft);
  // A keyboard along the bottom of a landscape screen lies along the fixed space's left side.
  EXPECT_EQ(Screen::main().convertRectToFixed({0, 175, 667, 200}), (Rect{175, 0, 200, 667}));
}

TEST_F(InterfaceTest, AScreenWithoutAFixedSpaceStaysInPortrait) {
  // Screen checks this flag on each call, so turning it off affects the next reads at once; the
  // fixture turns it back on.
  Screen::main().setHasFixedCoordinateSpace(false);
  Interface::shared().setStatusBarOrientation(InterfaceOrientation::LandscapeLeft);
  // Landscape no longer swaps the bounds, and the conversions pass points through unchanged.
  EXPECT_EQ(Screen::main().bounds(), (Rect{0, 0, 375, 667}));
  EXPECT_EQ(Screen::main().convertPointToFixed({10, 20}), (Point{10, 20}));
  // The band lies where a fixed space would put the interface's top: the device's left side.
  EXPECT_EQ(Interface::shared().statusBarFrame(), (Rect{0, 0, 20, 667}));
}

TEST_F(InterfaceTest, AViewsRectangleInTheFixedSpace) {
  Interface::shared().setStatusBarOrientation(InterfaceOrientation::LandscapeRight);
  auto window = std::make_shared<Window>();
  // A window made in landscape right takes the swapped 667 x 375 bounds.
  EXPECT_EQ(window->frame(), (Rect{0, 0, 667, 375}));
  // A 20-deep bar along the window's top; mapped corner by corner it becomes the strip from x 355
  // (375 minus 20) to 375, the full 667 tall.
  auto bar = std::make_shared<View>(Rect{0, 0, 667, 20});
  window->addSubview(bar);
  // The top band of a landscape-right interface runs down the device's right side.
  EXPECT_EQ(bar->convertRectToFixedCoordinateSpace(bar->bounds()), (Rect{355, 0, 20, 667}));
}

// Held past the end of main, as an app object may hold its window: it goes after the library's own
// statics, which were made after it.
std::shared_ptr<Window> windowHeldPastMain;

// The threadsafe death-test style reruns the test binary for the child, so this process's statics
// stay untouched. In the child, std::exit runs static destructors while windowHeldPastMain still
// holds a shown key window with a subview. The test passes only if that teardown ends with exit
// code 0.
TEST_F(InterfaceTest, AWindowHeldPastMainGoesSafelyAtExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        windowHeldPastMain = std::make_shared<Window>(Rect{0, 0, 100, 100});
        windowHeldPastMain->makeKeyAndVisible();
        windowHeldPastMain->addSubview(std::make_shared<View>(Rect{0, 0, 10, 10}));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace platform::ui
