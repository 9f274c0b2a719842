// The text row view: where its labels and image go, the shrink of a title that may shrink, the
// disabled overlay, the highlight inside a collection cell, accessibility, reuse and right-to-left
// mirroring.
#include "uikit/ContentViews/ZANTextContentView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/base/tests/test_support.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/collection/collection_reusable_view.h"
#include "uikit/ContentViews/ZANResourcesContentViews.h"
#include "uikit/ContentViews/tests/ContentViewTestSupport.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Core/internal/ZANRTLState.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::Color;
using platform::ui::Rect;

namespace {

using content_view_test::blankImage;

class TextContentViewTest : public ::testing::Test {
 protected:
  // The right-to-left state is reset before and after each test, so a policy set in one test does
  // not leak into the next. The 320 × 80 view leaves a 290 × 50 text area inside the 15 points of
  // padding.
  void SetUp() override {
    ZANResetRTLStateForTesting();
    view = ZANTextContentView::make({0, 0, 320, 80});
  }
  void TearDown() override { ZANResetRTLStateForTesting(); }
  void show(const std::shared_ptr<ZANTextContentViewObject>& object) {
    view->updateViewWithObject(object);
    view->layoutIfNeeded();
  }
  std::shared_ptr<ZANTextContentView> view;
  // One rounded line of the title (body2) and detail (body1) fonts, which is the height each label
  // gets.
  const double title = std::ceil(ZANTypography::body2Font().lineHeight());
  const double detail = std::ceil(ZANTypography::body1Font().lineHeight());
};

TEST_F(TextContentViewTest, ATitleAloneIsCentredInTheTextBoundsRoundedUp) {
  show(ZANTextContentViewObject::objectWithTitle("Title", 0));
  EXPECT_EQ(view->boundsForText(), (Rect{15, 15, 290, 50}));
  // The leftover height is split with ceil, so the title sits ceil((50 − title) / 2) below the top
  // padding.
  EXPECT_EQ(view->textLabel()->frame(), (Rect{15, 15 + std::ceil((50 - title) / 2), 290, title}));
  EXPECT_EQ(view->detailTextLabel()->frame().height(), 0);
  EXPECT_EQ(view->textLabel()->text(), "Title");
  EXPECT_EQ(view->detailTextLabel()->text(), std::nullopt);
}

TEST_F(TextContentViewTest, AlignmentsStackTheLabelsWithTheirGap) {
  auto row = ZANTextContentViewObject::objectWithTitleSubtitle("Title", "Subtitle", 0);
  row->setVerticalDistanceBetweenLabels(4);
  // Title line, 4-point gap and detail line form one block that the alignment places as a whole.
  const double total = title + 4 + detail;
  struct Case {
    ZANContentVerticalAlignment alignment;
    double top;
  } cases[] = {
      {kZANContentVerticalAlignmentTop, 15},
      {kZANContentVerticalAlignmentBottom, 65 - total},
      {kZANContentVerticalAlignmentCenter, 15 + std::ceil((50 - total) / 2)},
      {9, 15 + std::ceil((50 - total) / 2)},  // unknown values centre
  };
  // Top alignment puts the block at the top padding, and bottom alignment ends it at 65, which is
  // 80 less 15. Centre splits the leftover with ceil, and a value outside the known alignments
  // centres too.
  for (const auto& c : cases) {
    row->setContentVerticalAlignment(c.alignment);
    show(row);
    // Forces a fresh layout pass after the alignment change, whatever the update itself marked.
    view->setNeedsLayout();
    view->layoutIfNeeded();
    EXPECT_EQ(view->textLabel()->frame().minY(), c.top) << "alignment " << c.alignment;
    EXPECT_EQ(view->detailTextLabel()->frame().minY(), c.top + title + 4) << "alignment " << c.alignment;
  }
}

TEST_F(TextContentViewTest, AnImageSitsAtTheLeadingEdgeAndTheTextStartsAfterItsMargin) {
  auto row = ZANTextContentViewObject::objectWithTitleImage("Title", blankImage(40, 40), 0);
  row->setContentVerticalAlignment(kZANContentVerticalAlignmentTop);
  show(row);
  EXPECT_EQ(view->imageView()->frame(), (Rect{15, 15, 40, 40}));
  // The text starts after the image's 40 plus the default margin of 10, and loses those 50 points
  // from its 290 width.
  EXPECT_EQ(view->textLabel()->frame().minX(), 15 + 50);
  EXPECT_EQ(view->textLabel()->frame().width(), 320 - 30 - 50);
  row->setContentVerticalAlignment(kZANContentVerticalAlignmentCenter);
  show(row);
  view->setNeedsLayout();
  view->layoutIfNeeded();
  EXPECT_EQ(view->imageView()->frame().minY(), 15 + 5);  // floor((50 - 40) / 2)
}

// A class whose plain titles shrink on one line.
class ShrinkingClass : public ZANTextContentViewClass {
 public:
  // A minimum size below the title font's lets a one-line plain title shrink down to 7 points.
  double minimumTextFontSize() const override { return 7; }
};
class ShrinkingView : public ZANTextContentView {
 public:
  using ZANTextContentView::ZANTextContentView;
  // A function-local static, so each view type has one class object, created on first use.
  const ZANTextContentViewClass& textViewClass() const override {
    static const ZANContentViewClassFor<ShrinkingView, ShrinkingClass> instance;
    return instance;
  }
};

TEST_F(TextContentViewTest, ALongTitleThatMayShrinkGetsTheSmallerFontAndTheNextUpdateRestoresIt) {
  auto shrinking = ZANMakeContentView<ShrinkingView>({0, 0, 160, 60});
  auto row = ZANTextContentViewObject::objectWithTitle("A title far too long for a narrow row", 0);
  shrinking->updateViewWithObject(row);
  shrinking->layoutIfNeeded();
  // At 160 points wide the title cannot fit on one line at 14 points, so the label gets a font
  // between 7 and 14.
  EXPECT_LT(shrinking->textLabel()->font().pointSize(), 14);
  EXPECT_GE(shrinking->textLabel()->font().pointSize(), 7);
  shrinking->updateViewWithObject(ZANTextContentViewObject::objectWithTitle("Short", 0));
  // The next update sets the class font back before any layout, so the smaller size does not carry
  // over to the short title.
  EXPECT_EQ(shrinking->textLabel()->font().pointSize(), 14);
  // The plain view never shrinks.
  show(row);
  EXPECT_EQ(view->textLabel()->font().pointSize(), 14);
}

TEST_F(TextContentViewTest, ALayoutDuringAnAnimatedResizeMovesTheLabelsInStepWithIt) {
  auto& clock = platform::ui::AnimationClock::shared();
  // Manual time at 1000 keeps the animation from running on its own, so it can be inspected.
  // advance(1) then moves past its 0.4 seconds.
  clock.useManualTime(1000);
  show(ZANTextContentViewObject::objectWithTitle("Title", 0));
  platform::ui::ViewAnimation::animate(0.4, [&] { view->setFrame({0, 0, 320, 120}); });
  view->layoutIfNeeded();  // the layout pass comes after the block
  const auto* animations = platform::ui::LayerAnimations::existing(*view->textLabel()->layer());
  ASSERT_NE(animations, nullptr);
  const auto move = animations->animationForKey("position");
  ASSERT_NE(move, nullptr);
  // The label's position animation takes the block's 0.4 seconds, so the labels move along with
  // the resizing frame instead of jumping.
  EXPECT_DOUBLE_EQ(move->duration(), 0.4);
  clock.advance(1);

  // A plain relayout moves the labels at once.
  view->setFrame({0, 0, 320, 80});
  view->layoutIfNeeded();
  EXPECT_EQ(animations->animationForKey("position"), nullptr);
  // Switches back to real time so later tests are not left on the manual clock.
  clock.useRealTime();
}

TEST_F(TextContentViewTest, DisablingCoversTheRowAndEnablingUncoversIt) {
  auto row = ZANTextContentViewObject::objectWithTitle("Row", 0);
  row->setEnabled(false);
  show(row);
  // Disabling lays a half-transparent white overlay over the whole bounds. The view also stops
  // taking touches and reports itself as not enabled to accessibility.
  auto overlay = view->transparentOverlay();
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->superview(), view);
  EXPECT_EQ(overlay->frame(), view->bounds());
  EXPECT_EQ(overlay->backgroundColor(), Color::white(1, 0.5));
  EXPECT_FALSE(view->isUserInteractionEnabled());
  EXPECT_NE(view->accessibilityTraits() & platform::ui::kAccessibilityTraitNotEnabled, 0u);

