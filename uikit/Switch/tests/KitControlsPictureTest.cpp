// Pictures of the kit's controls a person can look at: the activity indicator at three moments of
// its cycle, and the switch off, on and in the middle of a drag, each compared with its reference
// under tests/references (VELL_UPDATE_REFERENCES=1 writes them; look at a new picture before
// committing it).
#include <gtest/gtest.h>

#include "platform/ui/picture/picture.h"
#include "platform/ui/touch/tests/touch_fixtures.h"
#include "uikit/ActivityIndicator/KRVActivityIndicator.h"
#include "platform/ui/picture/tests/reference_picture.h"
#include "uikit/Switch/KRVSwitch.h"

using platform::ui::Rect;
using platform::ui::View;

namespace {

class KitControlsPictureTest : public platform::ui::testing::TouchTest {
 protected:
  void SetUp() override {
    TouchTest::SetUp();
    stage = std::make_shared<View>(Rect{0, 0, 64, 48});
    stage->setBackgroundColor(platform::ui::Color::white(1));
    window->addSubview(stage);
  }
  void TearDown() override {
    platform::ui::cancelAllTouches();
    clock().advance(1);
    TouchTest::TearDown();
  }
  void check(const std::string& name) {
    stage->layoutIfNeeded();
    platform::ui::testing::expectMatchesReference(
        platform::ui::pictureOfView(*stage, 2).value(),
        platform::ui::testing::referencePicturePath("uikit/Switch/tests/references", name));
  }

  std::shared_ptr<View> stage;
};

TEST_F(KitControlsPictureTest, TheActivityIndicatorGrowsShrinksAndChangesColourAsItSpins) {
  auto indicator = std::make_shared<KRVActivityIndicator>(Rect{8, 0, 48, 48});
  indicator->setSpinnerRadius(20);
  indicator->setStrokeWidth(4);
  indicator->setShowTrack(true);
  stage->addSubview(indicator);
  stage->layoutIfNeeded();
  indicator->startAnimating();
  clock().advance(0.4);  // the head grows
  check("activity_indicator_growing");
  clock().advance(0.6);  // the tail catches up
  check("activity_indicator_shrinking");
  clock().advance(0.8);  // the second cycle, in the second colour
  check("activity_indicator_second_cycle");
  indicator->stopAnimatingImmediately();
}

TEST_F(KitControlsPictureTest, TheSwitchOffOnAndInTheMiddleOfADrag) {
  auto control = KRVSwitch::switchControl();
  control->setFrame({14, 10, 36, 27});
  stage->addSubview(control);
  check("switch_off");
  control->setOn(true);
  check("switch_on");

  control->setOn(false);
  platform::ui::TouchSequence drag;
  double t = clock().now() + 0.01;
  drag.began(0, {24, 23.5}, t);
  for (double x = 25; x <= 40; x += 1) drag.moved(0, {x, 23.5}, t += 0.01);
  inject(drag);  // the finger stays down, the thumb at x = 20 + 5
  check("switch_mid_drag");
}

}  // namespace
