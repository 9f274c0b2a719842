/*
 * Checks the colour helpers against known values: building colours from hue, saturation and
 * brightness and reading them back, the white-and-alpha form of greys, source-over compositing,
 * interpolation, and the contrast and luminance measures. Results that pass through floating
 * arithmetic are compared with nearlyEqual. Exact equality is used only where one input should
 * come out unchanged.
 */
#include <gtest/gtest.h>

#include "platform/ui/color/blending.h"
#include "platform/ui/color/color_spaces.h"
#include "platform/ui/color/system_colors.h"

namespace platform::ui {
namespace {

TEST(Color, HsbRoundTripsAndMatchesKnownColours) {
  // Hue is a fraction of a turn, so 1.25 wraps to 0.25. Then 0.25 × 6 = 1.5 lies halfway from
  // yellow to green, which gives red 0.5 and green 1.
  struct Case {
    double h, s, b;
    Color rgb;
  } cases[] = {
      {0, 1, 1, system_color::red},      {1.0 / 3, 1, 1, system_color::green}, {2.0 / 3, 1, 1, system_color::blue},
      {1.0 / 6, 1, 1, system_color::yellow}, {0, 0, 0.5, system_color::gray}, {1.0 / 12, 1, 1, system_color::orange},
      {1.25, 1, 1, Color::rgba(0.5, 1, 0)},  // hues wrap
  };
  for (const auto& c : cases) {
    Color made = colorWithHSB(c.h, c.s, c.b);
    EXPECT_TRUE(nearlyEqual(made, c.rgb)) << c.h << " " << c.s << " " << c.b;
    HSBA back = hsbaOf(made);
    // The round trip compares rebuilt colours rather than components, since a grey such as gray
    // has no defined hue to recover.
    EXPECT_TRUE(nearlyEqual(colorWithHSB(back.hue, back.saturation, back.brightness, back.alpha), made));
  }
  EXPECT_DOUBLE_EQ(hsbaOf(Color::rgba(0.2, 0.4, 0.6, 0.3)).alpha, 0.3);
}

TEST(Color, WhiteAndRgbFormsOfOneGreyAreEqual) {
  EXPECT_EQ(Color::white(0.5, 0.25), Color::rgba(0.5, 0.5, 0.5, 0.25));
  auto white = whiteOf(Color::rgba(0.5, 0.5, 0.5, 0.25));
  ASSERT_TRUE(white);
  EXPECT_DOUBLE_EQ(white->white, 0.5);
  EXPECT_DOUBLE_EQ(white->alpha, 0.25);
  EXPECT_FALSE(whiteOf(system_color::red));
  EXPECT_EQ(system_color::clear, Color::clear());
  EXPECT_EQ(system_color::black.withAlpha(0.5), Color::white(0, 0.5));
}

TEST(Color, CompositingMixingAndContrast) {
  // Half-transparent black over opaque white gives 0 × 0.5 + 1 × (1 − 0.5) = 0.5 grey, fully
  // opaque.
  EXPECT_TRUE(nearlyEqual(compositedOver(Color::black().withAlpha(0.5), system_color::white), Color::white(0.5)));
  EXPECT_EQ(compositedOver(system_color::red, system_color::blue), system_color::red);
  EXPECT_EQ(compositedOver(Color::clear(), Color::clear()), Color::clear());
  Color halfOverClear = compositedOver(system_color::red.withAlpha(0.5), Color::clear());
  EXPECT_TRUE(nearlyEqual(halfOverClear, system_color::red.withAlpha(0.5)));
  EXPECT_TRUE(nearlyEqual(interpolated(system_color::black, system_color::white, 0.5), Color::white(0.5)));
  // A fraction of 7 lies past the end and must give exactly the second colour.
  EXPECT_EQ(interpolated(system_color::black, system_color::white, 7), system_color::white);
  // Black's luminance is 0 and white's is 1, so (1 + 0.05) / (0 + 0.05) = 21.
  EXPECT_NEAR(contrastRatio(system_color::black, system_color::white), 21, 1e-9);
  EXPECT_NEAR(contrastRatio(system_color::red, system_color::red), 1, 1e-9);
  EXPECT_NEAR(relativeLuminance(system_color::gray), 0.2140, 1e-3);  // ((0.5 + 0.055) / 1.055)^2.4
}

}  // namespace
}  // namespace platform::ui
