#include "platform/ui/animation/internal/animation_engine.h"

#include <algorithm>

#include "platform/ui/animation/animatable.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/animation/internal/transaction_group.h"

namespace platform::ui {

void AnimationEngine::activate(Animatable& layer) {
  active_.push_back(&layer);
  clock_.requestFrames();
}

void AnimationEngine::deactivate(Animatable& layer) { std::erase(active_, &layer); }

void AnimationEngine::post(std::function<void()> event) {
  events_.push_back(std::move(event));
  clock_.requestFrames();
}

void AnimationEngine::frame(double now) {
  transaction_internal::commitImplicit();
  // Layers neither come nor go while they update: update() runs no outside code but the layers'
  // own model getters.
  for (std::size_t i = 0; i < active_.size();) {
    Animatable* layer = active_[i];
    if (layer->update(now)) {
      ++i;
    } else {
      layer->active_ = false;
      active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // Events posted while these run (by the completions and delegates) wait for the next frame.
  auto events = std::move(events_);
  events_.clear();
  for (auto& event : events) event();
}

}  // namespace platform::ui
