// The list screens' collection view: its defaults and the gate on editing.
#include "uikit/KorvelCollections/KRVCollectionView.h"

// Only the frame and layout reach the base view; every permission flag and the editing mode keep
// their member defaults.
KRVCollectionView::KRVCollectionView(platform::ui::Rect frame,
                                     std::shared_ptr<platform::ui::CollectionViewLayout> layout)
    : platform::ui::CollectionView(frame, std::move(layout)) {
  setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
  setAlwaysBounceVertical(true);
}

void KRVCollectionView::setEditing(bool editing, bool animated) {
  // A refused call leaves editing_ exactly as it was, even if editing was turned on before
  // allowsEditing was cleared.
  if (!allowsEditing_) return;
  editing_ = editing;
  if (editingController_) editingController_->setEditing(editing, animated);
}
