// Swipe to dismiss: the pan, the still image, the throw and the spring back.
#include "uikit/Tables/ZANTableViewAnimations.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/base/assert.h"
#include "platform/ui/controller/view_controller.h"
#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/layer/layer.h"
#include "platform/ui/window/screen.h"
#include "uikit/Core/Animation/KRVAnimation.h"
#include "uikit/Core/Animation/KRVAnimationCurve.h"
#include "uikit/Tables/ZANTableView.h"

using platform::ui::AffineTransform;
using platform::ui::GestureRecognizerState;
using platform::ui::IndexPath;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::Transform3D;

namespace {

// Up to this far the card only slides; beyond it, it swings and fades.
constexpr double kSlideOnlyDistance = 50.0;
// The card swings about a point this far below its centre.
constexpr double kSwingRadius = 400.0;
// The sideways share of the finger's travel once the card swings: cos(30°) * ... as designed.
constexpr double kSwingTravel = 0.5669872981077806;
// The momentum the release velocity adds: 0.05 s of it (the designed single-precision value).
constexpr double kMomentumTime = static_cast<double>(0.05f);
// Seconds the thrown card takes to leave, fading out.
constexpr double kThrowDuration = 0.3;
// Seconds the card takes to spring back into place.
constexpr double kSpringBackDuration = 0.2;

}  // namespace

// Builds the animator and wires its pan. The handler holds the animator only weakly and does
// nothing once it is gone. The delegate must also be a view controller, and the pan is added to
// that controller's view.
std::shared_ptr<ZANTableViewAnimations> ZANTableViewAnimations::make(
    const std::shared_ptr<ZANTableViewDismissDelegate>& delegate, const std::shared_ptr<ZANTableView>& tableView) {
  auto controller = std::dynamic_pointer_cast<platform::ui::ViewController>(delegate);
  PLATFORM_ASSERT(controller != nullptr, "The swipe-to-dismiss delegate must be a view controller.");
  auto animations = std::make_shared<ZANTableViewAnimations>(delegate, tableView, controller->view());
  std::weak_ptr<ZANTableViewAnimations> weak = animations;
  animations->panGesture_ = std::make_shared<platform::ui::PanGestureRecognizer>(
      animations, [weak](platform::ui::GestureRecognizer& recognizer) {
        if (auto self = weak.lock()) self->handlePan(static_cast<platform::ui::PanGestureRecognizer&>(recognizer));
      });
  // One finger only, so translation and velocity follow a single touch.
  animations->panGesture_->setMaximumNumberOfTouches(1);
  // The animator is the recogniser's delegate, so gestureRecognizerShouldBegin and
  // shouldRecognizeSimultaneouslyWith below decide when it starts.
  animations->panGesture_->setDelegate(animations);
  // Stays off until setEnableSwipeToDismissSection turns it on.
  animations->panGesture_->setEnabled(false);
  animations->controllerView_->addGestureRecognizer(animations->panGesture_);
  return animations;
}

// The delegate and the table are held weakly and the controller's view strongly; every step
// re-locks the weak ones and stops when either is gone.
ZANTableViewAnimations::ZANTableViewAnimations(std::weak_ptr<ZANTableViewDismissDelegate> delegate,
                                               std::weak_ptr<ZANTableView> tableView,
                                               std::shared_ptr<platform::ui::View> controllerView)
    : delegate_(std::move(delegate)), tableView_(std::move(tableView)), controllerView_(std::move(controllerView)) {}

ZANTableViewAnimations::~ZANTableViewAnimations() {
  // The pan is taken off the controller's view, which the animator keeps alive for this.
  if (panGesture_ && controllerView_) controllerView_->removeGestureRecognizer(*panGesture_);
}

void ZANTableViewAnimations::setEnableSwipeToDismissSection(bool enable) {
  // The flag also makes the checks refuse while off, which stops a gesture already under way at
  // its next step.
  enabled_ = enable;
  if (panGesture_) panGesture_->setEnabled(enable);
}

// The passed table and section are ignored: the held table and the section found when the gesture
// began are asked instead.
bool ZANTableViewAnimations::tableViewCanSwipeToDismissAtSection(ZANTableView&, int) {
  if (!enabled_) return false;
  auto delegate = delegate_.lock();
  auto table = tableView_.lock();
  return delegate && table && delegate->tableViewCanSwipeToDismissAtSection(*table, dismissSection_);
}

void ZANTableViewAnimations::tableViewWillBeginSwipeToDismissAtSection(ZANTableView&, int) {
  auto delegate = delegate_.lock();
  auto table = tableView_.lock();
  if (delegate && table) delegate->tableViewWillBeginSwipeToDismissAtSection(*table, dismissSection_);
}

