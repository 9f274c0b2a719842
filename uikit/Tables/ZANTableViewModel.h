// The kit's mutable table model: the table-model kit's mutable sectioned model whose row moves
// also reach a ZANTableView, which then refreshes the card backgrounds of the visible rows.
//
// Main thread only.
#pragma once

#include "platform/ui/tablekit/table_model.h"

class ZANTableViewModel : public platform::ui::MutableTableViewModel {
 public:
  using MutableTableViewModel::MutableTableViewModel;

  // The kit model's move of the row's object, then the table hears of it.
  void moveRowAtIndexPath(platform::ui::TableView& tableView, platform::ui::IndexPath from,
                          platform::ui::IndexPath to) override;
};
