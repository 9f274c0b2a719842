// Which rows get a divider, and the hairline itself: a shape layer along the row's bottom edge,
// inset by the section's divider insets (mirrored for right-to-left layout).
#include "platform/ui/window/screen.h"
#include "uikit/KorvelCollections/KRVCollectionView.h"
#include "uikit/KorvelCollections/KRVCollectionViewStyleController.h"

using platform::ui::IndexPath;

// The rules run in order and the first one that applies decides. A footer is refused before its
// style is looked at, and a detached header is refused under every style.
bool KRVCollectionViewStyleController::allowDividerAtIndexPath(IndexPath indexPath,
                                                              KRVCollectionViewOrdinalPosition position,
                                                              KRVCollectionViewElementKind kind) const {
  const int section = indexPath.section;
  const auto style = cellDividerStyleAtSectionIndex(section);
  const int count = numberOfItemsInSection(section);
  const bool header = kind == KRVCollectionViewElementKindHeader;
  const bool footer = kind == KRVCollectionViewElementKindFooter;
  const bool item = kind == KRVCollectionViewElementKindItem;
  // The last row of a section is its last item, or its header when the section has no items. For
  // example, with a count of 3 only item 2 qualifies.
  const bool lastRow = (item && indexPath.item() == count - 1) || (header && count == 0);
  // This needs at least two items. With a count of 3, item 1 is second to last; a header never is.
  const bool secondToLast = item && count >= 2 && indexPath.item() == count - 2;
  const bool bottom = (position & KRVCollectionViewOrdinalPositionBottom) != 0;
  // A card or grouped section counts as boxed. Under the general rules below it gets no divider on
  // a row carrying the Bottom bit.
  const bool boxed = isCardStyleAtSectionIndex(section) || isGroupedStyleAtSectionIndex(section);

  if (footer) return false;
  if (style == KRVCollectionViewCellDividerStyleItems && header) return false;
  if (style == KRVCollectionViewCellDividerStyleAllButLastItem && lastRow && !bottom) return false;
  if (header && sectionHeaderStyleAtSection(section) == KRVCollectionViewSectionElementStyleDetached) return false;
  // Example: with 4 items and SecondToLastItem, only item 2 returns true, and a header is refused.
  if (style == KRVCollectionViewCellDividerStyleSecondToLastItem) return secondToLast;
  if (style == KRVCollectionViewCellDividerStyleLastItem) return lastRow && !bottom;
  // With the Sections style, a boxed section draws a divider only on a header without the Bottom
  // bit. Otherwise the header and any Bottom row get one, except in the collection's last section;
  // with no collection view that check is skipped.
  if (style == KRVCollectionViewCellDividerStyleSections) {
    if (boxed) return !bottom && header;
    const auto view = collectionView();
    if (view && section == view->numberOfSections() - 1) return false;
    return header || bottom;
  }
  // Items and AllButLastItem end up here and allow the divider on every remaining row. None
  // refuses every row.
  if (boxed && bottom) return false;
  if (style == KRVCollectionViewCellDividerStyleAll) return true;
  return style != KRVCollectionViewCellDividerStyleNone;
}

// The result is a stroke-only layer, or nullptr when the rules refuse. The height is divided by
// the main screen's scale, so a height of 1 on a 2x screen draws a 0.5-point line.
std::shared_ptr<platform::ui::ShapeLayer> KRVCollectionViewStyleController::dividerLineWithStyleController(
    const KRVCollectionViewStyleController& controller, platform::ui::Rect cellBounds,
    KRVCollectionViewOrdinalPosition position, IndexPath indexPath, KRVCollectionViewElementKind kind) {
  if (!controller.allowDividerAtIndexPath(indexPath, position, kind)) return nullptr;
  const auto insets = controller.cellDividerInsetsAtSectionIndex(indexPath.section);
  const double height = controller.cellDividerHeight() / platform::ui::Screen::main().scale();
  // The stroke is centred half its width above the bottom edge so it stays inside the cell. For
  // 0.5 points, y = maxY - 0.25.
  const double y = cellBounds.maxY() - height / 2;
  double leading = insets.left, trailing = insets.right;
  if (controller.isRightToLeft()) std::swap(leading, trailing);
  platform::ui::Path path;
  path.moveTo({cellBounds.minX() + leading, y});
  path.lineTo({cellBounds.maxX() - trailing, y});
  auto line = std::make_shared<platform::ui::ShapeLayer>();
  line->setPath(path);
  line->setFillColor(std::nullopt);
  line->setStrokeColor(controller.cellDividerColor());
  line->setLineWidth(height);
  return line;
}

// This appends a closed bottom segment to `path` and sets the context's line width; stroking is
// left to the caller. Cards pull both ends in by minPixelOffset(). Unlike
// dividerLineWithStyleController, the height is used unscaled and the insets are not mirrored.
void KRVCollectionViewStyleController::applyDividerPathToContext(platform::ui::GraphicsContext& context,
                                                                 platform::ui::Path& path, platform::ui::Rect bounds,
                                                                 bool isCard, double dividerHeight,
                                                                 platform::ui::EdgeInsets dividerInsets) {
  const double m = isCard ? minPixelOffset() : 0;
  const double y = bounds.maxY() - dividerHeight / 2;
  context.setLineWidth(dividerHeight);
  path.moveTo({bounds.minX() + m + dividerInsets.left, y});
  path.lineTo({bounds.maxX() - m - dividerInsets.right, y});
  path.close();
}
