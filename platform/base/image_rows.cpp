// The row reader and the JPEG row writer over the codecs; the resampler lives with the resampling.
#include "platform/base/image_rows.h"

#include <algorithm>

#include "platform/base/internal/image_codecs.h"

namespace platform {

using image_detail::imageError;

PixelSize jpegDecodedSize(PixelSize full, const ImageDecodeOptions& options) {
  return image_detail::jpegDecodedSize(full, options.minimumSize);
}

ImageRowReader::ImageRowReader(std::unique_ptr<image_detail::RowSource> source)
    : source_(std::move(source)), size_(source_->size()), row_(static_cast<std::size_t>(size_.width) * 4) {}

ImageRowReader::ImageRowReader(ImageRowReader&&) noexcept = default;
ImageRowReader& ImageRowReader::operator=(ImageRowReader&&) noexcept = default;
ImageRowReader::~ImageRowReader() = default;

Expected<ImageRowReader> ImageRowReader::open(std::span<const std::uint8_t> data, const ImageDecodeOptions& options) {
  ImageDecodeOptions bounded = options;
  bounded.maxPixels = std::min(options.maxPixels, kMaxImagePixels);
  auto source = image_detail::looksLikeJpeg(data)  ? image_detail::openJpegRows(data, bounded)
                : image_detail::looksLikePng(data) ? image_detail::openPngRows(data, bounded)
                                                   : Expected<std::unique_ptr<image_detail::RowSource>>(imageError(
                                                         kImageErrorUnsupportedFormat, "The data is neither JPEG nor PNG"));
  if (!source) return source.error();
  return ImageRowReader(std::move(source).value());
}

Expected<std::span<const std::uint8_t>> ImageRowReader::readRow() {
  if (failed_ || rowsRead_ >= size_.height) return imageError(kImageErrorInvalidArgument, "No rows are left to read");
  if (auto read = source_->readRow(row_.data()); !read) {
    failed_ = true;
    return read.error();
  }
  ++rowsRead_;
  return std::span<const std::uint8_t>(row_);
}

JpegRowWriter::JpegRowWriter(std::unique_ptr<image_detail::JpegRowSink> sink, PixelSize size)
    : sink_(std::move(sink)), size_(size) {}

JpegRowWriter::JpegRowWriter(JpegRowWriter&&) noexcept = default;
JpegRowWriter& JpegRowWriter::operator=(JpegRowWriter&&) noexcept = default;
JpegRowWriter::~JpegRowWriter() = default;

Expected<JpegRowWriter> JpegRowWriter::start(PixelSize size, double quality) {
  if (auto error = image_detail::checkSize(size)) return *error;
  auto value = image_detail::jpegQuality(quality);
  if (!value) return value.error();
  auto sink = image_detail::startJpeg(size, *value);
  if (!sink) return sink.error();
  return JpegRowWriter(std::move(sink).value(), size);
}

Expected<void> JpegRowWriter::writeRow(std::span<const std::uint8_t> row) {
  if (row.size() < static_cast<std::size_t>(size_.width) * 4)
    return imageError(kImageErrorInvalidArgument, "The row is shorter than the picture is wide");
  return sink_->writeRow(row.data());
}

Expected<Bytes> JpegRowWriter::finish() { return sink_->finish(); }

}  // namespace platform
