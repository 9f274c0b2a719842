// Table views: a vertically scrolling list of sections of rows, each row a cell, with section
// headers and footers, in the plain style (headers float at the top while their section shows) or
// the grouped style. Only the cells of the visible rows exist; a cell that scrolls away waits in a
// pool for reuse by its identifier.
//
// Main thread only. The data source and the delegate are held weakly. The table owns its cells.
// Row counts are read from the data source on reloadData() and after each batch update; between
// them the table keeps its own counts, and a batch update must account for every change of the
// data source (or it is refused: see update_items.h).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/scroll/scroll_view.h"
#include "platform/ui/table/index_path.h"
#include "platform/ui/table/table_view_cell.h"
#include "platform/ui/table/update_items.h"

namespace platform::ui {

class TableView;
class TableViewHeaderFooterView;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic = 100 };
enum class TableViewCellSeparatorStyle { None, SingleLine };

// A row or section height that the table works out itself (from the cell's or the header's size).
inline constexpr double kTableViewAutomaticDimension = -1;

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int numberOfSectionsInTableView(TableView& tableView);  // 1 when not overridden
  virtual int numberOfRowsInSection(TableView& tableView, int section) = 0;
  // Must give a cell; dequeue one from the table to reuse cells.
  virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, IndexPath indexPath) = 0;
  virtual std::optional<std::string> titleForHeaderInSection(TableView& tableView, int section);
  virtual std::optional<std::string> titleForFooterInSection(TableView& tableView, int section);
  virtual bool canEditRowAtIndexPath(TableView& tableView, IndexPath indexPath);  // true
  virtual void commitEditingStyle(TableView& tableView, TableViewCellEditingStyle style, IndexPath indexPath);
  virtual bool canMoveRowAtIndexPath(TableView& tableView, IndexPath indexPath);  // false
  // The user moved a row (the table already shows it there): the data source follows.
  virtual void moveRowAtIndexPath(TableView& tableView, IndexPath from, IndexPath to);
};

// Optional answers are std::optional: nothing means "not answered", and the table's own value holds.
class TableViewDelegate : public ScrollViewDelegate {
 public:
  virtual std::optional<double> heightForRowAtIndexPath(TableView& tableView, IndexPath indexPath);
  virtual std::optional<double> estimatedHeightForRowAtIndexPath(TableView& tableView, IndexPath indexPath);
  virtual std::optional<double> heightForHeaderInSection(TableView& tableView, int section);
  virtual std::optional<double> heightForFooterInSection(TableView& tableView, int section);
  virtual std::shared_ptr<View> viewForHeaderInSection(TableView& tableView, int section);
  virtual std::shared_ptr<View> viewForFooterInSection(TableView& tableView, int section);
  virtual void willDisplayCell(TableView& tableView, TableViewCell& cell, IndexPath indexPath);
  virtual void didEndDisplayingCell(TableView& tableView, TableViewCell& cell, IndexPath indexPath);
  virtual bool shouldHighlightRowAtIndexPath(TableView& tableView, IndexPath indexPath);  // true
  // The row to select instead (the same one when not overridden), or nothing to select none.
  virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView& tableView, IndexPath indexPath);
  virtual void didSelectRowAtIndexPath(TableView& tableView, IndexPath indexPath);
  virtual std::optional<IndexPath> willDeselectRowAtIndexPath(TableView& tableView, IndexPath indexPath);
  virtual void didDeselectRowAtIndexPath(TableView& tableView, IndexPath indexPath);
  virtual void accessoryButtonTappedForRowWithIndexPath(TableView& tableView, IndexPath indexPath);
  virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView& tableView, IndexPath indexPath);
};

