// The header layout on a phone, 375 points wide: a table of styles, heights and bar items with the
// frames, fractions and fonts each must give.
#include "uikit/Navigation/ZANNavigationHeaderLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/text/text_measure.h"
#include "uikit/Navigation/tests/NavigationTestSupport.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::EdgeInsets;
using platform::ui::Label;
using platform::ui::Rect;
using Views = ZANNavigationHeaderLayout::Views;

namespace {

// Bounds width for every case; the expected x values below are 16-point margins and item widths,
// measured from 0 and from this right edge.
constexpr double kWidth = 375;

// A style whose header grows from 76 to 176 points with the title in the bottom row.
void growing(ZANNavigationStyle& style) {
  // With the 76-point starting height, 176 gives a growth range of 100 points, so
  // fractionHeightGrowth is (height − 76) / 100: 226 gives 1.5, 126 gives 0.5 and 66 gives −0.1.
  style.setHeaderMaximumHeight(176);
  style.setHeaderTitleBehavior(1);
}

// Image-only button: the layout sizes it from the image plus its content insets, as the image-item
// case shows (40 wide gives 68 or 64).
std::shared_ptr<ZANNavigationBarButton> imageButton(int width, int height) {
  auto button = ZANNavigationBarButton::make();
  button->setImage(navigation_test::imageOfSize(width, height), platform::ui::kControlStateNormal);
  return button;
}

std::shared_ptr<ZANNavigationBarButton> textButton(const std::string& title) {
  auto button = ZANNavigationBarButton::make();
  button->setTitle(title, platform::ui::kControlStateNormal);
  return button;
}

// Measures the button's current title in its own label font, so expected widths follow whatever
// text and font the button holds rather than a fixed number.
double textWidth(const std::shared_ptr<ZANNavigationBarButton>& button) {
  return platform::ui::sizeOfText(*button->currentTitle(), button->titleLabel()->font()).width;
}

// One row of the table: a null style, left or right function leaves that part at its default,
// while check receives the evaluated layout and must be set for every row the loop runs.
struct Case {
  const char* name;
  std::function<void(ZANNavigationStyle&)> style;
  double height;
  std::function<Views()> left;
  std::function<Views()> right;
  std::string title;
  std::function<void(const ZANNavigationHeaderLayout&)> check;
};

// Builds a fresh default style per case, so no style change carries into the next row; the item
// functions run here, before check, which lets the text cases fill the shared button pointer
// before their checks read it.
ZANNavigationHeaderLayout evaluate(const Case& c) {
  auto style = ZANNavigationStyle::defaultStyle();
  if (c.style) c.style(*style);
  auto label = std::make_shared<Label>();
  label->setText(c.title);
  // The label starts at the style's minimum title font; the expected fonts show the layout
  // replacing it, growing toward the display font or shrinking for long titles.
  label->setFont(style->headerTitleMinimumFont());
  ZANNavigationHeaderLayout layout;
  layout.setNavigationStyle(style);
  if (c.left) layout.setLeftBarViews(c.left());
  if (c.right) layout.setRightBarViews(c.right());
  layout.setTitleLabel(label);
  // Only the height varies between cases; every frame expected below is in these bounds'
  // coordinates.
  layout.evaluateWithBounds(Rect{0, 0, kWidth, c.height});
  return layout;
}

class ZANNavigationHeaderLayoutTest : public navigation_test::ManualClockTest {};

TEST_F(ZANNavigationHeaderLayoutTest, FramesFontsAndFractionsFollowStyleHeightAndItems) {
  // The minimum title font is 20 points, as the long-title cases show: a 0.5 scale factor gives
  // 10.
  const auto minFont = ZANTypography::titleFont();
  const auto maxFont = ZANTypography::display1Font();
  // Captured by reference: a text case's item function stores its button here during evaluate, and
  // the same case's check measures it afterwards; each such case assigns it anew.
  std::shared_ptr<ZANNavigationBarButton> text;  // set by the text cases' item lists

  const Case cases[] = {
      {"the bands of a default header", nullptr, 76, nullptr, nullptr, "Notes",
       [&](const ZANNavigationHeaderLayout& l) {
         // A 20-point status strip at the top, the 24-point banner frame right under it, the
         // background over all 76 points, a one-point bevel on its last row, and the title inset
         // 16 on each side filling the 56 points below the strip.
         EXPECT_EQ(l.statusBarFrame(), (Rect{0, 0, kWidth, 20}));
         EXPECT_EQ(l.bannerFrame(), (Rect{0, 20, kWidth, 24}));
         EXPECT_EQ(l.headerBackgroundFrame(), (Rect{0, 0, kWidth, 76}));
         EXPECT_EQ(l.headerBevelFrame(), (Rect{0, 75, kWidth, 1}));
         EXPECT_EQ(l.titleFrame(), (Rect{16, 20, kWidth - 32, 56}));
         EXPECT_EQ(l.fractionHeightGrowth(), 0);
         EXPECT_EQ(*l.titleFont(), minFont);
       }},
      {"maximum not above minimum", [](auto& s) { s.setHeaderTitleBehavior(1); }, 120, nullptr, nullptr, "Notes",
       [&](const ZANNavigationHeaderLayout& l) {
         // The title behaviour alone does not make growth: the default maximum height is not above
         // 76, so even at 120 points the fraction stays 0.
         EXPECT_EQ(l.fractionHeightGrowth(), 0);
         EXPECT_EQ(*l.titleFont(), minFont);
       }},
      {"one and a half times the growth", growing, 76 + 150, nullptr, nullptr, "Notes",
       [&](const ZANNavigationHeaderLayout& l) {
         // (226 − 76) / (176 − 76) = 1.5; the fraction is not clamped at 1, while the font stops
         // at the display font.
         EXPECT_DOUBLE_EQ(l.fractionHeightGrowth(), 1.5);
         EXPECT_EQ(*l.titleFont(), maxFont);
         EXPECT_EQ(l.titleFrame().maxY(), 226);  // the bottom row
       }},
      {"half the growth", growing, 126, nullptr, nullptr, "Notes",
       [&](const ZANNavigationHeaderLayout& l) {
         // Half of the growth gives a 27-point title, between the 20-point minimum and the display
         // font.
         EXPECT_DOUBLE_EQ(l.fractionHeightGrowth(), 0.5);
         EXPECT_EQ(*l.titleFont(), minFont.withSize(27));
       }},
      {"shorter than the minimum", growing, 66, nullptr, nullptr, "Notes",
       [&](const ZANNavigationHeaderLayout& l) {
         // (66 − 76) / 100 = −0.1; a negative fraction is reported as is and the font stays at its
         // minimum.
         EXPECT_DOUBLE_EQ(l.fractionHeightGrowth(), -0.1);
         EXPECT_EQ(*l.titleFont(), minFont);
       }},
      {"growth switched off", [](auto& s) { growing(s); s.setShouldEnableHeaderTitleGrowth(false); }, 126, nullptr,
       nullptr, "Notes",
       [&](const ZANNavigationHeaderLayout& l) {
         // With growth off the fraction is still computed, but the font is pinned at its minimum.
         EXPECT_DOUBLE_EQ(l.fractionHeightGrowth(), 0.5);
         EXPECT_EQ(*l.titleFont(), minFont);
       }},
      {"title placed half-way in the free height",
       [](auto& s) {
         growing(s);
         s.setHeaderTitleBehavior(2);
         s.setHeaderTitleTopInsetRatio(0.5);
       },
       176, nullptr, nullptr, "Notes",
       [&](const ZANNavigationHeaderLayout& l) {
         // Behaviour 2 with ratio 0.5: the title is taller than the 56-point row, and the gap
         // above it (below the 20-point strip) equals the gap below it.
         EXPECT_EQ(*l.titleFont(), maxFont);
         EXPECT_GT(l.titleFrame().height(), 56);
         EXPECT_NEAR(l.titleFrame().minY() - 20, 176 - l.titleFrame().maxY(), 1e-9);
       }},
      {"an undefined title behaviour spans the whole height", [](auto& s) { s.setHeaderTitleBehavior(5); }, 76,
       nullptr, nullptr, "Notes",
       [&](const ZANNavigationHeaderLayout& l) { EXPECT_EQ(l.titleFrame(), (Rect{16, 0, kWidth - 32, 76})); }},
      {"one 48-point item", nullptr, 76, [] { return Views{navigation_test::fixedSizeView(48, 30)}; }, nullptr, "Notes",
       [&](const ZANNavigationHeaderLayout& l) {
         // 68 is the 48-point item plus a 20-point gap; the item sits at the top of the row below
         // the status strip and keeps its own 30-point height.
         EXPECT_EQ(l.titleFrame().minX(), 68);
         EXPECT_EQ(l.titleFrame().maxX(), kWidth - 16);
         ASSERT_TRUE(l.layoutForLeftBarButtonItemAtIndex(0));
         EXPECT_TRUE(l.layoutForLeftBarButtonItemAtIndex(0)->customView());
         EXPECT_EQ(l.layoutForLeftBarButtonItemAtIndex(0)->frame(), (Rect{0, 20, 48, 30}));
         // Indices past the list, and a right side with no items, give null rather than failing.
         EXPECT_EQ(l.layoutForLeftBarButtonItemAtIndex(1), nullptr);
         EXPECT_EQ(l.layoutForRightBarButtonItemAtIndex(0), nullptr);
       }},
      {"two right items", nullptr, 76, nullptr,
       [] { return Views{navigation_test::fixedSizeView(48, 30), navigation_test::fixedSizeView(40, 30)}; }, "Notes",
       [&](const ZANNavigationHeaderLayout& l) {
         // The first right item is outermost: 375 − 48 = 327, the next goes to its left at 327 −
         // 40 = 287, and the title ends 20 points before that, at 267.
         EXPECT_EQ(l.layoutForRightBarButtonItemAtIndex(0)->frame(), (Rect{kWidth - 48, 20, 48, 30}));
         EXPECT_EQ(l.layoutForRightBarButtonItemAtIndex(1)->frame(), (Rect{kWidth - 88, 20, 40, 30}));
         EXPECT_EQ(l.titleFrame().minX(), 16);
         EXPECT_EQ(l.titleFrame().maxX(), kWidth - 88 - 20);
       }},
      {"a button with neither title nor image", nullptr, 76, [] { return Views{ZANNavigationBarButton::make()}; },
       nullptr, "Notes",
       [&](const ZANNavigationHeaderLayout& l) {
         // With neither title nor image the button still takes a 36-point width but no height.
         EXPECT_EQ(l.layoutForLeftBarButtonItemAtIndex(0)->frame(), (Rect{0, 20, 36, 0}));
         EXPECT_TRUE(l.layoutForLeftBarButtonItemAtIndex(0)->barButton());
       }},
      {"the first image item", nullptr, 76, [] { return Views{imageButton(40, 24), imageButton(40, 24)}; }, nullptr,
       "Notes",
       [&](const ZANNavigationHeaderLayout& l) {
         const auto first = l.layoutForLeftBarButtonItemAtIndex(0);
         // Insets are top, left, bottom, right: 16 + 40 + 12 gives the 68-point width, and the
         // item fills the 56-point row rather than the image's 24.
         EXPECT_EQ(first->contentInsets(), (EdgeInsets{16, 16, 16, 12}));
         EXPECT_EQ(first->backgroundInsets(), EdgeInsets{});
         EXPECT_EQ(first->frame(), (Rect{0, 20, 68, 56}));
         // Only the outermost item gets the extra spacing.
         const auto second = l.layoutForLeftBarButtonItemAtIndex(1);
         // 12 + 40 + 12 = 64, placed right after the first item at x 68.
         EXPECT_EQ(second->contentInsets(), (EdgeInsets{16, 12, 16, 12}));
         EXPECT_EQ(second->frame(), (Rect{68, 20, 64, 56}));
       }},
      {"a text item with layout insets", nullptr, 76,
       [&] {
         text = textButton("Done");
         text->setLayoutInsets({0, 3, 0, 5});
         return Views{text};
       },
       nullptr, "Notes",
       [&](const ZANNavigationHeaderLayout& l) {
         const auto item = l.layoutForLeftBarButtonItemAtIndex(0);
         // The button's layout insets of 3 and 5 add to the 24-point text padding (27, 29) and to
         // the 8-point background inset (11, 13); the width is the text plus 27 + 29 = 56, rounded
         // up.
         EXPECT_EQ(item->contentInsets(), (EdgeInsets{0, 27, 0, 29}));
         EXPECT_EQ(item->backgroundInsets(), (EdgeInsets{8, 11, 8, 13}));
         EXPECT_EQ(item->frame(), (Rect{0, 20, std::ceil(textWidth(text) + 56), 56}));
       }},
      {"a right text item", nullptr, 76, nullptr,
       [&] {
         text = textButton("Save");
         return Views{text};
       },
       "Notes",
       [&](const ZANNavigationHeaderLayout& l) {
         const auto item = l.layoutForRightBarButtonItemAtIndex(0);
         const double width = textWidth(text) + 48;  // a 30-point text makes 78
         // A right item without layout insets gets symmetric padding of 24 and a background inset
         // of 8; integral() rounds the right-aligned frame to whole points.
         EXPECT_EQ(item->contentInsets(), (EdgeInsets{0, 24, 0, 24}));
         EXPECT_EQ(item->backgroundInsets(), (EdgeInsets{8, 8, 8, 8}));
         EXPECT_EQ(item->frame(), (Rect{kWidth - width, 20, width, 56}.integral()));
         EXPECT_TRUE(item->rightAligned());
       }},
      {"bar items at the bottom", [](auto& s) { s.setHeaderBarButtonItemBehavior(1); }, 120,
       [] { return Views{navigation_test::fixedSizeView(48, 56)}; }, nullptr, "Notes",
       [&](const ZANNavigationHeaderLayout& l) {
         // Behaviour 1 puts the item on the bottom edge: 120 − 56 = 64.
         EXPECT_EQ(l.layoutForLeftBarButtonItemAtIndex(0)->frame().minY(), 64);
       }},
      {"banner without a status-bar strip",
       [](auto& s) {
         s.setStatusBarBehavior(1);
         s.setBannerVisibility(true);
       },
       100, [] { return Views{navigation_test::fixedSizeView(48, 56)}; }, nullptr, "Notes",
       [&](const ZANNavigationHeaderLayout& l) {
         // Behaviour 1 gives the status strip no height, so the banner starts at 0 and both the
         // items and the title begin below its 24 points.
         EXPECT_EQ(l.statusBarFrame(), (Rect{0, 0, kWidth, 0}));
         EXPECT_EQ(l.bannerFrame(), (Rect{0, 0, kWidth, 24}));
         EXPECT_EQ(l.layoutForLeftBarButtonItemAtIndex(0)->frame().minY(), 24);
         EXPECT_EQ(l.titleFrame().minY(), 24);
       }},
      {"banner with the screen governing the status bar",
       [](auto& s) {
         s.setStatusBarBehavior(2);
         s.setBannerVisibility(true);
       },
       100, nullptr, nullptr, "Notes",
       [&](const ZANNavigationHeaderLayout& l) {
         // Behaviour 2 also puts the banner at the top, and the title again starts below it.
         EXPECT_EQ(l.bannerFrame().minY(), 0);
         EXPECT_EQ(l.titleFrame().minY(), 24);
       }},
      {"an undefined status bar behaviour reserves no strip", [](auto& s) { s.setStatusBarBehavior(7); }, 76, nullptr,
       nullptr, "Notes",
       [&](const ZANNavigationHeaderLayout& l) {
         // An unknown behaviour value reserves nothing, and the title starts at the top edge.
         EXPECT_EQ(l.statusBarFrame().height(), 0);
         EXPECT_EQ(l.titleFrame().minY(), 0);
       }},
      {"a leading tab stop", [](auto& s) { s.setHeaderTitleTabStops(ZANNavigationTabStops{{1, {0, 72}}}); }, 76,
       [] { return Views{navigation_test::fixedSizeView(48, 30)}; }, nullptr, "Notes",
       [&](const ZANNavigationHeaderLayout& l) {
         // The stop under key 1 with reference 0 sets the left edge 72 from the header's left,
         // replacing the 68 that the 48-point item would give.
         EXPECT_EQ(l.titleFrame().minX(), 72);
         EXPECT_EQ(l.titleFrame().maxX(), kWidth - 16);
       }},
      {"a trailing tab stop from the items' space",
       [](auto& s) { s.setHeaderTitleTabStops(ZANNavigationTabStops{{2, {1, 10}}}); }, 76, nullptr,
       [] { return Views{navigation_test::fixedSizeView(48, 30)}; }, "Notes",
       [&](const ZANNavigationHeaderLayout& l) {
         // The stop under key 2 with reference 1 measures 10 from the right items' edge: 375 − 48
         // − 10 = 317.
         EXPECT_EQ(l.titleFrame().minX(), 16);
         EXPECT_EQ(l.titleFrame().maxX(), kWidth - 48 - 10);
       }},
      {"a tab stop with an unknown reference is skipped",
       [](auto& s) { s.setHeaderTitleTabStops(ZANNavigationTabStops{{1, {5, 72}}, {2, {3, 72}}}); }, 76, nullptr,
       nullptr, "Notes",
       [&](const ZANNavigationHeaderLayout& l) { EXPECT_EQ(l.titleFrame(), (Rect{16, 20, kWidth - 32, 56})); }},
      {"a tab stop that would cross the edges is refused",
       [](auto& s) { s.setHeaderTitleTabStops(ZANNavigationTabStops{{1, {0, 300}}, {2, {0, 200}}}); }, 76, nullptr,
       nullptr, "Notes",
       [&](const ZANNavigationHeaderLayout& l) {
         // The left stop moves the left edge to 300; the right one at 175 would cross it.
         EXPECT_EQ(l.titleFrame().minX(), 300);
         // With the right stop refused, the right edge keeps its 16-point margin.
         EXPECT_EQ(l.titleFrame().maxX(), kWidth - 16);
       }},
      {"a long title shrinks to the scale factor's floor",
       [](auto& s) { s.setHeaderTitleMinimumScaleFactor(0.5); }, 76, nullptr, nullptr,
       "A very long title of a shared note that cannot fit in one line of a phone's header",
       [&](const ZANNavigationHeaderLayout& l) {
         // The floor is 20 × 0.5 = 10 points, reached when the title cannot fit even at that size;
         // the font family is kept.
         EXPECT_EQ(l.titleFont()->pointSize(), 10);
         EXPECT_EQ(l.titleFont()->fontName(), minFont.fontName());
       }},
      {"a slightly long title shrinks just enough", [](auto& s) { s.setHeaderTitleMinimumScaleFactor(0.5); }, 76,
       nullptr, nullptr, "Groceries for the weekend and a few more things",
       [&](const ZANNavigationHeaderLayout& l) {
         // The size lies strictly between the floor and the minimum, and the fits checks show it
         // is the largest size, to within half a point, whose one-line width fits the title frame.
         const double size = l.titleFont()->pointSize();
         EXPECT_LT(size, 20);
         EXPECT_GT(size, 10);
         const auto fits = [&](double s) {
           return platform::ui::sizeOfText("Groceries for the weekend and a few more things", minFont.withSize(s)).width <=
                  l.titleFrame().width();
         };
         EXPECT_TRUE(fits(size));
         EXPECT_FALSE(fits(size + 0.5));
       }},
      {"an empty title is not clamped", [](auto& s) { s.setHeaderTitleMinimumScaleFactor(0.5); }, 76,
       [] { return Views{navigation_test::fixedSizeView(340, 30)}; }, nullptr, "",
       [&](const ZANNavigationHeaderLayout& l) { EXPECT_EQ(*l.titleFont(), minFont); }},
  };
  // SCOPED_TRACE labels each failure with its case name; evaluate gives each case a fresh layout
  // and style.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(evaluate(c));
  }
}