  view->addSubview(std::make_shared<platform::ui::View>());  // something drawn above it since
  // Disabling again reuses the same overlay and moves it above the newer subview.
  view->updateStyleWithEnabled(false);
  EXPECT_EQ(view->transparentOverlay(), overlay);  // reused, back on top
  EXPECT_EQ(view->subviews().back(), overlay);

  // Enabling removes the overlay from the view and drops the reference to it.
  view->updateStyleWithEnabled(true);
  EXPECT_EQ(view->transparentOverlay(), nullptr);
  EXPECT_EQ(overlay->superview(), nullptr);
  EXPECT_TRUE(view->isUserInteractionEnabled());
  EXPECT_EQ(view->accessibilityTraits() & platform::ui::kAccessibilityTraitNotEnabled, 0u);
}

TEST_F(TextContentViewTest, AHighlightInsideACollectionCellMakesOpaqueGreyBackgroundsSeeThrough) {
  // The view goes inside a collection cell's content view, which is the case in which highlighting
  // changes the backgrounds.
  auto cell = std::make_shared<platform::ui::CollectionViewCell>(Rect{0, 0, 320, 80});
  cell->contentView()->addSubview(view);
  show(ZANTextContentViewObject::objectWithTitle("Row", 0));
  view->setBackgroundColor(Color::white(1));
  view->textLabel()->setBackgroundColor(Color::white(0.2, 0.5));  // not opaque: kept
  // Alpha 0.9995 counts as opaque and is made fully transparent, while the title label's 0.5 is
  // kept as it is.
  view->detailTextLabel()->setBackgroundColor(Color::white(0.9, 0.9995));

  view->setHighlighted(true);
  EXPECT_EQ(view->backgroundColor(), Color::white(1, 0));
  EXPECT_EQ(view->textLabel()->backgroundColor(), Color::white(0.2, 0.5));
  EXPECT_EQ(view->detailTextLabel()->backgroundColor(), Color::white(0.9, 0));
  view->setHighlighted(false);
  EXPECT_EQ(view->backgroundColor(), Color::white(1, 0));  // left as it is
  EXPECT_FALSE(view->isHighlighted());
}

