// The touch delivery: turns injected steps into touches and events, hit-tests new touches, hands
// them to the gesture arena and then to their views, holding back what recognisers delay.
//
// Main thread only; one dispatcher for the process.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "platform/ui/touch/event.h"
#include "platform/ui/touch/internal/scratch_vectors.h"
#include "platform/ui/touch/touch_injection.h"

namespace platform::ui {

class TouchDispatcher {
 public:
  static TouchDispatcher& shared();

  // One event: the steps (all at `time`) applied to the touches of `window`, then delivered.
  void dispatch(Window& window, std::span<const TouchStep> steps, double time);
  void cancelAll();

  // A recogniser took `touch`: its view gets touchesCancelled when it had the touch, and nothing
  // more.
  void cancelInView(const std::shared_ptr<Touch>& touch);
  // Delivers to the touch's view what waited and may go now.
  void flush(const std::shared_ptr<Touch>& touch);

 private:
  struct Live {
    std::shared_ptr<Touch> touch;
    int finger;
  };

  std::shared_ptr<Touch> begin(Window& window, const TouchStep& step, double time);
  bool refusedByExclusiveTouch(const View& view) const;
  int tapCountFor(const Window& window, Point location, double time) const;
  void deliverToView(const std::shared_ptr<Touch>& touch, const Touch::Pending& what);
  static void callView(View& view, TouchPhase phase, const TouchSet& touches, const Event& event);

  std::vector<Live> live_;
  Event event_;
  ScratchVectors<std::shared_ptr<Touch>> changedTouches_;
  struct LastTap {
    std::weak_ptr<View> window;
    Point location;
    double time = 0;
    int count = 0;
  } lastTap_;
};

}  // namespace platform::ui
