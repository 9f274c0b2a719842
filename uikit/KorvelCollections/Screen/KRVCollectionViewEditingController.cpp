// The editing controller's set-up, editing mode, gesture arbitration and reordering by long press.
#include "uikit/KorvelCollections/Screen/KRVCollectionViewEditingController.h"

#include <utility>

#include "platform/ui/animation/transaction.h"
#include "platform/ui/animation/view_animation.h"
#include "uikit/KorvelCollections/KRVCollectionViewInfoBar.h"
#include "uikit/KorvelCollections/KRVCollectionViewModel.h"
#include "uikit/KorvelCollections/KRVCollectionViewStyleController.h"

using platform::ui::GestureRecognizerState;
using platform::ui::IndexPath;

namespace {

// Length of the drop animation that carries the picture back onto its row's frame.
constexpr double kDropDuration = 0.3;

}  // namespace

// setUp needs shared_from_this and weak_from_this, which work only once a shared_ptr owns the
// object, so it cannot run in the constructor. Passkey keeps other callers from building one
// without make.
std::shared_ptr<KRVCollectionViewEditingController> KRVCollectionViewEditingController::make(
    const std::shared_ptr<KRVCollectionView>& collectionView, const std::shared_ptr<KRVCollectionViewModel>& model) {
  auto controller = std::make_shared<KRVCollectionViewEditingController>(Passkey{}, collectionView, model);
  controller->setUp(collectionView);
  return controller;
}

// Both the collection view and the model are held weakly. The accessors return null once they are
// gone.
KRVCollectionViewEditingController::KRVCollectionViewEditingController(
    Passkey, const std::shared_ptr<KRVCollectionView>& collectionView, const std::shared_ptr<KRVCollectionViewModel>& model)
    : collectionView_(collectionView), model_(model) {}

void KRVCollectionViewEditingController::setUp(const std::shared_ptr<KRVCollectionView>& collectionView) {
  // The recogniser actions hold the controller weakly, so an action firing after it is gone does
  // nothing.
  std::weak_ptr<KRVCollectionViewEditingController> weakSelf = weak_from_this();
  const std::shared_ptr<void> target = shared_from_this();
  longPressGestureRecognizer_ = std::make_shared<platform::ui::LongPressGestureRecognizer>(
      target, [weakSelf](platform::ui::GestureRecognizer& recognizer) {
        if (auto self = weakSelf.lock())
          self->handleLongPressGesture(static_cast<platform::ui::LongPressGestureRecognizer&>(recognizer));
      });
  panGestureRecognizer_ = std::make_shared<platform::ui::PanGestureRecognizer>(
      target, [weakSelf](platform::ui::GestureRecognizer& recognizer) {
        if (auto self = weakSelf.lock()) self->handlePanGesture(static_cast<platform::ui::PanGestureRecognizer&>(recognizer));
      });
  longPressGestureRecognizer_->setDelegate(weakSelf);
  panGestureRecognizer_->setDelegate(weakSelf);
  // Without a collection view the recognisers exist but are attached nowhere, and no bar kind is
  // registered.
  if (!collectionView) return;
  collectionView->addGestureRecognizer(longPressGestureRecognizer_);
  collectionView->addGestureRecognizer(panGestureRecognizer_);
  // Each kind doubles as its reuse identifier, and both build the same info bar class. The bars
  // are told apart later by kind.
  for (const char* kind : {kKRVCollectionInfoBarKindHeader, kKRVCollectionInfoBarKindFooter})
    collectionView->registerSupplementaryViewClass(kind, kind, [] { return KRVCollectionViewInfoBar::make(); });
}

// Each recogniser's delegate is cleared before it is detached from whatever view holds it, so no
// callback reaches a controller being destroyed. A picture still on screen is taken off.
KRVCollectionViewEditingController::~KRVCollectionViewEditingController() {
  for (const std::shared_ptr<GestureRecognizer>& recognizer :
       {std::static_pointer_cast<GestureRecognizer>(longPressGestureRecognizer_),
        std::static_pointer_cast<GestureRecognizer>(panGestureRecognizer_)}) {
    if (!recognizer) continue;
    recognizer->setDelegate({});
    if (auto view = recognizer->view()) view->removeGestureRecognizer(*recognizer);
  }
  if (cellSnapshot_) cellSnapshot_->removeFromSuperview();
}

