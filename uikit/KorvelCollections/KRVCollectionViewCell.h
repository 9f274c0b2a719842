// The cell of the collection screens, used for items and for section headers and footers alike: it
// hosts the content view that its content-view object names, and around it draws what the kit adds
// to every row: the stretchable background (card, grouped or plain), the divider, the accessory at
// the trailing edge, the reorder and selector controls while editing, the ink ripple and the fade
// in on first appearance. Everything that depends on the row's place arrives in its attributes.
//
// Main thread only. The cell holds its hosted view; the view holds its object until reuse.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/collection/collection_reusable_view.h"
#include "platform/ui/table/index_path.h"
#include "platform/ui/image/image_view.h"
#include "platform/ui/layer/shape_layer.h"
#include "uikit/ContentViews/ZANContentView.h"
#include "uikit/Core/Ink/KRVInkView.h"
#include "uikit/KorvelCollections/KRVCollectionViewTypes.h"

class KRVCollectionView;
class KRVCollectionViewCell;
class KRVCollectionViewStyleController;

inline constexpr const char* kKRVCollectionsCellReorderImageName = "krv_cell_reorder";
inline constexpr const char* kKRVCollectionsCellSelectedImageName = "krv_cell_selected";
inline constexpr const char* kKRVCollectionsCellUnselectedImageName = "krv_cell_unselected";
inline constexpr const char* kKRVCollectionsCellDeleteImageName = "krv_cell_delete";

// The class side of a collection cell: its name (the first half of its reuse identifiers) and how
// to make one. A subclass of the cell comes with a class object of its own.
class KRVCollectionViewCellClass {
 public:
  virtual ~KRVCollectionViewCellClass() = default;
  virtual std::string name() const { return "KRVCollectionViewCell"; }
  virtual std::shared_ptr<KRVCollectionViewCell> makeCell() const;
  // The row height of the object at that width (the kit cell's rule unless a subclass has its own).
  virtual double heightForObject(const std::shared_ptr<ZANContentViewObject>& object, double itemWidth,
                                 platform::ui::IndexPath indexPath,
                                 const std::shared_ptr<KRVCollectionView>& collectionView) const;
};

class KRVCollectionViewCell : public platform::ui::CollectionViewCell {
 public:
  using EdgeInsets = platform::ui::EdgeInsets;
  using IndexPath = platform::ui::IndexPath;
  using ImageView = platform::ui::ImageView;

  static const KRVCollectionViewCellClass& cellClass();

  explicit KRVCollectionViewCell(platform::ui::Rect frame = {});

  // The height the object's content view class asks for at that width, else 0.
  static double heightForObject(const std::shared_ptr<ZANContentViewObject>& object, double itemWidth,
                                IndexPath indexPath, const std::shared_ptr<KRVCollectionView>& collectionView);

  bool isEditing() const { return editing_; }
  void setEditing(bool editing) { setEditing(editing, false); }
  // Stores the flag and shows the controls the state mask asks for; `animated` has no effect.
  void setEditing(bool editing, bool animated);
  // Set by the model from the collection view before each configuration.
  bool allowsCellInteractionsWhileEditing() const { return allowsCellInteractionsWhileEditing_; }
  void setAllowsCellInteractionsWhileEditing(bool allows) { allowsCellInteractionsWhileEditing_ = allows; }
  // Touches reach the content view unless editing, while editing when the collection allows it.
  bool shouldEnableCellInteractions() const { return !editing_ || allowsCellInteractionsWhileEditing_; }

  unsigned sectionOrdinalPosition() const { return sectionOrdinalPosition_; }
  void setSectionOrdinalPosition(unsigned position) { sectionOrdinalPosition_ = position; }
  unsigned cellStateMask() const { return cellStateMask_; }
  void setCellStateMask(unsigned mask) { cellStateMask_ = mask; }
  bool shouldShowReorderControl() const { return (cellStateMask_ & KRVCollectionViewCellStateMovable) != 0; }
  bool shouldShowSelectorControl() const { return (cellStateMask_ & KRVCollectionViewCellStateSelectable) != 0; }

