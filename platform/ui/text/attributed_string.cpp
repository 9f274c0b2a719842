// Runs of attributes over UTF-8 text, indexed in UTF-16 code units.
#include "platform/ui/text/attributed_string.h"

#include <algorithm>

#include "platform/base/utf.h"

namespace platform::ui {

// Only the font, the colour and a paragraph style with the alignment are set; every other
// attribute stays unset.
TextAttributes TextAttributes::plain(const Font& font, const Color& color, TextAlignment alignment) {
  TextAttributes a;
  a.font = font;
  a.foregroundColor = color;
  ParagraphStyle style;
  style.alignment = alignment;
  a.paragraphStyle = style;
  return a;
}

// Each attribute that is set in other replaces the one here, and unset ones leave this value
// alone. Custom attributes are merged by name, with other's value winning.
TextAttributes TextAttributes::merged(const TextAttributes& other) const {
  TextAttributes out = *this;
  if (other.font) out.font = other.font;
  if (other.foregroundColor) out.foregroundColor = other.foregroundColor;
  if (other.backgroundColor) out.backgroundColor = other.backgroundColor;
  if (other.underlineStyle) out.underlineStyle = other.underlineStyle;
  if (other.strikethrough) out.strikethrough = other.strikethrough;
  if (other.kern) out.kern = other.kern;
  if (other.baselineOffset) out.baselineOffset = other.baselineOffset;
  if (other.link) out.link = other.link;
  if (other.paragraphStyle) out.paragraphStyle = other.paragraphStyle;
  for (const auto& [name, value] : other.custom) out.custom[name] = value;
  return out;
}

// Empty text gets no runs. Otherwise one run covers the whole length, so runs are always sorted,
// contiguous and start at 0.
AttributedString::AttributedString(std::string text, TextAttributes attributes)
    : text_(std::move(text)), length_(utf16Length(text_)) {
  if (length_ > 0) runs_.push_back({{0, length_}, std::move(attributes)});
}

std::size_t AttributedString::byteOffset(std::size_t utf16Index) const {
  return utf8IndexOfUtf16Offset(text_, utf16Index);
}

// Each end is passed through the byte offset and measured back as the UTF-16 length of a whole
// UTF-8 prefix. The length is capped before adding, so location + length cannot overflow: {5, 10}
// on a length of 8 becomes {5, 3}, and a location at or past the end gives an empty range at the
// end.
TextRange AttributedString::clamped(TextRange range) const {
  auto boundary = [&](std::size_t index) {
    if (index >= length_) return length_;
    return utf16Length(std::string_view(text_).substr(0, byteOffset(index)));
  };
  std::size_t start = boundary(range.location);
  std::size_t end = boundary(range.location >= length_ ? length_
                                                      : range.location + std::min(range.length, length_ - range.location));
  return {start, end > start ? end - start : 0};
}

// The index is capped at the last unit. upper_bound finds the first run that starts after it, and
// the run before that one contains it: with runs [0,4) and [4,9), index 6 yields [4,9). Empty text
// yields empty attributes.
TextAttributes AttributedString::attributesAt(std::size_t index, TextRange* effectiveRange) const {
  if (runs_.empty()) {
    if (effectiveRange) *effectiveRange = {};
    return {};
  }
  index = std::min(index, length_ - 1);
  auto it = std::upper_bound(runs_.begin(), runs_.end(), index,
                             [](std::size_t i, const Run& run) { return i < run.range.location; });
  const Run& run = *(it - 1);
  if (effectiveRange) *effectiveRange = run.range;
  return run.attributes;
}

// Each run is cut to the clamped range, and runs outside it are skipped; the body can set stop to
// end the walk early.
void AttributedString::enumerateRuns(TextRange range,
                                     const std::function<void(const TextAttributes&, TextRange, bool&)>& body) const {
  range = clamped(range);
  bool stop = false;
  for (const Run& run : runs_) {
    std::size_t start = std::max(run.range.location, range.location);
    std::size_t end = std::min(run.range.end(), range.end());
    if (start >= end) continue;
    body(run.attributes, {start, end - start}, stop);
    if (stop) return;
  }
}

// Only a run that strictly contains the index is split, so an index already on a boundary changes
// nothing: [2,10) split at 5 gives [2,5) and [5,10).
void AttributedString::splitAt(std::size_t index) {
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    Run& run = runs_[i];
    if (index <= run.range.location || index >= run.range.end()) continue;
    Run tail{{index, run.range.end() - index}, run.attributes};
    run.range.length = index - run.range.location;
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
    return;
  }
}

