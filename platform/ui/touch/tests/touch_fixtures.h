// What the touch, gesture and control tests share: a visible window on a clock the test moves by
// hand, views that log the touches they get, and a recogniser target that logs states.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/gesture/gesture_recognizer.h"
#include "platform/ui/touch/touch_injection.h"
#include "platform/ui/window/window.h"

namespace platform::ui::testing {

// Logs "began", "moved", "ended", "cancelled" with the first touch's location in its own space.
class LoggingView : public View {
 public:
  using View::View;
  void touchesBegan(const TouchSet& t, const Event& e) override { note("began", t, e); }
  void touchesMoved(const TouchSet& t, const Event& e) override { note("moved", t, e); }
  void touchesEnded(const TouchSet& t, const Event& e) override { note("ended", t, e); }
  void touchesCancelled(const TouchSet& t, const Event& e) override { note("cancelled", t, e); }

  std::vector<std::string> log;
  std::vector<Point> locations;
  std::vector<double> timestamps;
  std::vector<std::size_t> counts;

 private:
  void note(const char* what, const TouchSet& touches, const Event& event) {
    log.push_back(what);
    locations.push_back(touches.front()->locationInView(this));
    timestamps.push_back(event.timestamp());
    counts.push_back(touches.size());
  }
};

inline const char* stateName(GestureRecognizerState state) {
  static const char* names[] = {"possible", "began", "changed", "ended", "cancelled", "failed"};
  return names[static_cast<int>(state)];
}

// Records the state at every action of the recognisers it is a target of.
struct StateLog {
  std::vector<std::string> states;
  template <class R>
  void attach(const std::shared_ptr<R>& recognizer, const std::shared_ptr<void>& owner) {
    recognizer->addTarget(owner, [this](GestureRecognizer& r) { states.push_back(stateName(r.state())); });
  }
};

class TouchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock().useManualTime(1000);
    start_ = clock().now();
    window = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    cancelAllTouches();
    clock().useRealTime();
  }

  static AnimationClock& clock() { return AnimationClock::shared(); }
  // A time `seconds` after the test started.
  double at(double seconds) const { return start_ + seconds; }
  void inject(const TouchSequence& sequence) { injectTouches(*window, sequence); }
  void tap(Point p, double time) { inject(TouchSequence::tap(p, at(time))); }
  void drag(Point from, Point to, double time, double duration, int steps = 10, double hold = 0) {
    inject(TouchSequence::drag(from, to, at(time), duration, steps, hold));
  }

  std::shared_ptr<Window> window;
  // Keeps recogniser targets alive for the test.
  std::shared_ptr<int> owner = std::make_shared<int>(0);

 private:
  double start_ = 0;
};

}  // namespace platform::ui::testing
