// The weighted value row: the share of the width each label gets, the widths when one label may
// grow, the row height with its 44-point floor, the layout and the two ways it reads to
// accessibility.
#include "uikit/ContentViews/ZANWeightedValueContentView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/text/text_measure.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::Rect;
using platform::ui::Size;

namespace {

// Absent texts are passed on as absent, so cases can tell a missing title or value apart from an
// empty one.
std::shared_ptr<ZANWeightedValueContentViewObject> weighted(std::optional<std::string> title,
                                                            std::optional<std::string> value) {
  return ZANTextContentViewObject::objectWithTitleSubtitle<ZANWeightedValueContentViewObject>(std::move(title),
                                                                                             std::move(value), 0);
}

const ZANWeightedValueContentViewClass& weightedClass() { return ZANWeightedValueContentView::viewClass(); }

TEST(ZANWeightedValueContentView, TheMaximaShareTheWidthByTheWeightsAndAddUpToIt) {
  struct Case {
    double left, right, width, expectedLeft, expectedRight;
  } cases[] = {
      {-1, -1, 301, 150, 151},  // the class weights 1 and 1; the odd point goes to the value
      {2, 1, 300, 200, 100},
      {1, 2, 301, 100, 201},
      {0, 1, 300, 0, 300},
      {0, 0, 300, 0, 0},  // no weight: nothing shared, no division by zero
      {3, -1, 100, 75, 25},  // a negative weight takes the class's 1
  };
  for (const auto& c : cases) {
    auto row = weighted("Storage", "2 GB");
    row->setLeftTextWeight(c.left);
    row->setRightTextWeight(c.right);
    // Both outputs start at -1, so a call that left them unwritten would show up in the
    // comparison.
    double left = -1, right = -1;
    // For a width of 300 and weights 2:1 the title gets 300 × 2/3 = 200. With 1:2 on 301 the title
    // gets 100.33 floored to 100 and the value takes the remaining 201, so the two always add up
    // to the width.
    weightedClass().calculateLeftTextMaxWidth(&left, &right, row.get(), c.width);
    EXPECT_EQ(left, c.expectedLeft) << c.left << ":" << c.right << " on " << c.width;
    EXPECT_EQ(right, c.expectedRight) << c.left << ":" << c.right << " on " << c.width;
  }
}

TEST(ZANWeightedValueContentView, TheCalculationsDoNothingWithoutTheirOutPointers) {
  auto row = weighted("Storage", "2 GB");
  double left = -1;
  // Without the value's out pointer even the title's output stays unwritten, both here and in
  // calculateTextWidth below.
  weightedClass().calculateLeftTextMaxWidth(&left, nullptr, row.get(), 300);
  weightedClass().calculateTextWidth(&left, nullptr, row.get(), 300);
  EXPECT_EQ(left, -1);
  Size size{-1, -1};
  // With every out pointer but the first null, the size is not written either.
  weightedClass().calculateTextSize(&size, nullptr, nullptr, nullptr, row.get(), 300);
  EXPECT_EQ(size, (Size{-1, -1}));
}

// Classes that let one label take the width the other leaves free.
class ExpandingValueClass : public ZANWeightedValueContentViewClass {
 public:
  ZANWeightedValueViewToExpand viewToExpandIfNecessary() const override { return kZANWeightedValueExpandValue; }
};
class ExpandingTitleClass : public ZANWeightedValueContentViewClass {
 public:
  ZANWeightedValueViewToExpand viewToExpandIfNecessary() const override { return kZANWeightedValueExpandTitle; }
};

TEST(ZANWeightedValueContentView, AnExpandingLabelTakesTheWidthTheOtherTextLeavesFree) {
  // Each object pairs the weighted view with one of the expanding classes, so its calculations run
  // with that class's override.
  const ZANContentViewClassFor<ZANWeightedValueContentView, ExpandingValueClass> expandingValue;
  const ZANContentViewClassFor<ZANWeightedValueContentView, ExpandingTitleClass> expandingTitle;
  auto row = weighted("Plan", "Unlimited storage for every notebook");
  // The title's own width, rounded up, is what the title keeps when the value expands.
  const double title = std::ceil(platform::ui::sizeOfText("Plan", ZANTypography::body2Font()).width);
  double text = 0, detail = 0;
  expandingValue.calculateTextWidth(&text, &detail, row.get(), 300);
  EXPECT_EQ(text, title);
  // For example, if "Plan" measures 31 points, the value gets 300 − 31 = 269 instead of its half
  // of 150.
  EXPECT_EQ(detail, 300 - title);

  auto shortValue = weighted("Unlimited storage for every notebook", "On");
  const double value = std::ceil(platform::ui::sizeOfText("On", ZANTypography::body1Font()).width);
  expandingTitle.calculateTextWidth(&text, &detail, shortValue.get(), 300);
  // Here the roles swap: the short value keeps its measured width and the long title takes the
  // rest.
  EXPECT_EQ(detail, value);
  EXPECT_EQ(text, 300 - value);

  // The plain class keeps the maxima.
  weightedClass().calculateTextWidth(&text, &detail, row.get(), 300);
  // With no label to expand, each label keeps its 1:1 maximum of 150 out of 300.
  EXPECT_EQ(text, 150);
  EXPECT_EQ(detail, 150);
}

TEST(ZANWeightedValueContentView, TheHeightIsTheTallerLabelInsidePaddingAtLeastFortyFourAndZeroWithoutText) {
  const double line = std::ceil(ZANTypography::body2Font().lineHeight());
  struct Case {
    std::optional<std::string> title, value;
    platform::ui::EdgeInsets padding;
    double expected;
  } cases[] = {
      {"", "", {15, 15, 15, 15}, 0},
      {std::nullopt, std::nullopt, {15, 15, 15, 15}, 0},
      {"Storage", "2 GB", {15, 15, 15, 15}, std::max(44.0, line + 30)},
      {"Storage", "2 GB", {2, 15, 2, 15}, 44},  // one short line never goes below 44
      {"Storage", std::nullopt, {20, 15, 20, 15}, line + 40},
  };
  for (const auto& c : cases) {
    auto row = weighted(c.title, c.value);
    row->setPadding(c.padding);
    // The height comes back as an optional, dereferenced on the assumption that this class always
    // gives one.
    EXPECT_EQ(*row->contentViewClass().heightForObject(*row, 320), c.expected)
        << c.title.value_or("(none)") << " / " << c.value.value_or("(none)");
  }
}

TEST(ZANWeightedValueContentView, TheTitleSitsAtTheLeadingEdgeAndTheValueHugsTheTrailingEdge) {
  auto row = weighted("Storage", "2 GB");
  row->setLeftTextWeight(2);
  auto view = ZANWeightedValueContentView::make({0, 0, 320, 60});
  view->updateViewWithObject(row);
  view->layoutIfNeeded();
  // The value is right-aligned inside its frame, so its text ends at the row's trailing inset.
  EXPECT_EQ(view->detailTextLabel()->textAlignment(), platform::ui::TextAlignment::Right);
  const double title = std::ceil(ZANTypography::body2Font().lineHeight());
  const double value = std::ceil(ZANTypography::body1Font().lineHeight());
  // Text bounds (15, 15, 290, 30): 2:1 gives 193 and 97.
  EXPECT_EQ(view->textLabel()->frame(), (Rect{15, 15 + std::floor((30 - title) / 2), 193, title}));
  // The value's frame ends at 305, which is 320 minus the 15-point trailing inset, so it starts at
  // 305 − 97 = 208.
  EXPECT_EQ(view->detailTextLabel()->frame(), (Rect{305 - 97, 15 + std::floor((30 - value) / 2), 97, value}));
}

TEST(ZANWeightedValueContentView, AccessibilityReadsBothLabelsOrTheTitleAsLabelAndTheValueAsValue) {
  auto row = weighted("Storage", "2 GB");
  row->setAccessibilityValue("object value");
  auto view = ZANWeightedValueContentView::make({0, 0, 320, 60});
  view->updateViewWithObject(row);
  // By default the label joins both texts with ", ", and the object's accessibility value passes
  // through unchanged.
  EXPECT_EQ(view->accessibilityLabel(), "Storage, 2 GB");
  EXPECT_EQ(view->accessibilityValue(), "object value");

  // With the flag off the title alone is the label, and the value text replaces the object's
  // accessibility value.
  row->setAccessibilityLabelIsAllLabels(false);
  view->updateViewWithObject(row);
  EXPECT_EQ(view->accessibilityLabel(), "Storage");
  EXPECT_EQ(view->accessibilityValue(), "2 GB");
}

}  // namespace
