// Sliders: a value between a minimum and a maximum, chosen by dragging a round thumb along a
// track. The drag starts on the thumb (or within kSliderThumbTouchMargin of it); the value follows
// the finger and is reported with value-changed as it changes (continuous, the default) or once
// when the finger lifts. Setting the value by code clamps it and sends nothing.
//
// Main thread only. The slider draws with layers of its own: the track left of the thumb in the
// tint colour, the rest in grey, and the thumb.
#pragma once

#include "platform/ui/control/control.h"

namespace platform::ui {

inline constexpr double kSliderThumbDiameter = 28;
inline constexpr double kSliderTrackHeight = 2;
inline constexpr double kSliderThumbTouchMargin = 10;

class Slider : public Control {
 public:
  explicit Slider(Rect frame = {});

  double value() const { return value_; }
  // Clamped into [minimum, maximum]; `animated` is accepted for callers, the thumb moves at once.
  void setValue(double value, bool animated = false);
  double minimumValue() const { return minimum_; }
  // The value, and the maximum when below it, follow.
  void setMinimumValue(double minimum);
  double maximumValue() const { return maximum_; }
  void setMaximumValue(double maximum);
  bool isContinuous() const { return continuous_; }
  void setContinuous(bool continuous) { continuous_ = continuous; }

  std::optional<Color> minimumTrackTintColor() const { return minimumTint_; }
  void setMinimumTrackTintColor(std::optional<Color> color);
  std::optional<Color> maximumTrackTintColor() const { return maximumTint_; }
  void setMaximumTrackTintColor(std::optional<Color> color);

  virtual Rect trackRectForBounds(Rect bounds) const;
  virtual Rect thumbRectForBounds(Rect bounds, Rect trackRect, double value) const;

  Size sizeThatFits(Size size) const override;
  void layoutSubviews() override;
  void tintColorDidChange() override;

  bool beginTracking(const Touch& touch, const Event* event) override;
  bool continueTracking(const Touch& touch, const Event* event) override;
  void endTracking(const Touch* touch, const Event* event) override;
  std::optional<std::string> accessibilityValue() const override;
  AccessibilityTraits accessibilityTraits() const override;

 private:
  double valueAt(double x) const;
  void applyColours();

  std::shared_ptr<Layer> minimumTrack_;
  std::shared_ptr<Layer> maximumTrack_;
  std::shared_ptr<Layer> thumb_;
  std::optional<Color> minimumTint_;
  std::optional<Color> maximumTint_;
  double value_ = 0;
  double minimum_ = 0;
  double maximum_ = 1;
  double valueAtTouchDown_ = 0;
  double grabOffset_ = 0;  // finger x minus thumb centre x when the drag began
  bool continuous_ = true;
};

}  // namespace platform::ui
