// Swipe to dismiss: picking up a row or a section, following the finger, the fly-off past the
// threshold, the spring-back short of it, and the reset.
#include <cmath>
#include <numbers>

#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/animation/view_animation.h"
#include "uikit/KorvelCollections/Screen/KRVCollectionViewEditingController.h"
#include "uikit/KorvelCollections/KRVCollectionViewModel.h"

using platform::ui::AffineTransform;
using platform::ui::GestureRecognizerState;
using platform::ui::Transform3D;

namespace {

// The throw's momentum: the release velocity over this many seconds (kept in single precision).
constexpr double kMomentumFactor = static_cast<double>(0.05f);
// The pivot of the swing lies this far below the row's centre.
constexpr double kPivotDistance = 400;
// The sideways shift per point of translation (1 − sin(π/6) × 0.866…).
constexpr double kShiftFactor = 0.5669872981077806;
constexpr double kFlyOffDuration = 0.3;
constexpr double kSpringBackDuration = 0.2;

}  // namespace

void KRVCollectionViewEditingController::panToDismissWithRecognizer(platform::ui::PanGestureRecognizer& recognizer) {
  const auto view = collectionView();
  if (!view) return;
  panToDismiss(recognizer.state(), recognizer.translationInView(view.get()).x, recognizer.velocityInView(view.get()),
               recognizer.locationInView(view.get()), recognizer);
}

void KRVCollectionViewEditingController::panToDismiss(GestureState state, double t, Point velocity, Point location,
                                                      GestureRecognizer& recognizer) {
  switch (state) {
    case GestureRecognizerState::Began:
      beginPanToDismiss(velocity, location, recognizer);
      break;
    case GestureRecognizerState::Changed:
      if (!cellSnapshot_) break;
      if (std::abs(t) <= kKRVCollectionViewSwipeFreeDistance) {
        cellSnapshot_->layer()->setTransform(Transform3D::fromAffine(AffineTransform::translation(t, 0)));
        cellSnapshot_->setAlpha(1);
      } else {
        cellSnapshot_->layer()->setTransform(Transform3D::fromAffine(transformItemDismissalToTranslationX(t)));
        cellSnapshot_->setAlpha(dismissalAlphaForTranslationX(t));
      }
      break;
    case GestureRecognizerState::Ended: {
      const double momentum = velocity.x * kMomentumFactor;
      const double projected = t + momentum;
      if (cellSnapshot_ && std::abs(projected) > distanceThresholdForDismissal()) {
        const auto view = collectionView();
        const double width = view ? view->bounds().width() : 0;
        animateFinalItemDismissalToTranslationX(std::copysign(std::max(width, std::abs(projected)), projected));
      } else {
        restorePanningItemIfNecessaryWithMomentumX(momentum);
      }
      break;
    }
    default:
      restorePanningItemIfNecessaryWithMomentumX(0);
      break;
  }
}

void KRVCollectionViewEditingController::beginPanToDismiss(Point velocity, Point location, GestureRecognizer& recognizer) {
  const auto view = collectionView();
  const auto data = model();
  // A mostly vertical pan belongs to scrolling.
  if (!view || !data || std::abs(velocity.y) > std::abs(velocity.x)) {
    exitPanToDismissWithRecognizer(recognizer);
    return;
  }
  if (view->allowsSwipeToDismissSection() && !view->isEditing()) {
    panningSection_ = swipedSectionAtLocation(location);
    if (panningSection_ == KRVCollectionViewNoSection ||
        !data->canSwipeToDismissSection(*view, panningSection_).value_or(true)) {
      panningSection_ = KRVCollectionViewNoSection;
      exitPanToDismissWithRecognizer(recognizer);
      return;
    }
    data->willBeginSwipeToDismissSection(*view, panningSection_);
    view->insertSubview(snapshotWithSection(panningSection_), 0);
  } else if (view->allowsSwipeToDismissItem()) {
    panningCellIndexPath_ = view->indexPathForItemAtPoint(location);
    if (!panningCellIndexPath_ || !data->canSwipeToDismissItemAtIndexPath(*view, *panningCellIndexPath_).value_or(true)) {
      panningCellIndexPath_.reset();
      exitPanToDismissWithRecognizer(recognizer);
      return;
    }
    data->willBeginSwipeToDismissItemAtIndexPath(*view, *panningCellIndexPath_);
    view->insertSubview(snapshotWithIndexPath(*panningCellIndexPath_), 0);
  }
  // Editing with neither kind of swipe allowed: nothing is picked up; the pan ends in a reset.
}

void KRVCollectionViewEditingController::exitPanToDismissWithRecognizer(GestureRecognizer& recognizer) {
  recognizer.setEnabled(false);
  recognizer.setEnabled(true);
}

