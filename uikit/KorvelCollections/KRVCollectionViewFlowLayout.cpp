// The kit's flow layout: decorating the platform's attributes, information bars, grid backgrounds,
// and the moves of inserted and deleted rows.
#include "uikit/KorvelCollections/KRVCollectionViewFlowLayout.h"

#include <algorithm>

#include "platform/dispatch/main_queue.h"

#include "uikit/KorvelCollections/KRVCollectionView.h"
#include "uikit/KorvelCollections/KRVCollectionViewGridBackground.h"
#include "uikit/KorvelCollections/KRVCollectionViewInfoBar.h"
#include "uikit/KorvelCollections/KRVCollectionViewModel.h"
#include "uikit/KorvelCollections/KRVCollectionViewStyleController.h"

using platform::ui::AffineTransform;
using platform::ui::CollectionElementCategory;
using platform::ui::kCollectionElementKindSectionFooter;
using platform::ui::kCollectionElementKindSectionHeader;

namespace {

// Short names for the ordinal-position flags. The code below joins kTop and kBottom with | and
// tests them with &, and returns kMiddle only on its own.
constexpr unsigned kTop = KRVCollectionViewOrdinalPositionTop;
constexpr unsigned kMiddle = KRVCollectionViewOrdinalPositionMiddle;
constexpr unsigned kBottom = KRVCollectionViewOrdinalPositionBottom;
// An element that both opens and closes its group carries both bits. Editing list elements and
// inlaid rows are given this value.
constexpr unsigned kCard = kTop | kBottom;
// Info bars are given this z index, well above the -1 that grid backgrounds receive.
constexpr int kInfoBarZIndex = 99;

// Yields null when there is no view, when the data source has expired, or when the data source is
// not a KRVCollectionViewModel. Callers treat null as "no header, no footer, no items, nothing
// selectable".
std::shared_ptr<KRVCollectionViewModel> modelOf(const std::shared_ptr<KRVCollectionView>& view) {
  return view ? std::dynamic_pointer_cast<KRVCollectionViewModel>(view->dataSource().lock()) : nullptr;
}

// Cells carry no element kind, so this is false for every cell.
bool isKind(const KRVCollectionViewLayoutAttributes& attribute, const char* kind) {
  return attribute.representedElementKind() && *attribute.representedElementKind() == kind;
}

}  // namespace

// Zero spacing and insets let items abut, so section spacing comes only from style insets and
// inlay gaps. The grid background factory is registered under the kind that
// addDecorationViewIfNecessary later requests.
KRVCollectionViewFlowLayout::KRVCollectionViewFlowLayout() {
  setMinimumLineSpacing(0);
  setMinimumInteritemSpacing(0);
  setScrollDirection(platform::ui::CollectionViewScrollDirection::Vertical);
  setSectionInset({});
  registerDecorationView(kKRVCollectionDecorationView, [] { return std::make_shared<KRVCollectionViewGridBackground>(); });
}

// Null when the layout is detached or the view is not the kit's subclass. Every decoration step
// then returns early.
std::shared_ptr<KRVCollectionView> KRVCollectionViewFlowLayout::kitCollectionView() const {
  return std::dynamic_pointer_cast<KRVCollectionView>(collectionView());
}

// Attributes built through this factory are the kit's subclass, which is the type each
// dynamic_cast in this file looks for.
std::shared_ptr<platform::ui::CollectionViewLayoutAttributes> KRVCollectionViewFlowLayout::makeLayoutAttributes() const {
  return KRVCollectionViewLayoutAttributes::make();
}

// Asks the data source directly rather than the layout. Returns 0 when there is no view or the
// data source has gone.
int KRVCollectionViewFlowLayout::numberOfItemsInSection(int section) const {
  auto view = collectionView();
  auto source = view ? view->dataSource().lock() : nullptr;
  return source ? source->numberOfItemsInSection(*view, section) : 0;
}

// Groups every inlaid index path from the style controller into a set of items per section. The
// map is empty without a kit view or style controller.
KRVCollectionViewFlowLayout::InlayMap KRVCollectionViewFlowLayout::inlaidItemsBySection() const {
  InlayMap map;
  auto view = kitCollectionView();
  if (!view || !view->styleController()) return map;
  for (const IndexPath& path : view->styleController()->indexPathsForInlaidItems()) map[path.section].insert(path.item());
  return map;
}

