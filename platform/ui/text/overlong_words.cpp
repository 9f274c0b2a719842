// Where overlong words break: the words from Pango's own break rules, their characters' widths from
// one unwrapped layout, the breaks from filling each line as Pango fills it.
#include "platform/ui/text/internal/overlong_words.h"

#include <hb.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform::ui::detail {
namespace {

// Whether the text holds kShortestOverlongWord characters in a row without a space or a control
// character between them: only then can one of its words be that long.
bool mayHoldOverlongWord(const std::string& utf8) {
  int run = 0;
  for (const char byte : utf8) {
    const auto c = static_cast<unsigned char>(byte);
    if (c <= 0x20) {
      run = 0;
    } else if ((c & 0xC0) != 0x80 && ++run >= kShortestOverlongWord) {
      return true;
    }
  }
  return false;
}

// A word: the characters from one line-break opportunity to the next, without the white space it
// ends with. Indexes count characters.
struct Word {
  int start = 0;
  int end = 0;
  bool startsParagraph = false;
};

bool isParagraphSeparator(gunichar c) { return c == '\n' || c == '\r' || c == 0x2029; }

std::vector<Word> longWords(const std::string& utf8, const std::vector<PangoLogAttr>& attrs) {
  std::vector<Word> words;
  const int chars = static_cast<int>(attrs.size()) - 1;
  int start = 0;
  bool startsParagraph = true;
  gunichar previous = 0;
  const char* at = utf8.data();
  for (int i = 1; i <= chars; ++i) {
    previous = g_utf8_get_char(at);
    at = g_utf8_next_char(at);
    if (i < chars && !attrs[i].is_line_break && !attrs[i].is_mandatory_break) continue;
    int end = i;
    while (end > start && attrs[end - 1].is_white) --end;
    if (end - start >= kShortestOverlongWord) words.push_back({start, end, startsParagraph});
    // Pango's paragraphs end at a line feed, a carriage return (with the line feed after it) and
    // U+2029; each paragraph's first line has its own indent.
    start = i;
    startsParagraph = isParagraphSeparator(previous) && !(previous == '\r' && i < chars && g_utf8_get_char(at) == '\n');
  }
  return words;
}

// The hyphen Pango adds after a break inside a word set in `font`: U+2010, or '-' when the font
// lacks it; 0 for none.
gunichar hyphenIn(PangoFont* font) {
  hb_font_t* hb = font ? pango_font_get_hb_font(font) : nullptr;
  hb_codepoint_t glyph = 0;
  if (!hb) return 0;
  if (hb_font_get_nominal_glyph(hb, 0x2010, &glyph)) return 0x2010;
  if (hb_font_get_nominal_glyph(hb, '-', &glyph)) return '-';
  return 0;
}

int hyphenWidth(PangoFont* font, gunichar hyphen) {
  hb_font_t* hb = font && hyphen ? pango_font_get_hb_font(font) : nullptr;
  hb_codepoint_t glyph = 0;
  if (!hb || !hb_font_get_nominal_glyph(hb, hyphen, &glyph)) return 0;
  return static_cast<int>(hb_font_get_glyph_h_advance(hb, glyph));
}

// The characters' advances as the layout, unwrapped, sets them (Pango units), where each
// character's bytes start, and the item (font and script) each belongs to. Valid while the layout
// keeps its lines.
class Advances {
 public:
  Advances(PangoLayout* layout, int chars)
      : text_(pango_layout_get_text(layout)),
        advance_(static_cast<std::size_t>(chars), 0),
        byte_(static_cast<std::size_t>(chars) + 1, 0) {
    pango_layout_set_width(layout, -1);
    int index = 0;
    for (const char* at = text_; index < chars; at = g_utf8_next_char(at))
      byte_[static_cast<std::size_t>(index++)] = static_cast<int>(at - text_);
    byte_[static_cast<std::size_t>(chars)] = static_cast<int>(std::strlen(text_));
    std::vector<PangoGlyphItem*> runs;
    for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next)
      for (GSList* run = static_cast<PangoLayoutLine*>(line->data)->runs; run; run = run->next)
        runs.push_back(static_cast<PangoGlyphItem*>(run->data));
    // Runs stand in visual order within a line: take them in the text's order.
    std::sort(runs.begin(), runs.end(), [](auto* a, auto* b) { return a->item->offset < b->item->offset; });
    for (PangoGlyphItem* run : runs) {
      const auto first = std::lower_bound(byte_.begin(), byte_.end(), run->item->offset);
      const int start = static_cast<int>(first - byte_.begin());
      if (start + run->item->num_chars > chars) continue;
      pango_glyph_item_get_logical_widths(run, text_, &advance_[static_cast<std::size_t>(start)]);
      const gunichar hyphen = hyphenIn(run->item->analysis.font);
      items_.push_back({start + run->item->num_chars, run->item, hyphen, hyphenWidth(run->item->analysis.font, hyphen)});
    }
  }

