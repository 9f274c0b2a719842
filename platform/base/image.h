// Bitmap images: decoding JPEG and PNG, drawing at another size, encoding JPEG and PNG.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/base/error.h"

namespace platform {

inline constexpr const char* kImageErrorDomain = "VellImageErrorDomain";
enum ImageErrorCode : std::int64_t {
  kImageErrorUnsupportedFormat = 1,  // neither JPEG nor PNG
  kImageErrorCorruptData = 2,        // the decoder refused the data
  kImageErrorTooLarge = 3,           // more pixels than allowed
  kImageErrorInvalidArgument = 4,    // a size, scale or quality out of range
  kImageErrorEncodingFailed = 5,
};

// The largest image decoded or created: 100 megapixels.
inline constexpr std::uint64_t kMaxImagePixels = 100'000'000;

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

struct PointSize {
  double width = 0;
  double height = 0;
  bool operator==(const PointSize&) const = default;
};

struct ImageDecodeOptions {
  // Pixels per point of the decoded image.
  double scale = 1;
  // For a small copy of a large picture: a JPEG may be decoded at 1/2, 1/4 or 1/8 of its size (the
  // decoder's own reduced decoding, much faster) as long as both sides stay at least this large.
  // Zero sides ask for the full size. PNG is always decoded at full size.
  PixelSize minimumSize{};
  // Pictures with more pixels than this are refused before anything is decoded.
  std::uint64_t maxPixels = kMaxImagePixels;
  // The most memory, in bytes, a decoder may hold for a picture it cannot decode a row at a time:
  // a progressive JPEG's coefficients, and an interlaced PNG's whole bitmap when it is read by
  // rows. A picture that needs more is refused as too large before its pixels are decoded.
  std::uint64_t maxDecoderMemory = UINT64_MAX;
};

// An immutable-size bitmap of 8-bit RGBA pixels with premultiplied alpha (each colour already
// multiplied by its alpha), rows from top to bottom without padding, and a scale: its size in points
// is its size in pixels divided by the scale.
class Image {
 public:
  // A transparent bitmap (every byte 0).
  static Expected<Image> blank(PixelSize size, double scale = 1);
  // A bitmap from pixels in the layout above; `pixels` must hold width * height * 4 bytes and every
  // colour must not exceed its alpha.
  static Expected<Image> fromPremultipliedRGBA(PixelSize size, std::vector<std::uint8_t> pixels, double scale = 1);

  // Decodes JPEG or PNG data, told apart by their signatures. Corrupt data gives an error, and so
  // does data that ends before the picture's last rows; a JPEG that lacks only its end marker
  // decodes.
  static Expected<Image> decode(std::span<const std::uint8_t> data, const ImageDecodeOptions& options = {});
  static Expected<Image> decodeFile(const std::filesystem::path& path, const ImageDecodeOptions& options = {});

  PixelSize pixelSize() const { return size_; }
  double scale() const { return scale_; }
  // The size in points: pixels / scale.
  PointSize size() const { return {size_.width / scale_, size_.height / scale_}; }

  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  // The premultiplied RGBA of one pixel; (0, 0) is the top-left corner.
  std::array<std::uint8_t, 4> pixelAt(int x, int y) const;
  // True when every pixel has alpha 255.
  bool isOpaque() const;

  // A new bitmap of the given size with this image drawn over all of it: area-averaged where it
  // shrinks, bilinear where it grows.
  Expected<Image> drawnScaled(PixelSize size, double scale) const;
  // The same for a size in points: the bitmap has points * scale pixels, rounded up.
  Expected<Image> drawnScaled(PointSize size, double scale) const;

  // JPEG at a quality from 0.0 (smallest) to 1.0 (best), as libjpeg's 0 to 100 (0.9 is 90); values
  // outside are clamped. JPEG has no alpha: transparent parts come out over black.
  Expected<Bytes> jpegData(double quality) const;
  // PNG, with alpha unless the image is opaque.
  Expected<Bytes> pngData() const;

 private:
  Image(PixelSize size, std::vector<std::uint8_t> pixels, double scale)
      : size_(size), scale_(scale), pixels_(std::move(pixels)) {}

  PixelSize size_;
  double scale_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace platform
