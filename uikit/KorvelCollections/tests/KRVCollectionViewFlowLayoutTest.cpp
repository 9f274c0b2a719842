// The kit's flow layout: ordinal positions of list and grid rows, inlaid rows, editing state masks,
// the information bars and the moves of inserted rows.
#include <gtest/gtest.h>

#include <map>

#include "uikit/KorvelCollections/KRVCollectionView.h"
#include "uikit/KorvelCollections/KRVCollectionViewFlowLayout.h"
#include "uikit/KorvelCollections/KRVCollectionViewGridBackground.h"
#include "uikit/KorvelCollections/KRVCollectionViewInfoBar.h"
#include "uikit/KorvelCollections/KRVCollectionViewModel.h"
#include "uikit/KorvelCollections/KRVCollectionViewStyleController.h"
#include "uikit/KorvelCollections/tests/KorvelTestSupport.h"

namespace {

using platform::ui::CollectionElementCategory;
using platform::ui::IndexPath;

// The shape of section 0: whether it has a header and a footer, and how many items.
struct Section {
  bool header = false;
  bool footer = false;
  int items = 0;
};

struct LayoutFixture {
  // Builds a 320 x 480 view on a flow layout with 320 x 40 items. It fills section 0 of the model
  // according to the shape and attaches a style controller that allows several inlaid items, then
  // lays the view out once.
  explicit LayoutFixture(const Section& section) {
    layout = std::make_shared<KRVCollectionViewFlowLayout>();
    layout->setItemSize({320, 40});
    view = std::make_shared<KRVCollectionView>(platform::ui::Rect{0, 0, 320, 480}, layout);
    model = std::make_shared<KRVCollectionViewModel>();
    if (section.header) model->setHeader(korvel_test::header(), 0);
    std::vector<std::shared_ptr<ZANContentViewObject>> items;
    for (int i = 0; i < section.items; ++i) items.push_back(korvel_test::item());
    // An empty item list is never added, so a header-only or footer-only section has no items.
    if (!items.empty()) model->addItems(items, 0);
    if (section.footer) model->setFooter(korvel_test::footer(), 0);
    view->setDataSource(model);
    style = std::make_shared<KRVCollectionViewStyleController>(view);
    style->setAllowsItemInlay(true);
    style->setAllowsMultipleItemInlays(true);
    view->setStyleController(style);
    // The screen's controller registers the bars; the layout asks for them while editing.
    for (const char* kind : {kKRVCollectionInfoBarKindHeader, kKRVCollectionInfoBarKindFooter})
      view->registerSupplementaryViewClass(kind, kind, [] { return KRVCollectionViewInfoBar::make(); });
    view->layoutIfNeeded();
  }

  // Makes attributes for one element of section 0 and lets the installed layout fill in its
  // position, mask and frame changes. A negative item means the header and any other supplementary
  // item means the footer. The path and frame use the item clamped to 0, so item 2 is framed at y
  // 80.
  std::shared_ptr<KRVCollectionViewLayoutAttributes> decorated(CollectionElementCategory category, int item) {
    auto attributes = KRVCollectionViewLayoutAttributes::make();
    std::optional<std::string> kind;
    if (category == CollectionElementCategory::SupplementaryView)
      kind = item < 0 ? platform::ui::kCollectionElementKindSectionHeader : platform::ui::kCollectionElementKindSectionFooter;
    attributes->setRepresentedElement(category, kind, IndexPath::forItem(std::max(item, 0), 0));
    attributes->setFrame({0, 40.0 * std::max(item, 0), 320, 40});
    // The view's current layout is used, not `layout`: style changes install a copy, and the
    // original would not know about inlays.
    auto current = installed();
    current->updateAttribute(*attributes, current->inlaidItemsBySection());
    return attributes;
  }

  // Style changes install updated copies of the layout.
  std::shared_ptr<KRVCollectionViewFlowLayout> installed() const {
    return std::dynamic_pointer_cast<KRVCollectionViewFlowLayout>(view->collectionViewLayout());
  }

  // "h:<pos> i:<pos>... f:<pos>" for the section's elements.
  std::string positions(const Section& section) {
    std::string text;
    const auto add = [&](const char* tag, unsigned position) {
      text += std::string(text.empty() ? "" : " ") + tag + std::to_string(position);
    };
    // The header is asked for as item -1, which maps to the header kind at item 0.
    if (section.header) add("h", decorated(CollectionElementCategory::SupplementaryView, -1)->sectionOrdinalPosition());
    for (int i = 0; i < section.items; ++i) add("i", decorated(CollectionElementCategory::Cell, i)->sectionOrdinalPosition());
    // Any non-negative number picks the footer kind. 1000 also becomes the footer's item and sets
    // its frame far below the rows.
    if (section.footer) add("f", decorated(CollectionElementCategory::SupplementaryView, 1000)->sectionOrdinalPosition());
    return text;
  }

