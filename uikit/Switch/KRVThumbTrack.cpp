// The thumb track's creation, values, geometry, colours and animated moves. Taps, drags and the
// events they send are in KRVThumbTrackGestures.cpp.
#include "uikit/Switch/KRVThumbTrack.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/animation/transaction.h"
#include "platform/ui/animation/view_animation.h"
#include "uikit/Core/ZANUtils.h"

using platform::ui::Color;
using platform::ui::Point;
using platform::ui::Rect;

namespace {

// Each animated move lasts 0.25 s; a move across the anchor splits this time between two legs.
constexpr double kAnimationDuration = 0.25;
// BeginFromCurrentState starts a new move from where an in-flight move is shown, and taps stay
// live during the move.
constexpr platform::ui::ViewAnimationOptions kMoveOptions =
    platform::ui::view_animation_option::kAllowUserInteraction | platform::ui::view_animation_option::kBeginFromCurrentState;

}  // namespace

KRVThumbTrack::KRVThumbTrack(Rect frame) : Control(frame) {}

std::shared_ptr<KRVThumbTrack> KRVThumbTrack::make(Rect frame, std::shared_ptr<const KRVColorGroup> colorGroup) {
  // The constructor is protected, and commonInit needs shared_from_this, so a shared pointer must
  // own the track first.
  std::shared_ptr<KRVThumbTrack> track(new KRVThumbTrack(frame));
  track->commonInit(std::move(colorGroup));
  return track;
}

void KRVThumbTrack::commonInit(std::shared_ptr<const KRVColorGroup> colorGroup) {
  setUserInteractionEnabled(true);
  // A fresh track counts its starting value as already reported.
  lastDispatchedValue_ = value_;

  // The thumb frame is a 2r square with corner radius r, so it draws as a circle: 12 by 12 with
  // the default radius of 6.
  thumbView_ = std::make_shared<KRVThumbView>(Rect{0, 0, 2 * thumbRadius_, 2 * thumbRadius_});
  thumbView_->setBorderWidth(2);
  thumbView_->setCornerRadius(thumbRadius_);
  // A z position of 1 keeps the thumb drawn above the track view, which is added after it.
  thumbView_->layer()->setZPosition(1);
  addSubview(thumbView_);

  trackView_ = std::make_shared<platform::ui::View>();
  // The track view ignores touches, so they reach the control and its recognisers.
  trackView_->setUserInteractionEnabled(false);
  trackMaskLayer_ = std::make_shared<platform::ui::ShapeLayer>();
  // The even-odd fill rule lets the rectangle added in updateTrackMask cut gaps out of the track.
  trackMaskLayer_->setFillRule(platform::ui::FillRule::EvenOdd);
  trackView_->layer()->setMask(trackMaskLayer_);
  trackOnLayer_ = std::make_shared<platform::ui::Layer>();
  trackView_->layer()->addSublayer(trackOnLayer_);
  addSubview(trackView_);

  std::shared_ptr<void> target = shared_from_this();
  tapRecognizer_ = std::make_shared<platform::ui::TapGestureRecognizer>(
      target, [this](platform::ui::GestureRecognizer& recognizer) { handleTapGesture(recognizer); });
  addGestureRecognizer(tapRecognizer_);
  panRecognizer_ = std::make_shared<platform::ui::PanGestureRecognizer>(target, [this](platform::ui::GestureRecognizer& recognizer) {
    handlePanGesture(static_cast<platform::ui::PanGestureRecognizer&>(recognizer));
  });
  panRecognizer_->setCancelsTouchesInView(false);
  // The drag recogniser starts on the thumb, which matches panningAllowedOnEntireControl_ being
  // false.
  thumbView_->addGestureRecognizer(panRecognizer_);

  // The thumb's ink: unbounded, no background fill. It shows only while shouldDisplayInk is set.
  if (!colorGroup) colorGroup = KRVColorGroup::zantorBlueColors();
  // The touch controller must exist before setColorGroup runs, because setColorGroup sets its ink
  // colour.
  touchController_ = KRVInkTouchController::make(thumbView_, *colorGroup,
                                                 std::static_pointer_cast<KRVThumbTrack>(shared_from_this()));
  touchController_->defaultInkView()->setInkStyle(KRVInkStyleUnbounded);

  setColorGroup(std::move(colorGroup));
  clearColor_ = Color::white(1, 0);
  // Placing the thumb at the minimum by code lays out the thumb and colours without reporting
  // anything.
  setValue(minimumValue_, false);
}

