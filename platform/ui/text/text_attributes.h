// What a run of text looks like: font, colours, underline, strikethrough, kerning, baseline offset,
// link, and the paragraph style (alignment, spacing, indents, line breaking, writing direction).
//
// Plain values, any thread (a Font inside is only resolved on the main thread).
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/ui/font/font.h"
#include "platform/ui/geometry/color.h"

namespace platform::ui {

// Natural is left for left-to-right paragraphs and right for right-to-left ones.
enum class TextAlignment { Natural, Left, Center, Right, Justified };
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };
// Natural takes the direction from the paragraph's first strong character.
enum class WritingDirection { Natural, LeftToRight, RightToLeft };
enum class UnderlineStyle { None, Single, Double, Thick };

struct ParagraphStyle {
  TextAlignment alignment = TextAlignment::Natural;
  // Extra points between lines.
  double lineSpacing = 0;
  // Line height as a multiple of the font's; 0 leaves it as the font gives it.
  double lineHeightMultiple = 0;
  // Points from the leading edge: of the first line, and of the others.
  double firstLineHeadIndent = 0;
  double headIndent = 0;
  LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
  WritingDirection baseWritingDirection = WritingDirection::Natural;

  bool operator==(const ParagraphStyle&) const = default;
};

// Unset fields take the text system's defaults (the system font at 12 points, opaque black, no
// background, no decoration, the default paragraph style).
struct TextAttributes {
  std::optional<Font> font;
  std::optional<Color> foregroundColor;
  std::optional<Color> backgroundColor;
  std::optional<UnderlineStyle> underlineStyle;
  std::optional<bool> strikethrough;
  // Extra points after each character (negative: tighter).
  std::optional<double> kern;
  // Points the run is raised above the baseline (negative: lowered).
  std::optional<double> baselineOffset;
  std::optional<std::string> link;
  std::optional<ParagraphStyle> paragraphStyle;
  // Attributes the text system does not draw, by name: numbers that other code reads from the runs
  // (a marker for runs to draw bold, and the like).
  std::map<std::string, double> custom;

  bool operator==(const TextAttributes&) const = default;
  // These attributes with every field that `other` sets replaced by its value.
  TextAttributes merged(const TextAttributes& other) const;

  // What a text view of the platform gives its whole plain text: a font, a colour and a paragraph
  // alignment.
  static TextAttributes plain(const Font& font, const Color& color, TextAlignment alignment);
};

inline constexpr double kDefaultTextFontSize = 12;

}  // namespace platform::ui
