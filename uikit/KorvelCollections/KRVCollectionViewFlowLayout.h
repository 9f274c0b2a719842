// The layout of every collection screen: the platform flow layout's geometry, with the kit's
// attributes on every element (ordinal position in the card, editing flag and controls, accessory,
// style controller), inlaid rows pulled apart into cards of their own, rows being dragged or swiped
// hidden, the information bars while editing, grid backgrounds, the staggered first appearance and
// rows that move in and out from half a row above.
//
// Main thread only. Every value is read from the collection view, its model, its style controller
// and its editing controller on each pass; only the sets of the running batch update are kept.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/ui/collection/flow_layout.h"
#include "uikit/KorvelCollections/KRVCollectionViewLayoutAttributes.h"

class KRVCollectionView;

class KRVCollectionViewFlowLayout : public platform::ui::CollectionViewFlowLayout {
 public:
  using Attributes = platform::ui::CollectionViewLayoutAttributes;
  using AttributesList = std::vector<std::shared_ptr<Attributes>>;
  using IndexPath = platform::ui::IndexPath;
  using Rect = platform::ui::Rect;
  // The inlaid items of each section, as item numbers.
  using InlayMap = std::map<int, std::set<int>>;

  // No spacing, no section insets, vertical; the grid background registered as decoration view.
  KRVCollectionViewFlowLayout();

  std::shared_ptr<KRVCollectionView> kitCollectionView() const;

  // Replaces a kit layout on its collection view with an updated copy: `updateBlock` changes the
  // copy, `completion` hears true once it is installed. Any other layout is left alone and neither
  // block runs.
  static void updateLayout(const std::shared_ptr<platform::ui::CollectionViewLayout>& layout, bool animated,
                           const std::function<void(KRVCollectionViewFlowLayout&)>& updateBlock,
                           std::function<void(bool finished)> completion);
  // An equal layout of the same settings, not attached to any collection view.
  std::shared_ptr<KRVCollectionViewFlowLayout> copyLayout() const;

  AttributesList layoutAttributesForElementsInRect(Rect rect) override;
  std::shared_ptr<Attributes> layoutAttributesForItemAtIndexPath(IndexPath indexPath) override;
  std::shared_ptr<Attributes> layoutAttributesForSupplementaryViewOfKind(const std::string& kind,
                                                                        IndexPath indexPath) override;
  std::shared_ptr<Attributes> layoutAttributesForDecorationViewOfKind(const std::string& kind,
                                                                     IndexPath indexPath) override;
  std::shared_ptr<Attributes> makeLayoutAttributes() const override;
  // While editing every bounds change lays the list out again, so the bars follow the visible area.
  bool shouldInvalidateLayoutForBoundsChange(Rect newBounds) override;
  // A layout change leaves the list where it was: the answer for the current offset, whatever the
  // proposal.
  using CollectionViewFlowLayout::targetContentOffsetForProposedContentOffset;
  platform::ui::Point targetContentOffsetForProposedContentOffset(platform::ui::Point proposedContentOffset) override;

  void prepareForCollectionViewUpdates(const std::vector<platform::ui::UpdateItem>& updateItems) override;
  void finalizeCollectionViewUpdates() override;
  std::shared_ptr<Attributes> initialLayoutAttributesForAppearingItemAtIndexPath(IndexPath indexPath) override;
  std::shared_ptr<Attributes> finalLayoutAttributesForDisappearingItemAtIndexPath(IndexPath indexPath) override;
  std::shared_ptr<Attributes> initialLayoutAttributesForAppearingSupplementaryElementOfKind(const std::string& kind,
                                                                                           IndexPath indexPath) override;
  std::shared_ptr<Attributes> finalLayoutAttributesForDisappearingSupplementaryElementOfKind(
      const std::string& kind, IndexPath indexPath) override;

  // Steps of decorating one attributes object.
  KRVCollectionViewLayoutAttributes& updateAttribute(KRVCollectionViewLayoutAttributes& attribute, const InlayMap& inlaid);
  void updateSupplementaryViewAttribute(KRVCollectionViewLayoutAttributes& attribute) const;
  unsigned ordinalPositionForListElementWithAttribute(const KRVCollectionViewLayoutAttributes& attribute) const;
  unsigned ordinalPositionForGridElementWithAttribute(const KRVCollectionViewLayoutAttributes& attribute) const;
  unsigned cellStateMaskForElementWithAttribute(const KRVCollectionViewLayoutAttributes& attribute) const;
  void inlayAttributeIfNecessary(KRVCollectionViewLayoutAttributes& attribute, const InlayMap& inlaid) const;
  void hideAttributeIfNecessary(KRVCollectionViewLayoutAttributes& attribute) const;
  void addInfoBarAttributesIfNecessary(AttributesList& attributes);
  void addDecorationViewIfNecessary(AttributesList& attributes);
  // Staggers the rows' first fade by their order in the list (information bars left out) and,
  // while the appearance waits, lowers them and starts it after this pass.
  void beginCellAppearanceAnimationIfNecessary(AttributesList& attributes);
  // Taller while the appearance waits, so rows that start lower still get attributes.
  Rect boundsForAppearanceAnimationWithInitialBounds(Rect bounds) const;
  int numberOfItemsInSection(int section) const;
  // The inlaid items of the style controller, per section.
  InlayMap inlaidItemsBySection() const;
  // The part of that map a pass over `attributes` reads: the inlaid items among their rows and the
  // rows next to them, built once per pass at a cost of the rows in the pass, not of every inlaid
  // row of the list (while editing, every row is inlaid).
  InlayMap inlaidItemsNear(const AttributesList& attributes) const;

  // While the layout is prepared, an item's attributes come from the previous pass (nothing before
  // the first one), so a delegate that reads them to answer a size never prepares again.
  void prepareLayout() override;

 private:
  std::shared_ptr<Attributes> infoBarAttributes(const std::string& kind, IndexPath indexPath) const;
  // A copy of `base` moved half its height up when `moves`, else kept at full alpha.
  static std::shared_ptr<Attributes> appearanceCopy(const std::shared_ptr<Attributes>& base, bool moves);
  bool touchesInsertedSection(int section) const { return insertedSections_.count(section) > 0; }
  bool touchesDeletedSection(int section) const { return deletedSections_.count(section) > 0; }

  bool preparing_ = false;
  // The item frames of the last finished pass, by section.
  std::vector<std::vector<Rect>> previousItemFrames_;
  std::set<IndexPath> deletedIndexPaths_, insertedIndexPaths_;
  std::set<int> deletedSections_, insertedSections_;
};