// --- Colours ------------------------------------------------------------------------------------

void KRVThumbTrack::setColorGroup(std::shared_ptr<const KRVColorGroup> group) {
  colorGroup_ = group ? std::move(group) : KRVColorGroup::zantorBlueColors();
  const Color regular = colorGroup_->regularColor().value();
  thumbOnColor_ = regular;
  // With interpolation on, the track's on colour is the regular colour at half alpha and the
  // thumb's is fully opaque.
  trackOnColor_ = interpolateOnOffColors_ ? regular.withAlpha(0.5) : regular;
  touchController_->defaultInkView()->setInkColor(colorGroup_->buttonInkColor());
  updateColors(0);
}

void KRVThumbTrack::setThumbOffColor(std::optional<Color> color) {
  thumbOffColor_ = std::move(color);
  // Each colour setter recolours at once, with no animation.
  updateColors(0);
}

void KRVThumbTrack::setTrackOffColor(std::optional<Color> color) {
  trackOffColor_ = std::move(color);
  updateColors(0);
}

void KRVThumbTrack::setThumbDisabledColor(std::optional<Color> color) {
  thumbDisabledColor_ = std::move(color);
  updateColors(0);
}

void KRVThumbTrack::setTrackDisabledColor(std::optional<Color> color) {
  trackDisabledColor_ = std::move(color);
  updateColors(0);
}

void KRVThumbTrack::setInterpolateOnOffColors(bool interpolate) {
  interpolateOnOffColors_ = interpolate;
  // colorGroup_ is null only before commonInit's setColorGroup. Re-running setColorGroup
  // recomputes trackOnColor_ for the new interpolation mode.
  if (colorGroup_) setColorGroup(colorGroup_);
}

void KRVThumbTrack::setEnabled(bool enabled) {
  Control::setEnabled(enabled);
  // Enabling reapplies the group's on colours. updateColors then picks the disabled or the enabled
  // colours.
  if (enabled) setColorGroup(colorGroup_);
  updateColors(0);
}

// --- Values -------------------------------------------------------------------------------------

void KRVThumbTrack::setMinimumValue(double minimum) {
  minimumValue_ = minimum;
  const double previous = value_;
  // Raising the minimum pulls the value up to it, but the value is not snapped here.
  if (value_ < minimum) value_ = minimum;
  updateThumbTrack(false, previous, {});
}

void KRVThumbTrack::setMaximumValue(double maximum) {
  maximumValue_ = maximum;
  const double previous = value_;
  if (value_ > maximum) value_ = maximum;
  updateThumbTrack(false, previous, {});
}

void KRVThumbTrack::setFilledTrackAnchorValue(double anchor) {
  // The upper bound uses max(minimum, maximum) because std::clamp requires its low bound not to
  // exceed its high bound. With 0 to 1, an anchor of -5 becomes 0.
  filledTrackAnchorValue_ = std::clamp(anchor, minimumValue_, std::max(minimumValue_, maximumValue_));
  updateThumbTrack(false, value_, {});
}

void KRVThumbTrack::setNumDiscreteValues(std::uint64_t count) {
  numDiscreteValues_ = count;
  // Re-setting the current value snaps it to the new count.
  setValue(value_);  // snaps it
}

void KRVThumbTrack::setThumbRadius(double radius) {
  thumbRadius_ = radius;
  thumbView_->setCornerRadius(radius);
  const Point centre = thumbView_->center();
  // The thumb keeps its centre while its frame is resized to the new 2r square.
  thumbView_->setFrame({centre.x - radius, centre.y - radius, 2 * radius, 2 * radius});
  setNeedsLayout();
}

