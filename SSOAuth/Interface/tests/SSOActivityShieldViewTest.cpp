// The activity shield: its layout over a view, its caption, and the view it finds by itself.
#include <gtest/gtest.h>

#include "SSOAuth/Interface/SSOActivityShieldView.h"
#include "platform/ui/controller/tests/controller_fixtures.h"
#include "platform/ui/navigation/navigation_controller.h"
#include "uikit/Core/tests/KitTestSupport.h"

namespace {

using platform::ui::Rect;
using platform::ui::ViewController;

class SSOActivityShieldViewTest : public platform::ui::testing::ControllerTest {
 protected:
  // settle runs the loop three times for 0.5 each so that layout and animations started by a test
  // have finished.
  static void settle() {
    for (int i = 0; i < 3; ++i) run(0.5);
  }
};

TEST_F(SSOActivityShieldViewTest, OverAPhoneScreenTheIndicatorIsCentredWithTheCaptionTenPointsBelow) {
  auto screen = std::make_shared<platform::ui::View>(Rect{0, 0, 320, 480});
  auto shield = SSOActivityShieldView::make();
  shield->captionLabel()->setText(std::string("Removing the account"));
  shield->displayAndAnimateInView(screen);
  screen->layoutIfNeeded();
  EXPECT_EQ(shield->superview(), screen);
  // The shield is added as the last subview, so it draws over everything else on the screen.
  EXPECT_EQ(screen->subviews().back(), shield);
  EXPECT_EQ(shield->frame(), (Rect{0, 0, 320, 480}));
  EXPECT_EQ(shield->backgroundView()->frame(), (Rect{0, 0, 320, 480}));
  // The 24-point indicator is centred on the screen: (320 - 24) / 2 = 148 across and (480 - 24) /
  // 2 = 228 down.
  EXPECT_EQ(shield->activityIndicator()->frame(), (Rect{148, 228, 24, 24}));
  EXPECT_TRUE(shield->activityIndicator()->isAnimating());
  const auto caption = shield->captionLabel()->frame();
  // The caption starts 10 points below the indicator: 228 + 24 + 10 = 262.
  EXPECT_EQ(caption.minY(), 262);
  EXPECT_GT(caption.width(), 0);
  EXPECT_NEAR(caption.midX(), 160, 0.5);
  EXPECT_EQ(shield->backgroundView()->backgroundColor(), platform::ui::Color::white(1, 0.85));
}

TEST_F(SSOActivityShieldViewTest, ALongCaptionIsCentredAndRunsPastBothEdges) {
  auto screen = std::make_shared<platform::ui::View>(Rect{0, 0, 120, 200});
  auto shield = SSOActivityShieldView::make();
  shield->captionLabel()->setText(std::string("A caption far longer than the narrow shield is wide"));
  shield->displayAndAnimateInView(screen);
  screen->layoutIfNeeded();
  const auto caption = shield->captionLabel()->frame();
  // The caption is not clipped to the 120-point shield: it runs past both edges while its centre
  // stays at 60.
  EXPECT_LT(caption.minX(), 0);
  EXPECT_GT(caption.maxX(), 120);
  EXPECT_NEAR(caption.midX(), 60, 0.5);
  // The caption's height is its natural height, measured with no size limit.
  EXPECT_EQ(shield->captionLabel()->frame().height(), shield->captionLabel()->sizeThatFits({0, 0}).height);
}

TEST_F(SSOActivityShieldViewTest, WithNoViewItCoversTheTopMostVisibleController) {
  auto log = std::make_shared<platform::ui::testing::Log>();
  auto first = platform::ui::testing::RecordingController::make("first", log);
  auto second = platform::ui::testing::RecordingController::make("second", log);
  auto presented = platform::ui::testing::RecordingController::make("presented", log);
  auto navigation = std::make_shared<platform::ui::NavigationController>();
  navigation->pushViewController(first, false);
  navigation->pushViewController(second, false);
  window->setRootViewController(navigation);
  settle();

  struct Case {
    const char* name;
    std::function<void()> change;
    std::shared_ptr<ViewController> expected;
  };
  const Case cases[] = {
      {"navigation controller to its visible controller", [] {}, second},
      {"then to the controller it presents", [&] { second->presentViewController(presented, false); }, presented},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    settle();
    // bestGuessView picks the visible controller's view inside the navigation stack, and once that
    // controller presents another, the presented controller's view.
    EXPECT_EQ(SSOActivityShieldView::bestGuessView(), c.expected->view());
    auto shield = SSOActivityShieldView::make();
    // Passing no view makes the shield find one itself and fill that view's bounds.
    shield->displayAndAnimateInView(nullptr);
    EXPECT_EQ(shield->superview(), c.expected->view());
    EXPECT_EQ(shield->frame(), c.expected->view()->bounds());
    // The shield is stopped and removed so the next case finds no shield left over from this one.
    shield->activityIndicator()->stopAnimatingImmediately();
    shield->removeFromSuperview();
  }
  // The presented controller is dismissed so the window does not keep it on screen after the test.
  presented->dismissViewController(false);
  settle();
}

}  // namespace
