// The card style's images of a row's place: stretchable pieces whose corners, shadow and divider
// keep their size, a highlighted variant, and a divider only where a row has one below it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "platform/ui/draw/graphics_context.h"
#include "uikit/Core/ZANCardStyle.h"
#include "uikit/Core/tests/KitTestSupport.h"

using platform::ui::UiImage;

namespace {

// The pixel at a point of the image drawn over a `width` x `height` rectangle at scale 1.
std::array<std::uint8_t, 4> pixelDrawnAt(const UiImage& image, double width, double height, int x, int y) {
  auto context = platform::ui::GraphicsContext::makeBitmap({width, height}, 1, false).value();
  context->drawImage(image, {0, 0, width, height});
  return context->makeImage().value().pixelAt(x, y);
}

TEST(ZANCardStyleTest, ThePiecesStretchAndKeepTheirEdges) {
  ZANCardStyle style;
  auto middle = style.imageForFirst(false, false, false, true);
  ASSERT_TRUE(middle.has_value());
  EXPECT_EQ(middle->resizingMode(), platform::ui::ImageResizingMode::Stretch);
  EXPECT_GT(middle->capInsets().left, ZANCardStyle::dividerInsets().left);
  EXPECT_GT(middle->capInsets().bottom, 0);
  // Drawn as a 300 x 60 row: the divider's hairline darkens the bottom row across the middle and
  // stops short of the inset sides; without a divider the bottom is the card's white.
  auto plain = style.imageForFirst(false, false, false, false);
  ASSERT_TRUE(plain.has_value());
  const auto white = pixelDrawnAt(*plain, 300, 60, 150, 59);
  EXPECT_LT(pixelDrawnAt(*middle, 300, 60, 150, 59)[0], white[0]);
  EXPECT_LT(pixelDrawnAt(*middle, 300, 60, 250, 59)[0], white[0]);
  EXPECT_EQ(pixelDrawnAt(*middle, 300, 60, 8, 59), pixelDrawnAt(*plain, 300, 60, 8, 59));
  EXPECT_EQ(pixelDrawnAt(*middle, 300, 60, 150, 30), pixelDrawnAt(*plain, 300, 60, 150, 30));
  // Under the last row there is no divider.
  auto last = style.imageForFirst(false, true, false, true);
  auto lastPlain = style.imageForFirst(false, true, false, false);
  ASSERT_TRUE(last && lastPlain);
  EXPECT_EQ(last->bitmap()->pixels(), lastPlain->bitmap()->pixels());
  // Highlighted pieces differ from plain ones.
  auto highlighted = style.imageForFirst(false, false, true, true);
  ASSERT_TRUE(highlighted.has_value());
  EXPECT_NE(highlighted->bitmap()->pixels(), middle->bitmap()->pixels());
  // A first row's piece leaves room for the shadow at the top.
  auto first = style.imageForFirst(true, false, false, true);
  ASSERT_TRUE(first.has_value());
  EXPECT_LT(first->bitmap()->pixelAt(first->bitmap()->pixelSize().width / 2, 0)[3], 200);
  EXPECT_EQ(kZANCardStyleBorderWidth, 1.0);
}

TEST(ZANCardStyleTest, TheImagesFollowTheTheme) {
  ZANCardStyle style;
  auto light = style.imageForFirst(true, true, false, false);
  style.setUsesDarkTheme(true);
  auto dark = style.imageForFirst(true, true, false, false);
  ASSERT_TRUE(light && dark);
  EXPECT_NE(light->bitmap()->pixels(), dark->bitmap()->pixels());
}

}  // namespace
