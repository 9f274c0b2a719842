// Where each finger came down, for recognisers that fail once a finger strays too far from it
// (taps, long presses).
//
// Main thread only. Holds touches by address only; the owner clears it when it resets.
#pragma once

#include <cmath>
#include <vector>

#include "platform/ui/touch/touch.h"

namespace platform::ui {

class TouchStarts {
 public:
  // Remembers where each of `touches` is now (window coordinates).
  void record(const TouchSet& touches) {
    for (const auto& touch : touches) starts_.push_back({touch.get(), touch->locationInView(nullptr)});
  }
  // Whether any of `touches` is more than `distance` points from where it came down.
  bool movedBeyond(const TouchSet& touches, double distance) const {
    for (const auto& touch : touches)
      for (const auto& start : starts_) {
        if (start.touch != touch.get()) continue;
        Point p = touch->locationInView(nullptr);
        if (std::hypot(p.x - start.location.x, p.y - start.location.y) > distance) return true;
      }
    return false;
  }
  bool empty() const { return starts_.empty(); }
  void clear() { starts_.clear(); }

 private:
  struct Start {
    const Touch* touch;
    Point location;
  };
  std::vector<Start> starts_;
};

}  // namespace platform::ui
