// The cell factory.
#include "platform/ui/tablekit/cell_factory.h"

#include <typeinfo>

#include "platform/base/assert.h"

namespace platform::ui {

std::shared_ptr<TableViewCell> TableCellFactory::cellOfClass(TableView& tableView, const TableCellClass& cellClass,
                                                             const std::shared_ptr<TableCellObject>& object) {
  // The reuse identifier is the cell class's name. When the class asks for it, "/" and the
  // object's dynamic type name are added, so each object class gets its own pool. This path
  // dereferences `object`, so it must not be null.
  std::string identifier = cellClass.name;
  if (cellClass.appendObjectClassToReuseIdentifier) {
    const TableCellObject& cellObject = *object;
    identifier += std::string("/") + typeid(cellObject).name();
  }
  // A new cell is made only when the pool has none. The asserts require the class to have a maker
  // and the maker to return a cell.
  auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
  if (!cell) {
    PLATFORM_ASSERT(static_cast<bool>(cellClass.make), "The cell class \"" + cellClass.name + "\" makes no cells.");
    cell = cellClass.make(identifier);
    PLATFORM_ASSERT(cell != nullptr, "The cell class \"" + cellClass.name + "\" made no cell.");
  }
  // Only cells that adopt TableCell are updated with the object; other cells come back as they
  // were dequeued or made.
  if (auto* kitCell = dynamic_cast<TableCell*>(cell.get())) kitCell->shouldUpdateCellWithObject(object);
  return cell;
}

std::shared_ptr<TableViewCell> TableCellFactory::cellForTableView(TableView& tableView, IndexPath,
                                                                  const std::shared_ptr<TableCellObject>& object) {
  if (!object) return nullptr;
  // This static path uses only the object's own cell class, never a factory's mappings.
  auto cellClass = object->cellClass();
  return cellClass ? cellOfClass(tableView, *cellClass, object) : nullptr;
}

double TableCellFactory::tableViewHeightForRowAtIndexPath(TableView& tableView, IndexPath indexPath,
                                                          TableViewModel& model) {
  auto object = model.objectAtIndexPath(indexPath);
  std::optional<TableCellClass> cellClass;
  if (object) cellClass = object->cellClass();
  // When the model's delegate is a TableCellFactory, its lookup (own class, then mappings)
  // replaces the object's class. That way, mapped classes give heights too.
  if (auto factory = std::dynamic_pointer_cast<TableCellFactory>(model.delegate().lock()); factory && object)
    cellClass = factory->cellClassForObject(*object);
  // A class with no heightForObject, or one whose answer is empty, falls back to the table's
  // rowHeight.
  if (cellClass && cellClass->heightForObject)
    if (auto height = cellClass->heightForObject(*object, indexPath, tableView)) return *height;
  return tableView.rowHeight();
}

std::optional<TableCellClass> TableCellFactory::cellClassForObject(const TableCellObject& object) const {
  if (auto own = object.cellClass()) return own;
  // Mappings are searched newest first, so the last one that matches wins.
  for (auto it = mappings_.rbegin(); it != mappings_.rend(); ++it)
    if (it->matches(object)) return it->cellClass;
  return std::nullopt;
}

std::shared_ptr<TableViewCell> TableCellFactory::tableViewModel(TableViewModel&, TableView& tableView, IndexPath,
                                                                const std::shared_ptr<TableCellObject>& object) {
  if (!object) return nullptr;
  auto cellClass = cellClassForObject(*object);
  return cellClass ? cellOfClass(tableView, *cellClass, object) : nullptr;
}

}  // namespace platform::ui
