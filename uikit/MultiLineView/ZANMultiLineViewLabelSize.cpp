// Measuring a label for a multi-line view: its text within a width, limited to its number of
// lines, with a font that may shrink taking the smaller size that needs fewer lines.
#include <cmath>
#include <limits>

#include "platform/ui/text/text_measure.h"
#include "uikit/MultiLineView/ZANMultiLineView.h"

using platform::ui::Font;
using platform::ui::Size;

namespace {

Size measure(const std::string& text, const Font& font, double maxWidth, bool wraps) {
  platform::ui::TextAttributes attributes;
  attributes.font = font;
  const auto rect = platform::ui::boundingRect(platform::ui::AttributedString(text, attributes),
                                               {maxWidth, std::numeric_limits<double>::max()}, {.usesLineFragmentOrigin = wraps});
  return rect.size;
}

}  // namespace

Size ZANMultiLineView::sizeOfLabel(platform::ui::Label& label, double maxWidth) {
  if (label.hasAttributedText()) return label.sizeThatFits({maxWidth, std::numeric_limits<double>::max()});

  const std::string text = label.text().value_or("");
  const Font& font = label.font();
  const int lines = label.numberOfLines();
  Size size = measure(text, font, maxWidth, lines != 1);

  if (lines == 0 && label.minimumScaleFactor() > 0 && label.adjustsFontSizeToFitWidth() &&
      size.height >= 2 * font.lineHeight()) {
    // Smaller sizes, a point at a time, while the text still takes two lines or more and the size
    // stays within the label's minimum scale; never more than kMaximumShrinkSteps measurements, so
    // a huge size (which one point does not even change) cannot keep the loop going.
    constexpr int kMaximumShrinkSteps = 512;
    const double smallest = font.pointSize() * label.minimumScaleFactor();
    int lineCount = static_cast<int>(size.height / font.lineHeight());
    double pointSize = font.pointSize() - 1;
    for (int step = 0; step < kMaximumShrinkSteps && pointSize > 0 && lineCount >= 2 && pointSize >= smallest;
         ++step, pointSize -= 1) {
      const Font smaller = font.withSize(pointSize);
      const Size shrunk = measure(text, smaller, maxWidth, true);
      const int shrunkLines = static_cast<int>(shrunk.height / smaller.lineHeight());
      if (shrunkLines < lineCount) {
        lineCount = shrunkLines;
        size = shrunk;
      }
    }
  } else if (lines != 0) {
    size.height = std::min(size.height, font.lineHeight() * lines);
  }
  return size;
}