void KRVThumbTrack::setPanningAllowedOnEntireControl(bool allowed) {
  // Returning early on an unchanged setting avoids re-adding the recogniser to the view it is
  // already on.
  if (allowed == panningAllowedOnEntireControl_) return;
  panningAllowedOnEntireControl_ = allowed;
  if (allowed) {
    addGestureRecognizer(panRecognizer_);
  } else {
    thumbView_->addGestureRecognizer(panRecognizer_);
  }
}

double KRVThumbTrack::closestValueToTargetValue(double target) const {
  if (numDiscreteValues_ < 2) return target;
  if (relativeValue(maximumValue_) == 0) return minimumValue_;  // a degenerate range
  const double steps = static_cast<double>(numDiscreteValues_ - 1);
  // std::round takes halves away from zero.
  const double f = std::round((target - minimumValue_) / (maximumValue_ - minimumValue_) * steps) / steps;
  return maximumValue_ * f + minimumValue_ * (1 - f);
}

void KRVThumbTrack::setValue(double value, bool animated, bool userGenerated, Completion completion) {
  const double previous = value_;
  const double clamped = std::clamp(closestValueToTargetValue(value), minimumValue_, std::max(minimumValue_, maximumValue_));
  // The delegate hears the snapped value before value_ changes, so value() still returns the old
  // value during that call.
  if (clamped != previous)
    if (auto delegate = this->delegate()) delegate->thumbTrackWillJumpToValue(*this, clamped);
  value_ = clamped;
  // A change made by code is never reported.
  if (!userGenerated) lastDispatchedValue_ = clamped;
  updateThumbTrack(animated, previous, std::move(completion));
}

// --- Geometry -----------------------------------------------------------------------------------

double KRVThumbTrack::thumbPanRange() const { return bounds().width() - 2 * thumbRadius_; }

double KRVThumbTrack::thumbPanOffset() const {
  const double range = thumbPanRange();
  // The offset is the thumb's left edge as a fraction of its travel, or 0 when the thumb cannot
  // travel.
  return range > 0 ? thumbView_->frame().minX() / range : 0;
}

double KRVThumbTrack::relativeValue(double value) const {
  const double span = std::fabs(minimumValue_ - maximumValue_);
  // A span that is tiny next to the values' magnitude, or below the smallest normal double, counts
  // as empty and maps every value to 0.
  if (span < 3 * std::numeric_limits<double>::epsilon() * std::fabs(minimumValue_ + maximumValue_) ||
      span < std::numeric_limits<double>::min())
    return 0;
  // The value is clamped first, so with 0 to 1 a value of 1.5 gives 1.
  return (std::clamp(value, std::min(minimumValue_, maximumValue_), std::max(minimumValue_, maximumValue_)) - minimumValue_) /
         span;
}

Point KRVThumbTrack::thumbPositionForValue(double value) const {
  // Example for the switch: width 36 and radius 10 give a travel of 16, so a value of 1 puts the
  // centre at x = 26, y = 13.5.
  return {thumbRadius_ + relativeValue(value) * thumbPanRange(), frame().height() / 2};
}

double KRVThumbTrack::valueForThumbPosition(Point position) const {
  // A track too short for its thumb has no travel: every position is the start.
  const double range = thumbPanRange();
  // Example for the switch: x = 18 gives (18 - 10) / 16 = 0.5.
  const double f = range > 0 ? std::clamp((position.x - thumbRadius_) / range, 0.0, 1.0) : 0;
  return minimumValue_ * (1 - f) + maximumValue_ * f;
}

bool KRVThumbTrack::isThumbAtStart() const {
  // A 2-point tolerance counts a thumb still settling near the start as at the start.
  return std::fabs(thumbView_->center().x - thumbPositionForValue(minimumValue_).x) < 2;
}

