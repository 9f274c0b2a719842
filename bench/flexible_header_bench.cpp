// A flexible header tracking a scroll view: 10 000 content offsets (half a steady scroll down and
// back, half a slow drag with a finger's tremor of up to 2 points) set on the scroll view,
// whose delegate, the header's controller, hands each to the header; against the same offsets set on
// the same scroll view with no delegate, so that nothing tracks it.
//
// Prints "ratio: flexible-header-track <tracked / untracked>", the median of alternating rounds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/scroll_feed.h"
#include "components/FlexibleHeader/PVXFlexibleHeaderViewController.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/scroll/scroll_view.h"

namespace {

using platform::ui::Rect;
using platform::ui::ScrollView;

constexpr int kOffsets = 10000;

struct Stage {
  Stage() {
    list->setContentSize({375, 20000});
    // A screen: the header over its scroll view in one view.
    screen->addSubview(list);
    screen->addSubview(controller->headerView());
    auto header = controller->headerView();
    header->setFrame(Rect{0, 0, 375, 152});
    header->setMaximumHeight(152);
    header->setShiftBehavior(ZANFlexibleHeaderShiftBehaviorEnabledWithStatusBar);
    header->setTrackingScrollView(list);
  }
  std::shared_ptr<PVXFlexibleHeaderViewController> controller = std::make_shared<PVXFlexibleHeaderViewController>();
  std::shared_ptr<ScrollView> list = std::make_shared<ScrollView>(Rect{0, 0, 375, 667});
  std::shared_ptr<platform::ui::View> screen = std::make_shared<platform::ui::View>(Rect{0, 0, 375, 667});
  std::vector<double> offsets = scrollFeedOffsets(kOffsets, -152, 2, 55);
};

Stage& stage() {
  static Stage shared;
  return shared;
}

void tracked(benchmark::State& state) {
  stage().list->setDelegate(stage().controller);
  for (auto _ : state) feedScrollOffsets(*stage().list, stage().offsets);
}

void untracked(benchmark::State& state) {
  stage().list->setDelegate({});
  for (auto _ : state) feedScrollOffsets(*stage().list, stage().offsets);
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("VELL_MAIN_BUNDLE", VELL_KIT_BENCH_BUNDLE, 1);
  benchmark::Initialize(&argc, argv);
  platform::ui::AnimationClock::shared().useManualTime(1000);
  stage();  // made outside the timing
  runAlternatingRoundsAndPrintRatio("flexible-header-track", "tracked", tracked, "untracked", untracked);
  benchmark::Shutdown();
  return 0;
}