// Checks only the rows the given attributes can depend on, rather than every inlaid path. The
// result feeds inlayAttributeIfNecessary, which needs each cell's own row and its two neighbours.
KRVCollectionViewFlowLayout::InlayMap KRVCollectionViewFlowLayout::inlaidItemsNear(const AttributesList& attributes) const {
  InlayMap map;
  auto view = kitCollectionView();
  const auto& style = view ? view->styleController() : nullptr;
  // With no inlaid rows at all, the empty map makes every later inlay step a no-op.
  if (!style || style->indexPathsCountForInlaidItems() == 0) return map;
  // The rows each section's attributes read: their own, their neighbours', and for a header or a
  // footer the section's first or last row.
  std::map<int, std::pair<int, int>> ranges;
  // Widens a section's range rather than replacing it. For example, cells 3 and 7 of one section
  // give 2..4 and then 6..8, which merge to 2..8.
  const auto cover = [&](int section, int first, int last) {
    auto [it, added] = ranges.try_emplace(section, first, last);
    if (!added) it->second = {std::min(it->second.first, first), std::max(it->second.second, last)};
  };
  for (const auto& a : attributes) {
    const int section = a->indexPath().section;
    if (a->representedElementCategory() == CollectionElementCategory::Cell) {
      // A cell needs its neighbours because an inlaid row above or below splits its card. The
      // range may start at -1 or pass the last row.
      cover(section, a->indexPath().item() - 1, a->indexPath().item() + 1);
    } else if (a->representedElementKind() && *a->representedElementKind() == kCollectionElementKindSectionHeader) {
      cover(section, 0, 0);
    } else if (a->representedElementKind() && *a->representedElementKind() == kCollectionElementKindSectionFooter) {
      // For an empty section this is -1, and the clamped loop below then skips the section.
      const int last = numberOfItemsInSection(section) - 1;
      cover(section, last, last);
    }
  }
  // Every row between a section's lowest and highest need is queried, gaps included. Negative
  // starts are clamped to 0.
  for (const auto& [section, range] : ranges)
    for (int item = std::max(range.first, 0); item <= range.second; ++item)
      if (style->isItemInlaidAtIndexPath(IndexPath::forItem(item, section))) map[section].insert(item);
  return map;
}

// The flag is raised only while the base prepares, because the base can call back into the
// overridden item query. That query answers from previousItemFrames_ during this window.
void KRVCollectionViewFlowLayout::prepareLayout() {
  preparing_ = true;
  CollectionViewFlowLayout::prepareLayout();
  preparing_ = false;
  // Clearing only after the base has prepared keeps the last pass's frames available during that
  // preparation. The snapshot is then rebuilt from the new pass.
  previousItemFrames_.clear();
  auto view = collectionView();
  if (!view) return;
  const int sections = view->numberOfSections();
  previousItemFrames_.resize(static_cast<std::size_t>(std::max(sections, 0)));
  for (int s = 0; s < sections; ++s) {
    auto& frames = previousItemFrames_[static_cast<std::size_t>(s)];
    // Walks each section until the base returns null. The snapshot therefore holds exactly the
    // frames the base could produce, in item order.
    for (int item = 0;; ++item) {
      auto base = CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(IndexPath::forItem(item, s));
      if (!base) break;
      frames.push_back(base->frame());
    }
  }
}

// Only the listed flow properties carry over. The copy starts with fresh per-pass state, and its
// constructor registers the grid background again.
std::shared_ptr<KRVCollectionViewFlowLayout> KRVCollectionViewFlowLayout::copyLayout() const {
  auto copy = std::make_shared<KRVCollectionViewFlowLayout>();
  copy->setScrollDirection(scrollDirection());
  copy->setItemSize(itemSize());
  copy->setEstimatedItemSize(estimatedItemSize());
  copy->setMinimumLineSpacing(minimumLineSpacing());
  copy->setMinimumInteritemSpacing(minimumInteritemSpacing());
  copy->setSectionInset(sectionInset());
  copy->setHeaderReferenceSize(headerReferenceSize());
  copy->setFooterReferenceSize(footerReferenceSize());
  return copy;
}

// Builds a copy of the given layout, lets updateBlock change that copy, and installs it on the
// layout's collection view.
void KRVCollectionViewFlowLayout::updateLayout(const std::shared_ptr<platform::ui::CollectionViewLayout>& layout,
                                               bool animated,
                                               const std::function<void(KRVCollectionViewFlowLayout&)>& updateBlock,
                                               std::function<void(bool finished)> completion) {
  const auto* kitLayout = dynamic_cast<const KRVCollectionViewFlowLayout*>(layout.get());
  // If the layout is not a kit layout, or it has no collection view, nothing is installed and
  // completion is never called.
  if (!kitLayout) return;
  auto copy = kitLayout->copyLayout();
  if (updateBlock) updateBlock(*copy);
  auto view = layout->collectionView();
  if (!view) return;
  // The completion hears true whatever the collection view reports; callers do not depend on it.
  view->setCollectionViewLayout(copy, animated, [completion = std::move(completion)](bool) {
    if (completion) completion(true);
  });
}

