// The shared picture's two JPEGs from one row-wise decode: each row goes to the content's encoder
// and to the resampler, whose finished rows go to the reduced copy's encoder. Every image is
// charged to its share's allowance: its pixels before it is decoded, its memory while and after it
// is made.
#include "Extensions/Share/NTRSharedImage.h"

#include <optional>
#include <string>

#include "Source/Store/NTRBlobStore.h"
#include "platform/base/file_handle.h"
#include "platform/base/image_rows.h"
#include "platform/ext/host/item_provider.h"

namespace {

// Applies to the content JPEG only; the reduced copy uses the store's own quality.
constexpr double kJPEGQuality = 0.9;

// Both factors are widened before multiplying, so a 100000x100000 picture gives 10,000,000,000
// rather than a wrapped product.
std::uint64_t pixelsOf(platform::PixelSize size) {
  return static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height);
}

// Every refusal by size becomes the item-unavailable error of the item-provider domain, the same
// error a failed load gives.
platform::Error unavailable(const std::string& description) {
  return platform::Error::withDescription(platform::kItemProviderErrorDomain, platform::kItemProviderItemUnavailableError,
                                          description);
}

// For example, 4032 by 3024 pixels reads "4032x3024".
std::string sizeText(platform::PixelSize size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

// The note's JPEG and the reduced copy from the reader's rows. Together they may take `bytes`; an
// image whose JPEGs grow past that is unavailable.
platform::Expected<NTRSharedImage> encode(platform::ImageRowReader& reader, platform::PixelSize reducedSize,
                                          std::uint64_t bytes) {
  const platform::PixelSize size = reader.pixelSize();
  auto content = platform::JpegRowWriter::start(size, kJPEGQuality);
  if (!content) return content.error();
  auto reduced = platform::JpegRowWriter::start(reducedSize, NTRBlobStore::compressedImageJpegQuality());
  if (!reduced) return reduced.error();
  std::optional<platform::ImageRowResampler> resampler;
  // Equal sizes need no resampler, and each decoded row then goes straight to the reduced writer
  // as well.
  if (reducedSize != size) resampler.emplace(size, reducedSize);

  // The output is checked after every row, so an image that grows too large stops mid-decode
  // instead of after a full encode.
  while (reader.rowsLeft() > 0) {
    auto row = reader.readRow();
    if (!row) return row.error();
    if (auto written = content->writeRow(*row); !written) return written.error();
    if (!resampler) {
      if (auto written = reduced->writeRow(*row); !written) return written.error();
    } else {
      resampler->pushRow(*row);
      // One input row may yield no finished rows or several, so the loop drains until an empty row
      // comes back.
      for (auto out = resampler->nextRow(); !out.empty(); out = resampler->nextRow())
        if (auto written = reduced->writeRow(out); !written) return written.error();
    }
    if (content->outputSize() + reduced->outputSize() > bytes)
      return unavailable("The image of " + sizeText(size) + " pixels is left out: its JPEGs take more than the " +
                         std::to_string(bytes) + " bytes the share's images may still take");
  }
  // Finishing flushes the writers' last data, so the sizes are checked again against the same
  // limit.
  auto contentBytes = content->finish();
  if (!contentBytes) return contentBytes.error();
  auto reducedBytes = reduced->finish();
  if (!reducedBytes) return reducedBytes.error();
  if (contentBytes->size() + reducedBytes->size() > bytes)
    return unavailable("The image of " + sizeText(size) + " pixels is left out: its JPEGs take more than the " +
                       std::to_string(bytes) + " bytes the share's images may still take");
  return NTRSharedImage{std::move(contentBytes).value(), std::move(reducedBytes).value(), size};
}

// Opens the picture through `open` (given the decoder's options), charges it to the allowance and
// makes it. `heldInput` is the memory its data takes while it is made.
template <class Open>
platform::Expected<NTRSharedImage> makeCharged(Open open, std::uint64_t heldInput, double screenScale,
                                               NTRSharedImageAllowance& allowance) {
  // Data already held in memory must fit before anything is decoded. A file passes 0 here, because
  // it is read in pieces.
  if (heldInput > allowance.bytesLeft())
    return unavailable("The image is left out: its " + std::to_string(heldInput) + " bytes are more than the " +
                       std::to_string(allowance.bytesLeft()) + " the share's images may still take");
  platform::ImageDecodeOptions options;
  // With 64 MiB left and 10 MiB of input, the decoder may hold at most 54 MiB.
  options.maxDecoderMemory = allowance.bytesLeft() - heldInput;
  platform::Expected<platform::ImageRowReader> reader = open(options);
  if (!reader) return reader.error();
  const platform::PixelSize size = reader->pixelSize();
  const platform::PixelSize reducedSize = NTRBlobStore::compressedImagePixelSize(size, screenScale);
  // The reduced copy's pixels are charged together with the picture's. For example, a 4000x3000
  // photo charges 12,000,000 pixels plus its copy's.
  const std::uint64_t pixels = pixelsOf(size) + pixelsOf(reducedSize);
  if (!allowance.takePixels(pixels))
    return unavailable("The image of " + sizeText(size) + " pixels is left out: with its reduced copy it has " +
                       std::to_string(pixels) + " pixels, more than the " + std::to_string(allowance.pixelsLeft()) +
                       " the share's images may still have");
  // The JPEGs may take only what the decoder leaves, so input, decoder memory and output together
  // stay within bytesLeft.
  auto image = encode(*reader, reducedSize, options.maxDecoderMemory - reader->decoderMemory());
  // Only the kept JPEGs are charged as bytes, and the decoder and input memory are free again
  // afterward. On a failed encode or charge the pixels are returned, so a refused image takes
  // nothing. An encode error is passed on unchanged.
  if (!image || !allowance.takeBytes(image->content.size() + image->reducedCopy.size())) {
    allowance.givePixelsBack(pixels);
    if (image) return unavailable("The image of " + sizeText(size) + " pixels is left out: the share holds too much");
  }
  return image;
}

}  // namespace