  // This is the layout the view was built with. After a style change, `installed()` may return
  // another object.
  std::shared_ptr<KRVCollectionViewFlowLayout> layout;
  std::shared_ptr<KRVCollectionView> view;
  std::shared_ptr<KRVCollectionViewModel> model;
  std::shared_ptr<KRVCollectionViewStyleController> style;
};

// Each expected entry is a tag followed by the position value. 1 opens a run of rows, 2 sits
// inside it, 4 closes it, and 5 is a row alone. A header with three items gives h1 i2 i2 i4, and a
// detached header lets the first item open the run. An inlaid row is 5 and splits the run around
// it. With 1 of 4 inlaid, row 0 is left alone as 5, and rows 2 and 3 give 1 and 4.
TEST(KRVCollectionViewFlowLayoutTest, ListOrdinalPositions) {
  struct Case {
    const char* name;
    Section section;
    bool detachedHeader;
    std::vector<int> inlaid;
    const char* expected;
  };
  const Case cases[] = {
      {"three items with header", {true, false, 3}, false, {}, "h1 i2 i2 i4"},
      {"detached header", {true, false, 3}, true, {}, "h1 i1 i2 i4"},
      {"header only", {true, false, 0}, false, {}, "h5"},
      {"footer only", {false, true, 0}, false, {}, "f5"},
      {"inlay 1 of 4", {false, false, 4}, false, {1}, "i5 i5 i1 i4"},
      {"inlay 2 of 3", {false, false, 3}, false, {2}, "i1 i4 i5"},
      {"inlay 1 of 3", {false, false, 3}, false, {1}, "i5 i5 i5"},
      {"inlay first with header and footer", {true, true, 2}, false, {0}, "h5 i5 i1 f5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutFixture fixture(c.section);
    if (c.detachedHeader) fixture.style->setSectionHeaderStyle(KRVCollectionViewSectionElementStyleDetached);
    for (int item : c.inlaid) fixture.style->applyInlayToItemAtIndexPath(IndexPath::forItem(item, 0), false);
    EXPECT_EQ(fixture.positions(c.section), c.expected);
  }
}

// An inlaid 40-point row is trimmed by 8 points on each side next to a plain neighbour, and by 4
// next to another inlaid row. Middle of four: 40 + 8 = 48 and 40 - 16 = 24. Last of three: 80 + 8
// = 88, height 32. Beside an inlaid row: 40 + 4 = 44 and 40 - 4 - 8 = 28.
TEST(KRVCollectionViewFlowLayoutTest, AnInlaidRowLosesTheGapsToItsNeighbours) {
  struct Case {
    const char* name;
    int items;
    std::vector<int> inlaid;
    int row;
    double top, height;
  };
  const Case cases[] = {
      {"middle of four", 4, {1}, 1, 48, 24},
      {"last of three", 3, {2}, 2, 88, 32},
      {"first of three", 3, {0}, 0, 0, 32},
      {"beside another inlaid row", 3, {0, 1}, 1, 44, 28},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutFixture fixture({false, false, c.items});
    for (int item : c.inlaid) fixture.style->applyInlayToItemAtIndexPath(IndexPath::forItem(item, 0), false);
    auto row = fixture.decorated(CollectionElementCategory::Cell, c.row);
    EXPECT_DOUBLE_EQ(row->frame().origin.y, c.top);
    EXPECT_DOUBLE_EQ(row->frame().size.height, c.height);
  }
}

TEST(KRVCollectionViewFlowLayoutTest, GridOfFiveInTwoColumns) {
  LayoutFixture fixture({false, false, 5});
  fixture.style->setCellLayoutType(KRVCollectionViewCellLayoutTypeGrid);
  fixture.style->setGridColumnCount(2);
  // Items 0 and 2 share one high value and items 1 and 3 another, matching the two columns. The
  // first row has 1 and the second row 4 in the low bits, and item 4, alone in the third row, has
  // none.
  const unsigned expected[] = {0x401, 0x1001, 0x404, 0x1004, 0x400};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fixture.decorated(CollectionElementCategory::Cell, i)->sectionOrdinalPosition(), expected[i]);
  }
}

