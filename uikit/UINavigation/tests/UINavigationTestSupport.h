// Helpers of the older navigation tests: a fixture on a phone in portrait with a manual animation
// clock (the interface is reset afterwards), and a view that fits itself to one size.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/view/view.h"
#include "platform/ui/window/interface.h"
#include "uikit/Core/tests/KitTestSupport.h"

namespace uinavigation_test {

class PhoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit_test::clock().useManualTime(1000);
    interface().setIdiom(platform::ui::UserInterfaceIdiom::Phone);
    interface().setStatusBarOrientation(platform::ui::InterfaceOrientation::Portrait);
  }
  void TearDown() override {
    kit_test::wait(1);
    kit_test::clock().useRealTime();
    interface().reset();
  }
  static platform::ui::Interface& interface() { return platform::ui::Interface::shared(); }
};

// A view that fits itself to one size whatever it is offered.
class FixedSizeView : public platform::ui::View {
 public:
  explicit FixedSizeView(platform::ui::Size size) : View(platform::ui::Rect{{0, 0}, size}), size_(size) {}
  platform::ui::Size sizeThatFits(platform::ui::Size) const override { return size_; }

 private:
  platform::ui::Size size_;
};

}  // namespace uinavigation_test
