// Key-frame view animations: the changes recorded per layer property become one key-frame animation
// each, holding its value between the parts of the duration its changes take.
#include <algorithm>
#include <map>

#include "platform/ui/animation/internal/view_animation_context.h"

namespace platform::ui::view_animation_internal {
namespace {

// Reads the three bits at 10 to 12: kCalculationModeCubic is 3 << 10, so the switch sees 3 and
// gives Cubic. Values 0 and 5 to 7 all give Linear.
CalculationMode modeOf(ViewAnimationOptions options) {
  switch ((options & view_animation_option::kCalculationModeMask) >> 10) {
    case 1: return CalculationMode::Discrete;
    case 2: return CalculationMode::Paced;
    case 3: return CalculationMode::Cubic;
    case 4: return CalculationMode::CubicPaced;
    default: return CalculationMode::Linear;
  }
}

}  // namespace

// Builds one key-frame animation per (layer, property) from the recorded changes. The animations
// are added in the order their properties were first changed, since `order` keeps that order and
// the map's own order does not.
void addKeyframeAnimations(const std::vector<KeyframeChange>& changes, const Context& context) {
  // Changes per (layer, property), in the order they were made.
  std::map<std::pair<Animatable*, std::string>, std::vector<const KeyframeChange*>> byProperty;
  std::vector<std::pair<Animatable*, std::string>> order;
  for (auto& change : changes) {
    auto key = std::make_pair(change.layer, change.property);
    auto& list = byProperty[key];
    if (list.empty()) order.push_back(key);
    list.push_back(&change);
  }
  for (auto& key : order) {
    auto list = byProperty[key];
    // Only the first change's lifetime is checked, as every change under a key names the same
    // layer; `key.first` is used below only when it is still alive.
    if (list.front()->layerLifetime.expired()) continue;
    // A stable sort keeps changes with equal starts in the order they were made, so the later one
    // supplies the later value.
    std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->start < b->start; });

    std::vector<AnimatableValue> values{list.front()->from};
    std::vector<double> times{0};
    std::vector<TimingFunction> timings;
    auto linear = TimingFunction::linear();
    for (auto* change : list) {
      // With A from 0.2 to 0.5 and B from 0.5 to 1, the times become {0, 0.2, 0.5, 1} and the
      // values become {from, from, A.to, B.to}. That gives one timing per segment, and the first
      // segment holds linearly.
      if (change->start > times.back()) {  // hold the value until this change begins
        values.push_back(values.back());
        times.push_back(change->start);
        timings.push_back(linear);
      }
      values.push_back(change->to);
      // A change that ends before an earlier one's end is moved to that end, which keeps the key
      // times from going backwards.
      times.push_back(std::max(change->end, times.back()));
      timings.push_back(change->timing.value_or(linear));
    }
    if (times.back() < 1) {
      values.push_back(values.back());
      times.push_back(1);
      timings.push_back(linear);
    }

    KeyframeAnimation animation(key.second);
    animation.setValues(std::move(values));
    animation.setKeyTimes(std::move(times));
    animation.setTimingFunctions(std::move(timings));
    animation.setCalculationMode(modeOf(context.options));
    animation.setDuration(context.duration);
    // The whole animation runs linearly, so the per-segment timings are the only curves.
    animation.setTimingFunction(TimingFunction::linear());
    // The model value is already the new one, so backwards fill shows the start value during the
    // delay.
    if (context.delay > 0) {
      animation.setBeginTime(key.first->currentTime() + context.delay);
      animation.setFillMode(FillMode::Backwards);
    }
    key.first->addAnimation(animation, key.second);
  }
}

}  // namespace platform::ui::view_animation_internal
