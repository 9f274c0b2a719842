// One frame of 1 000 running layer animations (each a layer's ease-in-out opacity animation, on the
// layer's presentation through the animation engine) against evaluating the same 1 000 cubic
// Béziers at the same times in a plain loop, and prints the ratio of their times.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/ui/animation/animation.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/animation/timing_function.h"
#include "platform/ui/layer/layer.h"

namespace {

using namespace platform::ui;

constexpr int kAnimations = 1000;
constexpr double kDuration = 3600;  // long enough to run through any benchmark

// The animations start spread over their duration, so that the curves are evaluated all along
// their range, not only near their start.
double startFraction(int i) { return (i + 0.5) / kAnimations; }

void OursFrame(benchmark::State& state) {
  auto& clock = AnimationClock::shared();
  clock.useManualTime(1000);
  std::vector<std::shared_ptr<Layer>> layers;
  for (int i = 0; i < kAnimations; ++i) {
    auto layer = std::make_shared<Layer>();
    BasicAnimation fade("opacity");
    fade.setFromValue(0.0);
    fade.setToValue(1.0);
    fade.setDuration(kDuration);
    fade.setTimingFunction(TimingFunction::named(TimingFunction::Name::EaseInEaseOut));
    auto& animations = LayerAnimations::of(*layer);
    fade.setBeginTime(animations.currentTime() - startFraction(i) * kDuration);
    animations.addAnimation(fade, "fade");
    layers.push_back(std::move(layer));
  }
  for (auto _ : state) clock.advance(clock.frameInterval());
  // Read one back, so that a frame that computed nothing would show.
  benchmark::DoNotOptimize(layers.back()->presentationValue("opacity"));
  layers.clear();
  clock.advance(0);
}

void PlainBeziers(benchmark::State& state) {
  std::vector<TimingFunction> curves(kAnimations, TimingFunction::named(TimingFunction::Name::EaseInEaseOut));
  std::vector<double> values(kAnimations);
  double elapsed = 0;
  const double frame = 1.0 / 60;
  for (auto _ : state) {
    elapsed += frame;
    for (int i = 0; i < kAnimations; ++i) {
      double fraction = startFraction(i) + elapsed / kDuration;
      values[i] = 0.0 + (1.0 - 0.0) * curves[i].evaluate(fraction);
    }
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(OursFrame)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PlainBeziers)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.printRatio("ui-animation-frame", "OursFrame/repeats:5", "PlainBeziers/repeats:5");
  return 0;
}
