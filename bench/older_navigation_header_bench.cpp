// The older navigation header setting 1 000 titles, one after another, each followed by the
// header's layout pass, with two bar buttons on each side (an image and a text button per side),
// against fitting the same titles to the same width with the text measurer alone (one shrink to
// fit per title, as the header's title layout does).
//
// Prints "ratio: older-header-title <header / measuring>", the median of alternating rounds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/text/text_measure.h"
#include "uikit/UINavigation/ZANResourcesUINavigation.h"
#include "uikit/UINavigation/ZANUINavigationHeaderView.h"

namespace {

constexpr int kTitles = 1000;
constexpr double kWidth = 375;

const std::vector<std::string>& titles() {
  static const std::vector<std::string> shared = [] {
    const char* words[] = {"Shared", "notes", "Groceries", "for the week", "Trip", "ideas", "Meeting", "minutes"};
    std::vector<std::string> made;
    for (int i = 0; i < kTitles; ++i)
      made.push_back(std::string(words[i % 8]) + " " + words[(i / 8) % 8] + " " + std::to_string(i));
    return made;
  }();
  return shared;
}

std::shared_ptr<ZANUINavigationHeaderView>& header() {
  static std::shared_ptr<ZANUINavigationHeaderView> shared = [] {
    const auto& resources = *ZANResources::sharedInstance();
    auto made = ZANUINavigationHeaderView::make(platform::ui::Rect{0, 0, kWidth, 80});
    made->setStatusBarOffset(20);
    auto arrow = uinavigationImageForNavigationBarBackButtonWithState(resources, 0);
    using platform::ui::BarButtonItem;
    using platform::ui::BarButtonItemStyle;
    made->setLeftBarButtonItems({BarButtonItem::withImage(arrow, BarButtonItemStyle::Plain),
                                 BarButtonItem::withTitle("Edit", BarButtonItemStyle::Plain)},
                                false);
    made->setRightBarButtonItems({BarButtonItem::withImage(arrow, BarButtonItemStyle::Plain),
                                  BarButtonItem::withTitle("Save", BarButtonItemStyle::Plain)},
                                 false);
    made->layoutIfNeeded();
    return made;
  }();
  return shared;
}

void headerTitles(benchmark::State& state) {
  auto& h = header();
  for (auto _ : state) {
    for (const auto& title : titles()) {
      h->viewControllerDidUpdateTitle(title, std::nullopt);
      h->layoutIfNeeded();
      benchmark::DoNotOptimize(h->titleLabel()->frame());
    }
  }
}

void measureTitles(benchmark::State& state) {
  auto& h = header();
  const auto font = h->titleFont();
  // The same width the header fits its titles to: between the buttons, less the allowance.
  const double width = h->rightContentEdge() - h->leftContentEdge() - 20;
  for (auto _ : state) {
    for (const auto& title : titles())
      benchmark::DoNotOptimize(platform::ui::shrinkToFit(title, font, width, 16 / font.pointSize()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The kit's resources and the older navigation bundle drawn into the bundle beside the program.
  ::setenv("VELL_MAIN_BUNDLE", VELL_KIT_BENCH_BUNDLE, 1);
  benchmark::Initialize(&argc, argv);
  platform::ui::AnimationClock::shared().useManualTime(1000);
  header();  // made outside the timing
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    benchmark::RegisterBenchmark(roundName(round, "header").c_str(), headerTitles)->Unit(benchmark::kMillisecond)->MinTime(0.2);
    benchmark::RegisterBenchmark(roundName(round, "measure").c_str(), measureTitles)->Unit(benchmark::kMillisecond)->MinTime(0.2);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::vector<std::pair<std::string, std::string>> rounds;
  for (const auto& [ours, peer] : roundPairs(kRounds, "header", "measure"))
    rounds.emplace_back(ours + "/min_time:0.200", peer + "/min_time:0.200");
  reporter.printMedianRatio("older-header-title", rounds);
  benchmark::Shutdown();
  return 0;
}
