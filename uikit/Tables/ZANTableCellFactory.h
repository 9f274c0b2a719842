// The cell factory of the kit's tables: the table-model kit's factory with the kit's implicit
// binding in front of it. Text content-view objects (and their subclasses, such as section header
// objects) are shown by the card cell, so that they can go straight into a table model; every
// other object gets the cell its own class or the factory's mapping names.
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/tablekit/cell_factory.h"

// The card cell for text content-view objects; nothing for any other object.
std::optional<platform::ui::TableCellClass> ZANImplicitCellClassForObject(const platform::ui::TableCellObject& object);

class ZANTableCellFactory : public platform::ui::TableCellFactory {
 public:
  // The binding's class, else the object's own or the mapping's; nothing when none names one.
  std::optional<platform::ui::TableCellClass> cellClassFor(const platform::ui::TableCellObject& object) const;

  // A reused or new cell of that class updated with the object; nothing for an object without a
  // cell class.
  std::shared_ptr<platform::ui::TableViewCell> cellForTableView(platform::ui::TableView& tableView,
                                                                const std::shared_ptr<platform::ui::TableCellObject>& object) const;
  // The height the row object's cell class gives, else the table's row height.
  double tableViewHeightForRowAtIndexPath(platform::ui::TableView& tableView, platform::ui::IndexPath indexPath,
                                          platform::ui::TableViewModel& model) const;

  std::shared_ptr<platform::ui::TableViewCell> tableViewModel(
      platform::ui::TableViewModel& model, platform::ui::TableView& tableView, platform::ui::IndexPath indexPath,
      const std::shared_ptr<platform::ui::TableCellObject>& object) override;
};
