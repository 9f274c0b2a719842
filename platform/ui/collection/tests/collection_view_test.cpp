// Collection views and the flow layout: item frames, reuse while scrolling a long list, attributes
// applied only when they change, custom layouts with decoration views, batch updates handed to
// the layout (and refused when they do not add up), selection by taps, changing the layout.
#include "platform/ui/collection/collection_view.h"

#include <gtest/gtest.h>

#include "platform/base/exception.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/collection/flow_layout.h"

namespace platform::ui {
namespace {

// Counts applyLayoutAttributes calls so tests can tell when attributes reach the cell; name
// records the index path the data source filled it for.
class CountingCollectionCell : public CollectionViewCell {
 public:
  using CollectionViewCell::CollectionViewCell;
  void applyLayoutAttributes(const CollectionViewLayoutAttributes& attributes) override {
    ++applied;
    CollectionViewCell::applyLayoutAttributes(attributes);
  }
  int applied = 0;
  std::string name;
};

// Data source and flow delegate in one: counts gives the items per section, sizes optional
// per-item sizes (absent ones fall back to the layout's itemSize), calls logs the selection
// callbacks in order, and made counts cells the factory built.
class Source : public CollectionViewDataSource, public CollectionViewDelegateFlowLayout {
 public:
  explicit Source(std::vector<int> counts) : counts(std::move(counts)) {}
  void attach(CollectionView& view) {
    // The factory captures this, so the source must live as long as the view may build cells; the
    // fixture holds both.
    view.registerCellClass("item", [this] {
      ++made;
      return std::make_shared<CountingCollectionCell>();
    });
    view.registerSupplementaryViewClass(kCollectionElementKindSectionHeader, "header",
                                        [] { return std::make_shared<CollectionReusableView>(); });
  }
  int numberOfSectionsInCollectionView(CollectionView&) override { return static_cast<int>(counts.size()); }
  int numberOfItemsInSection(CollectionView&, int section) override { return counts[section]; }
  std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& view, IndexPath path) override {
    // The cast holds because the only factory registered for "item" makes CountingCollectionCell.
    auto cell = std::static_pointer_cast<CountingCollectionCell>(view.dequeueReusableCellWithReuseIdentifier("item", path));
    cell->name = std::to_string(path.section) + "." + std::to_string(path.item());
    return cell;
  }
  std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(CollectionView& view,
                                                                            const std::string& kind,
                                                                            IndexPath path) override {
    return view.dequeueReusableSupplementaryViewOfKind(kind, "header", path);
  }
  std::optional<Size> sizeForItemAtIndexPath(CollectionView&, CollectionViewLayout&, IndexPath path) override {
    if (auto found = sizes.find(path); found != sizes.end()) return found->second;
    return {};
  }
  bool shouldSelectItemAtIndexPath(CollectionView&, IndexPath path) override {
    calls.push_back("shouldSelect " + std::to_string(path.item()));
    return true;
  }
  void didHighlightItemAtIndexPath(CollectionView&, IndexPath path) override {
    calls.push_back("didHighlight " + std::to_string(path.item()));
  }
  void didUnhighlightItemAtIndexPath(CollectionView&, IndexPath path) override {
    calls.push_back("didUnhighlight " + std::to_string(path.item()));
  }
  void didSelectItemAtIndexPath(CollectionView&, IndexPath path) override {
    calls.push_back("didSelect " + std::to_string(path.item()));
  }
  void didDeselectItemAtIndexPath(CollectionView&, IndexPath path) override {
    calls.push_back("didDeselect " + std::to_string(path.item()));
  }

  std::vector<int> counts;
  std::map<IndexPath, Size> sizes;
  std::vector<std::string> calls;
  int made = 0;
};

class CollectionViewTest : public ::testing::Test {
 protected:
  // Manual time: animations move only when a test calls advance.
  void SetUp() override { AnimationClock::shared().useManualTime(1000); }
  void TearDown() override {
    AnimationClock::shared().advance(0);
    AnimationClock::shared().useRealTime();
    LayerAnimations::uninstallChangeHook();  // updates animate; other tests want bare layers
  }
  // Items 100 by 100 with the flow layout's default spacing of 10; the final layoutIfNeeded
  // creates the first cells.
  void make(std::vector<int> counts, Rect frame = {0, 0, 320, 480}) {
    layout = std::make_shared<CollectionViewFlowLayout>();
    layout->setItemSize({100, 100});
    view = std::make_shared<CollectionView>(frame, layout);
    source = std::make_shared<Source>(std::move(counts));
    source->attach(*view);
    view->setDataSource(source);
    view->setDelegate(source);
    view->layoutIfNeeded();
  }
  Rect frameOf(int item, int section = 0) { return view->layoutAttributesForItemAtIndexPath({section, item})->frame(); }

