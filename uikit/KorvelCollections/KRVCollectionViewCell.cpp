// Hosting a content view in a collection cell.
#include "uikit/KorvelCollections/KRVCollectionViewCell.h"

std::shared_ptr<KRVCollectionViewCell> KRVCollectionViewCellClass::makeCell() const {
  return std::make_shared<KRVCollectionViewCell>();
}

const KRVCollectionViewCellClass& KRVCollectionViewCell::cellClass() {
  static const KRVCollectionViewCellClass instance;
  return instance;
}

void KRVCollectionViewCell::updateCellWithObject(const std::shared_ptr<ZANContentViewObject>& object) {
  if (!object) return;
  const ZANContentViewClass& viewClass = object->contentViewClass();
  if (objectContentView_ && !viewClass.isClassOfView(*objectContentView_)) {
    objectContentView_->removeFromSuperview();
    objectContentView_.reset();
  }
  const auto& area = contentView();
  if (!objectContentView_) {
    area->setFrame(bounds());
    area->setClipsToBounds(true);
    objectContentView_ = viewClass.makeView(area->bounds());
    objectContentView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                            platform::ui::kAutoresizingFlexibleHeight);
    area->addSubview(objectContentView_);
  }
  objectContentView_->setUserInteractionEnabled(shouldEnableCellInteractions());
  objectContentView_->setSelected(isSelected());
  objectContentView_->updateViewWithObject(object);
  objectContentView_->setNeedsLayout();
}

void KRVCollectionViewCell::setSelected(bool selected) {
  CollectionViewCell::setSelected(selected);
  if (objectContentView_) objectContentView_->setSelected(selected);
}

void KRVCollectionViewCell::prepareForReuse() {
  CollectionViewCell::prepareForReuse();
  if (objectContentView_) objectContentView_->prepareForReuse();
}