// Ignores the proposed offset and hands the current content offset to the base, so a layout change
// keeps the scroll position, subject to the base's own clamping. With no view the origin is
// returned.
platform::ui::Point KRVCollectionViewFlowLayout::targetContentOffsetForProposedContentOffset(platform::ui::Point) {
  auto view = collectionView();
  if (!view) return {};
  return CollectionViewFlowLayout::targetContentOffsetForProposedContentOffset(view->contentOffset());
}

// --- Queries -------------------------------------------------------------------------------------

KRVCollectionViewFlowLayout::AttributesList KRVCollectionViewFlowLayout::layoutAttributesForElementsInRect(Rect rect) {
  // While an appearance animation is pending, the query rect grows downward, for example from 800
  // to 1000 points tall. This covers cells that will be pushed down by the animation padding.
  rect = boundsForAppearanceAnimationWithInitialBounds(rect);
  AttributesList result;
  // Decoration works on copies from copy(), not on the objects the base layout returned.
  for (const auto& base : CollectionViewFlowLayout::layoutAttributesForElementsInRect(rect)) result.push_back(base->copy());
  const InlayMap inlaid = inlaidItemsNear(result);
  for (const auto& copy : result)
    if (auto* kit = dynamic_cast<KRVCollectionViewLayoutAttributes*>(copy.get())) updateAttribute(*kit, inlaid);
  // Info bars and grid backgrounds are appended after updateAttribute has run, so neither is
  // decorated. Because backgrounds come after the appearance step, they get no delay or padding
  // shift.
  addInfoBarAttributesIfNecessary(result);
  beginCellAppearanceAnimationIfNecessary(result);
  addDecorationViewIfNecessary(result);
  return result;
}

// Answers from the snapshot while the base is preparing, and from the base otherwise. In both
// cases the answer is decorated with an inlay map built from just this one attribute.
std::shared_ptr<platform::ui::CollectionViewLayoutAttributes> KRVCollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(
    IndexPath indexPath) {
  std::shared_ptr<Attributes> copy;
  if (preparing_) {
    // The pass being prepared has no frames yet: the last finished pass answers.
    const auto section = static_cast<std::size_t>(indexPath.section);
    const auto item = static_cast<std::size_t>(indexPath.item());
    // Out-of-range or negative paths get null, as the base would give for a missing item.
    if (indexPath.section < 0 || indexPath.item() < 0 || section >= previousItemFrames_.size() ||
        item >= previousItemFrames_[section].size())
      return nullptr;
    copy = makeLayoutAttributes();
    copy->setRepresentedElement(CollectionElementCategory::Cell, std::nullopt, indexPath);
    copy->setFrame(previousItemFrames_[section][item]);
  } else {
    auto base = CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(indexPath);
    if (!base) return nullptr;
    copy = base->copy();
  }
  // Only attributes of the kit's subclass are decorated; others are returned as they are.
  if (auto* kit = dynamic_cast<KRVCollectionViewLayoutAttributes*>(copy.get())) updateAttribute(*kit, inlaidItemsNear({copy}));
  return copy;
}

std::shared_ptr<platform::ui::CollectionViewLayoutAttributes>
KRVCollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKind(const std::string& kind, IndexPath indexPath) {
  // Every other kind, known info bar or not, is routed to infoBarAttributes and skips decoration.
  if (kind != kCollectionElementKindSectionHeader && kind != kCollectionElementKindSectionFooter)
    return infoBarAttributes(kind, indexPath);
  auto base = CollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKind(kind, indexPath);
  std::shared_ptr<Attributes> copy = base ? base->copy() : nullptr;
  // When the base has nothing for a header or footer, an empty kit attribute of that kind is
  // built. This keeps ordinal and accessory decoration available for it.
  if (!copy) {
    copy = KRVCollectionViewLayoutAttributes::make();
    copy->setRepresentedElement(CollectionElementCategory::SupplementaryView, kind, indexPath);
  }
  if (auto* kit = dynamic_cast<KRVCollectionViewLayoutAttributes*>(copy.get())) updateAttribute(*kit, inlaidItemsNear({copy}));
  return copy;
}