  std::shared_ptr<CollectionViewFlowLayout> layout;
  std::shared_ptr<CollectionView> view;
  std::shared_ptr<Source> source;
};

TEST_F(CollectionViewTest, FlowLayoutFillsLinesAndSpreadsThem) {
  make({7, 1});
  layout->setSectionInset({5, 10, 5, 10});
  layout->setHeaderReferenceSize({0, 30});
  view->layoutIfNeeded();
  // 300 points across inside the insets: three items would need 320 with their spacing, so two
  // per line, spread to the edges.
  EXPECT_EQ(frameOf(0), (Rect{10, 35, 100, 100}));
  // The spread is (300 - 200) / 1 = 100, so the second item starts at 10 + 100 + 100 = 210; lines
  // start 110 apart from 35 (header 30 plus inset 5).
  EXPECT_EQ(frameOf(1), (Rect{210, 35, 100, 100}));
  EXPECT_EQ(frameOf(2), (Rect{10, 145, 100, 100}));
  // Item 6 is on the fourth line, at 35 + 3 * 110; the section ends at 365 + 100 + 5 = 470.
  EXPECT_EQ(frameOf(6), (Rect{110, 365, 100, 100}));  // alone on the last line: centred
  // Section 1 starts after section 0's bottom inset, with its own header.
  EXPECT_EQ(frameOf(0, 1), (Rect{110, 470 + 30 + 5, 100, 100}));
  EXPECT_EQ(view->contentSize(), (Size{320, 470 + 30 + 5 + 100 + 5}));
  // Headers come from the data source where the layout puts them.
  auto header = view->supplementaryViewForElementKind(kCollectionElementKindSectionHeader, {0, 0});
  ASSERT_TRUE(header);
  EXPECT_EQ(header->frame(), (Rect{0, 0, 320, 30}));
  EXPECT_EQ(header->reuseIdentifier(), "header");
}

TEST_F(CollectionViewTest, LastLineKeepsTheSpacingOfTheLineAbove) {
  // Three items use 320 of 350 and a fourth would need 430, so lines hold three, spread by (350 -
  // 300) / 2 = 25. The last line's own spread would be 150; it takes 25 instead.
  make({5}, {0, 0, 350, 480});
  // Three fit in 350 (spacing 25); the last line's two keep 25, left-aligned.
  EXPECT_EQ(frameOf(3).minX(), 0);
  EXPECT_EQ(frameOf(4).minX(), 125);
  EXPECT_EQ(frameOf(1).minX(), 125);
}

TEST_F(CollectionViewTest, PerItemSizesCentreItemsInTheirLine) {
  layout = nullptr;
  make({3});
  // The delegate answers this size; invalidateLayout is needed because the layout learns nothing
  // of the change otherwise.
  source->sizes[{0, 1}] = {100, 40};
  layout->invalidateLayout();
  view->layoutIfNeeded();
  EXPECT_EQ(frameOf(1).minY(), 30);  // centred in the 100-point line
}

TEST_F(CollectionViewTest, HorizontalScrollingMakesColumns) {
  // 250 points across: two items fit (210), a third would need 320. The spread (250 - 200) puts
  // the second at 150; three columns end at 320, the lone item centred at 75.
  make({5}, {0, 0, 480, 250});
  layout->setScrollDirection(CollectionViewScrollDirection::Horizontal);
  view->layoutIfNeeded();
  EXPECT_EQ(frameOf(0), (Rect{0, 0, 100, 100}));
  EXPECT_EQ(frameOf(1), (Rect{0, 150, 100, 100}));
  EXPECT_EQ(frameOf(2), (Rect{110, 0, 100, 100}));
  EXPECT_EQ(view->contentSize().width, 320);
}

TEST_F(CollectionViewTest, AHundredThousandItemsScrollWithAScreenfulOfCells) {
  make({100000});
  std::size_t visible = view->visibleCells().size();
  EXPECT_EQ(visible, 15u);  // 3 per line, 5 lines meet 480 points
  int made = source->made;
  // Steps of 73 rarely fall on line boundaries, exercising reuse with partial lines at both edges.
  for (double y = 0; y < 20000; y += 73) {
    view->setContentOffset({0, y});
    view->layoutIfNeeded();
  }
  EXPECT_LE(source->made, made + 3);  // at most one more line's worth: 6 lines can show
  for (auto& cell : view->visibleCells()) {
    auto path = view->indexPathForCell(*cell);
    ASSERT_TRUE(path);
    EXPECT_EQ(static_cast<CountingCollectionCell&>(*cell).name, "0." + std::to_string(path->item()));
  }
  EXPECT_EQ(view->indexPathForItemAtPoint({250, 20000 + 5}), (IndexPath{0, 3 * (20000 / 110) + 2}));
  // x 105 falls in the 10-point gap between the first two items.
  EXPECT_EQ(view->indexPathForItemAtPoint({105, 5}), std::nullopt);  // between two items
}

TEST_F(CollectionViewTest, AttributesReachAViewOnlyWhenTheyChange) {
  make({4});
  auto cell = std::static_pointer_cast<CountingCollectionCell>(view->cellForItemAtIndexPath({0, 0}));
  int applied = cell->applied;
  // Moving the offset keeps the width, so the layout is not invalidated and equal attributes are
  // not applied again; the frame stays in content coordinates.
  view->setContentOffset({0, 10});
  view->layoutIfNeeded();
  EXPECT_EQ(cell->applied, applied);
  EXPECT_EQ(cell->frame(), (Rect{0, 0, 100, 100}));
}

TEST(LayoutAttributesTest, CopiesAndEqualityCoverEveryFieldAndTheClass) {
  class Tinted : public CollectionViewLayoutAttributes {
   public:
    std::shared_ptr<CollectionViewLayoutAttributes> copy() const override {
      return std::make_shared<Tinted>(*this);
    }
    bool isEqual(const CollectionViewLayoutAttributes& other) const override {
      auto* o = dynamic_cast<const Tinted*>(&other);
      return o && o->tint == tint && CollectionViewLayoutAttributes::isEqual(other);
    }
    double tint = 0;
  };
  auto a = CollectionViewLayoutAttributes::forCell({0, 3});
  a->setFrame({10, 20, 30, 40});
  // The centre is the frame's middle: 10 + 30 / 2 and 20 + 40 / 2.
  EXPECT_EQ(a->center(), (Point{25, 40}));
  auto b = a->copy();
  EXPECT_TRUE(a->isEqual(*b));
  b->setZIndex(2);
  EXPECT_FALSE(a->isEqual(*b));
  a->setTransform(AffineTransform::scale(2, 2));
  // Doubling 30 by 40 about the centre (25, 40) gives 60 by 80 starting at (-5, 0).
  EXPECT_EQ(a->frame(), (Rect{-5, 0, 60, 80}));

  Tinted t;
  t.tint = 0.5;
  // Tinted's copy uses its own copy constructor, so the tint comes along and the copy is still a
  // Tinted.
  auto tc = t.copy();
  EXPECT_TRUE(t.isEqual(*tc));
  static_cast<Tinted&>(*tc).tint = 1;
  EXPECT_FALSE(t.isEqual(*tc));
  EXPECT_FALSE(CollectionViewLayoutAttributes::forCell({})->isEqual(t));  // another class
}

// A layout of its own: items in one column of 50-point rows, a decoration behind each section.
class ColumnLayout : public CollectionViewLayout {
 public:
  ColumnLayout() {
    // Counts how many band views the collection view builds through the registered factory.
    registerDecorationView("band", [this] {
      ++decorationsMade;
      return std::make_shared<CollectionReusableView>();
    });
  }
  void prepareLayout() override {
    ++prepares;
    auto view = collectionView();
    // Only section 0 is read; the layout assumes a single section.
    items = view->numberOfItemsInSection(0);
  }
  std::vector<std::shared_ptr<CollectionViewLayoutAttributes>> layoutAttributesForElementsInRect(Rect rect) override {
    std::vector<std::shared_ptr<CollectionViewLayoutAttributes>> all;
    // The band goes into every answer whatever the rect, below the cells with z-index -1.
    auto band = CollectionViewLayoutAttributes::forDecorationView("band", {0, 0});
    band->setFrame({0, 0, 320, items * 50.0});
    band->setZIndex(-1);
    all.push_back(band);
    for (int i = 0; i < items; ++i)
      if (auto a = layoutAttributesForItemAtIndexPath({0, i}); a->frame().intersects(rect)) all.push_back(a);
    return all;
  }
  std::shared_ptr<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(IndexPath path) override {
    auto a = CollectionViewLayoutAttributes::forCell(path);
    a->setFrame({0, path.item() * 50.0, 320, 50});
    return a;
  }
  Size collectionViewContentSize() override { return {320, items * 50.0}; }
  void prepareForCollectionViewUpdates(const std::vector<UpdateItem>& updates) override {
    CollectionViewLayout::prepareForCollectionViewUpdates(updates);
    // Keeps the update items so the test can check what the collection view handed over.
    seen = updates;
  }
  void finalizeCollectionViewUpdates() override {
    CollectionViewLayout::finalizeCollectionViewUpdates();
    ++finalized;
  }
  // Always the top, whatever is proposed; ChangingTheLayoutTakesItsTargetOffset relies on it.
  Point targetContentOffsetForProposedContentOffset(Point) override { return {0, 0}; }

