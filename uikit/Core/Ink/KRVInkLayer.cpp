// Ripples: their spread as key frames of the transform, their evaporation, and the background wash.
#include "uikit/Core/Ink/KRVInkLayer.h"

#include <cmath>

#include "platform/ui/animation/animation.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/animation/transaction.h"
#include "uikit/Core/Animation/KRVAnimation.h"
#include "uikit/Core/Animation/KRVAnimationCurve.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Core/KRVGeometry.h"

using platform::ui::AnimatableValue;
using platform::ui::BasicAnimation;
using platform::ui::KeyframeAnimation;
using platform::ui::Layer;
using platform::ui::LayerAnimations;
using platform::ui::Path;
using platform::ui::Rect;
using platform::ui::ShapeLayer;
using platform::ui::Transaction;
using platform::ui::Transform3D;

namespace {

// With the default radius cap of 150, a capped spread lasts at most 150 × 0.003 = 0.45 s.
constexpr double kSecondsPerRadiusPoint = 0.003;
constexpr double kUncappedSpreadDuration = 1.1;
constexpr double kKeyframesPerSecond = 60;
// p = 1 - 80^(-t): fast at first, then slowly towards 1.
constexpr double kSpreadBase = 80;
// This is an absolute scale, so a condensed ripple ends at 0.2 × 40 = 8 points across, whatever
// size it had reached.
constexpr double kCondensedScale = 0.2;

double now() { return platform::ui::AnimationClock::shared().now(); }

// Scale by `scale` about the ripple's centre, then move by `move` (and 1 along z).
Transform3D scaledAndMoved(double scale, platform::ui::Point move, bool moves) {
  Transform3D t = Transform3D::scale(scale, scale, 1);
  // Without gravitation the translation is dropped and the ripple grows in place about its own
  // position.
  if (moves) t = t.concatenating(Transform3D::translation(move.x, move.y, 1));
  return t;
}

// For example, a 0.5 s spread gets n = 30 intervals at t = 0, 1/30, …, 29/30, then a closing frame
// at t = 1. With linear set, there is a single interval from scale 0 straight to the final scale.
KeyframeAnimation spreadKeyframes(double duration, double finalScale, platform::ui::Point from,
                                  platform::ui::Point to, bool linear, bool gravitates) {
  // max(1, …) keeps at least one interval when the duration is 0, for example for empty bounds.
  const int n = linear ? 1 : std::max(1, int(std::ceil(duration * kKeyframesPerSecond)));
  const platform::ui::Point move{to.x - from.x, to.y - from.y};
  std::vector<AnimatableValue> values;
  std::vector<double> times;
  for (int i = 0; i < n; ++i) {
    const double t = double(i) / n;
    // p is 0 at t = 0 and only reaches about 0.9875 as t nears 1, so the closing frame forces the
    // exact final scale and move.
    const double p = 1 - std::pow(kSpreadBase, -t);
    times.push_back(t);
    // The move is scaled by the same p, so the drift towards the centre keeps pace with the
    // growth.
    values.push_back(scaledAndMoved(p * finalScale, {p * move.x, p * move.y}, gravitates));
  }
  times.push_back(1);
  values.push_back(scaledAndMoved(finalScale, move, gravitates));
  KeyframeAnimation spread("transform");
  spread.setValues(std::move(values));
  spread.setKeyTimes(std::move(times));
  spread.setDuration(duration);
  // Straight from key frame to key frame, whatever the enclosing transaction's curve.
  spread.setTimingFunction(platform::ui::TimingFunction::linear());
  return spread;
}

// A basic animation of `key` from what `layer` shows now to `to`.
BasicAnimation fromShown(Layer& layer, const char* key, AnimatableValue to, double duration) {
  BasicAnimation animation(key);
  // If nothing is shown for the key yet, the from value is left unset.
  if (auto shown = LayerAnimations::of(layer).presentationValue(key)) animation.setFromValue(*shown);
  animation.setToValue(std::move(to));
  animation.setDuration(duration);
  return animation;
}

}  // namespace

KRVInkLayer::KRVInkLayer() : backgroundFadeLayer_(std::make_shared<Layer>()) {
  // A new layer starts as set up here, without implicit animations from the defaults.
  KRVAnimation::applyPropertiesWithoutAnimation([&] {
    setMasksToBounds(true);
    setBackgroundColor(Color::clear());
    backgroundFadeLayer_->setBackgroundColor(inkColor_);
    backgroundFadeLayer_->setOpacity(0);
  });
  // The wash is added before any ripple, so ripples, added later, come after it among the
  // sublayers.
  addSublayer(backgroundFadeLayer_);
}

