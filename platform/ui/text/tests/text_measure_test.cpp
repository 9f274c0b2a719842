/*
 * Tests text measurement against Pango and against its own rules: line counts, truncation by line
 * break mode, empty and ill-formed input, shrinking a font to fit a width, bounding rectangles,
 * the effect of attributes, and detecting bidi direction. Small helpers build layout options and
 * attributed strings. pangoSize lays out the same text directly with Pango under unhinted metrics,
 * so measureText can be compared with a known layout engine to within hundredths of a point.
 */
#include "platform/ui/text/text_measure.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include "platform/ui/text/bidi.h"

namespace platform::ui {
namespace {

// At a width of 100 points with the 12-point system font this wraps to three lines, as the first
// test checks.
constexpr const char* kThreeLines = "The quick brown fox jumps over the lazy dog";

// Zero lines places no limit; a missing mode passes no line break mode of its own.
TextLayoutOptions at(double width, int lines = 0, std::optional<LineBreakMode> mode = std::nullopt) {
  TextLayoutOptions options;
  options.width = width;
  options.maximumLines = lines;
  options.lineBreakMode = mode;
  return options;
}

// Takes a captureless lambda, which converts to a function pointer, and applies it to a default
// style.
ParagraphStyle paragraph(void (*set)(ParagraphStyle&)) {
  ParagraphStyle style;
  set(style);
  return style;
}

AttributedString withFont(const std::string& text, const Font& font, ParagraphStyle style = {}) {
  TextAttributes attributes;
  attributes.font = font;
  attributes.paragraphStyle = style;
  return AttributedString(text, attributes);
}

// Pango's own answer for the same text, font and width, with the same unhinted metrics.
Size pangoSize(const std::string& text, const char* family, double size, double width, double spacing) {
  // The font map, context, font options, layout and description are all created here and released
  // before returning.
  PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  PangoContext* context = pango_font_map_create_context(map);
  cairo_font_options_t* options = cairo_font_options_create();
  // With hinting off, glyph advances are not snapped to pixels, matching the metrics under test.
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context, options);
  // Unrounded glyph positions keep fractional widths, so results can agree to 0.01.
  pango_context_set_round_glyph_positions(context, FALSE);
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* description = pango_font_description_from_string(family);
  // The size is given in Pango units, so 12 points becomes 12 * PANGO_SCALE.
  pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
  pango_layout_set_font_description(layout, description);
  pango_layout_set_text(layout, text.c_str(), -1);
  pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
  // WORD_CHAR breaks at words and falls back to characters for a word wider than the line.
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_spacing(layout, static_cast<int>(spacing * PANGO_SCALE));
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  // The logical extents are converted back from Pango units to points.
  Size result{logical.width / double(PANGO_SCALE), logical.height / double(PANGO_SCALE)};
  pango_font_description_free(description);
  g_object_unref(layout);
  g_object_unref(context);
  g_object_unref(map);
  cairo_font_options_destroy(options);
  return result;
}

TEST(TextMeasure, ThreeLinesAtHundredPointsMeasureAsPangoSays) {
  Font font = Font::systemFont(12);
  TextMeasurement m = measureText(withFont(kThreeLines, font), at(100));
  EXPECT_EQ(m.lineCount, 3);
  EXPECT_FALSE(m.truncated);
  // Three lines stack to three font line heights, to within half a point.
  EXPECT_NEAR(m.size.height, 3 * font.lineHeight(), 0.5);
  // Lines a full line height apart: Pango's with the font's line gap as spacing, and after the last.
  Size pango = pangoSize(kThreeLines, "Lato", 12, 100, font.leading());
  // Pango's spacing falls only between lines, so one more leading accounts for the gap after the
  // last line.
  EXPECT_NEAR(m.size.height, pango.height + font.leading(), 0.01);
  EXPECT_NEAR(m.size.width, pango.width, 0.01);
  EXPECT_LE(m.size.width, 100);
}

TEST(TextMeasure, TailTruncationAtTwoLinesKeepsTwoLinesAndMarksTheCut) {
  Font font = Font::systemFont(12);
  auto text = withFont(kThreeLines, font);
  TextMeasurement full = measureText(text, at(100));
  struct Case {
    LineBreakMode mode;
  } cases[] = {{LineBreakMode::TruncateTail}, {LineBreakMode::WordWrap}, {LineBreakMode::Clip}};
  for (const auto& c : cases) {
    TextMeasurement cut = measureText(text, at(100, 2, c.mode));
    EXPECT_EQ(cut.lineCount, 2);
    EXPECT_TRUE(cut.truncated);
    // Two of three equal lines make two thirds of the full height.
    EXPECT_NEAR(cut.size.height, full.size.height * 2 / 3, 0.5);
  }
}

TEST(TextMeasure, UnlimitedLinesNeverTruncateEvenInATruncatingMode) {
  auto text = withFont(kThreeLines, Font::systemFont(12), paragraph([](ParagraphStyle& p) { p.lineBreakMode = LineBreakMode::TruncateTail; }));
  TextMeasurement m = measureText(text, at(100));
  EXPECT_EQ(m.lineCount, 3);
  EXPECT_FALSE(m.truncated);
}

TEST(TextMeasure, SingleLineHeadMiddleAndTailTruncationFitTheWidth) {
  auto text = withFont(kThreeLines, Font::systemFont(12));
  for (auto mode : {LineBreakMode::TruncateHead, LineBreakMode::TruncateMiddle, LineBreakMode::TruncateTail}) {
    // The sentence is far wider than 80 points on one line, so each mode has to cut it and report
    // the cut.
    TextMeasurement m = measureText(text, at(80, 1, mode));
    EXPECT_EQ(m.lineCount, 1);
    EXPECT_TRUE(m.truncated);
    EXPECT_LE(m.size.width, 80);
  }
}

TEST(TextMeasure, EmptyTextIsZeroSized) {
  TextMeasurement m = measureText(AttributedString(""), at(100));
  EXPECT_EQ(m.size, (Size{0, 0}));
  EXPECT_EQ(m.lineCount, 0);
}

TEST(TextMeasure, IllFormedUtf8AndNulMeasureAsReplacementCharactersWithRunsInPlace) {
  Font font = Font::systemFont(12);
  // Six bytes: "ab", an invalid 0xFF byte, a NUL and "cd". The explicit length keeps the NUL and
  // everything after it.
  AttributedString broken(std::string("ab\xff\0cd", 6), TextAttributes{});
  // Each bad byte is written out as U+FFFD. Both strings make units 4 and 5 ("cd") bold, so the
  // widths match only if runs keep their positions after replacement.
  AttributedString replaced("ab\xEF\xBF\xBD\xEF\xBF\xBD" "cd", TextAttributes{});
  TextAttributes bold;
  bold.font = Font::boldSystemFont(12);
  broken.addAttributes(bold, {4, 2});
  replaced.addAttributes(bold, {4, 2});
  TextMeasurement a = measureText(broken), b = measureText(replaced);
  EXPECT_EQ(a.lineCount, 1);
  EXPECT_NEAR(a.size.width, b.size.width, 0.01);
}

TEST(TextMeasure, ShrinkToFitReturnsASizeBetweenMinimumAndGivenAtWhichTheTextFits) {
  Font font = Font::systemFont(20);
  // A minimum scale of 0.5 of 20 points sets the floor at 10.
  ShrinkResult r = shrinkToFit("A headline that is too long", font, 150, 0.5);
  EXPECT_LT(r.fontSize, 20);
  EXPECT_GE(r.fontSize, 10);
  EXPECT_LE(sizeOfText("A headline that is too long", font.withSize(r.fontSize)).width, 150);
  // A quarter point larger no longer fits, so the returned size is the largest that fits to within
  // 0.25.
  EXPECT_GT(sizeOfText("A headline that is too long", font.withSize(r.fontSize + 0.25)).width, 150);
  // Text that fits keeps its size; text that cannot fit stops at the minimum.
  EXPECT_EQ(shrinkToFit("Hi", font, 150, 0.5).fontSize, 20);
  EXPECT_EQ(shrinkToFit("A headline that is far far far too long for this", font, 50, 0.5).fontSize, 10);
}

TEST(TextMeasure, BoundingRectWithAndWithoutLineFragmentOrigin) {
  Font font = Font::systemFont(12);
  auto text = withFont(kThreeLines, font);
  // With the option set, the text wraps at 100 and the rectangle starts at the origin.
  Rect wrapped = boundingRect(text, {100, 1000}, BoundingRectOptions{true});
  EXPECT_EQ(wrapped.origin, (Point{0, 0}));
  EXPECT_LE(wrapped.width(), 100);
  // Without it, the text is measured as one unwrapped line, and the rectangle starts above the
  // baseline by the ascender, so minY is negative.
  Rect oneLine = boundingRect(text, {100, 1000});
  EXPECT_GT(oneLine.width(), 100);
  EXPECT_LT(oneLine.minY(), 0);
  EXPECT_NEAR(-oneLine.minY(), font.ascender(), 1);
  // Three wrapped lines are as tall as three single-line rectangles.
  EXPECT_NEAR(wrapped.height(), 3 * oneLine.height(), 1);
  // Each dimension is rounded up on its own.
  Size up = ceiled(wrapped.size);
  EXPECT_EQ(up.width, std::ceil(wrapped.width()));
  EXPECT_EQ(up.height, std::ceil(wrapped.height()));
}

TEST(TextMeasure, AttributesChangeTheMeasure) {
  Font font = Font::systemFont(12);
  double plain = measureText(withFont("Kerning", font)).size.width;
  auto kerned = withFont("Kerning", font);
  TextAttributes kern;
  kern.kern = 2.0;
  kerned.addAttributes(kern, {0, kerned.length()});
  // Seven letters have six gaps between them; at 2 points each that adds at least 12.
  EXPECT_GE(measureText(kerned).size.width, plain + 2 * 6 - 0.01);  // at least between the 7 letters
  auto spaced = withFont(kThreeLines, font, paragraph([](ParagraphStyle& p) { p.lineSpacing = 10; }));
  // A line spacing of 10 adds one gap between each pair of the three lines: 20 points.
  EXPECT_NEAR(measureText(spaced, at(100)).size.height,
              measureText(withFont(kThreeLines, font), at(100)).size.height + 20, 0.5);
  auto doubled = withFont(kThreeLines, font, paragraph([](ParagraphStyle& p) { p.lineHeightMultiple = 2; }));
  // Three lines at double the font's line height, with 2 points of tolerance.
  EXPECT_NEAR(measureText(doubled, at(100)).size.height, 2 * 3 * font.lineHeight(), 2);
  auto indented = withFont("Indented", font, paragraph([](ParagraphStyle& p) { p.firstLineHeadIndent = 20; }));
  // The single line starts 20 points in, so the text is 20 wider.
  EXPECT_NEAR(measureText(indented).size.width, measureText(withFont("Indented", font)).size.width + 20, 0.01);
}

TEST(Bidi, DirectionComesFromTheFirstStrongCharacterAndFlipsNaturalAlignment) {
  struct Case {
    const char* text;
    WritingDirection direction;
    TextAlignment natural;
  } cases[] = {
      {"hello", WritingDirection::LeftToRight, TextAlignment::Left},
      {"שלום", WritingDirection::RightToLeft, TextAlignment::Right},
      {"123 שלום abc", WritingDirection::RightToLeft, TextAlignment::Right},
      {"(abc) שלום", WritingDirection::LeftToRight, TextAlignment::Left},
      {"123 !", WritingDirection::Natural, TextAlignment::Left},
  };
  // Digits and punctuation are weak or neutral, so "123 שלום abc" takes the Hebrew direction and
  // "(abc) שלום" the Latin one. "123 !" has no strong character, stays Natural and aligns left.
  for (const auto& c : cases) {
    EXPECT_EQ(directionOfFirstStrongCharacter(c.text), c.direction) << c.text;
    EXPECT_EQ(visualAlignment(TextAlignment::Natural, WritingDirection::Natural, c.text), c.natural) << c.text;
    // Explicit alignments such as Center are kept whatever the direction.
    EXPECT_EQ(visualAlignment(TextAlignment::Center, WritingDirection::Natural, c.text), TextAlignment::Center);
  }
  // An explicit writing direction overrides what the text itself suggests.
  EXPECT_EQ(visualAlignment(TextAlignment::Natural, WritingDirection::RightToLeft, "abc"), TextAlignment::Right);
}

}  // namespace
}  // namespace platform::ui