// Positions info bars against the visible bounds rather than the content. An unknown kind gets
// only the z index and a centre at (midX, 0).
std::shared_ptr<platform::ui::CollectionViewLayoutAttributes> KRVCollectionViewFlowLayout::infoBarAttributes(
    const std::string& kind, IndexPath indexPath) const {
  // These are plain platform attributes, not the kit's subclass.
  auto attributes = platform::ui::CollectionViewLayoutAttributes::forSupplementaryView(kind, indexPath);
  attributes->setZIndex(kInfoBarZIndex);
  auto view = collectionView();
  if (!view) return attributes;
  const Rect b = view->bounds();
  const double top = view->contentInset().top;
  double centreY = 0;
  // Header centre example with a top inset of 64: at origin.y = 0 the centre is height/2. At
  // origin.y = -100 the centre is -36 + height/2, so the bar's top sits at -36, just under the
  // inset.
  if (kind == kKRVCollectionInfoBarKindHeader) {
    attributes->setSize({b.size.width, kKRVCollectionInfoBarHeaderHeight});
    // At the top of the content; pulled down past it, the bar stays under the top inset.
    centreY = top + b.origin.y + kKRVCollectionInfoBarHeaderHeight / 2 - std::max(b.origin.y + top, 0.0);
  } else if (kind == kKRVCollectionInfoBarKindFooter) {
    attributes->setSize({b.size.width, kKRVCollectionInfoBarFooterHeight});
    // The footer's bottom edge follows the bottom of the visible bounds as the view scrolls.
    centreY = b.origin.y + b.size.height - kKRVCollectionInfoBarFooterHeight / 2;
  }
  attributes->setCenter({b.midX(), centreY});
  return attributes;
}

// The background spans the union of the base frames of every item in the section, before any inlay
// trimming. An empty section leaves the frame at its default.
std::shared_ptr<platform::ui::CollectionViewLayoutAttributes>
KRVCollectionViewFlowLayout::layoutAttributesForDecorationViewOfKind(const std::string& kind, IndexPath indexPath) {
  auto attributes = KRVCollectionViewLayoutAttributes::make();
  attributes->setRepresentedElement(CollectionElementCategory::DecorationView, kind, indexPath);
  std::optional<Rect> frame;
  const int count = numberOfItemsInSection(indexPath.section);
  for (int item = 0; item < count; ++item) {
    auto base = CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(IndexPath::forItem(item, indexPath.section));
    if (!base) continue;
    // The first found frame seeds the union, and items the base cannot place are skipped.
    frame = frame ? frame->unionWith(base->frame()) : base->frame();
  }
  if (frame) attributes->setFrame(*frame);
  auto view = kitCollectionView();
  if (view) attributes->setStyleController(view->styleController());
  // A z index of -1 keeps the background behind the cells; the style controller is handed over so
  // the background can read the style.
  attributes->setZIndex(-1);
  return attributes;
}

// A size change, editing mode or a missing kit view forces a full invalidation and returns true. A
// pure scroll at the same size, outside editing, is left to the base.
bool KRVCollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(Rect newBounds) {
  auto view = kitCollectionView();
  if (view && newBounds.size == view->bounds().size && !view->isEditing())
    return CollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(newBounds);
  invalidateLayout();
  return true;
}

// --- Decorating ----------------------------------------------------------------------------------

KRVCollectionViewLayoutAttributes& KRVCollectionViewFlowLayout::updateAttribute(KRVCollectionViewLayoutAttributes& a,
                                                                               const InlayMap& inlaid) {
  auto view = kitCollectionView();
  if (!view) return a;
  const auto& style = view->styleController();
  // Only cells take the view's editing flag, and list ordinal positions and state masks both read
  // it.
  if (a.representedElementCategory() == CollectionElementCategory::Cell) a.setEditing(view->isEditing());
  a.setStyleController(style);
  // Layout types other than list and grid keep whatever ordinal position the attribute already
  // had.
  if (style && style->cellLayoutType() == KRVCollectionViewCellLayoutTypeList)
    a.setSectionOrdinalPosition(ordinalPositionForListElementWithAttribute(a));
  else if (style && style->cellLayoutType() == KRVCollectionViewCellLayoutTypeGrid)
    a.setSectionOrdinalPosition(ordinalPositionForGridElementWithAttribute(a));
  // Vertical scrolling is stored as 0 and any other direction as 1.
  a.setScrollDirection(scrollDirection() == platform::ui::CollectionViewScrollDirection::Vertical ? 0 : 1);
  // Without a style controller, accessories are left untouched, because the switch below is
  // skipped.
  a.setCellStateMask(cellStateMaskForElementWithAttribute(a));
  const int section = a.indexPath().section;
  if (style) {
    switch (a.elementKind()) {
      case KRVCollectionViewElementKindFooter:
        a.setAccessoryType(style->footerAccessoryTypeAtSection(section));
        a.setAccessoryInsets(style->footerAccessoryInsetsAtSection(section));
        break;
      case KRVCollectionViewElementKindHeader:
        a.setAccessoryType(style->headerAccessoryTypeAtSection(section));
        a.setAccessoryInsets(style->headerAccessoryInsetsAtSection(section));
        break;
      case KRVCollectionViewElementKindItem:
        a.setAccessoryType(style->accessoryTypeAtIndexPath(a.indexPath()));
        a.setAccessoryInsets(style->accessoryInsetsAtIndexPath(a.indexPath()));
        break;
      default:
        a.setAccessoryType(KRVCollectionViewCellAccessoryNone);
        break;
    }
  }
  // Headers and footers are narrowed and shifted before the inlay step reads their ordinal
  // position.
  if (a.representedElementCategory() == CollectionElementCategory::SupplementaryView) updateSupplementaryViewAttribute(a);
  // The inlay step may overwrite the ordinal position just computed and may shrink a cell's frame.
  inlayAttributeIfNecessary(a, inlaid);
  hideAttributeIfNecessary(a);
  return a;
}