TEST_F(TextContentViewTest, AHighlightOutsideACollectionCellKeepsTheBackgrounds) {
  show(ZANTextContentViewObject::objectWithTitle("Row", 0));
  view->setBackgroundColor(Color::white(1));
  // Outside a cell the highlight flag is set, but no colour changes.
  view->setHighlighted(true);
  EXPECT_TRUE(view->isHighlighted());
  EXPECT_EQ(view->backgroundColor(), Color::white(1));
}

TEST_F(TextContentViewTest, AccessibilityComesFromTheObject) {
  struct Case {
    std::optional<std::string> title, subtitle, label, expected;
  } cases[] = {
      {"Title", "Subtitle", std::nullopt, "Title, Subtitle"},
      {"Title", "", std::nullopt, "Title"},
      {std::nullopt, "Subtitle", std::nullopt, "Subtitle"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"Title", "Subtitle", "Spoken", "Spoken"},
  };
  // The label joins title and subtitle with a comma and skips an empty or missing part. It is
  // absent when both are missing, and an explicit accessibility label wins over both.
  for (const auto& c : cases) {
    auto row = ZANTextContentViewObject::objectWithTitleSubtitle(c.title, c.subtitle, platform::ui::kAccessibilityTraitLink);
    row->setAccessibilityLabel(c.label);
    show(row);
    EXPECT_EQ(view->accessibilityLabel(), c.expected);
  }
  auto row = ZANTextContentViewObject::objectWithTitle("Title", platform::ui::kAccessibilityTraitButton);
  row->setAccessibilityHint("Opens it");
  row->setAccessibilityValue("3");
  row->setAccessibilityIdentifier("row_id");
  // Traits already on the view are kept, and the object's traits are ORed in.
  view->setAccessibilityTraits(platform::ui::kAccessibilityTraitSelected);
  show(row);
  EXPECT_TRUE(view->isAccessibilityElement());
  EXPECT_EQ(view->accessibilityTraits(), platform::ui::kAccessibilityTraitSelected | platform::ui::kAccessibilityTraitButton);
  EXPECT_EQ(view->accessibilityHint(), "Opens it");
  EXPECT_EQ(view->accessibilityValue(), "3");
  EXPECT_EQ(view->accessibilityIdentifier(), "row_id");

  view->prepareForReuse();
  EXPECT_FALSE(view->isAccessibilityElement());
  EXPECT_EQ(view->accessibilityTraits(), platform::ui::kAccessibilityTraitNone);
  EXPECT_EQ(view->accessibilityHint(), std::nullopt);
}

