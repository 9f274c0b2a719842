// The process's one text system: a fontconfig configuration (system fonts plus the font files
// registered for this process), the Pango font map over it and a Pango context for measuring.
//
// Main thread only, as all text layout. Made on first use and kept for the process.
#pragma once

#include <pango/pango.h>

#include <string>

namespace platform::ui::detail {

struct FontSystem {
  PangoFontMap* fontMap = nullptr;
  // Measures in points: no hinting and unrounded glyph positions, so that a size does not depend
  // on the scale a view is later drawn at.
  PangoContext* context = nullptr;
};

FontSystem& fontSystem();

// A new context with the measuring settings above (the caller owns the reference).
PangoContext* newMeasuringContext();

// Tells Pango that the set of application fonts changed.
void fontConfigurationChanged();
// Counts the changes above, so that what was looked up before a change can be told apart.
unsigned fontConfigurationGeneration();

// The Pango description of a font (family, weight, style, absolute size in points).
PangoFontDescription* newFontDescription(const std::string& family, int weight, bool italic, double size);

}  // namespace platform::ui::detail
