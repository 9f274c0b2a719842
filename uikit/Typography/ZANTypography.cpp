// Typography additions over the Solvane loader.
#include "uikit/Typography/ZANTypography.h"

#include <array>

using platform::ui::Font;
using Face = PVXSolvaneFontLoader::Face;

namespace {

// Exact, case-sensitive comparison of the name with each listed C string. An empty list answers
// false.
bool oneOf(std::string_view name, std::initializer_list<const char*> names) {
  for (const char* candidate : names) {
    if (name == candidate) return true;
  }
  return false;
}

PVXSolvaneFontLoader& solvane() { return *PVXSolvaneFontLoader::sharedInstance(); }

}  // namespace

// Size alone decides from 18 pt up. Below that, a bold-listed name needs 14 pt: Medium at 16 is
// large, while Regular at 16 is not.
bool ZANTypography::isLargeForContrastRatios(const Font& font) {
  if (font.pointSize() >= 18) return true;
  return PVXSolvaneFontLoaderZantorAdditions::isBoldFontName(font.fontName()) && font.pointSize() >= 14;
}

// The value passes through float, so the result is 0.26 rounded to single precision, not the
// double nearest 0.26.
double ZANTypography::defaultHintOpacity() { return static_cast<double>(0.26f); }

Font ZANTypography::solvaneRegularWithSize(double size) { return solvane().regularFontOfSize(size); }
Font ZANTypography::solvaneMediumWithSize(double size) { return solvane().mediumFontOfSize(size); }
Font ZANTypography::solvaneLightWithSize(double size) { return solvane().lightFontOfSize(size); }
Font ZANTypography::solvaneItalicWithSize(double size) { return solvane().italicFontOfSize(size); }
Font ZANTypography::solvaneBoldWithSize(double size) { return solvane().boldFontOfSize(size); }
Font ZANTypography::solvaneBoldItalicWithSize(double size) { return solvane().boldItalicFontOfSize(size); }
Font ZANTypography::italicFontFromFont(const Font& font) {
  return PVXSolvaneFontLoaderZantorAdditions::italicFontFromFont(font);
}
Font ZANTypography::textFieldFont() { return solvaneRegularWithSize(16); }

bool PVXSolvaneFontLoaderZantorAdditions::isItalicFontName(std::string_view name) {
  return oneOf(name, {PVXSolvaneRegularItalicFontName, PVXSolvaneBoldItalicFontName, PVXSolvaneMediumItalicFontName,
                      PVXSolvaneLightItalicFontName});
}

// Medium and MediumItalic count as bold here along with the two Bold faces.
bool PVXSolvaneFontLoaderZantorAdditions::isBoldFontName(std::string_view name) {
  return oneOf(name, {PVXSolvaneMediumFontName, PVXSolvaneBoldFontName, PVXSolvaneMediumItalicFontName,
                      PVXSolvaneBoldItalicFontName});
}

// A bold-listed font comes back unchanged. Regular and Light become Medium, and their italics
// become MediumItalic, at the same size. Any other name gets the bold system font at that size.
Font PVXSolvaneFontLoaderZantorAdditions::boldFontFromFont(const Font& font) {
  const std::string& name = font.fontName();
  if (isBoldFontName(name)) return font;
  if (oneOf(name, {PVXSolvaneRegularFontName, PVXSolvaneLightFontName}))
    return solvane().fontOfSize(Face::Medium, font.pointSize());
  if (oneOf(name, {PVXSolvaneRegularItalicFontName, PVXSolvaneLightItalicFontName}))
    return solvane().fontOfSize(Face::MediumItalic, font.pointSize());
  return Font::boldSystemFont(font.pointSize());
}

// An italic-listed font comes back unchanged. Each upright face maps to its own italic, so Bold at
// 15 becomes BoldItalic at 15. Any other name falls to the italic system font.
Font PVXSolvaneFontLoaderZantorAdditions::italicFontFromFont(const Font& font) {
  const std::string& name = font.fontName();
  if (isItalicFontName(name)) return font;
  static constexpr std::array<std::pair<const char*, Face>, 4> kItalics = {{
      {PVXSolvaneRegularFontName, Face::Italic},
      {PVXSolvaneBoldFontName, Face::BoldItalic},
      {PVXSolvaneMediumFontName, Face::MediumItalic},
      {PVXSolvaneLightFontName, Face::LightItalic},
  }};
  for (const auto& [upright, italic] : kItalics) {
    if (name == upright) return solvane().fontOfSize(italic, font.pointSize());
  }
  return Font::italicSystemFont(font.pointSize());
}
