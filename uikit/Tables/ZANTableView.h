// The table view of the kit's table screens. A card row's background depends on its place in its
// section, so inserting, deleting or moving rows changes how the neighbouring rows must look: the
// table re-runs its delegate's will-display step on the visible rows of each section that changed,
// refreshes the cards of the section headers it holds, and reloads the visible rows a quarter
// second after a move. Changes inside beginUpdates/endUpdates are collected and applied once at the
// outermost end. The table also holds the section header views its controller builds, by section;
// the register moves with inserted and deleted sections, so a header is never served for another
// section.
//
// The platform table's update operations are not virtual: these are called on a ZANTableView (the
// controller and the model do). Main thread only.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "platform/ui/table/table_view.h"

class ZANTableCellStyle;

// The delay of the reload of the visible rows after a row move, in seconds.
inline constexpr double kZANMutationTypeMoveReloadDelay = 0.25;

class ZANTableView : public platform::ui::TableView {
 public:
  using TableView::TableView;

  // The style whose header backgrounds this table refreshes; set by the controller.
  const std::shared_ptr<ZANTableCellStyle>& cellStyle() const { return cellStyle_; }
  void setCellStyle(std::shared_ptr<ZANTableCellStyle> style) { cellStyle_ = std::move(style); }

  // Each calls the platform table first (the deletion and the reload after their own step).
  void beginUpdates();
  void endUpdates();
  void insertSections(const std::set<int>& sections, platform::ui::TableViewRowAnimation animation);
  void deleteSections(const std::set<int>& sections, platform::ui::TableViewRowAnimation animation);
  void insertRowsAtIndexPaths(const std::vector<platform::ui::IndexPath>& paths,
                              platform::ui::TableViewRowAnimation animation);
  void deleteRowsAtIndexPaths(const std::vector<platform::ui::IndexPath>& paths,
                              platform::ui::TableViewRowAnimation animation);
  void moveRowAtIndexPath(platform::ui::IndexPath indexPath, platform::ui::IndexPath newIndexPath);
  // Drops every registered header view, then reloads.
  void reloadData();
  // A row the user moved (the table already shows it there): the reload of the visible rows
  // follows, as for a move made in code.
  void rowWasMovedByUser();

  // While editing, the system's edit-control gobbler asks all visible cells to lay out again.
  bool gestureRecognizerShouldBegin(platform::ui::GestureRecognizer& recognizer) override;

  void redrawVisibleCellsInSectionsForIndexPaths(const std::vector<platform::ui::IndexPath>& paths);
  // Will-display again for each visible cell of the sections, then the header cards.
  void redrawVisibleCellsInSections(const std::set<int>& sections);
  // The card of each registered header of the sections, when a cell style is set.
  void redrawHeaderViewsForSections(const std::set<int>& sections);
  // After kZANMutationTypeMoveReloadDelay on the main queue: reloads the rows visible then.
  void reloadVisibleCells();

  // The registered header view of the section; nothing for none or past the register.
  std::shared_ptr<platform::ui::View> zan_headerViewForSection(int section) const;
  void registerHeaderView(std::shared_ptr<platform::ui::View> view, int section);

  std::int64_t nestedBlockUpdateCount() const { return nestedBlockUpdateCount_; }

 private:
  bool dataSourceIsKitModel() const;

  std::shared_ptr<ZANTableCellStyle> cellStyle_;
  std::vector<std::shared_ptr<platform::ui::View>> sectionHeaderViews_;  // nullptr: no view registered
  std::int64_t nestedBlockUpdateCount_ = 0;
  bool shouldRedrawVisibleCells_ = false;
  bool shouldReloadVisibleCells_ = false;
};
