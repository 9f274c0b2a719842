// The indicator's layers, properties, colours, and its start, stop, fade-out, window and
// background life cycle. The animation steps are in KRVActivityIndicatorSteps.cpp.
#include "uikit/ActivityIndicator/KRVActivityIndicator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/base/application.h"
#include "platform/base/bundle.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/animation/transaction.h"
#include "platform/ui/window/window.h"
#include "uikit/Core/Animation/KRVAnimation.h"

using platform::ui::Color;
using platform::ui::Rect;

namespace {

// Bounds for setSpinnerRadius: a request of 5 becomes 8 and one of 100 becomes 72.
constexpr double kMinimumRadius = 8;
constexpr double kMaximumRadius = 72;
// These float literals are widened to double, so they keep float rounding; 0.1f as a double is not
// exactly 0.1.
constexpr double kFadeOutTime = static_cast<double>(0.1f);
// A fresh start shows a near-zero sliver of arc instead of none at all.
constexpr double kStartingArcEnd = static_cast<double>(0.001f);
constexpr double kTrackAlpha = static_cast<double>(0.3f);

// Dereferences the group, so it must not be null, and value() requires the group to have a regular
// tone.
Color regularColor(const std::shared_ptr<const KRVColorGroup>& group) { return group->regularColor().value(); }

}  // namespace

// polyColors_ is filled in the order blue, red, yellow, green, so index 0 is the colour a reset
// picks.
KRVActivityIndicator::KRVActivityIndicator(Rect frame, std::weak_ptr<KRVActivityIndicatorDelegate> delegate)
    : View(frame),
      delegate_(std::move(delegate)),
      polyColors_{regularColor(KRVColorGroup::zantorBlueColors()), regularColor(KRVColorGroup::zantorRedColors()),
                  regularColor(KRVColorGroup::zantorYellowColors()), regularColor(KRVColorGroup::zantorGreenColors())},
      outerRotationLayer_(std::make_shared<platform::ui::Layer>()),
      strokeLayer_(std::make_shared<platform::ui::ShapeLayer>()),
      trackLayer_(std::make_shared<platform::ui::ShapeLayer>()) {
  if (!isExtension()) {
    // Only an app goes to the background; the handlers run on the posting (main) thread and are
    // removed before the indicator goes.
    auto& center = platform::NotificationCenter::defaultCenter();
    // The starting state is read here so that startAnimating in a backgrounded app waits for the
    // foreground notification.
    backgrounded_ = platform::Application::sharedApplication()->applicationState() == platform::ApplicationState::Background;
    // The handlers capture the raw this pointer, which is why the destructor has to remove them.
    observers_.push_back(center.addObserver(platform::kApplicationWillEnterForegroundNotification, nullptr, nullptr,
                                            [this](const platform::Notification&) { controlAnimatingOnForegroundChange(false); }));
    observers_.push_back(center.addObserver(platform::kApplicationDidEnterBackgroundNotification, nullptr, nullptr,
                                            [this](const platform::Notification&) { controlAnimatingOnForegroundChange(true); }));
  }
  // Setup is done without implicit animation. The track is added beside outerRotationLayer_, not
  // inside it, so rotating that layer turns only the stroke.
  KRVAnimation::applyPropertiesWithoutAnimation([&] {
    for (const auto& shape : {trackLayer_, strokeLayer_}) {
      shape->setFillColor(Color::clear());
      shape->setLineWidth(strokeWidth_);
    }
    trackLayer_->setHidden(!showTrack_);
    // Start and end are both 0, so nothing is drawn until actuallyStartAnimating widens the arc.
    strokeLayer_->setStrokeStart(0);
    strokeLayer_->setStrokeEnd(0);
    layer()->addSublayer(trackLayer_);
    layer()->addSublayer(outerRotationLayer_);
    outerRotationLayer_->addSublayer(strokeLayer_);
  });
}

KRVActivityIndicator::~KRVActivityIndicator() {
  // Removing every observer stops a notification from calling into a destroyed indicator.
  for (const auto& observer : observers_) platform::NotificationCenter::defaultCenter().removeObserver(observer);
}

bool KRVActivityIndicator::isExtension() {
  // A plain substring test on the executable's path.
  return platform::Bundle::executablePath().string().find(".appex/") != std::string::npos;
}

// --- Properties ---------------------------------------------------------------------------------