TEST_F(ZANNavigationHeaderLayoutTest, ItemsWiderThanTheBarLeaveTheTitleNoRoom) {
  // Two 300-point items in a 375-point bar; check is null, so this row is checked below rather
  // than by the table loop.
  Case c{"", nullptr, 76,
         [] { return Views{navigation_test::fixedSizeView(300, 30), navigation_test::fixedSizeView(300, 30)}; },
         nullptr, "Notes", nullptr};
  const auto layout = evaluate(c);
  // The second item starts where the free space ran out.
  EXPECT_EQ(layout.layoutForLeftBarButtonItemAtIndex(1)->frame().minX(), 300);
  // Even with no room left for the title, its font stays at the 20-point minimum.
  EXPECT_EQ(layout.titleFont()->pointSize(), 20);
}

TEST_F(ZANNavigationHeaderLayoutTest, WithoutAStyleTheDefaultIsUsed) {
  ZANNavigationHeaderLayout layout;
  // Evaluating without setNavigationStyle falls back to the default style, which the layout then
  // reports and which gives the first case's title frame.
  layout.evaluateWithBounds(Rect{0, 0, kWidth, 76});
  ASSERT_TRUE(layout.navigationStyle());
  EXPECT_EQ(layout.titleFrame(), (Rect{16, 20, kWidth - 32, 56}));
  EXPECT_EQ(*layout.titleFont(), ZANTypography::titleFont());
}

}  // namespace
