// A label's fallback to the system font where its font lacks glyphs for its text.
#include "platform/ui/text/attributed_string.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::AttributedString;
using platform::ui::Font;
using platform::ui::TextAttributes;

bool validateText(std::string_view text, const Font& font) {
  if (text.empty()) return true;
  return font.hasGlyphsFor(text);
}

namespace {

// The font a run is drawn in: its own, else the text system's default.
Font runFont(const TextAttributes& attributes) {
  return attributes.font ? *attributes.font : Font::systemFont(12);
}

// A label with plain text holds one run in its own font; anything else came as attributed text.
bool holdsPlainText(const platform::ui::Label& label) {
  const auto& runs = label.attributedText().runs();
  return runs.size() <= 1 && (runs.empty() || runs.front().attributes.font == label.font());
}

}  // namespace

bool zan_fallbackToSystemFontIfNeeded(platform::ui::Label& label) {
  const AttributedString& text = label.attributedText();
  if (text.length() == 0) return false;
  if (holdsPlainText(label)) {
    if (validateText(text.string(), label.font())) return false;
    label.setFont(Font::systemFont(label.font().pointSize()));
    return true;
  }
  AttributedString edited = text;
  bool changed = false;
  for (const auto& run : text.runs()) {
    Font font = runFont(run.attributes);
    if (validateText(text.substring(run.range).string(), font)) continue;
    TextAttributes replacement;
    replacement.font = Font::systemFont(font.pointSize());
    edited.addAttributes(replacement, run.range);
    changed = true;
  }
  if (changed) label.setAttributedText(std::move(edited));
  return changed;
}
