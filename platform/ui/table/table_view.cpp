// Table views: data source and delegate defaults, settings, cell registration and reuse, and the
// geometry of sections and rows.
#include "platform/ui/table/table_view.h"

#include <algorithm>

#include "platform/base/assert.h"
#include "platform/ui/table/internal/table_geometry.h"

namespace platform::ui {
namespace {

// The gap a grouped table leaves above and below a section without a title, in points.
constexpr double kGroupedSectionGap = 18;

}  // namespace

// The default data source reports one section with no titles, lets every row be edited but none
// moved, and ignores commit and move requests.
int TableViewDataSource::numberOfSectionsInTableView(TableView&) { return 1; }
std::optional<std::string> TableViewDataSource::titleForHeaderInSection(TableView&, int) { return {}; }
std::optional<std::string> TableViewDataSource::titleForFooterInSection(TableView&, int) { return {}; }
bool TableViewDataSource::canEditRowAtIndexPath(TableView&, IndexPath) { return true; }
void TableViewDataSource::commitEditingStyle(TableView&, TableViewCellEditingStyle, IndexPath) {}
bool TableViewDataSource::canMoveRowAtIndexPath(TableView&, IndexPath) { return false; }
void TableViewDataSource::moveRowAtIndexPath(TableView&, IndexPath, IndexPath) {}

// When a delegate height method returns nullopt, rowHeightFor and rebuildGeometry fall back to the
// table's own settings. The will-select and will-deselect defaults pass the path through
// unchanged, so nothing is redirected or vetoed.
std::optional<double> TableViewDelegate::heightForRowAtIndexPath(TableView&, IndexPath) { return {}; }
std::optional<double> TableViewDelegate::estimatedHeightForRowAtIndexPath(TableView&, IndexPath) { return {}; }
std::optional<double> TableViewDelegate::heightForHeaderInSection(TableView&, int) { return {}; }
std::optional<double> TableViewDelegate::heightForFooterInSection(TableView&, int) { return {}; }
std::shared_ptr<View> TableViewDelegate::viewForHeaderInSection(TableView&, int) { return nullptr; }
std::shared_ptr<View> TableViewDelegate::viewForFooterInSection(TableView&, int) { return nullptr; }
void TableViewDelegate::willDisplayCell(TableView&, TableViewCell&, IndexPath) {}
void TableViewDelegate::didEndDisplayingCell(TableView&, TableViewCell&, IndexPath) {}
bool TableViewDelegate::shouldHighlightRowAtIndexPath(TableView&, IndexPath) { return true; }
std::optional<IndexPath> TableViewDelegate::willSelectRowAtIndexPath(TableView&, IndexPath p) { return p; }
void TableViewDelegate::didSelectRowAtIndexPath(TableView&, IndexPath) {}
std::optional<IndexPath> TableViewDelegate::willDeselectRowAtIndexPath(TableView&, IndexPath p) { return p; }
void TableViewDelegate::didDeselectRowAtIndexPath(TableView&, IndexPath) {}
void TableViewDelegate::accessoryButtonTappedForRowWithIndexPath(TableView&, IndexPath) {}
TableViewCellEditingStyle TableViewDelegate::editingStyleForRowAtIndexPath(TableView&, IndexPath) {
  return TableViewCellEditingStyle::Delete;
}

// tops has rows+1 entries, and only the first rows entries are searched. upper_bound minus one
// gives the row containing top, clamped at 0; lower_bound gives the first row starting at or after
// bottom. For example, tops {0,44,88,132}, top 50 and bottom 100 give begin 1 and end 3, which are
// rows 1 and 2. tops must not be empty.
std::pair<int, int> TableView::Geometry::rowsBetween(int section, double top, double bottom) const {
  const std::vector<double>& tops = sections[section].rowTops;
  // Row i spans [tops[i], tops[i + 1]).
  auto first = std::upper_bound(tops.begin(), tops.end() - 1, top);
  int begin = std::max(0, static_cast<int>(first - tops.begin()) - 1);
  auto last = std::lower_bound(tops.begin(), tops.end() - 1, bottom);
  int end = static_cast<int>(last - tops.begin());
  return {begin, std::max(begin, end)};
}

// Section header and footer heights default to 28 in the plain style and 38 in the grouped style.
// geometry_ exists from construction on, so geometry lookups never meet a null pointer.
TableView::TableView(Rect frame, TableViewStyle style)
    : ScrollView(frame),
      style_(style),
      sectionHeaderHeight_(style == TableViewStyle::Plain ? 28 : 38),
      sectionFooterHeight_(style == TableViewStyle::Plain ? 28 : 38),
      geometry_(std::make_unique<Geometry>()) {
  setAlwaysBounceVertical(true);
  setBackgroundColor(style == TableViewStyle::Plain ? Color::white(1) : Color::rgba(0.94, 0.94, 0.96));
}

TableView::~TableView() = default;

// Setting the data source drops every cell, the selection and all measured heights through
// reloadData.
void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  reloadData();
}

