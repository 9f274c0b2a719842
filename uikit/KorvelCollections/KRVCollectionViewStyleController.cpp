// The style controller's properties, its per-section answers, section geometry, style changes,
// inlays and the first-appearance fade.
#include "uikit/KorvelCollections/KRVCollectionViewStyleController.h"

#include <cmath>

#include "platform/base/assert.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/window/screen.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/KorvelCollections/KRVCollectionViewFlowLayout.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/KorvelCollections/KRVCollectionView.h"
#include "uikit/KorvelCollections/KRVCollectionViewModel.h"

using platform::ui::IndexPath;

// The border width defaults to one device pixel. The divider colour falls back to white 0.878 when
// the grey group has no lighter colour.
KRVCollectionViewStyleController::KRVCollectionViewStyleController(
    const std::shared_ptr<KRVCollectionView>& collectionView)
    : collectionView_(collectionView),
      borderWidth_(1.0 / platform::ui::Screen::main().scale()),
      cellDividerColor_(KRVColorGroup::greyColors()->lighterColor().value_or(Color::white(0.878))),
      highlightedInnerGradientColors_(ZANResources::sharedInstance()->gradientColorsForHighlight()) {
  // A new controller sets the collection view's background to white.
  if (collectionView) collectionView->setBackgroundColor(Color::white(1));
}

// --- Setters -----------------------------------------------------------------------------------

void KRVCollectionViewStyleController::setCellStyle(KRVCollectionViewCellStyle style) {
  // Setters that change the drawn backgrounds call restyle and store the value only when it
  // differs, so setting the same value again does nothing.
  if (style == cellStyle_) return;
  restyle();
  cellStyle_ = style;
}

void KRVCollectionViewStyleController::setCellStyle(KRVCollectionViewCellStyle style, bool animated) {
  // This overload stores the style and calls updateAnimated even when the style is unchanged.
  cellStyle_ = style;
  updateAnimated(animated);
}

void KRVCollectionViewStyleController::setSectionHeaderStyle(KRVCollectionViewSectionElementStyle style) {
  if (style == sectionHeaderStyle_) return;
  restyle();
  sectionHeaderStyle_ = style;
}

void KRVCollectionViewStyleController::setSectionItemStyle(KRVCollectionViewSectionElementStyle style) {
  if (style == sectionItemStyle_) return;
  restyle();
  sectionItemStyle_ = style;
}

void KRVCollectionViewStyleController::setSectionFooterStyle(KRVCollectionViewSectionElementStyle style) {
  if (style == sectionFooterStyle_) return;
  restyle();
  sectionFooterStyle_ = style;
}

void KRVCollectionViewStyleController::setInnerBackgroundColor(std::optional<Color> color) {
  if (color == innerBackgroundColor_) return;
  restyle();
  innerBackgroundColor_ = color;
}

void KRVCollectionViewStyleController::setBorderColor(Color color) {
  if (color == borderColor_) return;
  restyle();
  borderColor_ = color;
}

void KRVCollectionViewStyleController::setBorderRadius(double radius) {
  if (radius == borderRadius_) return;
  restyle();
  borderRadius_ = radius;
}

void KRVCollectionViewStyleController::setBorderWidth(double width) {
  if (width == borderWidth_) return;
  restyle();
  borderWidth_ = width;
}

void KRVCollectionViewStyleController::setShadowColor(Color color) {
  if (color == shadowColor_) return;
  restyle();
  shadowColor_ = color;
}

void KRVCollectionViewStyleController::setShadowWidth(double width) {
  if (width == shadowWidth_) return;
  restyle();
  shadowWidth_ = width;
}

void KRVCollectionViewStyleController::setShadowOffset(platform::ui::Size offset) {
  if (offset == shadowOffset_) return;
  restyle();
  shadowOffset_ = offset;
}

