// The collection cell: attributes of another row drop its controls, headers keep their own state,
// the accessory yields to the selector, right-to-left mirrors the controls, and the ink follows the
// row's inner colour.
#include <gtest/gtest.h>

#include "platform/base/tests/test_support.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Core/internal/ZANRTLState.h"
#include "uikit/KorvelCollections/KRVCollectionViewCell.h"
#include "uikit/KorvelCollections/KRVCollectionViewLayoutAttributes.h"
#include "uikit/KorvelCollections/tests/KorvelStyleFixture.h"

namespace {

using platform::ui::CollectionElementCategory;
using platform::ui::Color;
using platform::ui::IndexPath;
using platform::ui::Rect;

// Builds attributes for a 320 x 40 row at `path`, with the given state mask and editing flag, a
// disclosure accessory with the default insets, and the fixture's style controller. A
// supplementary category makes it a section header; otherwise it is a cell.
std::shared_ptr<KRVCollectionViewLayoutAttributes> rowAttributes(const korvel_test::StyleFixture& fixture, IndexPath path,
                                                               unsigned mask, bool editing,
                                                               CollectionElementCategory category = CollectionElementCategory::Cell) {
  auto attributes = KRVCollectionViewLayoutAttributes::make();
  std::optional<std::string> kind;
  // Only a supplementary view carries a kind. A cell's kind stays empty.
  if (category == CollectionElementCategory::SupplementaryView) kind = platform::ui::kCollectionElementKindSectionHeader;
  attributes->setRepresentedElement(category, kind, path);
  attributes->setFrame({0, 0, 320, 40});
  attributes->setCellStateMask(mask);
  attributes->setEditing(editing);
  attributes->setAccessoryType(KRVCollectionViewCellAccessoryDisclosureIndicator);
  attributes->setAccessoryInsets(kKRVCollectionViewDefaultAccessoryInsets);
  attributes->setStyleController(fixture.style);
  return attributes;
}

// Both editing controls, the selector and the reorder handle. A cell given this mask while editing
// builds both image views.
constexpr unsigned kBoth = KRVCollectionViewCellStateSelectable | KRVCollectionViewCellStateMovable;

// Each test starts from a new cell with the same 320 x 40 frame as the attributes.
std::shared_ptr<KRVCollectionViewCell> makeCell() {
  return std::make_shared<KRVCollectionViewCell>(Rect{0, 0, 320, 40});
}

// Applying attributes for the same index path and category again keeps the three control views.
// Another item, or a header at the same path, replaces all three and detaches the old selector and
// reorder views.
TEST(KRVCollectionViewCellTest, ControlsStayForTheSameRowAndGoForAnother) {
  struct Case {
    const char* name;
    IndexPath next;
    CollectionElementCategory category;
    bool kept;
  };
  const Case cases[] = {
      {"same path", IndexPath::forItem(1, 0), CollectionElementCategory::Cell, true},
      {"other item", IndexPath::forItem(2, 0), CollectionElementCategory::Cell, false},
      {"other kind", IndexPath::forItem(1, 0), CollectionElementCategory::SupplementaryView, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new fixture and a new cell, so views from one case never carry into the
    // next.
    korvel_test::StyleFixture fixture;
    auto cell = makeCell();
    cell->applyLayoutAttributes(*rowAttributes(fixture, IndexPath::forItem(1, 0), kBoth, true));
    auto reorder = cell->editingReorderImageView();
    auto selector = cell->editingSelectorImageView();
    auto accessory = cell->accessoryImageView();
    ASSERT_TRUE(reorder && selector && accessory);
    // While editing with both bits set, each control is fully shown before the second application.
    EXPECT_DOUBLE_EQ(reorder->alpha(), 1);
    EXPECT_DOUBLE_EQ(selector->alpha(), 1);

    cell->applyLayoutAttributes(*rowAttributes(fixture, c.next, kBoth, true, c.category));
    // These compare shared pointers, so they check for the same view object, not equal content.
    EXPECT_EQ(cell->editingReorderImageView() == reorder, c.kept);
    EXPECT_EQ(cell->editingSelectorImageView() == selector, c.kept);
    EXPECT_EQ(cell->accessoryImageView() == accessory, c.kept);
    // Only replaced views are expected to be gone from their superview. Kept views stay where they
    // are.
    if (!c.kept) {
      EXPECT_EQ(reorder->superview(), nullptr);
      EXPECT_EQ(selector->superview(), nullptr);
    }
  }
}

// Header attributes that carry both bits and the editing flag still leave the cell with a zero
// mask, not editing and without a reorder view.
TEST(KRVCollectionViewCellTest, AHeaderKeepsItsOwnStateMaskAndEditingFlag) {
  korvel_test::StyleFixture fixture;
  auto cell = makeCell();
  cell->applyLayoutAttributes(
      *rowAttributes(fixture, IndexPath::forItem(0, 0), kBoth, true, CollectionElementCategory::SupplementaryView));
  EXPECT_EQ(cell->cellStateMask(), 0u);
  EXPECT_FALSE(cell->isEditing());
  EXPECT_EQ(cell->editingReorderImageView(), nullptr);
}

// The selector bit alone keeps the accessory hidden. After editing ends, the selector fades and
// sits 16 points to the right, and the accessory stays faded and shifted 24 points to the left.
TEST(KRVCollectionViewCellTest, TheSelectorBitHidesTheAccessoryEvenWhenNotEditing) {
  korvel_test::StyleFixture fixture;
  auto cell = makeCell();
  const IndexPath path = IndexPath::forItem(0, 0);
  // The cell edits first so that the selector view exists. The second application then shows the
  // state it leaves in.
  cell->applyLayoutAttributes(*rowAttributes(fixture, path, KRVCollectionViewCellStateSelectable, true));
  cell->applyLayoutAttributes(*rowAttributes(fixture, path, KRVCollectionViewCellStateSelectable, false));
  ASSERT_TRUE(cell->editingSelectorImageView());
  EXPECT_DOUBLE_EQ(cell->editingSelectorImageView()->alpha(), 0);
  EXPECT_DOUBLE_EQ(cell->editingSelectorImageView()->transform().tx, 16);
  EXPECT_DOUBLE_EQ(cell->accessoryImageView()->alpha(), 0);
  EXPECT_DOUBLE_EQ(cell->accessoryImageView()->transform().tx, -24);

  // Without the selector bit the accessory shows in place and reserves its room.
  cell->applyLayoutAttributes(*rowAttributes(fixture, path, 0, false));
  EXPECT_DOUBLE_EQ(cell->accessoryImageView()->alpha(), 1);
  EXPECT_TRUE(cell->accessoryImageView()->transform().isIdentity());
  const double accessoryWidth = cell->accessoryImageView()->bounds().size.width;
  EXPECT_GT(accessoryWidth, 0);
  // The right inset is the accessory's width plus 16 points, so the content stops short of the
  // disclosure image.
  EXPECT_DOUBLE_EQ(cell->contentViewInsets().right, 16 + accessoryWidth);
}

// Switching a row's accessory to none keeps the image view but empties and hides it, and the right
// inset drops to zero.
TEST(KRVCollectionViewCellTest, AccessoryNoneAfterAnotherLeavesAnEmptyHiddenViewAndNoRoom) {
  korvel_test::StyleFixture fixture;
  auto cell = makeCell();
  const IndexPath path = IndexPath::forItem(0, 0);
  // A disclosure accessory comes first, so that there is an accessory view to clear.
  cell->applyLayoutAttributes(*rowAttributes(fixture, path, 0, false));
  auto none = rowAttributes(fixture, path, 0, false);
  none->setAccessoryType(KRVCollectionViewCellAccessoryNone);
  cell->applyLayoutAttributes(*none);
  ASSERT_TRUE(cell->accessoryImageView());
  EXPECT_FALSE(cell->accessoryImageView()->image());
  EXPECT_DOUBLE_EQ(cell->accessoryImageView()->alpha(), 0);
  EXPECT_DOUBLE_EQ(cell->contentViewInsets().right, 0);
}

TEST(KRVCollectionViewCellTest, RightToLeftMirrorsControlsAndTranslations) {
  struct Case {
    bool rtl;
    double reorderCentreX, selectorCentreX, hiddenReorderShift, hiddenSelectorShift;
  };
  // The numbers are edges on the 320-point row. Left to right, the reorder's left edge sits at 16,
  // so its centre is 16 plus half its width, and the selector's right edge sits at 304. Right to
  // left swaps the edges and the directions of the hidden shifts.
  for (const Case& c : {Case{false, 16, 304, -16, 16}, Case{true, 304, 16, 16, -16}}) {
    SCOPED_TRACE(c.rtl ? "right to left" : "left to right");
    // The direction state is reset before and after each case, so the next case and other tests
    // start from left to right.
    ZANResetRTLStateForTesting();
    // The language override lasts until the end of the case and is set only in the right-to-left
    // case.
    std::optional<platform::test_support::ScopedEnvironment> arabic;
    if (c.rtl) {
      arabic.emplace("VELL_LANGUAGE", std::string("ar"));
      ZANSetRTLLayoutPolicy(1);
    }
    korvel_test::StyleFixture fixture;
    auto cell = makeCell();
    // The assertion checks first that the setup really switched the cell's direction, before any
    // control positions are compared.
    ASSERT_EQ(zan_shouldRelayoutSubviewsForRTL(*cell), c.rtl);
    const IndexPath path = IndexPath::forItem(0, 0);
    cell->applyLayoutAttributes(*rowAttributes(fixture, path, kBoth, true));
    const auto& reorder = cell->editingReorderImageView();
    const auto& selector = cell->editingSelectorImageView();
    ASSERT_TRUE(reorder && selector);
    const double reorderHalf = reorder->bounds().size.width / 2, selectorHalf = selector->bounds().size.width / 2;
    EXPECT_DOUBLE_EQ(reorder->center().x, c.reorderCentreX + (c.rtl ? -reorderHalf : reorderHalf));
    EXPECT_DOUBLE_EQ(selector->center().x, c.selectorCentreX + (c.rtl ? selectorHalf : -selectorHalf));
    cell->applyLayoutAttributes(*rowAttributes(fixture, path, kBoth, false));
    EXPECT_DOUBLE_EQ(reorder->transform().tx, c.hiddenReorderShift);
    EXPECT_DOUBLE_EQ(selector->transform().tx, c.hiddenSelectorShift);
    // The hidden accessory slides 24 points toward the row's leading side: left in left to right,
    // right when mirrored.
    EXPECT_DOUBLE_EQ(cell->accessoryImageView()->transform().tx, c.rtl ? 24 : -24);
    ZANResetRTLStateForTesting();
  }
}

// An inner colour equal to white gives the grey group's ink, whether it is made as a grey level or
// from RGB components. Any other colour gives the ink of the group built from that colour.
TEST(KRVCollectionViewCellTest, ExactWhiteInksGreyAndOtherColoursInkTheirOwnGroup) {
  const Color blue = Color::rgba(0.1, 0.3, 0.9, 1);
  struct Case {
    const char* name;
    Color inner;
    Color ink;
  };
  const Case cases[] = {
      {"white by grey level", Color::white(1), KRVColorGroup::greyColors()->buttonInkColor()},
      {"white by components", Color::rgba(1, 1, 1, 1), KRVColorGroup::greyColors()->buttonInkColor()},
      {"blue", blue, KRVColorGroup::colorGroupFromTargetColor(blue)->buttonInkColor()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    korvel_test::StyleFixture fixture;
    // The cell reads this inner colour back from the style controller when it updates its ink.
    fixture.style->setInnerBackgroundColor(c.inner);
    auto cell = makeCell();
    cell->updateInkLayerWithStyleControler(*fixture.style, 0, IndexPath::forItem(0, 0));
    EXPECT_EQ(cell->inkView()->inkColor(), c.ink);
  }
}

// Item 7 stands for a row the model no longer holds. Its attributes are dropped, so the cell keeps
// its defaults: no accessory, a zero mask and no editing.
TEST(KRVCollectionViewCellTest, AttributesOfARowTheModelNoLongerHoldsAreIgnored) {
  korvel_test::StyleFixture fixture;
  auto cell = makeCell();
  cell->applyLayoutAttributes(*rowAttributes(fixture, IndexPath::forItem(0, 7), kBoth, true));
  EXPECT_EQ(cell->accessoryType(), KRVCollectionViewCellAccessoryNone);
  EXPECT_EQ(cell->cellStateMask(), 0u);
  EXPECT_FALSE(cell->isEditing());
}

// The divider layer goes into the divider view's layer once the row has bounds. A zero frame keeps
// the same layer object but takes it out of its superlayer.
TEST(KRVCollectionViewCellTest, TheDividerComesOnlyWithBounds) {
  korvel_test::StyleFixture fixture;
  auto cell = makeCell();
  const IndexPath path = IndexPath::forItem(0, 0);
  cell->applyLayoutAttributes(*rowAttributes(fixture, path, 0, false));
  auto divider = cell->dividerLayer();
  ASSERT_TRUE(divider);
  EXPECT_EQ(divider->superlayer(), cell->dividerView()->layer());

  auto empty = rowAttributes(fixture, path, 0, false);
  empty->setFrame({0, 0, 0, 0});
  cell->applyLayoutAttributes(*empty);
  EXPECT_EQ(cell->dividerLayer(), divider);
  EXPECT_EQ(divider->superlayer(), nullptr);
}

TEST(KRVCollectionViewCellTest, AnObjectWithoutAHeightRuleMeasuresZero) {
  // With no object, width 320 and a null last argument, the height comes out as 0 rather than
  // failing.
  EXPECT_DOUBLE_EQ(KRVCollectionViewCell::heightForObject(nullptr, 320, IndexPath::forItem(0, 0), nullptr), 0);
}

}  // namespace
