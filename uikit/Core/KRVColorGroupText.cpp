// Choosing a legible text colour over a background: contrast, least alpha and the choice among
// candidate colours.
#include "components/Typography/PVXTypography.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Core/KRVImageCalculations.h"
#include "uikit/Core/ZANArrayUtils.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::Color;
using platform::ui::Font;

double KRVColorGroup::luminanceOfColor(const Color& color) {
  KRVComponents components{};
  KRVCopyRGBAComponents(color, components);
  return KRVRelativeLuminanceOfRGBComponents(components);
}

double KRVColorGroup::contrastRatioForColor(const Color& text, const Color& background) {
  KRVComponents foreground{};
  KRVComponents back{};
  KRVCopyRGBAComponents(text, foreground);
  KRVCopyRGBAComponents(background, back);
  // Forces the background opaque, so a translucent background is judged as if it were solid.
  back[3] = 1;
  return KRVContrastRatioOfRGBAComponents(foreground, back);
}

double KRVColorGroup::minContrastRatioForOptions(KRVColorGroupTextColorOptions options) {
  // LargeText lowers the minimum from 4.5 to 3.0; the other bits do not affect it.
  return (options & KRVColorGroupTextColorOptionLargeText) ? 3.0 : 4.5;
}

double KRVColorGroup::minAlphaOfColor(const Color& color, const Color& background, KRVColorGroupTextColorOptions options) {
  return KRVMinAlphaOfColorOnBackgroundColor(color, background, minContrastRatioForOptions(options));
}

std::optional<Color> KRVColorGroup::exceptionColorFromChoices(const std::vector<Color>& choices, const Color& background,
                                                              KRVColorGroupTextColorOptions options) {
  constexpr KRVColorGroupTextColorOptions kRuleOptions = KRVColorGroupTextColorOptionLargeText |
                                                         KRVColorGroupTextColorOptionFixedAlpha |
                                                         KRVColorGroupTextColorOptionPreferDarker;
  // Any of LargeText, FixedAlpha or PreferDarker turns the exception off; PreferLighter alone does
  // not.
  if (options & kRuleOptions) return std::nullopt;
  // Pure white: a grey whose level is exactly 1, whatever its alpha.
  const bool offersWhite = zan_anyObjectPassesTest(choices, [](const Color& c, std::size_t, bool&) {
    // Tests only red, green and blue, so white at any alpha counts.
    return c.red == 1.0 && c.green == 1.0 && c.blue == 1.0;
  });
  if (!offersWhite) return std::nullopt;
  const auto& blue = *zantorBlueColors();
  // Exact colour equality with the shared blue group's tones 5 and 6. The result is opaque white
  // even when the offered white was translucent.
  if (background == blue.tone(5) || background == blue.tone(6)) return Color::white(1);
  return std::nullopt;
}

std::optional<Color> KRVColorGroup::textColorFromChoices(const std::vector<Color>& choices, const Color& background,
                                                         KRVColorGroupTextColorOptions options) {
  if (auto exception = exceptionColorFromChoices(choices, background, options)) return exception;
  std::vector<Color> ordered = choices;
  const bool darker = options & KRVColorGroupTextColorOptionPreferDarker;
  if (darker || (options & KRVColorGroupTextColorOptionPreferLighter)) {
    // Luminance is computed once per choice and then used as the sort key.
    auto luminances = zan_arrayByMappingObjects(choices, [](const Color& c, std::size_t, bool&) {
      return luminanceOfColor(c);
    });
    // PreferDarker sorts by ascending luminance and wins over PreferLighter. For example, with
    // white then black and PreferDarker, black is tried first.
    ordered = zan_sortArray(luminances, choices, [darker](double a, double b) { return darker ? a < b : a > b; });
  }
  const double minimum = minContrastRatioForOptions(options);
  for (const Color& choice : ordered) {
    // A choice that already meets the minimum is returned unchanged, keeping its own alpha.
    if (contrastRatioForColor(choice, background) >= minimum) return choice;
    if (options & KRVColorGroupTextColorOptionFixedAlpha) continue;
    const double alpha = minAlphaOfColor(choice, background, options);
    // A -1 result means even the opaque colour fails, and alpha > 0 excludes it. Requiring
    // choice.alpha <= alpha means the alpha is only ever raised: white at 0.87 whose least passing
    // alpha is 0.9 comes back at 0.9.
    if (alpha > 0 && choice.alpha <= alpha) return Color{choice.red, choice.green, choice.blue, alpha};
  }
  return std::nullopt;
}