  int items = 0, prepares = 0, finalized = 0, decorationsMade = 0;
  std::vector<UpdateItem> seen;
};

TEST_F(CollectionViewTest, BatchUpdatesReachTheLayoutAndMoveTheCells) {
  make({6});
  auto column = std::make_shared<ColumnLayout>();
  // Switched without animation so the column layout is in place before the updates.
  view->setCollectionViewLayout(column, false);
  view->layoutIfNeeded();
  // The one band in each answer needs only one view, however often the layout is asked.
  EXPECT_EQ(column->decorationsMade, 1);
  auto cellOf2 = view->cellForItemAtIndexPath({0, 2});
  ASSERT_TRUE(cellOf2);

  // One item deleted and one inserted leave the count at 6, which the update must agree with.
  source->counts[0] = 6;  // one out, one in
  bool done = false;
  view->performBatchUpdates(
      [&] {
        view->deleteItemsAtIndexPaths({{0, 0}});
        view->insertItemsAtIndexPaths({{0, 5}});
      },
      [&](bool finished) { done = finished; });
  ASSERT_EQ(column->seen.size(), 2u);
  EXPECT_EQ(column->seen[0].action, UpdateAction::Delete);
  // Deleting item 0 moves item 2 to row 1; the same cell object follows it.
  EXPECT_EQ(view->cellForItemAtIndexPath({0, 1}), cellOf2);
  // Row 1 of 50-point rows starts at 50.
  EXPECT_EQ(cellOf2->frame().minY(), 50);  // the model value moves at once, the picture animates
  EXPECT_FALSE(done);
  AnimationClock::shared().advance(0.5);
  EXPECT_TRUE(done);
  EXPECT_EQ(column->finalized, 1);
  // Six 50-point rows all fit in 480 points.
  EXPECT_EQ(view->visibleCells().size(), 6u);
}

TEST_F(CollectionViewTest, DeletingAnItemOfADeletedSectionIsRefusedAndChangesNothing) {
  make({3, 4});
  auto before = view->indexPathsForVisibleItems();
  // The data source now has one section; deleting an item of section 1 while also deleting section
  // 1 does not add up.
  source->counts = {3};
  try {
    view->performBatchUpdates([&] {
      view->deleteSections({1});
      view->deleteItemsAtIndexPaths({{1, 2}});
    });
    FAIL() << "the update was taken";
  } catch (const Exception& e) {
    EXPECT_EQ(e.name(), kInternalInconsistencyException);
    EXPECT_NE(e.reason().find("section 1"), std::string::npos) << e.reason();
  }
  // The refused update left the sections and visible items as they were.
  EXPECT_EQ(view->numberOfSections(), 2);
  EXPECT_EQ(view->indexPathsForVisibleItems(), before);
  // The consistent form goes through.
  view->performBatchUpdates([&] { view->deleteSections({1}); });
  EXPECT_EQ(view->numberOfSections(), 1);
}

TEST_F(CollectionViewTest, ChangingTheLayoutTakesItsTargetOffset) {
  make({100});
  // Scrolled down first so the new layout's target offset visibly moves it.
  view->setContentOffset({0, 800});
  view->layoutIfNeeded();
  auto column = std::make_shared<ColumnLayout>();
  bool done = false;
  view->setCollectionViewLayout(column, true, [&](bool) { done = true; });
  // ColumnLayout's target offset is always the top; 100 rows of 50 give 5000 points.
  EXPECT_EQ(view->contentOffset(), (Point{0, 0}));
  EXPECT_EQ(view->contentSize(), (Size{320, 5000}));
  EXPECT_EQ(column->collectionView(), view);
  // The collection view holds its layout strongly and the layout its view weakly, so the old
  // layout no longer reaches any view.
  EXPECT_EQ(layout->collectionView(), nullptr);
  AnimationClock::shared().advance(0.5);
  EXPECT_TRUE(done);
}

TEST_F(CollectionViewTest, TapsHighlightThenSelect) {
  make({5});
  view->tapItemAtIndexPath({0, 1});
  view->tapItemAtIndexPath({0, 3});
  // In single selection the second tap deselects item 1 between asking whether 3 may be selected
  // and selecting it; each tap highlights before and unhighlights after.
  EXPECT_EQ(source->calls,
            (std::vector<std::string>{"didHighlight 1", "shouldSelect 1", "didSelect 1", "didUnhighlight 1",
                                      "didHighlight 3", "shouldSelect 3", "didDeselect 1", "didSelect 3",
                                      "didUnhighlight 3"}));
  EXPECT_EQ(view->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 3}}));
  EXPECT_TRUE(view->cellForItemAtIndexPath({0, 3})->isSelected());
  EXPECT_FALSE(view->cellForItemAtIndexPath({0, 3})->isHighlighted());
  view->setAllowsMultipleSelection(true);
  view->tapItemAtIndexPath({0, 4});
  // With multiple selection, tapping 4 adds it and tapping the already selected 3 deselects it,
  // leaving only 4.
  view->tapItemAtIndexPath({0, 3});
  EXPECT_EQ(view->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 4}}));
}

