// How the rows of one collection view look: the look of the whole list (cell style, dividers,
// colours, border, shadow, accessories, grid geometry), overridable per section or item by the
// style delegate, and the two drawing products: the stretchable card background of a row and the
// hairline divider under it. Backgrounds are drawn once per inner colour and shape and cached (at
// most kMaximumCachedColors colours, the least recently used going first). It also holds the set of
// inlaid items and runs the rows' fade-in when the list first appears.
//
// Main thread only. The collection view and the delegate are held weakly; the collection view
// holds the controller. Setters marked "restyles" below empty the background cache and mark a
// style change (shouldInvalidateLayout) when the value changes; "marks" only marks it.
#pragma once

#include <array>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/ui/geometry/color.h"
#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/geometry/path.h"
#include "platform/ui/image/ui_image.h"
#include "platform/ui/layer/shape_layer.h"
#include "platform/ui/table/index_path.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/KorvelCollections/KRVCollectionViewStyleDelegate.h"
#include "uikit/KorvelCollections/KRVCollectionViewTypes.h"

class KRVCollectionView;
class KRVCollectionViewLayoutAttributes;

class KRVCollectionViewStyleController : public std::enable_shared_from_this<KRVCollectionViewStyleController> {
 public:
  using Color = platform::ui::Color;
  using EdgeInsets = platform::ui::EdgeInsets;
  using IndexPath = platform::ui::IndexPath;
  using Image = platform::ui::UiImage;
  // 32 shapes per colour, by background cache key.
  using BackgroundSlots = std::array<std::optional<Image>, 32>;
  static constexpr std::size_t kMaximumCachedColors = 16;

  // Sets the collection view's background to white.
  explicit KRVCollectionViewStyleController(const std::shared_ptr<KRVCollectionView>& collectionView);