void KRVCollectionViewStyleController::setCellDividerColor(Color color) {
  if (color == cellDividerColor_) return;
  // Divider changes do not call restyle. They set shouldInvalidateLayout_, so isEqual reports
  // inequality until the next layout pass clears it.
  shouldInvalidateLayout_ = true;
  cellDividerColor_ = color;
}

void KRVCollectionViewStyleController::setCellDividerHeight(double height) {
  if (height == cellDividerHeight_) return;
  shouldInvalidateLayout_ = true;
  cellDividerHeight_ = height;
}

void KRVCollectionViewStyleController::setCellDividerStyle(KRVCollectionViewCellDividerStyle style) {
  if (style == cellDividerStyle_) return;
  shouldInvalidateLayout_ = true;
  cellDividerStyle_ = style;
}

void KRVCollectionViewStyleController::setGridColumnCount(int count) {
  // At least one column is required, because cellWidthAtSectionIndex divides by this count.
  PLATFORM_ASSERT(count >= 1, "setGridColumnCount: a grid has at least one column");
  gridColumnCount_ = count;
}

void KRVCollectionViewStyleController::setUsesDarkTheme(bool dark) {
  if (dark == usesDarkTheme_) return;
  usesDarkTheme_ = dark;
  // Switching theme overwrites the inner colour and the highlight gradient outright, replacing any
  // inner colour set earlier. It calls no restyle.
  innerBackgroundColor_ = dark ? Color::black() : Color::white(1);
  highlightedInnerGradientColors_ = dark ? ZANResources::sharedInstance()->gradientColorsForDarkHighlight()
                                         : ZANResources::sharedInstance()->gradientColorsForHighlight();
}

void KRVCollectionViewStyleController::setCollectionViewBackgroundColorGroup(
    std::shared_ptr<const KRVColorGroup> group) {
  // Groups are compared by pointer, so an equal but different group object still counts as a
  // change.
  if (group == backgroundGroup_) return;
  backgroundGroup_ = std::move(group);
  if (auto view = collectionView()) view->setBackgroundColor(collectionViewBackgroundColor());
}

platform::ui::Color KRVCollectionViewStyleController::collectionViewBackgroundColor() const {
  // Uses the group's regular colour when the group has one. Otherwise it uses the shared
  // resources' background colour, fetched once and then kept.
  if (backgroundGroup_)
    if (auto regular = backgroundGroup_->regularColor()) return *regular;
  if (!defaultBackgroundColor_) defaultBackgroundColor_ = ZANResources::sharedInstance()->backgroundColor();
  return *defaultBackgroundColor_;
}

void KRVCollectionViewStyleController::setShouldAnimateCellsOnAppearance(bool animate) {
  // Both flags are set together. beginCellAppearanceAnimation clears `will` at the start and
  // `should` when the animation finishes.
  shouldAnimateCellsOnAppearance_ = animate;
  willAnimateCellsOnAppearance_ = animate;
}

// --- Per section and per item ------------------------------------------------------------------

// The delegate's answer to `question` when there is a delegate and a collection view, else `fallback`.
#define KRV_ASK_DELEGATE(question, fallback)                          \
  do {                                                                \
    const auto delegate = liveDelegate();                             \
    const auto view = collectionView();                               \
    if (delegate && view)                                             \
      if (auto answer = delegate->question) return *answer;          \
    return fallback;                                                  \
  } while (false)