// Before editing, a row has no mask. With editing and reordering on and every item inlaid, each
// row is editing, stands alone as 5 and gets a non-zero mask from the model.
TEST(KRVCollectionViewFlowLayoutTest, WhileEditingEveryRowIsACardWithTheModelsStateMask) {
  LayoutFixture fixture({true, false, 3});
  auto before = fixture.decorated(CollectionElementCategory::Cell, 1);
  EXPECT_EQ(before->cellStateMask(), 0u);
  EXPECT_FALSE(before->isEditing());
  fixture.view->setAllowsEditing(true);
  fixture.view->setAllowsReordering(true);
  fixture.view->setEditing(true);
  fixture.style->applyInlayToAllItemsAnimated(false);
  for (int i = 0; i < 3; ++i) {
    auto row = fixture.decorated(CollectionElementCategory::Cell, i);
    EXPECT_TRUE(row->isEditing());
    EXPECT_EQ(row->sectionOrdinalPosition(), 5u);
    EXPECT_NE(row->cellStateMask(), 0u);
  }
  // Headers are never edited.
  EXPECT_EQ(fixture.decorated(CollectionElementCategory::SupplementaryView, -1)->cellStateMask(), 0u);
}

TEST(KRVCollectionViewFlowLayoutTest, InformationBarsOnlyWhileEditingAndTheFooterBarOnlyWithASelection) {
  LayoutFixture fixture({false, false, 3});
  fixture.view->layoutIfNeeded();
  // Only elements with a kind are listed, in the order the layout gives them, so plain cells leave
  // no trace in the string.
  const auto kinds = [&] {
    std::string text;
    for (const auto& a : fixture.layout->layoutAttributesForElementsInRect({0, 0, 320, 480}))
      if (a->representedElementKind()) text += *a->representedElementKind() + ";";
    return text;
  };
  EXPECT_EQ(kinds(), "");
  fixture.view->setAllowsEditing(true);
  fixture.view->setEditing(true);
  EXPECT_EQ(kinds(), std::string(kKRVCollectionInfoBarKindHeader) + ";");
  fixture.view->selectItemAtIndexPath(IndexPath::forItem(1, 0), false, platform::ui::CollectionViewScrollPosition::None);
  // Selecting an item while editing adds the footer bar after the header bar.
  EXPECT_EQ(kinds(), std::string(kKRVCollectionInfoBarKindHeader) + ";" + kKRVCollectionInfoBarKindFooter + ";");
}

// Preparing an insert at item 1 makes that row start 20 points higher, half of its 40-point
// height.
TEST(KRVCollectionViewFlowLayoutTest, AnInsertedRowStartsHalfItsHeightAboveAndAMovedRowDoesNotFade) {
  LayoutFixture fixture({false, false, 3});
  fixture.view->layoutIfNeeded();
  fixture.layout->prepareForCollectionViewUpdates(
      {{platform::ui::UpdateAction::Insert, std::nullopt, IndexPath::forItem(1, 0)}});
  auto inserted = fixture.layout->initialLayoutAttributesForAppearingItemAtIndexPath(IndexPath::forItem(1, 0));
  ASSERT_TRUE(inserted);
  EXPECT_DOUBLE_EQ(inserted->transform().ty, -20);
  // A row that only moves comes from where it was (nothing), or at least never fades.
  auto moved = fixture.layout->initialLayoutAttributesForAppearingItemAtIndexPath(IndexPath::forItem(2, 0));
  // The layout may give no attributes for a row that only moves. When it does give some, they must
  // be unshifted and opaque.
  if (moved) {
    EXPECT_TRUE(moved->transform().isIdentity());
    EXPECT_DOUBLE_EQ(moved->alpha(), 1);
  }
  // The update is finalised so the layout is not left with a pending insert.
  fixture.layout->finalizeCollectionViewUpdates();
}

// updateLayout does nothing for a layout that is not the kit's: neither the change nor the
// completion runs. For the kit's layout, it applies the change to a copy, installs that copy on
// the view and reports true. The copy keeps the item size and the decoration view factory.
TEST(KRVCollectionViewFlowLayoutTest, UpdateLayoutInstallsAnEqualCopyAndIgnoresOtherLayouts) {
  LayoutFixture fixture({false, false, 3});
  int updates = 0, completions = 0;
  const auto plain = std::make_shared<platform::ui::CollectionViewFlowLayout>();
  KRVCollectionViewFlowLayout::updateLayout(
      plain, false, [&](KRVCollectionViewFlowLayout&) { ++updates; }, [&](bool) { ++completions; });
  EXPECT_EQ(updates + completions, 0);

  bool finished = false;
  KRVCollectionViewFlowLayout::updateLayout(
      fixture.layout, false, [&](KRVCollectionViewFlowLayout& copy) { copy.setMinimumLineSpacing(2); },
      [&](bool flag) { finished = flag; });
  EXPECT_TRUE(finished);
  auto installed = std::dynamic_pointer_cast<KRVCollectionViewFlowLayout>(fixture.view->collectionViewLayout());
  ASSERT_TRUE(installed);
  EXPECT_NE(installed, fixture.layout);
  EXPECT_EQ(installed->itemSize(), fixture.layout->itemSize());
  EXPECT_DOUBLE_EQ(installed->minimumLineSpacing(), 2);
  EXPECT_TRUE(installed->decorationFactory(kKRVCollectionDecorationView));
}

