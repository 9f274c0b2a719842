// Swipe to dismiss: picking up a row or a section, following the finger, the fly-off past the
// threshold, the spring-back short of it, and the reset.
#include <cmath>
#include <numbers>
#include <utility>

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

// Passes the end of one spring-back on to the controller, naming the picture it moved, so that the
// end of a spring-back that a later pick-up has finished already changes nothing.
class KRVCollectionViewEditingController::SpringBackEnd : public platform::ui::AnimationDelegate {
 public:
  SpringBackEnd(std::weak_ptr<KRVCollectionViewEditingController> controller, std::weak_ptr<platform::ui::View> snapshot)
      : controller_(std::move(controller)), snapshot_(std::move(snapshot)) {}
  void animationDidStop(const platform::ui::Animation& animation, bool finished) override {
    auto controller = controller_.lock();
    auto snapshot = snapshot_.lock();
    if (controller && snapshot) controller->springBackDidStop(snapshot, animation, finished);
  }

 private:
  std::weak_ptr<KRVCollectionViewEditingController> controller_;
  std::weak_ptr<platform::ui::View> snapshot_;
};

void KRVCollectionViewEditingController::panToDismissWithRecognizer(platform::ui::PanGestureRecognizer& recognizer) {
  const auto view = collectionView();
  if (!view) return;
  panToDismiss(recognizer.state(), recognizer.translationInView(view.get()).x, recognizer.velocityInView(view.get()),
               recognizer.locationInView(view.get()), recognizer);
}