std::optional<int> KRVCollectionViewEditingController::panningSection() const {
  if (panningSection_ == KRVCollectionViewNoSection) return std::nullopt;
  return panningSection_;
}

// --- Editing mode --------------------------------------------------------------------------------

void KRVCollectionViewEditingController::setEditing(bool editing, bool animated) {
  // The flag is stored even when the collection view is gone. Everything after needs the view.
  editing_ = editing;
  const auto view = collectionView();
  const auto data = model();
  if (!view) return;
  view->setAllowsMultipleSelection(editing);
  // The selection is cleared without animation on entering and on leaving, so editing always
  // starts and ends with none selected.
  for (const IndexPath& path : view->indexPathsForSelectedItems()) view->deselectItemAtIndexPath(path, false);

  const auto& style = view->styleController();
  std::weak_ptr<KRVCollectionView> weakView = view;
  std::weak_ptr<KRVCollectionViewModel> weakModel = data;
  // The transaction groups the inlay animations. Its completion block, holding view and model
  // weakly, tells the model did-begin or did-end only once they finish, after the will-call made
  // before anything moves.
  platform::ui::Transaction::begin();
  if (editing) {
    if (data) data->collectionViewWillBeginEditing(*view);
    platform::ui::Transaction::setCompletionBlock([weakView, weakModel] {
      auto v = weakView.lock();
      auto m = weakModel.lock();
      if (v && m) m->collectionViewDidBeginEditing(*v);
    });
    // With no style controller the rows are not inlaid, but the transaction still commits and the
    // did-call still follows.
    if (style) {
      style->setAllowsItemInlay(true);
      style->setAllowsMultipleItemInlays(true);
      style->applyInlayToAllItemsAnimated(animated);
    }
  } else {
    if (data) data->collectionViewWillEndEditing(*view);
    platform::ui::Transaction::setCompletionBlock([weakView, weakModel] {
      auto v = weakView.lock();
      auto m = weakModel.lock();
      if (v && m) m->collectionViewDidEndEditing(*v);
    });
    if (style) style->removeInlayFromAllItemsAnimated(animated);
  }
  platform::ui::Transaction::commit();
}

// --- Arbitration ---------------------------------------------------------------------------------

std::optional<bool> KRVCollectionViewEditingController::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
  const auto view = collectionView();
  // With no collection view, both recognisers refuse to begin.
  if (&recognizer == longPressGestureRecognizer_.get()) return view && view->isEditing();
  if (&recognizer == panGestureRecognizer_.get())
    return view && (view->isEditing() || view->allowsSwipeToDismissItem() || view->allowsSwipeToDismissSection());
  // Any other recogniser that names this controller its delegate may begin.
  return true;
}

std::optional<bool> KRVCollectionViewEditingController::shouldBeRequiredToFailBy(GestureRecognizer& recognizer,
                                                                                 GestureRecognizer& other) {
  // True only when asked about this controller's pan and the other is a pan recogniser, such as
  // the list's scrolling pan. That pan then waits for this one to fail.
  return &recognizer == panGestureRecognizer_.get() && dynamic_cast<platform::ui::PanGestureRecognizer*>(&other) != nullptr;
}

// --- Reordering ----------------------------------------------------------------------------------

