// The status bar's frame with the double-height bar, and pictures of the screen with the status bar.
#include "platform/ui/window/status_bar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/base/date.h"
#include "platform/ui/picture/screen_picture.h"
#include "platform/ui/window/interface.h"
#include "platform/ui/window/window.h"

namespace platform::ui {
namespace {

// Both shared singletons return to their start state before and after each test, so a hidden bar,
// orientation or double-height flag never leaks between tests; the clock override is cleared on
// the way out.
class StatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Interface::shared().reset();
    StatusBar::shared().reset();
  }
  void TearDown() override {
    Interface::shared().reset();
    StatusBar::shared().reset();
    setCurrentClock(nullptr);
  }
};

TEST_F(StatusBarTest, TheDoubleHeightBarIsFortyPointsDeepAndAHiddenBarHasNoFrame) {
  EXPECT_EQ(StatusBar::shared().frame(), (Rect{0, 0, 375, 20}));
  // On the default portrait phone the band is 375 x 20; the flag deepens only StatusBar's frame,
  // and Interface keeps the standard band.
  StatusBar::shared().setDoubleHeight(true);
  EXPECT_EQ(StatusBar::shared().frame(), (Rect{0, 0, 375, 40}));
  EXPECT_EQ(Interface::shared().statusBarFrame(), (Rect{0, 0, 375, 20}));
  // Hiding empties Interface's band, and StatusBar::frame hands an empty band back unchanged
  // whatever the flag.
  Interface::shared().setStatusBarHidden(true);
  EXPECT_TRUE(StatusBar::shared().frame().isEmpty());
}

TEST_F(StatusBarTest, APictureOfTheScreenShowsTheWindowsAndTheStatusBarsClockOverThem) {
  ::setenv("TZ", "UTC", 1);
  // A fixed clock and UTC keep the status bar's drawn time the same on every run.
  setCurrentClock(std::make_shared<ManualClock>(Date::fromSecondsSince1970(1699999980)));  // 22:13
  auto window = std::make_shared<Window>();
  window->setBackgroundColor(Color::rgba(0, 0, 1));
  window->makeKeyAndVisible();

  // At scale 2 the 375 x 20 strip is 750 x 40 pixels; pixel (10, 20) lies clear of the clock and
  // shows the window's blue.
  auto strip = pictureOfScreen(Rect{0, 0, 375, 20}, 2);
  ASSERT_TRUE(strip.ok());
  EXPECT_EQ(strip.value().pixelSize().width, 750);
  EXPECT_EQ(strip.value().pixelSize().height, 40);
  EXPECT_EQ(strip.value().pixelAt(10, 20), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));  // the window
  int clockPixels = 0;  // black text over the blue window, in the middle of the strip
  // Columns 330 to 419 straddle the strip's middle at pixel 375; any pixel there with a blue
  // channel under 128 counts as clock text.
  for (int x = 330; x < 420; ++x)
    for (int y = 0; y < 40; ++y)
      if (strip.value().pixelAt(x, y)[2] < 128) ++clockPixels;
  EXPECT_GT(clockPixels, 20);

  Interface::shared().setStatusBarHidden(true);
  auto bare = pictureOfScreen(Rect{0, 0, 375, 20}, 2);
  ASSERT_TRUE(bare.ok());
  // With the bar hidden, even the strip's central pixel shows the window.
  EXPECT_EQ(bare.value().pixelAt(375, 20), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));

  auto view = snapshotViewOfScreen(Rect{0, 0, 375, 20});
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->frame(), (Rect{0, 0, 375, 20}));
  EXPECT_EQ(snapshotViewOfScreen(Rect{0, 0, 0, 0}), nullptr);
  // Hiding the key window clears the key slot and posts its notifications while the window is
  // still alive.
  window->setHidden(true);
}

}  // namespace
}  // namespace platform::ui
