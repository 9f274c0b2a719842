// Words wider than their line: broken at the places Pango breaks them, with work that grows with
// the text's length alone.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <hb.h>
#include <pango/pangocairo.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/ui/font/internal/font_system.h"
#include "platform/ui/text/internal/pango_text.h"
#include "platform/ui/text/text_measure.h"

// Every glyph HarfBuzz shapes in this program, counted on the way: Pango's calls into HarfBuzz find
// this definition first and it passes them on. The measure of layout work that load on the machine
// cannot blur.
namespace {
std::atomic<long long> glyphsShapedInProgram{0};
}  // namespace

extern "C" hb_bool_t hb_shape_full(hb_font_t* font, hb_buffer_t* buffer, const hb_feature_t* features,
                                   unsigned int featureCount, const char* const* shapers) {
  using Shape = hb_bool_t (*)(hb_font_t*, hb_buffer_t*, const hb_feature_t*, unsigned int, const char* const*);
  static const auto harfBuzz = reinterpret_cast<Shape>(dlsym(RTLD_NEXT, "hb_shape_full"));
  glyphsShapedInProgram += hb_buffer_get_length(buffer);
  return harfBuzz(font, buffer, features, featureCount, shapers);
}

namespace platform::ui {
namespace {

struct LineSpan {
  int start = 0;
  int length = 0;
  bool operator==(const LineSpan&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LineSpan& line) {
  return out << "[" << line.start << "+" << line.length << "]";
}

std::vector<LineSpan> linesOf(PangoLayout* layout) {
  std::vector<LineSpan> lines;
  for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next) {
    const auto* laid = static_cast<PangoLayoutLine*>(line->data);
    lines.push_back({laid->start_index, laid->length});
  }
  return lines;
}

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Letters that do not repeat within a line, so that a line off by one character shows.
std::string longWord(int letters) {
  std::string word;
  for (int i = 0; i < letters; ++i) word += static_cast<char>('a' + (i * 7) % 26);
  return word;
}

TextAttributes inFont(const Font& font) {
  TextAttributes attributes;
  attributes.font = font;
  return attributes;
}

// The text as one Pango layout of our text system, without our help: each run's face, the width
// and the indents as our layout sets them.
std::vector<LineSpan> pangoLines(const AttributedString& text, double width, const ParagraphStyle& style = {}) {
  PangoLayout* layout = pango_layout_new(detail::fontSystem().context);
  pango_layout_set_text(layout, text.string().data(), static_cast<int>(text.string().size()));
  PangoAttrList* list = pango_attr_list_new();
  for (const auto& run : text.runs()) {
    const auto& face = run.attributes.font->face();
    PangoFontDescription* description = detail::newFontDescription(
        face.pangoFamily, face.pangoWeight, face.descriptor.italic, run.attributes.font->pointSize());
    PangoAttribute* attribute = pango_attr_font_desc_new(description);
    pango_font_description_free(description);
    attribute->start_index = static_cast<guint>(text.byteOffset(run.range.location));
    attribute->end_index = static_cast<guint>(text.byteOffset(run.range.end()));
    pango_attr_list_insert(list, attribute);
  }
  pango_layout_set_attributes(layout, list);
  pango_attr_list_unref(list);
  const double base = std::min(style.firstLineHeadIndent, style.headIndent);
  pango_layout_set_indent(layout, static_cast<int>(std::lround((style.firstLineHeadIndent - style.headIndent) * PANGO_SCALE)));
  pango_layout_set_width(layout, static_cast<int>(std::lround((width - base) * PANGO_SCALE)));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  auto lines = linesOf(layout);
  g_object_unref(layout);
  return lines;
}

std::vector<LineSpan> ourLines(const AttributedString& text, double width) {
  TextLayoutOptions options;
  options.width = width;
  detail::TextLayout laid = detail::layoutText(text, options);
  return linesOf(laid.layout.get());
}

TEST(OverlongWord, BreaksWhereAndAsPangoBreaksIt) {
  const Font regular = Font::systemFont(14);
  const Font bold = Font::boldSystemFont(14);
  ParagraphStyle indented;
  indented.firstLineHeadIndent = 24;
  ParagraphStyle hanging;
  hanging.headIndent = 16;
  auto styled = [&](std::string text, const ParagraphStyle& style) {
    TextAttributes attributes = inFont(regular);
    attributes.paragraphStyle = style;
    return AttributedString(std::move(text), attributes);
  };
  AttributedString twoFaces(longWord(300), inFont(bold));
  twoFaces.append(AttributedString(longWord(400), inFont(regular)));

  struct Case {
    const char* name;
    AttributedString text;
    double width;
    ParagraphStyle style;
  };
  const Case cases[] = {
      {"a word alone, the sheet's width", AttributedString(longWord(2000), inFont(bold)), 343, {}},
      {"a word alone, a narrow column", AttributedString(longWord(1200), inFont(regular)), 77.7, {}},
      {"two letters a line", AttributedString(longWord(600), inFont(regular)), 31, {}},
      {"a word between short words",
       AttributedString("Read this: " + longWord(700) + " and then these words after it", inFont(regular)), 150, {}},
      {"an indented paragraph opening with a word, then a second one",
       styled(longWord(700) + " end\n" + longWord(500), indented), 200, indented},
      {"a hanging indent", styled("Start " + longWord(600) + "\n" + longWord(300), hanging), 180, hanging},
      {"accents that combine with their letters", AttributedString(repeated("e\xCC\x81", 500), inFont(regular)), 100, {}},
      {"a Hebrew word", AttributedString(repeated("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", 150), inFont(regular)), 120, {}},
      {"a web address with a long path",
       AttributedString("https://example.com/" + longWord(600) + "?q=" + longWord(300), inFont(regular)), 180, {}},
      {"one word in two faces", twoFaces, 150, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto expected = pangoLines(c.text, c.width, c.style);
    ASSERT_GT(expected.size(), 2u);
    EXPECT_EQ(ourLines(c.text, c.width), expected);
  }
}

TEST(OverlongWord, TruncatedToLinesAsPangoTruncatesIt) {
  AttributedString word(longWord(3000), inFont(Font::systemFont(14)));
  TextLayoutOptions options;
  options.width = 200;
  options.maximumLines = 3;
  options.lineBreakMode = LineBreakMode::TruncateTail;
  detail::TextLayout laid = detail::layoutText(word, options);
  EXPECT_EQ(laid.lineCount, 3);
  EXPECT_TRUE(laid.truncated);
  EXPECT_LE(laid.usedWidth, 200);
  const auto full = pangoLines(word, 200);
  const auto truncated = linesOf(laid.layout.get());
  ASSERT_EQ(truncated.size(), 3u);
  EXPECT_EQ(truncated[0], full[0]);
  EXPECT_EQ(truncated[1], full[1]);
  EXPECT_EQ(truncated[2].start, full[2].start);
}

// The glyphs shaped while laying out `text` at `width`.
long long glyphsShapedFor(const std::string& text, double width) {
  const long long before = glyphsShapedInProgram;
  TextLayoutOptions options;
  options.width = width;
  (void)measureText(AttributedString(text, inFont(Font::boldSystemFont(14))), options);
  return glyphsShapedInProgram - before;
}

TEST(OverlongWord, ShapesEachCharacterAFewTimesHoweverLongTheWord) {
  constexpr int kLetters = 16000;
  for (double width : {343.0, 60.0}) {
    SCOPED_TRACE(width);
    const long long word = glyphsShapedFor(longWord(kLetters), width);
    const long long spaced = glyphsShapedFor(repeated("abcdefg ", kLetters / 8), width);
    ASSERT_GT(spaced, 0) << "the count sees Pango's shaping";
    // Short words are shaped about twice, a long word a few times more (measured once, then each
    // line as Pango sets it). Pango alone measured the rest of the word again on every line:
    // hundreds of times the letters at this length, and more the longer the word.
    EXPECT_LE(word, 8LL * kLetters);
    EXPECT_LE(word, 4 * spaced);
  }
}

}  // namespace
}  // namespace platform::ui
