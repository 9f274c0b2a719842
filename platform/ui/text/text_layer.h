// A layer that draws text: an attributed string laid out in its bounds, as labels show text.
//
// Main thread only, as every layer.
#pragma once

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

  TextLayoutOptions layoutOptions() const {
    TextLayoutOptions options;
    options.width = bounds().width();
    options.maximumLines = numberOfLines_;
    options.lineBreakMode = lineBreakMode_;
    return options;
  }

 private:
  AttributedString text_;
  int numberOfLines_ = 1;
  LineBreakMode lineBreakMode_ = LineBreakMode::TruncateTail;
  bool centersVertically_ = true;
};

}  // namespace platform::ui