// Applies only to vertical scrolling with a style controller. Height is never changed; only width
// and vertical position move.
void KRVCollectionViewFlowLayout::updateSupplementaryViewAttribute(KRVCollectionViewLayoutAttributes& a) const {
  auto view = kitCollectionView();
  if (!view || !view->styleController()) return;
  if (scrollDirection() != platform::ui::CollectionViewScrollDirection::Vertical) return;
  const auto insets = view->styleController()->insetsAtSectionIndex(a.indexPath().section);
  Rect frame = a.frame();
  // The frame moves right by half the total horizontal inset and narrows by the whole of it. For
  // example, left 16 and right 8 give x += 12 and width -= 24.
  const double side = (insets.left + insets.right) / 2;
  frame.origin.x += side;
  frame.size.width -= insets.left + insets.right;
  // A header moves down by the section's top inset, and a footer moves up by its bottom inset.
  if (isKind(a, kCollectionElementKindSectionHeader)) frame.origin.y += insets.top;
  else if (isKind(a, kCollectionElementKindSectionFooter)) frame.origin.y -= insets.bottom;
  a.setFrame(frame);
}

// Example: a section with an attached header, 3 items and no footer. The header gets kTop, item 1
// gets kMiddle, and item 2 gets kBottom. Item 0 gets kMiddle, because the header above it already
// opens the group.
unsigned KRVCollectionViewFlowLayout::ordinalPositionForListElementWithAttribute(
    const KRVCollectionViewLayoutAttributes& a) const {
  auto view = kitCollectionView();
  auto model = modelOf(view);
  const auto& style = view ? view->styleController() : nullptr;
  const int s = a.indexPath().section;
  const int n = numberOfItemsInSection(s);
  const bool H = model && model->hasHeaderInSection(s);
  const bool F = model && model->hasFooterInSection(s);
  const bool I = model && model->hasItemInSection(s);
  const bool headerDetached = style && style->sectionHeaderStyleAtSection(s) == KRVCollectionViewSectionElementStyleDetached;
  const bool footerDetached = style && style->sectionFooterStyleAtSection(s) == KRVCollectionViewSectionElementStyleDetached;
  bool top = false, bottom = false;
  // A detached header or footer does not join the first or last cell's group, so that cell opens
  // or closes the group itself.
  if (a.representedElementCategory() == CollectionElementCategory::Cell) {
    top = a.indexPath().item() == 0 && (!H || headerDetached);
    bottom = a.indexPath().item() == n - 1 && (!F || footerDetached);
  } else if (isKind(a, kCollectionElementKindSectionHeader)) {
    top = true;
    bottom = !I && !F;
  } else if (isKind(a, kCollectionElementKindSectionFooter)) {
    bottom = true;
    top = !H && !I;
  }
  // Editing wins over every rule above.
  if (a.isEditing()) return kCard;
  // A header or footer asks about the section's first item.
  const IndexPath probe = a.representedElementCategory() == CollectionElementCategory::Cell ? a.indexPath()
                                                                                              : IndexPath::forItem(0, s);
  // For headers and footers the probe is item 0, so even a footer becomes a card when the first
  // row is inlaid.
  const bool inlaid = style && style->isItemInlaidAtIndexPath(probe);
  top = top || inlaid;
  bottom = bottom || inlaid;
  // kMiddle is returned alone, never joined with kTop or kBottom.
  if (!top && !bottom) return kMiddle;
  return (top ? kTop : 0) | (bottom ? kBottom : 0);
}

