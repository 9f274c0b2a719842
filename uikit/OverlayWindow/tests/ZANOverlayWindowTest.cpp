/*
 * Checks ZANOverlayWindow only through its public calls. The tests cover stacking by level and
 * activation order, moving an active overlay, deregistration of overlays removed by hand, the
 * hidden container, pass-through hit testing, the modal flag, and the turn of the container. Each
 * test makes its own 320×480 window. The rotation test changes the shared screen and interface
 * state and restores both before it ends.
 */
#include "uikit/OverlayWindow/ZANOverlayWindow.h"

#include <gtest/gtest.h>

#include <numbers>

#include "platform/ui/window/interface.h"
#include "platform/ui/window/screen.h"

using platform::ui::Rect;
using platform::ui::View;

namespace {

// An overlay as a message layer is: it takes the touches of its subviews only.
class PassThroughOverlay : public View {
 public:
  using View::View;
  // Like the container, it answers nullptr for hits on itself, so only its subviews take touches.
  std::shared_ptr<View> hitTest(platform::ui::Point point) override {
    auto hit = View::hitTest(point);
    return hit.get() == this ? nullptr : hit;
  }
};

std::shared_ptr<ZANOverlayWindow> makeWindow() {
  return ZANOverlayWindow::make(Rect{0, 0, 320, 480});
}

// Reads the levels in the container's subview order, so one comparison checks both the stacking
// and windowLevelForOverlay.
std::vector<double> levelsBackToFront(const ZANOverlayWindow& window) {
  std::vector<double> levels;
  for (const auto& overlay : window.overlayView()->subviews()) levels.push_back(window.windowLevelForOverlay(*overlay));
  return levels;
}

TEST(ZANOverlayWindow, OverlaysStackByLevelAndLaterActivationsOfALevelGoInFront) {
  auto window = makeWindow();
  auto one = std::make_shared<View>(), three = std::make_shared<View>(), two = std::make_shared<View>();
  auto secondTwo = std::make_shared<View>();
  // Trace: after one and three the levels are {1, 3}. Level 2 goes before 3, at index 1. The
  // second level 2 stops at the first level above 2, index 2, so it sits in front of the first.
  window->activateOverlay(one, 1);
  window->activateOverlay(three, 3);
  window->activateOverlay(two, 2);
  window->activateOverlay(secondTwo, 2);
  EXPECT_EQ(window->overlays(), (std::vector<std::shared_ptr<View>>{one, two, secondTwo, three}));
  EXPECT_EQ(window->overlayView()->subviews(), window->overlays());
  EXPECT_EQ(levelsBackToFront(*window), (std::vector<double>{1, 2, 2, 3}));
  // The overlay is made with an empty frame and takes the container's bounds when activated.
  EXPECT_EQ(one->frame(), window->overlayView()->bounds());
  EXPECT_EQ(one->autoresizingMask(), platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
}

TEST(ZANOverlayWindow, ActivatingAnActiveOverlayAgainMovesItToItsNewLevelOnce) {
  auto window = makeWindow();
  auto a = std::make_shared<View>(), b = std::make_shared<View>();
  window->activateOverlay(a, 1);
  window->activateOverlay(b, 2);
  // The removal inside activateOverlay deregisters a and leaves {b}. Level 5 then lands after b,
  // and the subview count of 2 shows a was not added twice.
  window->activateOverlay(a, 5);
  EXPECT_EQ(window->overlays(), (std::vector<std::shared_ptr<View>>{b, a}));
  EXPECT_EQ(window->overlayView()->subviews().size(), 2u);
  EXPECT_EQ(window->windowLevelForOverlay(*a), 5);
}

TEST(ZANOverlayWindow, AnOverlayRemovedByHandIsDeregisteredAndTheLastOneHidesTheContainer) {
  auto window = makeWindow();
  // Hidden from the start, because commonInit runs updateOverlayHiddenState with no overlays.
  EXPECT_TRUE(window->overlayView()->isHidden());
  auto a = std::make_shared<View>(), b = std::make_shared<View>();
  window->activateOverlay(a, 1);
  window->activateOverlay(b, 1);
  EXPECT_FALSE(window->overlayView()->isHidden());

  // A removal by hand reaches the window through the container's willRemoveSubview.
  a->removeFromSuperview();
  EXPECT_EQ(window->overlays(), (std::vector<std::shared_ptr<View>>{b}));
  EXPECT_EQ(window->windowLevelForOverlay(*a), 0);

  // None of these three calls changes the list, as the size check below confirms.
  window->deactivateOverlay(std::make_shared<View>());  // not an overlay
  window->deactivateOverlay(nullptr);
  window->activateOverlay(nullptr, 1);
  EXPECT_EQ(window->overlays().size(), 1u);

  window->deactivateOverlay(b);
  EXPECT_TRUE(window->overlays().empty());
  EXPECT_TRUE(window->overlayView()->isHidden());
  EXPECT_EQ(b->superview(), nullptr);
}

TEST(ZANOverlayWindow, TouchesOutsideEveryOverlayReachTheContentBelow) {
  auto window = makeWindow();
  window->setHidden(false);
  auto content = std::make_shared<View>(Rect{0, 0, 320, 480});
  // didAddSubview raises the container again, so it stays last among the window's subviews.
  window->addSubview(content);  // added after the container, still below it
  EXPECT_EQ(window->subviews().back(), window->overlayView());

  auto overlay = std::make_shared<PassThroughOverlay>();
  auto button = std::make_shared<View>(Rect{10, 10, 50, 50});
  overlay->addSubview(button);
  window->activateOverlay(overlay, 1);
  // (20, 20) lies inside the button at {10, 10, 50, 50}. (200, 300) hits only the pass-through
  // overlay and the container, which both answer nullptr, so the content behind them takes it.
  EXPECT_EQ(window->hitTest({20, 20}), button);
  EXPECT_EQ(window->hitTest({200, 300}), content);

  // A full-size overlay that takes touches takes them everywhere.
  auto blocking = std::make_shared<View>();
  // A plain View returns itself from hitTest, so it stops the touch across its full size.
  window->activateOverlay(blocking, 2);
  EXPECT_EQ(window->hitTest({200, 300}), blocking);
}

TEST(ZANOverlayWindow, TheContainerIsModalWhileAnyOverlayIs) {
  auto window = makeWindow();
  auto modal = std::make_shared<View>();
  // Set before activation, since the container reads the overlays' flags only when the list
  // changes.
  modal->setAccessibilityViewIsModal(true);
  window->activateOverlay(std::make_shared<View>(), 1);
  EXPECT_FALSE(window->overlayView()->accessibilityViewIsModal());
  window->activateOverlay(modal, 2);
  EXPECT_TRUE(window->overlayView()->accessibilityViewIsModal());
  window->deactivateOverlay(modal);
  EXPECT_FALSE(window->overlayView()->accessibilityViewIsModal());
}

TEST(ZANOverlayWindow, OnScreensWithoutAFixedSpaceTheContainerTurnsWithTheInterface) {
  auto& screen = platform::ui::Screen::main();
  auto window = makeWindow();
  // The identity check relies on the main screen reporting a fixed coordinate space at this point.
  // 3 is passed as a raw orientation number.
  window->updateOverlayViewForOrientation(3);  // a fixed space: nothing turns
  EXPECT_TRUE(window->overlayView()->transform().isIdentity());

  screen.setHasFixedCoordinateSpace(false);
  struct Case {
    platform::ui::InterfaceOrientation orientation;
    double angle;
    Rect bounds;
  };
  using O = platform::ui::InterfaceOrientation;
  // For the 320×480 window, the landscape cases expect swapped 480×320 bounds, and the portrait
  // cases expect the window's own.
  const Case cases[] = {
      {O::LandscapeRight, std::numbers::pi / 2, {0, 0, 480, 320}},
      {O::LandscapeLeft, -std::numbers::pi / 2, {0, 0, 480, 320}},
      {O::PortraitUpsideDown, std::numbers::pi, {0, 0, 320, 480}},
      {O::Portrait, 0, {0, 0, 320, 480}},
  };
  for (const auto& c : cases) {
    platform::ui::Interface::shared().setStatusBarOrientation(c.orientation);  // posts the will-change notification
    EXPECT_EQ(window->overlayView()->bounds(), c.bounds) << int(c.orientation);
    const auto expected = platform::ui::AffineTransform::rotation(c.angle);
    const auto shown = window->overlayView()->transform();
    // Only a and b, the cosine and sine parts of the rotation, are compared, with a tolerance for
    // the rounding of pi-based angles.
    EXPECT_NEAR(shown.a, expected.a, 1e-12) << int(c.orientation);
    EXPECT_NEAR(shown.b, expected.b, 1e-12) << int(c.orientation);
  }
  // Restores the shared screen and interface state that the later tests read.
  screen.setHasFixedCoordinateSpace(true);
  platform::ui::Interface::shared().reset();
}

}  // namespace