// The delegate is also handed to ScrollView. Geometry is marked stale because the delegate answers
// height questions, but visible cells and measured heights are kept.
void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
  ScrollView::setDelegate(delegate);
  delegate_ = std::move(delegate);
  geometryValid_ = false;
  setNeedsLayout();
}

// Each height setter only marks the geometry stale. It is rebuilt lazily by the next geometry
// query or by layoutSubviews, and measured automatic heights survive.
void TableView::setRowHeight(double height) {
  rowHeight_ = height;
  geometryValid_ = false;
  setNeedsLayout();
}

void TableView::setEstimatedRowHeight(double height) {
  estimatedRowHeight_ = height;
  geometryValid_ = false;
  setNeedsLayout();
}

void TableView::setSectionHeaderHeight(double height) {
  sectionHeaderHeight_ = height;
  geometryValid_ = false;
  setNeedsLayout();
}

void TableView::setSectionFooterHeight(double height) {
  sectionFooterHeight_ = height;
  geometryValid_ = false;
  setNeedsLayout();
}

// Replacing the header view detaches the old one. The new view's height is read from its frame at
// the next rebuild.
void TableView::setTableHeaderView(std::shared_ptr<View> view) {
  if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = std::move(view);
  if (tableHeaderView_) addSubview(tableHeaderView_);
  geometryValid_ = false;
  setNeedsLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
  if (tableFooterView_) tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(view);
  if (tableFooterView_) addSubview(tableFooterView_);
  geometryValid_ = false;
  setNeedsLayout();
}

// Only visible cells are reconfigured now; cells shown later get the separator settings from
// configure in tile.
void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
  separatorStyle_ = style;
  for (auto& [path, cell] : visible_.cells) configure(*cell, path);
}

void TableView::setSeparatorColor(Color color) {
  separatorColor_ = color;
  for (auto& [path, cell] : visible_.cells) configure(*cell, path);
}

void TableView::setSeparatorInset(EdgeInsets inset) {
  separatorInset_ = inset;
  for (auto& [path, cell] : visible_.cells) configure(*cell, path);
}

// Registering an identifier again replaces its factory. Cells already waiting in the pool stay
// there.
void TableView::registerCellClass(const std::string& identifier, CellFactory factory) {
  factories_[identifier] = std::move(factory);
}

// Pooled cells are handed out most recently recycled first, and only they get prepareForReuse;
// freshly made cells do not. With no pooled cell and no factory, the result is nullptr.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
  auto waiting = pool_.find(identifier);
  if (waiting != pool_.end() && !waiting->second.empty()) {
    auto cell = std::move(waiting->second.back());
    waiting->second.pop_back();
    cell->prepareForReuse();
    return cell;
  }
  auto factory = factories_.find(identifier);
  if (factory == factories_.end()) return nullptr;
  auto cell = factory->second(identifier);
  PLATFORM_ASSERT(cell != nullptr, "The cell factory for \"" + identifier + "\" made no cell.");
  return cell;
}

// This variant asserts that a cell can be produced; the index path itself is not used.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier, IndexPath) {
  PLATFORM_ASSERT(factories_.count(identifier) || (pool_.count(identifier) && !pool_[identifier].empty()),
                  "unable to dequeue a cell with identifier \"" + identifier +
                      "\": register a cell class for the identifier first");
  return dequeueReusableCellWithIdentifier(identifier);
}

void TableView::reloadData() {
  // Walks a copy of the map, so callbacks made by recycle cannot invalidate the loop. The
  // selection and measured heights are discarded, and rows come back at the next layout.
  for (auto& [path, cell] : std::map(visible_.cells)) recycle(path, cell);
  visible_.cells.clear();
  for (auto& [section, view] : visible_.headers) view->removeFromSuperview();
  for (auto& [section, view] : visible_.footers) view->removeFromSuperview();
  visible_.headers.clear();
  visible_.footers.clear();
  selected_.clear();
  measured_.clear();
  geometryValid_ = false;
  setNeedsLayout();
}

// Counts come from the last geometry build, not from a fresh data source query, unless the
// geometry is stale.
int TableView::numberOfSections() {
  ensureGeometry();
  return static_cast<int>(geometry_->sections.size());
}

int TableView::numberOfRowsInSection(int section) {
  ensureGeometry();
  if (section < 0 || section >= numberOfSections()) return 0;
  return geometry_->sections[section].rows();
}

void TableView::ensureGeometry() {
  if (!geometryValid_) rebuildGeometry();
}

