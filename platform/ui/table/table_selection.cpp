// Selecting the rows of a table, by the program or by a tap.
#include <algorithm>
#include <utility>

#include "platform/ui/table/internal/table_geometry.h"
#include "platform/ui/table/table_view.h"
#include "platform/ui/touch/touch.h"

namespace platform::ui {

// In editing mode allowsMultipleSelectionDuringEditing_ decides whether more than one row may be
// selected; otherwise allowsMultipleSelection_ decides.
bool TableView::multipleSelectionNow() const {
  return editing_ ? allowsMultipleSelectionDuringEditing_ : allowsMultipleSelection_;
}

// Gives the first path in selected_'s set order, which is not necessarily the row selected first,
// or nullopt when nothing is selected.
std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  if (selected_.empty()) return {};
  return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const { return {selected_.begin(), selected_.end()}; }

// A null path clears the whole selection. The loop walks a copy of selected_ because
// deselectRowAtIndexPath erases from it.
void TableView::selectRowAtIndexPath(std::optional<IndexPath> path, bool animated, TableViewScrollPosition position) {
  if (!path) {
    for (IndexPath old : std::set(selected_)) deselectRowAtIndexPath(old, animated);
    return;
  }
  // Paths outside the current geometry are ignored without error. numberOfSections builds the
  // geometry first if it is stale.
  if (path->section < 0 || path->section >= numberOfSections() || path->row < 0 ||
      path->row >= numberOfRowsInSection(path->section))
    return;
  // With single selection, every other row is dropped first, so re-selecting the current row
  // leaves it selected. Selecting from code never calls the delegate's will/did methods.
  if (!multipleSelectionNow())
    for (IndexPath old : std::set(selected_))
      if (old != *path) deselectRowAtIndexPath(old, animated);
  selected_.insert(*path);
  // Only an on-screen cell is told directly; an off-screen row picks up its state from selected_
  // when makeCell creates its cell.
  if (auto cell = cellForRowAtIndexPath(*path)) cell->setSelected(true, animated);
  // Here None means no scrolling at all, whereas scrollToRowAtIndexPath treats None as a minimal
  // scroll.
  if (position != TableViewScrollPosition::None) scrollToRowAtIndexPath(*path, position, animated);
}

// Deselecting a row that isn't selected, or is out of range, only clears a visible cell's look. No
// delegate methods are called.
void TableView::deselectRowAtIndexPath(IndexPath path, bool animated) {
  selected_.erase(path);
  if (auto cell = cellForRowAtIndexPath(path)) cell->setSelected(false, animated);
}

void TableView::tapRowAtIndexPath(IndexPath path) {
  bool allowed = editing_ ? allowsSelectionDuringEditing_ : allowsSelection_;
  if (!allowed || path.section < 0 || path.section >= numberOfSections() || path.row < 0 ||
      path.row >= numberOfRowsInSection(path.section))
    return;
  // Holds a strong reference so the table outlives the delegate callbacks below. shared_from_this
  // requires the table to be owned by a shared_ptr.
  std::shared_ptr<View> keep = shared_from_this();
  auto delegate = delegate_.lock();
  // A delegate that refuses the highlight also blocks selection for the tap.
  if (delegate && !delegate->shouldHighlightRowAtIndexPath(*this, path)) return;

  // In multiple selection, tapping a selected row toggles it off. willDeselect may redirect to
  // another path or veto with nullopt. In single selection, such a tap falls through and selects
  // the row again, calling didSelect again.
  if (multipleSelectionNow() && selected_.count(path)) {
    auto target = delegate ? delegate->willDeselectRowAtIndexPath(*this, path) : path;
    if (!target) return;
    deselectRowAtIndexPath(*target, false);
    if (delegate) delegate->didDeselectRowAtIndexPath(*this, *target);
    return;
  }
  // willSelect may redirect the tap to another path, which is not range-checked, or cancel it with
  // nullopt.
  auto target = delegate ? delegate->willSelectRowAtIndexPath(*this, path) : path;
  if (!target) return;
  // Each other selected row is offered to willDeselect separately. A vetoed row stays selected, so
  // selected_ can end up holding more than one path even in single selection.
  if (!multipleSelectionNow()) {
    for (IndexPath old : std::set(selected_)) {
      if (old == *target) continue;
      auto leaving = delegate ? delegate->willDeselectRowAtIndexPath(*this, old) : old;
      if (!leaving) continue;
      deselectRowAtIndexPath(*leaving, false);
      if (delegate) delegate->didDeselectRowAtIndexPath(*this, *leaving);
    }
  }
  selected_.insert(*target);
  if (auto cell = cellForRowAtIndexPath(*target)) cell->setSelected(true, false);
  if (delegate) delegate->didSelectRowAtIndexPath(*this, *target);
}

// Only the front touch is considered. The row under it is remembered and highlighted unless the
// delegate refuses.
void TableView::touchesBegan(const TouchSet& touches, const Event& event) {
  touchedRow_ = indexPathForRowAtPoint(touches.front()->locationInView(this));
  auto delegate = delegate_.lock();
  if (touchedRow_ && (!delegate || delegate->shouldHighlightRowAtIndexPath(*this, *touchedRow_)))
    if (auto cell = cellForRowAtIndexPath(*touchedRow_)) cell->setHighlighted(true);
  ScrollView::touchesBegan(touches, event);
}

void TableView::touchesEnded(const TouchSet& touches, const Event& event) {
  // Clearing touchedRow_ here means a later cancel finds nothing to unhighlight.
  auto row = std::exchange(touchedRow_, std::nullopt);
  if (row) {
    if (auto cell = cellForRowAtIndexPath(*row)) cell->setHighlighted(false);
    // A tap counts only if the touch ends over the row where it began. For example, a touch that
    // begins on (0,2) and ends on (0,3) selects nothing.
    if (indexPathForRowAtPoint(touches.front()->locationInView(this)) == row) tapRowAtIndexPath(*row);
  }
  ScrollView::touchesEnded(touches, event);
}

void TableView::touchesCancelled(const TouchSet& touches, const Event& event) {
  // A cancelled touch only removes the highlight and never selects.
  if (auto row = std::exchange(touchedRow_, std::nullopt))
    if (auto cell = cellForRowAtIndexPath(*row)) cell->setHighlighted(false);
  ScrollView::touchesCancelled(touches, event);
}

}  // namespace platform::ui
