// The kit's table view: redraws after row changes, the delayed reload after moves and the header
// register.
#include "uikit/Tables/ZANTableView.h"

#include <algorithm>
#include <string>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/ui/gesture/gesture_recognizer.h"
#include "uikit/Tables/ZANTableCellStyle.h"
#include "uikit/Tables/ZANTableViewModel.h"

using platform::ui::IndexPath;
using platform::ui::TableView;
using platform::ui::TableViewRowAnimation;

// The batching and redraw steps below run only when the data source is a ZANTableViewModel. A data
// source that has already gone locks to nothing, so it counts as not the kit's model.
bool ZANTableView::dataSourceIsKitModel() const {
  return std::dynamic_pointer_cast<ZANTableViewModel>(dataSource().lock()) != nullptr;
}

// The platform table starts its block first. Only the kit's model is counted, so for any other
// data source endUpdates returns before it touches the flags.
void ZANTableView::beginUpdates() {
  TableView::beginUpdates();
  if (dataSourceIsKitModel()) ++nestedBlockUpdateCount_;
}

// The platform table commits first, and only the end that brings the count back to 0 applies the
// collected work. Example: begin, begin, insert rows, end (count 1, returns), end (count 0)
// redraws all sections once.
void ZANTableView::endUpdates() {
  TableView::endUpdates();
  // The zero check keeps an unmatched end from driving the count below zero.
  if (!dataSourceIsKitModel() || nestedBlockUpdateCount_ == 0) return;
  if (--nestedBlockUpdateCount_ > 0) return;
  // The reload is only scheduled here; it runs kZANMutationTypeMoveReloadDelay later.
  if (shouldReloadVisibleCells_) reloadVisibleCells();
  if (shouldRedrawVisibleCells_) {
    std::set<int> all;
    // All sections are redrawn, not only the changed ones, because the collected flag does not
    // record which sections changed.
    for (int section = 0; section < numberOfSections(); ++section) all.insert(section);
    redrawVisibleCellsInSections(all);
  }
  // Both flags are cleared after both steps, so the next outermost block starts fresh.
  shouldRedrawVisibleCells_ = shouldReloadVisibleCells_ = false;
}

void ZANTableView::insertSections(const std::set<int>& sections, TableViewRowAnimation animation) {
  // The register is adjusted after the platform insert. An index past the register's end adds
  // nothing. Example: a register of 3 and inserting {1, 5}: section 1 adds an empty slot (size 4),
  // and 5 is skipped.
  TableView::insertSections(sections, animation);
  // Empty places for the new sections, from the lowest up, so later headers move with their sections.
  for (int section : sections)
    if (section >= 0 && static_cast<std::size_t>(section) <= sectionHeaderViews_.size())
      sectionHeaderViews_.insert(sectionHeaderViews_.begin() + section, nullptr);
  // Outside a block the new sections redraw at once; inside one only the flag is set, and
  // endUpdates redraws every section.
  if (nestedBlockUpdateCount_ == 0 && dataSourceIsKitModel()) redrawVisibleCellsInSections(sections);
  else if (nestedBlockUpdateCount_ > 0) shouldRedrawVisibleCells_ = true;
}

void ZANTableView::deleteSections(const std::set<int>& sections, TableViewRowAnimation animation) {
  // Erases from the highest section down, so earlier erases don't shift the indices still to come.
  // Example: [A,B,C,D] deleting {1,3} gives [A,C]; going upwards would erase B, then skip 3 as out
  // of range, leaving [A,C,D].
  for (auto it = sections.rbegin(); it != sections.rend(); ++it)
    if (*it >= 0 && static_cast<std::size_t>(*it) < sectionHeaderViews_.size())
      sectionHeaderViews_.erase(sectionHeaderViews_.begin() + *it);
  TableView::deleteSections(sections, animation);
}

void ZANTableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
  TableView::insertRowsAtIndexPaths(paths, animation);
  // Only the sections of the given paths are redrawn, each once.
  if (nestedBlockUpdateCount_ == 0 && dataSourceIsKitModel()) redrawVisibleCellsInSectionsForIndexPaths(paths);
  else if (nestedBlockUpdateCount_ > 0) shouldRedrawVisibleCells_ = true;
}

void ZANTableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
  TableView::deleteRowsAtIndexPaths(paths, animation);
  if (nestedBlockUpdateCount_ == 0 && dataSourceIsKitModel()) redrawVisibleCellsInSectionsForIndexPaths(paths);
  else if (nestedBlockUpdateCount_ > 0) shouldRedrawVisibleCells_ = true;
}

