// Sectioned table models: sections with header and footer titles holding row objects, serving as
// a table's data source. The model asks its delegate (usually the cell factory) for each row's
// cell. The mutable form adds, inserts, removes and moves objects and sections, answering the
// index paths and section indexes it changed so that the caller can tell the table.
//
// Main thread only. The model holds its objects strongly and its delegate weakly.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/table/table_view.h"
#include "platform/ui/tablekit/cell_objects.h"

namespace platform::ui {

class TableViewModel;

class TableViewModelDelegate {
 public:
  virtual ~TableViewModelDelegate() = default;
  virtual std::shared_ptr<TableViewCell> tableViewModel(TableViewModel& model, TableView& tableView,
                                                        IndexPath indexPath,
                                                        const std::shared_ptr<TableCellObject>& object) = 0;
};

class TableViewModel : public TableViewDataSource {
 public:
  // A section title (a string) starts a new section; objects are its rows. Objects before the
  // first title form an untitled first section.
  using Entry = std::variant<std::string, std::shared_ptr<TableCellObject>>;

  explicit TableViewModel(std::weak_ptr<TableViewModelDelegate> delegate = {});
  TableViewModel(const std::vector<Entry>& sectionedArray, std::weak_ptr<TableViewModelDelegate> delegate);
  // One untitled section of these rows.
  explicit TableViewModel(const std::vector<std::shared_ptr<TableCellObject>>& list,
                          std::weak_ptr<TableViewModelDelegate> delegate = {});

  std::weak_ptr<TableViewModelDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<TableViewModelDelegate> delegate) { delegate_ = std::move(delegate); }

  // Nothing outside the model.
  std::shared_ptr<TableCellObject> objectAtIndexPath(IndexPath indexPath) const;
  std::optional<IndexPath> indexPathForObject(const TableCellObject& object) const;
  void setFooterTitle(int section, std::optional<std::string> title);

  // The data source.
  int numberOfSectionsInTableView(TableView& tableView) override;
  int numberOfRowsInSection(TableView& tableView, int section) override;
  // The delegate's cell; without a delegate (or an answer) a plain cell that says so is a
  // programming error, as a data source that gives no cell.
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, IndexPath indexPath) override;
  std::optional<std::string> titleForHeaderInSection(TableView& tableView, int section) override;
  std::optional<std::string> titleForFooterInSection(TableView& tableView, int section) override;

 protected:
  struct Section {
    std::optional<std::string> headerTitle, footerTitle;
    std::vector<std::shared_ptr<TableCellObject>> rows;
  };
  std::vector<Section> sections_;

 private:
  std::weak_ptr<TableViewModelDelegate> delegate_;
};

class MutableTableViewModel : public TableViewModel {
 public:
  using TableViewModel::TableViewModel;

  // To the last section (a new untitled one when there is none); the index paths added.
  std::vector<IndexPath> addObject(std::shared_ptr<TableCellObject> object);
  std::vector<IndexPath> addObjects(const std::vector<std::shared_ptr<TableCellObject>>& objects);
  // Nothing when the section does not exist.
  std::vector<IndexPath> addObjectToSection(std::shared_ptr<TableCellObject> object, int section);
  // Nothing when the place is outside the model (a row up to the section's count is inside).
  std::vector<IndexPath> insertObject(std::shared_ptr<TableCellObject> object, int row, int section);
  std::vector<IndexPath> removeObjectAtIndexPath(IndexPath indexPath);
  std::set<int> addSectionWithTitle(std::optional<std::string> title);
  std::set<int> insertSectionWithTitle(std::optional<std::string> title, int index);
  std::set<int> removeSectionAtIndex(int index);
  // Moves a row's object; false (nothing moved) when either place is outside the model.
  bool moveObject(IndexPath from, IndexPath to);

  // Rows can be edited and moved; a committed deletion removes the object and the row.
  bool canEditRowAtIndexPath(TableView& tableView, IndexPath indexPath) override;
  void commitEditingStyle(TableView& tableView, TableViewCellEditingStyle style, IndexPath indexPath) override;
  bool canMoveRowAtIndexPath(TableView& tableView, IndexPath indexPath) override;
  void moveRowAtIndexPath(TableView& tableView, IndexPath from, IndexPath to) override;
};

}  // namespace platform::ui