double KRVInkLayer::rippleRadius() const {
  const double diagonal = KRVHypotenuseFromRect(bounds());
  // For an 88×36 button the diagonal is √9040 ≈ 95.1, below the cap of 150. A 300×200 layer's
  // diagonal of about 360.6 is capped to 150.
  if (maxRippleRadius_ > 0 && diagonal >= maxRippleRadius_) return maxRippleRadius_;
  return diagonal;
}

double KRVInkLayer::spreadDuration() const {
  // 95.1 × 0.003 ≈ 0.285 s. With no cap the spread always takes 1.1 s, whatever the size.
  return maxRippleRadius_ > 0 ? rippleRadius() * kSecondsPerRadiusPoint : kUncappedSpreadDuration;
}

void KRVInkLayer::setInkColor(std::optional<Color> color) {
  const Color resolved = color ? *color : KRVColorGroup::whiteColors()->buttonInkColor();
  // The wash and the live ripples wear the ink colour already.
  if (resolved == inkColor_) return;
  inkColor_ = resolved;
  KRVAnimation::applyPropertiesWithoutAnimation([&] {
    backgroundFadeLayer_->setBackgroundColor(inkColor_);
    for (const auto& ripple : ripples_) ripple->setFillColor(inkColor_);
  });
}

void KRVInkLayer::setBackgroundColorGroup(const KRVColorGroup& group) { setInkColor(group.buttonInkColor()); }

void KRVInkLayer::layoutSublayers() {
  Layer::layoutSublayers();
  const Rect b = bounds();
  backgroundFadeLayer_->setBounds(b);
  // Set on every layout pass, so the wash keeps covering the layer as it resizes.
  backgroundFadeLayer_->setPosition(b.center());
}

void KRVInkLayer::spreadFromPoint(Point point, Completion completion) {
  // Bounded ink follows the outline of the host's shadow path (a round button's circle).
  const auto host = superlayer();
  // The mask is rebuilt on every spread, so a changed host shadow path shows from the next touch
  // on. Without clipping or a shadow path, any earlier mask is cleared.
  if (masksToBounds() && host && host->shadowPath()) {
    auto mask = std::make_shared<ShapeLayer>();
    mask->setBounds(bounds());
    mask->setPosition(bounds().center());
    mask->setPath(*host->shadowPath());
    mask->setFillColor(Color::white(1));
    setMask(std::move(mask));
  } else {
    setMask(nullptr);
  }

  auto ripple = std::make_shared<ShapeLayer>();
  const double diameter = 2 * kRippleBaseRadius;
  // The initial look is fixed before the ripple joins the layer, so nothing animates in from
  // default values.
  KRVAnimation::applyPropertiesWithoutAnimation([&] {
    ripple->setBounds({0, 0, diameter, diameter});
    ripple->setPosition(bounds().center());
    ripple->setPath(Path::ellipse({0, 0, diameter, diameter}));
    ripple->setFillColor(inkColor_);
    ripple->setOpacity(0);
  });
  addSublayer(ripple);
  ripples_.push_back(ripple);

  KRVAnimation::applyPropertiesWithoutAnimation([&] {
    ripple->setPosition(point);
    ripple->setOpacity(1);
    ripple->setTransform(Transform3D::scale(0.01, 0.01, 1));
  });
  // The new ripple is already in ripples_, so a size of 1 means it is the only live one; only that
  // first ripple fades the wash in.
  if (ripples_.size() <= 1) fadeInBackground();

  const Point center = useCustomInkCenter_ ? customInkCenter_ : bounds().center();
  // The final scale is the radius over the 20-point base radius. For example, 95.1 / 20 ≈ 4.75,
  // which makes the 40-point circle about 190 points across.
  KeyframeAnimation spread = spreadKeyframes(spreadDuration(), rippleRadius() / kRippleBaseRadius, point, center,
                                             userLinearExpansion_, gravitatesInk_);
  // The model transform is set to the last key frame, so the ripple stays full size when the
  // animation ends instead of returning to 0.01.
  KRVAnimation::applyPropertiesWithoutAnimation(
      [&] { ripple->setTransform(std::get<Transform3D>(spread.values().back())); });

  std::weak_ptr<Layer> weakSelf = weak_from_this();
  Transaction::begin();
  // A weak reference, so a pending transaction does not keep the layer alive. Finishing resets
  // dropStartTime_ to 0, which later reads as a spread that is nearly done.
  Transaction::setCompletionBlock([weakSelf, completion = std::move(completion)] {
    if (auto self = weakSelf.lock()) static_cast<KRVInkLayer&>(*self).dropStartTime_ = 0;
    if (completion) completion();
  });
  LayerAnimations::of(*ripple).addAnimation(spread, "RippleSpread");
  Transaction::commit();
  dropStartTime_ = now();
}

