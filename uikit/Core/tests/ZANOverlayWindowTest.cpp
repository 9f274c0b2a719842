// The overlay window: overlays stacked by level, moved when activated again, deregistered however
// they leave, the container hidden without overlays, and touches that miss every overlay.
#include <gtest/gtest.h>

#include "platform/ui/control/control.h"
#include "uikit/Core/ZANOverlayWindow.h"

using platform::ui::View;

namespace {

std::vector<View*> order(const ZANOverlayWindow& window) {
  std::vector<View*> views;
  for (const auto& v : window.overlays()) views.push_back(v.get());
  // The container's subviews follow the same order.
  std::vector<View*> shown;
  for (const auto& v : window.overlayView()->subviews()) shown.push_back(v.get());
  EXPECT_EQ(views, shown);
  return views;
}

TEST(ZANOverlayWindowTest, OverlaysStackByLevelAndMoveWhenActivatedAgain) {
  auto window = ZANOverlayWindow::make({0, 0, 320, 480});
  auto one = std::make_shared<View>(), two = std::make_shared<View>(), three = std::make_shared<View>();
  EXPECT_TRUE(window->overlayView()->isHidden());
  window->activateOverlay(one, 1);
  window->activateOverlay(three, 3);
  window->activateOverlay(two, 2);
  EXPECT_EQ(order(*window), (std::vector<View*>{one.get(), two.get(), three.get()}));
  EXPECT_FALSE(window->overlayView()->isHidden());
  EXPECT_EQ(two->frame(), (platform::ui::Rect{0, 0, 320, 480}));

  window->activateOverlay(one, 5);
  EXPECT_EQ(order(*window), (std::vector<View*>{two.get(), three.get(), one.get()}));
  auto later = std::make_shared<View>();
  window->activateOverlay(later, 3);  // equal levels: the later one in front
  EXPECT_EQ(order(*window), (std::vector<View*>{two.get(), three.get(), later.get(), one.get()}));
}

TEST(ZANOverlayWindowTest, AnOverlayRemovedByHandIsNoOverlayAndTheLastHidesTheContainer) {
  auto window = ZANOverlayWindow::make({0, 0, 320, 480});
  auto overlay = std::make_shared<View>();
  overlay->setAccessibilityViewIsModal(true);
  window->activateOverlay(overlay, 0);
  EXPECT_TRUE(window->overlayView()->accessibilityViewIsModal());
  window->deactivateOverlay(std::make_shared<View>());  // not one of them
  EXPECT_EQ(window->overlays().size(), 1u);
  overlay->removeFromSuperview();
  EXPECT_TRUE(window->overlays().empty());
  EXPECT_TRUE(window->overlayView()->isHidden());
  EXPECT_FALSE(window->overlayView()->accessibilityViewIsModal());
}

// An overlay that takes touches only along the bottom, as the HUD's does.
class BottomOverlay : public View {
 public:
  bool pointInside(platform::ui::Point point) const override { return point.y >= 400; }
};

TEST(ZANOverlayWindowTest, TouchesOutsideEveryOverlayReachTheContentBelow) {
  auto window = ZANOverlayWindow::make({0, 0, 320, 480});
  window->setHidden(false);  // windows start hidden
  auto content = std::make_shared<platform::ui::Control>(platform::ui::Rect{0, 0, 320, 480});
  window->addSubview(content);
  // The container stays in front of content added later.
  EXPECT_EQ(window->subviews().back(), window->overlayView());
  auto overlay = std::make_shared<BottomOverlay>();
  window->activateOverlay(overlay, 0);
  EXPECT_EQ(window->hitTest({10, 450}), overlay);
  EXPECT_EQ(window->hitTest({10, 10}), content);
}

}  // namespace
