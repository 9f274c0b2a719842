// The side view list's layout.
#include "uikit/Panel/SideView/ZANSideViewFlowLayout.h"

#include "platform/ui/collection/collection_view.h"

using Attributes = ZANSideViewFlowLayout::Attributes;

platform::ui::Point ZANSideViewFlowLayout::adjustedCenterForAppearance(platform::ui::Point center) const {
  const double distance = 0.18 * center.y + 5;
  return {center.x, appearDirection_ == 1 ? center.y - distance : center.y + distance};
}

// The base answers only for inserted elements; rows that come with a reload slide as well, so the
// element's own attributes stand in for a missing answer. Leaving elements the base does not place
// are faded out from their last place by the collection view, which is what alpha 0 asks for.
std::shared_ptr<Attributes> ZANSideViewFlowLayout::appearing(std::shared_ptr<Attributes> attributes) const {
  if (!attributes) return nullptr;
  auto moved = attributes->copy();
  moved->setCenter(adjustedCenterForAppearance(moved->center()));
  moved->setAlpha(0);
  return moved;
}

std::shared_ptr<Attributes> ZANSideViewFlowLayout::disappearing(std::shared_ptr<Attributes> attributes) const {
  if (!attributes) return nullptr;
  auto faded = attributes->copy();
  faded->setAlpha(0);
  return faded;
}

std::shared_ptr<Attributes> ZANSideViewFlowLayout::initialLayoutAttributesForAppearingItemAtIndexPath(
    platform::ui::IndexPath itemIndexPath) {
  if (appearDirection_ == 0) return nullptr;
  auto base = CollectionViewFlowLayout::initialLayoutAttributesForAppearingItemAtIndexPath(itemIndexPath);
  return appearing(base ? base : layoutAttributesForItemAtIndexPath(itemIndexPath));
}

std::shared_ptr<Attributes> ZANSideViewFlowLayout::initialLayoutAttributesForAppearingSupplementaryElementOfKind(
    const std::string& kind, platform::ui::IndexPath elementIndexPath) {
  if (appearDirection_ == 0) return nullptr;
  auto base = CollectionViewFlowLayout::initialLayoutAttributesForAppearingSupplementaryElementOfKind(kind, elementIndexPath);
  return appearing(base ? base : layoutAttributesForSupplementaryViewOfKind(kind, elementIndexPath));
}

std::shared_ptr<Attributes> ZANSideViewFlowLayout::finalLayoutAttributesForDisappearingItemAtIndexPath(
    platform::ui::IndexPath itemIndexPath) {
  if (appearDirection_ == 0) return nullptr;
  auto base = CollectionViewFlowLayout::finalLayoutAttributesForDisappearingItemAtIndexPath(itemIndexPath);
  return disappearing(base);
}

std::shared_ptr<Attributes> ZANSideViewFlowLayout::finalLayoutAttributesForDisappearingSupplementaryElementOfKind(
    const std::string& kind, platform::ui::IndexPath elementIndexPath) {
  if (appearDirection_ == 0) return nullptr;
  auto base =
      CollectionViewFlowLayout::finalLayoutAttributesForDisappearingSupplementaryElementOfKind(kind, elementIndexPath);
  return disappearing(base);
}

bool ZANSideViewFlowLayout::shouldInvalidateLayoutForBoundsChange(platform::ui::Rect newBounds) {
  if (auto list = collectionView(); list && list->bounds().size.width != newBounds.size.width) {
    invalidateLayout();
    return true;
  }
  return CollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(newBounds);
}
