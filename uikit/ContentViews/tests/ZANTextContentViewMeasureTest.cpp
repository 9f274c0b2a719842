// Measuring rows without a view: the string height's clamp, rounding and shrink, and the row
// height from padding, text insets, the two labels, their gap and the image.
#include <gtest/gtest.h>

#include <cmath>

#include "uikit/ContentViews/ZANTextContentView.h"
#include "uikit/ContentViews/tests/ContentViewTestSupport.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::Font;
using platform::ui::LineBreakMode;
using platform::ui::Size;

namespace {

// Long enough to wrap to at least three lines at 120 points, as asserted below, and too long for
// one line at 200.
const std::string kLong =
    "A title long enough to need several lines at a narrow width, and then a few words more to be sure";

// The raw, unrounded line height; the expectations round it up as heightOfString does.
double lineHeight(const Font& font) { return font.lineHeight(); }

using content_view_test::blankImage;

TEST(ZANTextContentViewHeightOfString, ClampsBetweenOneLineAndTheLineLimitAndRoundsUp) {
  const Font font = ZANTypography::body1Font();
  const double line = lineHeight(font);
  // Receives the unrounded size of the text with no line limit. The returned height is that size
  // rounded up.
  Size unlimited;
  const double all =
      ZANTextContentViewClass::heightOfString(kLong, font, 0, LineBreakMode::TruncateTail, 0, nullptr, 120, &unlimited);
  ASSERT_GT(unlimited.height, 3 * line - 1) << "the text should wrap to several lines at 120 points";
  EXPECT_EQ(all, std::ceil(unlimited.height));

  // A missing text or an empty string measures 0. Any other text is clamped between one line and
  // the line limit, each rounded up; for example, kLong in two lines gives ceil(2 × line). A limit
  // of 0 or −1 means no limit at all.
  struct Case {
    std::optional<ZANContentText> text;
    std::int64_t lines;
    double expected;
  } cases[] = {
      {std::nullopt, 1, 0},
      {ZANContentText(std::string()), 3, 0},
      {ZANContentText(std::string("Hi")), 1, std::ceil(line)},
      {ZANContentText(std::string("Hi")), 3, std::ceil(line)},   // never below one line
      {ZANContentText(kLong), 1, std::ceil(line)},               // one line at most
      {ZANContentText(kLong), 2, std::ceil(2 * line)},
      {ZANContentText(kLong), -1, std::ceil(unlimited.height)},  // below 1: no limit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ZANTextContentViewClass::heightOfString(c.text, font, c.lines, LineBreakMode::TruncateTail, 0, nullptr,
                                                      120),
              c.expected)
        << (c.text ? ZANContentTextString(*c.text) : "(none)") << " in " << c.lines << " lines";
  }
}

TEST(ZANTextContentViewHeightOfString, AnEmptyTextClearsTheFinalSize) {
  // Starts non-zero so the test sees the empty text write 0 × 0 back rather than leave the size
  // alone.
  Size size{5, 5};
  EXPECT_EQ(ZANTextContentViewClass::heightOfString(ZANContentText(std::string()), ZANTypography::body1Font(), 1,
                                                    LineBreakMode::TruncateTail, 0, nullptr, 100, &size),
            0);
  EXPECT_EQ(size, (Size{0, 0}));
}

TEST(ZANTextContentViewHeightOfString, AOneLinePlainTextWithAMinimumSizeShrinksToFit) {
  const Font font = ZANTypography::body2Font();
  double actual = -1;
  // With one line and a minimum of 8, the long string is fitted into 200 points by lowering the
  // font. The actual size used, somewhere between 8 and the font's own size, is written back.
  ZANTextContentViewClass::heightOfString(kLong, font, 1, LineBreakMode::TruncateTail, 8, &actual, 200);
  EXPECT_LT(actual, font.pointSize());
  EXPECT_GE(actual, 8);

  double fits = -1;
  // A string that already fits reports the font's own point size.
  ZANTextContentViewClass::heightOfString(std::string("Hi"), font, 1, LineBreakMode::TruncateTail, 8, &fits, 200);
  EXPECT_EQ(fits, font.pointSize());

  // Two lines, or a minimum at the font's own size: no shrink, the actual size stays untouched.
  double untouched = -1;
  ZANTextContentViewClass::heightOfString(kLong, font, 2, LineBreakMode::TruncateTail, 8, &untouched, 200);
  ZANTextContentViewClass::heightOfString(kLong, font, 1, LineBreakMode::TruncateTail, font.pointSize(), &untouched,
                                          200);
  EXPECT_EQ(untouched, -1);
}

