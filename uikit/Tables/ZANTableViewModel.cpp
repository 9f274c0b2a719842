// The kit's mutable table model.
#include "uikit/Tables/ZANTableViewModel.h"

#include "uikit/Tables/ZANTableView.h"

void ZANTableViewModel::moveRowAtIndexPath(platform::ui::TableView& tableView, platform::ui::IndexPath from,
                                           platform::ui::IndexPath to) {
  MutableTableViewModel::moveRowAtIndexPath(tableView, from, to);
  // The table already shows the row at its new place: only the refresh of the cards follows.
  if (auto* table = dynamic_cast<ZANTableView*>(&tableView)) table->rowWasMovedByUser();
}