KRVCollectionViewSectionElementStyle KRVCollectionViewStyleController::sectionHeaderStyleAtSection(int section) const {
  // Each per-section or per-item question takes the delegate's answer when there is a view and the
  // delegate gives one. Otherwise it falls back to the controller's own property.
  KRV_ASK_DELEGATE(headerStyleForSection(*view, section), sectionHeaderStyle_);
}
KRVCollectionViewSectionElementStyle KRVCollectionViewStyleController::sectionFooterStyleAtSection(int section) const {
  KRV_ASK_DELEGATE(footerStyleForSection(*view, section), sectionFooterStyle_);
}
KRVCollectionViewSectionElementStyle KRVCollectionViewStyleController::sectionItemStyleAtIndexPath(
    IndexPath indexPath) const {
  KRV_ASK_DELEGATE(itemStyleAtIndexPath(*view, indexPath), sectionItemStyle_);
}
KRVCollectionViewCellAccessoryType KRVCollectionViewStyleController::accessoryTypeAtIndexPath(IndexPath indexPath) const {
  KRV_ASK_DELEGATE(accessoryTypeAtIndexPath(*view, indexPath), accessoryType_);
}
KRVCollectionViewCellAccessoryType KRVCollectionViewStyleController::headerAccessoryTypeAtSection(int section) const {
  KRV_ASK_DELEGATE(accessoryTypeForHeaderAtSection(*view, section), headerAccessoryType_);
}
KRVCollectionViewCellAccessoryType KRVCollectionViewStyleController::footerAccessoryTypeAtSection(int section) const {
  KRV_ASK_DELEGATE(accessoryTypeForFooterAtSection(*view, section), footerAccessoryType_);
}
platform::ui::EdgeInsets KRVCollectionViewStyleController::accessoryInsetsAtIndexPath(IndexPath indexPath) const {
  KRV_ASK_DELEGATE(accessoryInsetsAtIndexPath(*view, indexPath), accessoryInsets_);
}
platform::ui::EdgeInsets KRVCollectionViewStyleController::headerAccessoryInsetsAtSection(int section) const {
  // Header and footer insets fall back to the same accessoryInsets_ as items.
  KRV_ASK_DELEGATE(accessoryInsetsForHeaderAtSection(*view, section), accessoryInsets_);
}
platform::ui::EdgeInsets KRVCollectionViewStyleController::footerAccessoryInsetsAtSection(int section) const {
  KRV_ASK_DELEGATE(accessoryInsetsForFooterAtSection(*view, section), accessoryInsets_);
}
KRVCollectionViewCellDividerStyle KRVCollectionViewStyleController::cellDividerStyleAtSectionIndex(int section) const {
  KRV_ASK_DELEGATE(cellDividerStyleForSection(*view, section), cellDividerStyle_);
}
KRVCollectionViewCellDividerStyleInsets KRVCollectionViewStyleController::cellDividerStyleInsetsWithDelegateOverrideForSection(
    int section) const {
  KRV_ASK_DELEGATE(cellDividerStyleInsetsForSection(*view, section), cellDividerStyleInsets_);
}

bool KRVCollectionViewStyleController::isCardStyleAtSectionIndex(int section) const {
  const auto view = collectionView();
  const auto delegate = liveDelegate();
  std::optional<KRVCollectionViewCellStyle> answer;
  if (delegate && view) answer = delegate->cellStyleForSection(*view, section);
  const auto style = answer.value_or(cellStyle_);
  // CardWhileEditing counts as card only while the view is editing, so entering or leaving editing
  // changes the section's insets and backgrounds.
  return style == KRVCollectionViewCellStyleCard ||
         (style == KRVCollectionViewCellStyleCardWhileEditing && view && view->isEditing());
}

bool KRVCollectionViewStyleController::isGroupedStyleAtSectionIndex(int section) const {
  const auto view = collectionView();
  const auto delegate = liveDelegate();
  std::optional<KRVCollectionViewCellStyle> answer;
  if (delegate && view) answer = delegate->cellStyleForSection(*view, section);
  // Only the exact Grouped style counts, so a CardWhileEditing section is never grouped.
  return answer.value_or(cellStyle_) == KRVCollectionViewCellStyleGrouped;
}

#undef KRV_ASK_DELEGATE