class TableView : public ScrollView {
 public:
  explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain);
  ~TableView() override;

  TableViewStyle style() const { return style_; }

  std::weak_ptr<TableViewDataSource> dataSource() const { return dataSource_; }
  void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
  std::weak_ptr<TableViewDelegate> delegate() const { return delegate_; }
  // Also the scroll view's delegate.
  void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

  // --- Heights -------------------------------------------------------------------------------
  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height);
  double estimatedRowHeight() const { return estimatedRowHeight_; }
  void setEstimatedRowHeight(double height);
  double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double height);
  double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double height);

  // --- Table header, footer, separators ------------------------------------------------------
  const std::shared_ptr<View>& tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(std::shared_ptr<View> view);
  const std::shared_ptr<View>& tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(std::shared_ptr<View> view);
  TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewCellSeparatorStyle style);
  Color separatorColor() const { return separatorColor_; }
  void setSeparatorColor(Color color);
  // The default inset of the cells' separators.
  EdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(EdgeInsets inset);

  // --- Cells and reuse -----------------------------------------------------------------------
  using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& reuseIdentifier)>;
  // Cells of `identifier` are made by `factory` when the pool has none; nothing unregisters.
  void registerCellClass(const std::string& identifier, CellFactory factory);
  // A waiting cell of that identifier (prepared for reuse), else nothing.
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
  // A waiting cell, else a new one from the registered factory; an identifier never registered is
  // a programming error.
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier,
                                                                   IndexPath indexPath);

  // --- Data ----------------------------------------------------------------------------------
  // Forgets the counts, cells and selection, and asks the data source again on the next layout.
  void reloadData();
  int numberOfSections();
  int numberOfRowsInSection(int section);

  // --- Geometry (content coordinates) --------------------------------------------------------
  Rect rectForSection(int section);
  Rect rectForRowAtIndexPath(IndexPath indexPath);
  Rect rectForHeaderInSection(int section);
  Rect rectForFooterInSection(int section);
  std::optional<IndexPath> indexPathForRowAtPoint(Point point);
  std::vector<IndexPath> indexPathsForRowsInRect(Rect rect);
  // The row of a visible cell.
  std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
  // The visible cell of a row, if it shows.
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(IndexPath indexPath) const;
  std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
  std::vector<IndexPath> indexPathsForVisibleRows() const;
  // The header or footer view shown for a section, if it shows.
  std::shared_ptr<View> headerViewForSection(int section) const;
  std::shared_ptr<View> footerViewForSection(int section) const;
  void scrollToRowAtIndexPath(IndexPath indexPath, TableViewScrollPosition position, bool animated);

  // --- Selection -----------------------------------------------------------------------------
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
  bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
  void setAllowsSelectionDuringEditing(bool allows) { allowsSelectionDuringEditing_ = allows; }
  bool allowsMultipleSelectionDuringEditing() const { return allowsMultipleSelectionDuringEditing_; }
  void setAllowsMultipleSelectionDuringEditing(bool allows) { allowsMultipleSelectionDuringEditing_ = allows; }
  std::optional<IndexPath> indexPathForSelectedRow() const;
  std::vector<IndexPath> indexPathsForSelectedRows() const;
  // Selects without asking or telling the delegate (as the platform's programmatic selection);
  // without multiple selection the previous row is deselected. Nothing deselects all.
  void selectRowAtIndexPath(std::optional<IndexPath> indexPath, bool animated, TableViewScrollPosition position);
  void deselectRowAtIndexPath(IndexPath indexPath, bool animated);
  // What a tap on a row does: highlight, the delegate's will-select (or will-deselect, for a
  // selected row of a multiple selection), the change, and its did-select or did-deselect.
  void tapRowAtIndexPath(IndexPath indexPath);

  // --- Editing -------------------------------------------------------------------------------
  bool isEditing() const { return editing_; }
  void setEditing(bool editing, bool animated);

  // --- Updates -------------------------------------------------------------------------------
  // Changes between beginUpdates and endUpdates are checked and applied together at the outermost
  // endUpdates; outside them each call is an update of its own. Changed rows move to their new
  // places, animated when the animation is not None.
  void beginUpdates();
  void endUpdates();
  void performBatchUpdates(const std::function<void()>& updates, const std::function<void(bool finished)>& completion);
  void insertSections(const std::set<int>& sections, TableViewRowAnimation animation);
  void deleteSections(const std::set<int>& sections, TableViewRowAnimation animation);
  void reloadSections(const std::set<int>& sections, TableViewRowAnimation animation);
  void moveSection(int section, int newSection);
  void insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
  void deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
  void reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
  void moveRowAtIndexPath(IndexPath indexPath, IndexPath newIndexPath);

  void layoutSubviews() override;

  // A touch that comes down on a row and lifts on it taps the row (tapRowAtIndexPath); a touch
  // taken by scrolling is cancelled and selects nothing.
  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;

 protected:
  void contentOffsetDidChange() override;

 private:
  struct Geometry;
  struct Visible {
    std::map<IndexPath, std::shared_ptr<TableViewCell>> cells;
    std::map<int, std::shared_ptr<View>> headers, footers;
  };

  void ensureGeometry();
  void rebuildGeometry();
  // The row's height for the geometry; `automatic` tells whether it is measured from the cell.
  double rowHeightFor(IndexPath path, bool& automatic);
  // Whether the row's height is automatic, measured from its cell (the delegate asked now); and
  // that measurement.
  bool sizesItself(IndexPath path);
  // sizesItself as the geometry recorded it when it was built (the delegate is not asked again);
  // the delegate for a row the geometry does not hold.
  bool recordedAsSizingItself(IndexPath path);
  double measure(TableViewCell& cell);
  void tile();
  void tileSupplementary(bool headers, Rect visible);
  void recycle(IndexPath path, const std::shared_ptr<TableViewCell>& cell);
  std::shared_ptr<TableViewCell> makeCell(IndexPath path);
  void configure(TableViewCell& cell, IndexPath path);
  std::shared_ptr<View> makeSupplementary(bool header, int section);
  void applyUpdate(const UpdateBatch& batch, TableViewRowAnimation animation);
  void recordUpdate(const std::function<void(UpdateBatch&)>& change, TableViewRowAnimation animation);
  bool multipleSelectionNow() const;

  TableViewStyle style_;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> delegate_;
  double rowHeight_ = 44;
  double estimatedRowHeight_ = 0;
  double sectionHeaderHeight_;
  double sectionFooterHeight_;
  std::shared_ptr<View> tableHeaderView_, tableFooterView_;
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
  Color separatorColor_ = Color::rgba(0.78, 0.78, 0.8);
  EdgeInsets separatorInset_{0, 15, 0, 0};

  std::map<std::string, CellFactory> factories_;
  std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> pool_;
  std::unique_ptr<Geometry> geometry_;
  bool geometryValid_ = false;
  // Rows whose automatic height was measured from their cell.
  std::map<IndexPath, double> measured_;
  Visible visible_;
  std::set<IndexPath> selected_;

  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;
  bool allowsSelectionDuringEditing_ = false;
  bool allowsMultipleSelectionDuringEditing_ = false;
  bool editing_ = false;

  int updateDepth_ = 0;
  UpdateBatch pendingUpdate_;
  TableViewRowAnimation pendingAnimation_ = TableViewRowAnimation::None;
  std::optional<IndexPath> touchedRow_;  // highlighted under a finger
};

}  // namespace platform::ui