void ZANTableViewAnimations::tableViewDidEndSwipeToDismissAtSection(ZANTableView&, int) {
  auto delegate = delegate_.lock();
  auto table = tableView_.lock();
  if (delegate && table) delegate->tableViewDidEndSwipeToDismissAtSection(*table, dismissSection_);
}

void ZANTableViewAnimations::tableViewDidCancelSwipeToDismissAtSection(ZANTableView&, int) {
  auto delegate = delegate_.lock();
  auto table = tableView_.lock();
  if (delegate && table) delegate->tableViewDidCancelSwipeToDismissAtSection(*table, dismissSection_);
}

// Asks the delegate afresh each time, so changed and ended stop doing anything once the delegate
// refuses in the middle of a swipe.
bool ZANTableViewAnimations::swipeToDismissAllowed() {
  auto table = tableView_.lock();
  return table && tableViewCanSwipeToDismissAtSection(*table, dismissSection_);
}

// Example: a 375-point-wide controller view gives 187.5.
double ZANTableViewAnimations::distanceThresholdForDismissal() const { return controllerView_->bounds().width() / 2; }

double ZANTableViewAnimations::dismissalAlphaForTranslationX(double x) const {
  const double span = distanceThresholdForDismissal() - kSlideOnlyDistance;
  if (span <= 0) return 1.0;  // too narrow to fade: never a division by zero or a negative span
  const double ratio = std::abs(std::abs(x) - kSlideOnlyDistance) / span;
  return ratio > 1 ? 0.5 : 0.5 + 0.5 * (1 - ratio);
}

// A point on a row gives that row. A point on a section header gives the first visible row of that
// section. A header whose section has no visible row gives nothing.
std::optional<IndexPath> ZANTableViewAnimations::indexPathForSectionAtPoint(Point point) const {
  auto table = tableView_.lock();
  if (!table) return std::nullopt;
  if (auto row = table->indexPathForRowAtPoint(point)) return row;
  for (const IndexPath& path : table->indexPathsForVisibleRows())
    if (table->rectForHeaderInSection(path.section).contains(point)) return path;
  return std::nullopt;
}

// Translation, velocity and location are all measured in the table's coordinates. Any state other
// than began, changed or ended (cancelled or failed) springs the card back with no momentum.
void ZANTableViewAnimations::handlePan(platform::ui::PanGestureRecognizer& recognizer) {
  auto table = tableView_.lock();
  if (!table) return;
  const double translation = recognizer.translationInView(table.get()).x;
  const double velocity = recognizer.velocityInView(table.get()).x;
  const Point location = recognizer.locationInView(table.get());
  switch (recognizer.state()) {
    case GestureRecognizerState::Began:
      began(location);
      break;
    case GestureRecognizerState::Changed:
      changed(translation);
      break;
    case GestureRecognizerState::Ended:
      ended(translation, velocity);
      break;
    default:
      restorePanningCardIfNecessaryWithMomentumX(0);
      break;
  }
}

std::optional<bool> ZANTableViewAnimations::gestureRecognizerShouldBegin(platform::ui::GestureRecognizer& recognizer) {
  auto* pan = dynamic_cast<platform::ui::PanGestureRecognizer*>(&recognizer);
  // Only pans are judged; for any other recogniser no answer is given, and the platform decides.
  if (!pan) return std::nullopt;
  const Point moved = pan->translationInView(controllerView_.get());
  // Starts only when horizontal travel exceeds vertical: (12, 5) starts, while (5, 12) and (5, 5)
  // don't.
  return std::abs(moved.x) > std::abs(moved.y);
}

std::optional<bool> ZANTableViewAnimations::shouldRecognizeSimultaneouslyWith(platform::ui::GestureRecognizer&,
                                                                              platform::ui::GestureRecognizer& other) {
  auto table = tableView_.lock();
  // Recognises together with the table's own pan and with no other recogniser.
  return table && &other == table->panGestureRecognizer().get();
}

