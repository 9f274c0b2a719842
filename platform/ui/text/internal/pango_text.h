// Attributed strings as Pango layouts: the one place where our text attributes become Pango's, so
// that measuring and drawing lay text out the same way.
//
// Main thread only.
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <memory>

#include "platform/ui/text/text_measure.h"

namespace platform::ui::detail {

struct LayoutDeleter {
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

struct TextLayout {
  LayoutPtr layout;
  // Where the layout's origin lies from the text's: the smaller of the two head indents, on the
  // leading side.
  double xOffset = 0;
  // Lines past the limit that Pango could not ellipsize (wrapping modes): the height is cut to
  // the first `maximumLines` lines.
  double visibleHeight = 0;
  int lineCount = 0;
  bool truncated = false;
  double usedWidth = 0;
};

TextLayout layoutText(const AttributedString& text, const TextLayoutOptions& options);

// Draws the text laid out as above with its top-left corner at `origin` (runs without a colour
// in black); lines past the limit are not drawn.
void drawTextLayout(cairo_t* cr, const AttributedString& text, const TextLayoutOptions& options, Point origin);

}  // namespace platform::ui::detail
