// Pictures a row at a time, for work on large pictures without a whole bitmap in memory: a reader
// that decodes rows as they are asked for, a resampler that turns rows of one size into rows of
// another, and a JPEG writer that takes rows. Each is one value used by one thread at a time.
//
// Rows are 8-bit RGBA with premultiplied alpha, width * 4 bytes, top to bottom, as in Image.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/base/error.h"
#include "platform/base/image.h"

namespace platform {

class FileHandle;

namespace image_detail {
class RowSource;
class JpegRowSink;
}  // namespace image_detail

// The pixel size a JPEG of `full` pixels decodes to with these options (the reduced decoding that
// their minimumSize allows), known without its data.
PixelSize jpegDecodedSize(PixelSize full, const ImageDecodeOptions& options);

class ImageRowReader {
 public:
  // Reads the header of JPEG or PNG data with the checks of Image::decode (its errors for another
  // format, corrupt data and more pixels than the options allow). `data` must outlive the reader.
  // Rows are decoded as they are read (a few rows of memory), except where the format needs the
  // whole picture first: a progressive JPEG holds its coefficients, an interlaced PNG is decoded
  // whole here; either is refused as too large when it needs more than options.maxDecoderMemory.
  static Expected<ImageRowReader> open(std::span<const std::uint8_t> data, const ImageDecodeOptions& options = {});
  // The same for the picture in `file`, read as the rows need it (a piece at a time), up to the
  // size the file has now. A file that cannot be read fails the open or the read with its error.
  static Expected<ImageRowReader> open(std::shared_ptr<const FileHandle> file, const ImageDecodeOptions& options = {});

  ImageRowReader(ImageRowReader&&) noexcept;
  ImageRowReader& operator=(ImageRowReader&&) noexcept;
  ~ImageRowReader();

  PixelSize pixelSize() const { return size_; }
  // What the decoder holds for this picture besides a few rows, in bytes: a progressive JPEG's
  // coefficients, an interlaced PNG's bitmap; 0 for most pictures.
  std::uint64_t decoderMemory() const;
  // Rows not read yet.
  int rowsLeft() const { return size_.height - rowsRead_; }
  // The next row; valid until the next call. Corrupt data, or data that ends before this row,
  // fails the read (Image::decode's error) and every read after it, as does a read past the last
  // row.
  Expected<std::span<const std::uint8_t>> readRow();

 private:
  explicit ImageRowReader(std::unique_ptr<image_detail::RowSource> source);

  std::unique_ptr<image_detail::RowSource> source_;
  PixelSize size_;
  int rowsRead_ = 0;
  bool failed_ = false;
  std::vector<std::uint8_t> row_;
};

// Rows of one size resampled to another, with the same pixels as Image::drawnScaled: an area
// average on an axis that shrinks, bilinear on one that grows. Holds the few source rows that the
// next output rows still need.
class ImageRowResampler {
 public:
  // Both sizes must be positive.
  ImageRowResampler(PixelSize from, PixelSize to);
  ImageRowResampler(ImageRowResampler&&) noexcept;
  ImageRowResampler& operator=(ImageRowResampler&&) noexcept;
  ~ImageRowResampler();

  // Takes the next source row (from.width * 4 bytes); rows past from.height are an assertion.
  void pushRow(std::span<const std::uint8_t> row);
  // The next output row once the rows pushed so far complete it, else empty; valid until the
  // next call. Take every ready row after each push to keep the held rows few.
  std::span<const std::uint8_t> nextRow();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A JPEG made from rows; its bytes grow in memory. As Image::jpegData: the quality from 0.0 to
// 1.0, no alpha (the premultiplied colours are written as they are, that is, over black).
class JpegRowWriter {
 public:
  static Expected<JpegRowWriter> start(PixelSize size, double quality);

  JpegRowWriter(JpegRowWriter&&) noexcept;
  JpegRowWriter& operator=(JpegRowWriter&&) noexcept;
  ~JpegRowWriter();

  // The next row (size.width * 4 bytes). A row too many, or any row after a failure, fails.
  Expected<void> writeRow(std::span<const std::uint8_t> row);
  // After the last row: the JPEG. Fails when rows are missing; the writer is spent either way.
  Expected<Bytes> finish();
  // The bytes of the JPEG made so far.
  std::size_t outputSize() const;

 private:
  JpegRowWriter(std::unique_ptr<image_detail::JpegRowSink> sink, PixelSize size);

  std::unique_ptr<image_detail::JpegRowSink> sink_;
  PixelSize size_;
};

}  // namespace platform
