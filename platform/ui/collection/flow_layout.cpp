// The flow layout's lines, sections and answers.
#include "platform/ui/collection/flow_layout.h"

#include <algorithm>

#include "platform/ui/collection/collection_view.h"

namespace platform::ui {

// Each of these setters stores the value and calls invalidateLayout, so the lines are worked out
// again at the next prepareLayout rather than here.
void CollectionViewFlowLayout::setScrollDirection(CollectionViewScrollDirection d) {
  direction_ = d;
  invalidateLayout();
}
void CollectionViewFlowLayout::setItemSize(Size s) {
  itemSize_ = s;
  invalidateLayout();
}
void CollectionViewFlowLayout::setEstimatedItemSize(Size s) {
  estimatedItemSize_ = s;
  // Sizes recorded by shouldInvalidateLayoutForPreferredLayoutAttributes are dropped, so every
  // item starts again from the new estimate until its cell asks for a size again.
  measured_.clear();
  invalidateLayout();
}
void CollectionViewFlowLayout::setMinimumLineSpacing(double s) {
  lineSpacing_ = s;
  invalidateLayout();
}
void CollectionViewFlowLayout::setMinimumInteritemSpacing(double s) {
  interitemSpacing_ = s;
  invalidateLayout();
}
void CollectionViewFlowLayout::setSectionInset(EdgeInsets i) {
  sectionInset_ = i;
  invalidateLayout();
}
void CollectionViewFlowLayout::setHeaderReferenceSize(Size s) {
  headerSize_ = s;
  invalidateLayout();
}
void CollectionViewFlowLayout::setFooterReferenceSize(Size s) {
  footerSize_ = s;
  invalidateLayout();
}

void CollectionViewFlowLayout::prepareLayout() {
  sections_.clear();
  contentSize_ = {};
  auto view = collectionView();
  if (!view) return;
  Size bounds = view->bounds().size;
  EdgeInsets inset = view->adjustedContentInset();
  // The items' room across the axis leaves out the adjusted content inset, but
  // preparedCrossExtent_ keeps the whole bounds side, because
  // shouldInvalidateLayoutForBoundsChange compares it with a new bounds' full width or height.
  double crossExtent = vertical() ? bounds.width - inset.horizontal() : bounds.height - inset.vertical();
  preparedCrossExtent_ = vertical() ? bounds.width : bounds.height;
  double main = 0;
  int sections = view->numberOfSections();
  // Sized before layoutSection writes sections_[s] by index; main carries over from one section to
  // the next, so each section begins where the previous one ended.
  sections_.resize(sections);
  for (int s = 0; s < sections; ++s) layoutSection(s, main, crossExtent);
  contentSize_ = vertical() ? Size{crossExtent, main} : Size{main, crossExtent};
}

void CollectionViewFlowLayout::layoutSection(int index, double& main, double crossExtent) {
  auto view = collectionView();
  // The delegate counts only when it also implements CollectionViewDelegateFlowLayout; each answer
  // is optional and an empty one falls back to the layout's value. prepareLayout calls this only
  // after checking that the collection view exists.
  auto delegate = std::dynamic_pointer_cast<CollectionViewDelegateFlowLayout>(view->delegate().lock());
  CollectionView& cv = *view;
  EdgeInsets inset = sectionInset_;
  double lineSpacing = lineSpacing_, itemSpacing = interitemSpacing_;
  Size header = headerSize_, footer = footerSize_;
  if (delegate) {
    inset = delegate->insetForSectionAtIndex(cv, *this, index).value_or(inset);
    lineSpacing = delegate->minimumLineSpacingForSectionAtIndex(cv, *this, index).value_or(lineSpacing);
    itemSpacing = delegate->minimumInteritemSpacingForSectionAtIndex(cv, *this, index).value_or(itemSpacing);
    header = delegate->referenceSizeForHeaderInSection(cv, *this, index).value_or(header);
    footer = delegate->referenceSizeForFooterInSection(cv, *this, index).value_or(footer);
  }
  const bool v = vertical();
  // (main, cross) to a rectangle, and a size's lengths along and across the scrolling axis.
  auto rect = [v](double m, double c, double mLen, double cLen) {
    return v ? Rect{c, m, cLen, mLen} : Rect{m, c, mLen, cLen};
  };
  auto mainLen = [v](Size s) { return v ? s.height : s.width; };
  auto crossLen = [v](Size s) { return v ? s.width : s.height; };
  double mainStart = v ? inset.top : inset.left, mainEnd = v ? inset.bottom : inset.right;
  double crossStart = v ? inset.left : inset.top;
  // The room for items inside the section inset, never negative; a 320-point view with horizontal
  // insets totalling 20 leaves 300.
  double crossAvail = std::max(0.0, crossExtent - (v ? inset.horizontal() : inset.vertical()));

  Section& section = sections_[index];
  section.start = main;
  // The header spans the whole crossExtent, ignoring the section inset, and comes before the
  // leading inset; only its length along the axis is used.
  if (mainLen(header) > 0) {
    section.header = rect(main, 0, mainLen(header), crossExtent);
    main += mainLen(header);
  }
  main += mainStart;

  int count = cv.numberOfItemsInSection(index);
  section.items.resize(count);
  // Self-sizing needs both estimate sides positive. Each size is the estimate or itemSize,
  // replaced by a measured size, replaced in turn by the delegate's answer.
  const bool selfSizing = estimatedItemSize_.width > 0 && estimatedItemSize_.height > 0;
  std::vector<Size> sizes(count, selfSizing ? estimatedItemSize_ : itemSize_);
  // lower_bound starts at the first measured path not below {index, 0}; the loop ends at the first
  // entry of another section, and rows past the current count are skipped.
  if (selfSizing)
    for (auto it = measured_.lower_bound({index, 0}); it != measured_.end() && it->first.section == index; ++it)
      if (it->first.row < count) sizes[it->first.row] = it->second;
  if (delegate)
    for (int i = 0; i < count; ++i)
      if (auto asked = delegate->sizeForItemAtIndexPath(cv, *this, {index, i})) sizes[i] = *asked;

  // -1 means no earlier line of this section had several items, so a last line has no spacing to
  // copy.
  double previousSpacing = -1;
  int first = 0;
  while (first < count) {
    // Fill a line with as many items as fit (at least one).
    int end = first + 1;
    double used = crossLen(sizes[first]);
    double lineMain = mainLen(sizes[first]);
    // Greedy fill: with 300 points of room, 100-point items and spacing 10, the run goes 100, 210,
    // then 320, which does not fit, so the line takes two items. A first item wider than the room
    // still gets a line alone.
    while (end < count && used + itemSpacing + crossLen(sizes[end]) <= crossAvail) {
      used += itemSpacing + crossLen(sizes[end]);
      lineMain = std::max(lineMain, mainLen(sizes[end]));
      ++end;
    }
    int n = end - first;
    bool last = end == count;
    // The items' own length without gaps: 210 - 10 = 200 in that example.
    double total = used - itemSpacing * (n - 1);
    double spacing = itemSpacing, cross = crossStart;
    // A lone item is centred: (300 - 100) / 2 plus a crossStart of 10 puts it at 110.
    if (n == 1) {
      cross = crossStart + (crossAvail - total) / 2;
    } else {
      // Otherwise the leftover room is shared between the gaps, (300 - 200) / 1 = 100, putting the
      // items at 10 and 210. A last line takes the smaller of its spread and the spacing above, so
      // it never spreads wider and then starts at crossStart.
      double spread = (crossAvail - total) / (n - 1);
      spacing = last && previousSpacing >= 0 ? std::min(spread, previousSpacing) : spread;
    }
    // Only a non-last line of several items sets the spacing a last line may copy.
    if (!last || n == 1) previousSpacing = n > 1 ? spacing : previousSpacing;
    for (int i = first; i < end; ++i) {
      // Items shorter than their line are centred along it: a 40-point item in a 100-point line
      // starts 30 points in.
      double m = main + (lineMain - mainLen(sizes[i])) / 2;
      section.items[i] = rect(m, cross, mainLen(sizes[i]), crossLen(sizes[i]));
      cross += crossLen(sizes[i]) + spacing;
    }
    // Lines are appended at growing main positions, which lets layoutAttributesForElementsInRect
    // binary-search them.
    section.lines.push_back({main, main + lineMain, first, n});
    main += lineMain;
    // Spacing goes only between lines; an empty section is just its header, insets and footer.
    if (!last) main += lineSpacing;
    first = end;
  }
  main += mainEnd;
  if (mainLen(footer) > 0) {
    section.footer = rect(main, 0, mainLen(footer), crossExtent);
    main += mainLen(footer);
  }
  section.end = main;
}

std::shared_ptr<CollectionViewLayoutAttributes> CollectionViewFlowLayout::itemAttributes(int section, int item) const {
  // makeLayoutAttributes lets a subclass hand out its own attributes class; callers have already
  // kept section and item in range.
  auto attributes = makeLayoutAttributes();
  attributes->setRepresentedElement(CollectionElementCategory::Cell, std::nullopt, {section, item});
  attributes->setFrame(sections_[section].items[item]);
  return attributes;
}

std::shared_ptr<CollectionViewLayoutAttributes> CollectionViewFlowLayout::supplementary(const char* kind, int section,
                                                                                         Rect frame) const {
  auto attributes = makeLayoutAttributes();
  attributes->setRepresentedElement(CollectionElementCategory::SupplementaryView, kind, {section, 0});
  attributes->setFrame(frame);
  attributes->setZIndex(10);
  return attributes;
}

std::vector<std::shared_ptr<CollectionViewLayoutAttributes>> CollectionViewFlowLayout::layoutAttributesForElementsInRect(
    Rect rect) {
  std::vector<std::shared_ptr<CollectionViewLayoutAttributes>> found;
  if (rect.isNull() || rect.isEmpty()) return found;
  double low = mainMin(rect), high = mainMax(rect);
  // This finds the first section whose end lies past low, skipping one that ends exactly at low;
  // the loop stops at the first section starting at or beyond high, and lines are searched the
  // same way.
  auto section = std::upper_bound(sections_.begin(), sections_.end(), low,
                                  [](double y, const Section& s) { return y < s.end; });
  for (; section != sections_.end() && section->start < high; ++section) {
    int s = static_cast<int>(section - sections_.begin());
    if (!section->header.isEmpty() && section->header.intersects(rect))
      found.push_back(supplementary(kCollectionElementKindSectionHeader, s, section->header));
    auto line = std::upper_bound(section->lines.begin(), section->lines.end(), low,
                                 [](double y, const Line& l) { return y < l.end; });
    // Each item is still tested against the whole rect, since it can be shorter than its line and
    // the rect may cover only part of the line across.
    for (; line != section->lines.end() && line->start < high; ++line)
      for (int i = line->first; i < line->first + line->count; ++i)
        if (section->items[i].intersects(rect)) found.push_back(itemAttributes(s, i));
    if (!section->footer.isEmpty() && section->footer.intersects(rect))
      found.push_back(supplementary(kCollectionElementKindSectionFooter, s, section->footer));
  }
  return found;
}

std::shared_ptr<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(
    IndexPath path) {
  // Out-of-range paths, including any asked before a prepare, give nullptr.
  if (path.section < 0 || path.section >= static_cast<int>(sections_.size()) || path.row < 0 ||
      path.row >= static_cast<int>(sections_[path.section].items.size()))
    return nullptr;
  return itemAttributes(path.section, path.row);
}

std::shared_ptr<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKind(
    const std::string& kind, IndexPath path) {
  if (path.section < 0 || path.section >= static_cast<int>(sections_.size())) return nullptr;
  const Section& section = sections_[path.section];
  // Only the header and footer kinds are answered, and only when present; the path's row is
  // ignored.
  if (kind == kCollectionElementKindSectionHeader && !section.header.isEmpty())
    return supplementary(kCollectionElementKindSectionHeader, path.section, section.header);
  if (kind == kCollectionElementKindSectionFooter && !section.footer.isEmpty())
    return supplementary(kCollectionElementKindSectionFooter, path.section, section.footer);
  return nullptr;
}

Size CollectionViewFlowLayout::collectionViewContentSize() { return contentSize_; }

bool CollectionViewFlowLayout::shouldInvalidateLayoutForPreferredLayoutAttributes(
    const CollectionViewLayoutAttributes& preferred, const CollectionViewLayoutAttributes& original) {
  // Returns true, after recording the preferred size under the original path for the next
  // prepareLayout, only when self-sizing is on, the element is a cell and the size differs.
  if (estimatedItemSize_.width <= 0 || estimatedItemSize_.height <= 0) return false;
  if (original.representedElementCategory() != CollectionElementCategory::Cell) return false;
  if (preferred.size() == original.size()) return false;
  measured_[original.indexPath()] = preferred.size();
  return true;
}

void CollectionViewFlowLayout::invalidateLayoutWithContext(const CollectionViewLayoutInvalidationContext& context) {
  // New counts move items: sizes measured for the old places no longer belong to them.
  if (context.invalidateDataSourceCounts()) measured_.clear();
  CollectionViewLayout::invalidateLayoutWithContext(context);
}

bool CollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(Rect newBounds) {
  // Scrolling moves only the origin and keeps the layout; a new width (when vertical) lays out
  // again. The initial -1 makes any bounds differ before the first prepare.
  return (vertical() ? newBounds.width() : newBounds.height()) != preparedCrossExtent_;
}

}  // namespace platform::ui
