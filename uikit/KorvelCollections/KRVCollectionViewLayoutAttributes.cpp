// The collection kit's attributes: the element kind they stand for, copies and equality.
#include "uikit/KorvelCollections/KRVCollectionViewLayoutAttributes.h"

#include "uikit/KorvelCollections/KRVCollectionViewStyleController.h"

// Maps the platform's element category to the kit's element kind, copies attributes with every kit
// field, and compares them field by field. elementKind looks only at the category, and for
// supplementary views at whether the kind is the platform's section header. copy goes through the
// protected copy constructor. isEqual checks the kit fields before handing over to the base
// class's comparison.
KRVCollectionViewElementKind KRVCollectionViewLayoutAttributes::elementKind() const {
  switch (representedElementCategory()) {
    case platform::ui::CollectionElementCategory::Cell:
      return KRVCollectionViewElementKindItem;
    case platform::ui::CollectionElementCategory::SupplementaryView:
      return representedElementKind() == std::string(platform::ui::kCollectionElementKindSectionHeader)
                 ? KRVCollectionViewElementKindHeader
                 : KRVCollectionViewElementKindFooter;
    default:
      return KRVCollectionViewElementKindOther;
  }
}

std::shared_ptr<platform::ui::CollectionViewLayoutAttributes> KRVCollectionViewLayoutAttributes::copy() const {
  // The pointer is built here because the constructors are protected and cannot be reached through
  // make_shared. The default copy constructor carries every kit field over.
  return std::shared_ptr<KRVCollectionViewLayoutAttributes>(new KRVCollectionViewLayoutAttributes(*this));
}

bool KRVCollectionViewLayoutAttributes::isEqual(const platform::ui::CollectionViewLayoutAttributes& other) const {
  if (&other == this) return true;
  // typeid compares dynamic types, so an instance of a subclass never equals one of this class,
  // even with equal fields.
  if (typeid(other) != typeid(*this)) return false;
  const auto& that = static_cast<const KRVCollectionViewLayoutAttributes&>(other);
  // When the other side has no style controller the pair is never equal, and the call on that
  // controller is never made. The style controller is compared before the frame, accessory and
  // kind.
  return editing_ == that.editing_ && cellStateMask_ == that.cellStateMask_ &&
         sectionOrdinalPosition_ == that.sectionOrdinalPosition_ && that.styleController_ &&
         that.styleController_->isEqual(styleController_.get()) && frame() == that.frame() &&
         accessoryType_ == that.accessoryType_ && elementKind() == that.elementKind() &&
         accessoryInsets_ == that.accessoryInsets_ && CollectionViewLayoutAttributes::isEqual(other);
}
