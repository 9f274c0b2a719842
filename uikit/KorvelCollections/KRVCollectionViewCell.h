// The cell of the collection screens, used for items and for section headers and footers alike: it
// hosts the content view that its content-view object names, over the cell's content area, and
// keeps it while the object's view class matches.
//
// Main thread only. The cell holds its hosted view; the view holds its object until reuse.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/collection/collection_reusable_view.h"
#include "uikit/ContentViews/ZANContentView.h"

class KRVCollectionViewCell;

// The class side of a collection cell: its name (the first half of its reuse identifiers) and how
// to make one. A subclass of the cell comes with a class object of its own.
class KRVCollectionViewCellClass {
 public:
  virtual ~KRVCollectionViewCellClass() = default;
  virtual std::string name() const { return "KRVCollectionViewCell"; }
  virtual std::shared_ptr<KRVCollectionViewCell> makeCell() const;
};

class KRVCollectionViewCell : public platform::ui::CollectionViewCell {
 public:
  static const KRVCollectionViewCellClass& cellClass();

  using CollectionViewCell::CollectionViewCell;

  bool isEditing() const { return editing_; }
  void setEditing(bool editing) { editing_ = editing; }
  // Set by the model from the collection view before each configuration.
  bool allowsCellInteractionsWhileEditing() const { return allowsCellInteractionsWhileEditing_; }
  void setAllowsCellInteractionsWhileEditing(bool allows) { allowsCellInteractionsWhileEditing_ = allows; }
  // Touches reach the content view unless editing, while editing when the collection allows it.
  bool shouldEnableCellInteractions() const { return !editing_ || allowsCellInteractionsWhileEditing_; }

  // Hosts the object's content view (a new one when the hosted one is of another class) and shows
  // the object in it.
  void updateCellWithObject(const std::shared_ptr<ZANContentViewObject>& object);
  const std::shared_ptr<ZANContentView>& objectContentView() const { return objectContentView_; }

  void setSelected(bool selected) override;
  void prepareForReuse() override;

 private:
  std::shared_ptr<ZANContentView> objectContentView_;
  bool editing_ = false;
  bool allowsCellInteractionsWhileEditing_ = false;
};
