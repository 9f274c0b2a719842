// Layout attributes: construction, frame arithmetic, copies, equality and applying to a view.
#include "platform/ui/collection/layout_attributes.h"

#include <typeinfo>

#include "platform/ui/view/view.h"

namespace platform::ui {

namespace {
// Makes attributes through the protected constructor.
struct Made : CollectionViewLayoutAttributes {};
}  // namespace

std::shared_ptr<CollectionViewLayoutAttributes> CollectionViewLayoutAttributes::forCell(IndexPath indexPath) {
  // Built as the local subclass Made because the constructor is protected, so these attributes
  // have dynamic type Made; copy() makes a Made too, keeping the typeid check in isEqual
  // consistent between originals and copies.
  std::shared_ptr<CollectionViewLayoutAttributes> a = std::make_shared<Made>();
  a->indexPath_ = indexPath;
  return a;
}

std::shared_ptr<CollectionViewLayoutAttributes> CollectionViewLayoutAttributes::forSupplementaryView(
    std::string kind, IndexPath indexPath) {
  auto a = forCell(indexPath);
  a->category_ = CollectionElementCategory::SupplementaryView;
  a->kind_ = std::move(kind);
  return a;
}

std::shared_ptr<CollectionViewLayoutAttributes> CollectionViewLayoutAttributes::forDecorationView(
    std::string kind, IndexPath indexPath) {
  auto a = forCell(indexPath);
  a->category_ = CollectionElementCategory::DecorationView;
  a->kind_ = std::move(kind);
  return a;
}

void CollectionViewLayoutAttributes::setRepresentedElement(CollectionElementCategory category,
                                                           std::optional<std::string> kind, IndexPath indexPath) {
  category_ = category;
  // Cells never keep a kind, whatever is passed.
  kind_ = category == CollectionElementCategory::Cell ? std::nullopt : std::move(kind);
  indexPath_ = indexPath;
}

Rect CollectionViewLayoutAttributes::frame() const {
  // The size is boxed around the origin, transformed there and moved to the centre: a 30 by 40
  // frame at (10, 20) scaled by 2 becomes (-5, 0, 60, 80).
  Rect box{-size_.width / 2, -size_.height / 2, size_.width, size_.height};
  box = transform_.isIdentity() ? box : transform_.apply(box);
  return box.offsetBy(center_.x, center_.y);
}

void CollectionViewLayoutAttributes::setFrame(Rect frame) {
  // The transform is not consulted, so with a non-identity transform frame() does not give back
  // the rect passed here.
  frame = frame.standardized();
  center_ = frame.center();
  size_ = frame.size;
}

std::shared_ptr<CollectionViewLayoutAttributes> CollectionViewLayoutAttributes::copy() const {
  std::shared_ptr<CollectionViewLayoutAttributes> a = std::make_shared<Made>();
  *a = *this;
  return a;
}

bool CollectionViewLayoutAttributes::isEqual(const CollectionViewLayoutAttributes& o) const {
  return typeid(*this) == typeid(o) && center_ == o.center_ && size_ == o.size_ && transform_ == o.transform_ &&
         alpha_ == o.alpha_ && zIndex_ == o.zIndex_ && hidden_ == o.hidden_ && indexPath_ == o.indexPath_ &&
         category_ == o.category_ && kind_ == o.kind_;
}

void CollectionViewLayoutAttributes::applyTo(View& view) const {
  // The transform is cleared before bounds and centre are set and put back last, so they are
  // placed with no transform in effect; the bounds keep their origin and only the size changes.
  view.setTransform(AffineTransform::identity());
  view.setBounds({view.bounds().origin, size_});
  view.setCenter(center_);
  view.setTransform(transform_);
  view.setAlpha(alpha_);
  view.setHidden(hidden_);
  view.layer()->setZPosition(zIndex_);
}

}  // namespace platform::ui
