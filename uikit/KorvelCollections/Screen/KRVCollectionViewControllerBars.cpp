// The list screen's information bars (the gesture hint and the Delete action of editing), deleting
// the selection, and the ink on rows.
#include <algorithm>
#include <utility>

#include "platform/ui/animation/view_animation.h"
#include "uikit/KorvelCollections/KRVCollectionViewCell.h"
#include "uikit/KorvelCollections/Screen/KRVCollectionViewController.h"
#include "uikit/KorvelCollections/KRVCollectionViewStyleController.h"
#include "uikit/KorvelCollections/ZANResourcesKorvelCollections.h"

using platform::ui::IndexPath;

namespace {

// True only when the bar has a kind and that kind equals `kind`; a bar without a kind matches
// neither the header nor the footer.
bool isKind(const KRVCollectionViewInfoBar& bar, const char* kind) { return bar.kind() && *bar.kind() == kind; }

}  // namespace

// --- Information bars ----------------------------------------------------------------------------

void KRVCollectionViewController::updateControllerWithInfoBar(KRVCollectionViewInfoBar& infoBar) {
  // shared_from_this needs the bar to be owned by a shared pointer already; it throws
  // std::bad_weak_ptr otherwise.
  auto bar = std::static_pointer_cast<KRVCollectionViewInfoBar>(infoBar.shared_from_this());
  // A header bar becomes the gesture-hint notice and a footer bar the Delete action; bars of any
  // other kind are neither stored nor styled. Each is updated at once, so a bar arriving
  // mid-editing matches the current state.
  if (isKind(infoBar, kKRVCollectionInfoBarKindHeader)) {
    headerInfoBar_ = bar;
    bar->setMessage(ZANResourcesKorvelCollections::korvelCollectionsInfoBarGestureHintString());
    bar->setStyle(KRVCollectionViewInfoBarStyleNotice);
    updateHeaderInfoBarIfNecessary();
  } else if (isKind(infoBar, kKRVCollectionInfoBarKindFooter)) {
    footerInfoBar_ = bar;
    bar->setMessage(ZANResourcesKorvelCollections::korvelCollectionsDeleteButtonString());
    bar->setStyle(KRVCollectionViewInfoBarStyleAction);
    updateFooterInfoBarIfNecessary();
  }
}

// Does nothing outside editing or before a header bar has arrived. Inside editing a visible hint
// is taken down, so two calls in a row show it and then dismiss it; a hidden hint shows only when
// items may be swiped away and no dismissal is recorded.
void KRVCollectionViewController::updateHeaderInfoBarIfNecessary() {
  const auto& view = collectionView();
  if (!view->isEditing() || !headerInfoBar_) return;
  // The hint shows once for the controller's life: after its first dismissal it only goes.
  if (headerInfoBar_->isVisible() || headerInfoBarDismissed_) headerInfoBar_->dismissAnimated(true);
  else if (view->allowsSwipeToDismissItem()) headerInfoBar_->showAnimated(true);
  else headerInfoBar_->dismissAnimated(true);
}

// While editing, the layout is invalidated on every call, even before a footer bar exists. The bar
// shows for one or more selected rows and hides at zero: selecting a first row shows it,
// deselecting the last hides it. Outside editing it is only hidden, and only once the selection is
// empty.
void KRVCollectionViewController::updateFooterInfoBarIfNecessary() {
  const auto& view = collectionView();
  const std::size_t selected = view->indexPathsForSelectedItems().size();
  if (view->isEditing()) {
    // The layout adds or drops the bar's place by the selection.
    view->collectionViewLayout()->invalidateLayout();
    if (!footerInfoBar_) return;
    // The visibility checks keep repeated calls from restarting the show or dismiss animation.
    if (selected >= 1 && !footerInfoBar_->isVisible()) footerInfoBar_->showAnimated(true);
    else if (selected == 0 && footerInfoBar_->isVisible()) footerInfoBar_->dismissAnimated(true);
  } else if (selected == 0 && footerInfoBar_ && footerInfoBar_->isVisible()) {
    footerInfoBar_->dismissAnimated(true);
  }
}

// Bars are matched by address, so only the stored footer deletes; a tap on any other bar does
// nothing.
void KRVCollectionViewController::didPerformTapWithInfoBar(KRVCollectionViewInfoBar& infoBar) {
  if (&infoBar == footerInfoBar_.get()) deleteSelectedItems();
}

void KRVCollectionViewController::infoBarWillShow(KRVCollectionViewInfoBar& infoBar, bool, bool) {
  if (isKind(infoBar, kKRVCollectionInfoBarKindFooter)) updateContentWithBottomInset(kKRVCollectionInfoBarFooterHeight);
}

// Each header dismissal sets the flag to willAutoDismiss, so a later dismissal reported with false
// clears it again. Every bar that is not the header shrinks the bottom inset by the footer height.
void KRVCollectionViewController::infoBarWillDismiss(KRVCollectionViewInfoBar& infoBar, bool, bool willAutoDismiss) {
  if (isKind(infoBar, kKRVCollectionInfoBarKindHeader)) headerInfoBarDismissed_ = willAutoDismiss;
  else updateContentWithBottomInset(-kKRVCollectionInfoBarFooterHeight);
}