TEST_F(CollectionViewTest, ScrollToItemPlacesItAsAsked) {
  make({100});
  view->scrollToItemAtIndexPath({0, 40}, CollectionViewScrollPosition::Top, false);
  EXPECT_EQ(view->contentOffset().y, 13 * 110);  // item 40 is on line 13
  view->scrollToItemAtIndexPath({0, 40}, CollectionViewScrollPosition::CenteredVertically, false);
  // Centred: the line's middle (50 into it) minus half the 480-point view.
  EXPECT_EQ(view->contentOffset().y, 13 * 110 + 50 - 240);
  view->scrollToItemAtIndexPath({0, 99}, CollectionViewScrollPosition::Top, false);
  // Item 99's line lies past the largest offset (content 34 * 110 - 10 = 3730, minus 480), so the
  // offset is clamped there.
  EXPECT_EQ(view->contentOffset().y, view->maximumContentOffset().y);
}

}  // namespace
}  // namespace platform::ui

namespace platform::ui {
namespace {

// A cell whose content asks for a height of its own.
class TallCell : public CollectionViewCell {
 public:
  using CollectionViewCell::CollectionViewCell;
  // Keeps the width offered and asks for its own height.
  Size sizeThatFits(Size size) const override { return {size.width, height}; }
  double height = 80;
};

TEST(SelfSizingTest, CellsTakeTheSizeTheyAskForAndTheLinesFollow) {
  auto layout = std::make_shared<CollectionViewFlowLayout>();
  // At 300 points wide only one item fits per line (a second would need 610 of 320), each centred
  // at 10.
  layout->setEstimatedItemSize({300, 40});
  auto view = std::make_shared<CollectionView>(Rect{0, 0, 320, 480}, layout);
  struct Rows : CollectionViewDataSource {
    int numberOfItemsInSection(CollectionView&, int) override { return 20; }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& v, IndexPath p) override {
      auto cell = std::static_pointer_cast<TallCell>(v.dequeueReusableCellWithReuseIdentifier("tall", p));
      // Item 1 asks for 120, the others for 80; the estimate of 40 holds until a cell has shown.
      cell->height = p.item() == 1 ? 120 : 80;
      return cell;
    }
  };
  auto rows = std::make_shared<Rows>();
  view->registerCellClass("tall", [] { return std::make_shared<TallCell>(); });
  view->setDataSource(rows);
  view->layoutIfNeeded();
  auto frame = [&](int item) { return view->layoutAttributesForItemAtIndexPath({0, item})->frame(); };
  EXPECT_EQ(frame(0).height(), 80);
  // Item 0 takes 80, plus line spacing 10, puts item 1 at 90; the single item is centred at (320 -
  // 300) / 2 = 10.
  EXPECT_EQ(frame(1), (Rect{10, 90, 300, 120}));
  // 90 + 120 + 10 = 220.
  EXPECT_EQ(frame(2).minY(), 220);
  EXPECT_EQ(view->cellForItemAtIndexPath({0, 1})->frame(), frame(1));
  // Rows not shown yet keep the estimate.
  EXPECT_EQ(frame(19).height(), 40);
}

}  // namespace
}  // namespace platform::ui

