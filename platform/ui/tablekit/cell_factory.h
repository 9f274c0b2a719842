// The cell factory: makes and reuses the cell for a row object, from the object's cell class or
// from a class mapped to the object's class, and updates it with the object; gives a row's height
// from its object's cell class.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/tablekit/table_model.h"

namespace platform::ui {

class TableCellFactory : public TableViewModelDelegate {
 public:
  // A reused or new cell of the object's cell class, updated with the object; nothing when the
  // object names no cell class.
  static std::shared_ptr<TableViewCell> cellForTableView(TableView& tableView, IndexPath indexPath,
                                                         const std::shared_ptr<TableCellObject>& object);
  // The height the row's object's cell class gives, else the table's row height.
  static double tableViewHeightForRowAtIndexPath(TableView& tableView, IndexPath indexPath, TableViewModel& model);

  // Objects of class T (and its subclasses) that name no cell class get `cellClass`; later
  // mappings win.
  template <class T>
  void mapObjectClass(TableCellClass cellClass) {
    mappings_.push_back({[](const TableCellObject& o) { return dynamic_cast<const T*>(&o) != nullptr; },
                         std::move(cellClass)});
  }
  // The object's own class first, else the mapping; nothing when neither names one.
  std::optional<TableCellClass> cellClassForObject(const TableCellObject& object) const;

  std::shared_ptr<TableViewCell> tableViewModel(TableViewModel& model, TableView& tableView, IndexPath indexPath,
                                                const std::shared_ptr<TableCellObject>& object) override;

 private:
  static std::shared_ptr<TableViewCell> cellOfClass(TableView& tableView, const TableCellClass& cellClass,
                                                    const std::shared_ptr<TableCellObject>& object);
  struct Mapping {
    std::function<bool(const TableCellObject&)> matches;
    TableCellClass cellClass;
  };
  std::vector<Mapping> mappings_;
};

}  // namespace platform::ui
