// The keyboard watcher's docking rules and the notifications it posts again.
#include <gtest/gtest.h>

#include "platform/ui/keyboard/keyboard.h"
#include "platform/ui/window/interface.h"
#include "platform/ui/window/screen.h"
#include "uikit/Core/Keyboard/ZANKeyboardWatcher.h"

using platform::NotificationCenter;
using platform::ui::InterfaceOrientation;
using platform::ui::KeyboardTransition;
using platform::ui::Rect;
using platform::ui::Screen;

namespace {

class ZANKeyboardWatcherTest : public ::testing::Test {
 protected:
  // The tests change the main screen and the status bar orientation, which outlive each test, so
  // both go back to fixed coordinate spaces and portrait.
  void TearDown() override {
    Screen::main().setHasFixedCoordinateSpace(true);
    platform::ui::Interface::shared().setStatusBarOrientation(InterfaceOrientation::Portrait);
  }
  void post(const char* name, Rect end) {
    // Every posted transition starts from an empty frame and lasts 0.25 seconds. It goes to the
    // fixture's own center, not the default one.
    platform::ui::postKeyboardNotification(name, KeyboardTransition{Rect{}, end, 0.25, 7}, center);
  }
  Rect screen() const { return Screen::main().bounds(); }
  // The docked keyboard of `height` at the bottom of the portrait screen.
  Rect docked(double height) const {
    // Example: on a screen whose maxY is 568, docked(216) is {0, 352, width, 216}.
    return {0, screen().maxY() - height, screen().width(), height};
  }