TEST(KRVCollectionViewFlowLayoutTest, ScrollingWhileEditingLaysOutAgain) {
  LayoutFixture fixture({false, false, 3});
  const platform::ui::Rect scrolled{0, 30, 320, 480};
  // A bounds change of 30 points down does not invalidate the layout until the view is editing.
  EXPECT_FALSE(fixture.layout->shouldInvalidateLayoutForBoundsChange(scrolled));
  fixture.view->setAllowsEditing(true);
  fixture.view->setEditing(true);
  EXPECT_TRUE(fixture.layout->shouldInvalidateLayoutForBoundsChange(scrolled));
}

// With appearance animation on, row i of four waits i / 4 of the duration, so row 2 waits half of
// it. Each row's top is lowered by the padding, so row 2 sits at 80 plus the padding.
TEST(KRVCollectionViewFlowLayoutTest, TheFirstAppearanceStaggersRowsByTheirOrderAndLowersThemWhileWaiting) {
  LayoutFixture fixture({false, false, 4});
  fixture.style->setShouldAnimateCellsOnAppearance(true);
  auto layout = fixture.installed();
  // The layout is invalidated and prepared by hand so it recomputes with the animation setting
  // before the attributes are read.
  layout->invalidateLayout();
  layout->prepareLayout();
  // Rows are keyed by item, so the order in which the layout returns them does not matter.
  std::map<int, std::pair<double, double>> rows;  // item: delay, top
  for (const auto& a : layout->layoutAttributesForElementsInRect({0, 0, 320, 480})) {
    // Only the kit's attributes type carries the appearance delay, so any other type fails the
    // test.
    auto* kit = dynamic_cast<KRVCollectionViewLayoutAttributes*>(a.get());
    ASSERT_TRUE(kit);
    rows[a->indexPath().item()] = {kit->animateCellsOnAppearanceDelay(), a->frame().origin.y};
  }
  ASSERT_EQ(rows.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(rows[i].first, i / 4.0 * fixture.style->animateCellsOnAppearanceDuration());
    EXPECT_DOUBLE_EQ(rows[i].second, 40.0 * i + fixture.style->animateCellsOnAppearancePadding());
  }
}

// An editing controller in the middle of a swipe or a drag.
class PanningController : public KRVCollectionViewEditing {
 public:
  // An editing controller whose swiped section, swiped row and dragged row the test sets directly.
  // It ignores changes to editing.
  void setEditing(bool, bool) override {}
  std::optional<int> panningSection() const override { return section; }
  std::optional<IndexPath> panningCellIndexPath() const override { return swiped; }
  std::optional<IndexPath> reorderableCellIndexPath() const override { return dragged; }
  std::optional<int> section;
  std::optional<IndexPath> swiped, dragged;
};

// A swiped row or a dragged row is hidden, here rows 1 and 2. A swiped section hides its header
// and all of its rows. A controller with nothing set hides nothing.
TEST(KRVCollectionViewFlowLayoutTest, RowsUnderASnapshotAreHidden) {
  LayoutFixture fixture({true, false, 3});
  const auto hidden = [&] {
    std::string text;
    if (fixture.decorated(CollectionElementCategory::SupplementaryView, -1)->isHidden()) text += "h";
    for (int i = 0; i < 3; ++i)
      if (fixture.decorated(CollectionElementCategory::Cell, i)->isHidden()) text += std::to_string(i);
    return text;
  };
  EXPECT_EQ(hidden(), "");
  auto controller = std::make_shared<PanningController>();
  fixture.view->setEditingController(controller);
  EXPECT_EQ(hidden(), "");
  controller->swiped = IndexPath::forItem(1, 0);
  controller->dragged = IndexPath::forItem(2, 0);
  EXPECT_EQ(hidden(), "12");
  controller->swiped.reset();
  controller->dragged.reset();
  controller->section = 0;
  EXPECT_EQ(hidden(), "h012");
}

}  // namespace
