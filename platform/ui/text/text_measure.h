// Measuring text as the text system lays it out (Pango, real fonts): the size of a string at a
// width with wrapping, a number of lines and truncation; single-line shrink-to-fit; bounding rects.
//
// Main thread only. Sizes are in points and exact; ceiled() rounds up to whole points, as views do
// when they size themselves to their text.
#pragma once

#include <limits>
#include <optional>
#include <string_view>

#include "platform/ui/geometry/geometry.h"
#include "platform/ui/text/attributed_string.h"

namespace platform::ui {

struct TextLayoutOptions {
  // The width lines wrap at; infinity: one line per paragraph.
  double width = std::numeric_limits<double>::infinity();
  // At most this many lines (0: no limit). The last line is truncated as the paragraph style's
  // line-break mode says, or cut when that mode wraps.
  int maximumLines = 0;
  // Overrides the paragraph style's mode when set (a label's own line-break mode).
  std::optional<LineBreakMode> lineBreakMode;

  bool operator==(const TextLayoutOptions&) const = default;
};

struct TextMeasurement {
  Size size;
  int lineCount = 0;
  // Whether an ellipsis replaced part of the text, or lines were left out.
  bool truncated = false;
};

TextMeasurement measureText(const AttributedString& text, const TextLayoutOptions& options = {});
// One line of plain text in one font (newlines still break lines).
Size sizeOfText(std::string_view text, const Font& font);

// Bounding rectangles as the platform's string drawing answers them. With `usesLineFragmentOrigin`
// the text wraps to `size.width` and the rect starts at (0, 0); without it the text is one line and
// the rect's origin is the baseline's, so its y is minus the first line's ascent.
struct BoundingRectOptions {
  bool usesLineFragmentOrigin = false;
};
Rect boundingRect(const AttributedString& text, Size size, BoundingRectOptions options = {});

// Where the caret stands before the character at UTF-16 `index` (the end for an index past it)
// when the text is laid out with `options`: a zero-width rect as tall as the line, from the text's
// top-left corner.
Rect caretRect(const AttributedString& text, const TextLayoutOptions& options, std::size_t index);

// Shrink-to-fit of a single line: the largest font size, between `font.pointSize() *
// minimumScaleFactor` and the font's size, at which the text fits `width` (the minimum when even
// that does not fit), with the text's size at it.
struct ShrinkResult {
  double fontSize = 0;
  Size size;
};
ShrinkResult shrinkToFit(std::string_view text, const Font& font, double width, double minimumScaleFactor);

// The size rounded up to whole points.
Size ceiled(Size size);

}  // namespace platform::ui