// The delegate's height overrides rowHeight_, and automatic is set when the value equals
// kTableViewAutomaticDimension. Fixed heights are clamped to at least 0. An automatic row uses its
// measured height, then the delegate's estimate, then estimatedRowHeight_, and finally 44 when
// that estimate is not positive. For example, with no measurement and estimatedRowHeight_ 0, the
// row gets 44.
double TableView::rowHeightFor(IndexPath path, bool& automatic) {
  auto delegate = delegate_.lock();
  std::optional<double> height = delegate ? delegate->heightForRowAtIndexPath(*this, path) : std::nullopt;
  double h = height.value_or(rowHeight_);
  automatic = h == kTableViewAutomaticDimension;
  if (!automatic) return std::max(0.0, h);
  if (auto known = measured_.find(path); known != measured_.end()) return known->second;
  std::optional<double> estimate = delegate ? delegate->estimatedHeightForRowAtIndexPath(*this, path) : std::nullopt;
  double e = estimate.value_or(estimatedRowHeight_);
  return e > 0 ? e : 44;
}

void TableView::rebuildGeometry() {
  // The geometry is marked valid before building, so a data source or delegate call that queries
  // the table does not rebuild recursively. Such a query sees the partly built geometry.
  geometryValid_ = true;
  Geometry& g = *geometry_;
  g.sections.clear();
  g.tableHeaderHeight = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
  g.tableFooterHeight = tableFooterView_ ? tableFooterView_->frame().height() : 0;
  auto source = dataSource_.lock();
  auto delegate = delegate_.lock();
  // Sections stack downward from under the table header: each section's header, then its rows,
  // then its footer, with the next section starting at the previous one's bottom.
  double y = g.tableHeaderHeight;
  int sections = source ? std::max(0, source->numberOfSectionsInTableView(*this)) : 0;
  for (int s = 0; s < sections; ++s) {
    Geometry::Section section;
    section.top = y;
    section.headerTitle = source->titleForHeaderInSection(*this, s);
    section.footerTitle = source->titleForFooterInSection(*this, s);
    // An explicit, non-automatic height wins, clamped at 0. Otherwise a titled header or footer
    // gets the standard height, and an untitled one gets 18 in grouped style or 0 in plain. For
    // example, a grouped section with no title and no delegate answer gets 18.
    auto sized = [&](std::optional<double> answer, bool titled, double standard) {
      if (answer && *answer != kTableViewAutomaticDimension) return std::max(0.0, *answer);
      if (titled) return standard;
      return style_ == TableViewStyle::Grouped ? kGroupedSectionGap : 0.0;
    };
    section.header = sized(delegate ? delegate->heightForHeaderInSection(*this, s) : std::nullopt,
                           section.headerTitle.has_value(), sectionHeaderHeight_);
    section.footer = sized(delegate ? delegate->heightForFooterInSection(*this, s) : std::nullopt,
                           section.footerTitle.has_value(), sectionFooterHeight_);
    // rowTops starts at the top of the row area just under the header and gains one entry per row.
    // sizesItself records, per row, whether tile must measure the cell.
    int rows = std::max(0, source->numberOfRowsInSection(*this, s));
    section.rowTops.reserve(rows + 1);
    double top = y + section.header;
    section.rowTops.push_back(top);
    section.sizesItself.reserve(rows);
    for (int r = 0; r < rows; ++r) {
      bool automatic = false;
      top += rowHeightFor({s, r}, automatic);
      section.rowTops.push_back(top);
      section.sizesItself.push_back(automatic);
    }
    y = section.bottom();
    g.sections.push_back(std::move(section));
  }
  // The content width uses the bounds at build time; layoutSubviews corrects it if the width later
  // differs.
  setContentSize({bounds().width(), g.height()});
}

// A section's rect spans its header, rows and footer. An out-of-range index gives Rect::zero.
Rect TableView::rectForSection(int section) {
  ensureGeometry();
  if (section < 0 || section >= static_cast<int>(geometry_->sections.size())) return Rect::zero();
  const auto& s = geometry_->sections[section];
  return {0, s.top, bounds().width(), s.bottom() - s.top};
}

// A row's height is the difference between consecutive tops. Any out-of-range section or row gives
// Rect::zero.
Rect TableView::rectForRowAtIndexPath(IndexPath path) {
  ensureGeometry();
  if (path.section < 0 || path.section >= static_cast<int>(geometry_->sections.size())) return Rect::zero();
  const auto& s = geometry_->sections[path.section];
  if (path.row < 0 || path.row >= s.rows()) return Rect::zero();
  return {0, s.rowTops[path.row], bounds().width(), s.rowTops[path.row + 1] - s.rowTops[path.row]};
}