void KRVCollectionViewEditingController::panToDismiss(GestureState state, double t, Point velocity, Point location,
                                                      GestureRecognizer& recognizer) {
  // Only a swipe that picked something up moves it; a pan that did not leaves what an earlier swipe
  // still animates alone, and otherwise only resets the state when it ends.
  const bool live = settling_ == Settling::None && cellSnapshot_ &&
                    (panningCellIndexPath_ || panningSection_ != KRVCollectionViewNoSection);
  if (state != GestureRecognizerState::Began && state != GestureRecognizerState::Changed && !live) {
    if (settling_ == Settling::None) restoreEditingItem();
    return;
  }
  switch (state) {
    case GestureRecognizerState::Began:
      beginPanToDismiss(velocity, location, recognizer);
      break;
    case GestureRecognizerState::Changed:
      if (!live) break;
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
      if (std::abs(projected) > distanceThresholdForDismissal()) {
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
  // What the pan picks up is chosen before an earlier swipe still animating is finished, and the
  // picture is taken before the new row or section is marked as swiped (which hides it).
  if (view->allowsSwipeToDismissSection() && !view->isEditing()) {
    const int section = swipedSectionAtLocation(location);
    if (section == KRVCollectionViewNoSection || !data->canSwipeToDismissSection(*view, section).value_or(true)) {
      exitPanToDismissWithRecognizer(recognizer);
      return;
    }
    finishSettling();
    data->willBeginSwipeToDismissSection(*view, section);
    auto snapshot = snapshotWithSection(section);
    panningSection_ = section;
    view->insertSubview(snapshot, 0);
  } else if (view->allowsSwipeToDismissItem()) {
    const std::optional<IndexPath> item = view->indexPathForItemAtPoint(location);
    if (!item || !data->canSwipeToDismissItemAtIndexPath(*view, *item).value_or(true)) {
      exitPanToDismissWithRecognizer(recognizer);
      return;
    }
    finishSettling();
    data->willBeginSwipeToDismissItemAtIndexPath(*view, *item);
    auto snapshot = snapshotWithIndexPath(*item);
    panningCellIndexPath_ = item;
    view->insertSubview(snapshot, 0);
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
  auto snapshot = cellSnapshot_;
  settling_ = Settling::FlyingOff;
  std::weak_ptr<KRVCollectionViewEditingController> weakSelf = weak_from_this();
  // Once the model has removed the row or section, its place holds the next one, which must show:
  // the swiped place is forgotten then (the removed row's cell stays hidden as it leaves). A removal
  // that waits for a running batch is preceded by this, in the same turn.
  auto forgetSwipedPlace = [weakSelf, snapshot] {
    auto self = weakSelf.lock();
    if (!self || self->settling_ != Settling::FlyingOff || self->cellSnapshot_ != snapshot) return;
    self->panningSection_ = KRVCollectionViewNoSection;
    self->panningCellIndexPath_.reset();
    if (const auto v = self->collectionView()) v->collectionViewLayout()->invalidateLayout();
  };
  if (view && data) {
    const bool removalWaits = data->isObservingChanges();
    if (removalWaits) data->performAfterBatchUpdates(forgetSwipedPlace);
    if (panningSection_ != KRVCollectionViewNoSection) data->didEndSwipeToDismissSection(*view, panningSection_);
    if (panningCellIndexPath_) data->didEndSwipeToDismissItemAtIndexPath(*view, *panningCellIndexPath_);
    if (!removalWaits) forgetSwipedPlace();
  }
  platform::ui::ViewAnimation::animate(
      kFlyOffDuration, 0, platform::ui::view_animation_option::kCurveEaseOut,
      [snapshot, transform] {
        if (!snapshot) return;
        snapshot->layer()->setTransform(Transform3D::fromAffine(transform));
        snapshot->setAlpha(0);
      },
      [weakSelf, snapshot](bool) {
        if (snapshot) snapshot->removeFromSuperview();
        auto self = weakSelf.lock();
        // A later pick-up has finished this swipe already and owns the state now.
        if (!self || self->settling_ != Settling::FlyingOff || self->cellSnapshot_ != snapshot) return;
        self->restoreEditingItem();
      });
}

void KRVCollectionViewEditingController::restorePanningItemIfNecessaryWithMomentumX(double momentum) {
  // Nothing moved: the swipe ends at once, and a model that heard it begin hears it cancelled.
  if (!cellSnapshot_ || cellSnapshot_->transform().isIdentity()) {
    cancelPanningItem();
    return;
  }
  auto& layer = *cellSnapshot_->layer();
  const Transform3D current = layer.transform();
  platform::ui::KeyframeAnimation swing("transform");
  swing.setValues({current, current.concatenating(Transform3D::translation(momentum, 0, 0)), Transform3D::identity()});
  swing.setCalculationMode(platform::ui::CalculationMode::CubicPaced);
  platform::ui::BasicAnimation fade("opacity");
  fade.setFromValue(cellSnapshot_->alpha());
  fade.setToValue(1.0);
  platform::ui::AnimationGroup group;
  group.setDuration(kSpringBackDuration);
  group.addAnimation(swing);
  group.addAnimation(fade);
  springBackEnd_ = std::make_shared<SpringBackEnd>(weak_from_this(), cellSnapshot_);
  group.setDelegate(springBackEnd_);
  group.setFillMode(platform::ui::FillMode::Backwards);
  settling_ = Settling::SpringingBack;
  platform::ui::ViewAnimation::performWithoutAnimation([&] {
    layer.setTransform(Transform3D::identity());
    cellSnapshot_->setAlpha(1);
  });
  platform::ui::LayerAnimations::of(layer).addAnimation(group, kKRVCollectionViewSpringBackAnimationKey);
}

void KRVCollectionViewEditingController::springBackDidStop(const std::shared_ptr<platform::ui::View>& snapshot,
                                                           const platform::ui::Animation& animation, bool finished) {
  if (settling_ != Settling::SpringingBack || cellSnapshot_ != snapshot) return;
  animationDidStop(animation, finished);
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
  // The state goes first: an animation that ends as its picture leaves finds nothing to act on.
  auto snapshot = std::move(cellSnapshot_);
  settling_ = Settling::None;
  panningSection_ = KRVCollectionViewNoSection;
  panningCellIndexPath_.reset();
  reorderableCellIndexPath_.reset();
  if (snapshot) snapshot->removeFromSuperview();
  if (const auto view = collectionView()) view->collectionViewLayout()->invalidateLayout();
}
