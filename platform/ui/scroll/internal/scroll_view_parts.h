// The scroll view's private parts: its key-value observable face and its decelerating axes.
//
// Main thread only, as the scroll view.
#pragma once

#include <string_view>
#include <utility>

#include "platform/ui/scroll/internal/scroll_physics.h"
#include "platform/ui/scroll/scroll_view.h"

namespace platform::ui {

// Declares the observable keys; reads and writes go to the scroll view while it lives.
class ScrollView::Observable : public ObservableObject {
 public:
  explicit Observable(ScrollView& view);
  template <class F>
  void announce(std::string_view key, F&& change) {
    changeProperty(key, std::forward<F>(change));
  }
  ScrollView* view_;  // cleared when the scroll view goes
};

struct ScrollView::Deceleration {
  detail::AxisMotion x = detail::AxisMotion::still(0);
  detail::AxisMotion y = detail::AxisMotion::still(0);
};

}  // namespace platform::ui
