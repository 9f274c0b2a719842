// Words too wide for their line, broken before Pango lays them out.
//
// Pango breaks a word wider than its line one line at a time, and for every line measures the rest
// of the word again, so a long word costs time in the square of its length (a 128 KB word took
// minutes). Here such a word is measured once, and the places it breaks are chosen as Pango chooses
// them: as many whole characters as fit, with room for the hyphen Pango adds at a break inside a
// word; the rest of the word goes on one line once it fits there whole. Each piece then becomes an
// item of its own, so Pango never measures more than a line's worth of the word at a time and
// breaks it at the same places.
//
// Only words of at least kShortestOverlongWord characters are looked at: text without such a run of
// characters costs one scan of its bytes and is laid out as Pango lays it out.
//
// Main thread only, as all text layout.
#pragma once

#include <pango/pango.h>

#include <cstddef>
#include <string>
#include <vector>

namespace platform::ui::detail {

// Shorter words are left to Pango: the work it repeats for them per line stays small.
inline constexpr int kShortestOverlongWord = 32;

// What a line of a paragraph may hold, in Pango units (the layout's width less the indent).
struct LineWidths {
  int firstLine = 0;
  int otherLines = 0;
};

// The byte offsets of `utf8`, ascending, where words wider than their line break; empty when every
// word fits. `layout` holds `utf8` (well-formed) and its attributes but no width yet; when a word
// may be too wide it is laid out unwrapped to measure its characters.
std::vector<std::size_t> overlongWordBreaks(PangoLayout* layout, const std::string& utf8, LineWidths widths);

}  // namespace platform::ui::detail
