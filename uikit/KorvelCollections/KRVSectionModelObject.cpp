// A section's items with their batch bookkeeping kept beside them.
#include "uikit/KorvelCollections/KRVSectionModelObject.h"

// The three per-item vectors stay equal in length and aligned. A new item starts as kNew and not
// reloaded, and index must be at most the item count.
void KRVSectionModelObject::insertItem(std::size_t index, std::shared_ptr<ZANContentViewObject> item) {
  const auto at = static_cast<std::ptrdiff_t>(index);
  items_.insert(items_.begin() + at, std::move(item));
  itemOrigins_.insert(itemOrigins_.begin() + at, kNew);
  itemReloaded_.insert(itemReloaded_.begin() + at, false);
}

// The entry is removed from all three vectors together so they stay aligned. index must name an
// existing item.
void KRVSectionModelObject::eraseItem(std::size_t index) {
  const auto at = static_cast<std::ptrdiff_t>(index);
  items_.erase(items_.begin() + at);
  itemOrigins_.erase(itemOrigins_.begin() + at);
  itemReloaded_.erase(itemReloaded_.begin() + at);
}