  std::int64_t width(int start, int end) const {
    std::int64_t sum = 0;
    for (int i = start; i < end; ++i) sum += advance_[static_cast<std::size_t>(i)];
    return sum;
  }

  // The hyphen's advance after character `index`.
  int hyphenAfter(int index) const {
    const Item* item = itemOf(index);
    return item ? item->hyphenWidth : 0;
  }

  // Characters [start, end) of one item shaped on their own, as the last of a line (no neighbour
  // after them to kern with), with the hyphen after them when `hyphenated`.
  std::int64_t shapedAtLineEnd(int start, int end, bool hyphenated) const {
    const Item* item = itemOf(start);
    if (!item) return width(start, end);
    std::string piece(text_ + byte_[static_cast<std::size_t>(start)], text_ + byte_[static_cast<std::size_t>(end)]);
    if (hyphenated && item->hyphen) {
      char utf8[6];
      piece.append(utf8, static_cast<std::size_t>(g_unichar_to_utf8(item->hyphen, utf8)));
    }
    PangoGlyphString* glyphs = pango_glyph_string_new();
    pango_shape_with_flags(piece.data(), static_cast<int>(piece.size()), piece.data(), static_cast<int>(piece.size()),
                           &item->item->analysis, glyphs, PANGO_SHAPE_NONE);
    const std::int64_t shaped = pango_glyph_string_get_width(glyphs);
    pango_glyph_string_free(glyphs);
    return shaped;
  }

 private:
  struct Item {
    int end;  // the item ends before this character
    PangoItem* item;
    gunichar hyphen;
    int hyphenWidth;
  };

  const Item* itemOf(int index) const {
    const auto item = std::upper_bound(items_.begin(), items_.end(), index, [](int i, const Item& x) { return i < x.end; });
    return item != items_.end() ? &*item : nullptr;
  }

  const char* text_;
  std::vector<int> advance_;
  std::vector<int> byte_;
  std::vector<Item> items_;
};

}  // namespace

std::vector<std::size_t> overlongWordBreaks(PangoLayout* layout, const std::string& utf8, LineWidths widths) {
  if (!mayHoldOverlongWord(utf8)) return {};
  const int chars = static_cast<int>(g_utf8_strlen(utf8.data(), static_cast<gssize>(utf8.size())));
  std::vector<PangoLogAttr> attrs(static_cast<std::size_t>(chars) + 1);
  PangoLanguage* language = pango_context_get_language(pango_layout_get_context(layout));
  pango_get_log_attrs(utf8.data(), static_cast<int>(utf8.size()), -1, language, attrs.data(), chars + 1);
  const std::vector<Word> words = longWords(utf8, attrs);
  if (words.empty()) return {};

  Advances advances(layout, chars);
  const auto hyphenatedAt = [&](int index, int wordEnd) {
    const PangoLogAttr& at = attrs[static_cast<std::size_t>(index)];
    return index < wordEnd && (at.break_inserts_hyphen || at.break_removes_preceding);
  };
  std::vector<int> breaks;
  for (const Word& word : words) {
    std::int64_t available = word.startsParagraph ? widths.firstLine : widths.otherLines;
    std::int64_t rest = advances.width(word.start, word.end);
    std::int64_t line = 0;
    int lineStart = word.start;
    int lastCluster = word.start;
    int i = word.start;
    // Whole characters (grapheme clusters) while they fit with the hyphen a break after them needs;
    // at least one per line. The rest of the word stays whole once it fits without a hyphen.
    while (rest > available && i < word.end) {
      int next = i + 1;
      while (next < word.end && !attrs[static_cast<std::size_t>(next)].is_char_break) ++next;
      const std::int64_t cluster = advances.width(i, next);
      const std::int64_t hyphen = hyphenatedAt(next, word.end) ? advances.hyphenAfter(next - 1) : 0;
      if (i == lineStart || line + cluster + hyphen <= available) {
        line += cluster;
        lastCluster = i;
        i = next;
        continue;
      }
      // The line as Pango sets it: its last cluster shaped without the next one to kern with, and
      // with the hyphen. Where that no longer fits, the break moves back a cluster, as Pango's does.
      while (lastCluster > lineStart) {
        const std::int64_t last = advances.width(lastCluster, i);
        if (line - last + advances.shapedAtLineEnd(lastCluster, i, hyphenatedAt(i, word.end)) <= available) break;
        line -= last;
        i = lastCluster;
        do --lastCluster;
        while (lastCluster > lineStart && !attrs[static_cast<std::size_t>(lastCluster)].is_char_break);
      }
      breaks.push_back(i);
      rest -= line;
      line = 0;
      lineStart = i;
      lastCluster = i;
      available = widths.otherLines;
    }
  }

  std::vector<std::size_t> offsets;
  offsets.reserve(breaks.size());
  const char* at = utf8.data();
  int index = 0;
  for (int character : breaks) {
    at = g_utf8_offset_to_pointer(at, character - index);
    index = character;
    offsets.push_back(static_cast<std::size_t>(at - utf8.data()));
  }
  return offsets;
}

}  // namespace platform::ui::detail
