// Helpers of the flexible header's tests: the animation clock by hand, the process clock at a
// chosen second of the minute, and the interface and status bar back to their defaults.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/base/date.h"
#include "platform/ui/window/interface.h"
#include "platform/ui/window/status_bar.h"
#include "uikit/Core/tests/KitTestSupport.h"

namespace flexible_header_test {

// 2023-11-14 22:13:00 UTC: second 0 of a minute.
inline constexpr double kMinuteStart = 1699999980;

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit_test::clock().useManualTime(1000);
    platform::setCurrentClock(wallClock);
    setSecondOfMinute(0);
    platform::ui::Interface::shared().reset();
    platform::ui::StatusBar::shared().reset();
  }
  void TearDown() override {
    kit_test::wait(1);
    kit_test::clock().useRealTime();
    platform::setCurrentClock(nullptr);
    platform::ui::Interface::shared().reset();
    platform::ui::StatusBar::shared().reset();
  }
  void setSecondOfMinute(int second) {
    wallClock->set(platform::Date::fromSecondsSince1970(kMinuteStart + second));
  }

  std::shared_ptr<platform::ManualClock> wallClock = std::make_shared<platform::ManualClock>();
};

}  // namespace flexible_header_test
