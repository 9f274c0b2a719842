// The base collection layout: empty answers, invalidation, update bookkeeping, decoration views.
#include "platform/ui/collection/collection_view_layout.h"

#include <algorithm>

#include "platform/ui/collection/collection_view.h"

namespace platform::ui {

CollectionViewLayout::~CollectionViewLayout() = default;

// A subclass computes its attributes here. It is called only through prepareIfNeeded.
void CollectionViewLayout::prepareLayout() {}

// The base layout places no elements, so a collection view using it directly shows nothing and has
// zero content size.
std::vector<std::shared_ptr<CollectionViewLayoutAttributes>> CollectionViewLayout::layoutAttributesForElementsInRect(
    Rect) {
  return {};
}

std::shared_ptr<CollectionViewLayoutAttributes> CollectionViewLayout::layoutAttributesForItemAtIndexPath(IndexPath) {
  return nullptr;
}

std::shared_ptr<CollectionViewLayoutAttributes> CollectionViewLayout::layoutAttributesForSupplementaryViewOfKind(
    const std::string&, IndexPath) {
  return nullptr;
}

std::shared_ptr<CollectionViewLayoutAttributes> CollectionViewLayout::layoutAttributesForDecorationViewOfKind(
    const std::string&, IndexPath) {
  return nullptr;
}

Size CollectionViewLayout::collectionViewContentSize() { return {}; }

std::shared_ptr<CollectionViewLayoutAttributes> CollectionViewLayout::makeLayoutAttributes() const {
  // Returns new cell attributes for a default index path; the caller is expected to fill in the
  // rest.
  return CollectionViewLayoutAttributes::forCell({});
}

void CollectionViewLayout::invalidateLayout() {
  CollectionViewLayoutInvalidationContext context;
  // Marking everything makes the collection view treat every element as invalid.
  context.everything_ = true;
  invalidateLayoutWithContext(context);
}

void CollectionViewLayout::invalidateLayoutWithContext(const CollectionViewLayoutInvalidationContext& context) {
  // The flag is set even with no collection view attached, so a layout attached later still
  // prepares before its first use.
  needsPrepare_ = true;
  if (auto view = collectionView()) view->layoutInvalidated(context);
}

// By default scrolling does not invalidate, so bounds changes never cause a new prepare.
bool CollectionViewLayout::shouldInvalidateLayoutForBoundsChange(Rect) { return false; }

std::unique_ptr<CollectionViewLayoutInvalidationContext> CollectionViewLayout::invalidationContextForBoundsChange(
    Rect) {
  return std::make_unique<CollectionViewLayoutInvalidationContext>();
}

bool CollectionViewLayout::shouldInvalidateLayoutForPreferredLayoutAttributes(const CollectionViewLayoutAttributes&,
                                                                              const CollectionViewLayoutAttributes&) {
  return false;
}

std::unique_ptr<CollectionViewLayoutInvalidationContext>
CollectionViewLayout::invalidationContextForPreferredLayoutAttributes(const CollectionViewLayoutAttributes& preferred,
                                                                      const CollectionViewLayoutAttributes&) {
  // Only the item whose cell reported a preferred size is invalidated; the current attributes are
  // not used.
  auto context = std::make_unique<CollectionViewLayoutInvalidationContext>();
  context->invalidateItemsAtIndexPaths({preferred.indexPath()});
  return context;
}

void CollectionViewLayout::prepareForCollectionViewUpdates(const std::vector<UpdateItem>& items) {
  // These items are kept from here until finalizeCollectionViewUpdates. The appearing-item queries
  // between the two calls read them.
  updateItems_ = items;
}

void CollectionViewLayout::finalizeCollectionViewUpdates() { updateItems_.clear(); }

std::shared_ptr<CollectionViewLayoutAttributes> CollectionViewLayout::initialLayoutAttributesForAppearingItemAtIndexPath(
    IndexPath path) {
  // An item counts as inserted when an insert names its exact path, or when a whole-section insert
  // (row kWholeSection) names its section. After inserting section 2, the item at (2, 5) therefore
  // starts faded out.
  bool inserted = std::any_of(updateItems_.begin(), updateItems_.end(), [&](const UpdateItem& item) {
    return item.action == UpdateAction::Insert && item.indexPathAfterUpdate &&
           (*item.indexPathAfterUpdate == path ||
            (item.indexPathAfterUpdate->row == kWholeSection && item.indexPathAfterUpdate->section == path.section));
  });
  if (!inserted) return nullptr;
  auto attributes = layoutAttributesForItemAtIndexPath(path);
  if (!attributes) return nullptr;
  // The copy keeps the zero alpha out of the attributes the layout returns for the item's final
  // place.
  attributes = attributes->copy();
  attributes->setAlpha(0);
  return attributes;
}

std::shared_ptr<CollectionViewLayoutAttributes> CollectionViewLayout::finalLayoutAttributesForDisappearingItemAtIndexPath(
    IndexPath) {
  // The collection view fades out what it removes from its last attributes.
  return nullptr;
}

std::shared_ptr<CollectionViewLayoutAttributes>
CollectionViewLayout::initialLayoutAttributesForAppearingSupplementaryElementOfKind(const std::string&, IndexPath) {
  return nullptr;
}

std::shared_ptr<CollectionViewLayoutAttributes>
CollectionViewLayout::finalLayoutAttributesForDisappearingSupplementaryElementOfKind(const std::string&, IndexPath) {
  return nullptr;
}

// Both variants accept the proposed offset unchanged.
Point CollectionViewLayout::targetContentOffsetForProposedContentOffset(Point proposed) { return proposed; }

Point CollectionViewLayout::targetContentOffsetForProposedContentOffset(Point proposed, Point) { return proposed; }

void CollectionViewLayout::registerDecorationView(const std::string& kind, ViewFactory factory) {
  // Registering a kind again replaces its factory.
  decorations_[kind] = std::move(factory);
}

const CollectionViewLayout::ViewFactory* CollectionViewLayout::decorationFactory(const std::string& kind) const {
  auto found = decorations_.find(kind);
  // The pointer points into decorations_. It stays valid while the entry exists, because std::map
  // never moves its nodes, and re-registering the kind changes what it points to. An unknown kind
  // gives nullptr.
  return found == decorations_.end() ? nullptr : &found->second;
}

void CollectionViewLayout::prepareIfNeeded() {
  if (!needsPrepare_) return;
  // The flag is cleared before prepareLayout runs. An invalidation raised during preparation sets
  // it again, so it causes another prepare later instead of being lost.
  needsPrepare_ = false;
  prepareLayout();
}

}  // namespace platform::ui
