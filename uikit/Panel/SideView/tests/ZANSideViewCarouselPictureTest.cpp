// Pictures of the account carousel with three profiles, the second with a badge: at rest, and
// halfway through a pan that brings the second profile in.
#include <gtest/gtest.h>

#include "platform/ui/picture/picture.h"
#include "uikit/Core/tests/KitPictureSupport.h"
#include "uikit/Panel/SideView/tests/CarouselTestSupport.h"

namespace {

using side_view_test::CarouselTest;

TEST_F(CarouselTest, PicturesAtRestAndMidTransition) {
  showProfiles(3, 1);
  run(0.5);
  carousel->layoutIfNeeded();
  auto rest = platform::ui::pictureOfView(*carousel, 2);
  ASSERT_TRUE(rest.ok());
  kit_test::checkAgainstReference(rest.value(), "carousel_rest.png", "tests/references");

  const double track = kW - 112 - 16;
  drag({kW - 60, 40}, -0.5 * track, 1.0, false);
  ASSERT_TRUE(carousel->isPanning());
  carousel->layoutIfNeeded();
  auto moving = platform::ui::pictureOfView(*carousel, 2);
  ASSERT_TRUE(moving.ok());
  kit_test::checkAgainstReference(moving.value(), "carousel_mid_transition.png", "tests/references");
}

}  // namespace
