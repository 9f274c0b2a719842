// Table actions: handlers attached to row objects or to classes of them (a tap, a tap on the
// detail button, a navigation), acting as the table's delegate. A row with a handler is
// actionable: it shows the matching accessory and is selectable; a tap runs its handlers. Every
// other delegate question goes on to the delegate the actions forward to.
//
// Main thread only. The actions hold the forward delegate weakly, and the objects they attach to
// weakly (an object that goes away loses its handlers).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/tablekit/table_model.h"

namespace platform::ui {

struct TableObjectActions {
  // A tap on the row; true deselects the row again.
  std::function<bool(const std::shared_ptr<TableCellObject>& object, IndexPath indexPath)> tapAction;
  // A tap on the detail button.
  std::function<bool(const std::shared_ptr<TableCellObject>& object, IndexPath indexPath)> detailAction;
  // A tap that leads to another screen (after the tap action); the row shows a disclosure indicator.
  std::function<bool(const std::shared_ptr<TableCellObject>& object, IndexPath indexPath)> navigateAction;

  bool any() const { return tapAction || detailAction || navigateAction; }
};

class TableActions : public TableViewDelegate {
 public:
  explicit TableActions(std::weak_ptr<TableViewDelegate> forwardDelegate = {});

  std::weak_ptr<TableViewDelegate> forwardDelegate() const { return forward_; }
  void setForwardDelegate(std::weak_ptr<TableViewDelegate> delegate) { forward_ = std::move(delegate); }

  // Replaces the object's handlers.
  void attachToObject(const std::shared_ptr<TableCellObject>& object, TableObjectActions actions);
  // Handlers for every object of class T or a subclass of it; later attachments win.
  template <class T>
  void attachToClass(TableObjectActions actions) {
    classes_.push_back({[](const TableCellObject& o) { return dynamic_cast<const T*>(&o) != nullptr; },
                        std::move(actions)});
  }

  // The object's own handlers, else those of its class.
  std::optional<TableObjectActions> actionForObjectOrClassOfObject(const TableCellObject& object) const;
  bool isObjectActionable(const TableCellObject& object) const;
  // Disclosure indicator for a navigation, detail disclosure button for a detail action with a
  // navigation, detail button for a detail action alone; none otherwise.
  TableViewCellAccessoryType accessoryTypeForObject(const TableCellObject& object) const;
  // The default style for an actionable object, none otherwise.
  TableViewCellSelectionStyle selectionStyleForObject(const TableCellObject& object) const;

  // The delegate: accessories and selection follow the rows' handlers; the rest is forwarded.
  void willDisplayCell(TableView& tableView, TableViewCell& cell, IndexPath indexPath) override;
  bool shouldHighlightRowAtIndexPath(TableView& tableView, IndexPath indexPath) override;
  std::optional<IndexPath> willSelectRowAtIndexPath(TableView& tableView, IndexPath indexPath) override;
  void didSelectRowAtIndexPath(TableView& tableView, IndexPath indexPath) override;
  void accessoryButtonTappedForRowWithIndexPath(TableView& tableView, IndexPath indexPath) override;

  std::optional<double> heightForRowAtIndexPath(TableView& tableView, IndexPath indexPath) override;
  std::optional<double> estimatedHeightForRowAtIndexPath(TableView& tableView, IndexPath indexPath) override;
  std::optional<double> heightForHeaderInSection(TableView& tableView, int section) override;
  std::optional<double> heightForFooterInSection(TableView& tableView, int section) override;
  std::shared_ptr<View> viewForHeaderInSection(TableView& tableView, int section) override;
  std::shared_ptr<View> viewForFooterInSection(TableView& tableView, int section) override;
  void didEndDisplayingCell(TableView& tableView, TableViewCell& cell, IndexPath indexPath) override;
  std::optional<IndexPath> willDeselectRowAtIndexPath(TableView& tableView, IndexPath indexPath) override;
  void didDeselectRowAtIndexPath(TableView& tableView, IndexPath indexPath) override;
  TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView& tableView, IndexPath indexPath) override;

  void scrollViewDidScroll(ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(ScrollView& scrollView) override;
  void scrollViewWillEndDragging(ScrollView& scrollView, Point velocity, Point& targetContentOffset) override;
  void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) override;
  void scrollViewWillBeginDecelerating(ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(ScrollView& scrollView) override;
  void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) override;
  bool scrollViewShouldScrollToTop(ScrollView& scrollView) override;
  void scrollViewDidScrollToTop(ScrollView& scrollView) override;

 private:
  std::shared_ptr<TableCellObject> objectAt(TableView& tableView, IndexPath indexPath) const;

  struct ObjectActions {
    std::weak_ptr<TableCellObject> object;
    TableObjectActions actions;
  };
  struct ClassActions {
    std::function<bool(const TableCellObject&)> matches;
    TableObjectActions actions;
  };
  std::weak_ptr<TableViewDelegate> forward_;
  std::vector<ObjectActions> objects_;
  std::vector<ClassActions> classes_;
};

}  // namespace platform::ui
