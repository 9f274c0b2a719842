// The card geometry of the kit's tables and the will-display step.
#include "uikit/Tables/ZANTableCellStyle.h"

#include "platform/ui/animation/view_animation.h"
#include "platform/ui/image/image_view.h"
#include "platform/ui/window/screen.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Core/ZANUtils.h"
#include "uikit/Tables/ZANCardTableViewCell.h"
#include "uikit/Tables/ZANGroupedCell.h"
#include "uikit/Tables/ZANTableView.h"
#include "uikit/Tables/ZANTextCell.h"

using platform::ui::EdgeInsets;
using platform::ui::IndexPath;
using platform::ui::Rect;
using platform::ui::TableView;
using platform::ui::TableViewCell;
using platform::ui::TableViewStyle;
using platform::ui::View;

namespace {

// The accessory's reserve for a detail disclosure button, whatever its view's width.
constexpr double kDetailDisclosureReserve = 50.0;
// The space kept between the accessory and the card's right edge.
constexpr double kAccessoryGap = 16.0;
// Extra width taken from the content view whenever the cell has an accessory view.
constexpr double kAccessoryExtra = 6.0;
// On iPad while editing, the background and the content are inset by this on each side of the
// card.
constexpr double kPadEditingInset = 14.0;

// The rows of the section as the data source counts them (0 without one).
int dataSourceRows(TableView& tableView, int section) {
  // The data source is held weakly; without one the section counts as empty.
  auto source = tableView.dataSource().lock();
  return source ? source->numberOfRowsInSection(tableView, section) : 0;
}

// The holder of the dark theme's selected background, known again by its class.
class DarkSelectionView : public View {
 public:
  using View::View;
};

// Positive insets shrink the rect and negative insets grow it; the width and height are not
// clamped at zero.
Rect insetRect(const Rect& r, const EdgeInsets& insets) {
  return {r.minX() + insets.left, r.minY() + insets.top, r.width() - insets.left - insets.right,
          r.height() - insets.top - insets.bottom};
}

}  // namespace

// The device's constant is used until tableViewViewForContentViewObject measures real insets from
// a visible cell.
ZANTableCellStyle::ZANTableCellStyle()
    : sectionHeaderInsets_(ZANIsPad() ? kSectionHeaderContentInsets_iPad : kSectionHeaderContentInsets_iPhone) {}

ZANTableCellStyle::~ZANTableCellStyle() = default;

ZANTableCellStyle& ZANTableCellStyle::baseStyle() {
  // Allocated and never deleted, so the returned reference stays valid even during static
  // destruction.
  static ZANTableCellStyle* const style = new ZANTableCellStyle();  // lives for the process
  return *style;
}

ZANTableCellStyle& ZANTableCellStyle::cellStyleForTableView(const TableView* tableView) {
  // Uses the kit table's own style when it has one, and the base style for any other table or for
  // null.
  if (auto* table = dynamic_cast<const ZANTableView*>(tableView); table && table->cellStyle())
    return *table->cellStyle();
  return baseStyle();
}

TableView* ZANTableCellStyle::parentTableViewForCell(const View& view) {
  // Walks up from the view itself, so a table view passed in returns itself; returns null when no
  // ancestor is a table.
  for (const View* v = &view; v;) {
    if (auto* table = dynamic_cast<const TableView*>(v)) return const_cast<TableView*>(table);
    auto parent = v->superview();
    v = parent.get();
  }
  return nullptr;
}

std::shared_ptr<View> ZANTableCellStyle::nilHeaderViewForTableView(const TableView& tableView) {
  // A one-point-high header tagged as a placeholder. tableViewHeightForHeaderInSection then takes
  // its height off the first titled section's header.
  auto view = std::make_shared<View>(Rect{0, 0, tableView.bounds().width(), 1.0});
  view->setTag(kZANTableHeaderPlaceholderTag);
  return view;
}

double ZANTableCellStyle::verticalBorderShadowHeight() {
  // Half a point more on screens whose scale is above 1. For example, at scale 2 this is the
  // border width plus 0.5, and at scale 1 just the border width.
  return kZANCardStyleBorderWidth + (platform::ui::Screen::main().scale() > 1.0 ? 0.5 : 0.0);
}

double ZANTableCellStyle::backgroundViewHorizontalInsetForTableView(const TableView& tableView) const {
  switch (tableView.style()) {
    // Grouped tables get 30 on an iPad wider than 320 points and 9 otherwise; plain tables get 17;
    // any other style gets 0.
    case TableViewStyle::Grouped: return ZANIsPad() && tableView.frame().width() > 320.0 ? 30.0 : 9.0;
    case TableViewStyle::Plain: return 17.0;
  }
  return 0.0;
}

