// The engine behind the clock: the layers with running animations, and the events (animation starts
// and stops, transaction completions) delivered at the next frame.
#pragma once

#include <functional>
#include <vector>

namespace platform::ui {

class Animatable;
class AnimationClock;

class AnimationEngine {
 public:
  explicit AnimationEngine(AnimationClock& clock) : clock_(clock) {}

  void activate(Animatable& layer);
  void deactivate(Animatable& layer);
  // Runs `event` at the next frame, after the presentation is updated.
  void post(std::function<void()> event);
  // A frame: commits the implicit transaction, updates every running layer, delivers the events.
  void frame(double now);
  bool hasWork() const { return !active_.empty() || !events_.empty(); }

 private:
  AnimationClock& clock_;
  std::vector<Animatable*> active_;
  std::vector<std::function<void()>> events_;
};

}  // namespace platform::ui
