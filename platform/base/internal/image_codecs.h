// The codecs behind Image and the row-wise picture types (internal to the image files).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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
// An error for a size that is not positive or has more than kMaxImagePixels pixels.
std::optional<Error> checkSize(PixelSize size);
// libjpeg's quality (1 to 100) for one from 0.0 to 1.0, clamped; an error for NaN.
Expected<int> jpegQuality(double quality);

bool looksLikeJpeg(std::span<const std::uint8_t> data);
bool looksLikePng(std::span<const std::uint8_t> data);

// A picture handed out a row at a time, top to bottom, as premultiplied RGBA8 (width * 4 bytes).
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual PixelSize size() const = 0;
  // The next row into `row`; an error when the data turns out corrupt (no rows follow it).
  virtual Expected<void> readRow(std::uint8_t* row) = 0;
};

// The header is read (and the pixel cap checked) here; the rows are decoded as they are read, so
// a JPEG never needs more than a few rows of memory (a progressive one holds its coefficients).
Expected<std::unique_ptr<RowSource>> openJpegRows(std::span<const std::uint8_t> data, const ImageDecodeOptions& options);
// libpng's simple reader decodes the whole picture on open; its rows are then handed out.
Expected<std::unique_ptr<RowSource>> openPngRows(std::span<const std::uint8_t> data, const ImageDecodeOptions& options);

Expected<DecodedPixels> decodeJpeg(std::span<const std::uint8_t> data, const ImageDecodeOptions& options);
Expected<DecodedPixels> decodePng(std::span<const std::uint8_t> data, const ImageDecodeOptions& options);

// The size a JPEG of `full` pixels decodes to when its reduced decoding may keep both sides at
// least `minimum` (see ImageDecodeOptions::minimumSize).
PixelSize jpegDecodedSize(PixelSize full, PixelSize minimum);

// A JPEG written a row at a time (premultiplied RGBA8 rows, the colours written as they are, that
// is, over black); the output grows in memory.
class JpegRowSink {
 public:
  virtual ~JpegRowSink() = default;
  virtual Expected<void> writeRow(const std::uint8_t* row) = 0;
  // After the last row: the JPEG's bytes.
  virtual Expected<Bytes> finish() = 0;
};

Expected<std::unique_ptr<JpegRowSink>> startJpeg(PixelSize size, int quality);

// `rgba` is premultiplied; the colours are written as they are (that is, over black).
Expected<Bytes> encodeJpeg(const std::vector<std::uint8_t>& rgba, PixelSize size, int quality);
Expected<Bytes> encodePng(const std::vector<std::uint8_t>& rgba, PixelSize size, bool opaque);

// Resamples premultiplied RGBA8: area average on a shrinking axis, bilinear on a growing one.
std::vector<std::uint8_t> resample(const std::vector<std::uint8_t>& rgba, PixelSize from, PixelSize to);

}  // namespace platform::image_detail
