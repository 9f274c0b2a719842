// Separable resampling of premultiplied RGBA8. Each output pixel is a weighted sum of source pixels:
// on an axis that shrinks, the weights are the parts of each source pixel that the output pixel's
// area covers (an exact area average); on an axis that grows or keeps its size, the two nearest
// source pixels are blended linearly. Premultiplied colours blend without dark fringes.
#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <utility>

#include "platform/base/assert.h"
#include "platform/base/image_rows.h"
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
}  // namespace platform::image_detail

namespace platform {

using image_detail::Taps;

// Source rows already resampled horizontally; output rows need non-decreasing source rows, so
// rows before the current output row's first tap are dropped and each source row is resampled
// once, when it is pushed.
struct ImageRowResampler::State {
  PixelSize from, to;
  std::vector<Taps> columns, rows;
  int pushed = 0;
  int nextOutput = 0;
  std::deque<std::pair<int, std::vector<float>>> cache;
  std::vector<float> sum;
  std::vector<std::uint8_t> out;
};

ImageRowResampler::ImageRowResampler(PixelSize from, PixelSize to) : state_(std::make_unique<State>()) {
  PLATFORM_ASSERT(from.width > 0 && from.height > 0 && to.width > 0 && to.height > 0,
                  "A resampler needs positive sizes.");
  state_->from = from;
  state_->to = to;
  state_->columns = image_detail::axisTaps(from.width, to.width);
  state_->rows = image_detail::axisTaps(from.height, to.height);
  state_->sum.resize(static_cast<std::size_t>(to.width) * 4);
  state_->out.resize(static_cast<std::size_t>(to.width) * 4);
}

ImageRowResampler::ImageRowResampler(ImageRowResampler&&) noexcept = default;
ImageRowResampler& ImageRowResampler::operator=(ImageRowResampler&&) noexcept = default;
ImageRowResampler::~ImageRowResampler() = default;

void ImageRowResampler::pushRow(std::span<const std::uint8_t> row) {
  State& s = *state_;
  PLATFORM_ASSERT(s.pushed < s.from.height, "Every source row was pushed already.");
  PLATFORM_ASSERT(row.size() >= static_cast<std::size_t>(s.from.width) * 4, "The source row is too short.");
  s.cache.emplace_back(s.pushed++, image_detail::horizontal(row.data(), s.columns));
}

std::span<const std::uint8_t> ImageRowResampler::nextRow() {
  State& s = *state_;
  if (s.nextOutput >= s.to.height) return {};
  const Taps& tap = s.rows[static_cast<std::size_t>(s.nextOutput)];
  if (s.pushed < tap.first + static_cast<int>(tap.weights.size())) return {};
  while (!s.cache.empty() && s.cache.front().first < tap.first) s.cache.pop_front();
  std::fill(s.sum.begin(), s.sum.end(), 0.0f);
  const std::size_t stride = s.sum.size();
  for (std::size_t k = 0; k < tap.weights.size(); ++k) {
    // The cache starts at the tap's first row and holds every row pushed after it.
    const auto& source = s.cache[k].second;
    const float w = tap.weights[k];
    for (std::size_t i = 0; i < stride; ++i) s.sum[i] += w * source[i];
  }
  for (std::size_t i = 0; i < stride; i += 4) {
    std::uint8_t alpha = image_detail::toByte(s.sum[i + 3]);
    // Rounding must not leave a colour above its alpha.
    s.out[i] = std::min(image_detail::toByte(s.sum[i]), alpha);
    s.out[i + 1] = std::min(image_detail::toByte(s.sum[i + 1]), alpha);
    s.out[i + 2] = std::min(image_detail::toByte(s.sum[i + 2]), alpha);
    s.out[i + 3] = alpha;
  }
  ++s.nextOutput;
  return s.out;
}

namespace image_detail {

std::vector<std::uint8_t> resample(const std::vector<std::uint8_t>& rgba, PixelSize from, PixelSize to) {
  const std::size_t sourceStride = static_cast<std::size_t>(from.width) * 4;
  const std::size_t stride = static_cast<std::size_t>(to.width) * 4;
  std::vector<std::uint8_t> out(stride * static_cast<std::size_t>(to.height));
  ImageRowResampler resampler(from, to);
  std::size_t written = 0;
  for (int y = 0; y < from.height; ++y) {
    resampler.pushRow(std::span(&rgba[static_cast<std::size_t>(y) * sourceStride], sourceStride));
    for (auto row = resampler.nextRow(); !row.empty(); row = resampler.nextRow()) {
      std::copy(row.begin(), row.end(), out.begin() + static_cast<std::ptrdiff_t>(written));
      written += stride;
    }
  }
  return out;
}

}  // namespace image_detail
}  // namespace platform