TEST(ZANTextContentViewHeightOfString, MeasuresAnAttributedTextByItsBoundingRect) {
  platform::ui::TextAttributes big;
  big.font = ZANTypography::body1Font().withSize(30);
  // The attributed string carries its own 30-point font. The body font passed alongside only sets
  // the one-line limit.
  const platform::ui::AttributedString text("Large", big);
  const double height = ZANTextContentViewClass::heightOfString(ZANContentText(text), ZANTypography::body1Font(), 1,
                                                                LineBreakMode::TruncateTail, 0, nullptr, 300);
  // The runs' own font decides, up to the one-line limit of the font given.
  EXPECT_EQ(height, std::ceil(lineHeight(ZANTypography::body1Font())));
  const double unlimited = ZANTextContentViewClass::heightOfString(ZANContentText(text), ZANTypography::body1Font(), 0,
                                                                   LineBreakMode::TruncateTail, 0, nullptr, 300);
  // With no limit, the 30-point run decides the height, which is at least its floored line height.
  EXPECT_GE(unlimited, std::floor(lineHeight(*big.font)));
}

// title and detail are one rounded line of the class's title font (body2) and detail font (body1),
// the units all the expected heights here are built from.
class RowHeightTest : public ::testing::Test {
 protected:
  const ZANTextContentViewClass& cls = ZANTextContentView::viewClass();
  const double title = std::ceil(lineHeight(ZANTypography::body2Font()));
  const double detail = std::ceil(lineHeight(ZANTypography::body1Font()));
};

TEST_F(RowHeightTest, TitleAndSubtitleWithTheirGapInsideThePadding) {
  auto titleOnly = ZANTextContentViewObject::objectWithTitle("Title", 0);
  // The 30 is the default 15 points of padding on top and 15 at the bottom.
  EXPECT_EQ(cls.heightForObject(*titleOnly, 320), title + 30);

  auto both = ZANTextContentViewObject::objectWithTitleSubtitle("Title", "Subtitle", 0);
  both->setVerticalDistanceBetweenLabels(4);
  EXPECT_EQ(cls.heightForObject(*both, 320), title + detail + 4 + 30);

  // An empty subtitle counts as absent, so neither its line nor the 4-point gap is added.
  auto emptySubtitle = ZANTextContentViewObject::objectWithTitleSubtitle("Title", "", 0);
  emptySubtitle->setVerticalDistanceBetweenLabels(4);
  EXPECT_EQ(cls.heightForObject(*emptySubtitle, 320), title + 30);

  // Padding of 2 on top and 3 at the bottom replaces the 30 with 5.
  both->setPadding({2, 0, 3, 0});
  EXPECT_EQ(cls.heightForObject(*both, 320), title + detail + 4 + 5);
}

TEST_F(RowHeightTest, AnImageMakesRoomBesideTheTextAndSetsTheLeastHeight) {
  auto row = ZANTextContentViewObject::objectWithTitleImage("Title", blankImage(40, 40), 0);
  // The left inset is the image's width of 40 plus the default image margin of 10. The image is
  // taller than one title line, so it sets the row height to 40 + 30.
  EXPECT_EQ(cls.textInsetsFromObject(row.get()), (platform::ui::EdgeInsets{0, 50, 0, 0}));
  EXPECT_EQ(cls.heightForObject(*row, 320), 40 + 30);
  row->setImageMargin(4);
  EXPECT_EQ(cls.textInsetsFromObject(row.get()).left, 44);
  auto none = ZANTextContentViewObject::objectWithTitle("Title", 0);
  EXPECT_EQ(cls.textInsetsFromObject(none.get()), platform::ui::EdgeInsets{});
}

