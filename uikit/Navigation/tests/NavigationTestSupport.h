// What the navigation tests share: the kit's resources as the main bundle, the animation clock under
// the test's hand, and small views and images of known sizes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/base/image.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/image/ui_image.h"
#include "platform/ui/view/view.h"
#include "uikit/Core/tests/KitTestSupport.h"

namespace navigation_test {

inline platform::ui::AnimationClock& animationClock() { return platform::ui::AnimationClock::shared(); }

// The animation clock in manual time for the test's length.
class ManualClockTest : public ::testing::Test {
 protected:
  void SetUp() override { animationClock().useManualTime(1000); }
  void TearDown() override {
    animationClock().advance(0);
    animationClock().useRealTime();
    platform::ui::LayerAnimations::uninstallChangeHook();
  }
};

// A view that fits itself to one size whatever it is offered.
class FixedSizeView : public platform::ui::View {
 public:
  explicit FixedSizeView(platform::ui::Size size) : size_(size) {}
  platform::ui::Size sizeThatFits(platform::ui::Size) const override { return size_; }

 private:
  platform::ui::Size size_;
};

inline std::shared_ptr<platform::ui::View> fixedSizeView(double width, double height) {
  return std::make_shared<FixedSizeView>(platform::ui::Size{width, height});
}

// An opaque image of that many points at scale 1.
inline platform::ui::UiImage imageOfSize(int width, int height) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 255);
  auto bitmap = platform::Image::fromPremultipliedRGBA({width, height}, std::move(pixels)).value();
  return platform::ui::UiImage(std::make_shared<const platform::Image>(std::move(bitmap)));
}

}  // namespace navigation_test