platform::ui::EdgeInsets KRVCollectionViewStyleController::edgeInsetsForCellDividerStyleInsets(
    KRVCollectionViewCellDividerStyleInsets flags) const {
  const double left = cellDividerInsets_.left, right = cellDividerInsets_.right;
  // Example with no custom insets: leading alone gives 72 and trailing alone gives 16. Both
  // together give 16 and 16. A custom left of 20 is used in either case.
  double leading = (flags & KRVCollectionViewCellDividerStyleInsetsLeading) ? (left > 0 ? left : 72) : 0;
  double trailing = (flags & KRVCollectionViewCellDividerStyleInsetsTrailing) ? (right > 0 ? right : 16) : 0;
  if (leading > 0 && trailing > 0) {
    leading = left > 0 ? left : 16;
    trailing = right > 0 ? right : 16;
  }
  return {0, leading, 0, trailing};
}

platform::ui::EdgeInsets KRVCollectionViewStyleController::cellDividerInsetsAtSectionIndex(int section) const {
  return edgeInsetsForCellDividerStyleInsets(cellDividerStyleInsetsWithDelegateOverrideForSection(section));
}

platform::ui::EdgeInsets KRVCollectionViewStyleController::insetsAtSectionIndex(int section) const {
  EdgeInsets insets;
  const bool card = isCardStyleAtSectionIndex(section);
  if (card) insets.left = insets.right = kKRVCollectionViewCellStyleCardSectionInset;
  if (card || isGroupedStyleAtSectionIndex(section)) {
    const auto view = collectionView();
    const int last = view ? view->numberOfSections() - 1 : 0;
    // The first section gets a top inset of 8 and the last a bottom inset of 8; all other edges
    // get 4. With three sections: 0 gets {8,4}, 1 gets {4,4} and 2 gets {4,8}. Without a view,
    // `last` is 0.
    insets.top = section == 0 ? 8 : 4;
    insets.bottom = section == last ? 8 : 4;
  }
  return insets;
}

double KRVCollectionViewStyleController::cellWidthAtSectionIndex(int section) const {
  const auto view = collectionView();
  if (!view) return 0;
  const auto inset = view->contentInset();
  const auto sectionInsets = insetsAtSectionIndex(section);
  const double width = view->bounds().width() - inset.left - inset.right - sectionInsets.left - sectionInsets.right;
  if (cellLayoutType_ != KRVCollectionViewCellLayoutTypeGrid) return width;
  // Example: with 343 points left after the insets, a grid padding of 8 and 3 columns, each cell
  // is (343 - 16) / 3 = 109 points wide.
  return (width - gridPadding_ * (gridColumnCount_ - 1)) / gridColumnCount_;
}

bool KRVCollectionViewStyleController::shouldShowGridBackgroundAtSection(int /*section*/) const {
  if (cellLayoutType_ != KRVCollectionViewCellLayoutTypeGrid) return false;
  // Ignores the section and depends only on the controller-wide style and padding. A card grid
  // shows a background only when it has no padding.
  return cellStyle_ == KRVCollectionViewCellStyleGrouped || (cellStyle_ == KRVCollectionViewCellStyleCard && gridPadding_ == 0);
}

std::optional<platform::ui::Color> KRVCollectionViewStyleController::innerBackgroundColorAtIndexPath(
    IndexPath indexPath, bool isSectionHeader, bool isSectionFooter) const {
  const auto delegate = liveDelegate();
  const auto view = collectionView();
  if (delegate && view) {
    // An empty outer optional means the delegate gave no answer, so the property is used. An empty
    // inner one is an answer of no colour, and it is returned as is.
    std::optional<std::optional<Color>> answer;
    if (isSectionHeader)
      answer = delegate->innerBackgroundColorForHeaderAtSection(*view, indexPath.section);
    else if (isSectionFooter)
      answer = delegate->innerBackgroundColorForFooterAtSection(*view, indexPath.section);
    else
      answer = delegate->innerBackgroundColorAtIndexPath(*view, indexPath);
    if (answer) return *answer;
  }
  return innerBackgroundColor_;
}