namespace platform::ui {
namespace {

// Attributes with a field of their own, handed out by a flow layout subclass.
class MarkedAttributes : public CollectionViewLayoutAttributes {
 public:
  std::shared_ptr<CollectionViewLayoutAttributes> copy() const override {
    // The copy keeps the mark and the class, so isEqual still matches originals and copies.
    return std::make_shared<MarkedAttributes>(*this);
  }
  bool isEqual(const CollectionViewLayoutAttributes& other) const override {
    auto* o = dynamic_cast<const MarkedAttributes*>(&other);
    // Comparing the mark makes a mark-only change count as a change, so the view applies the new
    // attributes.
    return o && o->mark == mark && CollectionViewLayoutAttributes::isEqual(other);
  }
  int mark = 0;
};

class MarkingLayout : public CollectionViewFlowLayout {
 public:
  // The flow layout builds every item attribute through this, so each carries the layout's current
  // mark.
  std::shared_ptr<CollectionViewLayoutAttributes> makeLayoutAttributes() const override {
    auto a = std::make_shared<MarkedAttributes>();
    a->mark = mark;
    return a;
  }
  int mark = 1;
};

class MarkCell : public CollectionViewCell {
 public:
  void applyLayoutAttributes(const CollectionViewLayoutAttributes& attributes) override {
    CollectionViewCell::applyLayoutAttributes(attributes);
    // Only MarkedAttributes carry a mark; other attributes leave the cell's value alone.
    if (auto* marked = dynamic_cast<const MarkedAttributes*>(&attributes)) mark = marked->mark;
  }
  int mark = 0;
};

TEST(LayoutAttributesClassTest, AFlowLayoutSubclassHandsOutItsOwnAttributesAndCellsSeeTheirFields) {
  auto layout = std::make_shared<MarkingLayout>();
  auto view = std::make_shared<CollectionView>(Rect{0, 0, 320, 480}, layout);
  struct One : CollectionViewDataSource {
    int numberOfItemsInSection(CollectionView&, int) override { return 1; }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& v, IndexPath p) override {
      return v.dequeueReusableCellWithReuseIdentifier("m", p);
    }
  };
  auto one = std::make_shared<One>();
  view->registerCellClass("m", [] { return std::make_shared<MarkCell>(); });
  view->setDataSource(one);
  view->layoutIfNeeded();
  auto cell = std::static_pointer_cast<MarkCell>(view->cellForItemAtIndexPath({0, 0}));
  EXPECT_EQ(cell->mark, 1);
  EXPECT_NE(dynamic_cast<MarkedAttributes*>(view->layoutAttributesForItemAtIndexPath({0, 0}).get()), nullptr);
  // Only the extra field changes: the cell still hears of it.
  layout->mark = 2;
  // mark has no setter that invalidates, so the test invalidates itself to have the attributes
  // asked for again.
  layout->invalidateLayout();
  view->layoutIfNeeded();
  EXPECT_EQ(cell->mark, 2);
}

}  // namespace
}  // namespace platform::ui
