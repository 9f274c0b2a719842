// The older navigation container pushing 1 000 screens and 100 screens, each push made while the
// previous one still animates, so that every transition waits in the running one's chain; then the
// animation clock runs the chain to its end. Chaining and running stay linear: 1 000 over 100
// gives about 10 (the target is at most 12).
//
// Prints "ratio: older-nav-chain-1000-vs-100 <time for 1 000 / time for 100>", the median of
// alternating rounds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/controller/view_controller.h"
#include "uikit/UINavigation/ZANUINavigationController.h"

namespace {

void turn() { platform::RunLoop::main()->runInMode(platform::kRunLoopDefaultMode, 0); }

void chainedPushes(benchmark::State& state, int screens) {
  auto& clock = platform::ui::AnimationClock::shared();
  for (auto _ : state) {
    auto nav = ZANUINavigationController::make(std::make_shared<platform::ui::ViewController>());
    nav->loadViewIfNeeded();
    for (int i = 0; i < screens; ++i) nav->pushViewController(std::make_shared<platform::ui::ViewController>(), true);
    // Each step ends the running transition, which starts the next one of the chain.
    for (int i = 0; i <= screens && nav->activeTransition(); ++i) {
      clock.advance(0.45);
      turn();
    }
    if (nav->activeTransition() || nav->stateStack().size() != static_cast<std::size_t>(screens) + 1)
      state.SkipWithError("the chain did not run to its end");
    benchmark::DoNotOptimize(nav->topController());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The kit's resources and the older navigation bundle drawn into the bundle beside the program.
  ::setenv("VELL_MAIN_BUNDLE", VELL_KIT_BENCH_BUNDLE, 1);
  benchmark::Initialize(&argc, argv);
  platform::ui::AnimationClock::shared().useManualTime(1000);
  const auto rounds = registerAlternatingRounds("older-nav-chain", chainedPushes, 100, 1000, 5);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printMedianRatio("older-nav-chain-1000-vs-100", rounds);
  benchmark::Shutdown();
  return 0;
}