void KRVCollectionViewEditingController::handleLongPressGesture(platform::ui::LongPressGestureRecognizer& recognizer) {
  const auto view = collectionView();
  const auto data = model();
  if (!view || !data) return;
  switch (recognizer.state()) {
    case GestureRecognizerState::Began: {
      // A swipe in progress keeps its row.
      if (settling_ == Settling::None && (panningCellIndexPath_ || panningSection_ != KRVCollectionViewNoSection)) return;
      const Point location = recognizer.locationInView(view.get());
      const std::optional<IndexPath> picked = view->indexPathForItemAtPoint(location);
      // A model that gives no answer allows the pick-up.
      if (!picked || !data->canMoveItemAtIndexPath(*view, *picked).value_or(true)) return;
      // This must run before the new state is written: finishing an earlier drop reports the end
      // at reorderableCellIndexPath_, which is overwritten just below.
      finishSettling();
      // Both points start equal, so the picture's first translation is zero.
      initialCellLocation_ = selectedCellLocation_ = location;
      reorderableCellIndexPath_ = picked;
      data->willBeginDraggingItemAtIndexPath(*view, *reorderableCellIndexPath_);
      auto snapshot = snapshotWithIndexPath(*reorderableCellIndexPath_);
      view->addSubview(snapshot);
      applyLayerShadowing(*snapshot->layer());
      // Scrolling stops so that the pan moves the picture instead of the list; finishDrop turns it
      // back on.
      view->setScrollEnabled(false);
      break;
    }
    case GestureRecognizerState::Ended:
    case GestureRecognizerState::Cancelled: {
      // An end with nothing picked up, or a second end while the drop still animates, is ignored.
      if (!reorderableCellIndexPath_ || settling_ != Settling::None) return;
      // The target frame is the row's current slot, which follows every committed move.
      const auto attributes = view->collectionViewLayout()->layoutAttributesForItemAtIndexPath(*reorderableCellIndexPath_);
      auto snapshot = cellSnapshot_;
      // From here a pan counts as a swipe, and the next pick-up can end this drop early through
      // finishSettling.
      settling_ = Settling::Dropping;
      std::weak_ptr<KRVCollectionViewEditingController> weakSelf = weak_from_this();
      platform::ui::ViewAnimation::animate(
          kDropDuration, 0, platform::ui::view_animation_option::kBeginFromCurrentState,
          [snapshot, attributes] {
            if (!snapshot || !attributes) return;
            snapshot->setTransform(platform::ui::AffineTransform::identity());
            snapshot->setFrame(attributes->frame());
          },
          [weakSelf, snapshot](bool) {
            auto self = weakSelf.lock();
            // A later pick-up has finished this drop already.
            if (!self || self->settling_ != Settling::Dropping || self->cellSnapshot_ != snapshot) return;
            self->finishDrop();
          });
      break;
    }
    default:
      break;
  }
}

void KRVCollectionViewEditingController::finishDrop() {
  const auto view = collectionView();
  const auto data = model();
  // The model hears that the drag ended at the row's final slot before the picture goes and the
  // row shows again.
  if (view && data && reorderableCellIndexPath_) data->didEndDraggingItemAtIndexPath(*view, *reorderableCellIndexPath_);
  restoreEditingItem();
  if (view) view->setScrollEnabled(true);
}

void KRVCollectionViewEditingController::finishSettling() {
  // The state is reset before anything runs, so code called from here sees nothing settling.
  switch (std::exchange(settling_, Settling::None)) {
    case Settling::None:
      break;
    case Settling::Dropping:
      finishDrop();
      break;
    case Settling::FlyingOff: {
      // The model has heard the end and removed the row; its picture flies on and goes by itself.
      cellSnapshot_.reset();
      restoreEditingItem();
      break;
    }
    case Settling::SpringingBack:
      cancelPanningItem();
      break;
  }
}

void KRVCollectionViewEditingController::handlePanGesture(platform::ui::PanGestureRecognizer& recognizer) {
  // A row being dropped no longer follows a finger: a new pan is a swipe.
  if (reorderableCellIndexPath_ && settling_ == Settling::None) panToReorderWithRecognizer(recognizer);
  else panToDismissWithRecognizer(recognizer);
}

void KRVCollectionViewEditingController::panToReorderWithRecognizer(platform::ui::PanGestureRecognizer& recognizer) {
  const auto view = collectionView();
  // Only movement steps act here; the long press's end, not this pan's, drops the row.
  if (!view || recognizer.state() != GestureRecognizerState::Changed) return;
  selectedCellLocation_ = recognizer.locationInView(view.get());
  // The picture moves only vertically, by the finger's distance from the pick-up point: picked at
  // y 200 and now at 260, it is shifted 60 points down.
  if (cellSnapshot_)
    cellSnapshot_->layer()->setTransform(platform::ui::Transform3D::fromAffine(
        platform::ui::AffineTransform::translation(0, selectedCellLocation_.y - initialCellLocation_.y)));
  invalidateLayoutIfNecessary();
}

