// Separable resampling of premultiplied RGBA8. Each output pixel is a weighted sum of source pixels:
// on an axis that shrinks, the weights are the parts of each source pixel that the output pixel's
// area covers (an exact area average); on an axis that grows or keeps its size, the two nearest
// source pixels are blended linearly. Premultiplied colours blend without dark fringes.
#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

#include "platform/base/internal/image_codecs.h"

namespace platform::image_detail {
namespace {

struct Taps {
  int first = 0;
  std::vector<float> weights;  // for source pixels first, first + 1, ...
};

std::vector<Taps> axisTaps(int from, int to) {
  std::vector<Taps> taps(static_cast<std::size_t>(to));
  const double ratio = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    Taps& tap = taps[static_cast<std::size_t>(i)];
    if (ratio > 1) {
      double low = i * ratio, high = std::min((i + 1) * ratio, static_cast<double>(from));
      tap.first = std::clamp(static_cast<int>(std::floor(low)), 0, from - 1);
      int last = std::clamp(static_cast<int>(std::ceil(high)) - 1, tap.first, from - 1);
      for (int j = tap.first; j <= last; ++j) {
        double overlap = std::min<double>(j + 1, high) - std::max<double>(j, low);
        tap.weights.push_back(static_cast<float>(std::max(overlap, 0.0)));
      }
    } else {
      double centre = (i + 0.5) * ratio - 0.5;
      int left = static_cast<int>(std::floor(centre));
      double t = centre - left;
      if (left < 0) left = 0, t = 0;
      if (left >= from - 1) left = from - 1, t = 0;
      tap.first = left;
      tap.weights.push_back(static_cast<float>(1 - t));
      if (t > 0) tap.weights.push_back(static_cast<float>(t));
    }
    float sum = 0;
    for (float w : tap.weights) sum += w;
    for (float& w : tap.weights) w /= sum;
  }
  return taps;
}

// One source row resampled horizontally, as floats.
std::vector<float> horizontal(const std::uint8_t* row, const std::vector<Taps>& taps) {
  std::vector<float> out(taps.size() * 4, 0.0f);
  for (std::size_t x = 0; x < taps.size(); ++x) {
    const Taps& tap = taps[x];
    float* o = &out[x * 4];
    for (std::size_t k = 0; k < tap.weights.size(); ++k) {
      const std::uint8_t* p = row + (static_cast<std::size_t>(tap.first) + k) * 4;
      float w = tap.weights[k];
      o[0] += w * p[0], o[1] += w * p[1], o[2] += w * p[2], o[3] += w * p[3];
    }
  }
  return out;
}

std::uint8_t toByte(float value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

std::vector<std::uint8_t> resample(const std::vector<std::uint8_t>& rgba, PixelSize from, PixelSize to) {
  const auto columns = axisTaps(from.width, to.width);
  const auto rows = axisTaps(from.height, to.height);
  const std::size_t sourceStride = static_cast<std::size_t>(from.width) * 4;
  const std::size_t stride = static_cast<std::size_t>(to.width) * 4;
  std::vector<std::uint8_t> out(stride * static_cast<std::size_t>(to.height));

  // Source rows already resampled horizontally; output rows need non-decreasing source rows, so
  // rows before the current first tap are dropped and each source row is resampled once.
  std::deque<std::pair<int, std::vector<float>>> cache;
  std::vector<float> sum(stride);
  for (int y = 0; y < to.height; ++y) {
    const Taps& tap = rows[static_cast<std::size_t>(y)];
    while (!cache.empty() && cache.front().first < tap.first) cache.pop_front();
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (std::size_t k = 0; k < tap.weights.size(); ++k) {
      int sourceRow = tap.first + static_cast<int>(k);
      auto it = std::find_if(cache.begin(), cache.end(), [&](const auto& entry) { return entry.first == sourceRow; });
      if (it == cache.end()) {
        cache.emplace_back(sourceRow, horizontal(&rgba[static_cast<std::size_t>(sourceRow) * sourceStride], columns));
        it = std::prev(cache.end());
      }
      float w = tap.weights[k];
      for (std::size_t i = 0; i < stride; ++i) sum[i] += w * it->second[i];
    }
    std::uint8_t* o = &out[static_cast<std::size_t>(y) * stride];
    for (std::size_t i = 0; i < stride; i += 4) {
      std::uint8_t alpha = toByte(sum[i + 3]);
      // Rounding must not leave a colour above its alpha.
      o[i] = std::min(toByte(sum[i]), alpha);
      o[i + 1] = std::min(toByte(sum[i + 1]), alpha);
      o[i + 2] = std::min(toByte(sum[i + 2]), alpha);
      o[i + 3] = alpha;
    }
  }
  return out;
}

}  // namespace platform::image_detail
