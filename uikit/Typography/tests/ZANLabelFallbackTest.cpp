// A label falls back to the system font only where its font lacks glyphs.
#include <gtest/gtest.h>

#include "platform/ui/text/attributed_string.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::AttributedString;
using platform::ui::Font;
using platform::ui::Label;
using platform::ui::TextAttributes;

namespace {

// Lato, and so Solvane, has no CJK glyphs; the text system's fallback family does not matter here.
constexpr const char* kCJK = "\xE6\xBC\xA2\xE5\xAD\x97";

// validateText checks the face alone, so this test passes or fails on the Solvane face's own glyph
// coverage: the empty string is valid, plain Latin text is covered, and appending kCJK makes the
// whole string invalid.
TEST(ZANLabelFallbackTest, ValidatesTextAgainstTheFaceAlone) {
  Font solvane = ZANTypography::solvaneRegularWithSize(14);
  EXPECT_TRUE(validateText("", solvane));
  EXPECT_TRUE(validateText("Note saved", solvane));
  EXPECT_FALSE(validateText(std::string("Note ") + kCJK, solvane));
}

// When the text is covered, the label keeps its font and the call returns false. When it is not,
// the whole font becomes the system font at the same size (15 here) and the call returns true.
TEST(ZANLabelFallbackTest, APlainLabelTakesTheSystemFontOfItsSizeOnlyWhenGlyphsAreMissing) {
  Label label;
  label.setFont(ZANTypography::solvaneMediumWithSize(15));
  label.setText(std::string("Plain text"));
  EXPECT_FALSE(zan_fallbackToSystemFontIfNeeded(label));
  EXPECT_EQ(label.font().fontName(), "Solvane-Medium");

  label.setText(std::string("Mixed ") + kCJK);
  EXPECT_TRUE(zan_fallbackToSystemFontIfNeeded(label));
  EXPECT_EQ(label.font(), Font::systemFont(15));

  // A label with no text set counts as covered, so nothing changes and the call returns false.
  Label empty;
  empty.setFont(ZANTypography::solvaneMediumWithSize(15));
  EXPECT_FALSE(zan_fallbackToSystemFontIfNeeded(empty));
}

// Two runs with different fonts and sizes show that replacement is per run. The run with Latin
// text keeps its 12-point regular face, and only the kCJK run becomes the system font at its own
// size, 20.
TEST(ZANLabelFallbackTest, OnlyTheRunsThatLackGlyphsChangeInAttributedText) {
  TextAttributes small;
  small.font = ZANTypography::solvaneRegularWithSize(12);
  TextAttributes large;
  large.font = ZANTypography::solvaneLightWithSize(20);
  AttributedString text("Latin ", small);
  text.append(AttributedString(kCJK, large));
  Label label;
  label.setAttributedText(text);

  EXPECT_TRUE(zan_fallbackToSystemFontIfNeeded(label));
  const auto& runs = label.attributedText().runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(*runs[0].attributes.font, *small.font);
  EXPECT_EQ(*runs[1].attributes.font, Font::systemFont(20));
}

}  // namespace