void KRVCollectionViewEditingController::invalidateLayoutIfNecessary() {
  const auto view = collectionView();
  const auto data = model();
  if (!view || !data || !reorderableCellIndexPath_) return;
  const std::optional<IndexPath> target = view->indexPathForItemAtPoint(selectedCellLocation_);
  const IndexPath current = *reorderableCellIndexPath_;
  // The step is skipped when no row is under the finger, it is the same row, a move is still
  // committing or a model batch runs; the next Changed event tries again.
  if (!target || *target == current || isReordering_ || data->isObservingChanges()) return;
  if (!data->canMoveItemAtIndexPath(*view, current, *target).value_or(true)) return;
  // The path advances before the commit so the next step compares against the new slot.
  // isReordering_ blocks further moves until didCommitMove clears it.
  reorderableCellIndexPath_ = target;
  isReordering_ = true;
  // A sole row with no header or footer would leave its section empty, so the section is removed
  // instead.
  const bool emptiesSection = data->numberOfItemsInSection(current.section) == 1 &&
                              !data->hasHeaderInSection(current.section) && !data->hasFooterInSection(current.section);
  if (emptiesSection) commitSectionEmptyingMove(current, *target);
  else commitMove(current, *target);
}

// The model loses the row and the view its section outright; the row is then inserted at the
// landing path in a view batch.
void KRVCollectionViewEditingController::commitSectionEmptyingMove(IndexPath current, IndexPath target) {
  const auto view = collectionView();
  const auto data = model();
  const auto item = data->itemAtIndexPath(current);
  data->removeItemAtIndexPath(current);
  view->deleteSections({current.section});
  view->reloadData();
  // Shared so that the completion sees the landing as adjusted inside the batch block.
  auto landing = std::make_shared<IndexPath>(target);
  std::weak_ptr<KRVCollectionViewEditingController> weakSelf = weak_from_this();
  view->performBatchUpdates(
      [&] {
        // From section 1, item 0, to section 3, item 2, the row lands at section 2, item 3. A move
        // upward lands at the target unchanged.
        if (current.section < target.section) {
          // The sections after the removed one moved up; a row dragged down lands after the row
          // under the finger.
          *landing = IndexPath::forItem(target.item() + 1, target.section - 1);
          reorderableCellIndexPath_ = *landing;
        }
        // Inlaid item paths are reset before the insert, as the section removal shifted them.
        if (const auto& style = view->styleController()) style->resetIndexPathsForInlaidItems();
        data->insertItem(item, *landing);
        view->insertItemsAtIndexPaths({*landing});
      },
      [weakSelf, current, landing](bool) {
        if (auto self = weakSelf.lock()) self->didCommitMove(current, *landing);
      });
}

// The model chooses between an exchange and a move (no answer means move) and is told which inside
// its own batch against the view.
void KRVCollectionViewEditingController::commitMove(IndexPath current, IndexPath target) {
  const auto view = collectionView();
  const auto data = model();
  std::weak_ptr<KRVCollectionViewEditingController> weakSelf = weak_from_this();
  data->performBatchUpdates(
      [&] {
        if (data->shouldExchangeItemDuringMoveAtIndexPath(*view, current, target).value_or(false))
          data->willExchangeItemAtIndexPath(*view, current, target);
        else
          data->willMoveItemAtIndexPath(*view, current, target);
      },
      *view,
      [weakSelf, current, target](bool) {
        if (auto self = weakSelf.lock()) self->didCommitMove(current, target);
      });
}

void KRVCollectionViewEditingController::didCommitMove(IndexPath current, IndexPath target) {
  // Cleared first, even when the view is gone, so the flag cannot stay set and block every later
  // reorder step.
  isReordering_ = false;
  const auto view = collectionView();
  const auto data = model();
  if (!view) return;
  // Inlaid paths are reset after the move; then the model hears did-move for the committed pair,
  // which is the landing path after a section-emptying move.
  if (const auto& style = view->styleController()) style->resetIndexPathsForInlaidItems();
  if (data) data->didMoveItemAtIndexPath(*view, current, target);
}