  // Hosts the object's content view (a new one when the hosted one is of another class) and shows
  // the object in it.
  void updateCellWithObject(const std::shared_ptr<ZANContentViewObject>& object);
  const std::shared_ptr<ZANContentView>& objectContentView() const { return objectContentView_; }

  const std::shared_ptr<KRVInkView>& inkView() const;
  const std::shared_ptr<ImageView>& backgroundImageView() const { return backgroundImageView_; }
  const std::shared_ptr<ImageView>& dividerView() const;
  const std::shared_ptr<platform::ui::ShapeLayer>& dividerLayer() const { return dividerLayer_; }
  const EdgeInsets& backgroundImageViewOutsets() const { return backgroundImageViewOutsets_; }
  void setBackgroundImageViewOutsets(EdgeInsets outsets) { backgroundImageViewOutsets_ = outsets; }
  // The stored insets widened by the controls and the accessory on show.
  EdgeInsets contentViewInsets() const;
  void setContentViewInsets(EdgeInsets insets) { contentViewInsets_ = insets; }
  const std::optional<platform::ui::Color>& innerBackgroundColor() const { return innerBackgroundColor_; }
  void setInnerBackgroundColor(std::optional<platform::ui::Color> color) { innerBackgroundColor_ = std::move(color); }

  KRVCollectionViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(KRVCollectionViewCellAccessoryType type);
  // Places a control or the accessory at the leading or trailing edge, centred vertically.
  void updateAccessoryView(ImageView& view, bool leading);
  // Made on demand; nothing until needed.
  const std::shared_ptr<ImageView>& accessoryImageView() const { return accessoryImageView_; }
  const std::shared_ptr<ImageView>& editingReorderImageView() const { return editingReorderImageView_; }
  const std::shared_ptr<ImageView>& editingSelectorImageView() const { return editingSelectorImageView_; }

  // Steps of applying attributes.
  void setInnerBackgroundColorWithStyleControler(const KRVCollectionViewStyleController& controller,
                                                 IndexPath indexPath, KRVCollectionViewElementKind kind);
  void updateLabelBackgroundColor();
  void updateInkLayerWithStyleControler(const KRVCollectionViewStyleController& controller,
                                        KRVCollectionViewOrdinalPosition position, IndexPath indexPath);
  void updateAppearanceAnimationWithStyleController(const KRVCollectionViewStyleController& controller,
                                                    double delay);

  void applyLayoutAttributes(const platform::ui::CollectionViewLayoutAttributes& attributes) override;
  void setSelected(bool selected) override;
  void prepareForReuse() override;
  void layoutSubviews() override;

  std::optional<std::string> accessibilityLabel() const override;
  std::optional<std::string> accessibilityValue() const override;
  platform::ui::AccessibilityTraits accessibilityTraits() const override;
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

 private:
  // Views join the tree once the cell is shared; every entry point calls this first.
  void installSubviews() const;
  void updateInterfaceForEditing();
  bool isRightToLeft() const;

  std::shared_ptr<ZANContentView> objectContentView_;
  std::shared_ptr<ImageView> backgroundImageView_;
  std::shared_ptr<ImageView> dividerView_;
  std::shared_ptr<KRVInkView> inkView_;
  std::shared_ptr<platform::ui::ShapeLayer> dividerLayer_;
  std::shared_ptr<ImageView> accessoryImageView_;
  std::shared_ptr<ImageView> editingReorderImageView_;
  std::shared_ptr<ImageView> editingSelectorImageView_;
  mutable bool subviewsInstalled_ = false;
  bool editing_ = false;
  bool allowsCellInteractionsWhileEditing_ = false;
  unsigned sectionOrdinalPosition_ = 0;
  unsigned cellStateMask_ = 0;
  EdgeInsets backgroundImageViewOutsets_;
  EdgeInsets contentViewInsets_;
  std::optional<platform::ui::Color> innerBackgroundColor_;
  KRVCollectionViewCellAccessoryType accessoryType_ = KRVCollectionViewCellAccessoryNone;
  EdgeInsets accessoryInsets_;
  KRVCollectionViewElementKind elementKind_ = 0;
  std::optional<IndexPath> indexPath_;
};
