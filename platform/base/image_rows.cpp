// The row reader and the JPEG row writer over the codecs; the resampler lives with the resampling.
#include "platform/base/image_rows.h"

#include <algorithm>
#include <cstring>

#include "platform/base/assert.h"
#include "platform/base/file_handle.h"
#include "platform/base/internal/image_codecs.h"

namespace platform {

using image_detail::imageError;

namespace image_detail {

// In memory, copies as many of the remaining bytes as fit and advances the position. From a file,
// asks FileHandle for up to `size` bytes at the position, clipped to the size captured at open. A
// read error keeps its description in failure_ and returns -1.
std::ptrdiff_t ImageInput::read(std::uint8_t* out, std::size_t size) {
  if (!file_) {
    // position_ only grows by the count copied, so it never passes data_.size() and this
    // subtraction cannot wrap.
    const std::size_t count = std::min<std::size_t>(size, data_.size() - static_cast<std::size_t>(position_));
    if (count > 0) std::memcpy(out, data_.data() + position_, count);
    position_ += count;
    return static_cast<std::ptrdiff_t>(count);
  }
  const std::uint64_t count = std::min<std::uint64_t>(size, size_ - position_);
  if (count == 0) return 0;
  auto bytes = file_->readDataAtOffset(static_cast<std::int64_t>(position_), static_cast<std::int64_t>(count));
  if (!bytes) {
    failure_ = bytes.error().description();
    return -1;
  }
  if (bytes->empty()) return 0;  // the file ends before the size it had
  std::memcpy(out, bytes->data(), bytes->size());
  position_ += bytes->size();
  return static_cast<std::ptrdiff_t>(bytes->size());
}

// Only the in-memory case yields a span, so a decoder can read the buffer in place instead of
// copying it through read().
std::optional<std::span<const std::uint8_t>> ImageInput::memory() const {
  if (file_) return std::nullopt;
  return data_;
}

}  // namespace image_detail

namespace {

// The reader for a picture whose first bytes are `head`.
Expected<std::unique_ptr<image_detail::RowSource>> openRows(std::span<const std::uint8_t> head, image_detail::ImageInput input,
                                                            const ImageDecodeOptions& options) {
  // Whatever the caller passes, maxPixels never exceeds kMaxImagePixels.
  ImageDecodeOptions bounded = options;
  bounded.maxPixels = std::min(options.maxPixels, kMaxImagePixels);
  // `head` is only sniffed: JPEG is tried first, then PNG, and anything else fails as an
  // unsupported format before a decoder sees it.
  if (image_detail::looksLikeJpeg(head)) return image_detail::openJpegRows(std::move(input), bounded);
  if (image_detail::looksLikePng(head)) return image_detail::openPngRows(std::move(input), bounded);
  return imageError(kImageErrorUnsupportedFormat, "The data is neither JPEG nor PNG");
}

}  // namespace

PixelSize jpegDecodedSize(PixelSize full, const ImageDecodeOptions& options) {
  return image_detail::jpegDecodedSize(full, options.minimumSize);
}

// size_ is read from source_ after the move, which works because source_ is declared first. row_
// is one width * 4 buffer reused by every readRow.
ImageRowReader::ImageRowReader(std::unique_ptr<image_detail::RowSource> source)
    : source_(std::move(source)), size_(source_->size()), row_(static_cast<std::size_t>(size_.width) * 4) {}

ImageRowReader::ImageRowReader(ImageRowReader&&) noexcept = default;
ImageRowReader& ImageRowReader::operator=(ImageRowReader&&) noexcept = default;
ImageRowReader::~ImageRowReader() = default;

// The same bytes serve as the sniffed head and as the decoder's input.
Expected<ImageRowReader> ImageRowReader::open(std::span<const std::uint8_t> data, const ImageDecodeOptions& options) {
  auto source = openRows(data, image_detail::ImageInput(data), options);
  if (!source) return source.error();
  return ImageRowReader(std::move(source).value());
}

// The file's current length becomes the input's fixed size. Its first 8 bytes (fewer in a shorter
// file) are the head for sniffing.
Expected<ImageRowReader> ImageRowReader::open(std::shared_ptr<const FileHandle> file, const ImageDecodeOptions& options) {
  PLATFORM_ASSERT(file != nullptr, "A picture file must be open to be read.");
  auto size = file->seekToEndOfFile();
  if (!size) return size.error();
  auto head = file->readDataAtOffset(0, 8);
  if (!head) return head.error();
  auto source = openRows(*head, image_detail::ImageInput(std::move(file), static_cast<std::uint64_t>(*size)), options);
  if (!source) return source.error();
  return ImageRowReader(std::move(source).value());
}

std::uint64_t ImageRowReader::decoderMemory() const { return source_->decoderMemory(); }

Expected<std::span<const std::uint8_t>> ImageRowReader::readRow() {
  // failed_ stays set once a row fails, so every later call is refused, as is any call after the
  // last row.
  if (failed_ || rowsRead_ >= size_.height) return imageError(kImageErrorInvalidArgument, "No rows are left to read");
  // The source decodes straight into row_. The returned span points at row_, so the next call
  // overwrites it.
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

// The size and quality (NaN fails) are checked before any encoder is started, so a bad argument
// costs nothing.
Expected<JpegRowWriter> JpegRowWriter::start(PixelSize size, double quality) {
  if (auto error = image_detail::checkSize(size)) return *error;
  auto value = image_detail::jpegQuality(quality);
  if (!value) return value.error();
  auto sink = image_detail::startJpeg(size, *value);
  if (!sink) return sink.error();
  return JpegRowWriter(std::move(sink).value(), size);
}

// Only the row length is checked here; a row too many, or a row after a failure, is refused by the
// sink.
Expected<void> JpegRowWriter::writeRow(std::span<const std::uint8_t> row) {
  if (row.size() < static_cast<std::size_t>(size_.width) * 4)
    return imageError(kImageErrorInvalidArgument, "The row is shorter than the picture is wide");
  return sink_->writeRow(row.data());
}

Expected<Bytes> JpegRowWriter::finish() { return sink_->finish(); }

std::size_t JpegRowWriter::outputSize() const { return sink_->outputSize(); }

}  // namespace platform
