// The kit's typography additions: the Solvane faces by name, bold and italic variants of a font,
// the large-text rule of the contrast guidelines, and a label's fallback to the system font where
// a face lacks glyphs.
//
// Main thread only (fonts and labels).
#pragma once

#include <string>
#include <string_view>

#include "components/SolvaneFontLoader/PVXSolvaneFontLoader.h"
#include "components/Typography/PVXTypography.h"
#include "platform/ui/text/label.h"

class ZANTypography : public PVXTypography {
 public:
  // Text of at least 18 points, or of at least 14 points in a bold (or medium) Solvane face.
  static bool isLargeForContrastRatios(const platform::ui::Font& font);
  // 0.26 in single precision, widened.
  static double defaultHintOpacity();

  static platform::ui::Font solvaneRegularWithSize(double size);
  static platform::ui::Font solvaneMediumWithSize(double size);
  static platform::ui::Font solvaneLightWithSize(double size);
  static platform::ui::Font solvaneItalicWithSize(double size);
  static platform::ui::Font solvaneBoldWithSize(double size);
  static platform::ui::Font solvaneBoldItalicWithSize(double size);
  static platform::ui::Font italicFontFromFont(const platform::ui::Font& font);
  static platform::ui::Font textFieldFont();
};

// The Solvane loader's additions: which face names are italic or bold (medium counts as bold),
// and the bold or italic face matching a font.
struct PVXSolvaneFontLoaderZantorAdditions {
  static bool isItalicFontName(std::string_view name);
  static bool isBoldFontName(std::string_view name);
  // The font itself when bold; regular and light become medium, italic and light italic medium
  // italic; any other font the bold system font of its size.
  static platform::ui::Font boldFontFromFont(const platform::ui::Font& font);
  // The font itself when italic; regular, bold, medium and light become their italic faces; any
  // other font the italic system font of its size.
  static platform::ui::Font italicFontFromFont(const platform::ui::Font& font);
};

// Whether `font` alone (no fallback) has a glyph for every character of `text`; an empty text is
// valid.
bool validateText(std::string_view text, const platform::ui::Font& font);
// Replaces the label's font, or the font of each run of its attributed text, by the system font of
// the same size where that font lacks glyphs for the text. True when it changed anything.
bool zan_fallbackToSystemFontIfNeeded(platform::ui::Label& label);
