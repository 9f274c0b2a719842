// Showing a table's visible rows: cells for the rows in the bounds, made by the data source and
// taken back into the reuse pool when they leave; section headers and footers (floating in the
// plain style); the table header and footer views; automatic row heights measured from cells.
#include <algorithm>
#include <limits>

#include "platform/base/assert.h"
#include "platform/ui/table/internal/table_geometry.h"
#include "platform/ui/table/table_view.h"

namespace platform::ui {
namespace {

const Color kHeaderTextGray = Color::rgba(0.43, 0.43, 0.45);

// The view the table makes for a section title.
std::shared_ptr<View> titleView(const std::string& title, TableViewStyle style) {
  auto view = std::make_shared<View>();
  if (style == TableViewStyle::Plain) view->setBackgroundColor(Color::rgba(0.97, 0.97, 0.97));
  auto label = std::make_shared<Label>();
  label->setText(title);
  label->setFont(Font::systemFont(style == TableViewStyle::Grouped ? 13 : 15,
                                  style == TableViewStyle::Plain ? FontWeight::Semibold : FontWeight::Regular));
  label->setTextColor(style == TableViewStyle::Grouped ? kHeaderTextGray : Color::black());
  label->setTag(1);
  view->addSubview(label);
  return view;
}

void placeTitle(View& view, TableViewStyle style, bool header) {
  if (auto label = view.viewWithTag(1); label && label.get() != &view) {
    Rect b = view.bounds();
    double height = 18;
    // Grouped titles sit just above (headers) or below (footers) the section's card.
    double y = style == TableViewStyle::Plain ? (b.height() - height) / 2 : header ? b.height() - height - 6 : 6;
    label->setFrame({15, y, std::max(0.0, b.width() - 30), height});
  }
}

}  // namespace

void TableView::contentOffsetDidChange() { setNeedsLayout(); }

void TableView::layoutSubviews() {
  ScrollView::layoutSubviews();
  // A measured automatic height changes the geometry; measure and tile again (bounded).
  for (int pass = 0; pass < 4; ++pass) {
    ensureGeometry();
    tile();
    if (geometryValid_) break;
  }
  // The content is as wide as the table, whatever width it had when the rows were measured.
  if (contentSize().width != bounds().width()) setContentSize({bounds().width(), contentSize().height});
}

bool TableView::sizesItself(IndexPath path) {
  auto delegate = delegate_.lock();
  std::optional<double> asked = delegate ? delegate->heightForRowAtIndexPath(*this, path) : std::nullopt;
  return asked.value_or(rowHeight_) == kTableViewAutomaticDimension;
}

bool TableView::recordedAsSizingItself(IndexPath path) {
  const auto& sections = geometry_->sections;
  if (path.section < 0 || path.section >= static_cast<int>(sections.size())) return sizesItself(path);
  const auto& rows = sections[static_cast<std::size_t>(path.section)].sizesItself;
  if (path.row < 0 || path.row >= static_cast<int>(rows.size())) return sizesItself(path);
  return rows[static_cast<std::size_t>(path.row)];
}

double TableView::measure(TableViewCell& cell) {
  return cell.sizeThatFits({bounds().width(), std::numeric_limits<double>::infinity()}).height;
}

void TableView::tile() {
  const Geometry& g = *geometry_;
  double width = bounds().width();
  Rect visible = bounds();

  if (tableHeaderView_) tableHeaderView_->setFrame({0, 0, width, g.tableHeaderHeight});
  if (tableFooterView_)
    tableFooterView_->setFrame({0, g.height() - g.tableFooterHeight, width, g.tableFooterHeight});

  std::vector<IndexPath> wanted = indexPathsForRowsInRect(visible);
  std::set<IndexPath> wantedSet(wanted.begin(), wanted.end());
  for (auto it = visible_.cells.begin(); it != visible_.cells.end();) {
    if (wantedSet.count(it->first)) {
      ++it;
      continue;
    }
    auto [path, cell] = *it;
    it = visible_.cells.erase(it);
    recycle(path, cell);
  }
  for (IndexPath path : wanted) {
    auto found = visible_.cells.find(path);
    std::shared_ptr<TableViewCell> cell = found == visible_.cells.end() ? makeCell(path) : found->second;
    if (!cell) continue;
    Rect frame = rectForRowAtIndexPath(path);
    cell->setFrame(frame);
    if (found != visible_.cells.end()) continue;

    // Automatic heights: the cell says what it needs once, then the geometry follows.
    if (!measured_.count(path) && recordedAsSizingItself(path)) {
      double height = measure(*cell);
      measured_[path] = height;
      if (height != frame.height()) {
        geometryValid_ = false;
        cell->setFrame({frame.origin, {width, height}});
      }
    }
    visible_.cells[path] = cell;
    configure(*cell, path);
    // Cells go below the headers, footers and the table's own header and footer.
    insertSubview(cell, 0);
    if (auto delegate = delegate_.lock()) delegate->willDisplayCell(*this, *cell, path);
  }
  tileSupplementary(true, visible);
  tileSupplementary(false, visible);
}

void TableView::tileSupplementary(bool headers, Rect visible) {
  const Geometry& g = *geometry_;
  auto& shown = headers ? visible_.headers : visible_.footers;
  double width = bounds().width();
  double floatTop = visible.minY() + adjustedContentInset().top;
  std::set<int> wanted;
  for (int s = 0; s < static_cast<int>(g.sections.size()); ++s) {
    const auto& section = g.sections[s];
    double height = headers ? section.header : section.footer;
    if (height <= 0 || section.bottom() <= visible.minY() || section.top >= visible.maxY()) continue;
    Rect frame = headers ? Rect{0, section.top, width, height} : Rect{0, section.rowsBottom(), width, height};
    if (headers && style_ == TableViewStyle::Plain) {
      // Plain headers float at the top while their section shows, pushed up by the next one.
      double y = std::clamp(floatTop, section.top, std::max(section.top, section.bottom() - height - section.footer));
      frame.origin.y = y;
    }
    if (!frame.intersects(visible)) continue;
    auto view = shown.count(s) ? shown[s] : makeSupplementary(headers, s);
    if (!view) continue;
    view->setFrame(frame);
    placeTitle(*view, style_, headers);
    if (!shown.count(s)) {
      shown[s] = view;
      addSubview(view);
    } else if (headers && style_ == TableViewStyle::Plain) {
      bringSubviewToFront(*view);
    }
    wanted.insert(s);
  }
  for (auto it = shown.begin(); it != shown.end();) {
    if (wanted.count(it->first)) {
      ++it;
      continue;
    }
    it->second->removeFromSuperview();
    it = shown.erase(it);
  }
}

std::shared_ptr<View> TableView::makeSupplementary(bool header, int section) {
  auto delegate = delegate_.lock();
  std::shared_ptr<View> view;
  if (delegate)
    view = header ? delegate->viewForHeaderInSection(*this, section) : delegate->viewForFooterInSection(*this, section);
  if (view) return view;
  const auto& s = geometry_->sections[section];
  const auto& title = header ? s.headerTitle : s.footerTitle;
  if (!title) return nullptr;
  return titleView(*title, style_);
}

std::shared_ptr<TableViewCell> TableView::makeCell(IndexPath path) {
  auto source = dataSource_.lock();
  if (!source) return nullptr;
  auto cell = source->cellForRowAtIndexPath(*this, path);
  PLATFORM_ASSERT(cell != nullptr, "The table's data source gave no cell for a row.");
  cell->setSelected(selected_.count(path) > 0);
  cell->setEditing(editing_);
  return cell;
}

void TableView::configure(TableViewCell& cell, IndexPath path) {
  const auto& section = geometry_->sections[path.section];
  // Separators run between rows; a grouped section's last row has the card's edge instead.
  bool last = path.row == section.rows() - 1;
  bool hidden = separatorStyle_ == TableViewCellSeparatorStyle::None || (style_ == TableViewStyle::Grouped && last);
  cell.setSeparatorHidden(hidden);
  cell.setSeparatorColor(separatorColor_);
  if (cell.separatorInset() != separatorInset_) cell.setSeparatorInset(separatorInset_);
}

void TableView::recycle(IndexPath path, const std::shared_ptr<TableViewCell>& cell) {
  cell->removeFromSuperview();
  if (auto delegate = delegate_.lock()) delegate->didEndDisplayingCell(*this, *cell, path);
  if (cell->reuseIdentifier()) pool_[*cell->reuseIdentifier()].push_back(cell);
}

}  // namespace platform::ui
