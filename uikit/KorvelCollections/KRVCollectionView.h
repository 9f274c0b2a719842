// The collection view of the kit's list screens: a platform collection view that carries the
// screen's editing mode, the permission flags the model, the cells and the editing machinery
// consult, and the screen's editing and style controllers.
//
// Main thread only. The collection view holds both controllers strongly; the screen's controller
// makes them and sets them.
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/collection/collection_view.h"

class KRVCollectionViewStyleController;

// What the collection view and its layout ask of an editing controller: to animate the cells into
// or out of editing, and which rows a snapshot stands in for. KRVCollectionViewEditingController is
// the kit's.
class KRVCollectionViewEditing {
 public:
  virtual ~KRVCollectionViewEditing() = default;
  virtual void setEditing(bool editing, bool animated) = 0;
  // What the layout hides while a snapshot stands in for it: the section being swiped away, the
  // row being swiped and the row being dragged. Nothing by default.
  virtual std::optional<int> panningSection() const { return std::nullopt; }
  virtual std::optional<platform::ui::IndexPath> panningCellIndexPath() const { return std::nullopt; }
  virtual std::optional<platform::ui::IndexPath> reorderableCellIndexPath() const { return std::nullopt; }
};

class KRVCollectionView : public platform::ui::CollectionView {
 public:
  // Resizes with its superview, always bounces vertically and lets cells take touches while
  // editing; every other flag starts off.
  KRVCollectionView(platform::ui::Rect frame, std::shared_ptr<platform::ui::CollectionViewLayout> layout);

  bool allowsEditing() const { return allowsEditing_; }
  void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
  bool allowsReordering() const { return allowsReordering_; }
  void setAllowsReordering(bool allows) { allowsReordering_ = allows; }
  bool allowsCellInteractionsWhileEditing() const { return allowsCellInteractionsWhileEditing_; }
  void setAllowsCellInteractionsWhileEditing(bool allows) { allowsCellInteractionsWhileEditing_ = allows; }
  bool allowsSwipeToDismissItem() const { return allowsSwipeToDismissItem_; }
  void setAllowsSwipeToDismissItem(bool allows) { allowsSwipeToDismissItem_ = allows; }
  bool allowsSwipeToDismissSection() const { return allowsSwipeToDismissSection_; }
  void setAllowsSwipeToDismissSection(bool allows) { allowsSwipeToDismissSection_ = allows; }

  bool isEditing() const { return editing_; }
  // setEditing(editing, false).
  void setEditing(bool editing) { setEditing(editing, false); }
  // Refused (nothing changes, the editing controller hears nothing) unless editing is allowed;
  // otherwise stores the mode and hands both values to the editing controller.
  void setEditing(bool editing, bool animated);

  const std::shared_ptr<KRVCollectionViewEditing>& editingController() const { return editingController_; }
  void setEditingController(std::shared_ptr<KRVCollectionViewEditing> controller) {
    editingController_ = std::move(controller);
  }
  const std::shared_ptr<KRVCollectionViewStyleController>& styleController() const { return styleController_; }
  void setStyleController(std::shared_ptr<KRVCollectionViewStyleController> controller) {
    styleController_ = std::move(controller);
  }

 private:
  bool allowsEditing_ = false;
  bool allowsReordering_ = false;
  bool allowsCellInteractionsWhileEditing_ = true;
  bool allowsSwipeToDismissItem_ = false;
  bool allowsSwipeToDismissSection_ = false;
  bool editing_ = false;
  std::shared_ptr<KRVCollectionViewEditing> editingController_;
  std::shared_ptr<KRVCollectionViewStyleController> styleController_;
};
