// The bridge between layers and the animation engine: values converted between the layer's and the
// animations' types, timing inherited through the layer tree, and implicit actions from the layer's
// change hook.
#include "platform/ui/animation/layer_animations.h"

#include "platform/ui/animation/internal/view_animation_context.h"
#include "platform/ui/animation/transaction.h"

namespace platform::ui {
namespace {

bool hookInstalled = false;

}  // namespace

std::optional<AnimatableValue> toAnimatable(const LayerValue& value) {
  return std::visit(
      [](const auto& v) -> std::optional<AnimatableValue> {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, double> || std::is_same_v<T, Point> || std::is_same_v<T, Size> ||
                      std::is_same_v<T, Rect> || std::is_same_v<T, Transform3D>)
          return v;
        else if constexpr (std::is_same_v<T, std::optional<Color>>)
          return v.value_or(Color::clear());
        else if constexpr (std::is_same_v<T, std::optional<Path>>)
          return v ? std::optional<AnimatableValue>(*v) : std::nullopt;
        else
          return std::nullopt;
      },
      value);
}

LayerValue toLayerValue(const AnimatableValue& value) {
  return std::visit(
      [](const auto& v) -> LayerValue {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Color>) return std::optional<Color>(v);
        else if constexpr (std::is_same_v<T, Path>) return std::optional<Path>(v);
        else return v;
      },
      value);
}

LayerAnimations& LayerAnimations::of(Layer& layer) {
  ensureChangeHook();
  if (auto* existing = LayerAnimations::existing(layer)) return *existing;
  auto animations = std::make_shared<LayerAnimations>(Passkey{}, layer);
  auto& result = *animations;
  layer.setPresentationSource(std::move(animations));
  return result;
}

LayerAnimations* LayerAnimations::existing(const Layer& layer) {
  return dynamic_cast<LayerAnimations*>(layer.presentationSource().get());
}

void LayerAnimations::installChangeHook() {
  Layer::setChangeHook(&LayerAnimations::layerChanged);
  hookInstalled = true;
}

void LayerAnimations::ensureChangeHook() {
  if (!hookInstalled) installChangeHook();
}

void LayerAnimations::uninstallChangeHook() {
  Layer::setChangeHook(nullptr);
  hookInstalled = false;
}

std::optional<AnimatableValue> LayerAnimations::modelValue(std::string_view property) const {
  if (modelOverride_ && modelOverride_->first == property) return modelOverride_->second;
  auto value = layer_.valueForKey(property);
  if (!value) return std::nullopt;
  return toAnimatable(*value);
}

const Animatable* LayerAnimations::timingParent() const {
  // Layers without animations keep the default timing, so the nearest ancestor that has them is
  // the one whose time matters.
  for (auto layer = layer_.superlayer(); layer; layer = layer->superlayer())
    if (auto* animations = existing(*layer)) return animations;
  return nullptr;
}

bool LayerAnimations::animatesImplicitly() const { return layer_.view() == nullptr; }

std::optional<LayerValue> LayerAnimations::presentationValue(const Layer&, std::string_view key) const {
  if (!hasAnimations()) return std::nullopt;
  auto value = Animatable::presentationValue(key);
  if (!value) return std::nullopt;
  // "No colour" animates as a clear colour; where a clear colour shows over no colour, keep it absent.
  if (auto* colour = std::get_if<Color>(&*value); colour && *colour == Color::clear()) {
    auto model = layer_.valueForKey(key);
    auto* modelColour = model ? std::get_if<std::optional<Color>>(&*model) : nullptr;
    if (modelColour && !*modelColour) return model;
  }
  return toLayerValue(*value);
}

void LayerAnimations::layerChanged(Layer& layer, std::string_view key, const LayerValue& oldValue) {
  auto* animations = existing(layer);
  if (animations) animations->modelDidChange();
  // Most changes ask for nothing: spare free-standing layers without animations the bookkeeping,
  // and the value its conversion (a path or an image copied).
  auto& contexts = view_animation_internal::contexts();
  if (contexts.empty() && (layer.view() || Transaction::disableActions())) return;
  if (!contexts.empty() && contexts.back().kind == view_animation_internal::Context::Kind::Disabled) return;
  auto oldModel = toAnimatable(oldValue);
  if (!oldModel) return;

  AnimatableValue oldPresentation = *oldModel;
  if (animations && animations->hasAnimations()) {
    animations->modelOverride_.emplace(std::string(key), *oldModel);
    animations->modelDidChange();
    if (auto shown = animations->Animatable::presentationValue(key)) oldPresentation = *shown;
    animations->modelOverride_.reset();
    animations->modelDidChange();
  }
  of(layer).runActionForChange(key, *oldModel, oldPresentation);
}

}  // namespace platform::ui
