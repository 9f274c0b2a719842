// The style controller's decisions: dividers for every style against every kind of row, divider
// and section insets, cell widths, shadow outsets, style changes and the bounded background cache.
#include <gtest/gtest.h>

#include "platform/base/assert.h"
#include "platform/ui/layer/shape_layer.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/KorvelCollections/KRVCollectionViewLayoutAttributes.h"
#include "uikit/KorvelCollections/tests/KorvelStyleFixture.h"

namespace {

using korvel_test::StyleFixture;
using platform::ui::EdgeInsets;
using platform::ui::IndexPath;

// The rows of section 0 in order: header, first item, second-to-last item, last item at the
// bottom of its card, last item above a footer, footer. "1" where a divider is drawn.
std::string dividers(const KRVCollectionViewStyleController& style) {
  // One row of the table: its index path, its ordinal position and its element kind are passed
  // together to allowDividerAtIndexPath.
  struct Row {
    IndexPath path;
    KRVCollectionViewOrdinalPosition position;
    KRVCollectionViewElementKind kind;
  };
  // Paths repeat on purpose. (0,0) serves the header, the first item and the footer, and (0,2)
  // appears both at the bottom and in the middle. Rows with the same path still expect different
  // results, so position and kind take part in the decision.
  const Row rows[] = {
      {{0, 0}, KRVCollectionViewOrdinalPositionTop, KRVCollectionViewElementKindHeader},
      {{0, 0}, KRVCollectionViewOrdinalPositionMiddle, KRVCollectionViewElementKindItem},
      {{0, 1}, KRVCollectionViewOrdinalPositionMiddle, KRVCollectionViewElementKindItem},
      {{0, 2}, KRVCollectionViewOrdinalPositionBottom, KRVCollectionViewElementKindItem},
      {{0, 2}, KRVCollectionViewOrdinalPositionMiddle, KRVCollectionViewElementKindItem},
      {{0, 0}, KRVCollectionViewOrdinalPositionBottom, KRVCollectionViewElementKindFooter},
  };
  std::string drawn;
  // Builds one character per row in the order above, so "111110" means every row but the footer
  // has a divider.
  for (const auto& row : rows) drawn += style.allowDividerAtIndexPath(row.path, row.position, row.kind) ? "1" : "0";
  return drawn;
}

TEST(KRVCollectionViewStyleController, EachDividerStyleDrawsUnderItsRows) {
  // Each case gives the expected string for plain cells and one for boxed cells; card and grouped
  // must agree, so one string serves both. With All, plain "111110" and boxed "111010" differ only
  // in the fourth row, the last item at the bottom of its card, which loses its divider once the
  // rows sit in a card or group.
  const struct {
    KRVCollectionViewCellDividerStyle style;
    const char* plain;
    const char* boxed;
  } cases[] = {
      {KRVCollectionViewCellDividerStyleAll, "111110", "111010"},
      {KRVCollectionViewCellDividerStyleSections, "100100", "100000"},
      {KRVCollectionViewCellDividerStyleItems, "011110", "011010"},
      {KRVCollectionViewCellDividerStyleLastItem, "000010", "000010"},
      {KRVCollectionViewCellDividerStyleAllButLastItem, "111100", "111000"},
      {KRVCollectionViewCellDividerStyleSecondToLastItem, "001000", "001000"},
      {KRVCollectionViewCellDividerStyleNone, "000000", "000000"},
  };
  StyleFixture f;
  for (const auto& c : cases) {
    // The cell style is set back to default on each pass, so the plain expectation is never read
    // with a boxed style left over from the previous case.
    f.style->setCellDividerStyle(c.style);
    f.style->setCellStyle(KRVCollectionViewCellStyleDefault);
    EXPECT_EQ(dividers(*f.style), c.plain) << "plain, style " << c.style;
    f.style->setCellStyle(KRVCollectionViewCellStyleCard);
    EXPECT_EQ(dividers(*f.style), c.boxed) << "card, style " << c.style;
    f.style->setCellStyle(KRVCollectionViewCellStyleGrouped);
    EXPECT_EQ(dividers(*f.style), c.boxed) << "grouped, style " << c.style;
  }
  // A plain list draws no section divider in its last section; a detached header has none.
  f.style->setCellStyle(KRVCollectionViewCellStyleDefault);
  f.style->setCellDividerStyle(KRVCollectionViewCellDividerStyleSections);
  // Section 1 is the last section of the two-section fixture. Its bottom item gets no section
  // divider here, though the bottom item of section 0 does under the same style.
  EXPECT_FALSE(f.style->allowDividerAtIndexPath({1, 2}, KRVCollectionViewOrdinalPositionBottom,
                                                KRVCollectionViewElementKindItem));
  f.style->setCellDividerStyle(KRVCollectionViewCellDividerStyleAll);
  // With a detached header the first character turns to 0, while the item rows keep the plain All
  // pattern.
  f.style->setSectionHeaderStyle(KRVCollectionViewSectionElementStyleDetached);
  EXPECT_EQ(dividers(*f.style), "011110");
}

TEST(KRVCollectionViewStyleController, TheDefaultDividerIsOnePixelFromEdgeToEdge) {
  korvel_test::ScopedScreenScale scale(2);
  StyleFixture f;
  const platform::ui::Rect bounds{0, 0, 320, 48};
  auto line = KRVCollectionViewStyleController::dividerLineWithStyleController(
      *f.style, bounds, KRVCollectionViewOrdinalPositionMiddle, {0, 1}, KRVCollectionViewElementKindItem);
  ASSERT_TRUE(line);
  // At screen scale 2, a one-pixel line is 0.5 points wide.
  EXPECT_DOUBLE_EQ(line->lineWidth(), 0.5);
  const auto& elements = line->path()->elements();
  ASSERT_EQ(elements.size(), 2u);
  // The line sits half its width above the bottom edge, so y = 48 - 0.25 = 47.75, and it runs from
  // x 0 to the full width of 320.
  EXPECT_EQ(elements[0].points[0], (platform::ui::Point{0, 47.75}));
  EXPECT_EQ(elements[1].points[0], (platform::ui::Point{320, 47.75}));
  EXPECT_EQ(line->strokeColor(), f.style->cellDividerColor());
  // The header at the top gets no divider, so no layer is returned at all.
  EXPECT_FALSE(KRVCollectionViewStyleController::dividerLineWithStyleController(
      *f.style, bounds, KRVCollectionViewOrdinalPositionTop, {0, 0}, KRVCollectionViewElementKindHeader));
  // Inset at the leading side.
  f.style->setCellDividerStyleInsets(KRVCollectionViewCellDividerStyleInsetsLeading);
  line = KRVCollectionViewStyleController::dividerLineWithStyleController(
      *f.style, bounds, KRVCollectionViewOrdinalPositionMiddle, {0, 1}, KRVCollectionViewElementKindItem);
  // The leading flag with no stored inset moves the start to x 72, the same leading value the
  // inset table below gives for flag 1.
  EXPECT_EQ(line->path()->elements()[0].points[0].x, 72);
}

TEST(KRVCollectionViewStyleController, DividerInsetFlagsGiveTheirInsets) {
  StyleFixture f;
  const struct {
    KRVCollectionViewCellDividerStyleInsets flags;
    double left, right;  // stored cellDividerInsets
    double leading, trailing;
  } cases[] = {
      {0, 0, 0, 0, 0},   {1, 0, 0, 72, 0},  {2, 0, 0, 0, 16}, {3, 0, 0, 16, 16},
      {1, 20, 0, 20, 0}, {3, 20, 0, 20, 16}, {2, 0, 30, 0, 30},
  };
  // Worked cases: flag 1 alone gives 72 leading, flag 2 alone gives 16 trailing, and both flags
  // give 16 on each side. A stored non-zero inset on a flagged side replaces the flag's value:
  // left 20 with flag 1 gives 20, and right 30 with flag 2 gives 30.
  for (const auto& c : cases) {
    f.style->setCellDividerInsets({0, c.left, 0, c.right});
    // Each pass overwrites both the stored insets and the flags, so no case depends on the one
    // before it.
    f.style->setCellDividerStyleInsets(c.flags);
    EXPECT_EQ(f.style->cellDividerInsetsAtSectionIndex(0), (EdgeInsets{0, c.leading, 0, c.trailing}))
        << "flags " << c.flags << " left " << c.left;
  }
}

TEST(KRVCollectionViewStyleController, SectionInsetsFollowTheCardsPlace) {
  StyleFixture one(1);
  one.style->setCellStyle(KRVCollectionViewCellStyleCard);
  // A single card section gets 8 points on every side.
  EXPECT_EQ(one.style->insetsAtSectionIndex(0), (EdgeInsets{8, 8, 8, 8}));
  StyleFixture three(3);
  three.style->setCellStyle(KRVCollectionViewCellStyleCard);
  // With three sections the outer edges keep 8 points, while an edge facing a neighbouring card
  // gets 4, so two cards sit 4 + 4 = 8 points apart.
  EXPECT_EQ(three.style->insetsAtSectionIndex(0), (EdgeInsets{8, 8, 4, 8}));
  EXPECT_EQ(three.style->insetsAtSectionIndex(1), (EdgeInsets{4, 8, 4, 8}));
  EXPECT_EQ(three.style->insetsAtSectionIndex(2), (EdgeInsets{4, 8, 8, 8}));
  three.style->setCellStyle(KRVCollectionViewCellStyleGrouped);
  // Grouped keeps the 4-point gaps between sections but has no side insets; the default style has
  // no insets at all.
  EXPECT_EQ(three.style->insetsAtSectionIndex(1), (EdgeInsets{4, 0, 4, 0}));
  three.style->setCellStyle(KRVCollectionViewCellStyleDefault);
  EXPECT_EQ(three.style->insetsAtSectionIndex(1), (EdgeInsets{}));
}

TEST(KRVCollectionViewStyleController, CardWhileEditingIsACardOnlyWhileEditing) {
  StyleFixture f;
  f.style->setCellStyle(KRVCollectionViewCellStyleCardWhileEditing);
  // Before editing starts, this style is not a card. Editing must be allowed first, because the
  // view refuses setEditing otherwise; once editing, the style counts as a card but not as
  // grouped.
  EXPECT_FALSE(f.style->isCardStyleAtSectionIndex(0));
  f.view->setAllowsEditing(true);
  f.view->setEditing(true);
  EXPECT_TRUE(f.style->isCardStyleAtSectionIndex(0));
  EXPECT_FALSE(f.style->isGroupedStyleAtSectionIndex(0));
}

TEST(KRVCollectionViewStyleController, GridCellsShareTheWidthLessThePadding) {
  StyleFixture f(1, 328);
  f.style->setCellLayoutType(KRVCollectionViewCellLayoutTypeGrid);
  // Two columns by default with 4 points between them, so each is (328 - 4) / 2 = 162.
  EXPECT_DOUBLE_EQ(f.style->cellWidthAtSectionIndex(0), 162);
  f.style->setGridColumnCount(3);
  // Three columns have two gaps, 8 points in all, so each is (328 - 8) / 3.
  EXPECT_DOUBLE_EQ(f.style->cellWidthAtSectionIndex(0), (328 - 8) / 3.0);
  f.style->setCellLayoutType(KRVCollectionViewCellLayoutTypeList);
  f.view->setContentInset({0, 10, 0, 10});
  // List cells span the view less its content insets: 328 - 10 - 10 = 308.
  EXPECT_DOUBLE_EQ(f.style->cellWidthAtSectionIndex(0), 308);
  // Assertions throw while this guard lives, so a zero column count can be caught instead of
  // ending the test.
  platform::ScopedThrowingAssertions throwing;
  EXPECT_THROW(f.style->setGridColumnCount(0), platform::AssertionFailure);
}

TEST(KRVCollectionViewStyleController, ShadowOutsetsDependOnTheScreenScale) {
  // v is the vertical outset and s the side outset expected at each screen scale. The scale-3
  // values are computed in float and then widened, so they compare equal.
  const struct {
    double scale;
    double v, s;
  } cases[] = {{1, 1.0, 2.0}, {2, 1.5, 1.5}, {3, static_cast<double>(4.0f / 3.0f), static_cast<double>(4.0f / 3.0f)}};
  for (const auto& c : cases) {
    korvel_test::ScopedScreenScale scale(c.scale);
    // The fixture is made inside the scale guard, so the controller sees the scale set for this
    // case.
    StyleFixture f;
    f.style->setCellStyle(KRVCollectionViewCellStyleCard);
    auto attributes = KRVCollectionViewLayoutAttributes::make();
    attributes->setRepresentedElement(platform::ui::CollectionElementCategory::Cell, std::nullopt, {0, 2});
    attributes->setSectionOrdinalPosition(KRVCollectionViewOrdinalPositionBottom);
    // A card's bottom cell reaches past the bottom and both sides. A top cell reaches past the top
    // and both sides, and a cell that is both reaches past all four.
    EXPECT_EQ(f.style->backgroundImageViewOutsetsForCellWithAttribute(*attributes), (EdgeInsets{0, c.s, c.v, c.s}))
        << "scale " << c.scale;
    attributes->setSectionOrdinalPosition(KRVCollectionViewOrdinalPositionTop);
    EXPECT_EQ(f.style->backgroundImageViewOutsetsForCellWithAttribute(*attributes), (EdgeInsets{c.v, c.s, 0, c.s}));
    attributes->setSectionOrdinalPosition(KRVCollectionViewOrdinalPositionTop | KRVCollectionViewOrdinalPositionBottom);
    EXPECT_EQ(f.style->backgroundImageViewOutsetsForCellWithAttribute(*attributes), (EdgeInsets{c.v, c.s, c.v, c.s}));
    f.style->setCellStyle(KRVCollectionViewCellStyleGrouped);
    attributes->setSectionOrdinalPosition(KRVCollectionViewOrdinalPositionMiddle);
    // Grouped cells have no side outsets. Only a bottom cell reaches below, by v, and a middle
    // cell has none.
    EXPECT_EQ(f.style->backgroundImageViewOutsetsForCellWithAttribute(*attributes), (EdgeInsets{}));
    attributes->setSectionOrdinalPosition(KRVCollectionViewOrdinalPositionBottom);
    EXPECT_EQ(f.style->backgroundImageViewOutsetsForCellWithAttribute(*attributes), (EdgeInsets{0, 0, c.v, 0}));
    f.style->setCellStyle(KRVCollectionViewCellStyleDefault);
    // The default style has no outsets even for a bottom cell.
    EXPECT_EQ(f.style->backgroundImageViewOutsetsForCellWithAttribute(*attributes), (EdgeInsets{}));
  }
}

TEST(KRVCollectionViewStyleController, APendingStyleChangeMakesTheControllerUnequalEvenToItself) {
  StyleFixture f;
  EXPECT_TRUE(f.style->isEqual(f.style.get()));
  f.style->setBorderRadius(4);
  EXPECT_TRUE(f.style->shouldInvalidateLayoutForStyleChange());
  // Once a style change is pending, isEqual returns false even when given the same object.
  EXPECT_FALSE(f.style->isEqual(f.style.get()));
  f.style->setShouldInvalidateLayout(false);
  // Setting the value the controller already holds does not mark the layout again.
  f.style->setBorderRadius(4);  // the same value: nothing
  EXPECT_FALSE(f.style->shouldInvalidateLayout());
  f.style->setCellDividerStyle(KRVCollectionViewCellDividerStyleAll);
  EXPECT_TRUE(f.style->shouldInvalidateLayout());
  // A non-animated update re-lays the list out and ends with the change applied.
  std::optional<bool> finished;
  // Without animation the completion runs before updateLayoutAnimated returns, with true, and the
  // pending flag is cleared.
  f.style->updateLayoutAnimated(false, [&](bool done) { finished = done; });
  EXPECT_EQ(finished, true);
  EXPECT_FALSE(f.style->shouldInvalidateLayout());
}

TEST(KRVCollectionViewStyleController, BackgroundsAreCachedPerColourAndShapeWithABound) {
  korvel_test::ScopedScreenScale scale(2);
  StyleFixture f;
  f.style->setCellStyle(KRVCollectionViewCellStyleCard);
  const auto first = KRVCollectionViewStyleController::cellBackgroundImageWithStyleController(
      *f.style, KRVCollectionViewOrdinalPositionTop, {0, 0}, KRVCollectionViewElementKindItem);
  const auto again = KRVCollectionViewStyleController::cellBackgroundImageWithStyleController(
      *f.style, KRVCollectionViewOrdinalPositionTop, {0, 1}, KRVCollectionViewElementKindItem);
  ASSERT_TRUE(first && again);
  // Two different rows with the same colour, position and style share one bitmap, so the image
  // does not depend on the index path.
  EXPECT_EQ(first->bitmap(), again->bitmap());
  EXPECT_EQ(first->capInsets(), (EdgeInsets{21, 21, 21, 21}));
  // The view's background follows the controller's collection view background colour.
  EXPECT_EQ(f.view->backgroundColor(), f.style->collectionViewBackgroundColor());

  // No inner colour: a transparent row that is drawn but never cached.
  f.style->setInnerBackgroundColor(std::nullopt);
  const auto bare = KRVCollectionViewStyleController::cellBackgroundImageWithStyleController(
      *f.style, KRVCollectionViewOrdinalPositionTop, {0, 0}, KRVCollectionViewElementKindItem);
  // With no inner colour, an image is still returned, but no colour enters the cache.
  EXPECT_TRUE(bare);
  EXPECT_TRUE(f.style->cachedBackgroundColors().empty());

  // Plain rows and detached items have no background.
  f.style->setCellStyle(KRVCollectionViewCellStyleCard);
  // A detached item style gives no background image, even in card style.
  f.style->setSectionItemStyle(KRVCollectionViewSectionElementStyleDetached);
  EXPECT_FALSE(KRVCollectionViewStyleController::cellBackgroundImageWithStyleController(
      *f.style, KRVCollectionViewOrdinalPositionTop, {0, 0}, KRVCollectionViewElementKindItem));
}

// Records the delegate's inlay callbacks as text such as "apply (0,0)", so their order and
// batching can be compared.
class InlayDelegate : public KRVCollectionViewStyleDelegate {
 public:
  void didApplyInlayToItemAtIndexPaths(KRVCollectionView&, const std::vector<IndexPath>& paths) override {
    heard.push_back("apply " + korvel_test::describe(paths));
  }
  void didRemoveInlayFromItemAtIndexPaths(KRVCollectionView&, const std::vector<IndexPath>& paths) override {
    heard.push_back("remove " + korvel_test::describe(paths));
  }
  std::vector<std::string> heard;
};

TEST(KRVCollectionViewStyleController, InlaysNeedPermissionAndReplaceEachOtherUnlessSeveralAreAllowed) {
  StyleFixture f;
  auto delegate = std::make_shared<InlayDelegate>();
  f.style->setDelegate(delegate);
  // Inlays are refused until allowed: this call changes nothing and the delegate hears nothing.
  f.style->applyInlayToItemAtIndexPath({0, 0}, false);
  EXPECT_FALSE(f.style->isItemInlaidAtIndexPath({0, 0}));
  EXPECT_TRUE(delegate->heard.empty());

  f.style->setAllowsItemInlay(true);
  f.style->applyInlayToItemAtIndexPath({0, 0}, false);
  // With one inlay allowed, inlaying (0,2) first removes the inlay at (0,0), so the delegate hears
  // apply, remove, apply in that order.
  f.style->applyInlayToItemAtIndexPath({0, 2}, false);
  EXPECT_EQ(f.style->indexPathsForInlaidItems(), (std::vector<IndexPath>{{0, 2}}));
  EXPECT_EQ(delegate->heard, (std::vector<std::string>{"apply (0,0)", "remove (0,0)", "apply (0,2)"}));

  // Without multiple inlays allowed, the all-items call is ignored and the single inlay remains.
  f.style->applyInlayToAllItemsAnimated(false);  // needs several allowed
  EXPECT_EQ(f.style->indexPathsForInlaidItems().size(), 1u);
  f.style->setAllowsMultipleItemInlays(true);
  f.style->applyInlayToAllItemsAnimated(false);
  // Two sections of three items give 6 inlaid items. One callback lists all of them in
  // section-then-item order, including (0,2), which was already inlaid.
  EXPECT_EQ(f.style->indexPathsForInlaidItems().size(), 6u);
  EXPECT_EQ(delegate->heard.back(), "apply (0,0)(0,1)(0,2)(1,0)(1,1)(1,2)");
  f.style->removeInlayFromAllItemsAnimated(false);
  // Removal of all six is likewise reported in one callback.
  EXPECT_TRUE(f.style->indexPathsForInlaidItems().empty());
  EXPECT_EQ(delegate->heard.back(), "remove (0,0)(0,1)(0,2)(1,0)(1,1)(1,2)");
}

// Gives each item its own shade, white at item / 100, so item 3 yields 0.03 and each new item adds
// a new colour to the cache.
class ColourPerItem : public KRVCollectionViewStyleDelegate {
 public:
  std::optional<std::optional<Color>> innerBackgroundColorAtIndexPath(KRVCollectionView&, IndexPath path) override {
    return std::optional<Color>(Color::white(path.item() / 100.0));
  }
};

TEST(KRVCollectionViewStyleController, TheLeastRecentlyUsedColourLeavesTheCacheFirst) {
  StyleFixture f;
  f.style->setCellStyle(KRVCollectionViewCellStyleCard);
  auto delegate = std::make_shared<ColourPerItem>();
  f.style->setDelegate(delegate);
  // Draws a middle item's card background in section 0, which takes its colour from the delegate.
  const auto draw = [&](int item) {
    KRVCollectionViewStyleController::cellBackgroundImageWithStyleController(
        *f.style, KRVCollectionViewOrdinalPositionMiddle, {0, item}, KRVCollectionViewElementKindItem);
  };
  const int bound = static_cast<int>(KRVCollectionViewStyleController::kMaximumCachedColors);
  // Fills the cache to its bound with colours 0 through bound - 1.
  for (int i = 0; i < bound; ++i) draw(i);
  draw(0);      // used again: now the most recent
  // The cache lists the most recent colour first. After colour 0 is redrawn, colour 1 is the least
  // recently used, so the new colour evicts it. The list then starts with the new colour, followed
  // by colour 0.
  draw(bound);  // one colour too many: colour 1 goes, colour 0 stays
  const auto colours = f.style->cachedBackgroundColors();
  ASSERT_EQ(colours.size(), KRVCollectionViewStyleController::kMaximumCachedColors);
  EXPECT_EQ(colours.front(), platform::ui::Color::white(bound / 100.0));
  EXPECT_EQ(colours[1], platform::ui::Color::white(0));
  EXPECT_EQ(std::count(colours.begin(), colours.end(), platform::ui::Color::white(1 / 100.0)), 0);
}

TEST(KRVCollectionViewStyleController, DarkThemeSwapsTheInnerColourAndKeepsTheCache) {
  StyleFixture f;
  f.style->setCellStyle(KRVCollectionViewCellStyleCard);
  KRVCollectionViewStyleController::cellBackgroundImageWithStyleController(
      *f.style, KRVCollectionViewOrdinalPositionTop, {0, 0}, KRVCollectionViewElementKindItem);
  f.style->setShouldInvalidateLayout(false);
  // With one colour cached and the pending flag cleared, switching to the dark theme makes the
  // inner colour black. The cached colour stays and no layout change is marked.
  f.style->setUsesDarkTheme(true);
  EXPECT_EQ(f.style->innerBackgroundColor(), platform::ui::Color::black());
  EXPECT_EQ(f.style->cachedBackgroundColors().size(), 1u);
  EXPECT_FALSE(f.style->shouldInvalidateLayout());
}

}  // namespace