void KRVActivityIndicator::setSpinnerRadius(double radius) {
  // A radius of exactly 72 takes the >= branch and stays 72.
  spinnerRadius_ = radius < kMinimumRadius ? kMinimumRadius : radius >= kMaximumRadius ? kMaximumRadius : radius;
  updateStrokePath();
}

void KRVActivityIndicator::setStrokeWidth(double width) {
  strokeWidth_ = width;
  strokeLayer_->setLineWidth(width);
  trackLayer_->setLineWidth(width);
  // The path depends on the line width, so it is rebuilt after each width change.
  updateStrokePath();
}

void KRVActivityIndicator::setShowTrack(bool show) {
  showTrack_ = show;
  // Only visibility changes; the track keeps its path and colour.
  trackLayer_->setHidden(!show);
}

void KRVActivityIndicator::setStrokeColorGroup(std::shared_ptr<const KRVColorGroup> group) {
  strokeColorGroup_ = std::move(group);
  resetStrokeColor();
}

void KRVActivityIndicator::setStrokeColor(const Color& color) {
  strokeLayer_->setStrokeColor(color);
  trackLayer_->setStrokeColor(color.withAlpha(kTrackAlpha));
}

void KRVActivityIndicator::resetStrokeColor() {
  // The count is cleared even when a group is set, so dropping the group later starts again at
  // polyColors_[0].
  polychromeColorCount_ = 0;
  if (strokeColorGroup_) {
    setStrokeColor(regularColor(strokeColorGroup_));
  } else {
    updatePolychromeStrokeColor();
  }
}

void KRVActivityIndicator::updatePolychromeStrokeColor() {
  // The modulo wraps the count: a count of 5 gives index 1, red.
  setStrokeColor(polyColors_[polychromeColorCount_ % polyColors_.size()]);
}

// --- Geometry -----------------------------------------------------------------------------------

void KRVActivityIndicator::layoutSubviews() {
  // Both rotating layers take the view's bounds centred on its middle, so rotation pivots about
  // the circle's centre.
  KRVAnimation::applyPropertiesWithoutAnimation([&] {
    const Rect b = bounds();
    const platform::ui::Point middle{b.width() / 2, b.height() / 2};
    outerRotationLayer_->setBounds(b);
    outerRotationLayer_->setPosition(middle);
    strokeLayer_->setBounds(b);
    strokeLayer_->setPosition(middle);
    updateStrokePath();
  });
}

void KRVActivityIndicator::updateStrokePath() {
  // From the top clockwise once round. The track's empty frame sits at the view's origin, so the
  // same path, in the view's coordinates, lands on the same circle.
  platform::ui::Path path;
  // The path radius is reduced by half the line width so that the stroke's outer edge lies at
  // spinnerRadius_: radius 12 with width 2 gives a path radius of 11. The centre is the stroke
  // layer's position, which layoutSubviews sets.
  path.addArc(strokeLayer_->position(), spinnerRadius_ - strokeLayer_->lineWidth() / 2, -std::numbers::pi / 2,
              3 * std::numbers::pi / 2, true);
  strokeLayer_->setPath(path);
  trackLayer_->setPath(path);
  // This is the stroke width over the circumference at spinnerRadius_: 2 / (2π·12) ≈ 0.0265.
  minStrokeDifference_ = strokeLayer_->lineWidth() / (2 * std::numbers::pi * spinnerRadius_);
}

// --- Life cycle ---------------------------------------------------------------------------------

void KRVActivityIndicator::startAnimating() {
  // removeAnimations clears animatingOut_, so a pending fade completion returns early. Since
  // stopAnimating already cleared animating_, the restart goes ahead.
  if (animatingOut_) removeAnimations();  // cancels the fade-out
  if (animating_) return;
  animating_ = true;
  // Without a window, or while backgrounded, only the wish is recorded; willMoveToWindow or the
  // foreground handler starts the animation later.
  if (window() && !backgrounded_) actuallyStartAnimating();
}

void KRVActivityIndicator::stopAnimating() {
  if (!animating_) return;
  animating_ = false;
  animatingOut_ = true;
  using platform::ui::Transaction;
  // This needs the indicator to be owned by a shared_ptr. `self` keeps it alive until the
  // completion block has run.
  auto self = std::static_pointer_cast<KRVActivityIndicator>(shared_from_this());
  Transaction::begin();
  Transaction::setAnimationDuration(kFadeOutTime);
  Transaction::setCompletionBlock([self] {
    if (!self->animatingOut_) return;  // started again within the fade
    self->removeAnimations();
    if (auto delegate = self->delegate()) delegate->loadingAnimationFinished(*self);
  });
  // Setting the width to 0 inside the transaction animates the fade. actuallyStartAnimating
  // restores strokeWidth_.
  strokeLayer_->setLineWidth(0);
  trackLayer_->setLineWidth(0);
  Transaction::commit();
}