// Row flags (kTop, kMiddle, kBottom) are combined with column flags. Headers and footers are
// placed as if they were item 0.
unsigned KRVCollectionViewFlowLayout::ordinalPositionForGridElementWithAttribute(
    const KRVCollectionViewLayoutAttributes& a) const {
  auto view = kitCollectionView();
  const int n = numberOfItemsInSection(a.indexPath().section);
  // A column count below one would divide by zero; one column is the narrowest grid.
  const int c = std::max(1, view && view->styleController() ? view->styleController()->gridColumnCount() : 1);
  const int i = a.representedElementCategory() == CollectionElementCategory::Cell ? a.indexPath().item() : 0;
  // For example, 9 items in 3 columns give rows 0..2 with lastRow = 2. A single full row of 3
  // gives lastRow = 0, so row 0 is both top and bottom.
  const int lastRow = n / c - 1;
  const int row = i / c;
  const int column = i - row * c;
  unsigned position = 0;
  // Inner rows are marked middle only; the first and last rows take kTop and kBottom instead.
  if (row >= 1 && row < lastRow) {
    position = kMiddle;
  } else {
    if (row == lastRow) position |= kBottom;
    if (row == 0) position |= kTop;
  }
  // With one column, column 0 is both the first and the last column.
  if (column >= 1 && column < c - 1) {
    position |= KRVCollectionViewOrdinalPositionGridMiddleColumn;
  } else {
    if (column == 0) position |= KRVCollectionViewOrdinalPositionGridFirstColumn;
    if (column == c - 1) position |= KRVCollectionViewOrdinalPositionGridLastColumn;
  }
  return position;
}

// Outside editing, or with no model, the mask is 0.
unsigned KRVCollectionViewFlowLayout::cellStateMaskForElementWithAttribute(const KRVCollectionViewLayoutAttributes& a) const {
  if (!a.isEditing()) return 0;
  auto view = kitCollectionView();
  auto model = modelOf(view);
  if (!model) return 0;
  unsigned mask = 0;
  // An unanswered optional counts as no.
  if (model->canSelectItemDuringEditingAtIndexPath(*view, a.indexPath()).value_or(false))
    mask |= KRVCollectionViewCellStateSelectable;
  if (model->canMoveItemAtIndexPath(*view, a.indexPath()).value_or(false)) mask |= KRVCollectionViewCellStateMovable;
  return mask;
}

// Sections with no inlaid rows near the query are left untouched. An inlaid cell becomes a card
// inset by a gap; its neighbours close or open their own groups around it.
void KRVCollectionViewFlowLayout::inlayAttributeIfNecessary(KRVCollectionViewLayoutAttributes& a,
                                                            const InlayMap& inlaid) const {
  const int s = a.indexPath().section;
  const auto found = inlaid.find(s);
  if (found == inlaid.end()) return;
  const std::set<int>& items = found->second;
  const int n = numberOfItemsInSection(s);
  const auto has = [&](int item) { return items.count(item) > 0; };
  unsigned position = a.sectionOrdinalPosition();
  if (a.representedElementCategory() == CollectionElementCategory::Cell) {
    const int item = a.indexPath().item();
    auto model = modelOf(kitCollectionView());
    const double gap = kKRVCollectionViewCellStyleCardSectionInset;
    // Each edge of an inlaid cell is inset by the full gap g, or by g/2 when the neighbour on that
    // side is inlaid too. The inset is 0 at a section edge with no header or footer. Example: item
    // 2 of 5, with item 1 also inlaid, moves down by g/2 and loses 1.5g of height.
    if (has(item)) {
      const bool header = model && model->hasHeaderInSection(s);
      const bool footer = model && model->hasFooterInSection(s);
      // Item 0 with no header has nothing above it to separate from, so its top is not inset.
      const double top = (header || item >= 1) ? (has(item - 1) ? gap / 2 : gap) : 0;
      const double bottom = (footer || item < n - 1) ? (has(item + 1) ? gap / 2 : gap) : 0;
      Rect frame = a.frame();
      a.setFrame({frame.origin.x, frame.origin.y + top, frame.size.width, frame.size.height - top - bottom});
      position = kCard;
    }
    // kCard includes kTop, so an inlaid cell that is followed by another inlaid cell stays a card.
    if (has(item + 1)) {  // closes its card above the inlaid row
      if (position & kTop) position = kCard;
      else if (position & kMiddle) position = kBottom;
    }
    if (has(item - 1)) {  // opens a new card below the inlaid row
      if (position & kMiddle) position = kTop;
      else if (position & kBottom) position = kCard;
    }
  } else if ((isKind(a, kCollectionElementKindSectionHeader) && has(0)) ||
             (isKind(a, kCollectionElementKindSectionFooter) && has(n - 1))) {
    // A header becomes a card when row 0 is inlaid, and a footer becomes a card when the last row
    // is inlaid.
    position = kCard;
  }
  a.setSectionOrdinalPosition(position);
}

// Hiding is only ever switched on here, never off.
void KRVCollectionViewFlowLayout::hideAttributeIfNecessary(KRVCollectionViewLayoutAttributes& a) const {
  auto view = kitCollectionView();
  const auto& editing = view ? view->editingController() : nullptr;
  if (!editing) return;
  // Every element of the section being panned, headers and footers included, is hidden.
  if (editing->panningSection() == a.indexPath().section) a.setHidden(true);
  if (a.representedElementCategory() != CollectionElementCategory::Cell) return;
  if (editing->panningCellIndexPath() == a.indexPath() || editing->reorderableCellIndexPath() == a.indexPath())
    a.setHidden(true);
}