// Adds delta to the current bottom inset and animates to the result. A footer show and dismiss
// cancel out: an inset of 10 becomes 10 plus the footer height, then 10 again.
void KRVCollectionViewController::updateContentWithBottomInset(double delta) {
  auto view = collectionView();
  platform::ui::EdgeInsets insets = view->contentInset();
  insets.bottom += delta;
  platform::ui::ViewAnimation::animate(kKRVCollectionViewAnimationDuration, [view, insets] { view->setContentInset(insets); });
}

void KRVCollectionViewController::deleteSelectedItems() {
  const auto view = collectionView();
  if (!model_) return;
  // A batch still animates (an earlier delete, a row swiped off): this delete waits for it, and
  // further taps meanwhile add nothing. It then takes the selection as it stands, if any is left.
  if (model_->isObservingChanges()) {
    // However many taps arrive during the batch, only one deferred delete is queued.
    if (deleteWaiting_) return;
    deleteWaiting_ = true;
    std::weak_ptr<KRVCollectionViewController> weakSelf =
        std::static_pointer_cast<KRVCollectionViewController>(sharedFromThis());
    model_->performAfterBatchUpdates([weakSelf] {
      auto self = weakSelf.lock();
      // The flag is cleared whether or not a delete follows, so a later tap can queue again. A
      // controller already gone does nothing.
      if (!self || !std::exchange(self->deleteWaiting_, false)) return;
      if (!self->collectionView()->indexPathsForSelectedItems().empty()) self->deleteSelectedItems();
    });
    return;
  }
  // The selection before removal is kept so the model hears the same paths in will-delete and
  // did-delete.
  const std::vector<IndexPath> selected = view->indexPathsForSelectedItems();
  model_->willDeleteItemsAtIndexPaths(*view, selected);
  auto model = model_;
  std::weak_ptr<KRVCollectionViewController> weakSelf =
      std::static_pointer_cast<KRVCollectionViewController>(sharedFromThis());
  // The removal reads the selection again inside the batch. The completion holds the controller
  // weakly: one gone by then neither updates the footer nor tells the model.
  model_->performBatchUpdates([&] { model->removeItemsAtIndexPaths(view->indexPathsForSelectedItems()); }, *view,
                              [weakSelf, selected](bool) {
                                auto self = weakSelf.lock();
                                if (!self) return;
                                self->updateFooterInfoBarIfNecessary();
                                if (self->model_) self->model_->didDeleteItemsAtIndexPaths(*self->collectionView(), selected);
                              });
}

// --- Ink -----------------------------------------------------------------------------------------

std::optional<IndexPath> KRVCollectionViewController::updateInkTouchControllerInkView(KRVInkTouchController& controller) {
  // Path of the item under the recogniser's location; nullopt when the touch is on no item, which
  // the ink callbacks below treat as off the rows.
  const auto& view = collectionView();
  const auto location = controller.gestureRecognizer()->locationInView(view.get());
  return view->indexPathForItemAtPoint(location);
}

// Ink runs only on a row with a style controller, and only when the resolved style is 0. The
// delegate's per-row answer wins; no delegate or a nullopt answer falls back to the default.
// Default 0 with the delegate answering 1 gives false.
std::optional<bool> KRVCollectionViewController::shouldInkTouchControllerProcessInkTouches(KRVInkTouchController& controller) {
  const auto path = updateInkTouchControllerInkView(controller);
  if (!path) return false;
  const auto& view = collectionView();
  const auto& style = view->styleController();
  if (!style) return false;
  std::optional<unsigned> inkStyle;
  if (auto delegate = style->delegate().lock()) inkStyle = delegate->inkTouchStyleAtIndexPath(*view, *path);
  return inkStyle.value_or(style->inkTouchStyle()) == 0;
}

// Picks, in order, the style delegate's view for the row, then the cell's own ink view when the
// cell is a KRVCollectionViewCell, then the ink controller's view, which also serves touches off
// the rows.
std::shared_ptr<KRVInkView> KRVCollectionViewController::inkTouchControllerInkViewAtTouchLocation(
    KRVInkTouchController& controller, platform::ui::Point) {
  const auto path = updateInkTouchControllerInkView(controller);
  if (!path) return controller.inkView();
  const auto& view = collectionView();
  const auto& style = view->styleController();
  if (auto delegate = style ? style->delegate().lock() : nullptr)
    if (auto chosen = delegate->inkViewAtIndexPath(*view, *path)) return chosen;
  const auto cell = std::dynamic_pointer_cast<KRVCollectionViewCell>(view->cellForItemAtIndexPath(*path));
  return cell ? cell->inkView() : controller.inkView();
}

// The style delegate hears of processed ink only for touches on a row.
void KRVCollectionViewController::inkTouchControllerDidProcessInkView(KRVInkTouchController& controller,
                                                                      KRVInkView& inkView, platform::ui::Point) {
  const auto path = updateInkTouchControllerInkView(controller);
  if (!path) return;
  const auto& view = collectionView();
  const auto& style = view->styleController();
  if (auto delegate = style ? style->delegate().lock() : nullptr) delegate->didProcessInkView(*view, inkView, *path);
}
