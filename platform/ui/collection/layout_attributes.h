// Layout attributes: where a collection layout puts one element (a cell, a supplementary view or a
// decoration view) and how it shows: frame, centre, size, transform, alpha, z-index, hidden.
//
// Main thread only. Attributes are held by std::shared_ptr and copied with copy(); a layout that
// needs more fields subclasses them and overrides copy() and isEqual() (calling the base) so that
// views are updated exactly when a field differs.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/geometry/geometry.h"
#include "platform/ui/table/index_path.h"

namespace platform::ui {

class View;

enum class CollectionElementCategory { Cell, SupplementaryView, DecorationView };

// The kinds of a flow layout's supplementary views.
inline constexpr const char* kCollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader";
inline constexpr const char* kCollectionElementKindSectionFooter = "UICollectionElementKindSectionFooter";

class CollectionViewLayoutAttributes {
 public:
  virtual ~CollectionViewLayoutAttributes() = default;

  static std::shared_ptr<CollectionViewLayoutAttributes> forCell(IndexPath indexPath);
  static std::shared_ptr<CollectionViewLayoutAttributes> forSupplementaryView(std::string kind, IndexPath indexPath);
  static std::shared_ptr<CollectionViewLayoutAttributes> forDecorationView(std::string kind, IndexPath indexPath);

  // The frame is the box of the transformed size around the centre; setting it sets the centre
  // and size (with the identity transform, the frame as given).
  Rect frame() const;
  void setFrame(Rect frame);
  Point center() const { return center_; }
  void setCenter(Point center) { center_ = center; }
  Size size() const { return size_; }
  void setSize(Size size) { size_ = size; }
  const AffineTransform& transform() const { return transform_; }
  void setTransform(const AffineTransform& transform) { transform_ = transform; }
  double alpha() const { return alpha_; }
  void setAlpha(double alpha) { alpha_ = alpha; }
  int zIndex() const { return zIndex_; }
  void setZIndex(int zIndex) { zIndex_ = zIndex; }
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  IndexPath indexPath() const { return indexPath_; }
  void setIndexPath(IndexPath indexPath) { indexPath_ = indexPath; }
  CollectionElementCategory representedElementCategory() const { return category_; }
  // Nothing for cells.
  const std::optional<std::string>& representedElementKind() const { return kind_; }
  // What the attributes stand for; layouts that make attributes of their own class (see
  // CollectionViewLayout::makeLayoutAttributes) set it once, before handing them out.
  void setRepresentedElement(CollectionElementCategory category, std::optional<std::string> kind, IndexPath indexPath);

  // A copy of the same class with every field.
  virtual std::shared_ptr<CollectionViewLayoutAttributes> copy() const;
  // The same class and equal fields.
  virtual bool isEqual(const CollectionViewLayoutAttributes& other) const;

  // Puts the attributes on a view: size, centre, transform, alpha and hidden.
  void applyTo(View& view) const;

 protected:
  CollectionViewLayoutAttributes() = default;
  CollectionViewLayoutAttributes(const CollectionViewLayoutAttributes&) = default;
  CollectionViewLayoutAttributes& operator=(const CollectionViewLayoutAttributes&) = default;

 private:
  Point center_;
  Size size_;
  AffineTransform transform_ = AffineTransform::identity();
  double alpha_ = 1;
  int zIndex_ = 0;
  bool hidden_ = false;
  IndexPath indexPath_;
  CollectionElementCategory category_ = CollectionElementCategory::Cell;
  std::optional<std::string> kind_;
};

}  // namespace platform::ui
