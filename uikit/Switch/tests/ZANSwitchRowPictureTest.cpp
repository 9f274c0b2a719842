// Pictures of a switch row off and on, compared with the references under tests/references
// (VELL_UPDATE_REFERENCES=1 writes them; look at a new picture before committing it).
#include <gtest/gtest.h>

#include "platform/ui/picture/picture.h"
#include "platform/ui/picture/tests/reference_picture.h"
#include "platform/ui/touch/tests/touch_fixtures.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Switch/ZANSwitchContentView.h"

using platform::ui::Rect;

namespace {

class SwitchRowPictureTest : public platform::ui::testing::TouchTest {
 protected:
  // Each check lays the row out, then compares a picture taken at scale 2 with the reference file
  // of that name.
  void check(platform::ui::View& view, const std::string& name) {
    view.layoutIfNeeded();
    platform::ui::testing::expectMatchesReference(
        platform::ui::pictureOfView(view, 2).value(),
        platform::ui::testing::referencePicturePath("uikit/Switch/tests/references", name));
  }
};

TEST_F(SwitchRowPictureTest, ARowOffThenTurnedOnByATap) {
  auto object = ZANSwitchContentViewObject::switchObjectWithText("Upload over Wi-Fi only",
                                                                  "Pictures wait for a Wi-Fi network", false, 1,
                                                                  ZANSwitchContentViewObject::SwitchBlock());
  // The row is as tall as its view class says it needs at a width of 320, so the title and
  // subtitle both show.
  const double height = *object->contentViewClass().heightForObject(*object, 320);
  auto row = ZANSwitchContentView::make({0, 0, 320, height});
  row->setBackgroundColor(platform::ui::Color::white(1));
  window->addSubview(row);
  row->updateViewWithObject(object);
  check(*row, "switch_row_off");

  // The tap lands at the switch's centre, converted to window coordinates, and the 0.3 s advance
  // lets the thumb's move finish before the second picture.
  const auto centre = row->switchControl()->convertPoint({18, 13.5}, nullptr);
  inject(platform::ui::TouchSequence::tap(centre, clock().now() + 0.01));
  clock().advance(0.3);
  ASSERT_TRUE(object->isOn());
  check(*row, "switch_row_on");
}

}  // namespace
