// The side view list's flow layout: while the list changes between menu items and profiles, rows
// slide in from above or below (further for rows further down) and fade, and leaving rows fade out.
// A change of the list's width lays every row out again.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/collection/flow_layout.h"

// How rows appear: 0 as the collection view would, 1 from above, 2 from below.
using ZANSideViewAppearDirection = std::int64_t;

class ZANSideViewFlowLayout : public platform::ui::CollectionViewFlowLayout {
 public:
  using Attributes = platform::ui::CollectionViewLayoutAttributes;

  ZANSideViewAppearDirection appearDirection() const { return appearDirection_; }
  void setAppearDirection(ZANSideViewAppearDirection direction) { appearDirection_ = direction; }

  // Where a row whose final centre is `center` starts: d = 0.18 * y + 5 above it (direction 1) or
  // below it (any other direction).
  platform::ui::Point adjustedCenterForAppearance(platform::ui::Point center) const;

  // Nothing with direction 0; else the element's attributes moved by adjustedCenterForAppearance
  // and transparent.
  std::shared_ptr<Attributes> initialLayoutAttributesForAppearingItemAtIndexPath(
      platform::ui::IndexPath itemIndexPath) override;
  std::shared_ptr<Attributes> initialLayoutAttributesForAppearingSupplementaryElementOfKind(
      const std::string& kind, platform::ui::IndexPath elementIndexPath) override;
  // Nothing with direction 0; else the element's attributes, transparent.
  std::shared_ptr<Attributes> finalLayoutAttributesForDisappearingItemAtIndexPath(
      platform::ui::IndexPath itemIndexPath) override;
  std::shared_ptr<Attributes> finalLayoutAttributesForDisappearingSupplementaryElementOfKind(
      const std::string& kind, platform::ui::IndexPath elementIndexPath) override;

  // A new width invalidates the whole layout.
  bool shouldInvalidateLayoutForBoundsChange(platform::ui::Rect newBounds) override;

 private:
  std::shared_ptr<Attributes> appearing(std::shared_ptr<Attributes> attributes) const;
  std::shared_ptr<Attributes> disappearing(std::shared_ptr<Attributes> attributes) const;

  ZANSideViewAppearDirection appearDirection_ = 0;
};
