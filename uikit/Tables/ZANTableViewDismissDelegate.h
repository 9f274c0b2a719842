// Who decides whether a section of a kit table may be swiped away, and hears how the swipe went.
// The three notices do nothing unless overridden.
//
// Main thread only.
#pragma once

class ZANTableView;

class ZANTableViewDismissDelegate {
 public:
  virtual ~ZANTableViewDismissDelegate() = default;
  // May this section be swiped away.
  virtual bool tableViewCanSwipeToDismissAtSection(ZANTableView& tableView, int section) = 0;
  // A swipe of the section starts.
  virtual void tableViewWillBeginSwipeToDismissAtSection(ZANTableView&, int) {}
  // The section was thrown off: the receiver removes it.
  virtual void tableViewDidEndSwipeToDismissAtSection(ZANTableView&, int) {}
  // The section came back.
  virtual void tableViewDidCancelSwipeToDismissAtSection(ZANTableView&, int) {}
};
