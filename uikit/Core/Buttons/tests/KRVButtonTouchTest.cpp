// Touches injected on a kit button in a window: the ink, the elevation and the action.
#include <gtest/gtest.h>

#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/touch/tests/touch_fixtures.h"
#include "uikit/Core/Buttons/KRVButton.h"
#include "uikit/Core/tests/KitTestSupport.h"

using platform::ui::Control;
using platform::ui::Event;
using platform::ui::LayerAnimations;
using platform::ui::Point;
using platform::ui::TouchSequence;
using platform::ui::Transform3D;

namespace {

class KRVButtonTouchTest : public platform::ui::testing::TouchTest {
 protected:
  void SetUp() override {
    TouchTest::SetUp();
    button = KRVButton::raisedButton();
    button->setTitle("Save", platform::ui::kControlStateNormal);
    button->setFrame({100, 100, 88, 36});
    // The target is null and the action is a lambda, so each touch-up-inside only bumps the
    // actions counter that every test checks.
    button->addTarget(nullptr, [this](Control&, const Event*) { ++actions; }, platform::ui::kControlEventTouchUpInside);
    window->addSubview(button);
    window->layoutIfNeeded();
    clock().advance(1);  // the raised button's shadow settles at elevation 2
  }
  KRVInkLayer& ink() { return button->inkView()->inkLayer(); }
  // Reads the bottom shadow's shown (presentation) radius, which moves through the rise, unlike
  // elevation(), which jumps to its new value at once.
  double shownKeyRadius() {
    return std::get<double>(*LayerAnimations::of(*button->shadowLayer().bottomShadow()).presentationValue("shadowRadius"));
  }

  std::shared_ptr<KRVButton> button;
  int actions = 0;
};

// The button's frame starts at (100, 100), so a window touch at (110, 130) lands at (10, 30) in
// the button's space, which is where the ripple is placed.
TEST_F(KRVButtonTouchTest, APressSpreadsInkFromTheTouchAndRaisesTheButtonAndAReleaseInsideActsOnce) {
  inject(TouchSequence().began(0, {110, 130}, at(1.1)));
  ASSERT_EQ(ink().ripples().size(), 1u);
  EXPECT_EQ(ink().ripples().front()->position(), (Point{10, 30}));  // in the button's space
  EXPECT_EQ(button->shadowLayer().elevation(), 8);
  clock().advance(0.1);  // half of the 0.2 s rise
  // The 0.5-point margins only require the shown radius to lie strictly between the resting and
  // raised values halfway through the rise.
  EXPECT_GT(shownKeyRadius(), PVXShadowMetrics(2).bottomShadowRadius() + 0.5);
  EXPECT_LT(shownKeyRadius(), PVXShadowMetrics(8).bottomShadowRadius() - 0.5);
  // 0.3 s in all has passed, so the 0.2 s rise is over and the radius must have reached elevation
  // 8's value.
  clock().advance(0.2);
  EXPECT_NEAR(shownKeyRadius(), PVXShadowMetrics(8).bottomShadowRadius(), 1e-9);
  EXPECT_EQ(actions, 0);

  // (112, 128) is (12, 28) in the button's space, well inside its 88×36 bounds, so this counts as
  // a release inside.
  inject(TouchSequence().ended(0, {112, 128}, at(1.5)));
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(button->shadowLayer().elevation(), 2);
  // The ripple leaves ripples() as soon as its evaporation starts, even though it is still fading
  // on screen.
  EXPECT_TRUE(ink().ripples().empty());
  clock().advance(0.5);
  EXPECT_NEAR(shownKeyRadius(), PVXShadowMetrics(2).bottomShadowRadius(), 1e-9);
  EXPECT_EQ(actions, 1);
}

// The touch at (150, 120) is (50, 20) in the button; the move to y 260 puts it 124 points below
// the 36-point-high button.
TEST_F(KRVButtonTouchTest, ADragFarOutsideCondensesTheInkLowersTheButtonAndSendsNoAction) {
  inject(TouchSequence().began(0, {150, 120}, at(1.1)));
  auto ripple = ink().ripples().front();
  inject(TouchSequence().moved(0, {150, 260}, at(1.2)));  // beyond the control's tracking margin
  EXPECT_TRUE(ink().ripples().empty());
  EXPECT_TRUE(LayerAnimations::of(*ripple).animationForKey("RippleCondense"));
  // It condenses towards the finger, in the button's space.
  EXPECT_EQ(ripple->transform().apply({0, 0}).y + ripple->position().y, 160);
  EXPECT_EQ(button->shadowLayer().elevation(), 2);
  inject(TouchSequence().ended(0, {150, 260}, at(1.3)));
  EXPECT_EQ(actions, 0);
  clock().advance(0.5);
  // 0.5 s is longer than the 0.3 s evaporation, so the completion has taken the ripple out of the
  // layer tree.
  EXPECT_EQ(ripple->superlayer(), nullptr);
}

TEST_F(KRVButtonTouchTest, DraggingBackInsideSpreadsNewInkAndRaisesAgain) {
  inject(TouchSequence().began(0, {150, 120}, at(1.1)).moved(0, {150, 260}, at(1.2)).moved(0, {150, 120}, at(1.3)));
  // The first ripple left ripples() on the drag out, so the single one here was started by the
  // drag back inside.
  EXPECT_EQ(ink().ripples().size(), 1u);
  EXPECT_EQ(button->shadowLayer().elevation(), 8);
  inject(TouchSequence().ended(0, {150, 120}, at(1.4)));
  EXPECT_EQ(actions, 1);
}

TEST_F(KRVButtonTouchTest, ALiftJustOutsideTheBoundsActsButTheInkEvaporatesTowardsTheFinger) {
  // y 150 is 14 points below the button's bottom edge at y 136, so the lift happens outside the
  // bounds.
  inject(TouchSequence().began(0, {150, 120}, at(1.1)).moved(0, {150, 150}, at(1.2)));
  auto ripple = ink().ripples().front();
  inject(TouchSequence().ended(0, {150, 150}, at(1.3)));
  EXPECT_EQ(actions, 1);  // within the control's tracking margin
  EXPECT_TRUE(LayerAnimations::of(*ripple).animationForKey("RippleCondense"));
}

TEST_F(KRVButtonTouchTest, ACancelledTouchCondensesTheInkAndLowersTheButton) {
  inject(TouchSequence().began(0, {150, 120}, at(1.1)));
  auto ripple = ink().ripples().front();
  inject(TouchSequence().cancelled(0, {160, 125}, at(1.2)));
  EXPECT_TRUE(LayerAnimations::of(*ripple).animationForKey("RippleCondense"));
  EXPECT_EQ(button->shadowLayer().elevation(), 2);
  EXPECT_EQ(actions, 0);
}

TEST_F(KRVButtonTouchTest, AButtonThatDoesNotRiseKeepsItsElevationButStillShowsInk) {
  button->setShouldRaiseOnTouch(false);
  // The test expects the raised-button rise to be skipped while the ink still runs as usual.
  tap({150, 120}, 1.1);
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(button->shadowLayer().elevation(), 2);
  EXPECT_TRUE(ink().ripples().empty());
  // No clock advance follows the tap, so the evaporating ripple is still a sublayer beside the
  // wash.
  EXPECT_EQ(ink().sublayers().size(), 2u);  // the wash and the fading ripple
}

}  // namespace
