// A control with a circular thumb that moves along a straight horizontal track between a minimum
// and a maximum value: discrete values, a filled part of the track between an anchor value and the
// thumb, colours that follow the value, dragging and tapping, animated moves, and the standard
// control events. With its defaults (0 to 1, a 2-point track, a 12-point thumb, the filled part
// from the track's start) it is a slider; the switch makes it a two-position toggle.
//
// Events: touch down when a drag begins; value changed during a drag (with continuous updates) and
// after the animated move that ends a tap or a drag, each only for a value not reported before;
// touch up inside or outside when a drag ends; touch cancel when it is cancelled. A value set by
// code is never reported. The control answers touches in a band at least 48 points tall.
//
// Main thread only. Made by make() (a view takes subviews only once a shared pointer holds it).
// The track owns its thumb, track view, recognisers and the thumb's ink touch controller, and
// holds its delegate weakly.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/control/control.h"
#include "platform/ui/gesture/pan_gesture_recognizer.h"
#include "platform/ui/gesture/tap_gesture_recognizer.h"
#include "platform/ui/layer/shape_layer.h"
#include "uikit/Core/Ink/KRVInkTouchController.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Switch/KRVThumbView.h"

class KRVThumbTrack;

// The kit's small controls answer touches over a band at least 48 points tall: `bounds` grown on
// every side by max(0, (48 - height) / 2).
platform::ui::Rect KRVTouchAreaForBounds(const platform::ui::Rect& bounds);

// Every method is optional; shouldJumpToValue answers nothing when not implemented.
class KRVThumbTrackDelegate {
 public:
  virtual ~KRVThumbTrackDelegate() = default;
  // Asked on a tap with the value at the tap; false ignores the tap.
  virtual std::optional<bool> thumbTrackShouldJumpToValue(KRVThumbTrack&, double) { return std::nullopt; }
  // Before the value changes, with the new (snapped) value, whatever caused the change.
  virtual void thumbTrackWillJumpToValue(KRVThumbTrack&, double) {}
  // Before and after the animated move that ends a tap or a drag.
  virtual void thumbTrackWillAnimateToValue(KRVThumbTrack&, double) {}
  virtual void thumbTrackDidAnimateToValue(KRVThumbTrack&, double) {}
};

class KRVThumbTrack : public platform::ui::Control, public KRVInkTouchControllerDelegate {
 public:
  using Color = platform::ui::Color;
  using Point = platform::ui::Point;
  using Completion = std::function<void(bool finished)>;

  // With no colour group: the blue group.
  static std::shared_ptr<KRVThumbTrack> make(platform::ui::Rect frame,
                                             std::shared_ptr<const KRVColorGroup> colorGroup = nullptr);

  // --- Colours ---
  const std::shared_ptr<const KRVColorGroup>& colorGroup() const { return colorGroup_; }
  // Nothing gives the blue group; the "on" colours and the thumb's ink come from it.
  void setColorGroup(std::shared_ptr<const KRVColorGroup> group);
  void setThumbOffColor(std::optional<Color> color);
  void setTrackOffColor(std::optional<Color> color);
  void setThumbDisabledColor(std::optional<Color> color);
  void setTrackDisabledColor(std::optional<Color> color);
  const std::optional<Color>& thumbOffColor() const { return thumbOffColor_; }
  const std::optional<Color>& trackOffColor() const { return trackOffColor_; }
  const std::optional<Color>& thumbDisabledColor() const { return thumbDisabledColor_; }
  const std::optional<Color>& trackDisabledColor() const { return trackDisabledColor_; }
  const Color& thumbOnColor() const { return thumbOnColor_; }
  const Color& trackOnColor() const { return trackOnColor_; }
  // Thumb and track colours pass from the off to the on colours with the value.
  bool interpolateOnOffColors() const { return interpolateOnOffColors_; }
  void setInterpolateOnOffColors(bool interpolate);

  // --- Values ---
  double value() const { return value_; }
  void setValue(double value) { setValue(value, false); }
  void setValue(double value, bool animated) { setValue(value, animated, false, {}); }
  // Snapped and clamped; a change not made by the user is never reported as value changed.
  void setValue(double value, bool animated, bool userGenerated, Completion completion);
  double minimumValue() const { return minimumValue_; }
  void setMinimumValue(double minimum);
  double maximumValue() const { return maximumValue_; }
  void setMaximumValue(double maximum);
  // Below 2: continuous.
  std::uint64_t numDiscreteValues() const { return numDiscreteValues_; }
  void setNumDiscreteValues(std::uint64_t count);
  // Where the filled part of the track starts; clamped into the range.
  double filledTrackAnchorValue() const { return filledTrackAnchorValue_; }
  void setFilledTrackAnchorValue(double anchor);

