// A layer that draws text: an attributed string laid out in its bounds, as labels, text views and
// text fields show text.
//
// Main thread only, as every layer.
#pragma once

#include <algorithm>

#include "platform/ui/layer/layer.h"
#include "platform/ui/text/text_measure.h"

namespace platform::ui {

class TextLayer : public Layer {
 public:
  const AttributedString& text() const { return text_; }
  void setText(AttributedString text) { text_ = std::move(text); }
  // At most this many lines (0: no limit), truncated as `lineBreakMode` says.
  int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines) { numberOfLines_ = lines < 0 ? 0 : lines; }
  LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode mode) { lineBreakMode_ = mode; }
  // Centred vertically in the bounds when the text is shorter, as a label draws it.
  bool centersVertically() const { return centersVertically_; }
  void setCentersVertically(bool centers) { centersVertically_ = centers; }

  // Space between the bounds and the text; lines wrap at the width left between the sides.
  const EdgeInsets& textInsets() const { return textInsets_; }
  void setTextInsets(const EdgeInsets& insets) { textInsets_ = insets; }
  // How far the text is scrolled: the point of the text's space shown at the bounds' origin.
  Point textOffset() const { return textOffset_; }
  void setTextOffset(Point offset) { textOffset_ = offset; }

  TextLayoutOptions layoutOptions() const {
    TextLayoutOptions options;
    options.width = std::max(0.0, bounds().width() - textInsets_.horizontal());
    options.maximumLines = numberOfLines_;
    options.lineBreakMode = lineBreakMode_;
    return options;
  }

 private:
  AttributedString text_;
  int numberOfLines_ = 1;
  LineBreakMode lineBreakMode_ = LineBreakMode::TruncateTail;
  bool centersVertically_ = true;
  EdgeInsets textInsets_;
  Point textOffset_;
};

}  // namespace platform::ui