Rect KRVTouchAreaForBounds(const Rect& bounds) {
  // A height of 27 grows each side by 10.5; a height of 48 or more grows nothing.
  const double grow = std::max(0.0, (48 - bounds.height()) / 2);
  return bounds.insetBy(-grow, -grow);
}

bool KRVThumbTrack::pointInside(Point point) const { return KRVTouchAreaForBounds(bounds()).contains(point); }

// --- Moves and drawing --------------------------------------------------------------------------

void KRVThumbTrack::updateThumbTrack(bool animated, double previousValue, Completion completion) {
  using platform::ui::ViewAnimation;
  const double duration = animated ? kAnimationDuration : 0;
  const double finalValue = value_;
  const double anchor = filledTrackAnchorValue_;
  // The comparisons are strict, so a move that starts or ends exactly on the anchor, or the
  // default anchor far below the range, never takes the two-leg path.
  const bool crossesAnchor = (previousValue < anchor && anchor < finalValue) || (finalValue < anchor && anchor < previousValue);
  // An animated move across the anchor stops there first, so the filled part empties and then
  // fills on the other side. A move made at once needs no stop and keeps its value at once.
  if (animated && crossesAnchor) {
    // The first leg animates the views to the anchor; until it completes, value() reads the
    // anchor.
    value_ = anchor;
    // The duration is split in proportion to |previous| and |final|. Example: from -1 to 1 over
    // 0.25 s gives 0.125 s for each leg.
    const double first = duration * std::fabs(previousValue) / (std::fabs(previousValue) + std::fabs(finalValue));
    // The weak pointer means that if the track is gone when the first leg ends, the second leg and
    // the completion are skipped.
    auto weak = std::weak_ptr<KRVThumbTrack>(std::static_pointer_cast<KRVThumbTrack>(shared_from_this()));
    ViewAnimation::animate(first, 0, kMoveOptions, [this, first] { updateViews(first); },
                           [weak, duration, first, finalValue, completion = std::move(completion)](bool) {
                             auto self = weak.lock();
                             if (!self) return;
                             self->value_ = finalValue;
                             const double second = duration - first;
                             ViewAnimation::animate(second, 0, kMoveOptions, [self, second] { self->updateViews(second); },
                                                    [completion](bool finished) {
                                                      if (completion) completion(finished);
                                                    });
                           });
    return;
  }
  if (animated) {
    // updateViews runs inside the animation block, so the thumb and track frame changes animate.
    // The duration is passed on for the layer transaction.
    ViewAnimation::animate(duration, 0, kMoveOptions, [this, duration] { updateViews(duration); },
                           [completion = std::move(completion)](bool finished) {
                             if (completion) completion(finished);
                           });
    return;
  }
  updateViews(0);
  // A move made at once still reports its completion as finished.
  if (completion) completion(true);
}

void KRVThumbTrack::updateViews(double duration) {
  thumbView_->setCenter(thumbPositionForValue(value_));
  const double height = frame().height();
  // The track view is centred vertically. For the switch, height 27 and track height 14 give y =
  // 6.5.
  trackView_->setFrame({0, height / 2 - trackHeight_ / 2, bounds().width(), trackHeight_});
  updateColors(duration);
}

