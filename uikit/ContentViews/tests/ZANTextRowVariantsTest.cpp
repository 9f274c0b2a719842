// The section header and wrapped text rows: the header object's defaults and the view's traits,
// label and shrink; the wrapped row's height growing with its text.
#include <gtest/gtest.h>

#include <cmath>

#include "uikit/ContentViews/ZANSectionHeaderContentView.h"
#include "uikit/ContentViews/ZANWrappedTextContentView.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Typography/ZANTypography.h"

namespace {

TEST(ZANSectionHeaderContentView, AHeaderObjectIsKindTwoWithALightMediumTitleAndACaptionSubtitle) {
  // The table-model kit's factory reaches the header's initialiser.
  auto header = platform::ui::TitleCellObject::objectWithTitle<ZANSectionHeaderContentViewObject>("Accounts");
  // The header object must report the header element kind, not the kind its text-object base would
  // give.
  EXPECT_EQ(header->elementKind(), kZANContentViewElementKindHeader);
  EXPECT_EQ(header->textColor(), ZANResources::sharedInstance()->lightTextColor());
  EXPECT_EQ(header->textFont(), ZANTypography::body2Font());
  // This 14-point default is also the floor that the shrink test below expects the title never to
  // go under.
  EXPECT_EQ(header->textFont()->pointSize(), 14);
  EXPECT_EQ(header->detailTextFont(), ZANTypography::captionFont());
  // Addresses are compared, so the object must name the very class instance the view type exposes,
  // not an equal copy.
  EXPECT_EQ(&header->contentViewClass(), &ZANSectionHeaderContentView::viewClass());
}

TEST(ZANSectionHeaderContentView, TheViewReportsOnlyTheHeaderTraitAndTakesNoTouches) {
  auto view = ZANSectionHeaderContentView::make({0, 0, 320, 44});
  EXPECT_FALSE(view->isUserInteractionEnabled());
  EXPECT_EQ(view->textLabel()->textColor(), ZANResources::sharedInstance()->lightTextColor());
  EXPECT_EQ(view->textLabel()->backgroundColor(), platform::ui::Color::clear());
  auto header = ZANSectionHeaderContentViewObject::objectWithTitle<ZANSectionHeaderContentViewObject>(
      "Accounts", platform::ui::kAccessibilityTraitButton | platform::ui::kAccessibilityTraitSelected);
  // A link trait set beforehand shows that updating replaces the view's traits outright rather
  // than adding to them.
  view->setAccessibilityTraits(platform::ui::kAccessibilityTraitLink);
  view->updateViewWithObject(header);
  // Neither the earlier link trait nor the object's button and selected traits survive: the header
  // trait is the only one reported.
  EXPECT_EQ(view->accessibilityTraits(), platform::ui::kAccessibilityTraitHeader);
}

TEST(ZANSectionHeaderContentView, TheLabelJoinsTheTextsThatAreSetAndKeepsAbsentApartFromEmpty) {
  struct Case {
    std::optional<std::string> title, subtitle, expected;
  } cases[] = {
      {"Accounts", std::nullopt, "Accounts"},
      {"Accounts", "2 signed in", "Accounts, 2 signed in"},
      {std::nullopt, "2 signed in", "2 signed in"},
      {std::nullopt, std::nullopt, std::nullopt},
      {"Accounts", "", "Accounts, "},  // an empty subtitle is set, unlike an absent one
  };
  // One view serves every case, so each update must rebuild the label from the new object; a label
  // left over from an earlier case would fail the next.
  auto view = ZANSectionHeaderContentView::make({0, 0, 320, 44});
  for (const auto& c : cases) {
    auto header = ZANSectionHeaderContentViewObject::objectWithTitleSubtitle<ZANSectionHeaderContentViewObject>(
        c.title, c.subtitle, 0);
    // The object's own accessibility label is set only to show that the view ignores it and builds
    // the label from the texts.
    header->setAccessibilityLabel("not used");
    view->updateViewWithObject(header);
    // Two absent texts give no label at all rather than an empty one, and the failure message
    // names the case's texts.
    EXPECT_EQ(view->accessibilityLabel(), c.expected) << c.title.value_or("(none)") << " / "
                                                      << c.subtitle.value_or("(none)");
  }
}

TEST(ZANSectionHeaderContentView, ALargeOneLineTitleShrinksButNeverBelowFourteenPoints) {
  auto view = ZANSectionHeaderContentView::make({0, 0, 150, 60});
  auto header = ZANSectionHeaderContentViewObject::objectWithTitle<ZANSectionHeaderContentViewObject>(
      "Recently shared notebooks and lists", 0);
  // Raising the title to 20 points gives the label room to shrink in the 150-point-wide view.
  header->setTextFont(ZANTypography::body2Font().withSize(20));
  view->updateViewWithObject(header);
  view->layoutIfNeeded();
  // The long title cannot fit on one line at 20 points, so the label scales it down.
  EXPECT_LT(view->textLabel()->font().pointSize(), 20);
  EXPECT_GE(view->textLabel()->font().pointSize(), 14);
  // The default 14-point title is already at the floor: it keeps its size and is cut instead.
  view->updateViewWithObject(
      ZANSectionHeaderContentViewObject::objectWithTitle<ZANSectionHeaderContentViewObject>(
          "Recently shared notebooks and lists", 0));
  // The view is reused, so the label's font has to come from the new object again and not keep the
  // size shrunk in the step before.
  view->layoutIfNeeded();
  EXPECT_EQ(view->textLabel()->font().pointSize(), 14);
}

TEST(ZANWrappedTextContentView, AThreeLineTitleIsThreeLinesTallWhereThePlainRowKeepsOne) {
  const std::string title = "Notes shared with you appear here";
  const double line = ZANTypography::body2Font().lineHeight();
  // Find a width at which the title needs exactly three lines.
  const auto wrapped = ZANTextContentViewObject::objectWithTitle<ZANWrappedTextContentViewObject>(title, 0);
  // The width stays 0 when no scanned width gives three lines, and the assertion below then stops
  // the test.
  double width = 0;
  // Widths are scanned from narrow to wide in 2-point steps. Text heights fall as the width grows,
  // so the first match is the narrowest width that wraps the title to exactly three lines.
  for (double w = 60; w < 300; w += 2) {
    // The text is measured 30 points narrower than the row and the expected row height adds 30, so
    // the test takes the row's insets to total 30 each way.
    const double text = ZANTextContentViewClass::heightOfString(title, ZANTypography::body2Font(), 0,
                                                                platform::ui::LineBreakMode::TruncateTail, 0, nullptr,
                                                                w - 30);
    // Equality with the rounded-up height of three lines assumes heightOfString rounds its result
    // up to whole points.
    if (text == std::ceil(3 * line)) {
      width = w;
      break;
    }
  }
  ASSERT_GT(width, 0) << "no width gives three lines";
  // At that width the wrapped row's height is its three text lines plus 30 points of insets.
  EXPECT_EQ(*wrapped->contentViewClass().heightForObject(*wrapped, width), std::ceil(3 * line) + 30);

  auto plain = ZANTextContentViewObject::objectWithTitle(title, 0);
  // The plain text row keeps its title to one line at the same width, so only one line height is
  // counted.
  EXPECT_EQ(*plain->contentViewClass().heightForObject(*plain, width), std::ceil(line) + 30);

  // A line count on the object still wins over the class's.
  wrapped->setNumberOfTextLines(2);
  // With the object asking for 2 lines, the height drops to two line heights plus 30 even though
  // the text would need three.
  EXPECT_EQ(*wrapped->contentViewClass().heightForObject(*wrapped, width), std::ceil(2 * line) + 30);
}

TEST(ZANWrappedTextContentView, TheViewWrapsBothLabelsToTheirFullHeight) {
  auto row = ZANTextContentViewObject::objectWithTitleSubtitle<ZANWrappedTextContentViewObject>(
      "A title that needs a few lines in a narrow row", "And a subtitle that wraps over more than one line too", 0);
  // The view is made exactly as tall as the class's computed height, so the layout below must fit
  // both wrapped labels into it.
  const double height = *row->contentViewClass().heightForObject(*row, 140);
  auto view = ZANWrappedTextContentView::make({0, 0, 140, height});
  view->updateViewWithObject(row);
  view->layoutIfNeeded();
  // Zero lines lets the title label wrap without a limit.
  EXPECT_EQ(view->textLabel()->numberOfLines(), 0);
  EXPECT_GT(view->textLabel()->frame().height(), 2 * ZANTypography::body2Font().lineHeight());
  EXPECT_GT(view->detailTextLabel()->frame().height(), 2 * ZANTypography::body1Font().lineHeight());
  // The detail label ends 15 points above the row's bottom edge: the bottom inset, with no spare
  // space left below it.
  EXPECT_EQ(view->detailTextLabel()->frame().maxY(), height - 15);
}

}  // namespace
