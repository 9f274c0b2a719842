// Content offsets for benchmarks of views that follow a scroll view: a steady scroll down and back,
// then a slow drag with a finger's tremor; and feeding them to a scroll view with the animation
// clock moving as a screen refreshes.
#pragma once

#include <random>
#include <vector>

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