// Info bars appear only while editing and only when something else is visible. The footer bar
// appears only when at least one item is selected. Both use index path (0, 0).
void KRVCollectionViewFlowLayout::addInfoBarAttributesIfNecessary(AttributesList& attributes) {
  auto view = kitCollectionView();
  if (!view || !view->isEditing() || attributes.empty()) return;
  attributes.push_back(infoBarAttributes(kKRVCollectionInfoBarKindHeader, IndexPath::forItem(0, 0)));
  if (!view->indexPathsForSelectedItems().empty())
    attributes.push_back(infoBarAttributes(kKRVCollectionInfoBarKindFooter, IndexPath::forItem(0, 0)));
}

// Adds one background per section that has any attribute in the list, and only in grid layout.
// Info bars place theirs in section 0.
void KRVCollectionViewFlowLayout::addDecorationViewIfNecessary(AttributesList& attributes) {
  auto view = kitCollectionView();
  if (!view || !view->styleController() || view->styleController()->cellLayoutType() != KRVCollectionViewCellLayoutTypeGrid)
    return;
  std::set<int> sections;
  for (const auto& a : attributes) sections.insert(a->indexPath().section);
  for (int section : sections)
    attributes.push_back(layoutAttributesForDecorationViewOfKind(kKRVCollectionDecorationView, IndexPath::forItem(0, section)));
}

// Both flags must hold before the rect is enlarged: animation is enabled and a pass is pending.
platform::ui::Rect KRVCollectionViewFlowLayout::boundsForAppearanceAnimationWithInitialBounds(Rect bounds) const {
  auto view = kitCollectionView();
  const auto& style = view ? view->styleController() : nullptr;
  if (style && style->shouldAnimateCellsOnAppearance() && style->willAnimateCellsOnAppearance())
    bounds.size.height *= 1.25;
  return bounds;
}

// Delays rise with each element's place in index-path order, spreading the animation duration
// across the elements. Example: 4 ordered elements and a duration of 0.4 give delays of 0, 0.1,
// 0.2 and 0.3.
void KRVCollectionViewFlowLayout::beginCellAppearanceAnimationIfNecessary(AttributesList& attributes) {
  auto view = kitCollectionView();
  const auto style = view ? view->styleController() : nullptr;
  if (!style || !style->shouldAnimateCellsOnAppearance() || attributes.empty()) return;
  // The vector copies only shared pointers, so delays and frames set below change the same objects
  // held in attributes.
  std::vector<std::shared_ptr<Attributes>> sorted = attributes;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a->indexPath() < b->indexPath(); });
  const auto isInfoBar = [](const Attributes& a) {
    return a.representedElementKind() && (*a.representedElementKind() == kKRVCollectionInfoBarKindHeader ||
                                          *a.representedElementKind() == kKRVCollectionInfoBarKindFooter);
  };
  std::size_t count = sorted.size();
  std::vector<std::shared_ptr<Attributes>> ordered;
  // Info bars after the first entry get no delay, and each one shortens count. This keeps the
  // spread of delays based on the remaining elements.
  for (std::size_t k = 0; k < sorted.size(); ++k) {
    const auto& a = sorted[k];
    if (k > 0 && isInfoBar(*a)) {
      --count;
      continue;
    }
    // A header shares its index path with its section's first row and fades before it.
    const bool header = a->representedElementKind() && *a->representedElementKind() == kCollectionElementKindSectionHeader;
    if (k > 0 && header && !ordered.empty() &&
        ordered.back()->representedElementCategory() == CollectionElementCategory::Cell) {
      ordered.insert(ordered.end() - 1, a);
    } else {
      ordered.push_back(a);
    }
  }
  // Only while an animation is pending are frames pushed down by the padding and the start of the
  // animation scheduled.
  const bool waiting = style->willAnimateCellsOnAppearance();
  for (std::size_t k = 0; k < ordered.size(); ++k) {
    auto* kit = dynamic_cast<KRVCollectionViewLayoutAttributes*>(ordered[k].get());
    if (!kit) continue;
    // The count < 1 case gives a delay of 0.
    kit->setAnimateCellsOnAppearanceDelay(count < 1 ? 0
                                                    : static_cast<double>(k) / static_cast<double>(count) *
                                                          style->animateCellsOnAppearanceDuration());
    if (waiting) {
      Rect frame = kit->frame();
      frame.origin.y += style->animateCellsOnAppearancePadding();
      kit->setFrame(frame);
    }
  }
  if (!waiting) return;
  std::weak_ptr<KRVCollectionViewStyleController> weakStyle = style;
  // The start runs on the main queue after this layout pass returns. If the style controller has
  // been released by then, nothing is started.
  platform::MainQueue::instance()->async([weakStyle] {
    if (auto strong = weakStyle.lock()) strong->beginCellAppearanceAnimation();
  });
}