#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/animation/layer_animations.h"

namespace {

TEST(KRVCollectionViewStyleController, TheAppearanceFadeRunsOnceAfterItBegins) {
  // The shared clock runs on manual time, so the fade advances only by the frames stepped below.
  platform::ui::AnimationClock::shared().useManualTime(1000);
  {
    StyleFixture f;
    // Appearance animation has not been requested yet, so beginning does nothing.
    f.style->beginCellAppearanceAnimation();  // not asked for: nothing
    EXPECT_FALSE(f.style->willAnimateCellsOnAppearance());
    f.style->setShouldAnimateCellsOnAppearance(true);
    EXPECT_TRUE(f.style->willAnimateCellsOnAppearance());
    f.style->beginCellAppearanceAnimation();
    // Beginning clears the pending state, but the fade stays on while it runs.
    EXPECT_FALSE(f.style->willAnimateCellsOnAppearance());
    EXPECT_TRUE(f.style->shouldAnimateCellsOnAppearance());
    // Twenty frames of 0.05 seconds advance the clock by one second, after which the fade has
    // ended.
    for (int frame = 0; frame < 20; ++frame) platform::ui::AnimationClock::shared().advance(0.05);
    EXPECT_FALSE(f.style->shouldAnimateCellsOnAppearance());
  }
  // The clock and the animation hook are shared by every test, so they are reset once the
  // fixture's scope has closed.
  platform::ui::AnimationClock::shared().useRealTime();
  platform::ui::LayerAnimations::uninstallChangeHook();
}

TEST(KRVCollectionViewStyleController, ABackgroundGroupColoursTheCollectionView) {
  StyleFixture f;
  // The view starts white, while the controller's colour comes from the shared resources.
  EXPECT_EQ(f.view->backgroundColor(), platform::ui::Color::white(1));
  EXPECT_EQ(f.style->collectionViewBackgroundColor(), ZANResources::sharedInstance()->backgroundColor());
  // Setting a colour group gives both the view's background and the controller's colour the
  // group's regular colour.
  f.style->setCollectionViewBackgroundColorGroup(KRVColorGroup::zantorBlueColors());
  EXPECT_EQ(f.view->backgroundColor(), KRVColorGroup::zantorBlueColors()->regularColor());
  EXPECT_EQ(f.style->collectionViewBackgroundColor(), KRVColorGroup::zantorBlueColors()->regularColor());
}

}  // namespace