  std::shared_ptr<KRVCollectionView> collectionView() const { return collectionView_.lock(); }
  std::weak_ptr<KRVCollectionViewStyleDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<KRVCollectionViewStyleDelegate> delegate) { delegate_ = std::move(delegate); }

  // --- The list's look ---------------------------------------------------------------------------
  KRVCollectionViewCellStyle cellStyle() const { return cellStyle_; }
  void setCellStyle(KRVCollectionViewCellStyle style);  // restyles
  // Stores the style without restyling and updates the layout.
  void setCellStyle(KRVCollectionViewCellStyle style, bool animated);
  KRVCollectionViewSectionElementStyle sectionHeaderStyle() const { return sectionHeaderStyle_; }
  void setSectionHeaderStyle(KRVCollectionViewSectionElementStyle style);  // restyles
  KRVCollectionViewSectionElementStyle sectionItemStyle() const { return sectionItemStyle_; }
  void setSectionItemStyle(KRVCollectionViewSectionElementStyle style);  // restyles
  KRVCollectionViewSectionElementStyle sectionFooterStyle() const { return sectionFooterStyle_; }
  void setSectionFooterStyle(KRVCollectionViewSectionElementStyle style);  // restyles
  // Nothing: rows without an inner colour (drawn transparent, never cached).
  const std::optional<Color>& innerBackgroundColor() const { return innerBackgroundColor_; }
  void setInnerBackgroundColor(std::optional<Color> color);  // restyles
  const Color& borderColor() const { return borderColor_; }
  void setBorderColor(Color color);  // restyles
  double borderRadius() const { return borderRadius_; }
  void setBorderRadius(double radius);  // restyles
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width);  // restyles
  const Color& shadowColor() const { return shadowColor_; }
  void setShadowColor(Color color);  // restyles
  // The shadow's blur and the room left for it, in points.
  double shadowWidth() const { return shadowWidth_; }
  void setShadowWidth(double width);  // restyles
  platform::ui::Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(platform::ui::Size offset);  // restyles
  const Color& cellDividerColor() const { return cellDividerColor_; }
  void setCellDividerColor(Color color);  // marks
  // In pixels.
  double cellDividerHeight() const { return cellDividerHeight_; }
  void setCellDividerHeight(double height);  // marks
  KRVCollectionViewCellDividerStyle cellDividerStyle() const { return cellDividerStyle_; }
  void setCellDividerStyle(KRVCollectionViewCellDividerStyle style);  // marks
  KRVCollectionViewCellDividerStyleInsets cellDividerStyleInsets() const { return cellDividerStyleInsets_; }
  void setCellDividerStyleInsets(KRVCollectionViewCellDividerStyleInsets flags) { cellDividerStyleInsets_ = flags; }
  // Left and right are used.
  const EdgeInsets& cellDividerInsets() const { return cellDividerInsets_; }
  void setCellDividerInsets(EdgeInsets insets) { cellDividerInsets_ = insets; }
  KRVCollectionViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(KRVCollectionViewCellAccessoryType type) { accessoryType_ = type; }
  KRVCollectionViewCellAccessoryType headerAccessoryType() const { return headerAccessoryType_; }
  void setHeaderAccessoryType(KRVCollectionViewCellAccessoryType type) { headerAccessoryType_ = type; }
  KRVCollectionViewCellAccessoryType footerAccessoryType() const { return footerAccessoryType_; }
  void setFooterAccessoryType(KRVCollectionViewCellAccessoryType type) { footerAccessoryType_ = type; }
  const EdgeInsets& accessoryInsets() const { return accessoryInsets_; }
  void setAccessoryInsets(EdgeInsets insets) { accessoryInsets_ = insets; }
  KRVCollectionViewCellLayoutType cellLayoutType() const { return cellLayoutType_; }
  void setCellLayoutType(KRVCollectionViewCellLayoutType type) { cellLayoutType_ = type; }
  // At least 1.
  int gridColumnCount() const { return gridColumnCount_; }
  void setGridColumnCount(int count);
  double gridPadding() const { return gridPadding_; }
  void setGridPadding(double padding) { gridPadding_ = padding; }
  unsigned inkTouchStyle() const { return inkTouchStyle_; }
  void setInkTouchStyle(unsigned style) { inkTouchStyle_ = style; }
  bool usesDarkTheme() const { return usesDarkTheme_; }
  // Black inner colour and the dark highlight, or white and the light one; the cache, keyed by
  // colour, stays.
  void setUsesDarkTheme(bool dark);
  const std::shared_ptr<const KRVColorGroup>& collectionViewBackgroundColorGroup() const { return backgroundGroup_; }
  void setCollectionViewBackgroundColorGroup(std::shared_ptr<const KRVColorGroup> group);
  // The group's regular colour, else the kit's background grey.
  Color collectionViewBackgroundColor() const;
  std::vector<Color>& highlightedInnerGradientColors() { return highlightedInnerGradientColors_; }
  bool allowsItemInlay() const { return allowsItemInlay_; }
  void setAllowsItemInlay(bool allows) { allowsItemInlay_ = allows; }
  bool allowsMultipleItemInlays() const { return allowsMultipleItemInlays_; }
  void setAllowsMultipleItemInlays(bool allows) { allowsMultipleItemInlays_ = allows; }
  bool shouldAnimateCellsOnAppearance() const { return shouldAnimateCellsOnAppearance_; }
  // Also sets willAnimateCellsOnAppearance: while both hold, laid-out cells stay transparent.
  void setShouldAnimateCellsOnAppearance(bool animate);
  bool willAnimateCellsOnAppearance() const { return willAnimateCellsOnAppearance_; }
  double animateCellsOnAppearancePadding() const { return 20.0; }
  double animateCellsOnAppearanceDuration() const { return 0.3; }
  bool shouldInvalidateLayout() const { return shouldInvalidateLayout_; }
  void setShouldInvalidateLayout(bool invalidate) { shouldInvalidateLayout_ = invalidate; }

  // --- Per section and per item (the delegate's answer, else the property) -----------------------
  KRVCollectionViewSectionElementStyle sectionHeaderStyleAtSection(int section) const;
  KRVCollectionViewSectionElementStyle sectionFooterStyleAtSection(int section) const;
  KRVCollectionViewSectionElementStyle sectionItemStyleAtIndexPath(IndexPath indexPath) const;
  KRVCollectionViewCellAccessoryType accessoryTypeAtIndexPath(IndexPath indexPath) const;
  KRVCollectionViewCellAccessoryType headerAccessoryTypeAtSection(int section) const;
  KRVCollectionViewCellAccessoryType footerAccessoryTypeAtSection(int section) const;
  EdgeInsets accessoryInsetsAtIndexPath(IndexPath indexPath) const;
  EdgeInsets headerAccessoryInsetsAtSection(int section) const;
  EdgeInsets footerAccessoryInsetsAtSection(int section) const;
  // Card: style 2, or 3 while the collection view edits. Grouped: style 1.
  bool isCardStyleAtSectionIndex(int section) const;
  bool isGroupedStyleAtSectionIndex(int section) const;
  KRVCollectionViewCellDividerStyle cellDividerStyleAtSectionIndex(int section) const;
  bool isCellDividerVisibleAtSectionIndex(int section) const {
    return cellDividerStyleAtSectionIndex(section) != KRVCollectionViewCellDividerStyleNone;
  }
  KRVCollectionViewCellDividerStyleInsets cellDividerStyleInsetsWithDelegateOverrideForSection(int section) const;
  // Leading 72 (or the left inset), trailing 16 (or the right inset); both: 16 and 16.
  EdgeInsets edgeInsetsForCellDividerStyleInsets(KRVCollectionViewCellDividerStyleInsets flags) const;
  EdgeInsets cellDividerInsetsAtSectionIndex(int section) const;
  // Card sections are inset 8 at the sides; boxed sections 8 at the list's ends and 4 between.
  EdgeInsets insetsAtSectionIndex(int section) const;
  double cellWidthAtSectionIndex(int section) const;
  bool shouldShowGridBackgroundAtSection(int section) const;
  // The delegate's colour for the item, header or footer, else innerBackgroundColor.
  std::optional<Color> innerBackgroundColorAtIndexPath(IndexPath indexPath, bool isSectionHeader,
                                                       bool isSectionFooter) const;
  bool drawShadowForCellWithIsCardStye(bool isCard, bool isGrouped, bool isHighlighted) const;

  // --- For cells, from their attributes ----------------------------------------------------------
  EdgeInsets contentViewInsetsForCellWithAttribute(const KRVCollectionViewLayoutAttributes&) const { return {}; }
  // How far the background image reaches past the cell to leave room for the card's shadow.
  EdgeInsets backgroundImageViewOutsetsForCellWithAttribute(const KRVCollectionViewLayoutAttributes& attributes) const;

  // --- Dividers ------------------------------------------------------------------------------------
  bool allowDividerAtIndexPath(IndexPath indexPath, KRVCollectionViewOrdinalPosition position,
                               KRVCollectionViewElementKind kind) const;
  // The divider under a row of those bounds, or nothing where the rule allows none.
  static std::shared_ptr<platform::ui::ShapeLayer> dividerLineWithStyleController(
      const KRVCollectionViewStyleController& controller, platform::ui::Rect cellBounds,
      KRVCollectionViewOrdinalPosition position, IndexPath indexPath, KRVCollectionViewElementKind kind);

  // --- Backgrounds ---------------------------------------------------------------------------------
  // The stretchable background of a row (nothing where the row shows the collection's background).
  static std::optional<Image> cellBackgroundImageWithStyleController(KRVCollectionViewStyleController& controller,
                                                                     KRVCollectionViewOrdinalPosition position,
                                                                     IndexPath indexPath,
                                                                     KRVCollectionViewElementKind kind);
  static unsigned backgroundCacheKeyForCardStyle(bool isCard, bool isGrouped, bool isTop, bool isBottom,
                                                 bool isHighlighted);
  // A new, empty set of slots for one colour.
  static BackgroundSlots cellBackgroundCache() { return {}; }
  static double minPixelOffset();
  // Stretchable from its centre: cap insets of just under half the size, rounded down.
  static Image resizableImage(const Image& image);
  static void applyBackgroundPathToContext(platform::ui::Path& path, platform::ui::Rect rect, bool isTop,
                                           bool isBottom, bool isCard, double borderRadius);
  static void applyBorderPathToContext(platform::ui::Path& path, platform::ui::Rect rect, bool isTop, bool isBottom,
                                       bool isCard, double borderRadius);
  // Sets the line width to the divider height and adds, without stroking, the line along the
  // bottom of `bounds` between the insets (a pixel further in for cards).
  static void applyDividerPathToContext(platform::ui::GraphicsContext& context, platform::ui::Path& path,
                                        platform::ui::Rect bounds, bool isCard, double dividerHeight,
                                        platform::ui::EdgeInsets dividerInsets);
  // The colours with cached backgrounds, most recently used first.
  std::vector<Color> cachedBackgroundColors() const;
  void clearCaches() { clearBackgroundCaches(); }
  void clearBackgroundCaches() { cellBackgroundCaches_.clear(); }

  // --- Style changes and updates -------------------------------------------------------------------
  void invalidateLayoutForStyleChange() { shouldInvalidateLayout_ = true; }
  bool shouldInvalidateLayoutForStyleChange() const { return shouldInvalidateLayout_; }
  // The same controller with no style change pending; while one is, not even itself.
  bool isEqual(const KRVCollectionViewStyleController* other) const;
  void updateAnimated(bool animated) { updateLayoutAnimated(animated, nullptr); }
  void updateLayoutAnimated(bool animated, std::function<void(bool finished)> completion);

  // --- Inlays --------------------------------------------------------------------------------------
  void applyInlayToItemAtIndexPath(IndexPath indexPath, bool animated);
  void removeInlayFromItemAtIndexPath(IndexPath indexPath, bool animated);
  void applyInlayToAllItemsAnimated(bool animated);
  void removeInlayFromAllItemsAnimated(bool animated);
  void resetIndexPathsForInlaidItems();
  std::vector<IndexPath> indexPathsForInlaidItems() const { return {inlaid_.begin(), inlaid_.end()}; }
  bool isItemInlaidAtIndexPath(IndexPath indexPath) const { return inlaid_.count(indexPath) > 0; }
  std::size_t indexPathsCountForInlaidItems() const { return inlaid_.size(); }

  // --- Appearance ----------------------------------------------------------------------------------
  // Fades the rows in (each after its own delay from the flow layout) once, when the list first
  // appears.
  void beginCellAppearanceAnimation();

 private:
  struct CachedColor {
    Color color;
    BackgroundSlots slots;
  };
  // The slots of that colour, made and moved to the front (evicting the least recently used).
  BackgroundSlots& slotsForColor(const Color& color);
  void restyle() {
    clearBackgroundCaches();
    shouldInvalidateLayout_ = true;
  }
  std::shared_ptr<KRVCollectionViewStyleDelegate> liveDelegate() const { return delegate_.lock(); }
  int numberOfItemsInSection(int section) const;
  bool isRightToLeft() const;

  std::weak_ptr<KRVCollectionView> collectionView_;
  std::weak_ptr<KRVCollectionViewStyleDelegate> delegate_;
  KRVCollectionViewCellStyle cellStyle_ = KRVCollectionViewCellStyleDefault;
  KRVCollectionViewSectionElementStyle sectionHeaderStyle_ = 0, sectionItemStyle_ = 0, sectionFooterStyle_ = 0;
  std::optional<Color> innerBackgroundColor_ = Color::white(1);
  Color borderColor_ = Color::white(0, 0.05);
  double borderRadius_ = 1.5;
  double borderWidth_;
  Color shadowColor_ = Color::white(0, 0.1);
  double shadowWidth_ = 1.0;
  platform::ui::Size shadowOffset_{0, 1};
  Color cellDividerColor_;
  double cellDividerHeight_ = 1.0;
  KRVCollectionViewCellDividerStyle cellDividerStyle_ = KRVCollectionViewCellDividerStyleItems;
  KRVCollectionViewCellDividerStyleInsets cellDividerStyleInsets_ = 0;
  EdgeInsets cellDividerInsets_;
  KRVCollectionViewCellAccessoryType accessoryType_ = 0, headerAccessoryType_ = 0, footerAccessoryType_ = 0;
  EdgeInsets accessoryInsets_ = kKRVCollectionViewDefaultAccessoryInsets;
  KRVCollectionViewCellLayoutType cellLayoutType_ = KRVCollectionViewCellLayoutTypeList;
  int gridColumnCount_ = 2;
  double gridPadding_ = 4.0;
  unsigned inkTouchStyle_ = 0;
  bool usesDarkTheme_ = false;
  std::shared_ptr<const KRVColorGroup> backgroundGroup_;
  mutable std::optional<Color> defaultBackgroundColor_;
  std::vector<Color> highlightedInnerGradientColors_;
  bool allowsItemInlay_ = false;
  bool allowsMultipleItemInlays_ = false;
  bool shouldAnimateCellsOnAppearance_ = false;
  bool willAnimateCellsOnAppearance_ = false;
  bool shouldInvalidateLayout_ = false;
  std::list<CachedColor> cellBackgroundCaches_;
  std::set<IndexPath> inlaid_;
};