std::optional<Color> KRVColorGroup::textColorOnColor(const Color& background, double textAlpha,
                                                     KRVColorGroupTextColorOptions options) {
  // White is tried before black unless the options reorder them, both at the caller's alpha.
  return textColorFromChoices({Color::white(1, textAlpha), Color{0, 0, 0, textAlpha}}, background, options);
}

std::optional<Color> KRVColorGroup::textColorOnColor(const Color& background, double textAlpha, const Font& font) {
  // The font alone decides whether the 3.0 large-text minimum applies.
  return textColorOnColor(background, textAlpha,
                          ZANTypography::isLargeForContrastRatios(font) ? KRVColorGroupTextColorOptionLargeText : 0);
}

std::optional<Color> KRVColorGroup::bodyTextColorOnColor(const Color& background, const Font& font) {
  // Body text uses the body1 opacity, while light text uses the caption opacity.
  return textColorOnColor(background, PVXTypography::body1FontOpacity(), font);
}

std::optional<Color> KRVColorGroup::lightBodyTextColorOnColor(const Color& background, const Font& font) {
  return textColorOnColor(background, PVXTypography::captionFontOpacity(), font);
}

std::optional<Color> KRVColorGroup::bodyTextColorOnBackgroundImage(const platform::ui::UiImage& image, const Font& font) {
  // Uses the whole bitmap in pixels, which matches the region contract of the overload below.
  const auto pixels = image.bitmap()->pixelSize();
  return bodyTextColorOnBackgroundImage(image, {0, 0, static_cast<double>(pixels.width), static_cast<double>(pixels.height)},
                                        font);
}

std::optional<Color> KRVColorGroup::bodyTextColorOnBackgroundImage(const platform::ui::UiImage& image,
                                                                   const platform::ui::Rect& region, const Font& font) {
  auto average = KRVAverageColorOfOpaqueImage(image, region);
  // No average, for example from a region holding no pixels, gives no text colour.
  if (!average) return std::nullopt;
  return bodyTextColorOnColor(*average, font);
}

std::optional<Color> KRVColorGroup::bodyTextColorOnTone(std::int64_t tone, const Font& font) const {
  auto background = colorWithTone(tone);
  // A tone the group does not have gives nothing rather than a colour.
  return background ? bodyTextColorOnColor(*background, font) : std::nullopt;
}

std::optional<Color> KRVColorGroup::lightBodyTextColorOnTone(std::int64_t tone, const Font& font) const {
  auto background = colorWithTone(tone);
  return background ? lightBodyTextColorOnColor(*background, font) : std::nullopt;
}

// Tones 1, 3, 5 and 7 match lightestColor, lighterColor, regularColor and darkerColor.
std::optional<Color> KRVColorGroup::bodyTextColorOnLightestColorWithFont(const Font& font) const {
  return bodyTextColorOnTone(1, font);
}
std::optional<Color> KRVColorGroup::bodyTextColorOnLighterColorWithFont(const Font& font) const {
  return bodyTextColorOnTone(3, font);
}
std::optional<Color> KRVColorGroup::bodyTextColorOnRegularColorWithFont(const Font& font) const {
  return bodyTextColorOnTone(5, font);
}
std::optional<Color> KRVColorGroup::bodyTextColorOnDarkerColorWithFont(const Font& font) const {
  return bodyTextColorOnTone(7, font);
}