void KRVThumbTrack::updateColors(double duration) {
  auto& thumb = *thumbView_->layer();
  if (!isEnabled()) {
    thumbView_->setBackgroundColor(thumbDisabledColor_);
    // While disabled, the thumb's border shows the disabled colour only at the start; elsewhere it
    // is clear.
    thumb.setBorderColor(isThumbAtStart() ? thumbDisabledColor_ : std::optional<Color>(clearColor_));
    trackView_->setBackgroundColor(trackDisabledColor_);
    trackOnLayer_->setBackgroundColor(clearColor_);
    return;
  }
  if (interpolateOnOffColors_) {
    const double f = relativeValue(value_);
    // A missing off colour blends from clear. At a relative value of 0.5, the colour is halfway
    // between the off and on colours.
    const Color thumbColor = zan_interpolateFromColor(thumbOffColor_.value_or(clearColor_), thumbOnColor_, f);
    thumbView_->setBackgroundColor(thumbColor);
    thumb.setBorderColor(thumbColor);
    trackView_->setBackgroundColor(zan_interpolateFromColor(trackOffColor_.value_or(clearColor_), trackOnColor_, f));
    // The whole track carries the blended colour, so the filled layer stays clear.
    trackOnLayer_->setBackgroundColor(clearColor_);
    return;
  }
  thumbView_->setBackgroundColor(thumbOnColor_);
  thumb.setBorderColor(thumbOnColor_);
  trackView_->setBackgroundColor(trackOffColor_);
  trackOnLayer_->setBackgroundColor(trackOnColor_);
  double anchorX = thumbPositionForValue(filledTrackAnchorValue_).x;
  const double valueX = thumbPositionForValue(value_).x;
  if (!trackEndsAreInset_) {
    // The filled part reaches the track's end.
    if (filledTrackAnchorValue_ <= minimumValue_) anchorX -= thumbRadius_;
    if (filledTrackAnchorValue_ >= maximumValue_) anchorX += thumbRadius_;
  }
  using platform::ui::Transaction;
  // The explicit transaction gives the filled layer's frame change the same duration, with
  // ease-in-ease-out timing.
  Transaction::begin();
  Transaction::setAnimationDuration(duration);
  Transaction::setAnimationTimingFunction(platform::ui::TimingFunction::named(platform::ui::TimingFunction::Name::EaseInEaseOut));
  // The filled layer spans from the anchor to the thumb's centre, on whichever side of the anchor
  // the thumb lies.
  trackOnLayer_->setFrame({std::min(anchorX, valueX), 0, std::fabs(anchorX - valueX), trackHeight_});
  Transaction::commit();
}

void KRVThumbTrack::updateTrackMask() {
  Rect track{0, 0, bounds().width(), trackHeight_};
  if (trackEndsAreInset_) {
    // Inset ends pull the track in by the thumb's corner radius at each end.
    const double inset = thumbView_->cornerRadius();
    track = {inset, 0, track.width() - 2 * inset, trackHeight_};
  }
  // Rounded ends are used only when the track height fits within the track's width and height;
  // otherwise a plain rectangle is used.
  platform::ui::Path path = trackEndsAreRounded_ && trackHeight_ <= track.width() && trackHeight_ <= track.height()
                                ? platform::ui::Path::roundedRect(track, trackHeight_ / 2)
                                : platform::ui::Path::rect(track);
  if (!isEnabled() && disabledTrackHasThumbGaps_) {
    // Under the even-odd rule the thumb's box cuts a gap in the track around it.
    const Rect thumb = thumbView_->convertRect(thumbView_->bounds(), trackView_.get());
    // The gap is the thumb's box widened by one track height on each side.
    path.addRect({thumb.minX() - trackHeight_, thumb.minY(), thumb.width() + 2 * trackHeight_, thumb.height()});
  }
  trackMaskLayer_->setPath(path);
}

void KRVThumbTrack::layoutSubviews() {
  // The mask is rebuilt before the views move, using the thumb's current frame.
  updateTrackMask();
  updateViews(0);
}

void KRVThumbTrack::interruptAnimation() {
  auto& thumbLayer = *thumbView_->layer();
  // The thumb's shown position is read before the animations are removed, so the thumb freezes
  // where it appears instead of jumping to its target.
  if (auto* animations = platform::ui::LayerAnimations::existing(thumbLayer); animations && animations->hasAnimations()) {
    // The thumb stops where it is seen.
    if (auto shown = platform::ui::layerValueAs<Point>(thumbLayer.presentationValue("position")))
      thumbLayer.setPosition(*shown);
  }
  // Animations are removed from the thumb, the track view and the filled layer.
  for (auto* layer : {&thumbLayer, trackView_->layer().get(), trackOnLayer_.get()})
    if (auto* animations = platform::ui::LayerAnimations::existing(*layer)) animations->removeAllAnimations();
}
