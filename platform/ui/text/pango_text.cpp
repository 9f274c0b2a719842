// Our text attributes turned into Pango attributes and layout settings.
#include "platform/ui/text/internal/pango_text.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/base/utf.h"
#include "platform/ui/font/internal/font_system.h"
#include "platform/ui/text/bidi.h"
#include "platform/ui/text/internal/overlong_words.h"

namespace platform::ui::detail {

namespace {

guint16 channel(double v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

void insert(PangoAttrList* list, PangoAttribute* attribute, std::size_t start, std::size_t end) {
  attribute->start_index = static_cast<guint>(start);
  attribute->end_index = static_cast<guint>(end);
  pango_attr_list_insert(list, attribute);
}

void addColor(PangoAttrList* list, const Color& c, bool foreground, std::size_t start, std::size_t end) {
  if (foreground) {
    insert(list, pango_attr_foreground_new(channel(c.red), channel(c.green), channel(c.blue)), start, end);
    insert(list, pango_attr_foreground_alpha_new(channel(c.alpha)), start, end);
  } else {
    insert(list, pango_attr_background_new(channel(c.red), channel(c.green), channel(c.blue)), start, end);
    insert(list, pango_attr_background_alpha_new(channel(c.alpha)), start, end);
  }
}

PangoUnderline pangoUnderline(UnderlineStyle style) {
  switch (style) {
    case UnderlineStyle::None: return PANGO_UNDERLINE_NONE;
    case UnderlineStyle::Single: return PANGO_UNDERLINE_SINGLE;
    case UnderlineStyle::Double: return PANGO_UNDERLINE_DOUBLE;
    case UnderlineStyle::Thick: return PANGO_UNDERLINE_SINGLE;  // Pango has no thick line
  }
  return PANGO_UNDERLINE_NONE;
}

// A run's attributes over bytes [start, end). Its font ends at each of `breaks` inside the run (and
// starts again with the same face), which makes each piece an item of its own.
void addRun(PangoAttrList* list, const TextAttributes& a, std::size_t start, std::size_t end,
            const std::vector<std::size_t>& breaks) {
  if (a.foregroundColor) addColor(list, *a.foregroundColor, true, start, end);
  if (a.backgroundColor) addColor(list, *a.backgroundColor, false, start, end);
  if (a.underlineStyle && *a.underlineStyle != UnderlineStyle::None)
    insert(list, pango_attr_underline_new(pangoUnderline(*a.underlineStyle)), start, end);
  if (a.strikethrough && *a.strikethrough) insert(list, pango_attr_strikethrough_new(TRUE), start, end);
  if (a.kern) insert(list, pango_attr_letter_spacing_new(static_cast<int>(std::lround(*a.kern * PANGO_SCALE))), start, end);
  if (a.baselineOffset)
    insert(list, pango_attr_rise_new(static_cast<int>(std::lround(*a.baselineOffset * PANGO_SCALE))), start, end);

  const Font font = a.font ? *a.font : Font::systemFont(kDefaultTextFontSize);
  const auto& face = font.face();
  PangoFontDescription* description =
      newFontDescription(face.pangoFamily, face.pangoWeight, face.descriptor.italic, font.pointSize());
  // Inserted last and in order, so that each insertion appends to the list.
  std::size_t pieceStart = start;
  for (auto at = std::upper_bound(breaks.begin(), breaks.end(), start); at != breaks.end() && *at < end; ++at) {
    insert(list, pango_attr_font_desc_new(description), pieceStart, *at);  // copies the description
    pieceStart = *at;
  }
  insert(list, pango_attr_font_desc_new(description), pieceStart, end);
  pango_font_description_free(description);
}

// The runs' attributes, each font broken at `breaks` (ascending byte offsets).
void setAttributes(PangoLayout* layout, const AttributedString& text, const std::string& utf8,
                   const std::vector<std::size_t>& breaks) {
  PangoAttrList* list = pango_attr_list_new();
  for (const auto& run : text.runs())
    addRun(list, run.attributes, utf8IndexOfUtf16Offset(utf8, run.range.location),
           utf8IndexOfUtf16Offset(utf8, run.range.end()), breaks);
  if (text.runs().empty()) addRun(list, {}, 0, G_MAXUINT, breaks);
  pango_layout_set_attributes(layout, list);
  pango_attr_list_unref(list);
}

PangoAlignment pangoAlignment(TextAlignment visual, bool rightToLeftParagraph) {
  // With automatic direction Pango mirrors left and right in a right-to-left paragraph; ask for
  // the mirror so that the visual alignment is the one wanted.
  PangoAlignment left = rightToLeftParagraph ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
  PangoAlignment right = rightToLeftParagraph ? PANGO_ALIGN_LEFT : PANGO_ALIGN_RIGHT;
  switch (visual) {
    case TextAlignment::Center: return PANGO_ALIGN_CENTER;
    case TextAlignment::Right: return right;
    default: return left;
  }
}

// Wraps by word (or by character) and truncates with an ellipsis as `mode` asks. Truncation needs
// a width and a line limit: without a limit every line of the text is kept (Pango would otherwise
// cut each paragraph to one line). Ellipsizing makes Pango's layout markedly slower even where
// nothing is cut, so it is asked for only when the text, laid out plainly, has more lines than the
// limit; text within the limit lays out the same either way.
void applyLineBreaking(PangoLayout* layout, LineBreakMode mode, int maximumLines, bool wraps) {
  pango_layout_set_wrap(layout, mode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
  PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
  if (mode == LineBreakMode::TruncateHead) ellipsize = PANGO_ELLIPSIZE_START;
  if (mode == LineBreakMode::TruncateMiddle) ellipsize = PANGO_ELLIPSIZE_MIDDLE;
  if (mode == LineBreakMode::TruncateTail) ellipsize = PANGO_ELLIPSIZE_END;
  if (!wraps || maximumLines == 0 || ellipsize == PANGO_ELLIPSIZE_NONE) return;
  if (pango_layout_get_line_count(layout) <= maximumLines) return;
  pango_layout_set_ellipsize(layout, ellipsize);
  pango_layout_set_height(layout, -maximumLines);
}

// Pango takes only well-formed UTF-8 without NUL. Each ill-formed part and each NUL becomes one
// U+FFFD, which keeps every UTF-16 index (and so every run) where it was.
std::string pangoSafeText(const std::string& text) {
  if (isValidUtf8(text) && text.find('\0') == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (std::size_t offset = 0; offset < text.size();) {
    char32_t c = decodeUtf8(text, offset);
    appendUtf8(out, c == 0 ? kReplacementCharacter : c);
  }
  return out;
}

}  // namespace

TextLayout layoutText(const AttributedString& text, const TextLayoutOptions& options) {
  TextLayout out;
  const std::string utf8 = pangoSafeText(text.string());
  // The paragraph style of the first character rules the layout.
  ParagraphStyle style = text.attributesAt(0).paragraphStyle.value_or(ParagraphStyle{});
  LineBreakMode mode = options.lineBreakMode.value_or(style.lineBreakMode);
  WritingDirection direction = style.baseWritingDirection;
  if (direction == WritingDirection::Natural) direction = directionOfFirstStrongCharacter(utf8);
  bool rtl = direction == WritingDirection::RightToLeft;
  bool fixedDirection = style.baseWritingDirection != WritingDirection::Natural;

  FontSystem& system = fontSystem();
  if (fixedDirection) {
    // A fixed direction is the context's base direction: a context of its own, not the shared one.
    PangoContext* context = newMeasuringContext();
    pango_context_set_base_dir(context, rtl ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
    out.layout.reset(pango_layout_new(context));
    g_object_unref(context);  // the layout holds it
    pango_layout_set_auto_dir(out.layout.get(), FALSE);
  } else {
    out.layout.reset(pango_layout_new(system.context));
  }
  PangoLayout* layout = out.layout.get();
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));

  setAttributes(layout, text, utf8, {});

  TextAlignment visual = visualAlignment(style.alignment, direction, utf8);
  pango_layout_set_alignment(layout, pangoAlignment(visual, rtl && !fixedDirection));
  pango_layout_set_justify(layout, style.alignment == TextAlignment::Justified);
  // Lines stand a font's full line height apart (ascent, descent and the font's line gap), as on
  // the platform; Pango leaves the gap out, so it joins the spacing and follows the last line.
  const Font primary = text.attributesAt(0).font.value_or(Font::systemFont(kDefaultTextFontSize));
  double leading = primary.leading();
  double multiple = style.lineHeightMultiple;
  if (multiple > 0) {
    pango_layout_set_line_spacing(layout, static_cast<float>(multiple));  // Pango then ignores spacing
  } else {
    pango_layout_set_spacing(layout, static_cast<int>(std::lround((std::max(0.0, style.lineSpacing) + leading) * PANGO_SCALE)));
  }

  // Pango indents the first line relative to the others: the smaller indent moves the whole text.
  double base = std::min(style.firstLineHeadIndent, style.headIndent);
  out.xOffset = rtl ? 0 : base;
  const int indent = static_cast<int>(std::lround((style.firstLineHeadIndent - style.headIndent) * PANGO_SCALE));
  pango_layout_set_indent(layout, indent);

  bool wraps = std::isfinite(options.width) && options.width >= 0;
  if (wraps) {
    const int width = static_cast<int>(std::lround(std::max(0.0, options.width - base) * PANGO_SCALE));
    // Character wrapping breaks anywhere: there a long word costs Pango no more than short ones.
    if (mode != LineBreakMode::CharWrap) {
      auto breaks = overlongWordBreaks(layout, utf8, {width - std::max(0, indent), width - std::max(0, -indent)});
      if (!breaks.empty()) setAttributes(layout, text, utf8, breaks);
    }
    pango_layout_set_width(layout, width);
  }
  applyLineBreaking(layout, mode, options.maximumLines, wraps);

  // Lines past the limit: Pango keeps them when it does not ellipsize; they are measured out.
  int lines = pango_layout_get_line_count(layout);
  int shown = options.maximumLines > 0 ? std::min(lines, options.maximumLines) : lines;
  out.lineCount = utf8.empty() ? 0 : shown;
  out.truncated = pango_layout_is_ellipsized(layout) || shown < lines;
  double height = 0;
  double width = 0;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  int index = 0;
  do {
    if (index >= shown) break;
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
    PangoRectangle lineLogical;
    pango_layout_line_get_extents(line, nullptr, &lineLogical);
    double indent = index == 0 ? std::max(0.0, style.firstLineHeadIndent - base) : std::max(0.0, style.headIndent - base);
    width = std::max(width, lineLogical.width / double(PANGO_SCALE) + indent + base);
    double below = multiple > 0 ? std::max(0.0, multiple * primary.lineHeight() - logical.height / double(PANGO_SCALE))
                                : leading;
    height = (logical.y + logical.height) / double(PANGO_SCALE) + below;
    ++index;
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  out.visibleHeight = utf8.empty() ? 0 : height;
  out.usedWidth = utf8.empty() ? 0 : width;
  return out;
}

void drawTextLayout(cairo_t* cr, const AttributedString& text, const TextLayoutOptions& options, Point origin) {
  TextLayout laid = layoutText(text, options);
  if (laid.lineCount == 0) return;
  cairo_save(cr);
  if (laid.lineCount < pango_layout_get_line_count(laid.layout.get())) {
    cairo_rectangle(cr, origin.x - 1e4, origin.y, 2e4, laid.visibleHeight);
    cairo_clip(cr);
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, origin.x + laid.xOffset, origin.y);
  pango_cairo_show_layout(cr, laid.layout.get());
  cairo_restore(cr);
}

}  // namespace platform::ui::detail