// Snapshots the section into an image view at the back of the table's subviews and hides the
// section's real rows and header. From then on only the image moves.
void ZANTableViewAnimations::began(Point location) {
  auto table = tableView_.lock();
  const auto path = indexPathForSectionAtPoint(location);
  if (!path) {
    // Nothing to swipe here: switching the recogniser off and on cancels the gesture.
    panGesture_->setEnabled(false);
    panGesture_->setEnabled(true);
    return;
  }
  // Stored before the check, because the delegate checks read dismissSection_.
  dismissSection_ = path->section;
  // When refused, swiping_ stays false, so changed, ended and the restore steps do nothing.
  if (!swipeToDismissAllowed()) return;
  tableViewWillBeginSwipeToDismissAtSection(*table, dismissSection_);
  swiping_ = true;

  const Rect rect = table->rectForSection(dismissSection_);
  auto image = snapshotWithRect(rect);
  dismissSnapshotView_ = std::make_shared<platform::ui::ImageView>(image);
  // Without an image (an empty section rect or a failed bitmap), the view takes the section's
  // size.
  const platform::ui::Size size = image ? image->size() : rect.size;
  dismissSnapshotView_->setFrame({0, rect.minY(), size.width, size.height});
  table->insertSubview(dismissSnapshotView_, 0);

  // The rows are kept so restorePanningCard can show them again.
  dismissIndexPaths_ = table->indexPathsForRowsInRect(rect);
  for (const IndexPath& row : dismissIndexPaths_)
    if (auto cell = table->cellForRowAtIndexPath(row)) cell->setAlpha(0.0);
  if (auto header = table->zan_headerViewForSection(dismissSection_)) header->setAlpha(0.0);
}

// Up to 50 points the card slides. Beyond that it swings up to 30° per table width past 50, and it
// fades. Example: width 375, t = 200 gives an angle of 12° and x = 113.4.
void ZANTableViewAnimations::changed(double t) {
  if (!swiping_ || !swipeToDismissAllowed() || !dismissSnapshotView_) return;
  auto table = tableView_.lock();
  AffineTransform transform;
  double alpha = 1.0;
  if (std::abs(t) <= kSlideOnlyDistance) {
    transform = AffineTransform::translation(t, 0);
  } else {
    const double width = table->bounds().width();
    // A zero-width table gives no rotation rather than a division by zero.
    const double ratio = width > 0 ? (std::abs(t) - kSlideOnlyDistance) / width : 0;
    const double angle = ratio * (std::numbers::pi / 6) * (t > 0 ? 1 : -1);
    double x = t * kSwingTravel;
    // The clamp keeps x from dropping below where the slide left it. Example: t = 60 gives 34.0,
    // raised to 50, so the card does not jump back.
    x = t > 0 ? std::max(x, kSlideOnlyDistance) : std::min(x, -kSlideOnlyDistance);
    transform = AffineTransform::translation(0, -kSwingRadius).rotatedBy(angle).translatedBy(x, kSwingRadius);
    alpha = dismissalAlphaForTranslationX(t);
  }
  // The transform is set on the layer, the same property the spring back reads and animates.
  dismissSnapshotView_->layer()->setTransform(Transform3D::fromAffine(transform));
  dismissSnapshotView_->setAlpha(alpha);
}

// Adds 0.05 s of velocity to the travel. Example: width 375 (threshold 187.5) and t = 120: v =
// 1500 gives reach 195, a throw; v = 500 gives 145 and springs back with momentum 25.
void ZANTableViewAnimations::ended(double t, double v) {
  if (!swiping_ || !swipeToDismissAllowed()) return;
  const double momentum = v * kMomentumTime;
  const double reach = t + momentum;
  if (std::abs(reach) <= distanceThresholdForDismissal()) {
    restorePanningCardIfNecessaryWithMomentumX(momentum);
  } else {
    // The card travels at least the full view width so it leaves the screen; a longer reach is
    // kept.
    const double distance = std::max(controllerView_->bounds().width(), std::abs(reach));
    animateFinalCardDismissalToTranslationX(reach < 0 ? -distance : distance);
  }
}

// Renders the table's layer at screen scale, shifted up by the rect's top so the section lands at
// the bitmap's origin. Scroll indicators are hidden for the render and restored afterwards.
std::optional<platform::ui::UiImage> ZANTableViewAnimations::snapshotWithRect(Rect rect) {
  auto table = tableView_.lock();
  if (!table || rect.width() <= 0 || rect.height() <= 0) return std::nullopt;
  const double scale = platform::ui::Screen::main().scale();
  auto context = platform::ui::GraphicsContext::makeBitmap(rect.size, scale, false);
  if (!context.ok()) return std::nullopt;
  context.value()->translate(0, -rect.minY());

  const bool vertical = table->showsVerticalScrollIndicator(), horizontal = table->showsHorizontalScrollIndicator();
  table->setShowsVerticalScrollIndicator(false);
  table->setShowsHorizontalScrollIndicator(false);
  table->layer()->renderInContext(*context.value());

  // The moving card draws from a bitmap of the table; the earlier setting comes back when the
  // swipe ends.
  auto& layer = *table->layer();
  // Only the first snapshot saves the settings, so a second one before the restore keeps the
  // original state rather than the rasterized one.
  if (!savedRasterization_) savedRasterization_ = Rasterization{layer.shouldRasterize(), layer.rasterizationScale()};
  layer.setRasterizationScale(scale);
  layer.setShouldRasterize(true);

  table->setShowsVerticalScrollIndicator(vertical);
  table->setShowsHorizontalScrollIndicator(horizontal);
  auto bitmap = context.value()->makeImage();
  if (!bitmap.ok()) return std::nullopt;
  return platform::ui::UiImage(std::make_shared<const platform::Image>(std::move(bitmap.value())));
}