void KRVActivityIndicator::stopAnimatingImmediately() {
  if (!animating_) return;
  animating_ = false;
  // There is no fade here: the animations are removed and the delegate is told synchronously.
  actuallyStopAnimating();
  if (auto delegate = this->delegate()) delegate->loadingAnimationFinished(*this);
}

void KRVActivityIndicator::actuallyStartAnimating() {
  // The flag prevents a second set of animations when the window path and the foreground path both
  // try to start.
  if (animationsAdded_) return;
  animationsAdded_ = true;
  cycleCount_ = cycleStart_;
  KRVAnimation::applyPropertiesWithoutAnimation([&] {
    strokeLayer_->setStrokeStart(0);
    strokeLayer_->setStrokeEnd(kStartingArcEnd);
    strokeLayer_->setLineWidth(strokeWidth_);
    trackLayer_->setLineWidth(strokeWidth_);
    // Every start begins again at the first colour.
    resetStrokeColor();
    updateStrokePath();
  });
  // A mode value other than these two adds no step.
  if (indicatorMode_ == KRVActivityIndicatorModeIndeterminate) {
    addStrokeRotationCycle();
  } else if (indicatorMode_ == KRVActivityIndicatorModeDeterminate) {
    addProgressAnimation();
  }
}

void KRVActivityIndicator::actuallyStopAnimating() {
  if (!animationsAdded_) return;
  // animating_ is left as it is, so a later window or foreground change can resume the animation.
  removeAnimations();
  KRVAnimation::applyPropertiesWithoutAnimation([&] {
    strokeLayer_->setStrokeStart(0);
    strokeLayer_->setStrokeEnd(0);
  });
}

void KRVActivityIndicator::removeAnimations() {
  animationsAdded_ = false;
  animatingOut_ = false;
  platform::ui::LayerAnimations::of(*strokeLayer_).removeAllAnimations();
  platform::ui::LayerAnimations::of(*outerRotationLayer_).removeAllAnimations();
  // The count resets to 0, not to cycleStart_; actuallyStartAnimating reapplies cycleStart_.
  cycleCount_ = 0;
}

void KRVActivityIndicator::willMoveToWindow(const std::shared_ptr<platform::ui::Window>& newWindow) {
  View::willMoveToWindow(newWindow);
  // A null window means the view is leaving one, so the animations stop while the wish to animate
  // stays.
  if (!newWindow) {
    actuallyStopAnimating();
  } else if (animating_ && !backgrounded_) {
    actuallyStartAnimating();
  }
}

void KRVActivityIndicator::controlAnimatingOnForegroundChange(bool enteredBackground) {
  // The flag is recorded even when the indicator is idle, so a later startAnimating respects it.
  backgrounded_ = enteredBackground;
  if (!animating_) return;
  if (enteredBackground) {
    actuallyStopAnimating();
  } else if (window()) {
    actuallyStartAnimating();
  }
}

// --- Mode and progress --------------------------------------------------------------------------

void KRVActivityIndicator::setIndicatorMode(KRVActivityIndicatorMode mode) {
  if (mode == indicatorMode_) return;
  indicatorMode_ = mode;
  // While a step runs, its completion makes the transition.
  if (!animating_ || animationInProgress_) return;
  // When the indicator is not animating, the new mode only takes effect at the next
  // actuallyStartAnimating.
  if (mode == KRVActivityIndicatorModeIndeterminate) addTransitionToIndeterminateCycle();
  if (mode == KRVActivityIndicatorModeDeterminate) addTransitionToDeterminateCycle();
}

void KRVActivityIndicator::setProgress(double progress) {
  // Not a number counts as nothing done, so no duration of a step becomes one.
  if (std::isnan(progress)) progress = 0;
  // For example, 1.5 becomes 1 and -0.2 becomes 0.
  if (progress >= 1) progress = 1;
  if (progress <= 0) progress = 0;
  progress_ = progress;
  // A progress animation is added only when the value differs from currentProgress_ and the
  // indicator is running, idle and determinate; otherwise the value is only stored.
  if (progress_ != currentProgress_ && animating_ && !animationInProgress_ &&
      indicatorMode_ == KRVActivityIndicatorModeDeterminate)
    addProgressAnimation();
}
