// PNG through libpng. Decoding uses libpng's row-by-row reader, so that a picture is read a row at
// a time (an interlaced one, whose rows are only complete after the last pass, is decoded whole);
// encoding uses the simplified API. libpng reports fatal errors through a callback that must not
// return, so ours longjmps back to the setjmp in the step that called the library; those steps keep
// no C++ objects on their stack frames, and everything they touch lives in the decoder object.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

// Straight alpha to premultiplied, in place.
void premultiply(std::uint8_t* pixels, std::size_t size) {
  for (std::size_t i = 0; i + 3 < size; i += 4) {
    const unsigned alpha = pixels[i + 3];
    if (alpha == 255) continue;
    for (int c = 0; c < 3; ++c) pixels[i + c] = multiply(pixels[i + c], alpha);
  }
}

// libpng's read state over data in memory.
struct PngDecoder {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ImageInput* input = nullptr;
  char message[200] = {};

  PngDecoder() = default;
  PngDecoder(const PngDecoder&) = delete;
  PngDecoder& operator=(const PngDecoder&) = delete;
  ~PngDecoder() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

void onPngError(png_structp png, png_const_charp message) {
  auto* decoder = static_cast<PngDecoder*>(png_get_error_ptr(png));
  std::snprintf(decoder->message, sizeof decoder->message, "%s", message ? message : "");
  png_longjmp(png, 1);
}

// Warnings (a damaged ancillary chunk, which libpng skips) are tolerated, as other decoders do.
void onPngWarning(png_structp, png_const_charp) {}

void readPngData(png_structp png, png_bytep out, png_size_t length) {
  auto* decoder = static_cast<PngDecoder*>(png_get_io_ptr(png));
  while (length > 0) {
    const std::ptrdiff_t got = decoder->input->read(out, length);
    if (got < 0) png_error(png, decoder->input->failure().c_str());
    if (got == 0) png_error(png, "The data ends early");
    out += got;
    length -= static_cast<png_size_t>(got);
  }
}

// Steps that call into libpng: each returns false after a libpng error.
bool readPngHeader(PngDecoder* decoder) {
  if (setjmp(png_jmpbuf(decoder->png))) return false;
  png_set_read_fn(decoder->png, decoder, readPngData);
  png_read_info(decoder->png, decoder->info);
  return true;
}

// Asks for 8-bit RGBA with straight alpha in sRGB, as libpng's simplified reader gives it: palettes
// and small greys expanded, grey made RGB, transparency as alpha, an opaque alpha added, 16-bit
// samples scaled; a file gamma other than sRGB's corrected (16-bit files without a gamma count as
// linear, as the simplified reader takes them). The number of passes through the rows goes to
// `passes` (more than one for an interlaced picture).
bool setUpPngOutput(PngDecoder* decoder, int* passes) {
  if (setjmp(png_jmpbuf(decoder->png))) return false;
  png_structp png = decoder->png;
  png_infop info = decoder->info;
  const int bitDepth = png_get_bit_depth(png, info);
  const int colorType = png_get_color_type(png, info);
  // The first call gives the file's gamma when it names none; the second the output's.
  png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, bitDepth == 16 ? PNG_GAMMA_LINEAR : PNG_DEFAULT_sRGB);
  png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
  png_set_expand(png);
  if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  if (bitDepth == 16) png_set_scale_16(png);
  *passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

bool readPngRow(PngDecoder* decoder, std::uint8_t* row) {
  if (setjmp(png_jmpbuf(decoder->png))) return false;
  png_read_row(decoder->png, row, nullptr);
  return true;
}

// All passes of an interlaced picture into `rows` (one pointer per row).
bool readPngImage(PngDecoder* decoder, png_bytepp rows) {
  if (setjmp(png_jmpbuf(decoder->png))) return false;
  png_read_image(decoder->png, rows);
  return true;
}

Error pngFailure(const PngDecoder& decoder) {
  return imageError(kImageErrorCorruptData, std::string("Cannot decode the PNG data: ") + decoder.message);
}

// Reads the header, checks the size and sets up the output; the rows follow.
class PngReader {
 public:
  explicit PngReader(ImageInput input) : input_(std::move(input)) {}