  // A private center keeps these watchers apart from the shared watcher and from other tests.
  NotificationCenter center;
};

TEST_F(ZANKeyboardWatcherTest, TheSharedWatcherExistsFromLoadAndIsOne) {
  auto shared = ZANKeyboardWatcher::sharedKeyboardWatcher();
  ASSERT_TRUE(shared);
  // Repeated calls return the same instance.
  EXPECT_EQ(shared, ZANKeyboardWatcher::sharedKeyboardWatcher());
}

TEST_F(ZANKeyboardWatcherTest, ObserversOfTheWatcherReadAFrameThatAlreadyMatches) {
  auto watcher = ZANKeyboardWatcher::make(center);
  std::vector<std::pair<std::string, double>> seen;
  const void* sender = nullptr;
  platform::InfoDictionary info;
  for (const char* name : {ZANKeyboardWatcherKeyboardWillShowNotification, ZANKeyboardWatcherKeyboardWillHideNotification,
                           ZANKeyboardWatcherKeyboardWillChangeFrameNotification})
    center.addObserver(name, nullptr, nullptr, [&](const platform::Notification& n) {
      // Each observer reads the watcher's offset at delivery, which checks that the watcher stored
      // the new frame before posting again.
      seen.emplace_back(n.name, watcher->keyboardOffset());
      // The watcher posts itself as the sender and passes the platform's user info on.
      sender = n.object.get();
      info = n.userInfo;
    });

  platform::ui::postKeyboardShow(KeyboardTransition{Rect{}, docked(216), 0.25, 7}, center);
  EXPECT_EQ(watcher->keyboardFrame(), docked(216));
  EXPECT_EQ(sender, watcher.get());
  EXPECT_EQ(platform::ui::keyboardTransition(info), (KeyboardTransition{Rect{}, docked(216), 0.25, 7}));

  // A hide is a hide whatever its end frame says.
  post(platform::ui::kKeyboardWillHideNotification, docked(216));
  // A show arrives as a change-frame followed by a show, both already at 216. The hide gives one
  // notification, with offset 0 and an empty frame.
  const std::vector<std::pair<std::string, double>> expected = {
      {ZANKeyboardWatcherKeyboardWillChangeFrameNotification, 216},
      {ZANKeyboardWatcherKeyboardWillShowNotification, 216},
      {ZANKeyboardWatcherKeyboardWillHideNotification, 0},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(watcher->keyboardFrame(), Rect{});
}

TEST_F(ZANKeyboardWatcherTest, OnlyADockedKeyboardCoversTheScreen) {
  auto watcher = ZANKeyboardWatcher::make(center);
  struct Case {
    const char* what;
    Rect end;
    double offset;
  };
  const Rect bottom = docked(216);
  // Only the first case is full width at the bottom edge. The raised frame, the frame partly below
  // the screen and the frame fully below it each give offset 0.
  const Case cases[] = {
      {"docked", bottom, 216},
      {"undocked: floats above the bottom", {0, bottom.minY() - 100, bottom.width(), 216}, 0},
      {"partly below the screen", {0, screen().maxY() - 100, bottom.width(), 216}, 0},
      {"off the screen", {0, screen().maxY(), bottom.width(), 216}, 0},
  };
  for (const auto& c : cases) {
    post(platform::ui::kKeyboardWillChangeFrameNotification, c.end);
    EXPECT_EQ(watcher->keyboardOffset(), c.offset) << c.what;
  }
}

TEST_F(ZANKeyboardWatcherTest, AnEmptyEndFrameHidesOnlyWhereScreensHaveCoordinateSpaces) {
  // Each round sets the screen first and then makes a new watcher, whose
  // deviceUsesCoordinateSpaces must follow that setting.
  for (bool spaces : {true, false}) {
    Screen::main().setHasFixedCoordinateSpace(spaces);
    auto watcher = ZANKeyboardWatcher::make(center);
    EXPECT_EQ(watcher->deviceUsesCoordinateSpaces(), spaces);
    post(platform::ui::kKeyboardWillShowNotification, docked(216));
    post(platform::ui::kKeyboardWillChangeFrameNotification, Rect{});
    // With coordinate spaces, an empty end frame hides the keyboard; without them, it is ignored
    // and 216 stays.
    EXPECT_EQ(watcher->keyboardOffset(), spaces ? 0 : 216) << spaces;
    // A poster outside the process may leave the frame out: as empty.
    post(platform::ui::kKeyboardWillShowNotification, docked(216));
    // A notification with no user info at all acts as one with an empty end frame.
    center.post(platform::ui::kKeyboardWillChangeFrameNotification, nullptr, {});
    EXPECT_EQ(watcher->keyboardOffset(), spaces ? 0 : 216) << spaces;
  }
}

TEST_F(ZANKeyboardWatcherTest, WithoutCoordinateSpacesTheStatusBarOrientationDecidesTheDockedEdge) {
  Screen::main().setHasFixedCoordinateSpace(false);
  auto watcher = ZANKeyboardWatcher::make(center);
  const Rect s = screen();  // portrait, whatever the orientation
  struct Case {
    InterfaceOrientation orientation;
    Rect end;
    Rect expected;
  };
  // The docked edge follows the orientation. In upside-down portrait it is the top, so a keyboard
  // at the bottom gives an empty frame. In landscape left, a strip 162 wide at maxX comes back as
  // {0, maxX-162, height, 162}. In landscape right, the docked strip is at x 0.
  const Case cases[] = {
      {InterfaceOrientation::Portrait, {0, s.maxY() - 216, s.width(), 216}, {0, s.maxY() - 216, s.width(), 216}},
      {InterfaceOrientation::PortraitUpsideDown, {0, 0, s.width(), 216}, {0, 0, s.width(), 216}},
      {InterfaceOrientation::PortraitUpsideDown, {0, s.maxY() - 216, s.width(), 216}, {}},
      // Landscape: the keyboard lies along a long side; the frame comes back turned.
      {InterfaceOrientation::LandscapeLeft, {s.maxX() - 162, 0, 162, s.height()}, {0, s.maxX() - 162, s.height(), 162}},
      {InterfaceOrientation::LandscapeRight, {0, 0, 162, s.height()}, {0, 0, s.height(), 162}},
      {InterfaceOrientation::LandscapeRight, {s.maxX() - 162, 0, 162, s.height()}, {}},
  };
  for (const auto& c : cases) {
    platform::ui::Interface::shared().setStatusBarOrientation(c.orientation);
    post(platform::ui::kKeyboardWillChangeFrameNotification, c.end);
    EXPECT_EQ(watcher->keyboardFrame(), c.expected) << static_cast<int>(c.orientation);
  }
}

}  // namespace
