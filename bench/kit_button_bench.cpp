// Making and laying out 1 000 kit buttons with titles (raised buttons: shadow layer, ink view,
// upper-cased title, colours from their group) against making and laying out 1 000 plain views,
// each with a label of the same text in the same font. The animations the buttons start (their
// shadows rising to elevation 2) run to their end outside the timing; setting them up is timed.
//
// Prints "ratio: button-layout <buttons / plain views>", the median of alternating rounds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/text/label.h"
#include "components/Typography/PVXTypography.h"
#include "uikit/Core/Buttons/KRVButton.h"

namespace {

using platform::ui::Label;
using platform::ui::Rect;
using platform::ui::View;

constexpr int kCount = 1000;

const std::vector<std::string>& titles() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    const char* words[] = {"Save", "View", "Open note", "Create list", "Add photo", "Record audio", "Cancel", "Done"};
    for (int i = 0; i < kCount; ++i) t.push_back(std::string(words[i % 8]) + " " + std::to_string(i));
    return t;
  }();
  return texts;
}

// Runs what the side started (the shadows' elevation animations) to its end, outside the timing:
// running animations is drawing work, not making and laying out.
void settle() { platform::ui::AnimationClock::shared().advance(1); }

// Ten columns of buttons in a container, each sized to fit its title.
void buttons(benchmark::State& state) {
  for (auto _ : state) {
    auto root = std::make_shared<View>(Rect{0, 0, 2000, 4000});
    for (int i = 0; i < kCount; ++i) {
      auto button = KRVButton::raisedButton();
      button->setTitle(titles()[i], platform::ui::kControlStateNormal);
      button->sizeToFit();
      button->setFrame({(i % 10) * 200.0, (i / 10) * 40.0, button->bounds().size.width, 36});
      root->addSubview(button);
    }
    root->layoutIfNeeded();
    benchmark::DoNotOptimize(root->subviews().back()->frame());
    state.PauseTiming();
    settle();
    state.ResumeTiming();
  }
}

void plainViews(benchmark::State& state) {
  const auto font = PVXTypography::buttonFont();
  for (auto _ : state) {
    auto root = std::make_shared<View>(Rect{0, 0, 2000, 4000});
    for (int i = 0; i < kCount; ++i) {
      auto view = std::make_shared<View>();
      auto label = std::make_shared<Label>();
      label->setFont(font);
      label->setText(titles()[i]);
      label->sizeToFit();
      view->setFrame({(i % 10) * 200.0, (i / 10) * 40.0, label->bounds().size.width + 32, 36});
      label->setFrame({16, 8, label->bounds().size.width, 20});
      view->addSubview(label);
      root->addSubview(view);
    }
    root->layoutIfNeeded();
    benchmark::DoNotOptimize(root->subviews().back()->frame());
    state.PauseTiming();
    settle();
    state.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The kit's resources (the Solvane faces) drawn into the bundle beside the program.
  ::setenv("VELL_MAIN_BUNDLE", VELL_KIT_BENCH_BUNDLE, 1);
  benchmark::Initialize(&argc, argv);
  platform::ui::AnimationClock::shared().useManualTime(1000);
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    benchmark::RegisterBenchmark(roundName(round, "buttons").c_str(), buttons)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark(roundName(round, "views").c_str(), plainViews)->Unit(benchmark::kMillisecond)->Iterations(3);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::vector<std::pair<std::string, std::string>> rounds;
  for (const auto& [ours, peer] : roundPairs(kRounds, "buttons", "views"))
    rounds.emplace_back(ours + "/iterations:3", peer + "/iterations:3");
  reporter.printMedianRatio("button-layout", rounds);
  benchmark::Shutdown();
  return 0;
}