  Expected<void> open(const ImageDecodeOptions& options) {
    decoder_.input = &input_;
    decoder_.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decoder_, onPngError, onPngWarning);
    if (decoder_.png) decoder_.info = png_create_info_struct(decoder_.png);
    if (!decoder_.png || !decoder_.info) return imageError(kImageErrorCorruptData, "Cannot start decoding the PNG data");
    if (!readPngHeader(&decoder_)) return pngFailure(decoder_);
    const png_uint_32 width = png_get_image_width(decoder_.png, decoder_.info);
    const png_uint_32 height = png_get_image_height(decoder_.png, decoder_.info);
    if (static_cast<std::uint64_t>(width) * height > options.maxPixels || width > 0x7fffffffu / 4 || height > 0x7fffffffu)
      return imageError(kImageErrorTooLarge, "The PNG image is " + std::to_string(width) + "x" + std::to_string(height) +
                                                 " pixels: too large to decode");
    if (!setUpPngOutput(&decoder_, &passes_)) return pngFailure(decoder_);
    size_ = {static_cast<int>(width), static_cast<int>(height)};
    if (png_get_rowbytes(decoder_.png, decoder_.info) != stride())
      return imageError(kImageErrorCorruptData, "Unexpected PNG output format");
    return {};
  }

  PixelSize size() const { return size_; }
  std::size_t stride() const { return static_cast<std::size_t>(size_.width) * 4; }
  bool interlaced() const { return passes_ > 1; }

  // The next row of a picture that is not interlaced, premultiplied.
  Expected<void> readRow(std::uint8_t* row) {
    if (!readPngRow(&decoder_, row)) return pngFailure(decoder_);
    premultiply(row, stride());
    return {};
  }

  // The whole picture into `pixels` (height * stride bytes), premultiplied.
  Expected<void> readImage(std::uint8_t* pixels) {
    std::vector<png_bytep> rows(static_cast<std::size_t>(size_.height));
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = pixels + y * stride();
    if (!readPngImage(&decoder_, rows.data())) return pngFailure(decoder_);
    premultiply(pixels, rows.size() * stride());
    return {};
  }

 private:
  ImageInput input_;
  PngDecoder decoder_;
  PixelSize size_;
  int passes_ = 1;
};

// Rows decoded as they are read; an interlaced picture is decoded whole on open and its rows handed
// out.
class PngRows final : public RowSource {
 public:
  explicit PngRows(ImageInput input) : reader_(std::move(input)) {}

  Expected<void> open(const ImageDecodeOptions& options) {
    if (auto opened = reader_.open(options); !opened) return opened.error();
    if (!reader_.interlaced()) return {};
    const std::uint64_t bytes = static_cast<std::uint64_t>(reader_.stride()) * static_cast<std::uint64_t>(reader_.size().height);
    if (bytes > options.maxDecoderMemory)
      return imageError(kImageErrorTooLarge, "The interlaced PNG image needs " + std::to_string(bytes) +
                                                 " bytes to decode: more than allowed");
    whole_.resize(static_cast<std::size_t>(bytes));
    return reader_.readImage(whole_.data());
  }

  PixelSize size() const override { return reader_.size(); }
  std::uint64_t decoderMemory() const override { return whole_.size(); }

  Expected<void> readRow(std::uint8_t* row) override {
    if (failed_ || next_ >= reader_.size().height) return imageError(kImageErrorInvalidArgument, "No PNG rows are left to read");
    if (!reader_.interlaced()) {
      if (auto read = reader_.readRow(row); !read) {
        failed_ = true;
        return read.error();
      }
    } else {
      std::memcpy(row, &whole_[static_cast<std::size_t>(next_) * reader_.stride()], reader_.stride());
    }
    ++next_;
    return {};
  }

 private:
  PngReader reader_;
  std::vector<std::uint8_t> whole_;
  int next_ = 0;
  bool failed_ = false;
};

}  // namespace

bool looksLikePng(std::span<const std::uint8_t> data) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return data.size() >= 8 && std::memcmp(data.data(), kSignature, 8) == 0;
}

Expected<DecodedPixels> decodePng(std::span<const std::uint8_t> data, const ImageDecodeOptions& options) {
  PngReader reader{ImageInput(data)};
  if (auto opened = reader.open(options); !opened) return opened.error();
  DecodedPixels result;
  result.size = reader.size();
  result.pixels.resize(reader.stride() * static_cast<std::size_t>(result.size.height));
  if (reader.interlaced()) {
    if (auto read = reader.readImage(result.pixels.data()); !read) return read.error();
    return result;
  }
  for (std::size_t y = 0; y < static_cast<std::size_t>(result.size.height); ++y)
    if (auto read = reader.readRow(&result.pixels[y * reader.stride()]); !read) return read.error();
  return result;
}

Expected<std::unique_ptr<RowSource>> openPngRows(ImageInput input, const ImageDecodeOptions& options) {
  auto rows = std::make_unique<PngRows>(std::move(input));
  if (auto opened = rows->open(options); !opened) return opened.error();
  return std::unique_ptr<RowSource>(std::move(rows));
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
