// Content offsets for benchmarks of views that follow a scroll view: a steady scroll down and back,
// then a slow drag with a finger's tremor; and feeding them to a scroll view with the animation
// clock moving as a screen refreshes. Ours and the peer run alternately in rounds; the program
// prints the median of the per-round ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/scroll/scroll_view.h"

// `count` offsets from `top`: a quarter steady down at 0.8 points a sample and a quarter back, then
// half drifting down from `top` + 52 at 0.1 points a sample with a tremor of up to `tremor` points.
inline std::vector<double> scrollFeedOffsets(int count, double top, double tremor, unsigned seed) {
  std::vector<double> offsets;
  offsets.reserve(count);
  for (int i = 0; i < count / 4; ++i) offsets.push_back(top + i * 0.8);  // steady down
  for (int i = count / 4; i > 0; --i) offsets.push_back(top + i * 0.8);  // and back up
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> jitter(-tremor, tremor);  // a finger's tremor between samples
  for (int i = 0; i < count / 2; ++i) offsets.push_back(top + 52 + i * 0.1 + jitter(random));
  return offsets;
}

// Sets each offset; a frame every few offsets, as a finger moves faster than the screen refreshes.
inline void feedScrollOffsets(platform::ui::ScrollView& scrollView, const std::vector<double>& offsets) {
  auto& clock = platform::ui::AnimationClock::shared();
  int step = 0;
  for (double y : offsets) {
    scrollView.setContentOffset({0, y});
    if (++step % 4 == 0) clock.advance(1.0 / 60);
  }
}

// Runs `ours` and `peer` alternately for five rounds of at least 0.2 s each and prints
// "ratio: <what> <median of ours / peer>".
template <class Ours, class Peer>
void runScrollFeedRounds(const char* what, const char* oursName, Ours ours, const char* peerName, Peer peer) {
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    benchmark::RegisterBenchmark(roundName(round, oursName).c_str(), ours)->Unit(benchmark::kMillisecond)->MinTime(0.2);
    benchmark::RegisterBenchmark(roundName(round, peerName).c_str(), peer)->Unit(benchmark::kMillisecond)->MinTime(0.2);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::vector<std::pair<std::string, std::string>> rounds;
  for (const auto& [a, b] : roundPairs(kRounds, oursName, peerName))
    rounds.emplace_back(a + "/min_time:0.200", b + "/min_time:0.200");
  reporter.printMedianRatio(what, rounds);
}
