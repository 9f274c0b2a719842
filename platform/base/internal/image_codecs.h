// The codecs behind Image (internal to the image files).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/base/error.h"
#include "platform/base/image.h"

namespace platform::image_detail {

// A decoded bitmap before it becomes an Image: premultiplied RGBA8.
struct DecodedPixels {
  PixelSize size;
  std::vector<std::uint8_t> pixels;
};

Error imageError(ImageErrorCode code, std::string description);

bool looksLikeJpeg(std::span<const std::uint8_t> data);
bool looksLikePng(std::span<const std::uint8_t> data);

Expected<DecodedPixels> decodeJpeg(std::span<const std::uint8_t> data, const ImageDecodeOptions& options);
Expected<DecodedPixels> decodePng(std::span<const std::uint8_t> data, const ImageDecodeOptions& options);

// `rgba` is premultiplied; the colours are written as they are (that is, over black).
Expected<Bytes> encodeJpeg(const std::vector<std::uint8_t>& rgba, PixelSize size, int quality);
Expected<Bytes> encodePng(const std::vector<std::uint8_t>& rgba, PixelSize size, bool opaque);

// Resamples premultiplied RGBA8: area average on a shrinking axis, bilinear on a growing one.
std::vector<std::uint8_t> resample(const std::vector<std::uint8_t>& rgba, PixelSize from, PixelSize to);

}  // namespace platform::image_detail