  // --- Shape and behaviour (their setters refresh nothing until the next layout) ---
  double trackHeight() const { return trackHeight_; }
  void setTrackHeight(double height) { trackHeight_ = height; }
  double thumbRadius() const { return thumbRadius_; }
  void setThumbRadius(double radius);
  bool trackEndsAreRounded() const { return trackEndsAreRounded_; }
  void setTrackEndsAreRounded(bool rounded) { trackEndsAreRounded_ = rounded; }
  bool trackEndsAreInset() const { return trackEndsAreInset_; }
  void setTrackEndsAreInset(bool inset) { trackEndsAreInset_ = inset; }
  bool disabledTrackHasThumbGaps() const { return disabledTrackHasThumbGaps_; }
  void setDisabledTrackHasThumbGaps(bool gaps) { disabledTrackHasThumbGaps_ = gaps; }
  bool continuousUpdateEvents() const { return continuousUpdateEvents_; }
  void setContinuousUpdateEvents(bool continuous) { continuousUpdateEvents_ = continuous; }
  bool tapsAllowedOnThumb() const { return tapsAllowedOnThumb_; }
  void setTapsAllowedOnThumb(bool allowed) { tapsAllowedOnThumb_ = allowed; }
  bool panningAllowedOnEntireControl() const { return panningAllowedOnEntireControl_; }
  // Moves the drag recogniser to the whole control, or back to the thumb.
  void setPanningAllowedOnEntireControl(bool allowed);
  bool shouldDisplayInk() const { return shouldDisplayInk_; }
  void setShouldDisplayInk(bool display) { shouldDisplayInk_ = display; }
  double thumbMaxRippleRadius() const { return touchController_->defaultInkView()->maxRippleRadius(); }
  void setThumbMaxRippleRadius(double radius) { touchController_->defaultInkView()->setMaxRippleRadius(radius); }

  std::shared_ptr<KRVThumbTrackDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRVThumbTrackDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<KRVThumbView>& thumbView() const { return thumbView_; }
  const std::shared_ptr<platform::ui::View>& trackView() const { return trackView_; }
  const std::shared_ptr<platform::ui::Layer>& trackOnLayer() const { return trackOnLayer_; }
  const std::shared_ptr<platform::ui::ShapeLayer>& trackMaskLayer() const { return trackMaskLayer_; }
  const std::shared_ptr<platform::ui::PanGestureRecognizer>& panRecognizer() const { return panRecognizer_; }

  // --- Geometry ---
  // From the start of a drag to its end or cancellation.
  bool isTrackingTouches() const { return isTrackingTouches_; }
  Point thumbPosition() const { return thumbView_->center(); }
  Point thumbPositionForValue(double value) const;
  double valueForThumbPosition(Point position) const;
  double thumbPanRange() const;
  double thumbPanOffset() const;
  // The thumb's ink touch controller, whose delegate the track is.
  const std::shared_ptr<KRVInkTouchController>& touchController() const { return touchController_; }
  // The thumb's ink follows touches only while shouldDisplayInk is set.
  std::optional<bool> shouldInkTouchControllerProcessInkTouches(KRVInkTouchController&) override {
    return shouldDisplayInk_;
  }

  void setEnabled(bool enabled) override;
  void layoutSubviews() override;
  bool pointInside(Point point) const override;
  // Touches reach the track through its recognisers only; the control's own tracking is not used.
  void touchesBegan(const platform::ui::TouchSet&, const platform::ui::Event&) override {}
  void touchesMoved(const platform::ui::TouchSet&, const platform::ui::Event&) override {}
  void touchesEnded(const platform::ui::TouchSet&, const platform::ui::Event&) override {}
  void touchesCancelled(const platform::ui::TouchSet&, const platform::ui::Event&) override {}

 protected:
  explicit KRVThumbTrack(platform::ui::Rect frame);
  void commonInit(std::shared_ptr<const KRVColorGroup> colorGroup);

 private:
  double relativeValue(double value) const;
  double closestValueToTargetValue(double target) const;
  bool isThumbAtStart() const;
  void updateThumbTrack(bool animated, double previousValue, Completion completion);
  void updateViews(double duration);
  void updateColors(double duration);
  void updateTrackMask();
  void interruptAnimation();
  void handleTapGesture(platform::ui::GestureRecognizer& recognizer);
  void handlePanGesture(platform::ui::PanGestureRecognizer& recognizer);
  void setValueFromThumbPosition(Point position, bool isTap);
  void sendContinuousChangeAction();
  void sendDiscreteChangeAction();

  std::shared_ptr<platform::ui::PanGestureRecognizer> panRecognizer_;
  std::shared_ptr<platform::ui::TapGestureRecognizer> tapRecognizer_;
  double panThumbGrabPosition_ = 0;
  double lastDispatchedValue_ = 0;
  Color thumbOnColor_;
  Color trackOnColor_;
  Color clearColor_ = Color::white(1, 0);
  std::shared_ptr<KRVInkTouchController> touchController_;
  std::shared_ptr<platform::ui::View> trackView_;
  std::shared_ptr<platform::ui::ShapeLayer> trackMaskLayer_;
  std::shared_ptr<platform::ui::Layer> trackOnLayer_;
  bool isTrackingTouches_ = false;
  bool shouldDisplayInk_ = true;
  bool disabledTrackHasThumbGaps_ = false;
  bool trackEndsAreRounded_ = false;
  bool trackEndsAreInset_ = false;
  bool interpolateOnOffColors_ = false;
  bool continuousUpdateEvents_ = true;
  bool panningAllowedOnEntireControl_ = false;
  bool tapsAllowedOnThumb_ = false;
  std::weak_ptr<KRVThumbTrackDelegate> delegate_;
  std::shared_ptr<const KRVColorGroup> colorGroup_;
  std::optional<Color> thumbOffColor_, trackOffColor_, thumbDisabledColor_, trackDisabledColor_;
  std::uint64_t numDiscreteValues_ = 0;
  double value_ = 0;
  double minimumValue_ = 0;
  double maximumValue_ = 1;
  double trackHeight_ = 2;
  double thumbRadius_ = 6;
  double filledTrackAnchorValue_ = -std::numeric_limits<double>::max();
  std::shared_ptr<KRVThumbView> thumbView_;
};
