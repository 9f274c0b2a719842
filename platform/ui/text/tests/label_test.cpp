/*
 * Tests Label. They check that sizeThatFits rounds up to whole points and wraps only when the line
 * limit allows it. They also check that the font shrinks to fit the width, but not below the
 * minimum scale, that the label draws in its text colour, and that the highlighted colour switches
 * in and out.
 */
#include "platform/ui/text/label.h"

#include <gtest/gtest.h>

#include "platform/ui/picture/picture.h"

namespace platform::ui {
namespace {

TEST(Label, SizesToItsTextRoundedUpAndWrapsWhenAllowed) {
  Label label;
  EXPECT_FALSE(label.text());
  label.setFont(Font::systemFont(12));
  label.setText("The quick brown fox jumps over the lazy dog");
  // The height of one line shows that the default line limit keeps the text to a single line
  // within the width of 100.
  Size oneLine = label.sizeThatFits({100, 0});
  EXPECT_EQ(oneLine.height, std::ceil(Font::systemFont(12).lineHeight()));
  EXPECT_EQ(oneLine.width, std::ceil(oneLine.width));
  EXPECT_LE(oneLine.width, 100);
  // A limit of 0 means no limit, and this text then takes three lines at width 100.
  label.setNumberOfLines(0);
  Size wrapped = label.sizeThatFits({100, 0});
  EXPECT_EQ(wrapped.height, std::ceil(3 * Font::systemFont(12).lineHeight()));
  label.setNumberOfLines(2);
  EXPECT_EQ(label.sizeThatFits({100, 0}).height, std::ceil(2 * Font::systemFont(12).lineHeight()));
}

TEST(Label, ShrinksItsFontToFitItsWidth) {
  Label label({0, 0, 120, 30});
  label.setFont(Font::systemFont(20));
  // 20 × 0.5 = 10 is the smallest point size the shrunk font may reach.
  label.setMinimumScaleFactor(0.5);
  label.setAdjustsFontSizeToFitWidth(true);
  label.setText("A headline that is too long");
  double used = label.attributedText().attributesAt(0).font->pointSize();
  EXPECT_LT(used, 20);
  EXPECT_GE(used, 10);
  EXPECT_LE(label.sizeThatFits({0, 0}).width, 120);
}

TEST(Label, PictureShowsItsTextInItsColour) {
  auto root = std::make_shared<View>(Rect{0, 0, 100, 30});
  auto label = std::make_shared<Label>(Rect{0, 0, 100, 30});
  label->setTextColor(Color::rgba(1, 0, 0));
  label->setText("Hello");
  root->addSubview(label);
  // Drawn at scale 1, so the picture's pixels match the 100×30 points.
  auto image = pictureOfView(*root, 1).value();
  int red = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 100; ++x) {
      auto p = image.pixelAt(x, y);
      // Only strongly covered pixels are checked, and in each one red must exceed green.
      if (p[3] > 128) {
        EXPECT_GT(p[0], p[1]);
        ++red;
      }
    }
  // More than 30 such pixels show that the text was actually drawn.
  EXPECT_GT(red, 30);
}

TEST(Label, AHighlightedLabelShowsItsHighlightedColourWhenItHasOne) {
  Label label;
  label.setTextColor(Color::black());
  label.setText("Hello");
  auto shown = [&] { return *label.attributedText().attributesAt(0).foregroundColor; };
  label.setHighlighted(true);
  EXPECT_EQ(shown(), Color::black());  // no highlighted colour: unchanged
  label.setHighlightedTextColor(Color::white(1));
  EXPECT_EQ(shown(), Color::white(1));
  label.setHighlighted(false);
  EXPECT_EQ(shown(), Color::black());
  // Colours set through setTextColor and the highlight do not count as attributed text; only
  // setAttributedText does.
  EXPECT_FALSE(label.hasAttributedText());
  label.setAttributedText(AttributedString("Hi", TextAttributes::plain(Font::systemFont(12), Color::black(), TextAlignment::Left)));
  EXPECT_TRUE(label.hasAttributedText());
}

}  // namespace
}  // namespace platform::ui
