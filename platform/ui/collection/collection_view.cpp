// Collection views: data source and delegate defaults, the layout, registration and reuse, counts,
// geometry questions and selection.
#include "platform/ui/collection/collection_view.h"

#include <algorithm>
#include <utility>

#include "platform/base/assert.h"
#include "platform/ui/touch/touch.h"

namespace platform::ui {

// These are the defaults a data source inherits. askCounts still clamps whatever a subclass
// returns here to at least zero, so a negative section count means no sections.
int CollectionViewDataSource::numberOfSectionsInCollectionView(CollectionView&) { return 1; }
std::shared_ptr<CollectionReusableView> CollectionViewDataSource::viewForSupplementaryElementOfKind(
    CollectionView&, const std::string&, IndexPath) {
  return nullptr;
}

// The defaults allow highlighting, selecting and deselecting, and ignore every notification. A
// default delegate therefore drives tapItemAtIndexPath down exactly the same path as having no
// delegate at all.
bool CollectionViewDelegate::shouldHighlightItemAtIndexPath(CollectionView&, IndexPath) { return true; }
void CollectionViewDelegate::didHighlightItemAtIndexPath(CollectionView&, IndexPath) {}
void CollectionViewDelegate::didUnhighlightItemAtIndexPath(CollectionView&, IndexPath) {}
bool CollectionViewDelegate::shouldSelectItemAtIndexPath(CollectionView&, IndexPath) { return true; }
bool CollectionViewDelegate::shouldDeselectItemAtIndexPath(CollectionView&, IndexPath) { return true; }
void CollectionViewDelegate::didSelectItemAtIndexPath(CollectionView&, IndexPath) {}
void CollectionViewDelegate::didDeselectItemAtIndexPath(CollectionView&, IndexPath) {}
void CollectionViewDelegate::willDisplayCell(CollectionView&, CollectionViewCell&, IndexPath) {}
void CollectionViewDelegate::didEndDisplayingCell(CollectionView&, CollectionViewCell&, IndexPath) {}

// An empty optional is the "no answer" case. Any returned value, even zero, overrides the layout's
// own setting for that item or section.
std::optional<Size> CollectionViewDelegateFlowLayout::sizeForItemAtIndexPath(CollectionView&, CollectionViewLayout&,
                                                                             IndexPath) {
  return {};
}
std::optional<EdgeInsets> CollectionViewDelegateFlowLayout::insetForSectionAtIndex(CollectionView&,
                                                                                   CollectionViewLayout&, int) {
  return {};
}
std::optional<double> CollectionViewDelegateFlowLayout::minimumLineSpacingForSectionAtIndex(CollectionView&,
                                                                                            CollectionViewLayout&, int) {
  return {};
}
std::optional<double> CollectionViewDelegateFlowLayout::minimumInteritemSpacingForSectionAtIndex(
    CollectionView&, CollectionViewLayout&, int) {
  return {};
}
std::optional<Size> CollectionViewDelegateFlowLayout::referenceSizeForHeaderInSection(CollectionView&,
                                                                                      CollectionViewLayout&, int) {
  return {};
}
std::optional<Size> CollectionViewDelegateFlowLayout::referenceSizeForFooterInSection(CollectionView&,
                                                                                      CollectionViewLayout&, int) {
  return {};
}

// Until attachLayout runs, the layout has no collection view, so its invalidateLayout calls only
// mark it for preparing and reach no view.
CollectionView::CollectionView(Rect frame, std::shared_ptr<CollectionViewLayout> layout) : ScrollView(frame) {
  PLATFORM_ASSERT(layout != nullptr, "A collection view needs a layout.");
  layout_ = std::move(layout);
  // The layout learns its collection view once this view is shared (see attachLayout).
}

// This clears the layout's back pointer. A layout that outlives this view, being held by shared
// pointer, then forwards no more invalidations here.
CollectionView::~CollectionView() {
  if (layout_) layout_->collectionView_.reset();
}

// Re-attaching to the same view passes the assert. shared_from_this needs this view to be held by
// a std::shared_ptr already, which is why this cannot run in the constructor.
void CollectionView::attachLayout(const std::shared_ptr<CollectionViewLayout>& layout) {
  auto current = layout->collectionView();
  PLATFORM_ASSERT(!current || current.get() == this, "The layout already serves another collection view.");
  layout->collectionView_ = std::static_pointer_cast<CollectionView>(shared_from_this());
}

// Setting a data source reloads: visible views go back to the pools, the selection is dropped, and
// counts are read again on first use.
void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  reloadData();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
  // The base class gets the delegate before it is moved into delegate_. Swapping these two lines
  // would hand the scroll view an empty weak_ptr.
  ScrollView::setDelegate(delegate);
  delegate_ = std::move(delegate);
  // The layout is invalidated because a flow layout asks this delegate for sizes, insets and
  // spacing.
  layout_->invalidateLayout();
  setNeedsLayout();
}