// Drops empty runs and joins neighbours with equal attributes. Because runs are contiguous, each
// merged run stays contiguous.
void AttributedString::coalesce() {
  std::vector<Run> merged;
  for (Run& run : runs_) {
    if (run.range.length == 0) continue;
    if (!merged.empty() && merged.back().attributes == run.attributes) {
      merged.back().range.length += run.range.length;
    } else {
      merged.push_back(std::move(run));
    }
  }
  runs_ = std::move(merged);
}

// Splitting at both ends makes the range cover whole runs, so change touches only runs inside it;
// coalesce then rejoins pieces that ended up equal.
void AttributedString::editAttributes(TextRange range, const std::function<void(TextAttributes&)>& change) {
  range = clamped(range);
  if (range.length == 0) return;
  splitAt(range.location);
  splitAt(range.end());
  for (Run& run : runs_)
    if (run.range.location >= range.location && run.range.end() <= range.end()) change(run.attributes);
  coalesce();
}

void AttributedString::setAttributes(const TextAttributes& attributes, TextRange range) {
  editAttributes(range, [&](TextAttributes& a) { a = attributes; });
}

void AttributedString::addAttributes(const TextAttributes& attributes, TextRange range) {
  editAttributes(range, [&](TextAttributes& a) { a = a.merged(attributes); });
}

// A replacement takes the attributes of its first replaced unit. A pure insertion takes those of
// the unit before it, or of unit 0 at the start.
void AttributedString::replaceCharacters(TextRange range, std::string_view text) {
  range = clamped(range);
  TextAttributes attributes =
      range.length > 0 || range.location == 0 ? attributesAt(range.location) : attributesAt(range.location - 1);
  std::size_t inserted = utf16Length(text);
  std::size_t from = byteOffset(range.location);
  text_.replace(from, byteOffset(range.end()) - from, text);
  splitAt(range.location);
  splitAt(range.end());
  std::vector<Run> runs;
  bool placed = false;
  // Runs wholly before the range are kept, and runs inside it are dropped. Runs after it shift by
  // inserted minus the replaced length: replacing [2,5) with 1 unit moves a run at 5 to 3.
  for (Run& run : runs_) {
    if (run.range.end() <= range.location) {
      runs.push_back(std::move(run));
      continue;
    }
    if (!placed) {
      runs.push_back({{range.location, inserted}, attributes});
      placed = true;
    }
    if (run.range.location >= range.end()) {
      run.range.location = run.range.location - range.length + inserted;
      runs.push_back(std::move(run));
    }
  }
  // No run ends after the location when inserting at the end or into empty text, so the new run is
  // appended here; a zero-length one is removed by coalesce.
  if (!placed) runs.push_back({{range.location, inserted}, attributes});
  runs_ = std::move(runs);
  length_ = length_ - range.length + inserted;
  coalesce();
}

// The other string's runs shift by the old length, and coalesce joins the seam when the attributes
// on both sides match.
void AttributedString::append(const AttributedString& other) {
  std::size_t offset = length_;
  text_ += other.text_;
  length_ += other.length_;
  for (Run run : other.runs_) {
    run.range.location += offset;
    runs_.push_back(std::move(run));
  }
  coalesce();
}

// The runs inside the clamped range are rebased so that the copy starts at 0.
AttributedString AttributedString::substring(TextRange range) const {
  range = clamped(range);
  AttributedString out;
  std::size_t from = byteOffset(range.location);
  out.text_ = text_.substr(from, byteOffset(range.end()) - from);
  out.length_ = range.length;
  enumerateRuns(range, [&](const TextAttributes& attributes, TextRange r, bool&) {
    out.runs_.push_back({{r.location - range.location, r.length}, attributes});
  });
  return out;
}

}  // namespace platform::ui
