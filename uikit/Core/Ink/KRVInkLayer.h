// Ink: the touch feedback of the kit's controls. While a finger is down a filled circle of the ink
// colour (a ripple) grows from the touch point and drifts towards the ink centre; behind it a flat
// wash of the same colour fades in. When the finger lifts the ripple fades out; when the touch is
// cancelled or dragged away it condenses into the finger's position while it fades. Several
// ripples may live at once; each evaporation takes the oldest.
//
// All timings run on the animation clock: a ripple spreads for 0.003 s per point of its final
// radius (1.1 s without a radius cap) and evaporates in 0.3 s.
//
// Main thread only. The layer owns its ripples and its background wash.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/layer/shape_layer.h"

class KRVColorGroup;

class KRVInkLayer : public platform::ui::Layer {
 public:
  using Color = platform::ui::Color;
  using Point = platform::ui::Point;
  using Completion = std::function<void()>;

  // A ripple's base radius: ripples are 40-point circles scaled by their transform.
  static constexpr double kRippleBaseRadius = 20;

  // Clips to its bounds, clear background, white ink, radius cap 150, background fill and
  // gravitation on.
  KRVInkLayer();

  // Starts a new ripple at `point` (this layer's coordinates); `completion` runs when its spread
  // animation ends.
  void spreadFromPoint(Point point, Completion completion = {});
  // Fades the oldest ripple out; `completion` runs once it is removed. Without a ripple nothing
  // happens and the completion does not run.
  void evaporateWithCompletion(Completion completion = {});
  // Condenses the oldest ripple into `point` while it fades.
  void evaporateToPoint(Point point, Completion completion = {});
  // Evaporates every ripple alive now, oldest first.
  void reset();

  // The ripple's final radius: the bounds' diagonal, capped by maxRippleRadius when that is above 0.
  double rippleRadius() const;
  double spreadDuration() const;
  double spreadNearlyDoneDuration() const { return 0.5 * spreadDuration(); }
  double evaporateDuration() const { return 0.3; }

  const Color& inkColor() const { return inkColor_; }
  // Nothing means the white group's button ink colour. Repaints the wash and the live ripples at
  // once (ripples already fading keep their colour).
  void setInkColor(std::optional<Color> color);
  void setBackgroundColorGroup(const KRVColorGroup& group);

  bool shouldFillBackgroundOnSpread() const { return shouldFillBackgroundOnSpread_; }
  void setShouldFillBackgroundOnSpread(bool fill) { shouldFillBackgroundOnSpread_ = fill; }
  bool gravitatesInk() const { return gravitatesInk_; }
  void setGravitatesInk(bool gravitates) { gravitatesInk_ = gravitates; }
  bool useCustomInkCenter() const { return useCustomInkCenter_; }
  void setUseCustomInkCenter(bool use) { useCustomInkCenter_ = use; }
  Point customInkCenter() const { return customInkCenter_; }
  void setCustomInkCenter(Point center) { customInkCenter_ = center; }
  // One key-frame interval for the whole spread instead of sixty per second.
  bool userLinearExpansion() const { return userLinearExpansion_; }
  void setUserLinearExpansion(bool linear) { userLinearExpansion_ = linear; }
  // Points; 0 or less means no cap.
  double maxRippleRadius() const { return maxRippleRadius_; }
  void setMaxRippleRadius(double radius) { maxRippleRadius_ = radius; }

  // The live ripples, oldest first (a ripple leaves when its evaporation starts).
  const std::vector<std::shared_ptr<platform::ui::ShapeLayer>>& ripples() const { return ripples_; }
  const std::shared_ptr<platform::ui::Layer>& backgroundFadeLayer() const { return backgroundFadeLayer_; }
  // The animation clock's time at which the newest spread started; 0 once a spread has finished.
  double dropStartTime() const { return dropStartTime_; }

  void layoutSublayers() override;

 private:
  std::shared_ptr<platform::ui::ShapeLayer> takeOldestRipple();
  void fadeInBackground();
  void fadeOutBackground();

  std::vector<std::shared_ptr<platform::ui::ShapeLayer>> ripples_;
  std::shared_ptr<platform::ui::Layer> backgroundFadeLayer_;
  double dropStartTime_ = 0;
  bool shouldFillBackgroundOnSpread_ = true;
  bool gravitatesInk_ = true;
  bool useCustomInkCenter_ = false;
  bool userLinearExpansion_ = false;
  double maxRippleRadius_ = 150;
  Color inkColor_ = Color::white(1);
  Point customInkCenter_;
};
