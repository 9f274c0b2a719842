// Contrast ratios, least alphas and the choice of a legible text colour.
#include <gtest/gtest.h>

#include <cmath>

#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::Color;

namespace {

const Color kWhite = Color::white(1);
const Color kBlack = Color::black();

Color brandBlue(int tone) { return *KRVColorGroup::zantorBlueColors()->colorWithTone(tone); }

// Black on white is expected to come out just above 21, not at 21 itself, while a colour against
// itself gives exactly 1.
TEST(KRVColorContrastTest, ContrastRatiosUseTheGuidelinesSinglePrecisionConstants) {
  EXPECT_NEAR(KRVColorGroup::contrastRatioForColor(kBlack, kWhite), 21.000002, 1e-6);
  // This line pins the tiny excess over 21. A calculation that returns exactly 21.0 fails here,
  // even though it would pass the EXPECT_NEAR above.
  EXPECT_NE(KRVColorGroup::contrastRatioForColor(kBlack, kWhite), 21.0);
  EXPECT_EQ(KRVColorGroup::contrastRatioForColor(brandBlue(3), brandBlue(3)), 1.0);
  // White on brand blue tone 5 reaches only about 3.56. That is enough for the 3.0 large-text rule
  // but not for 4.5, which is what the later cases on this colour rely on.
  EXPECT_NEAR(KRVColorGroup::contrastRatioForColor(kWhite, brandBlue(5)), 3.56, 0.01);
  // The text colour's alpha composites it over the background; the background's alpha is ignored.
  EXPECT_EQ(KRVColorGroup::contrastRatioForColor(Color{0, 0, 0, 0}, kWhite), 1.0);
  EXPECT_EQ(KRVColorGroup::contrastRatioForColor(kBlack, Color{1, 1, 1, 0}),
            KRVColorGroup::contrastRatioForColor(kBlack, kWhite));
  EXPECT_NEAR(KRVColorGroup::luminanceOfColor(kWhite), 1.0, 1e-6);
  // Luminance ignores alpha: a black at 0.3 alpha still has luminance 0.
  EXPECT_EQ(KRVColorGroup::luminanceOfColor(Color{0, 0, 0, 0.3}), 0.0);
}

TEST(KRVColorContrastTest, TheLeastAlphaIsBisectedInStepsOf128thsOrMinusOne) {
  struct Case {
    Color text;
    Color background;
    double minimum;
    double alpha;
  };
  // Found alphas are whole 128ths. Black on white needs 69/128 to reach 4.5 and 54/128 to reach
  // 3.0. The value -1 marks a pair that misses the minimum even at full alpha.
  const Case cases[] = {
      {kBlack, kWhite, 4.5, 69.0 / 128},
      {kBlack, kWhite, 3.0, 54.0 / 128},
      {Color::white(0.6), kWhite, 4.5, -1.0},   // even opaque it misses
      {kWhite, brandBlue(5), 4.5, -1.0},
  };
  for (const auto& c : cases) {
    const double alpha = KRVMinAlphaOfColorOnBackgroundColor(c.text, c.background, c.minimum);
    // Exact equality is sound here because every k/128 is exactly representable as a double.
    EXPECT_EQ(alpha, c.alpha) << c.minimum;
  }
  // Where a step is found, it is the least: one step less misses the ratio.
  const double alpha = KRVMinAlphaOfColorOnBackgroundColor(kWhite, brandBlue(5), 3.0);
  // Multiplying by 128 must give a whole number, so the result lies on the bisection grid.
  EXPECT_EQ(alpha * 128, std::floor(alpha * 128));
  EXPECT_GE(KRVColorGroup::contrastRatioForColor(kWhite.withAlpha(alpha), brandBlue(5)), 3.0);
  // The expected value is one grid step lower, so the test proves the result is the least passing
  // step and not just any passing one.
  EXPECT_LT(KRVColorGroup::contrastRatioForColor(kWhite.withAlpha(alpha - 1.0 / 128), brandBlue(5)), 3.0);
}

TEST(KRVColorContrastTest, TextColourChoiceTakesTheFirstChoiceThatPassesOrRaisesItsAlpha) {
  struct Case {
    const char* what;
    Color background;
    double alpha;
    KRVColorGroupTextColorOptions options;
    std::optional<Color> expected;
  };
  // Options 0 means no flags. On white, black at 0.87 already passes and keeps its alpha. At 0.1
  // it is raised to the same 69/128 (or 54/128 for large text) found by the bisection test. On
  // brand blue tones 5 and 6, opaque white is expected despite the 3.56 ratio, unless PreferDarker
  // or FixedAlpha is given.
  const Case cases[] = {
      {"black passes at its own alpha", kWhite, 0.87, 0, Color{0, 0, 0, 0.87}},
      {"black raised to the least alpha", kWhite, 0.1, 0, Color{0, 0, 0, 69.0 / 128}},
      {"large text needs less", kWhite, 0.1, KRVColorGroupTextColorOptionLargeText, Color{0, 0, 0, 54.0 / 128}},
      {"fixed alpha cannot be rescued", kWhite, 0.1, KRVColorGroupTextColorOptionFixedAlpha, std::nullopt},
      {"white on black", kBlack, 0.87, 0, Color{1, 1, 1, 0.87}},
      {"white on the brand blue despite the ratio", brandBlue(5), 0.5, 0, kWhite},
      {"and on its tone 6", brandBlue(6), 0.5, 0, kWhite},
      {"large text: the ordinary rule", brandBlue(5), 1, KRVColorGroupTextColorOptionLargeText, kWhite},
      {"prefer darker: the ordinary rule", brandBlue(5), 1, KRVColorGroupTextColorOptionPreferDarker, kBlack},
      {"fixed alpha: nothing passes", brandBlue(5), 0.3, KRVColorGroupTextColorOptionFixedAlpha, std::nullopt},
      {"prefer lighter keeps the exception", brandBlue(5), 1, KRVColorGroupTextColorOptionPreferLighter, kWhite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Optionals are compared whole, so a nullopt expectation also fails if any colour is returned.
    EXPECT_EQ(KRVColorGroup::textColorOnColor(c.background, c.alpha, c.options), c.expected);
  }
}

TEST(KRVColorContrastTest, PreferencesOrderTheChoicesByLuminance) {
  const Color midGrey = Color::white(0.5);  // white and black both pass for large text
  // The choices are listed lightest first. With no preference, the expected pick is white, the
  // first one that passes.
  const std::vector<Color> choices = {kWhite, Color::white(0.3), kBlack};
  const auto large = KRVColorGroupTextColorOptionLargeText;
  EXPECT_EQ(KRVColorGroup::textColorFromChoices(choices, midGrey, large), kWhite);
  // PreferDarker skips past white to black, even though both pass.
  EXPECT_EQ(KRVColorGroup::textColorFromChoices(choices, midGrey, large | KRVColorGroupTextColorOptionPreferDarker),
            kBlack);
  EXPECT_EQ(KRVColorGroup::textColorFromChoices(choices, midGrey, large | KRVColorGroupTextColorOptionPreferLighter),
            kWhite);
  // Both preferences: darker wins.
  EXPECT_EQ(KRVColorGroup::textColorFromChoices(choices, midGrey,
                                                large | KRVColorGroupTextColorOptionPreferDarker |
                                                    KRVColorGroupTextColorOptionPreferLighter),
            kBlack);
  // An empty list of choices gives no colour, whatever the background.
  EXPECT_EQ(KRVColorGroup::textColorFromChoices({}, midGrey, 0), std::nullopt);
}

TEST(KRVColorContrastTest, FontsChooseTheLargeTextRule) {
  // Black at 0.1 on white: raised to 69/128 for body text, 54/128 for large text.
  auto body = KRVColorGroup::textColorOnColor(kWhite, 0.1, ZANTypography::solvaneRegularWithSize(14));
  // Both fonts are size 14. Only the medium face is expected to count as large text, so the weight
  // alone switches between the 4.5 and 3.0 rules.
  auto large = KRVColorGroup::textColorOnColor(kWhite, 0.1, ZANTypography::solvaneMediumWithSize(14));
  EXPECT_EQ(body->alpha, 69.0 / 128);
  EXPECT_EQ(large->alpha, 54.0 / 128);
  // The expected alpha is the float 0.87 widened to double, not the double 0.87.
  EXPECT_EQ(KRVColorGroup::bodyTextColorOnColor(kWhite, ZANTypography::solvaneRegularWithSize(14)),
            (Color{0, 0, 0, static_cast<double>(0.87f)}));
  EXPECT_EQ(KRVColorGroup::lightBodyTextColorOnColor(kBlack, ZANTypography::solvaneRegularWithSize(14)),
            (Color{1, 1, 1, static_cast<double>(0.54f)}));
  auto yellow = KRVColorGroup::zantorYellowColors();
  // Tone 5 gives the same result as the group's regular colour.
  EXPECT_EQ(yellow->bodyTextColorOnTone(5, ZANTypography::solvaneRegularWithSize(14)),
            KRVColorGroup::bodyTextColorOnColor(*yellow->regularColor(), ZANTypography::solvaneRegularWithSize(14)));
  // Tone 14 lies past the group's tones, so there is no colour to test against.
  EXPECT_EQ(yellow->bodyTextColorOnTone(14, ZANTypography::solvaneRegularWithSize(14)), std::nullopt);
}

TEST(KRVColorContrastTest, TextOverAnImageUsesTheAverageColourOfTheRegion) {
  // Left half white, right half black: over the left, black; over the right, white.
  std::vector<std::uint8_t> pixels;
  // Builds an 8 by 4 opaque image row by row, four bytes per pixel. Columns 0 to 3 are white and
  // columns 4 to 7 are black. Full alpha makes premultiplied and straight values the same.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const std::uint8_t v = x < 4 ? 255 : 0;
      pixels.insert(pixels.end(), {v, v, v, 255});
    }
  platform::ui::UiImage image(std::make_shared<const platform::Image>(
      platform::Image::fromPremultipliedRGBA({8, 4}, std::move(pixels)).value()));
  auto font = ZANTypography::solvaneRegularWithSize(14);
  // The left 4 by 4 region averages to white, so black text with red 0 is expected.
  EXPECT_EQ(KRVColorGroup::bodyTextColorOnBackgroundImage(image, {0, 0, 4, 4}, font)->red, 0.0);
  EXPECT_EQ(KRVColorGroup::bodyTextColorOnBackgroundImage(image, {4, 0, 4, 4}, font)->red, 1.0);
  // A region wholly outside the 8 by 4 image has no average and so gives no colour.
  EXPECT_EQ(KRVColorGroup::bodyTextColorOnBackgroundImage(image, {20, 20, 4, 4}, font), std::nullopt);
}

}  // namespace
