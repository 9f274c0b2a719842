// The codecs behind Image and the row-wise picture types (internal to the image files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/base/error.h"
#include "platform/base/image.h"

namespace platform {
class FileHandle;
}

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

// The picture's bytes as a decoder reads them, front to back: data in memory, or a file read a
// piece at a time, up to the size it had when the reading began.
class ImageInput {
 public:
  explicit ImageInput(std::span<const std::uint8_t> data) : data_(data) {}
  ImageInput(std::shared_ptr<const FileHandle> file, std::uint64_t size) : file_(std::move(file)), size_(size) {}

  // Up to `size` bytes into `out`: the count (0 at the end), or -1 when the file cannot be read
  // (the reason in failure()).
  std::ptrdiff_t read(std::uint8_t* out, std::size_t size);
  // Data in memory, which a decoder may read in place; nothing for a file.
  std::optional<std::span<const std::uint8_t>> memory() const;
  const std::string& failure() const { return failure_; }

 private:
  std::span<const std::uint8_t> data_;
  std::shared_ptr<const FileHandle> file_;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
  std::string failure_;
};

// A picture handed out a row at a time, top to bottom, as premultiplied RGBA8 (width * 4 bytes).
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual PixelSize size() const = 0;
  // The next row into `row`; an error when the data turns out corrupt (no rows follow it).
  virtual Expected<void> readRow(std::uint8_t* row) = 0;
  // The bytes the decoder holds for the picture besides a few rows (see
  // ImageDecodeOptions::maxDecoderMemory).
  virtual std::uint64_t decoderMemory() const = 0;
};

// The header is read (and the pixel cap checked) here; the rows are decoded as they are read, so
// a JPEG or a PNG needs a few rows of memory (a progressive JPEG holds its coefficients, an
// interlaced PNG its whole bitmap, both within options.maxDecoderMemory).
Expected<std::unique_ptr<RowSource>> openJpegRows(ImageInput input, const ImageDecodeOptions& options);
Expected<std::unique_ptr<RowSource>> openPngRows(ImageInput input, const ImageDecodeOptions& options);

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
  // The bytes written so far.
  virtual std::size_t outputSize() const = 0;
};

Expected<std::unique_ptr<JpegRowSink>> startJpeg(PixelSize size, int quality);

// `rgba` is premultiplied; the colours are written as they are (that is, over black).
Expected<Bytes> encodeJpeg(const std::vector<std::uint8_t>& rgba, PixelSize size, int quality);
Expected<Bytes> encodePng(const std::vector<std::uint8_t>& rgba, PixelSize size, bool opaque);

// Resamples premultiplied RGBA8: area average on a shrinking axis, bilinear on a growing one.
std::vector<std::uint8_t> resample(const std::vector<std::uint8_t>& rgba, PixelSize from, PixelSize to);

}  // namespace platform::image_detail
