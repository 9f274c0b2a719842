/*
 * Implements Image. blank and fromPremultipliedRGBA check the size, scale and buffer length before
 * building the bitmap, and drawnScaled checks the target size and scale before resampling. decode
 * caps the caller's pixel limit at kMaxImagePixels and picks the JPEG or PNG decoder by signature.
 * Encoding converts the 0-to-1 JPEG quality to libjpeg's scale, and for PNG it tells the encoder
 * whether every pixel is opaque.
 */
#include "platform/base/image.h"

#include <algorithm>
#include <cmath>

#include "platform/base/file_io.h"
#include "platform/base/internal/image_codecs.h"

namespace platform {
namespace image_detail {

// Every image error uses kImageErrorDomain with a readable description.
Error imageError(ImageErrorCode code, std::string description) {
  return Error::withDescription(kImageErrorDomain, code, std::move(description));
}

// The product is taken in 64 bits, so 50000x50000 (2.5e9) does not overflow int and is refused as
// too large.
std::optional<Error> checkSize(PixelSize size) {
  if (size.width <= 0 || size.height <= 0)
    return imageError(kImageErrorInvalidArgument, "An image needs a positive width and height");
  if (static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height) > kMaxImagePixels)
    return imageError(kImageErrorTooLarge, "An image of " + std::to_string(size.width) + "x" +
                                               std::to_string(size.height) + " pixels is too large");
  return std::nullopt;
}

Expected<int> jpegQuality(double quality) {
  if (std::isnan(quality)) return imageError(kImageErrorInvalidArgument, "The JPEG quality is not a number");
  // The quality is clamped first, so 0.904 becomes 90 and 7.0 becomes 100.
  int value = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
  // 0.0 and anything that rounds below 1 become 1.
  return std::max(value, 1);  // libjpeg's scale starts at 1
}

}  // namespace image_detail

using image_detail::checkSize;
using image_detail::imageError;

namespace {

// NaN, infinity, zero, negatives and scales above 1000 are all refused.
bool validScale(double scale) { return std::isfinite(scale) && scale > 0 && scale <= 1000; }

// Points times scale, rounded up, but not past a value that is whole up to rounding noise.
int pixelsFor(double points, double scale) {
  double pixels = points * scale;
  double nearest = std::round(pixels);
  // For example, 0.1 * 30 is 3.0000000000000004, which gives 3 here instead of ceil's 4.
  if (std::fabs(pixels - nearest) < 1e-6) return static_cast<int>(nearest);
  return static_cast<int>(std::ceil(pixels));
}

}  // namespace

Expected<Image> Image::blank(PixelSize size, double scale) {
  if (auto error = checkSize(size)) return *error;
  if (!validScale(scale)) return imageError(kImageErrorInvalidArgument, "The scale must be a positive number");
  // Zero-filled, so every pixel is transparent black.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4);
  return Image(size, std::move(pixels), scale);
}

Expected<Image> Image::fromPremultipliedRGBA(PixelSize size, std::vector<std::uint8_t> pixels, double scale) {
  if (auto error = checkSize(size)) return *error;
  if (!validScale(scale)) return imageError(kImageErrorInvalidArgument, "The scale must be a positive number");
  if (pixels.size() != static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4)
    return imageError(kImageErrorInvalidArgument, "The pixel buffer does not match the size");
  // One pass without a branch per pixel (the compiler vectorises it): a colour above its alpha
  // makes its difference negative, which sets the sign bit of the accumulator.
  int exceeded = 0;
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    const int alpha = pixels[i + 3];
    exceeded |= (alpha - pixels[i]) | (alpha - pixels[i + 1]) | (alpha - pixels[i + 2]);
  }
  if (exceeded < 0) return imageError(kImageErrorInvalidArgument, "A colour exceeds its alpha: not premultiplied");
  return Image(size, std::move(pixels), scale);
}

Expected<Image> Image::decode(std::span<const std::uint8_t> data, const ImageDecodeOptions& options) {
  if (!validScale(options.scale)) return imageError(kImageErrorInvalidArgument, "The scale must be a positive number");
  ImageDecodeOptions bounded = options;
  // The caller can only lower the limit, never raise it past kMaxImagePixels.
  bounded.maxPixels = std::min(options.maxPixels, kMaxImagePixels);
  // The JPEG signature is tried before PNG; data matching neither gets an unsupported-format
  // error.
  Expected<image_detail::DecodedPixels> decoded =
      image_detail::looksLikeJpeg(data)  ? image_detail::decodeJpeg(data, bounded)
      : image_detail::looksLikePng(data) ? image_detail::decodePng(data, bounded)
                                         : Expected<image_detail::DecodedPixels>(imageError(
                                               kImageErrorUnsupportedFormat, "The data is neither JPEG nor PNG"));
  if (!decoded) return decoded.error();
  return Image(decoded->size, std::move(decoded->pixels), options.scale);
}

Expected<Image> Image::decodeFile(const std::filesystem::path& path, const ImageDecodeOptions& options) {
  auto bytes = readFile(path);
  if (!bytes) return bytes.error();
  return decode(*bytes, options);
}

std::array<std::uint8_t, 4> Image::pixelAt(int x, int y) const {
  PLATFORM_ASSERT(x >= 0 && y >= 0 && x < size_.width && y < size_.height, "The pixel lies outside the image.");
  // Row-major offset, 4 bytes per pixel; the assert above guards the index.
  const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size_.width) + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

bool Image::isOpaque() const {
  // Starts at 3 to visit only alpha bytes; an empty buffer counts as opaque.
  for (std::size_t i = 3; i < pixels_.size(); i += 4)
    if (pixels_[i] != 255) return false;
  return true;
}

Expected<Image> Image::drawnScaled(PixelSize size, double scale) const {
  if (auto error = checkSize(size)) return *error;
  if (!validScale(scale)) return imageError(kImageErrorInvalidArgument, "The scale must be a positive number");
  // The new image takes the requested pixel size and the given scale; this image's own scale plays
  // no part.
  return Image(size, image_detail::resample(pixels_, size_, size), scale);
}

Expected<Image> Image::drawnScaled(PointSize size, double scale) const {
  // Capping points times scale at 1e9 keeps the rounded result within int before pixelsFor casts
  // it; checkSize then refuses anything over the pixel cap.
  if (!validScale(scale) || !std::isfinite(size.width) || !std::isfinite(size.height) || size.width <= 0 ||
      size.height <= 0 || size.width * scale > 1e9 || size.height * scale > 1e9)
    return imageError(kImageErrorInvalidArgument, "The size and scale must be positive numbers");
  return drawnScaled(PixelSize{pixelsFor(size.width, scale), pixelsFor(size.height, scale)}, scale);
}

Expected<Bytes> Image::jpegData(double quality) const {
  auto value = image_detail::jpegQuality(quality);
  if (!value) return value.error();
  return image_detail::encodeJpeg(pixels_, size_, *value);
}

// The opacity flag is computed with a full pass over the alpha bytes on every call.
Expected<Bytes> Image::pngData() const { return image_detail::encodePng(pixels_, size_, isOpaque()); }

}  // namespace platform