double KRVCollectionViewEditingController::distanceThresholdForDismissal() const {
  const auto view = collectionView();
  return view ? view->bounds().width() / 2 : 0;
}

double KRVCollectionViewEditingController::dismissalAlphaForTranslationX(double t) const {
  const double span = distanceThresholdForDismissal() - kKRVCollectionViewSwipeFreeDistance;
  // No room between the free distance and the threshold: nothing to fade over (and no division).
  if (span <= 0) return 1;
  const double r = std::abs(std::abs(t) - kKRVCollectionViewSwipeFreeDistance) / span;
  return r > 1 ? 0.5 : 0.5 + 0.5 * (1 - r);
}

AffineTransform KRVCollectionViewEditingController::transformItemDismissalToTranslationX(double t) const {
  const auto view = collectionView();
  const double width = view ? view->bounds().width() : 0;
  const double sweep = width > 0 ? (std::abs(t) - kKRVCollectionViewSwipeFreeDistance) / width : 0;
  const double angle = (t > 0 ? 1 : -1) * std::numbers::pi / 6 * sweep;
  double x = kShiftFactor * t;
  x = t > 0 ? std::max(x, kKRVCollectionViewSwipeFreeDistance) : std::min(x, -kKRVCollectionViewSwipeFreeDistance);
  return AffineTransform::translation(0, -kPivotDistance)
      .concatenating(AffineTransform::rotation(angle))
      .concatenating(AffineTransform::translation(x, kPivotDistance));
}

void KRVCollectionViewEditingController::animateFinalItemDismissalToTranslationX(double t) {
  const AffineTransform transform = transformItemDismissalToTranslationX(t);
  const auto view = collectionView();
  const auto data = model();
  if (view && data) {
    if (panningSection_ != KRVCollectionViewNoSection) data->didEndSwipeToDismissSection(*view, panningSection_);
    if (panningCellIndexPath_) data->didEndSwipeToDismissItemAtIndexPath(*view, *panningCellIndexPath_);
  }
  auto snapshot = cellSnapshot_;
  std::weak_ptr<KRVCollectionViewEditingController> weakSelf = weak_from_this();
  platform::ui::ViewAnimation::animate(
      kFlyOffDuration, 0, platform::ui::view_animation_option::kCurveEaseOut,
      [snapshot, transform] {
        if (!snapshot) return;
        snapshot->layer()->setTransform(Transform3D::fromAffine(transform));
        snapshot->setAlpha(0);
      },
      [weakSelf](bool) {
        if (auto self = weakSelf.lock()) self->restoreEditingItem();
      });
}

void KRVCollectionViewEditingController::restorePanningItemIfNecessaryWithMomentumX(double momentum) {
  if (!cellSnapshot_ || cellSnapshot_->transform().isIdentity()) {
    restoreEditingItem();
    return;
  }
  auto& layer = *cellSnapshot_->layer();
  const Transform3D current = layer.transform();
  platform::ui::KeyframeAnimation swing("transform");
  swing.setValues({current, current.concatenating(Transform3D::translation(momentum, 0, 0)), Transform3D::identity()});
  swing.setCalculationMode(platform::ui::CalculationMode::Paced);
  platform::ui::BasicAnimation fade("opacity");
  fade.setFromValue(cellSnapshot_->alpha());
  fade.setToValue(1.0);
  platform::ui::AnimationGroup group;
  group.setDuration(kSpringBackDuration);
  group.addAnimation(swing);
  group.addAnimation(fade);
  group.setDelegate(shared_from_this());
  group.setFillMode(platform::ui::FillMode::Backwards);
  platform::ui::ViewAnimation::performWithoutAnimation([&] {
    layer.setTransform(Transform3D::identity());
    cellSnapshot_->setAlpha(1);
  });
  platform::ui::LayerAnimations::of(layer).addAnimation(group, kKRVCollectionViewSpringBackAnimationKey);
}

void KRVCollectionViewEditingController::animationDidStop(const platform::ui::Animation&, bool) { cancelPanningItem(); }

void KRVCollectionViewEditingController::cancelPanningItem() {
  const auto view = collectionView();
  const auto data = model();
  if (view && data) {
    if (panningSection_ != KRVCollectionViewNoSection) data->didCancelSwipeToDismissSection(*view, panningSection_);
    if (panningCellIndexPath_) data->didCancelSwipeToDismissItemAtIndexPath(*view, *panningCellIndexPath_);
  }
  restoreEditingItem();
}

void KRVCollectionViewEditingController::restoreEditingItem() {
  if (cellSnapshot_) cellSnapshot_->removeFromSuperview();
  cellSnapshot_.reset();
  panningSection_ = KRVCollectionViewNoSection;
  panningCellIndexPath_.reset();
  reorderableCellIndexPath_.reset();
  if (const auto view = collectionView()) view->collectionViewLayout()->invalidateLayout();
}
