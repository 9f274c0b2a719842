// Building and laying out a dialog card with 50 actions against one with 10: the card with a title
// and a subtitle, every action added, measured and laid out as a host does. The work per action
// must not grow with the number of actions (button sizes are measured once per change), so the
// ratio stays near 5.
//
// Prints "ratio: dialog-actions-50-vs-10 <time for 50 / time for 10>", the median of alternating
// rounds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/ratio_reporter.h"
#include "platform/ui/animation/animation_clock.h"
#include "uikit/Dialogs/ZANDialogView.h"

namespace {

void buildCard(int actions) {
  auto card = ZANDialogView::make();
  card->setActionLayoutStyle(ZANDialogActionLayoutStyleDialog);
  card->titleLabel()->setText("Move the note");
  card->subtitleLabel()->setText("Choose the notebook the note goes to.");
  for (int i = 0; i < actions; ++i)
    card->addTitle("Notebook " + std::to_string(i), ZANDialogActionStyleDefault, nullptr, [] {});
  const auto size = card->sizeThatFits({});
  card->setFrame({0, 0, size.width, size.height});
  card->layoutIfNeeded();
  benchmark::DoNotOptimize(card->scrollView()->contentSize());
}

void cards(benchmark::State& state, int actions) {
  for (auto _ : state) buildCard(actions);
}

}  // namespace

int main(int argc, char** argv) {
  // The kit's resources (the Solvane faces) drawn into the bundle beside the program.
  ::setenv("VELL_MAIN_BUNDLE", VELL_KIT_BENCH_BUNDLE, 1);
  benchmark::Initialize(&argc, argv);
  platform::ui::AnimationClock::shared().useManualTime(1000);
  const auto rounds = registerAlternatingRounds("dialog", cards, 10, 50);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printMedianRatio("dialog-actions-50-vs-10", rounds);
  benchmark::Shutdown();
  return 0;
}
