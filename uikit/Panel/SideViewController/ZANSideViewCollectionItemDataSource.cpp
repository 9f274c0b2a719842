// The side view's item list.
#include "uikit/Panel/SideViewController/ZANSideViewCollectionItemDataSource.h"

#include <algorithm>

#include "uikit/Panel/SideView/ZANSideViewItemCell.h"
#include "uikit/Panel/SideView/ZANSideViewItemSectionHeaderView.h"
#include "uikit/Panel/SideViewController/ZANSideViewController.h"

using platform::ui::CollectionView;
using platform::ui::IndexPath;
using platform::ui::Size;

namespace {
// A section with a title gets a 48-point header for the title.
constexpr double kTitledHeaderHeight = 48;
// A section with no title gets only an 8-point header with its divider.
constexpr double kUntitledHeaderHeight = 8;
}  // namespace

// Registers the cell and header under the same reuse identifiers that cellForItemAtIndexPath and
// viewForSupplementaryElementOfKind dequeue with; those calls depend on this running first.
void ZANSideViewCollectionItemDataSource::registerClassesForCollectionView(CollectionView& collectionView) {
  collectionView.registerCellClass(kZANSideViewItemCellReuseIdentifier, [] { return ZANSideViewItemCell::make(); });
  collectionView.registerSupplementaryViewClass(platform::ui::kCollectionElementKindSectionHeader,
                                                kZANSideViewItemSectionHeaderReuseIdentifier,
                                                [] { return ZANSideViewItemSectionHeaderView::make(); });
}

// A missing controller means no sections, but a missing source, or one that does not answer
// section counts, means one section. A negative count is clamped to 0.
int ZANSideViewCollectionItemDataSource::numberOfSectionsInCollectionView(CollectionView&) {
  auto controller = sideViewController();
  if (!controller) return 0;
  auto source = controller->itemDataSource().lock();
  if (!source || !source->respondsToNumberOfItemSections()) return 1;
  return static_cast<int>(std::max<std::int64_t>(0, source->numberOfItemSectionsInSideViewContainer(*controller)));
}

int ZANSideViewCollectionItemDataSource::numberOfItemsInSection(CollectionView&, int section) {
  auto controller = sideViewController();
  auto source = controller ? controller->itemDataSource().lock() : nullptr;
  if (!source) return 0;
  // The host's 64-bit count is clamped at 0 and then narrowed to int.
  return static_cast<int>(std::max<std::int64_t>(0, source->sideViewContainerNumberOfItemsInSection(*controller, section)));
}

std::shared_ptr<platform::ui::CollectionViewCell> ZANSideViewCollectionItemDataSource::cellForItemAtIndexPath(
    CollectionView& collectionView, IndexPath indexPath) {
  // The cell is dequeued before the controller and source checks, so the list always gets a cell
  // even when neither is left.
  auto cell = std::static_pointer_cast<ZANSideViewItemCell>(
      collectionView.dequeueReusableCellWithReuseIdentifier(kZANSideViewItemCellReuseIdentifier, indexPath));
  auto controller = sideViewController();
  auto source = controller ? controller->itemDataSource().lock() : nullptr;
  if (source) cell->updateCellWithItem(source->sideViewContainerItemAtIndexPath(*controller, indexPath));
  return cell;
}

// Null when the source is gone or does not answer sectionAtIndex, and callers then treat the
// section as untitled.
std::shared_ptr<ZANSideViewSectionProtocol> ZANSideViewCollectionItemDataSource::section(ZANSideViewController& controller,
                                                                                         int index) const {
  auto source = controller.itemDataSource().lock();
  if (!source || !source->respondsToSectionAtIndex()) return nullptr;
  return source->sideViewContainerSectionAtIndex(controller, index);
}

std::shared_ptr<platform::ui::CollectionReusableView> ZANSideViewCollectionItemDataSource::viewForSupplementaryElementOfKind(
    CollectionView& collectionView, const std::string& kind, IndexPath indexPath) {
  // Only section headers are served; any other kind gets null.
  if (kind != platform::ui::kCollectionElementKindSectionHeader) return nullptr;
  auto header = std::static_pointer_cast<ZANSideViewItemSectionHeaderView>(collectionView.dequeueReusableSupplementaryViewOfKind(
      kind, kZANSideViewItemSectionHeaderReuseIdentifier, indexPath));
  auto controller = sideViewController();
  if (auto shown = controller ? section(*controller, indexPath.section) : nullptr) {
    // The header's title is set only when the section has one.
    if (auto title = shown->title()) header->setTitle(title);
  }
  return header;
}

// A selection tells the delegate first that it selected and then that it tapped; each call is made
// only if the delegate answers it.
void ZANSideViewCollectionItemDataSource::didSelectItemAtIndexPath(CollectionView&, IndexPath indexPath) {
  auto controller = sideViewController();
  auto delegate = controller ? controller->delegate().lock() : nullptr;
  if (!delegate) return;
  if (delegate->respondsToDidSelectItemAtIndexPath()) delegate->sideViewControllerDidSelectItemAtIndexPath(*controller, indexPath);
  if (delegate->respondsToDidTapItemAtIndexPath()) delegate->sideViewControllerDidTapItemAtIndexPath(*controller, indexPath);
}

// A deselection is reported only as a tap.
void ZANSideViewCollectionItemDataSource::didDeselectItemAtIndexPath(CollectionView&, IndexPath indexPath) {
  auto controller = sideViewController();
  auto delegate = controller ? controller->delegate().lock() : nullptr;
  if (delegate && delegate->respondsToDidTapItemAtIndexPath())
    delegate->sideViewControllerDidTapItemAtIndexPath(*controller, indexPath);
}

// The row's width comes from the list's bounds, while the layout source is given the frame's width
// to work out the height.
std::optional<Size> ZANSideViewCollectionItemDataSource::sizeForItemAtIndexPath(CollectionView& collectionView,
                                                                                platform::ui::CollectionViewLayout&,
                                                                                IndexPath indexPath) {
  const double width = collectionView.bounds().size.width;
  auto controller = sideViewController();
  auto source = controller ? controller->itemDataSource().lock() : nullptr;
  auto item = source ? source->sideViewContainerItemAtIndexPath(*controller, indexPath) : nullptr;
  // No item, or an item without a layout source, gets a row of no height.
  auto layoutSource = item ? ZANSideViewItem::layoutSourceForItem(item.get()) : nullptr;
  if (!layoutSource) return Size{width, 0};
  return Size{width, layoutSource->heightForItem(*item, collectionView.frame().size.width)};
}

// For example, a section titled "Settings" gets a 48-high header, while an untitled section, or
// any section when the source does not answer sections, gets 8.
std::optional<Size> ZANSideViewCollectionItemDataSource::referenceSizeForHeaderInSection(
    CollectionView& collectionView, platform::ui::CollectionViewLayout&, int index) {
  auto controller = sideViewController();
  auto shown = controller ? section(*controller, index) : nullptr;
  const bool titled = shown && shown->title().has_value();
  return Size{collectionView.bounds().size.width, titled ? kTitledHeaderHeight : kUntitledHeaderHeight};
}