// Registering an identifier again replaces its factory. Cells already pooled under it are still
// handed out first, because dequeue checks the pool before the factory.
void CollectionView::registerCellClass(const std::string& identifier, CellFactory factory) {
  cellFactories_[identifier] = std::move(factory);
}

void CollectionView::registerSupplementaryViewClass(const std::string& kind, const std::string& identifier,
                                                    ViewFactory factory) {
  supplementaryFactories_[{kind, identifier}] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCellWithReuseIdentifier(const std::string& id,
                                                                                           IndexPath) {
  // The prefixes keep cell and supplementary pools apart: cell "a" lives under "cell/a", and a
  // header "a" under "supplementary/header/a". operator[] creates an empty pool for an identifier
  // not seen before. The index path is not used.
  auto& waiting = pool_["cell/" + id];
  if (!waiting.empty()) {
    // The most recently pooled view is taken first (last in, first out). It is reset by
    // prepareForReuse before the caller sees it.
    auto view = std::static_pointer_cast<CollectionViewCell>(std::move(waiting.back()));
    waiting.pop_back();
    view->prepareForReuse();
    return view;
  }
  auto factory = cellFactories_.find(id);
  PLATFORM_ASSERT(factory != cellFactories_.end(),
                  "could not dequeue a cell with identifier \"" + id + "\": register a cell class for it first");
  auto cell = factory->second();
  PLATFORM_ASSERT(cell != nullptr, "The cell factory for \"" + id + "\" made no cell.");
  // Only new cells are stamped here; a cell taken from the pool already carries its identifier.
  cell->reuseIdentifier_ = id;
  return cell;
}

std::shared_ptr<CollectionReusableView> CollectionView::dequeueReusableSupplementaryViewOfKind(const std::string& kind,
                                                                                               const std::string& id,
                                                                                               IndexPath) {
  // Works like cell dequeue, with the pool keyed by both kind and identifier.
  auto& waiting = pool_["supplementary/" + kind + "/" + id];
  if (!waiting.empty()) {
    auto view = std::move(waiting.back());
    waiting.pop_back();
    view->prepareForReuse();
    return view;
  }
  auto factory = supplementaryFactories_.find({kind, id});
  PLATFORM_ASSERT(factory != supplementaryFactories_.end(),
                  "could not dequeue a view of kind \"" + kind + "\" with identifier \"" + id + "\"");
  auto view = factory->second();
  PLATFORM_ASSERT(view != nullptr, "The view factory for \"" + id + "\" made no view.");
  view->reuseIdentifier_ = id;
  return view;
}

// Returns no sections while no data source is alive. Each negative answer becomes 0, so an item
// count of -1 shows an empty section.
std::vector<int> CollectionView::askCounts() {
  std::vector<int> counts;
  auto source = dataSource_.lock();
  if (!source) return counts;
  int sections = std::max(0, source->numberOfSectionsInCollectionView(*this));
  counts.reserve(sections);
  for (int s = 0; s < sections; ++s) counts.push_back(std::max(0, source->numberOfItemsInSection(*this, s)));
  return counts;
}

// The counts stay cached until reloadData clears countsValid_. An empty result from a missing data
// source is cached too, so a data source set later relies on setDataSource calling reloadData.
void CollectionView::ensureCounts() {
  if (countsValid_) return;
  counts_ = askCounts();
  countsValid_ = true;
}

void CollectionView::reloadData() {
  // The loop walks a copy of visible_, so it holds even if recycle changes visible_ while it runs.
  for (auto& [key, view] : std::map(visible_)) recycle(key, view);
  visible_.clear();
  // The selection is dropped because its paths may not exist in the reloaded data.
  selected_.clear();
  countsValid_ = false;
  layout_->invalidateLayout();
  setNeedsLayout();
}

int CollectionView::numberOfSections() {
  ensureCounts();
  return static_cast<int>(counts_.size());
}

int CollectionView::numberOfItemsInSection(int section) {
  ensureCounts();
  // An out-of-range section answers 0 rather than asserting. Selection and tapping rely on this:
  // with 3 sections, section 5 has 0 items, so every row in it is rejected.
  if (section < 0 || section >= static_cast<int>(counts_.size())) return 0;
  return counts_[section];
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point point) {
  // The layout is prepared first, so a pending invalidation is applied before hit testing.
  prepareLayout();
  std::optional<IndexPath> found;
  int z = 0;
  // A 1x1 rect at the point is enough to fetch every element that could contain it. Hidden
  // elements and non-cells are then skipped.
  for (const auto& attributes : layout_->layoutAttributesForElementsInRect({point.x, point.y, 1, 1})) {
    if (attributes->representedElementCategory() != CollectionElementCategory::Cell || attributes->isHidden() ||
        !attributes->frame().contains(point))
      continue;
    // The first hit is always taken, even with a negative zIndex. After that, the highest zIndex
    // wins, and because of >= a tie goes to the later attribute in the layout's order: two
    // overlapping cells at z 0 give the second.
    if (!found || attributes->zIndex() >= z) {
      found = attributes->indexPath();
      z = attributes->zIndex();
    }
  }
  return found;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const {
  // This matches by identity over visible_, so a cell waiting in a pool gives nullopt.
  for (const auto& [key, view] : visible_)
    if (view.get() == &cell && std::get<0>(key) == CollectionElementCategory::Cell) return std::get<2>(key);
  return {};
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(IndexPath path) const {
  // Cells are keyed with an empty kind, so the lookup must use "" to match them.
  auto found = visible_.find({CollectionElementCategory::Cell, "", path});
  return found == visible_.end() ? nullptr : std::static_pointer_cast<CollectionViewCell>(found->second);
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const {
  std::vector<std::shared_ptr<CollectionViewCell>> cells;
  // The results follow the map order of Key: category, then kind, then index path.
  for (const auto& [key, view] : visible_)
    if (std::get<0>(key) == CollectionElementCategory::Cell)
      cells.push_back(std::static_pointer_cast<CollectionViewCell>(view));
  return cells;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
  std::vector<IndexPath> paths;
  for (const auto& [key, view] : visible_)
    if (std::get<0>(key) == CollectionElementCategory::Cell) paths.push_back(std::get<2>(key));
  return paths;
}

std::shared_ptr<CollectionReusableView> CollectionView::supplementaryViewForElementKind(const std::string& kind,
                                                                                        IndexPath path) const {
  auto found = visible_.find({CollectionElementCategory::SupplementaryView, kind, path});
  return found == visible_.end() ? nullptr : found->second;
}

std::shared_ptr<CollectionViewLayoutAttributes> CollectionView::layoutAttributesForItemAtIndexPath(IndexPath path) {
  // The base layout answers nullptr here, and scrollToItemAtIndexPath then does nothing.
  prepareLayout();
  return layout_->layoutAttributesForItemAtIndexPath(path);
}

void CollectionView::scrollToItemAtIndexPath(IndexPath path, CollectionViewScrollPosition position, bool animated) {
  auto attributes = layoutAttributesForItemAtIndexPath(path);
  if (!attributes) return;
  Rect item = attributes->frame();
  Size size = bounds().size;
  EdgeInsets inset = adjustedContentInset();
  Point offset = contentOffset();
  auto has = [position](CollectionViewScrollPosition p) { return (int(position) & int(p)) != 0; };
  // With None, the view scrolls only as far as needed to show the item. Otherwise one vertical and
  // one horizontal flag may combine. Among the vertical flags the last one checked wins, so
  // Top|Bottom acts as Bottom.
  if (position == CollectionViewScrollPosition::None) return scrollRectToVisible(item, animated);
  if (has(CollectionViewScrollPosition::Top)) offset.y = item.minY() - inset.top;
  // This centres the item in the area inside the insets. With midY 500, inset top 20 and bottom 0,
  // and height 400, the offset is 500 - 20 - 190 = 290. The visible centre is then 290 + 20 + 190
  // = 500.
  if (has(CollectionViewScrollPosition::CenteredVertically))
    offset.y = item.midY() - inset.top - (size.height - inset.vertical()) / 2;
  if (has(CollectionViewScrollPosition::Bottom)) offset.y = item.maxY() - size.height + inset.bottom;
  if (has(CollectionViewScrollPosition::Left)) offset.x = item.minX() - inset.left;
  if (has(CollectionViewScrollPosition::CenteredHorizontally))
    offset.x = item.midX() - inset.left - (size.width - inset.horizontal()) / 2;
  if (has(CollectionViewScrollPosition::Right)) offset.x = item.maxX() - size.width + inset.right;
  Point minimum = minimumContentOffset(), maximum = maximumContentOffset();
  // Clamping keeps an item near the content edge from pulling the view past its scroll range.
  setContentOffset({std::clamp(offset.x, minimum.x, maximum.x), std::clamp(offset.y, minimum.y, maximum.y)}, animated);
}

void CollectionView::selectItemAtIndexPath(std::optional<IndexPath> path, bool animated,
                                           CollectionViewScrollPosition position) {
  if (!path) {
    // The loop walks a copy, because deselectItemAtIndexPath erases from selected_.
    for (IndexPath old : std::set(selected_)) deselectItemAtIndexPath(old, animated);
    return;
  }
  // A path outside the current counts is ignored without any sign.
  if (path->row < 0 || path->row >= numberOfItemsInSection(path->section)) return;
  if (!allowsMultipleSelection_)
    for (IndexPath old : std::set(selected_))
      if (old != *path) deselectItemAtIndexPath(old, animated);
  selected_.insert(*path);
  // Only a visible cell is updated.
  if (auto cell = cellForItemAtIndexPath(*path)) cell->setSelected(true);
  if (position != CollectionViewScrollPosition::None) scrollToItemAtIndexPath(*path, position, animated);
}

void CollectionView::deselectItemAtIndexPath(IndexPath path, bool) {
  // The animated flag is not used. Erasing a path that is not selected changes nothing.
  selected_.erase(path);
  if (auto cell = cellForItemAtIndexPath(path)) cell->setSelected(false);
}

void CollectionView::tapItemAtIndexPath(IndexPath path) {
  if (!allowsSelection_ || path.row < 0 || path.row >= numberOfItemsInSection(path.section)) return;
  // This keeps the view alive if a delegate callback drops its last other owner partway through
  // the method.
  std::shared_ptr<View> keep = shared_from_this();
  auto delegate = delegate_.lock();
  // When highlighting is refused, nothing happens. Every didHighlight is therefore paired with the
  // didUnhighlight at the end.
  if (delegate && !delegate->shouldHighlightItemAtIndexPath(*this, path)) return;
  // The cell is looked up once, before any delegate callback runs.
  auto cell = cellForItemAtIndexPath(path);
  if (cell) cell->setHighlighted(true);
  if (delegate) delegate->didHighlightItemAtIndexPath(*this, path);

  // Tapping a selected item toggles it off only under multiple selection. In single selection it
  // goes down the select branch again: shouldSelect is asked, the insert is a no-op, and didSelect
  // fires again.
  if (allowsMultipleSelection_ && selected_.count(path)) {
    if (!delegate || delegate->shouldDeselectItemAtIndexPath(*this, path)) {
      deselectItemAtIndexPath(path, false);
      if (delegate) delegate->didDeselectItemAtIndexPath(*this, path);
    }
  } else if (!delegate || delegate->shouldSelectItemAtIndexPath(*this, path)) {
    if (!allowsMultipleSelection_) {
      // The loop walks a copy, because each deselect erases from selected_. Each removed item gets
      // its own didDeselect.
      for (IndexPath old : std::set(selected_)) {
        if (old == path) continue;
        deselectItemAtIndexPath(old, false);
        if (delegate) delegate->didDeselectItemAtIndexPath(*this, old);
      }
    }
    selected_.insert(path);
    if (cell) cell->setSelected(true);
    if (delegate) delegate->didSelectItemAtIndexPath(*this, path);
  }
  if (cell) cell->setHighlighted(false);
  if (delegate) delegate->didUnhighlightItemAtIndexPath(*this, path);
}

void CollectionView::touchesBegan(const TouchSet& touches, const Event& event) {
  // Only the first touch in the set is hit-tested.
  touchedItem_ = indexPathForItemAtPoint(touches.front()->locationInView(this));
  ScrollView::touchesBegan(touches, event);
}

void CollectionView::touchesEnded(const TouchSet& touches, const Event& event) {
  // The exchange clears the remembered item before tapping. The tap happens only if the touch
  // lifts over the item it came down on; a touch that began off any item never taps.
  auto item = std::exchange(touchedItem_, std::nullopt);
  if (item && indexPathForItemAtPoint(touches.front()->locationInView(this)) == item) tapItemAtIndexPath(*item);
  ScrollView::touchesEnded(touches, event);
}

void CollectionView::touchesCancelled(const TouchSet& touches, const Event& event) {
  // A touch taken by scrolling forgets its item, so a later touchesEnded cannot select it.
  touchedItem_.reset();
  ScrollView::touchesCancelled(touches, event);
}

}  // namespace platform::ui
