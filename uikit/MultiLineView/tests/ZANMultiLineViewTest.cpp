/*
 * Tests of the multi-line view's layout, measuring and accessibility, and of the metric factories.
 * Most tests build a view 320 points wide with the default insets of 20, so each line has 280
 * points to fill. They lay the view out through laidOut and compare frames with values worked out
 * by hand from those numbers. FixedView gives views of a known size, label builds system-font
 * labels, and case tables cover even and odd remainders and the limits of the free width.
 */
#include "uikit/MultiLineView/ZANMultiLineView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/control/button.h"
#include "platform/ui/image/image_view.h"

using platform::ui::Font;
using platform::ui::Label;
using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::View;

namespace {

using M = ZANMultiLineViewMetric;
using Line = std::vector<ZANMultiLineViewElement>;

// A view that always wants the same size.
class FixedView : public View {
 public:
  explicit FixedView(Size natural) : natural_(natural) {}
  Size sizeThatFits(Size) const override { return natural_; }

 private:
  Size natural_;
};

// The height defaults to 10, the height most of the frames below expect.
std::shared_ptr<FixedView> fixed(double width, double height = 10) {
  return std::make_shared<FixedView>(Size{width, height});
}

std::shared_ptr<Label> label(std::optional<std::string> text, double size = 17) {
  auto l = std::make_shared<Label>();
  l->setFont(Font::systemFont(size));
  l->setText(std::move(text));
  return l;
}

// setLines only asks for a layout, so layoutIfNeeded runs layoutSubviews at once and the frames
// can be read right away.
std::shared_ptr<ZANMultiLineView> laidOut(std::vector<ZANMultiLineViewItem> lines, double width = 320, double height = 400) {
  auto view = std::make_shared<ZANMultiLineView>(Rect{0, 0, width, height});
  view->setLines(std::move(lines));
  view->layoutIfNeeded();
  return view;
}

TEST(ZANMultiLineView, FlexibleSpacesCentreAViewInWholePointsWithTheFirstShareTakingTheRest) {
  struct Case {
    double viewWidth;
    double x;
  };
  // 280 points inside the insets, 32 of them fixed: an even or odd free width around the view.
  const Case cases[] = {{100, 20 + 16 + 74}, {101, 20 + 16 + 74}, {99, 20 + 16 + 75}};
  for (const auto& c : cases) {
    auto view = fixed(c.viewWidth);
    laidOut({Line{M::metricWithSpace(16), M::metricWithFlexibleSpace(), view, M::metricWithFlexibleSpace(),
                  M::metricWithSpace(16)}});
    EXPECT_EQ(view->frame(), (Rect{c.x, 20, c.viewWidth, 10})) << c.viewWidth;
  }
}

TEST(ZANMultiLineView, FlexibleEdgesStretchTheViewButNotTheLine) {
  auto view = fixed(50);
  auto multi = laidOut({Line{M::metricWithFlexibleEdges(), view, M::metricWithFlexibleEdges()}});
  // The two edges share 280 - 50 = 230, so 115 goes to each side of the frame and it is 280 wide,
  // while the line and the fitting width stay at 50.
  EXPECT_EQ(view->frame(), (Rect{20, 20, 280, 10}));
  EXPECT_EQ(multi->sizeThatFits({320, 400}).width, 50 + 40);
}

TEST(ZANMultiLineView, AMinimumWidthWidensTheNextViewUnlessLessIsFree) {
  struct Case {
    double viewWidth;
    double width;  // the multi-line view's
    double shown;
  };
  // A 10-wide view is widened to the minimum of 44, a 60-wide view keeps its width, and in a
  // 70-wide view only 30 points are free, which caps the minimum.
  const Case cases[] = {{10, 320, 44}, {60, 320, 60}, {10, 70, 30}};
  for (const auto& c : cases) {
    auto view = fixed(c.viewWidth);
    auto next = fixed(5);
    laidOut({Line{M::metricWithMinimumDimension(44), view, next}}, c.width);
    EXPECT_EQ(view->frame().width(), c.shown) << c.viewWidth << " in " << c.width;
    EXPECT_EQ(next->frame().minX(), 20 + c.shown) << c.viewWidth << " in " << c.width;  // the minimum is this view's alone
  }
}

TEST(ZANMultiLineView, AnEmptyLabelIsHiddenAndTakesNoWidthButAnEmptyButtonIsNot) {
  auto empty = label(std::nullopt);
  auto after = fixed(30);
  auto button = platform::ui::Button::make(platform::ui::ButtonType::Custom);
  // The label with no text measures zero width and is hidden, so the next view starts at the
  // inset; the custom button with no title stays visible.
  laidOut({Line{empty, after}, Line{button}});
  EXPECT_TRUE(empty->isHidden());
  EXPECT_EQ(after->frame().minX(), 20);
  EXPECT_FALSE(button->isHidden());
}

TEST(ZANMultiLineView, SizeThatFitsIsTheNaturalWidthOnlyWhenFlexibilityIsIgnored) {
  std::vector<ZANMultiLineViewItem> lines{
      Line{M::metricWithSpace(16), M::metricWithFlexibleSpace(), fixed(100), M::metricWithFlexibleSpace(),
           M::metricWithSpace(16)},
      M::metricWithSpace(8),
      fixed(150, 30)};
  auto view = std::make_shared<ZANMultiLineView>(Rect{0, 0, 320, 400});
  view->setLines(lines);
  // With flexibility counted, the first line fills all 280 points, so the width is the full 320.
  EXPECT_EQ(view->sizeThatFits({320, 1000}), (Size{320, 20 + 10 + 8 + 30 + 20}));
  view->setIgnoreFlexibilityInSizeThatFits(true);
  // The natural widths are 132 for the first line and 150 for the last, so the widest line plus
  // the insets gives 190.
  EXPECT_EQ(view->sizeThatFits({320, 1000}), (Size{150 + 40, 20 + 10 + 8 + 30 + 20}));
}

TEST(ZANMultiLineView, TopLevelMetricsGiveTheNextLineAMinimumHeightAndSpaceBetweenLines) {
  auto first = label("Title");
  auto second = fixed(10, 10);
  auto view = laidOut({M::metricWithMinimumDimension(48), first, M::metricWithSpace(12), second,
                       ZANMultiLineViewMetric{}});  // a metric without a type does nothing
  // The one-line label is shorter than the least height of 48, so the first line is 48 tall, and
  // 12 points of space follow it.
  EXPECT_EQ(second->frame().minY(), 20 + 48 + 12);
  EXPECT_EQ(view->sizeThatFits({320, 400}).height, 20 + 48 + 12 + 10 + 20);
}

TEST(ZANMultiLineView, AlignedViewsSitOnTheBaselineOfTheLinesLabels) {
  auto small = label("small", 12);
  auto big = label("Big", 30);
  auto box = fixed(8, 8);
  auto image = std::make_shared<platform::ui::ImageView>(Rect{0, 0, 6, 6});
  laidOut({Line{small, M::metricWithVerticalAlignment(1), box, image, big}});
  // The lowest baseline wins, which here is the 30-point label's.
  const double baseline = big->frame().maxY() + big->font().descender();
  EXPECT_EQ(box->frame().maxY(), std::floor(baseline));
  EXPECT_EQ(box->frame().height(), 8);
  // The image view is aligned without an alignment metric, as every image view is.
  EXPECT_EQ(image->frame().maxY(), std::floor(baseline));
  // Unaligned, the small label keeps its top at the line's top.
  EXPECT_EQ(small->frame().minY(), 20);
}

TEST(ZANMultiLineView, AShrinkableLabelTakesTheSmallerSizeThatNeedsFewerLines) {
  auto title = label("Sharing notes with your team", 20);
  title->setNumberOfLines(0);
  title->setMinimumScaleFactor(0.5);
  title->setAdjustsFontSizeToFitWidth(true);
  // At 80% of its one-line width, the text needs two lines at full size, which starts the
  // shrinking.
  const double width = std::ceil(title->sizeThatFits({1000, 1000}).width * 0.8);
  const Size shrunk = ZANMultiLineView::sizeOfLabel(*title, width);
  EXPECT_LT(shrunk.height, 2 * title->font().lineHeight());
  EXPECT_LE(shrunk.width, width);

  title->setAdjustsFontSizeToFitWidth(false);
  // Without adjustsFontSizeToFitWidth the label keeps its full size and wraps to two lines or
  // more.
  EXPECT_GE(ZANMultiLineView::sizeOfLabel(*title, width).height, 2 * title->font().lineHeight());
  title->setNumberOfLines(1);
  // A one-line label is capped at one line height.
  EXPECT_LE(ZANMultiLineView::sizeOfLabel(*title, width).height, title->font().lineHeight());
}

TEST(ZANMultiLineView, ATextOnlyButtonOfSeveralLinesWrapsItsTitleInsideItsInsets) {
  auto button = platform::ui::Button::make(platform::ui::ButtonType::Custom);
  button->setTitle("Continue with another account on this device", platform::ui::kControlStateNormal);
  button->titleLabel()->setNumberOfLines(0);
  button->setContentEdgeInsets({8, 10, 8, 10});
  laidOut({Line{button}}, 200);
  // A width of 200 leaves 160 inside the view's insets; the title wraps in 160 minus 20 of content
  // insets, and the frame adds the 16 of top and bottom insets.
  const Size title = ZANMultiLineView::sizeOfLabel(*button->titleLabel(), 160 - 20);
  EXPECT_EQ(button->frame().height(), std::ceil(title.height + 16));
  EXPECT_GT(title.height, button->titleLabel()->font().lineHeight());  // it did wrap
  EXPECT_LE(button->frame().width(), 160);
}

TEST(ZANMultiLineView, FlattenedLabelsReadAsOneElement) {
  auto a = label("A"), b = label("B");
  a->setAccessibilityLabel("A");
  b->setAccessibilityLabel("B");
  auto view = laidOut({a, Line{fixed(5), b}});
  EXPECT_FALSE(view->isAccessibilityElement());
  view->setFlattenAccessibilityLabels(true);
  EXPECT_TRUE(view->isAccessibilityElement());
  EXPECT_EQ(view->accessibilityTraits(), platform::ui::kAccessibilityTraitStaticText);
  EXPECT_EQ(view->accessibilityLabel(), "A, B");
  view->setFlattenAccessibilityLabels(false);
  // Unflattened, the view answers its base label, and none was set here.
  EXPECT_EQ(view->accessibilityLabel(), std::nullopt);
}

TEST(ZANMultiLineView, HighlightingReachesTheLabelsOfArrayLinesOnly) {
  auto alone = label("alone"), inLine = label("in a line");
  auto view = laidOut({alone, Line{inLine}});
  view->setHighlighted(true);
  EXPECT_FALSE(alone->isHighlighted());
  EXPECT_TRUE(inLine->isHighlighted());
}

TEST(ZANMultiLineViewMetric, FactoriesAndDescription) {
  // -1 is kept as its unsigned 32-bit pattern, 2^32 - 1.
  EXPECT_EQ(M::metricWithVerticalAlignment(-1).value, 4294967295.0);
  EXPECT_EQ(M::metricWithFlexibleMinimumSpace(7).type, ZANMultiLineViewMetricTypeFlexibleSpace);
  // "%f" gives six decimals, so 2.5 prints as 2.500000.
  EXPECT_EQ(M::metricWithSpace(2.5).description(), "{ZANMultiLineViewMetric {metric:2}, {value:2.500000}}");
}

}  // namespace
