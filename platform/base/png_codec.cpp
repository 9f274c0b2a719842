// PNG through libpng's simplified API, which catches libpng's errors itself (with setjmp inside
// libpng, never across our frames) and reports them as a failed call with a message.
#include <cstring>
#include <memory>

#include <png.h>

#include "platform/base/internal/image_codecs.h"

namespace platform::image_detail {
namespace {

// Frees libpng's state on every path that leaves it allocated.
class PngImage {
 public:
  PngImage() {
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
  }
  ~PngImage() { png_image_free(&image); }  // safe after libpng freed it itself
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;

  png_image image;
};

std::uint8_t multiply(unsigned colour, unsigned alpha) { return static_cast<std::uint8_t>((colour * alpha + 127) / 255); }

}  // namespace

bool looksLikePng(std::span<const std::uint8_t> data) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return data.size() >= 8 && std::memcmp(data.data(), kSignature, 8) == 0;
}

Expected<DecodedPixels> decodePng(std::span<const std::uint8_t> data, const ImageDecodeOptions& options) {
  PngImage png;
  if (!png_image_begin_read_from_memory(&png.image, data.data(), data.size()))
    return imageError(kImageErrorCorruptData, std::string("Cannot decode the PNG data: ") + png.image.message);
  PixelSize size{static_cast<int>(png.image.width), static_cast<int>(png.image.height)};
  if (static_cast<std::uint64_t>(png.image.width) * png.image.height > options.maxPixels ||
      png.image.width > 0x7fffffffu / 4 || png.image.height > 0x7fffffffu)
    return imageError(kImageErrorTooLarge, "The PNG image is " + std::to_string(png.image.width) + "x" +
                                               std::to_string(png.image.height) + " pixels: too large to decode");

  png.image.format = PNG_FORMAT_RGBA;
  DecodedPixels result;
  result.size = size;
  result.pixels.resize(PNG_IMAGE_SIZE(png.image));
  if (!png_image_finish_read(&png.image, nullptr, result.pixels.data(), 0, nullptr))
    return imageError(kImageErrorCorruptData, std::string("Cannot decode the PNG data: ") + png.image.message);

  for (std::size_t i = 0; i + 3 < result.pixels.size(); i += 4) {
    unsigned alpha = result.pixels[i + 3];
    if (alpha == 255) continue;
    for (int c = 0; c < 3; ++c) result.pixels[i + c] = multiply(result.pixels[i + c], alpha);
  }
  return result;
}

namespace {

// The whole decoded picture, handed out by rows.
class PngRows final : public RowSource {
 public:
  explicit PngRows(DecodedPixels decoded) : decoded_(std::move(decoded)) {}
  PixelSize size() const override { return decoded_.size; }
  Expected<void> readRow(std::uint8_t* row) override {
    if (next_ >= decoded_.size.height) return imageError(kImageErrorInvalidArgument, "No PNG rows are left to read");
    const std::size_t stride = static_cast<std::size_t>(decoded_.size.width) * 4;
    std::memcpy(row, &decoded_.pixels[static_cast<std::size_t>(next_++) * stride], stride);
    return {};
  }

 private:
  DecodedPixels decoded_;
  int next_ = 0;
};

}  // namespace

Expected<std::unique_ptr<RowSource>> openPngRows(std::span<const std::uint8_t> data, const ImageDecodeOptions& options) {
  auto decoded = decodePng(data, options);
  if (!decoded) return decoded.error();
  return std::unique_ptr<RowSource>(std::make_unique<PngRows>(std::move(decoded).value()));
}

Expected<Bytes> encodePng(const std::vector<std::uint8_t>& rgba, PixelSize size, bool opaque) {
  // PNG stores straight alpha: undo the premultiplication (exact for opaque pixels).
  const std::size_t count = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
  std::vector<std::uint8_t> straight(count * (opaque ? 3 : 4));
  for (std::size_t p = 0; p < count; ++p) {
    const std::uint8_t* in = &rgba[p * 4];
    if (opaque) {
      std::memcpy(&straight[p * 3], in, 3);
      continue;
    }
    std::uint8_t* out = &straight[p * 4];
    unsigned alpha = in[3];
    for (int c = 0; c < 3; ++c) {
      unsigned value = alpha == 0 ? 0 : (in[c] * 255u + alpha / 2) / alpha;
      out[c] = static_cast<std::uint8_t>(value > 255 ? 255 : value);
    }
    out[3] = in[3];
  }

  PngImage png;
  png.image.width = static_cast<png_uint_32>(size.width);
  png.image.height = static_cast<png_uint_32>(size.height);
  png.image.format = opaque ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
  png_alloc_size_t length = 0;
  // The first call only measures; the second writes.
  if (!png_image_write_to_memory(&png.image, nullptr, &length, 0, straight.data(), 0, nullptr))
    return imageError(kImageErrorEncodingFailed, std::string("Cannot encode PNG: ") + png.image.message);
  Bytes bytes(length);
  if (!png_image_write_to_memory(&png.image, bytes.data(), &length, 0, straight.data(), 0, nullptr))
    return imageError(kImageErrorEncodingFailed, std::string("Cannot encode PNG: ") + png.image.message);
  bytes.resize(length);
  return bytes;
}

}  // namespace platform::image_detail