TEST_F(TextContentViewTest, ReuseResetsColoursTextsImageAndEnabledState) {
  auto row = ZANTextContentViewObject::objectWithTitleSubtitleImage("Title", "Subtitle", blankImage(20, 20), 0);
  row->setTextColor(Color::rgba(1, 0, 0));
  row->setDetailTextColor(std::nullopt);  // leaves the label's colour
  row->setImageTintColor(Color::rgba(0, 0, 1));
  row->setEnabled(false);
  show(row);
  EXPECT_EQ(view->textLabel()->textColor(), Color::rgba(1, 0, 0));
  EXPECT_EQ(view->detailTextLabel()->textColor(), ZANResources::sharedInstance()->lightTextColor());
  EXPECT_EQ(view->imageView()->ownTintColor(), Color::rgba(0, 0, 1));

  // Reuse drops the object and undoes what it set: colours go back to the default dark text
  // colour, and the texts, image, tint and disabled overlay are cleared.
  view->prepareForReuse();
  EXPECT_EQ(view->object(), nullptr);
  EXPECT_EQ(view->textLabel()->textColor(), ZANResources::sharedInstance()->darkTextColor());
  EXPECT_EQ(view->textLabel()->text(), std::nullopt);
  EXPECT_EQ(view->detailTextLabel()->text(), std::nullopt);
  EXPECT_EQ(view->imageView()->image(), std::nullopt);
  EXPECT_EQ(view->imageView()->ownTintColor(), std::nullopt);
  EXPECT_EQ(view->transparentOverlay(), nullptr);
  EXPECT_TRUE(view->isUserInteractionEnabled());
}

TEST_F(TextContentViewTest, ANewLabelTextRelaysTheRowOut) {
  show(ZANTextContentViewObject::objectWithTitle("Short", 0));
  ASSERT_FALSE(view->needsLayout());
  // Setting the label's text directly marks the row for layout, so the frames are recomputed for
  // the new text.
  view->textLabel()->setText("A new title");
  EXPECT_TRUE(view->needsLayout());
}

TEST_F(TextContentViewTest, MirrorsForRightToLeftOnlyWhenTheRowAllowsIt) {
  // The language is set to a right-to-left one for this scope, and the layout policy lets rows
  // mirror.
  platform::test_support::ScopedEnvironment arabic{"VELL_LANGUAGE", std::string("ar")};
  ZANSetRTLLayoutPolicy(1);
  auto row = ZANTextContentViewObject::objectWithTitleImage("Title", blankImage(40, 40), 0);
  show(row);
  // Mirrored, the image ends at the trailing padding, at 320 − 15 − 40 = 265. The text starts at
  // 15 and aligns right.
  EXPECT_EQ(view->imageView()->frame().minX(), 320 - 15 - 40);
  EXPECT_EQ(view->textLabel()->frame().minX(), 15);
  EXPECT_EQ(view->textLabel()->contentMode(), platform::ui::ContentMode::Right);

  // The object turning mirroring off wins over the language, so the image goes back to the left
  // padding.
  row->setShouldLayoutForRTL(false);
  show(row);
  view->setNeedsLayout();
  view->layoutIfNeeded();
  EXPECT_FALSE(view->shouldLayoutForRTL());
  EXPECT_EQ(view->imageView()->frame().minX(), 15);
  EXPECT_EQ(view->textLabel()->contentMode(), platform::ui::ContentMode::Left);
}

TEST_F(TextContentViewTest, ARowOfAnotherKindOfObjectShowsNothingAndStaysEnabled) {
  // A base object is not a text object, so the view shows no text, no overlay and no accessibility
  // element, yet its text bounds still come from the class padding.
  view->updateViewWithObject(std::make_shared<ZANBaseContentViewObject>());
  view->layoutIfNeeded();
  EXPECT_EQ(view->textLabel()->text(), std::nullopt);
  EXPECT_EQ(view->transparentOverlay(), nullptr);
  EXPECT_FALSE(view->isAccessibilityElement());
  EXPECT_EQ(view->boundsForText(), (Rect{15, 15, 290, 50}));  // the class padding
}

}  // namespace
