// Animations of a Layer: the Animatable that runs one layer's animations, installed on the layer as
// its presentation source, and the layer change hook that turns model changes into implicit actions
// (inside view animations for a view's layer; inside transactions for a free-standing layer).
//
//   LayerAnimations::of(*layer).addAnimation(fade, "fade");
//   layer->presentationValue("opacity");   // the value showing now
//
// Main thread only. The layer owns its LayerAnimations (as its presentation source); the layer's
// timing (speed, time offset, begin time) lives here and is inherited by the sublayers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ui/animation/animatable.h"
#include "platform/ui/layer/layer.h"

namespace platform::ui {

// Layer values that animate; "no colour" animates as a clear colour, "no path" not at all.
std::optional<AnimatableValue> toAnimatable(const LayerValue& value);
// An animation's value as the layer property takes it.
LayerValue toLayerValue(const AnimatableValue& value);

class LayerAnimations final : public Animatable, public PresentationSource {
  struct Passkey {};

 public:
  // The layer's animations, made and installed as its presentation source on first use (replacing
  // any other presentation source).
  static LayerAnimations& of(Layer& layer);
  // Those of a layer that has them, else null.
  static LayerAnimations* existing(const Layer& layer);

  // Installs the layer change hook for implicit actions. Done by Transaction::begin, the view
  // animations and of(); a program may call it at start so that the very first change of a
  // free-standing layer animates too. uninstallChangeHook() is for tests that want bare layers.
  static void installChangeHook();
  static void ensureChangeHook();
  static void uninstallChangeHook();

  LayerAnimations(Passkey, Layer& layer) : layer_(layer) {}

  using Animatable::presentationValue;
  std::optional<AnimatableValue> modelValue(std::string_view property) const override;
  const Animatable* timingParent() const override;
  bool animatesImplicitly() const override;
  std::optional<LayerValue> presentationValue(const Layer& layer, std::string_view key) const override;

 private:
  static void layerChanged(Layer& layer, std::string_view key, const LayerValue& oldValue);

  Layer& layer_;  // owns this object
  // While the hook composes the presentation from before a change: the old model value.
  std::optional<std::pair<std::string, AnimatableValue>> modelOverride_;
};

}  // namespace platform::ui
