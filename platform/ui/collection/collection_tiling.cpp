// Showing a collection view's elements: the layout's attributes for the bounds, views made by the
// data source or the layout and applied only when their attributes change, the rest back in the
// reuse pools; invalidation and changing the layout.
#include <algorithm>

#include "platform/base/assert.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/collection/collection_view.h"

namespace platform::ui {
namespace {

constexpr double kLayoutChangeDuration = 0.3;

// Cells are pooled by reuse identifier alone, and supplementary views by kind and identifier: kind
// "header" with id "H" gives "supplementary/header/H". Decoration views are pooled by kind alone,
// matching the key that makeView reads.
std::string poolKey(CollectionElementCategory category, const std::string& kind, const CollectionReusableView& view) {
  const std::string id = view.reuseIdentifier().value_or("");
  switch (category) {
    case CollectionElementCategory::Cell:
      return "cell/" + id;
    case CollectionElementCategory::SupplementaryView:
      return "supplementary/" + kind + "/" + id;
    case CollectionElementCategory::DecorationView:
      break;
  }
  return "decoration/" + kind;
}

}  // namespace

// A new offset only schedules layout; tile() then picks the elements for the new bounds.
void CollectionView::contentOffsetDidChange() { setNeedsLayout(); }

void CollectionView::layoutInvalidated(const CollectionViewLayoutInvalidationContext& context) {
  // Counts are marked stale only for a data-source invalidation that is not a full one.
  if (context.invalidateDataSourceCounts() && !context.invalidateEverything()) countsValid_ = false;
  Point adjustment = context.contentOffsetAdjustment();
  // The layout's offset adjustment shifts the current offset by that amount.
  if (adjustment != Point{}) {
    Point offset = contentOffset();
    setContentOffset({offset.x + adjustment.x, offset.y + adjustment.y});
  }
  setNeedsLayout();
}

// The layout is attached on first use. A bounds change may invalidate it before preparing, and the
// content size is refreshed only when a prepare actually runs.
void CollectionView::prepareLayout() {
  if (!layout_->collectionView()) attachLayout(layout_);
  ensureCounts();
  if (layout_->shouldInvalidateLayoutForBoundsChange(bounds()))
    layout_->invalidateLayoutWithContext(*layout_->invalidationContextForBoundsChange(bounds()));
  if (!layout_->needsPrepare()) return;
  layout_->prepareIfNeeded();
  setContentSize(layout_->collectionViewContentSize());
}

void CollectionView::layoutSubviews() {
  ScrollView::layoutSubviews();
  // Cells that size themselves may change the layout; lay out again (bounded).
  for (int pass = 0; pass < 4; ++pass) {
    prepareLayout();
    tile();
    if (!layout_->needsPrepare()) break;
  }
}

// Attributes equal to those last applied are skipped. A copy is stored so that later changes to
// the layout's object do not affect the comparison. Returns whether anything was applied.
bool CollectionView::apply(CollectionReusableView& view, const CollectionViewLayoutAttributes& attributes) {
  if (view.applied_ && view.applied_->isEqual(attributes)) return false;
  view.applyLayoutAttributes(attributes);
  view.applied_ = attributes.copy();
  return true;
}

void CollectionView::askPreferredSize(CollectionReusableView& view, const CollectionViewLayoutAttributes& attributes) {
  // Only cells are asked for a preferred size.
  if (attributes.representedElementCategory() != CollectionElementCategory::Cell) return;
  auto preferred = view.preferredLayoutAttributesFittingAttributes(attributes);
  if (preferred && layout_->shouldInvalidateLayoutForPreferredLayoutAttributes(*preferred, attributes))
    layout_->invalidateLayoutWithContext(*layout_->invalidationContextForPreferredLayoutAttributes(*preferred, attributes));
}

// Reuses the views already shown for the elements in the bounds and makes views for new ones. The
// ones left over are recycled. A key repeated in the layout's answer keeps its first attributes.
void CollectionView::tile() {
  auto elements = layout_->layoutAttributesForElementsInRect(bounds());
  std::map<Key, std::shared_ptr<CollectionReusableView>> next;
  auto delegate = delegate_.lock();
  for (const auto& attributes : elements) {
    Key key{attributes->representedElementCategory(), attributes->representedElementKind().value_or(""),
            attributes->indexPath()};
    if (next.count(key)) continue;
    auto shown = visible_.find(key);
    if (shown != visible_.end()) {
      // Sizes are asked again only when the attributes changed, which lets the passes settle.
      if (apply(*shown->second, *attributes)) askPreferredSize(*shown->second, *attributes);
      next[key] = shown->second;
      // Erasing here leaves in visible_ only the views whose elements left the bounds.
      visible_.erase(shown);
      continue;
    }
    auto view = makeView(*attributes);
    if (!view) continue;
    // An update's animation block runs tile(). The initial attributes are applied without
    // animation, so applying the final ones below animates from them.
    if (!layout_->currentUpdateItems().empty()) {
      // During an update, an element that appears starts from where the layout says.
      std::shared_ptr<CollectionViewLayoutAttributes> initial;
      if (std::get<0>(key) == CollectionElementCategory::Cell)
        initial = layout_->initialLayoutAttributesForAppearingItemAtIndexPath(attributes->indexPath());
      else if (std::get<0>(key) == CollectionElementCategory::SupplementaryView)
        initial = layout_->initialLayoutAttributesForAppearingSupplementaryElementOfKind(std::get<1>(key),
                                                                                        attributes->indexPath());
      if (initial) ViewAnimation::performWithoutAnimation([&] { apply(*view, *initial); });
    }
    apply(*view, *attributes);
    addSubview(view);
    next[key] = view;
    askPreferredSize(*view, *attributes);
    // Only newly made cells are announced; kept ones were announced before.
    if (std::get<0>(key) == CollectionElementCategory::Cell && delegate)
      delegate->willDisplayCell(*this, static_cast<CollectionViewCell&>(*view), attributes->indexPath());
  }
  for (auto& [key, view] : visible_) recycle(key, view);
  visible_ = std::move(next);
}

// Cells and supplementary views come from the data source, and none are made without one. A cell's
// selection is set from selected_. Decoration views come from the pool, getting prepareForReuse
// first, or else from the layout's factory for their kind.
std::shared_ptr<CollectionReusableView> CollectionView::makeView(const CollectionViewLayoutAttributes& attributes) {
  auto source = dataSource_.lock();
  IndexPath path = attributes.indexPath();
  const std::string kind = attributes.representedElementKind().value_or("");
  switch (attributes.representedElementCategory()) {
    case CollectionElementCategory::Cell: {
      if (!source) return nullptr;
      auto cell = source->cellForItemAtIndexPath(*this, path);
      PLATFORM_ASSERT(cell != nullptr, "The collection's data source gave no cell for an item.");
      cell->setSelected(selected_.count(path) > 0);
      return cell;
    }
    case CollectionElementCategory::SupplementaryView:
      return source ? source->viewForSupplementaryElementOfKind(*this, kind, path) : nullptr;
    case CollectionElementCategory::DecorationView: {
      auto& waiting = pool_["decoration/" + kind];
      if (!waiting.empty()) {
        auto view = std::move(waiting.back());
        waiting.pop_back();
        view->prepareForReuse();
        return view;
      }
      const auto* factory = layout_->decorationFactory(kind);
      return factory ? (*factory)() : nullptr;
    }
  }
  return nullptr;
}

void CollectionView::recycle(const Key& key, const std::shared_ptr<CollectionReusableView>& view) {
  view->removeFromSuperview();
  auto category = std::get<0>(key);
  if (category == CollectionElementCategory::Cell)
    if (auto delegate = delegate_.lock())
      delegate->didEndDisplayingCell(*this, static_cast<CollectionViewCell&>(*view), std::get<2>(key));
  // A cell or supplementary view without a reuse identifier is dropped rather than pooled;
  // decoration views are always pooled.
  if (category != CollectionElementCategory::DecorationView && !view->reuseIdentifier()) return;
  pool_[poolKey(category, std::get<1>(key), *view)].push_back(view);
}

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout, bool animated,
                                             std::function<void(bool finished)> completion) {
  PLATFORM_ASSERT(layout != nullptr, "A collection view needs a layout.");
  // Setting the current layout again completes at once, finished.
  if (layout == layout_) {
    if (completion) completion(true);
    return;
  }
  attachLayout(layout);
  // layout_ still holds the old layout here, and its back reference is cleared.
  layout_->collectionView_.reset();
  layout_ = std::move(layout);
  layout_->invalidateLayout();
  auto change = [this] {
    prepareLayout();
    Point target = layout_->targetContentOffsetForProposedContentOffset(contentOffset());
    Point minimum = minimumContentOffset(), maximum = maximumContentOffset();
    // The layout's target offset is clamped into the scrollable range before tiling.
    setContentOffset({std::clamp(target.x, minimum.x, maximum.x), std::clamp(target.y, minimum.y, maximum.y)});
    tile();
  };
  if (animated) {
    ViewAnimation::animate(kLayoutChangeDuration, change, [completion](bool finished) {
      if (completion) completion(finished);
    });
  } else {
    // Without animation, the completion runs synchronously and is told the change finished.
    ViewAnimation::performWithoutAnimation(change);
    if (completion) completion(true);
  }
}

}  // namespace platform::ui