// The oldest ripple goes first. When the last live ripple leaves, the wash starts fading out.
std::shared_ptr<ShapeLayer> KRVInkLayer::takeOldestRipple() {
  if (ripples_.empty()) return nullptr;
  auto ripple = ripples_.front();
  ripples_.erase(ripples_.begin());
  if (ripples_.empty()) fadeOutBackground();
  return ripple;
}

void KRVInkLayer::evaporateWithCompletion(Completion completion) {
  auto ripple = takeOldestRipple();
  if (!ripple) return;
  // A spread that finished has dropStartTime 0 and so always counts as nearly done.
  const bool spreadFurther = shouldFillBackgroundOnSpread_ && (now() - dropStartTime_) > spreadNearlyDoneDuration();
  // Twice the final scale, for example ≈ 9.5 for the 95.1-point radius.
  const double doubled = 2 * rippleRadius() / kRippleBaseRadius;
  // Otherwise the running spread goes on while the ripple fades.
  std::optional<Transform3D> further;
  if (spreadFurther) further = Transform3D::scale(doubled, doubled, 1);
  fadeOut(ripple, further, "RippleSpreadFurther", std::move(completion));
}

void KRVInkLayer::evaporateToPoint(Point point, Completion completion) {
  auto ripple = takeOldestRipple();
  if (!ripple) return;
  // This is the model position (the touch point), so the move carries the ripple from there to the
  // finger.
  const Point position = ripple->position();
  fadeOut(ripple, scaledAndMoved(kCondensedScale, {point.x - position.x, point.y - position.y}, /*moves=*/true),
          "RippleCondense", std::move(completion));
}

void KRVInkLayer::fadeOut(const std::shared_ptr<ShapeLayer>& ripple, std::optional<Transform3D> transform,
                          const char* transformKey, Completion completion) {
  std::optional<BasicAnimation> move;
  // From-values are read from what is shown before the model changes below, so the fade starts
  // where the ripple is on screen, even mid-spread.
  if (transform) move = fromShown(*ripple, "transform", *transform, evaporateDuration());
  BasicAnimation fade = fromShown(*ripple, "opacity", 0.0, evaporateDuration());
  // The model ends at the final state, so the ripple stays invisible after the animations end
  // until the completion removes it.
  KRVAnimation::applyPropertiesWithoutAnimation([&] {
    if (transform) ripple->setTransform(*transform);
    ripple->setOpacity(0);
  });

  Transaction::begin();
  Transaction::setAnimationDuration(evaporateDuration());
  Transaction::setAnimationTimingFunction(KRVAnimationCurve::animationTimingFunctionForCurve(KRVAnimationCurveLinear));
  // The completion holds the ripple strongly, so it lives until it is removed from its superlayer.
  Transaction::setCompletionBlock([ripple, completion = std::move(completion)] {
    ripple->removeFromSuperlayer();
    if (completion) completion();
  });
  auto& animations = LayerAnimations::of(*ripple);
  // The key tells a condense from a spread-further; the test file looks for "RippleCondense".
  if (move) animations.addAnimation(*move, transformKey);
  animations.addAnimation(fade, "RippleFadeOut");
  Transaction::commit();
}

void KRVInkLayer::reset() {
  // The loop counts down from the size at the call, because each evaporation shrinks ripples_
  // while it runs.
  for (std::size_t count = ripples_.size(); count > 0; --count) evaporateWithCompletion();
}

void KRVInkLayer::fadeInBackground() {
  // With fill off, the wash stays at opacity 0.
  if (!shouldFillBackgroundOnSpread_) return;
  BasicAnimation fade("opacity");
  // The fade-in always starts from 0 and lasts as long as the spread.
  fade.setFromValue(0.0);
  fade.setToValue(1.0);
  fade.setDuration(spreadDuration());
  fade.setTimingFunction(KRVAnimationCurve::linear());
  KRVAnimation::applyPropertiesWithoutAnimation([&] { backgroundFadeLayer_->setOpacity(1); });
  LayerAnimations::of(*backgroundFadeLayer_).addAnimation(fade, "BackgroundFade");
}

void KRVInkLayer::fadeOutBackground() {
  if (!shouldFillBackgroundOnSpread_) return;
  // The fade-out starts from the shown opacity, so a wash still fading in goes down from where it
  // is.
  BasicAnimation fade = fromShown(*backgroundFadeLayer_, "opacity", 0.0, evaporateDuration());
  fade.setTimingFunction(KRVAnimationCurve::linear());
  KRVAnimation::applyPropertiesWithoutAnimation([&] { backgroundFadeLayer_->setOpacity(0); });
  LayerAnimations::of(*backgroundFadeLayer_).addAnimation(fade, "BackgroundFade");
}