TEST_F(RowHeightTest, ObjectLineCountsOverrideTheClassAndMinusOneMeansTheClass) {
  auto row = ZANTextContentViewObject::objectWithTitle(kLong, 0);
  // An object count of −1 defers to the class, whose default is one line, so the long title
  // measures a single title line at 150. Setting 0 lifts the limit and the title wraps past two
  // lines. Setting 2 caps it at two lines, rounded up together rather than as two rounded lines.
  EXPECT_EQ(cls.numberOfTextLinesFromObject(row.get()), 1);
  EXPECT_EQ(cls.heightForObject(*row, 150), title + 30);
  row->setNumberOfTextLines(0);
  EXPECT_GT(cls.heightForObject(*row, 150), 2 * title + 30);
  row->setNumberOfTextLines(2);
  EXPECT_EQ(cls.heightForObject(*row, 150), std::ceil(2 * lineHeight(ZANTypography::body2Font())) + 30);
}

TEST_F(RowHeightTest, ARowNarrowerThanItsPaddingStillMeasuresOneLine) {
  auto row = ZANTextContentViewObject::objectWithTitleSubtitleImage("Title", "Subtitle", blankImage(40, 40), 0);
  for (double width : {0.0, 10.0, 45.0})
    EXPECT_EQ(cls.heightForObject(*row, width), std::max(40.0, title + detail) + 30) << "width " << width;
  auto view = ZANTextContentView::make({0, 0, 20, 20});
  view->updateViewWithObject(row);
  view->layoutIfNeeded();
  // In a 20-point view the text label's width is clamped to 0 instead of going negative.
  EXPECT_EQ(view->textLabel()->frame().width(), 0);
}

// A subclass changes a default by overriding one class method; heights follow without a view.
class LargeTitleClass : public ZANTextContentViewClass {
 public:
  // Overrides only the title font; every height computed through this class uses the 28-point
  // size.
  Font textFont() const override { return ZANTypography::body2Font().withSize(28); }
  // One point of padding on each side, which new objects of this class take as their own padding.
  std::optional<platform::ui::EdgeInsets> padding() const override { return platform::ui::EdgeInsets{1, 1, 1, 1}; }
};

class LargeTitleView : public ZANTextContentView {
 public:
  using ZANTextContentView::ZANTextContentView;
  // A single static class object for this view type. The object's contentViewClass and the view's
  // textViewClass both return this same instance.
  static const ZANTextContentViewClass& largeClass() {
    static const ZANContentViewClassFor<LargeTitleView, LargeTitleClass> instance;
    return instance;
  }
  const ZANTextContentViewClass& textViewClass() const override { return largeClass(); }
};

class LargeTitleObject : public ZANTextContentViewObject {
 public:
  // Ties objects of this type to the large class, so heightForObject and makeView both go through
  // it.
  const ZANContentViewClass& contentViewClass() const override { return LargeTitleView::largeClass(); }
};

TEST_F(RowHeightTest, ASubclassDefaultChangesHeightsAndTheNewObjectsPadding) {
  auto row = ZANTextContentViewObject::objectWithTitle<LargeTitleObject>("Title", 0);
  EXPECT_EQ(row->padding(), (platform::ui::EdgeInsets{1, 1, 1, 1}));
  const auto& large = row->contentViewClass();
  // The +2 is the 1-point top and bottom padding.
  EXPECT_EQ(large.heightForObject(*row, 320),
            std::ceil(lineHeight(ZANTypography::body2Font().withSize(28))) + 2);
  auto view = large.makeView({0, 0, 320, 60});
  // The large class recognises its own views, and the base class accepts them as a subclass, but
  // the large class rejects a plain text view.
  EXPECT_TRUE(large.isClassOfView(*view));
  EXPECT_TRUE(ZANTextContentView::viewClass().isClassOfView(*view));
  EXPECT_FALSE(large.isClassOfView(*ZANTextContentView::make({})));
  view->updateViewWithObject(row);
  EXPECT_EQ(static_cast<ZANTextContentView&>(*view).textLabel()->font().pointSize(), 28);
}

}  // namespace