bool KRVCollectionViewStyleController::drawShadowForCellWithIsCardStye(bool isCard, bool isGrouped,
                                                                       bool isHighlighted) const {
  // Highlighted rows never get a shadow, and neither do plain ones or any row when the shadow
  // width is 0.
  return (isCard || isGrouped) && shadowWidth_ > 0 && !isHighlighted;
}

int KRVCollectionViewStyleController::numberOfItemsInSection(int section) const {
  const auto view = collectionView();
  if (!view) return 0;
  const auto source = view->dataSource().lock();
  // Asks the view's data source for the count. Without a view or a data source the count is 0.
  return source ? source->numberOfItemsInSection(*view, section) : 0;
}

bool KRVCollectionViewStyleController::isRightToLeft() const {
  const auto view = collectionView();
  return view && zan_shouldRelayoutSubviewsForRTL(*view);
}

// --- Style changes and updates -----------------------------------------------------------------

bool KRVCollectionViewStyleController::isEqual(const KRVCollectionViewStyleController* other) const {
  // The controller is equal only to itself, and only while no layout change is pending. A pending
  // change makes every visible row's attributes compare unequal.
  return other == this && !shouldInvalidateLayout_;
}

void KRVCollectionViewStyleController::updateLayoutAnimated(bool animated, std::function<void(bool)> completion) {
  const auto view = collectionView();
  if (!view) {
    if (completion) completion(false);
    return;
  }
  if (animated) {
    // The animated path runs an empty batch update and leaves shouldInvalidateLayout_ untouched.
    view->performBatchUpdates({}, [completion = std::move(completion)](bool finished) {
      if (completion) completion(finished);
    });
    return;
  }
  // The style change makes every visible row's attributes unequal, so the pass re-applies them all.
  shouldInvalidateLayout_ = true;
  // Flow layouts go through updateLayout. The flag is cleared only after the caller's completion
  // has run, so that completion still sees the pending state.
  if (std::dynamic_pointer_cast<KRVCollectionViewFlowLayout>(view->collectionViewLayout())) {
    std::weak_ptr<KRVCollectionViewStyleController> weakSelf = weak_from_this();
    KRVCollectionViewFlowLayout::updateLayout(view->collectionViewLayout(), false, nullptr,
                                              [weakSelf, completion = std::move(completion)](bool finished) {
                                                if (completion) completion(finished);
                                                if (auto self = weakSelf.lock()) self->shouldInvalidateLayout_ = false;
                                              });
    return;
  }
  // Another layout cannot be copied: it is laid out again in place.
  view->collectionViewLayout()->invalidateLayout();
  // layoutIfNeeded forces the pass now, so the completion runs after the new layout and before the
  // flag is cleared.
  view->layoutIfNeeded();
  if (completion) completion(true);
  shouldInvalidateLayout_ = false;
}

// --- Inlays ------------------------------------------------------------------------------------

namespace {

std::vector<IndexPath> allIndexPathsOf(const KRVCollectionView& view) {
  // Only a KRVCollectionViewModel data source supplies index paths; any other gives none.
  const auto model = std::dynamic_pointer_cast<KRVCollectionViewModel>(view.dataSource().lock());
  return model ? model->allIndexPaths() : std::vector<IndexPath>{};
}

}  // namespace

void KRVCollectionViewStyleController::applyInlayToItemAtIndexPath(IndexPath indexPath, bool animated) {
  if (!allowsItemInlay_) return;
  // With single inlays, every current inlay is removed first, and each removal runs its own layout
  // update and delegate notice.
  if (!allowsMultipleItemInlays_)
    for (const auto& inlaid : indexPathsForInlaidItems()) removeInlayFromItemAtIndexPath(inlaid, animated);
  inlaid_.insert(indexPath);
  std::weak_ptr<KRVCollectionViewStyleController> weakSelf = weak_from_this();
  // The delegate hears only after the layout update completes, whatever the finished flag says.
  updateLayoutAnimated(animated, [weakSelf, indexPath](bool) {
    const auto self = weakSelf.lock();
    const auto view = self ? self->collectionView() : nullptr;
    if (auto delegate = self ? self->liveDelegate() : nullptr; delegate && view)
      delegate->didApplyInlayToItemAtIndexPaths(*view, {indexPath});
  });
}