EdgeInsets ZANTableCellStyle::contentViewInsetsForTableView(const TableView& tableView) const {
  // side = the card's horizontal inset + the border + 0.5 at scales above 1, or 1 otherwise. For
  // example, a grouped iPhone table at scale 2 gives 9 + border + 0.5.
  const double side = backgroundViewHorizontalInsetForTableView(tableView) + kZANCardStyleBorderWidth +
                      (platform::ui::Screen::main().scale() > 1.0 ? 0.5 : 1.0);
  return {0, side, 0, side};
}

EdgeInsets ZANTableCellStyle::contentViewInsetsAtIndexPath(IndexPath indexPath, TableView& tableView) const {
  EdgeInsets insets = contentViewInsetsForTableView(tableView);
  // The shadow's half point exactly where the side insets have half a point rather than one.
  const double s = kZANCardStyleBorderWidth + (insets.left - backgroundViewHorizontalInsetForTableView(tableView) -
                                               kZANCardStyleBorderWidth < 1.0 ? 0.5 : 0.0);
  // Rows of the table's own count get the shadow on top for the first row and at the bottom for
  // the last. A lone row, or a section the table reports as empty, gets both.
  const int rows = tableView.numberOfRowsInSection(indexPath.section);
  if (rows > 1) {
    if (indexPath.row == 0) insets.top += s;
    if (indexPath.row == rows - 1) insets.bottom += s;
  } else {
    insets.top += s;
    insets.bottom += s;
  }
  return insets;
}

double ZANTableCellStyle::extraHeightForCellAtIndexPath(IndexPath indexPath, TableView& tableView) const {
  // An empty or single-row section gets 2s, the first and last of several rows get s, and middle
  // rows get 1. For example, 3 rows give s, 1, s. Rows are counted through the data source.
  const double s = verticalBorderShadowHeight();
  const int rows = dataSourceRows(tableView, indexPath.section);
  if (rows <= 1) return 2 * s;
  return indexPath.row == 0 || indexPath.row == rows - 1 ? s : 1.0;
}

double ZANTableCellStyle::tableViewHeightForHeaderInSection(TableView& tableView, int section,
                                                             const std::optional<std::string>& sectionTitle) const {
  // With no title the header is 10 in a grouped table and 0 otherwise. With a title, section 0
  // gets 62 and the others 61, and a placeholder table header's height is subtracted, so 62 − 1 =
  // 61.
  if (!sectionTitle || sectionTitle->empty()) return tableView.style() == TableViewStyle::Grouped ? 10.0 : 0.0;
  double height = section == 0 ? 62.0 : 61.0;
  if (section == 0 && tableView.tableHeaderView() && tableView.tableHeaderView()->tag() == kZANTableHeaderPlaceholderTag)
    height -= tableView.tableHeaderView()->frame().height();
  return height;
}

double ZANTableCellStyle::tableViewHeightForFooterInSection(TableView& tableView, int section) const {
  auto source = tableView.dataSource().lock();
  // Only the last section gets 11 points. Without a data source, last is 0, so only section 0 gets
  // 11.
  const int last = source ? source->numberOfSectionsInTableView(tableView) - 1 : 0;
  return section == last ? 11.0 : 1.0;
}

void ZANTableCellStyle::layoutSubviewsOfCell(TableViewCell& cell) const {
  // A cell with no grouped appearance is laid out as though it draws a divider.
  auto* appearance = dynamic_cast<platform::ui::GroupedCellAppearance*>(&cell);
  layoutSubviewsOfCell(cell, appearance ? appearance->drawsCellDivider() : true);
}

void ZANTableCellStyle::layoutSubviewsOfCell(TableViewCell& cell, bool hasCellDivider) const {
  layoutSubviewsOfCell(cell, parentTableViewForCell(cell), hasCellDivider);
}

