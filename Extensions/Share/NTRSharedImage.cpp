// The shared picture's two JPEGs from one row-wise decode: each row goes to the content's encoder
// and to the resampler, whose finished rows go to the reduced copy's encoder.
#include "Extensions/Share/NTRSharedImage.h"

#include <optional>

#include "Source/Store/NTRBlobStore.h"
#include "platform/base/image_rows.h"

namespace {

constexpr double kJPEGQuality = 0.9;

}  // namespace

platform::Expected<NTRSharedImage> NTRSharedImage::make(std::span<const std::uint8_t> data, double screenScale) {
  auto reader = platform::ImageRowReader::open(data);
  if (!reader) return reader.error();
  const platform::PixelSize size = reader->pixelSize();
  const platform::PixelSize reducedSize = NTRBlobStore::compressedImagePixelSize(size, screenScale);
  auto content = platform::JpegRowWriter::start(size, kJPEGQuality);
  if (!content) return content.error();
  auto reduced = platform::JpegRowWriter::start(reducedSize, NTRBlobStore::compressedImageJpegQuality());
  if (!reduced) return reduced.error();
  std::optional<platform::ImageRowResampler> resampler;
  if (reducedSize != size) resampler.emplace(size, reducedSize);

  while (reader->rowsLeft() > 0) {
    auto row = reader->readRow();
    if (!row) return row.error();
    if (auto written = content->writeRow(*row); !written) return written.error();
    if (!resampler) {
      if (auto written = reduced->writeRow(*row); !written) return written.error();
      continue;
    }
    resampler->pushRow(*row);
    for (auto out = resampler->nextRow(); !out.empty(); out = resampler->nextRow())
      if (auto written = reduced->writeRow(out); !written) return written.error();
  }
  auto contentBytes = content->finish();
  if (!contentBytes) return contentBytes.error();
  auto reducedBytes = reduced->finish();
  if (!reducedBytes) return reducedBytes.error();
  return NTRSharedImage{std::move(contentBytes).value(), std::move(reducedBytes).value(), size};
}