Rect TableView::rectForHeaderInSection(int section) {
  ensureGeometry();
  if (section < 0 || section >= static_cast<int>(geometry_->sections.size())) return Rect::zero();
  const auto& s = geometry_->sections[section];
  return {0, s.top, bounds().width(), s.header};
}

Rect TableView::rectForFooterInSection(int section) {
  ensureGeometry();
  if (section < 0 || section >= static_cast<int>(geometry_->sections.size())) return Rect::zero();
  const auto& s = geometry_->sections[section];
  return {0, s.rowsBottom(), bounds().width(), s.footer};
}

// A null or empty rect, or one lying wholly left or right of the bounds, finds no rows. Only rows
// are returned; headers and footers are never included.
std::vector<IndexPath> TableView::indexPathsForRowsInRect(Rect rect) {
  ensureGeometry();
  std::vector<IndexPath> paths;
  if (rect.isNull() || rect.isEmpty()) return paths;
  double top = rect.minY(), bottom = rect.maxY();
  if (rect.maxX() <= 0 || rect.minX() >= bounds().width()) return paths;
  const auto& sections = geometry_->sections;
  // Sections are in order: skip those above the rect by their bottoms.
  auto first = std::upper_bound(sections.begin(), sections.end(), top,
                                [](double y, const Geometry::Section& s) { return y < s.rowsBottom(); });
  // The first section considered is the first whose rows end below top. The loop stops at the
  // first section whose rows start at or below bottom.
  for (auto it = first; it != sections.end() && it->rowTops.front() < bottom; ++it) {
    int s = static_cast<int>(it - sections.begin());
    if (it->rows() == 0) continue;
    auto [begin, end] = geometry_->rowsBetween(s, top, bottom);
    for (int r = begin; r < end; ++r) paths.push_back({s, r});
  }
  return paths;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) {
  // The probe rect is 1 point wide and 0.001 tall, so it is not empty, and its first hit is the
  // row whose span contains point.y. A point over a header or footer gives nullopt.
  auto paths = indexPathsForRowsInRect({point.x, point.y, 1, 0.001});
  if (paths.empty()) return {};
  return paths.front();
}

// This is a linear search over visible cells only, so an off-screen or recycled cell gives
// nullopt.
std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
  for (const auto& [path, shown] : visible_.cells)
    if (shown.get() == &cell) return path;
  return {};
}

// Only on-screen rows have cells here; an existing row that is off screen gives nullptr.
std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(IndexPath path) const {
  auto found = visible_.cells.find(path);
  return found == visible_.cells.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
  std::vector<std::shared_ptr<TableViewCell>> cells;
  for (const auto& [path, cell] : visible_.cells) cells.push_back(cell);
  return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
  std::vector<IndexPath> paths;
  for (const auto& [path, cell] : visible_.cells) paths.push_back(path);
  return paths;
}

std::shared_ptr<View> TableView::headerViewForSection(int section) const {
  auto found = visible_.headers.find(section);
  return found == visible_.headers.end() ? nullptr : found->second;
}

std::shared_ptr<View> TableView::footerViewForSection(int section) const {
  auto found = visible_.footers.find(section);
  return found == visible_.footers.end() ? nullptr : found->second;
}

// An out-of-range path gives Rect::zero and nothing scrolls. For Middle, a row spanning 200 to 244
// in a 600-point view with no insets gives y = 222 - 300 = -78, which is then clamped.
void TableView::scrollToRowAtIndexPath(IndexPath path, TableViewScrollPosition position, bool animated) {
  Rect row = rectForRowAtIndexPath(path);
  if (row.isEmpty() && row == Rect::zero()) return;
  double height = bounds().height();
  EdgeInsets inset = adjustedContentInset();
  double visible = height - inset.top - inset.bottom;
  double y = 0;
  switch (position) {
    case TableViewScrollPosition::None:
      scrollRectToVisible(row, animated);
      return;
    case TableViewScrollPosition::Top:
      y = row.minY() - inset.top;
      break;
    case TableViewScrollPosition::Middle:
      y = row.midY() - inset.top - visible / 2;
      break;
    case TableViewScrollPosition::Bottom:
      y = row.maxY() - inset.top - visible;
      break;
  }
  // Clamping keeps the requested offset within the scrollable range, so Top or Bottom positions
  // near the ends stop short.
  y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
  setContentOffset({contentOffset().x, y}, animated);
}

// Setting the same value does nothing. Only visible cells are told; makeCell gives later cells the
// current mode. The geometry is left untouched.
void TableView::setEditing(bool editing, bool animated) {
  if (editing == editing_) return;
  editing_ = editing;
  for (auto& [path, cell] : visible_.cells) cell->setEditing(editing, animated);
}

}  // namespace platform::ui