void ZANTableCellStyle::layoutSubviewsOfCell(TableViewCell& cell, TableView* tableView, bool hasCellDivider) const {
  const auto& background = cell.backgroundView();
  // Only cells whose background carries a tag other than the header card's are laid out here. An
  // untagged background, a header card or no background leaves the frames as they are.
  if (!background || background->tag() == 0 || background->tag() == kZANHeaderCardBackgroundTag) return;
  if (!tableView) return;  // a cell outside a table has no card to line up with

  const double h = backgroundViewHorizontalInsetForTableView(*tableView);
  const Rect b = cell.bounds();
  // The card is the cell's bounds less h on each side, at full height. For example, a 320-point
  // grouped iPhone cell gets x 9 and width 302.
  const Rect card{b.minX() + h, b.minY(), b.width() - 2 * h, b.height()};
  // The card's own frames never animate, even inside an animated change of the table.
  platform::ui::ViewAnimation::performWithoutAnimation([&] {
    background->setFrame(card);
    if (cell.selectedBackgroundView()) cell.selectedBackgroundView()->setFrame(card);
  });

  // A cell the table cannot place is laid out as row 0 of section 0.
  const IndexPath path = tableView->indexPathForCell(cell).value_or(IndexPath{0, 0});
  const EdgeInsets insets = contentViewInsetsAtIndexPath(path, *tableView);
  // The space to the right of the card, which equals h when the cell's bounds start at x 0.
  const double gap = b.width() - card.maxX();
  const int rows = dataSourceRows(*tableView, path.section);
  double bottom = insets.bottom;
  if (rows >= 2 && hasCellDivider && path.row < rows - 1) bottom += 1.0;  // room for the divider line

  const auto& accessory = cell.accessoryView();
  double reserve = 0;
  // A detail disclosure button reserves a fixed 50 points whatever its view's width. Otherwise the
  // reserve is the accessory view's width, or 0 without one.
  if (cell.accessoryType() == platform::ui::TableViewCellAccessoryType::DetailDisclosureButton)
    reserve = kDetailDisclosureReserve;
  else if (accessory)
    reserve = accessory->bounds().width();
  // extra is the right inset beyond the gap, plus the reserve. With insets.right 9 + border + 0.5
  // and a gap of 9, this is border + 0.5 + reserve, and 6 more when there is an accessory view.
  double extra = (insets.right - gap) + reserve;
  if (accessory) {
    Rect frame = accessory->frame();
    // The accessory is moved to reserve + 16 points left of the card's right edge. Its y and size
    // are kept, so a detail button's view may differ in width from its 50-point reserve.
    accessory->setFrame({card.maxX() - reserve - kAccessoryGap, frame.minY(), frame.width(), frame.height()});
    extra += kAccessoryExtra;
  }

  const auto& content = cell.contentView();
  // On iPad while editing, the background and the content both take the card inset by 14 on each
  // side. This replaces the card frame set above and ignores the content insets.
  if (ZANIsPad() && cell.isEditing()) {
    const Rect inset{card.minX() + kPadEditingInset, card.minY(), card.width() - 2 * kPadEditingInset, card.height()};
    background->setFrame(inset);
    content->setFrame(inset);
  } else {
    // x is insets.left measured from the cell's edge. The width drops the part of the left inset
    // beyond the card's edge and the extra, and the height drops the top and bottom insets. For
    // example, a 302-wide card at x 9 with left inset 9 + border + 0.5 leaves 302 − (border + 0.5)
    // − extra.
    content->setFrame({insets.left, card.minY() + insets.top, card.width() - ((insets.left - card.minX()) + extra),
                       card.height() - (insets.top + bottom)});
  }
}

void ZANTableCellStyle::prepareTableView(TableView& tableView) const {
  tableView.setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
  tableView.setSeparatorColor(platform::ui::Color::clear());
  tableView.setBackgroundColor(ZANResources::sharedInstance()->backgroundColor());
}

void ZANTableCellStyle::tableViewWillDisplayCell(TableView& tableView, TableViewCell& cell, IndexPath indexPath) {
  const auto tableColor = tableView.backgroundColor();
  // Non-text cells are cleared first; the branches below may set a colour again.
  if (!dynamic_cast<ZANTextCell*>(&cell)) cell.setBackgroundColor(platform::ui::Color::clear());
  // Transparent cells are checked first because the transparent card cell also derives from the
  // grouped card cell and would otherwise take the card branch.
  if (dynamic_cast<ZANTransparentCell*>(&cell)) {
    cell.setBackgroundColor(tableColor);
    if (cell.backgroundView()) {
      cell.backgroundView()->setBackgroundColor(tableColor);
      // This non-zero tag makes layoutSubviewsOfCell lay out the transparent background like a
      // card.
      cell.backgroundView()->setTag(kZANTransparentCellBackgroundTag);
    }
  } else if (dynamic_cast<ZANGroupedCell*>(&cell)) {
    // Grouped cells get their card from the base card style, then take the table's colour.
    ZANCardStyle::tableViewWillDisplayCell(tableView, cell, indexPath);
    cell.setBackgroundColor(tableColor);
  } else if (usesDarkTheme() && !std::dynamic_pointer_cast<DarkSelectionView>(cell.selectedBackgroundView())) {
    // A dark selection the cell already has stays: will-display runs for every redraw and measurement.
    auto image = std::make_shared<platform::ui::ImageView>(
        ZANResources::sharedInstance()->cellBackgroundSelectedDarkImage());
    // The image sits 2 points inside a holder that is 4 points larger, and both stretch with the
    // cell.
    image->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
    const Rect bounds = image->bounds();
    auto holder = std::make_shared<DarkSelectionView>(Rect{0, 0, bounds.width() + 4, bounds.height() + 4});
    holder->setAutoresizingMask(image->autoresizingMask());
    image->setFrame({2, 2, bounds.width(), bounds.height()});
    holder->addSubview(image);
    cell.setSelectedBackgroundView(holder);
  } else if (!usesDarkTheme()) {
    cell.setBackgroundColor(tableColor);
  }

  // Every cell passes through the accessory step, whichever branch it took.
  finishAccessory(cell);
}