// --- Insertions and deletions --------------------------------------------------------------------

void KRVCollectionViewFlowLayout::prepareForCollectionViewUpdates(const std::vector<platform::ui::UpdateItem>& updateItems) {
  CollectionViewFlowLayout::prepareForCollectionViewUpdates(updateItems);
  deletedIndexPaths_.clear();
  insertedIndexPaths_.clear();
  deletedSections_.clear();
  insertedSections_.clear();
  for (const auto& update : updateItems) {
    if (update.action == platform::ui::UpdateAction::Delete && update.indexPathBeforeUpdate) {
      const IndexPath path = *update.indexPathBeforeUpdate;
      if (path.item() == platform::ui::kWholeSection) deletedSections_.insert(path.section);
      else deletedIndexPaths_.insert(path);
    } else if (update.action == platform::ui::UpdateAction::Insert && update.indexPathAfterUpdate) {
      const IndexPath path = *update.indexPathAfterUpdate;
      if (path.item() == platform::ui::kWholeSection) insertedSections_.insert(path.section);
      else insertedIndexPaths_.insert(path);
    }
  }
}

// Clearing here keeps a later appearance query from treating stale paths as inserted or deleted.
void KRVCollectionViewFlowLayout::finalizeCollectionViewUpdates() {
  CollectionViewFlowLayout::finalizeCollectionViewUpdates();
  deletedIndexPaths_.clear();
  insertedIndexPaths_.clear();
  deletedSections_.clear();
  insertedSections_.clear();
}

// When moves is true, the element is shifted up by half its height, sliding in from there or out
// to there. When false, its alpha is forced to 1. Null input gives null.
std::shared_ptr<platform::ui::CollectionViewLayoutAttributes> KRVCollectionViewFlowLayout::appearanceCopy(
    const std::shared_ptr<Attributes>& base, bool moves) {
  if (!base) return nullptr;
  auto copy = base->copy();
  // Example: a 44-point-high element starts or ends 22 points above its frame.
  if (moves) copy->setTransform(AffineTransform::translation(0, -copy->size().height / 2));
  else copy->setAlpha(1);
  return copy;
}

// An item counts as inserted if touchesInsertedSection accepts its section or its exact path was
// recorded for this batch.
std::shared_ptr<platform::ui::CollectionViewLayoutAttributes>
KRVCollectionViewFlowLayout::initialLayoutAttributesForAppearingItemAtIndexPath(IndexPath indexPath) {
  const bool inserted = touchesInsertedSection(indexPath.section) || insertedIndexPaths_.count(indexPath) > 0;
  return appearanceCopy(CollectionViewFlowLayout::initialLayoutAttributesForAppearingItemAtIndexPath(indexPath), inserted);
}

std::shared_ptr<platform::ui::CollectionViewLayoutAttributes>
KRVCollectionViewFlowLayout::finalLayoutAttributesForDisappearingItemAtIndexPath(IndexPath indexPath) {
  const bool deleted = touchesDeletedSection(indexPath.section) || deletedIndexPaths_.count(indexPath) > 0;
  return appearanceCopy(CollectionViewFlowLayout::finalLayoutAttributesForDisappearingItemAtIndexPath(indexPath), deleted);
}

std::shared_ptr<platform::ui::CollectionViewLayoutAttributes>
KRVCollectionViewFlowLayout::initialLayoutAttributesForAppearingSupplementaryElementOfKind(const std::string& kind,
                                                                                          IndexPath indexPath) {
  // Info bars and other kinds get a plain copy of the base attributes, with no slide and no alpha
  // change.
  auto base = CollectionViewFlowLayout::initialLayoutAttributesForAppearingSupplementaryElementOfKind(kind, indexPath);
  if (kind != kCollectionElementKindSectionHeader && kind != kCollectionElementKindSectionFooter)
    return base ? base->copy() : nullptr;
  return appearanceCopy(base, touchesInsertedSection(indexPath.section));
}

std::shared_ptr<platform::ui::CollectionViewLayoutAttributes>
KRVCollectionViewFlowLayout::finalLayoutAttributesForDisappearingSupplementaryElementOfKind(const std::string& kind,
                                                                                           IndexPath indexPath) {
  auto base = CollectionViewFlowLayout::finalLayoutAttributesForDisappearingSupplementaryElementOfKind(kind, indexPath);
  if (kind != kCollectionElementKindSectionHeader && kind != kCollectionElementKindSectionFooter)
    return base ? base->copy() : nullptr;
  return appearanceCopy(base, touchesDeletedSection(indexPath.section));
}
