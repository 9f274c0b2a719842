// Helpers of the flexible header's tests: the animation clock by hand, the process clock at a
// chosen second of the minute, and the interface and status bar back to their defaults.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "components/FlexibleHeader/PVXFlexibleHeaderView.h"
#include "platform/base/date.h"
#include "platform/ui/scroll/scroll_view.h"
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

// A header over a tall scroll view in a 375 × 667 stage, the scroll view's events handed to the
// header as its controller would.
struct Stage : platform::ui::ScrollViewDelegate {
  std::shared_ptr<platform::ui::View> view = std::make_shared<platform::ui::View>(platform::ui::Rect{0, 0, 375, 667});
  std::shared_ptr<platform::ui::ScrollView> list =
      std::make_shared<platform::ui::ScrollView>(platform::ui::Rect{0, 0, 375, 667});
  std::shared_ptr<PVXFlexibleHeaderView> header =
      PVXFlexibleHeaderView::make(platform::ui::Rect{0, 0, 375, 76});

  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override {
    if (&scrollView == header->trackingScrollView().get()) header->trackingScrollViewDidScroll();
  }
};

// Makes a stage whose scroll view is tracked and rests at its top.
inline std::shared_ptr<Stage> trackedStage(double contentHeight = 5000) {
  auto stage = std::make_shared<Stage>();
  stage->list->setContentSize({375, contentHeight});
  stage->list->setDelegate(stage);
  stage->view->addSubview(stage->list);
  stage->view->addSubview(stage->header);
  stage->header->setTrackingScrollView(stage->list);
  stage->list->setContentOffset({0, -stage->list->contentInset().top});
  return stage;
}

}  // namespace flexible_header_test

// What the tests read of the header beyond its interface.
class PVXFlexibleHeaderViewTestAccess {
 public:
  static double accumulator(const PVXFlexibleHeaderView& header) { return header.shiftAccumulator_; }
  static double accumulatorMax(const PVXFlexibleHeaderView& header) { return header.fhv_accumulatorMax(); }
  static bool isSettling(const PVXFlexibleHeaderView& header) { return header.shiftAccumulatorDisplayLink_ != nullptr; }
  static const PVXStatusBarShifter& shifter(const PVXFlexibleHeaderView& header) { return *header.statusBarShifter_; }
};