// The check comes before the subtraction, so the unsigned count never wraps and a refusal leaves
// it as it was.
bool NTRSharedImageAllowance::takePixels(std::uint64_t pixels) {
  if (pixels > pixelsLeft_) return false;
  pixelsLeft_ -= pixels;
  return true;
}

// This is all or nothing in the same way as takePixels.
bool NTRSharedImageAllowance::takeBytes(std::uint64_t bytes) {
  if (bytes > bytesLeft_) return false;
  bytesLeft_ -= bytes;
  return true;
}

// The whole data stays in memory during the decode, so its size is charged as held input.
platform::Expected<NTRSharedImage> NTRSharedImage::make(std::span<const std::uint8_t> data, double screenScale,
                                                        NTRSharedImageAllowance& allowance) {
  return makeCharged([&](const platform::ImageDecodeOptions& options) { return platform::ImageRowReader::open(data, options); },
                     data.size(), screenScale, allowance);
}

platform::Expected<NTRSharedImage> NTRSharedImage::makeFromFile(const std::filesystem::path& file, double screenScale,
                                                                NTRSharedImageAllowance& allowance) {
  // Open and seek errors alike are reported as unavailable and name the file.
  auto handle = platform::FileHandle::fileHandleForReadingRegularFileAtPath(file);
  if (!handle) return unavailable("The file \"" + file.filename().string() + "\" could not be read: " + handle.error().description());
  // The length comes from seeking to the end, and it is checked against the item-provider limit
  // before any decode.
  auto length = (*handle)->seekToEndOfFile();
  if (!length) return unavailable("The file \"" + file.filename().string() + "\" could not be read: " + length.error().description());
  if (static_cast<std::uint64_t>(*length) > platform::kItemProviderMaximumFileSize)
    return unavailable("The file \"" + file.filename().string() + "\" is larger than " +
                       std::to_string(platform::kItemProviderMaximumFileSize) + " bytes.");
  return makeCharged(
      [&](const platform::ImageDecodeOptions& options) { return platform::ImageRowReader::open(*handle, options); }, 0,
      screenScale, allowance);
}
