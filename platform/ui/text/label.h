// Labels: views that show a line or a few lines of text, sized to the text, truncated or shrunk
// to fit as the platform's labels are.
//
// Main thread only, as every view. A label's text and attributes live in its TextLayer, which
// pictures draw. A label takes no touches unless told to (user interaction is off by default).
#pragma once

#include <optional>
#include <string>

#include "platform/ui/text/text_layer.h"
#include "platform/ui/view/view.h"

namespace platform::ui {

inline constexpr double kLabelDefaultFontSize = 17;

class Label : public View {
 public:
  explicit Label(Rect frame = {});

  // Absent is not empty: a label whose text was never set has none.
  const std::optional<std::string>& text() const { return text_; }
  // Virtual so that a label class can react to a new text (and still set it through this one).
  virtual void setText(std::optional<std::string> text);
  // Replaces the plain text and its attributes; text() becomes the attributed string's characters.
  void setAttributedText(AttributedString text);
  const AttributedString& attributedText() const { return textLayer().text(); }
  // Whether the text was given as an attributed string (the last of the two setters that ran).
  bool hasAttributedText() const { return attributed_; }

  const Font& font() const { return font_; }
  void setFont(Font font);
  const Color& textColor() const { return textColor_; }
  void setTextColor(Color color);
  // While highlighted, plain text shows in the highlighted text colour, when one is set.
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  const std::optional<Color>& highlightedTextColor() const { return highlightedTextColor_; }
  void setHighlightedTextColor(std::optional<Color> color);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  // 1 by default; 0 for as many as the text needs.
  int numberOfLines() const { return textLayer().numberOfLines(); }
  void setNumberOfLines(int lines) { textLayer().setNumberOfLines(lines); }
  LineBreakMode lineBreakMode() const { return textLayer().lineBreakMode(); }
  void setLineBreakMode(LineBreakMode mode) { textLayer().setLineBreakMode(mode); }
  // Single-line labels shrink the font down to minimumScaleFactor of its size to fit their width.
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
  void setAdjustsFontSizeToFitWidth(bool adjusts);
  double minimumScaleFactor() const { return minimumScaleFactor_; }
  void setMinimumScaleFactor(double factor);

  // The width at which a label of several lines wraps its text for its intrinsic size. 0 (the
  // default): unbounded, except for a label placed by constraints, which wraps at its current
  // width (its layout pass measures it again once its width is known).
  double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
  void setPreferredMaxLayoutWidth(double width);

  // The text's size at the given width (infinite height), rounded up to whole points.
  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;
  void layoutSubviews() override;

 private:
  TextLayer& textLayer() const { return layerAs<TextLayer>(); }
  // Rebuilds the layer's attributed string from the plain text and the label's attributes.
  void rebuild();
  TextAttributes attributes(double fontSize) const;

  std::optional<std::string> text_;
  bool attributed_ = false;
  Font font_ = Font::systemFont(kLabelDefaultFontSize);
  Color textColor_ = Color::black();
  std::optional<Color> highlightedTextColor_;
  bool highlighted_ = false;
  TextAlignment alignment_ = TextAlignment::Natural;
  bool adjustsFontSize_ = false;
  double minimumScaleFactor_ = 0;
  double preferredMaxLayoutWidth_ = 0;
  // The last measurement: a button asks for its title's size several times per layout, and the
  // text rarely changes between. Checked against the text and options, so nothing invalidates it;
  // a narrower width that the measured text still fits in reuses it.
  struct Measured {
    AttributedString text;
    TextLayoutOptions options;
    Size size;
  };
  mutable std::optional<Measured> measured_;
};

}  // namespace platform::ui
