// The kit's cell factory with its implicit binding.
#include "uikit/Tables/ZANTableCellFactory.h"

#include <typeinfo>

#include "platform/base/assert.h"
#include "uikit/ContentViews/ZANTextContentViewObject.h"
#include "uikit/Tables/ZANCardTableViewCell.h"

using platform::ui::TableCellClass;
using platform::ui::TableCellObject;

// dynamic_cast matches subclasses of the text content-view object too, so they are also sent to
// the card cell.
std::optional<TableCellClass> ZANImplicitCellClassForObject(const TableCellObject& object) {
  if (dynamic_cast<const ZANTextContentViewObject*>(&object)) return ZANCardTableViewCell::cellClass();
  return std::nullopt;
}

std::optional<TableCellClass> ZANTableCellFactory::cellClassFor(const TableCellObject& object) const {
  // The implicit binding is tried first, so it wins over the object's own cell class and the
  // factory's mapping.
  if (auto bound = ZANImplicitCellClassForObject(object)) return bound;
  return cellClassForObject(object);
}

std::shared_ptr<platform::ui::TableViewCell> ZANTableCellFactory::cellForTableView(
    platform::ui::TableView& tableView, const std::shared_ptr<TableCellObject>& object) const {
  if (!object) return nullptr;
  auto cellClass = cellClassFor(*object);
  if (!cellClass) return nullptr;
  // The reuse identifier is the class name. When the class asks for it, "/" and the object's
  // runtime type name are added, which gives each object type its own reuse pool.
  std::string identifier = cellClass->name;
  if (cellClass->appendObjectClassToReuseIdentifier) {
    const TableCellObject& cellObject = *object;
    // typeid on a reference to a polymorphic object yields its dynamic type, not TableCellObject.
    identifier += std::string("/") + typeid(cellObject).name();
  }
  // A new cell is made only when the pool for this identifier has none to hand out.
  auto cell = tableView.dequeueReusableCellWithIdentifier(identifier);
  if (!cell) {
    PLATFORM_ASSERT(static_cast<bool>(cellClass->make), "The cell class \"" + cellClass->name + "\" makes no cells.");
    cell = cellClass->make(identifier);
    PLATFORM_ASSERT(cell != nullptr, "The cell class \"" + cellClass->name + "\" made no cell.");
  }
  // Only cells that are kit table cells are given the object; the result of the update is ignored.
  // Any other cell is returned as dequeued or made.
  if (auto* kitCell = dynamic_cast<platform::ui::TableCell*>(cell.get())) kitCell->shouldUpdateCellWithObject(object);
  return cell;
}

double ZANTableCellFactory::tableViewHeightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                             platform::ui::IndexPath indexPath,
                                                             platform::ui::TableViewModel& model) const {
  auto object = model.objectAtIndexPath(indexPath);
  // A missing object, cell class or height function, or a height function that returns nothing,
  // all fall back to the table's row height.
  if (!object) return tableView.rowHeight();
  auto cellClass = cellClassFor(*object);
  if (cellClass && cellClass->heightForObject)
    if (auto height = cellClass->heightForObject(*object, indexPath, tableView)) return *height;
  return tableView.rowHeight();
}

std::shared_ptr<platform::ui::TableViewCell> ZANTableCellFactory::tableViewModel(
    platform::ui::TableViewModel&, platform::ui::TableView& tableView, platform::ui::IndexPath,
    const std::shared_ptr<TableCellObject>& object) {
  return cellForTableView(tableView, object);
}