// Clears the saved settings so the next swipe saves afresh.
void ZANTableViewAnimations::restoreRasterization() {
  auto table = tableView_.lock();
  if (!table || !savedRasterization_) return;
  table->layer()->setShouldRasterize(savedRasterization_->shouldRasterize);
  table->layer()->setRasterizationScale(savedRasterization_->scale);
  savedRasterization_.reset();
}

void ZANTableViewAnimations::animateFinalCardDismissalToTranslationX(double x) {
  auto table = tableView_.lock();
  auto snapshot = dismissSnapshotView_;
  if (!table || !snapshot || !swiping_) return;
  // Cleared before the callback and the animation, so restorePanningCard and a second throw return
  // early.
  swiping_ = false;
  const AffineTransform target = snapshot->transform().translatedBy(x, 0);
  tableViewDidEndSwipeToDismissAtSection(*table, dismissSection_);
  std::weak_ptr<ZANTableViewAnimations> weak = weak_from_this();
  // The closures hold the snapshot strongly, so it stays until it is removed even if a new swipe
  // replaces dismissSnapshotView_.
  krv_animateWithDuration(
      kThrowDuration, 0, KRVAnimationCurveEaseOut, {},
      [snapshot, target] {
        snapshot->setTransform(target);
        snapshot->setAlpha(0.0);
      },
      [snapshot, weak](bool) {
        snapshot->removeFromSuperview();
        // The table's rasterization is restored only if the animator still exists.
        if (auto self = weak.lock()) self->restoreRasterization();
      });
}

void ZANTableViewAnimations::restorePanningCardIfNecessaryWithMomentumX(double momentum) {
  if (!swiping_) return;  // a gesture cancelled before any card moved: nothing to restore
  // A card that never moved is put back at once, with no animation.
  if (!dismissSnapshotView_ || dismissSnapshotView_->layer()->transform().isIdentity()) {
    restorePanningCard();
    return;
  }
  auto& layer = *dismissSnapshotView_->layer();
  const Transform3D current = layer.transform();
  platform::ui::KeyframeAnimation transform("transform");
  // The card first carries on by the momentum, then returns to identity, paced evenly along the
  // path.
  transform.setValues({current, current.translatedBy(momentum, 0, 0), Transform3D::identity()});
  transform.setCalculationMode(platform::ui::CalculationMode::CubicPaced);
  platform::ui::BasicAnimation opacity("opacity");
  opacity.setFromValue(dismissSnapshotView_->alpha());
  opacity.setToValue(1.0);
  platform::ui::AnimationGroup group;
  group.addAnimation(transform);
  group.addAnimation(opacity);
  group.setDuration(kSpringBackDuration);
  group.setFillMode(platform::ui::FillMode::Backwards);
  // The delegate call, animationDidStop, removes the image and shows the real rows once the group
  // ends.
  group.setDelegate(shared_from_this());
  // The layer's own values are set to the end state without implicit animation, so it already
  // rests at identity and full alpha when the group is removed.
  KRVAnimation::applyPropertiesWithoutAnimation([&] {
    layer.setTransform(Transform3D::identity());
    dismissSnapshotView_->setAlpha(1.0);
  });
  platform::ui::LayerAnimations::of(layer).addAnimation(group);
}

// Runs whether the group finished or was interrupted.
void ZANTableViewAnimations::animationDidStop(const platform::ui::Animation&, bool) { restorePanningCard(); }

void ZANTableViewAnimations::restorePanningCard() {
  // The flag makes this run once per swipe, whichever path reaches it first.
  if (!swiping_) return;
  swiping_ = false;
  auto table = tableView_.lock();
  if (dismissSnapshotView_) dismissSnapshotView_->removeFromSuperview();
  if (table) {
    for (const IndexPath& row : dismissIndexPaths_) {
      if (auto cell = table->cellForRowAtIndexPath(row)) cell->setAlpha(1.0);
      // Each kept row's section header is shown again along with the row.
      if (auto header = table->zan_headerViewForSection(row.section)) header->setAlpha(1.0);
    }
  }
  restoreRasterization();
  // The delegate is told only after the rows and rasterization are back.
  if (table) tableViewDidCancelSwipeToDismissAtSection(*table, dismissSection_);
}
