// Labels over text layers.
#include "platform/ui/text/label.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::ui {

Label::Label(Rect frame) : View(frame, std::make_shared<TextLayer>()) {
  // As on the platform: a title in a button or a cell leaves the touches to them.
  setUserInteractionEnabled(false);
}

TextAttributes Label::attributes(double fontSize) const {
  const Color& color = highlighted_ && highlightedTextColor_ ? *highlightedTextColor_ : textColor_;
  return TextAttributes::plain(font_.withSize(fontSize), color, alignment_);
}

void Label::rebuild() {
  if (attributed_) return;
  double size = font_.pointSize();
  if (adjustsFontSize_ && numberOfLines() == 1 && text_)
    size = shrinkToFit(*text_, font_, bounds().width(), minimumScaleFactor_ > 0 ? minimumScaleFactor_ : 1).fontSize;
  textLayer().setText(AttributedString(text_.value_or(""), attributes(size)));
}

void Label::setText(std::optional<std::string> text) {
  // The same plain text again changes nothing (a label that shrinks its font to the width rebuilds
  // all the same: its width may have changed since).
  if (!attributed_ && !adjustsFontSize_ && text == text_) return;
  text_ = std::move(text);
  attributed_ = false;
  rebuild();
  invalidateIntrinsicContentSize();
}

void Label::setAttributedText(AttributedString text) {
  text_ = text.string();
  attributed_ = true;
  textLayer().setText(std::move(text));
  invalidateIntrinsicContentSize();
}

void Label::setFont(Font font) {
  font_ = std::move(font);
  rebuild();
  invalidateIntrinsicContentSize();
}

void Label::setTextColor(Color color) {
  if (!adjustsFontSize_ && color == textColor_) return;
  textColor_ = color;
  rebuild();
}

void Label::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  rebuild();
}

void Label::setHighlightedTextColor(std::optional<Color> color) {
  highlightedTextColor_ = std::move(color);
  rebuild();
}

void Label::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  rebuild();
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts) {
  adjustsFontSize_ = adjusts;
  rebuild();
}

void Label::setMinimumScaleFactor(double factor) {
  minimumScaleFactor_ = std::clamp(std::isnan(factor) ? 0.0 : factor, 0.0, 1.0);
  rebuild();
}

Size Label::sizeThatFits(Size size) const {
  TextLayoutOptions options = textLayer().layoutOptions();
  options.width = size.width > 0 ? size.width : std::numeric_limits<double>::infinity();
  if (measured_ && measured_->text == attributedText()) {
    // Text that fitted within a wider width lays out the same within any width it still fits.
    TextLayoutOptions atCachedWidth = options;
    atCachedWidth.width = measured_->options.width;
    const bool sameWidth = options.width == measured_->options.width;
    const bool stillFits = options.width <= measured_->options.width && options.width >= measured_->size.width;
    if (atCachedWidth == measured_->options && (sameWidth || stillFits)) return measured_->size;
  }
  Size measuredSize = ceiled(measureText(attributedText(), options).size);
  measured_ = Measured{attributedText(), options, measuredSize};
  return measuredSize;
}

Size Label::intrinsicContentSize() const {
  double width = 0;
  if (numberOfLines() != 1) {
    if (preferredMaxLayoutWidth_ > 0)
      width = preferredMaxLayoutWidth_;
    else if (!translatesAutoresizingMaskIntoConstraints())
      width = bounds().width();
  }
  return sizeThatFits({width, 0});
}

void Label::setPreferredMaxLayoutWidth(double width) {
  width = std::isfinite(width) ? std::max(width, 0.0) : 0.0;
  if (width == preferredMaxLayoutWidth_) return;
  preferredMaxLayoutWidth_ = width;
  invalidateIntrinsicContentSize();
}

void Label::layoutSubviews() {
  View::layoutSubviews();
  if (adjustsFontSize_) rebuild();  // the width to fit may have changed
}

}  // namespace platform::ui
