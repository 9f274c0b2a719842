// Pictures of the account carousel with three profiles, the second with a badge: at rest, and
// halfway through a pan that brings the second profile in; and the header's background as shown.
#include <gtest/gtest.h>

#include "platform/ui/draw/graphics_context.h"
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

TEST_F(CarouselTest, TheHeaderShowsTheSelectedProfilesBackgroundAtSixtyPercentOverBlack) {
  // A background of one flat colour: whatever else shows in the strip is drawn by the carousel.
  const auto flat = platform::ui::Color::rgba(0.2, 0.8, 0.4);
  auto context = platform::ui::GraphicsContext::makeBitmap({320, 200}, 2, true).value();
  context->setFillColor(flat);
  context->fillRect({0, 0, 320, 200});
  const platform::ui::UiImage background(std::make_shared<const platform::Image>(context->makeImage().value()));
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    source->profiles.push_back(ZANSideViewProfile::sideViewProfileWithID(
        "id" + n, "Person " + n, "person" + n + "@example.com", side_view_test::picture({64, 64}, flat), background));
  }
  carousel->reloadData();
  run(0.5);
  carousel->layoutIfNeeded();
  auto picture = platform::ui::pictureOfView(*carousel, 2);
  ASSERT_TRUE(picture.ok());
  // Between the profiles, under the small avatars and along every edge: the picture at 60 %.
  const platform::ui::Point points[] = {{kW / 2, 90}, {kW / 2, 60}, {2, 2}, {kW - 2, 2}, {2, kH - 2}, {kW / 2, kH - 2}};
  for (const auto& point : points) {
    SCOPED_TRACE(::testing::Message() << point.x << ", " << point.y);
    const auto shown = picture.value().pixelAt(static_cast<int>(point.x * 2), static_cast<int>(point.y * 2));
    EXPECT_NEAR(shown[0], 0.2 * 0.6 * 255, 1.5);
    EXPECT_NEAR(shown[1], 0.8 * 0.6 * 255, 1.5);
    EXPECT_NEAR(shown[2], 0.4 * 0.6 * 255, 1.5);
    EXPECT_EQ(shown[3], 255);
  }
}

}  // namespace