void ZANTableView::moveRowAtIndexPath(IndexPath indexPath, IndexPath newIndexPath) {
  TableView::moveRowAtIndexPath(indexPath, newIndexPath);
  // A move made in code takes the same path as a user's move: an immediate or collected delayed
  // reload.
  rowWasMovedByUser();
}

void ZANTableView::rowWasMovedByUser() {
  // Inside a block the reload waits for the outermost endUpdates, which schedules it.
  if (nestedBlockUpdateCount_ == 0 && dataSourceIsKitModel()) reloadVisibleCells();
  else if (nestedBlockUpdateCount_ > 0) shouldReloadVisibleCells_ = true;
}

void ZANTableView::reloadData() {
  // Cleared before the reload, so no header stays registered for a section the reloaded data may
  // no longer have.
  sectionHeaderViews_.clear();
  TableView::reloadData();
}

bool ZANTableView::gestureRecognizerShouldBegin(platform::ui::GestureRecognizer& recognizer) {
  // The platform answer is returned unchanged; this override only adds the layout side effect.
  const bool answer = TableView::gestureRecognizerShouldBegin(recognizer);
  if (isEditing()) {
    const std::string name = typeid(recognizer).name();
    // Matched by a substring of the runtime type name, which is implementation-defined text, so
    // any recogniser type whose name contains it qualifies.
    if (name.find("GobblerGestureRecognizer") != std::string::npos)
      for (const auto& cell : visibleCells()) cell->setNeedsLayout();
  }
  return answer;
}

void ZANTableView::redrawVisibleCellsInSectionsForIndexPaths(const std::vector<IndexPath>& paths) {
  std::set<int> sections;
  // Collapses the paths to sections so each redraws once. Example: rows (0,1), (0,3) and (2,0)
  // redraw sections 0 and 2.
  for (const auto& path : paths) sections.insert(path.section);
  redrawVisibleCellsInSections(sections);
}

void ZANTableView::redrawVisibleCellsInSections(const std::set<int>& sections) {
  // The delegate is locked once. Without one, the cells still get a layout pass but no
  // will-display step.
  auto delegate = this->delegate().lock();
  for (const auto& cell : visibleCells()) {
    auto path = indexPathForCell(*cell);
    // Cells the table cannot place, and cells outside the given sections, are skipped.
    if (!path || !sections.contains(path->section)) continue;
    // Re-running will-display lets the delegate restyle the cell for its new place in the section;
    // setNeedsLayout re-lays it out on the next pass.
    if (delegate) delegate->willDisplayCell(*this, *cell, *path);
    cell->setNeedsLayout();
  }
  redrawHeaderViewsForSections(sections);
}

void ZANTableView::redrawHeaderViewsForSections(const std::set<int>& sections) {
  // Without a cell style nothing is refreshed, since the style draws the header cards.
  if (!cellStyle_) return;
  for (int section : sections)
    if (auto header = zan_headerViewForSection(section))
      cellStyle_->tableViewUpdateBackgroundForHeaderView(*this, *header, section);
}

void ZANTableView::reloadVisibleCells() {
  // The table is captured strongly, so it lives until the delayed block runs even if its owner
  // drops it.
  auto self = std::static_pointer_cast<ZANTableView>(shared_from_this());  // held until the reload
  platform::DispatchQueue::main()->asyncAfter(kZANMutationTypeMoveReloadDelay, [self] {
    // The visible rows are read when the block runs, not when it is scheduled, so rows scrolled
    // into view in the meantime are included.
    std::vector<IndexPath> paths = self->indexPathsForVisibleRows();
    std::sort(paths.begin(), paths.end());
    // Sorted and deduplicated so each row is reloaded once.
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    self->reloadRowsAtIndexPaths(paths, TableViewRowAnimation::None);
  });
}

std::shared_ptr<platform::ui::View> ZANTableView::zan_headerViewForSection(int section) const {
  // A negative section or one past the register gives nullptr, the same as an empty slot.
  if (section < 0 || static_cast<std::size_t>(section) >= sectionHeaderViews_.size()) return nullptr;
  return sectionHeaderViews_[static_cast<std::size_t>(section)];
}

void ZANTableView::registerHeaderView(std::shared_ptr<platform::ui::View> view, int section) {
  if (section < 0) return;
  // Grows the register with empty slots up to the section. Example: size 1, section 3 resizes to
  // 4, and slots 1 and 2 stay empty. A later view for the same section replaces the earlier one.
  if (sectionHeaderViews_.size() <= static_cast<std::size_t>(section))
    sectionHeaderViews_.resize(static_cast<std::size_t>(section) + 1);
  sectionHeaderViews_[static_cast<std::size_t>(section)] = std::move(view);
}