void ZANTableCellStyle::finishAccessory(TableViewCell& cell) const {
  if (cell.accessoryType() == platform::ui::TableViewCellAccessoryType::DisclosureIndicator) {
    // A chevron the cell already shows stays: will-display runs for every redraw and measurement.
    if (std::dynamic_pointer_cast<ZANDisclosureAccessoryView>(cell.accessoryView())) return;
    auto chevron = ZANDisclosureAccessoryView::accessoryView();
    // The chevron is mirrored only when both the RTL layout and full mirroring checks hold.
    if (shouldLayoutCellViewsForRTL() && chevron->image()) chevron->setImage(ZANFlippedImageForRTL(*chevron->image()));
    cell.setAccessoryView(chevron);
  } else if (std::dynamic_pointer_cast<ZANDisclosureAccessoryView>(cell.accessoryView())) {
    cell.setAccessoryView(nullptr);
  }
}

std::shared_ptr<View> ZANTableCellStyle::tableViewViewForContentViewObject(
    TableView& tableView, const std::shared_ptr<ZANContentViewObject>& object, int section) {
  // A new card cell is made for each header, not dequeued, and is filled straight from the object.
  auto cell = ZANCardTableViewCell::make(platform::ui::TableViewCellStyle::Default, std::nullopt);
  cell->updateWithContentViewObject(object);
  // The header card image's last flag is set only when the section has no rows.
  const bool last = tableView.numberOfRowsInSection(section) == 0;
  cell->setBackgroundView(std::make_shared<platform::ui::ImageView>(imageForFirst(true, last, false, true)));
  auto header = std::make_shared<View>(Rect{0, 0, tableView.bounds().width(), 50.0});
  cell->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                            platform::ui::kAutoresizingFlexibleHeight);
  cell->backgroundView()->setTag(kZANHeaderCardBackgroundTag);
  cell->setBackgroundColor(tableView.backgroundColor());
  // The header's card cell takes no touches.
  cell->setUserInteractionEnabled(false);

  // Insets are measured once, on the first call that finds visible cells, from the first of them
  // with a background view. If none has a background, the insets become zero. With no visible
  // cells, the device constants stay and the next call tries again.
  if (!didSizeSections_) {
    const auto visible = tableView.visibleCells();
    if (!visible.empty()) {
      std::shared_ptr<TableViewCell> measured;
      for (const auto& candidate : visible)
        if (candidate->backgroundView()) {
          measured = candidate;
          break;
        }
      if (measured) {
        // Laid out first, so the card frame is current before it is converted into the table's
        // coordinates.
        measured->layoutIfNeeded();
        const Rect card = measured->backgroundView()->convertRect(measured->backgroundView()->bounds(), &tableView);
        sectionHeaderInsets_.left = card.minX();
        sectionHeaderInsets_.right = tableView.bounds().maxX() - card.maxX();
      } else {
        sectionHeaderInsets_ = {};
      }
      didSizeSections_ = true;
    }
  }
  // The cell is the 50-point header inset by the measured insets, so the header card lines up with
  // the row cards.
  cell->setFrame(insetRect(header->bounds(), sectionHeaderInsets_));
  header->addSubview(cell);
  return header;
}

void ZANTableCellStyle::tableViewUpdateBackgroundForHeaderView(TableView& tableView, View& headerView, int section) {
  // Only a header whose first subview is a card cell is updated; any other header view is left as
  // it is.
  if (headerView.subviews().empty()) return;
  auto cell = std::dynamic_pointer_cast<ZANCardTableViewCell>(headerView.subviews().front());
  if (!cell) return;
  const bool last = tableView.numberOfRowsInSection(section) == 0;
  // The background is rebuilt because the section's row count decides the image's last flag, and
  // rows may have been added or removed.
  auto background = std::make_shared<platform::ui::ImageView>(imageForFirst(true, last, false, true));
  background->setFrame(cell->bounds());
  cell->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                            platform::ui::kAutoresizingFlexibleHeight);
  cell->setBackgroundView(background);
  // The header card tag makes layoutSubviewsOfCell leave this cell's frames alone.
  background->setTag(kZANHeaderCardBackgroundTag);
  cell->setFrame(insetRect(headerView.bounds(), sectionHeaderInsets_));
}

bool ZANTableCellStyle::shouldLayoutCellViewsForRTL() const {
  return ZANShouldLayoutForRTL() && ZANRTLCanSupportFullMirroring();
}
