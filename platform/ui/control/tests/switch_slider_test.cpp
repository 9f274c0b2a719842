// Switches and sliders driven by touches: which values they take and which events they send.
#include <gtest/gtest.h>

#include "platform/ui/control/slider.h"
#include "platform/ui/control/switch.h"
#include "platform/ui/touch/tests/touch_fixtures.h"

namespace platform::ui::testing {
namespace {

// The switch sits at x 100 to 151, y 100 to 131. The target records isOn() at each value-changed
// event, so values lists the reported states in order.
class SwitchTest : public TouchTest {
 protected:
  void SetUp() override {
    TouchTest::SetUp();
    toggle = std::make_shared<Switch>(Rect{100, 100, 51, 31});
    window->addSubview(toggle);
    toggle->addTarget(owner, [this](Control&, const Event*) { values.push_back(toggle->isOn()); },
                      kControlEventValueChanged);
  }
  std::shared_ptr<Switch> toggle;
  std::vector<bool> values;
};

TEST_F(SwitchTest, ATapTogglesAndReportsOnce) {
  // (120, 115) is inside the switch, so each tap flips it once: off to on, then back to off.
  tap({120, 115}, 0);
  tap({120, 115}, 1);
  EXPECT_EQ(values, (std::vector<bool>{true, false}));
}

TEST_F(SwitchTest, CodeChangesSendNothingAndMoveTheThumb) {
  toggle->setOn(true);
  EXPECT_TRUE(values.empty());
  toggle->layoutIfNeeded();
  const auto& thumb = toggle->layer()->sublayers().front();
  EXPECT_GT(thumb->frame().midX(), toggle->bounds().midX());
  EXPECT_EQ(toggle->accessibilityValue(), "1");
}

TEST_F(SwitchTest, ADragSetsTheSideTheFingerEndsOn) {
  drag({105, 115}, {145, 115}, 0, 0.1, 4, 0.05);  // to the right: on
  // This drag starts with the switch already on and ends on the right, so it sends no event; only
  // two values are recorded.
  drag({145, 115}, {140, 115}, 1, 0.1, 4, 0.05);  // a drag that stays right: no change
  drag({145, 115}, {105, 115}, 2, 0.1, 4, 0.05);  // to the left: off
  EXPECT_EQ(values, (std::vector<bool>{true, false}));
}

TEST_F(SwitchTest, NothingHappensOutsideOrWhileDisabled) {
  // The finger lifts at y 400, far below the switch's bottom edge at 131, so the drag changes
  // nothing.
  drag({120, 115}, {120, 400}, 0, 0.1, 4, 0.05);  // lifted far outside
  toggle->setEnabled(false);
  tap({120, 115}, 1);
  EXPECT_TRUE(values.empty());
  EXPECT_FALSE(toggle->isOn());
}

class SliderTest : public TouchTest {
 protected:
  void SetUp() override {
    TouchTest::SetUp();
    slider = std::make_shared<Slider>(Rect{0, 100, 228, 31});  // a 200-point track from x 14
    window->addSubview(slider);
    // Laid out before any touch, so the thumb has a frame and a touch at x 14 lands on it.
    slider->layoutIfNeeded();
    slider->addTarget(owner, [this](Control&, const Event*) { values.push_back(slider->value()); },
                      kControlEventValueChanged);
  }
  std::shared_ptr<Slider> slider;
  std::vector<double> values;
};

TEST_F(SliderTest, DraggingTheThumbFollowsTheFingerContinuously) {
  // 100 of the 200 track points gives 0.5. The four reports step 25 points each, so the first is
  // 25 / 200 = 0.125.
  drag({14, 115}, {114, 115}, 0, 0.1, 4, 0.05);
  EXPECT_NEAR(slider->value(), 0.5, 1e-9);
  ASSERT_EQ(values.size(), 4u);
  EXPECT_NEAR(values.front(), 0.125, 1e-9);
}

TEST_F(SliderTest, ANonContinuousSliderReportsOnceAtTheEnd) {
  slider->setContinuous(false);
  // x 400 is past the track's end at 214, so the value clamps to 1.0 and is reported once, on
  // release.
  drag({14, 115}, {400, 115}, 0, 0.1, 4, 0.05);  // beyond the track: the maximum
  EXPECT_EQ(values, std::vector<double>{1.0});
  // The thumb is already at the maximum and the finger doesn't move, so nothing is reported.
  drag({214, 115}, {214, 115}, 1, 0.1, 2, 0.05);  // no change: nothing
  EXPECT_EQ(values.size(), 1u);
}

TEST_F(SliderTest, ATouchOnTheTrackAwayFromTheThumbMovesNothing) {
  // At value 0 the thumb sits at x 14, so a touch at x 150 misses it.
  drag({150, 115}, {200, 115}, 0, 0.1, 4, 0.05);
  EXPECT_EQ(slider->value(), 0);
  EXPECT_TRUE(values.empty());
}

TEST_F(SliderTest, CodeClampsTheValueAndSendsNothing) {
  // 3 clamps to the default maximum of 1.
  slider->setValue(3);
  EXPECT_EQ(slider->value(), 1);
  slider->setMinimumValue(2);  // the value and the maximum follow
  EXPECT_EQ(slider->value(), 2);
  EXPECT_EQ(slider->maximumValue(), 2);
  slider->setMaximumValue(10);
  // With a range of 2 to 10, the value 6 is (6 - 2) / 8 = 50%.
  slider->setValue(6);
  EXPECT_EQ(slider->accessibilityValue(), "50%");
  EXPECT_TRUE(values.empty());
}

}  // namespace
}  // namespace platform::ui::testing