void KRVCollectionViewStyleController::removeInlayFromItemAtIndexPath(IndexPath indexPath, bool animated) {
  inlaid_.erase(indexPath);
  std::weak_ptr<KRVCollectionViewStyleController> weakSelf = weak_from_this();
  updateLayoutAnimated(animated, [weakSelf, indexPath](bool) {
    const auto self = weakSelf.lock();
    const auto view = self ? self->collectionView() : nullptr;
    if (auto delegate = self ? self->liveDelegate() : nullptr; delegate && view)
      delegate->didRemoveInlayFromItemAtIndexPaths(*view, {indexPath});
  });
}

void KRVCollectionViewStyleController::applyInlayToAllItemsAnimated(bool animated) {
  // Inlaying every item needs both inlays and multiple inlays allowed; otherwise nothing changes.
  if (!allowsItemInlay_ || !allowsMultipleItemInlays_) return;
  const auto view = collectionView();
  inlaid_.clear();
  if (view)
    for (const auto& path : allIndexPathsOf(*view)) inlaid_.insert(path);
  std::weak_ptr<KRVCollectionViewStyleController> weakSelf = weak_from_this();
  updateLayoutAnimated(animated, [weakSelf](bool) {
    const auto self = weakSelf.lock();
    const auto view = self ? self->collectionView() : nullptr;
    if (auto delegate = self ? self->liveDelegate() : nullptr; delegate && view)
      delegate->didApplyInlayToItemAtIndexPaths(*view, allIndexPathsOf(*view));
  });
}

void KRVCollectionViewStyleController::removeInlayFromAllItemsAnimated(bool animated) {
  // The removed paths are copied before clearing, so the delegate hears exactly the ones that were
  // inlaid.
  std::vector<IndexPath> removed = indexPathsForInlaidItems();
  inlaid_.clear();
  std::weak_ptr<KRVCollectionViewStyleController> weakSelf = weak_from_this();
  updateLayoutAnimated(animated, [weakSelf, removed = std::move(removed)](bool) {
    const auto self = weakSelf.lock();
    const auto view = self ? self->collectionView() : nullptr;
    if (auto delegate = self ? self->liveDelegate() : nullptr; delegate && view)
      delegate->didRemoveInlayFromItemAtIndexPaths(*view, removed);
  });
}

void KRVCollectionViewStyleController::resetIndexPathsForInlaidItems() {
  inlaid_.clear();
  // Clears the inlays and then inlays every item when both flags allow it. Otherwise the set is
  // left empty.
  applyInlayToAllItemsAnimated(false);
}

// --- Appearance --------------------------------------------------------------------------------

void KRVCollectionViewStyleController::beginCellAppearanceAnimation() {
  // Does nothing once the animation's completion has cleared shouldAnimateCellsOnAppearance_, so
  // the fade runs on first appearance only.
  if (!shouldAnimateCellsOnAppearance_) return;
  willAnimateCellsOnAppearance_ = false;
  std::weak_ptr<KRVCollectionViewStyleController> weakSelf = weak_from_this();
  platform::ui::ViewAnimation::animate(
      animateCellsOnAppearanceDuration(), 0.1, 0,
      [weakSelf] {
        // updateAnimated runs inside the animation block, so its changes are animated.
        if (auto self = weakSelf.lock()) self->updateAnimated(true);
      },
      [weakSelf](bool) {
        if (auto self = weakSelf.lock()) self->shouldAnimateCellsOnAppearance_ = false;
      });
}
