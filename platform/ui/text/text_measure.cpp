// Measurements from Pango layouts of our attributed strings.
#include "platform/ui/text/text_measure.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/text/internal/pango_text.h"

namespace platform::ui {

TextMeasurement measureText(const AttributedString& text, const TextLayoutOptions& options) {
  detail::TextLayout layout = detail::layoutText(text, options);
  return {{layout.usedWidth, layout.visibleHeight}, layout.lineCount, layout.truncated};
}

Size sizeOfText(std::string_view text, const Font& font) {
  TextAttributes attributes;
  attributes.font = font;
  return measureText(AttributedString(std::string(text), attributes)).size;
}

Rect boundingRect(const AttributedString& text, Size size, BoundingRectOptions options) {
  if (options.usesLineFragmentOrigin) {
    TextLayoutOptions layout;
    layout.width = size.width > 0 ? size.width : std::numeric_limits<double>::infinity();
    TextMeasurement m = measureText(text, layout);
    return {0, 0, m.size.width, m.size.height};
  }
  // One line from the baseline's origin.
  detail::TextLayout layout = detail::layoutText(text, {});
  if (text.length() == 0) return {};
  double ascent = pango_layout_get_baseline(layout.layout.get()) / double(PANGO_SCALE);
  return {0, -ascent, layout.usedWidth, layout.visibleHeight};
}

Rect caretRect(const AttributedString& text, const TextLayoutOptions& options, std::size_t index) {
  detail::TextLayout laid = detail::layoutText(text, options);
  PangoRectangle strong;
  pango_layout_get_cursor_pos(laid.layout.get(), static_cast<int>(text.byteOffset(index)), &strong, nullptr);
  return {laid.xOffset + strong.x / double(PANGO_SCALE), strong.y / double(PANGO_SCALE), 0,
          strong.height / double(PANGO_SCALE)};
}

ShrinkResult shrinkToFit(std::string_view text, const Font& font, double width, double minimumScaleFactor) {
  double size = font.pointSize();
  double minimum = size * std::clamp(std::isnan(minimumScaleFactor) ? 1.0 : minimumScaleFactor, 0.0, 1.0);
  Size natural = sizeOfText(text, font);
  if (natural.width <= width || natural.width <= 0) return {size, natural};
  // Width grows nearly in proportion to size: start from the proportional guess, then step down
  // by a quarter point until the text fits (hinting-free metrics make this converge in few steps).
  double guess = std::max(minimum, std::floor(size * width / natural.width * 4) / 4);
  Size measured = sizeOfText(text, font.withSize(guess));
  while (measured.width > width && guess > minimum) {
    guess = std::max(minimum, guess - 0.25);
    measured = sizeOfText(text, font.withSize(guess));
  }
  // The guess may be below a size that still fits: step up while the next one does.
  while (guess + 0.25 <= size) {
    Size larger = sizeOfText(text, font.withSize(guess + 0.25));
    if (larger.width > width) break;
    guess += 0.25;
    measured = larger;
  }
  return {guess, measured};
}

Size ceiled(Size size) { return {std::ceil(size.width), std::ceil(size.height)}; }

}  // namespace platform::ui
