// A flexible header tracking a scroll view: 10 000 content offsets (half a steady scroll down and
// back, half a slow drag with a finger's tremor of up to 2 points) set on the scroll view,
// whose delegate, the header's controller, hands each to the header; against the same offsets set on
// the same scroll view with no delegate, so that nothing tracks it.
//
// Prints "ratio: flexible-header-track <tracked / untracked>", the median of alternating rounds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "bench/ratio_reporter.h"
#include "components/FlexibleHeader/PVXFlexibleHeaderViewController.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/scroll/scroll_view.h"

namespace {

using platform::ui::Rect;
using platform::ui::ScrollView;

constexpr int kOffsets = 10000;

std::vector<double> contentOffsets() {
  std::vector<double> offsets;
  offsets.reserve(kOffsets);
  for (int i = 0; i < kOffsets / 4; ++i) offsets.push_back(-152 + i * 0.8);  // steady down
  for (int i = kOffsets / 4; i > 0; --i) offsets.push_back(-152 + i * 0.8);  // and back up
  std::mt19937 random(55);
  std::uniform_real_distribution<double> jitter(-2, 2);  // a finger's tremor between samples
  for (int i = 0; i < kOffsets / 2; ++i) offsets.push_back(-100 + i * 0.1 + jitter(random));
  return offsets;
}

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
  std::vector<double> offsets = contentOffsets();
};

Stage& stage() {
  static Stage shared;
  return shared;
}

void feed(ScrollView& scrollView, const std::vector<double>& offsets) {
  auto& clock = platform::ui::AnimationClock::shared();
  int step = 0;
  for (double y : offsets) {
    scrollView.setContentOffset({0, y});
    // A frame every few offsets, as a finger moves faster than the screen refreshes.
    if (++step % 4 == 0) clock.advance(1.0 / 60);
  }
}

void tracked(benchmark::State& state) {
  stage().list->setDelegate(stage().controller);
  for (auto _ : state) feed(*stage().list, stage().offsets);
}

void untracked(benchmark::State& state) {
  stage().list->setDelegate({});
  for (auto _ : state) feed(*stage().list, stage().offsets);
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("VELL_MAIN_BUNDLE", VELL_KIT_BENCH_BUNDLE, 1);
  benchmark::Initialize(&argc, argv);
  platform::ui::AnimationClock::shared().useManualTime(1000);
  stage();  // made outside the timing
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    benchmark::RegisterBenchmark(roundName(round, "tracked").c_str(), tracked)->Unit(benchmark::kMillisecond)->MinTime(0.2);
    benchmark::RegisterBenchmark(roundName(round, "untracked").c_str(), untracked)->Unit(benchmark::kMillisecond)->MinTime(0.2);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::vector<std::pair<std::string, std::string>> rounds;
  for (const auto& [ours, peer] : roundPairs(kRounds, "tracked", "untracked"))
    rounds.emplace_back(ours + "/min_time:0.200", peer + "/min_time:0.200");
  reporter.printMedianRatio("flexible-header-track", rounds);
  benchmark::Shutdown();
  return 0;
}
