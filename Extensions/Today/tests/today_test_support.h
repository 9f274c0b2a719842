// Shared pieces of the widget's tests: the widget's bundle as the main bundle, the screen size, a
// manual animation clock, and taps delivered through a window.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/touch/touch_injection.h"
#include "platform/ui/view/view.h"
#include "platform/ui/window/window.h"

namespace today_test {

// Sets (or unsets) an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~ScopedEnv() { set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  void set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Taps the middle of `view`, which must be in a visible window.
inline void tap(const platform::ui::View& view) {
  auto window = view.window();
  ASSERT_TRUE(window);
  const auto bounds = view.bounds();
  const auto point = view.convertPoint({bounds.midX(), bounds.midY()}, window.get());
  const double now = platform::ui::AnimationClock::shared().now();
  platform::ui::injectTouches(*window, platform::ui::TouchSequence::tap(point, now + 0.1));
}

// The widget's own bundle, a 375 x 667 screen and manual animation time.
class WidgetUiTest : public ::testing::Test {
 protected:
  WidgetUiTest() : bundle_("VELL_MAIN_BUNDLE", VELL_PEEKLET_BUNDLE), screen_("VELL_SCREEN_SIZE", "375x667") {
    platform::ui::AnimationClock::shared().useManualTime(1000);
  }

  // A visible window of the screen's size holding `view` at (0, 0) with its size.
  static std::shared_ptr<platform::ui::Window> windowWith(const std::shared_ptr<platform::ui::View>& view) {
    auto window = std::make_shared<platform::ui::Window>(platform::ui::Rect{0, 0, 375, 667});
    window->addSubview(view);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    return window;
  }

  ScopedEnv bundle_;
  ScopedEnv screen_;
};

}  // namespace today_test
