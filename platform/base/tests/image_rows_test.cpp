/*
 * Checks the row-at-a-time image code against the whole-picture Image API. ImageRowReader must
 * give, row by row, the same pixels and errors that Image::decode gives for JPEG and PNG, read
 * from memory or from a file. ImageRowResampler must give the rows of drawnScaled, and
 * JpegRowWriter must give the bytes of jpegData. Helpers build test pictures, write PNGs and
 * unusual JPEG layouts directly with libpng and libjpeg, and read PNGs with libpng's simplified
 * reader as a separate reference. A reader is opened, then read with readRow while rowsLeft is
 * above zero, and most tests loop over a table of cases under SCOPED_TRACE so that a failure names
 * its case.
 */
#include "platform/base/image_rows.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "platform/base/file_handle.h"
#include "platform/base/file_io.h"
#include "platform/base/tests/test_support.h"

namespace platform {
namespace {

// An opaque picture with fine texture over gradients, so that JPEG and resampling have work to do.
Image textured(int width, int height) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Division binds tighter than ^, so red is a left-to-right ramp with its low four bits
      // flipped by a small diagonal pattern; at x = 1, y = 0 of a 97-wide picture it is 2 ^ 7 = 5.
      pixels.push_back(static_cast<std::uint8_t>((x * 255) / width ^ ((x * 7 + y * 13) & 15)));
      pixels.push_back(static_cast<std::uint8_t>((y * 255) / height));
      pixels.push_back(static_cast<std::uint8_t>(((x + y) * 97) & 255));
      // Alpha is 255 everywhere, so the premultiplied colours equal the plain ones.
      pixels.push_back(255);
    }
  return *Image::fromPremultipliedRGBA({width, height}, std::move(pixels));
}

// A picture with transparent and half-covered parts.
Image translucent(int width, int height) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Alpha climbs from 0 in the first column to 255 in the last; the max keeps a one-pixel-wide
      // picture from dividing by zero, and its only column then has alpha 0.
      const auto alpha = static_cast<std::uint8_t>((x * 255) / std::max(width - 1, 1));
      // Each colour stays at or below alpha, as premultiplied data requires: red is half of alpha,
      // and blue is alpha on odd rows and 0 on even ones. Column 32 of a 33-wide picture is
      // therefore (127, 0, 0 or 255, 255).
      pixels.insert(pixels.end(), {static_cast<std::uint8_t>(alpha / 2), 0, static_cast<std::uint8_t>(y % 2 ? alpha : 0), alpha});
    }
  return *Image::fromPremultipliedRGBA({width, height}, std::move(pixels));
}

// Every row of the reader, joined; fails the test on a read error.
std::vector<std::uint8_t> readAll(ImageRowReader& reader) {
  std::vector<std::uint8_t> pixels;
  // The loop stops at the first failed read and returns the rows before it, so a reader stuck on
  // an error cannot keep the loop running.
  while (reader.rowsLeft() > 0) {
    auto row = reader.readRow();
    EXPECT_TRUE(row) << row.error().description();
    if (!row) break;
    pixels.insert(pixels.end(), row->begin(), row->end());
  }
  return pixels;
}

TEST(ImageRowsTest, TheReaderGivesTheRowsThatDecodeGivesForJpegAndPng) {
  const Image picture = textured(97, 61);
  struct Case {
    const char* name;
    Bytes data;
    ImageDecodeOptions options;
  };
  // Each case is decoded both ways with the same options; the reduced case asks for at least 90x70
  // from 400x300, and the size check below requires both ways to choose the same output size.
  const Case cases[] = {
      {"JPEG", *picture.jpegData(0.9), {}},
      {"JPEG, reduced decoding", *textured(400, 300).jpegData(0.8), {.minimumSize = {90, 70}}},
      {"PNG with alpha", *translucent(33, 20).pngData(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto whole = Image::decode(c.data, c.options);
    ASSERT_TRUE(whole) << whole.error().description();
    auto reader = ImageRowReader::open(c.data, c.options);
    ASSERT_TRUE(reader) << reader.error().description();
    EXPECT_EQ(reader->pixelSize(), whole->pixelSize());
    EXPECT_EQ(readAll(*reader), whole->pixels());
    // Past the last row there is nothing, and saying so is an error rather than a crash.
    EXPECT_FALSE(reader->readRow());
  }
}

TEST(ImageRowsTest, TheReaderRefusesWhatDecodeRefusesWithTheSameErrors) {
  Bytes jpeg = *textured(16, 16).jpegData(0.8);
  Bytes huge = jpeg;
  const std::size_t sof = test_support::jpegFrameHeader(huge);
  // The frame header holds height, then width, as big-endian 16-bit values after its marker,
  // length and precision bytes. 10000 x 10001 is 100,010,000 pixels, just past the limit named in
  // the case.
  huge[sof + 5] = 10000 >> 8, huge[sof + 6] = 10000 & 0xFF;  // height
  huge[sof + 7] = 10001 >> 8, huge[sof + 8] = 10001 & 0xFF;  // width
  struct Case {
    const char* name;
    Bytes data;
    std::int64_t code;
  };
  const Case cases[] = {
      {"empty", {}, kImageErrorUnsupportedFormat},
      {"not a picture", Bytes{'G', 'I', 'F', '8', '9', 'a'}, kImageErrorUnsupportedFormat},
      {"JPEG garbage", Bytes{0xFF, 0xD8, 0xFF, 0x00, 0x01, 0x02}, kImageErrorCorruptData},
      {"JPEG cut in its header", Bytes(jpeg.begin(), jpeg.begin() + 20), kImageErrorCorruptData},
      {"more than 100 megapixels", huge, kImageErrorTooLarge},
  };
  // Each input is checked against both the reader and Image::decode, so the two must refuse the
  // same inputs with the same code.
  for (const auto& c : cases) {
    auto reader = ImageRowReader::open(c.data);
    ASSERT_FALSE(reader) << c.name;
    EXPECT_EQ(reader.error().domain(), kImageErrorDomain) << c.name;
    EXPECT_EQ(reader.error().code(), c.code) << c.name;
    EXPECT_EQ(Image::decode(c.data).error().code(), c.code) << c.name;
  }
}

TEST(ImageRowsTest, DataThatBreaksAfterTheRowsFailsTheLastReadAndEveryOneAfter) {
  // The image data cut short, then a second frame header: the rows come (the missing ones grey),
  // but the data's end is corrupt, which fails the read that finishes the picture.
  const Bytes jpeg = *textured(64, 48).jpegData(0.9);
  const std::size_t sof = test_support::jpegFrameHeader(jpeg);
  // Keeps three quarters of the data, then appends 19 bytes starting at the frame header, the
  // length of a three-component frame header with its marker. The tail therefore reads as a second
  // frame header where the scan data should go on.
  Bytes broken(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * 3 / 4));
  broken.insert(broken.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(sof),
                jpeg.begin() + static_cast<std::ptrdiff_t>(sof + 19));
  auto reader = ImageRowReader::open(broken);
  ASSERT_TRUE(reader) << reader.error().description();
  // 47 of the 48 rows succeed despite the lost data; only the read that finishes the picture
  // reaches the broken end and fails.
  for (int y = 0; y + 1 < 48; ++y) ASSERT_TRUE(reader->readRow()) << "row " << y;
  auto last = reader->readRow();
  ASSERT_FALSE(last);
  EXPECT_EQ(last.error().code(), kImageErrorCorruptData);
  // Once failed, the reader keeps failing.
  EXPECT_FALSE(reader->readRow());
  EXPECT_EQ(Image::decode(broken).error().code(), kImageErrorCorruptData);
}

TEST(ImageRowsTest, TheResamplerGivesTheRowsOfDrawnScaled) {
  struct Case {
    PixelSize from, to;
  };
  // Shrinking by whole and uneven factors, growing, one axis each way, and a single row.
  const Case cases[] = {{{40, 30}, {16, 12}}, {{97, 61}, {23, 40}}, {{10, 7}, {33, 19}},
                        {{50, 9}, {7, 30}},   {{20, 20}, {20, 20}}, {{31, 1}, {5, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from.width) + "x" + std::to_string(c.from.height) + " to " +
                 std::to_string(c.to.width) + "x" + std::to_string(c.to.height));
    // Each size is tried with an opaque and a translucent picture, so rows with varying alpha are
    // compared too.
    for (const Image& picture : {textured(c.from.width, c.from.height), translucent(c.from.width, c.from.height)}) {
      auto whole = picture.drawnScaled(c.to, 1);
      ASSERT_TRUE(whole);
      ImageRowResampler resampler(c.from, c.to);
      std::vector<std::uint8_t> rows;
      int held = 0;
      const std::size_t stride = static_cast<std::size_t>(c.from.width) * 4;
      for (int y = 0; y < c.from.height; ++y) {
        // Rows are pushed top to bottom straight from the picture's buffer, 4 bytes per pixel.
        resampler.pushRow(std::span(&picture.pixels()[static_cast<std::size_t>(y) * stride], stride));
        // After each pushed row the resampler may have none, one or several output rows ready, so
        // it is drained until it returns an empty span.
        for (auto out = resampler.nextRow(); !out.empty(); out = resampler.nextRow()) {
          rows.insert(rows.end(), out.begin(), out.end());
          ++held;
        }
      }
      // By the last source row every output row must have come out, e.g. 12 rows for 40x30 to
      // 16x12, and none may come after it.
      EXPECT_EQ(held, c.to.height);
      EXPECT_EQ(rows, whole->pixels());
      EXPECT_TRUE(resampler.nextRow().empty());
    }
  }
}

TEST(ImageRowsTest, TheWriterMakesTheBytesOfJpegDataAndRefusesTooFewOrTooManyRows) {
  const Image picture = textured(45, 30);
  const std::size_t stride = 45 * 4;
  auto row = [&](int y) { return std::span(&picture.pixels()[static_cast<std::size_t>(y) * stride], stride); };

  auto writer = JpegRowWriter::start({45, 30}, 0.75);
  ASSERT_TRUE(writer);
  for (int y = 0; y < 30; ++y) ASSERT_TRUE(writer->writeRow(row(y)));
  // All 30 rows are already written, so a 31st is refused.
  EXPECT_FALSE(writer->writeRow(row(0))) << "a row too many";
  // Read before finish, which adds the end of the JPEG, so it must be above zero yet no more than
  // the final size.
  const std::size_t beforeFinish = writer->outputSize();
  auto bytes = writer->finish();
  ASSERT_TRUE(bytes) << bytes.error().description();
  // The streamed bytes must equal jpegData's at the same quality.
  EXPECT_EQ(*bytes, *picture.jpegData(0.75));
  EXPECT_GT(beforeFinish, 0u);
  EXPECT_LE(beforeFinish, bytes->size()) << "what the rows made so far, without the end";

  auto short_ = JpegRowWriter::start({45, 30}, 0.75);
  ASSERT_TRUE(short_);
  ASSERT_TRUE(short_->writeRow(row(0)));
  // The stride is 45 x 4 = 180 bytes, so a 10-byte row is refused; with only one of 30 rows
  // written, finish then fails.
  EXPECT_FALSE(short_->writeRow(std::span(row(1).data(), 10))) << "a row shorter than the picture";
  EXPECT_FALSE(short_->finish()) << "rows missing";

  // A zero width is an invalid argument; 20000 x 10000 is 200 megapixels and is refused as too
  // large.
  EXPECT_EQ(JpegRowWriter::start({0, 10}, 0.9).error().code(), kImageErrorInvalidArgument);
  EXPECT_EQ(JpegRowWriter::start({20000, 10000}, 0.9).error().code(), kImageErrorTooLarge);
}

// A PNG written with libpng itself: any colour type, depth, interlacing and gamma; the samples
// come from `sample` (row, column, channel) in the file's own layout.
struct PngFormat {
  const char* name;
  // A PNG_COLOR_TYPE_* value, passed to png_set_IHDR.
  int colorType;
  // Bits per sample: 1, 2, 4, 8 or 16; depths below 8 are packed several samples to a byte.
  int bitDepth;
  bool interlaced = false;
  // Written as a gAMA chunk only when set.
  std::optional<double> gamma = std::nullopt;
  // Used only for palette pictures: gives the first three entries alpha 0, 128 and 200.
  bool transparentPaletteEntry = false;
};

Bytes writePng(const PngFormat& format, int width, int height) {
  Bytes out;
  // The formats are valid: a libpng error here is a broken test, which stops.
  png_structp png = png_create_write_struct(
      PNG_LIBPNG_VER_STRING, nullptr,
      [](png_structp, png_const_charp message) {
        // libpng's error handler must not return, so a failure aborts rather than continuing with
        // a half-written PNG.
        std::fprintf(stderr, "libpng could not write the test picture: %s\n", message);
        std::abort();
      },
      nullptr);
  png_infop info = png_create_info_struct(png);
  // Encoded bytes are appended to out, which png_get_io_ptr returns as the io pointer given here.
  png_set_write_fn(png, &out, [](png_structp p, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
    bytes->insert(bytes->end(), data, data + length);
  }, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), format.bitDepth,
               format.colorType, format.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (format.colorType == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[16];
    for (int i = 0; i < 16; ++i)
      palette[i] = {static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 16), static_cast<png_byte>(i * 7)};
    // The palette has as many entries as the depth can index, capped at 16: 4 entries for 2-bit
    // pictures, 16 for 4- and 8-bit ones.
    png_set_PLTE(png, info, palette, std::min(16, 1 << format.bitDepth));
    if (format.transparentPaletteEntry) {
      png_byte alpha[3] = {0, 128, 200};
      // Palette entries past the three given stay opaque.
      png_set_tRNS(png, info, alpha, 3, nullptr);
    }
  }
  if (format.gamma) png_set_gAMA(png, info, *format.gamma);
  png_write_info(png, info);
  // Channels per pixel come from the header just set: 1 for palette and grey, 2 for grey with
  // alpha, 3 for RGB, 4 for RGBA.
  const int channels = png_get_channels(png, info);
  const std::size_t sampleBytes = format.bitDepth == 16 ? 2 : 1;
  // The outer vector is sized once and never grows, so each row's data pointer stays valid until
  // png_write_image.
  std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(height));
  std::vector<png_bytep> pointers;
  for (int y = 0; y < height; ++y) {
    auto& row = rows[static_cast<std::size_t>(y)];
    // Zero-filled so that packed samples can be ORed into it.
    row.assign(png_get_rowbytes(png, info), 0);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        unsigned value = static_cast<unsigned>((x * 37 + y * 11 + c * 91) ^ (x * y));
        // Palette indices are kept below the entry count, so every pixel names a real entry.
        if (format.colorType == PNG_COLOR_TYPE_PALETTE) value %= static_cast<unsigned>(std::min(16, 1 << format.bitDepth));
        if (format.bitDepth == 16) {
          const std::size_t at = (static_cast<std::size_t>(x) * channels + c) * sampleBytes;
          // PNG stores 16-bit samples high byte first; here the high byte is value >> 3 and the
          // low byte is value * 13, truncated.
          row[at] = static_cast<png_byte>(value >> 3), row[at + 1] = static_cast<png_byte>(value * 13);
        } else if (format.bitDepth == 8) {
          row[static_cast<std::size_t>(x) * channels + c] = static_cast<png_byte>(value);
        } else {
          // Packed samples, the first in the highest bits.
          const int perByte = 8 / format.bitDepth;
          const unsigned sample = value & ((1u << format.bitDepth) - 1);
          // For 2-bit samples, four to a byte: x = 5 goes into byte 1 at shift 8 - 2 x (1 + 1) =
          // 4.
          row[static_cast<std::size_t>(x / perByte)] |=
              static_cast<png_byte>(sample << (8 - format.bitDepth * (x % perByte + 1)));
        }
      }
    pointers.push_back(row.data());
  }
  // png_write_image writes each row and, for an interlaced picture, produces the Adam7 passes from
  // the same full rows.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// libpng's simplified reader's answer, premultiplied: what pictures decoded as before rows.
std::vector<std::uint8_t> simplifiedRead(const Bytes& data) {
  png_image image;
  // The simplified API needs the struct zeroed and its version set before reading begins.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_memory(&image, data.data(), data.size())) << image.message;
  // Requesting 8-bit RGBA whatever the file holds leaves every conversion to libpng.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
  png_image_free(&image);
  // Premultiplies with rounding to nearest: colour 200 under alpha 128 gives (25600 + 127) / 255 =
  // 100.
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
    for (int c = 0; c < 3; ++c) pixels[i + c] = static_cast<std::uint8_t>((pixels[i + c] * pixels[i + 3] + 127) / 255);
  return pixels;
}

TEST(ImageRowsTest, PngRowsAreThePixelsOfLibpngsOwnReaderInEveryFormat) {
  const PngFormat formats[] = {
      {.name = "RGB", .colorType = PNG_COLOR_TYPE_RGB, .bitDepth = 8},
      {.name = "RGBA", .colorType = PNG_COLOR_TYPE_RGB_ALPHA, .bitDepth = 8},
      {.name = "palette", .colorType = PNG_COLOR_TYPE_PALETTE, .bitDepth = 4},
      {.name = "palette with transparent entries", .colorType = PNG_COLOR_TYPE_PALETTE, .bitDepth = 8,
       .transparentPaletteEntry = true},
      {.name = "grey, one bit", .colorType = PNG_COLOR_TYPE_GRAY, .bitDepth = 1},
      {.name = "grey with alpha", .colorType = PNG_COLOR_TYPE_GRAY_ALPHA, .bitDepth = 8},
      {.name = "16-bit RGBA, linear without a gamma", .colorType = PNG_COLOR_TYPE_RGB_ALPHA, .bitDepth = 16},
      {.name = "16-bit grey with an sRGB gamma", .colorType = PNG_COLOR_TYPE_GRAY, .bitDepth = 16, .gamma = 1 / 2.2},
      {.name = "RGB with a gamma of 1", .colorType = PNG_COLOR_TYPE_RGB, .bitDepth = 8, .gamma = 1.0},
      {.name = "interlaced RGBA", .colorType = PNG_COLOR_TYPE_RGB_ALPHA, .bitDepth = 8, .interlaced = true},
      {.name = "interlaced palette", .colorType = PNG_COLOR_TYPE_PALETTE, .bitDepth = 2, .interlaced = true},
  };
  for (const auto& format : formats) {
    SCOPED_TRACE(format.name);
    // 37 x 23 is odd in both directions, so packed rows end part-way through a byte and interlace
    // passes come out uneven.
    const Bytes png = writePng(format, 37, 23);
    const auto expected = simplifiedRead(png);
    auto reader = ImageRowReader::open(png);
    ASSERT_TRUE(reader) << reader.error().description();
    EXPECT_EQ(reader->pixelSize(), (PixelSize{37, 23}));
    // Both the reader and the whole decode must match libpng's own answer.
    EXPECT_EQ(readAll(*reader), expected);
    auto whole = Image::decode(png);
    ASSERT_TRUE(whole) << whole.error().description();
    EXPECT_EQ(whole->pixels(), expected);
  }
}

TEST(ImageRowsTest, APngIsDecodedAsItsRowsAreRead) {
  // The image data cut short: the rows before the cut come (libpng reads the data 8 KB at a time),
  // the first after it fails, with the error a whole decode gives.
  const Bytes png = *textured(1000, 800).pngData();
  // Only the first half of the file is kept, yet the first row must still come.
  const Bytes cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
  auto reader = ImageRowReader::open(cut);
  ASSERT_TRUE(reader) << reader.error().description();
  auto first = reader->readRow();
  ASSERT_TRUE(first) << first.error().description();
  // A non-interlaced PNG needs no buffer for the whole picture.
  EXPECT_EQ(reader->decoderMemory(), 0u) << "nothing held besides rows";
  std::optional<Error> failure;
  // Reads until the first failure or until no rows are left; running out of rows without a failure
  // fails the assertion below.
  while (reader->rowsLeft() > 0 && !failure)
    if (auto row = reader->readRow(); !row) failure = row.error();
  ASSERT_TRUE(failure) << "rows past the cut";
  EXPECT_EQ(failure->code(), kImageErrorCorruptData);
  EXPECT_FALSE(reader->readRow()) << "nothing after a failure";
  EXPECT_EQ(Image::decode(cut).error().code(), kImageErrorCorruptData);
}

// JPEG layouts our encoder does not write, written with libjpeg itself.
enum class JpegLayout {
  Progressive,       // libjpeg's standard progression: ten scans, the later ones refining the earlier
  RestartMarkers,    // one scan, a restart marker after every row of blocks
  ScanPerComponent,  // sequential, one scan for each of the three components
};

Bytes libjpegFile(const Image& picture, JpegLayout layout) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  // jpeg_std_error's handler exits the process on a libjpeg error, so a failure here ends the test
  // run.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output with malloc and sets buffer and size when compression finishes;
  // the bytes are copied and the buffer freed below.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(picture.pixelSize().width);
  info.image_height = static_cast<JDIMENSION>(picture.pixelSize().height);
  info.input_components = 4;
  // JCS_EXT_RGBX takes 4 bytes per pixel and ignores the fourth, so RGBA pixels go in as they are
  // and alpha is dropped. It is set before jpeg_set_defaults, which chooses the JPEG colour space
  // from it.
  info.in_color_space = JCS_EXT_RGBX;
  jpeg_set_defaults(&info);
  static const jpeg_scan_info kScanPerComponent[] = {
      {1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}};
  switch (layout) {
    case JpegLayout::Progressive:
      jpeg_simple_progression(&info);
      break;
    case JpegLayout::RestartMarkers:
      // restart_in_rows counts rows of MCUs, so a restart marker follows each one.
      info.restart_in_rows = 1;
      break;
    case JpegLayout::ScanPerComponent:
      info.scan_info = kScanPerComponent;
      info.num_scans = 3;
      break;
  }
  jpeg_start_compress(&info, TRUE);
  const std::size_t stride = static_cast<std::size_t>(picture.pixelSize().width) * 4;
  while (info.next_scanline < info.image_height) {
    // jpeg_write_scanlines advances next_scanline, so this picks the next source row; libjpeg only
    // reads the row, but its type requires a non-const pointer.
    JSAMPROW row = const_cast<std::uint8_t*>(&picture.pixels()[info.next_scanline * stride]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

TEST(ImageRowsTest, PicturesThatMustBeHeldWholeAreRefusedPastTheDecodersBound) {
  const Image picture = textured(300, 200);
  struct Case {
    const char* name;
    Bytes data;
    // Zero for a picture decoded a row at a time.
    std::uint64_t held;  // what the decoder holds for the whole picture
  };
  // A progressive JPEG keeps each 8x8 block's 64 coefficients of 2 bytes: 38 x 25 blocks of
  // luminance, half as many each way of the two colours.
  const Case cases[] = {
      {"a progressive JPEG", libjpegFile(picture, JpegLayout::Progressive), (38 * 26 + 2 * 19 * 13) * 128},
      {"an interlaced PNG", writePng({.name = "interlaced", .colorType = PNG_COLOR_TYPE_RGB, .bitDepth = 8, .interlaced = true}, 300, 200), 300 * 200 * 4},
      {"a JPEG", *picture.jpegData(0.8), 0},
      {"a PNG", *picture.pngData(), 0},
  };
  // The expected amounts: (38 x 26 + 2 x 19 x 13) x 128 = 1482 x 128 = 189,696 bytes of
  // coefficients for the progressive JPEG, and 300 x 200 x 4 = 240,000 for the interlaced PNG.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reader = ImageRowReader::open(c.data);
    ASSERT_TRUE(reader) << reader.error().description();
    EXPECT_EQ(reader->decoderMemory(), c.held);
    EXPECT_EQ(readAll(*reader), Image::decode(c.data)->pixels());
    // The bound is inclusive: exactly held bytes is allowed, and one less is refused as too large.
    EXPECT_TRUE(ImageRowReader::open(c.data, {.maxDecoderMemory = c.held}));
    // A picture that holds nothing has no lower bound to test.
    if (c.held == 0) continue;
    auto refused = ImageRowReader::open(c.data, {.maxDecoderMemory = c.held - 1});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code(), kImageErrorTooLarge);
  }
}

TEST(ImageRowsTest, APictureFileIsReadAsTheRowsNeedIt) {
  test_support::TempFolder folder;
  const Image picture = textured(120, 90);
  struct Case {
    const char* name;
    Bytes data;
  };
  const Case cases[] = {
      {"JPEG", *picture.jpegData(0.9)},
      {"progressive JPEG", libjpegFile(picture, JpegLayout::Progressive)},
      {"PNG", *translucent(120, 90).pngData()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder.path() / c.name;
    ASSERT_TRUE(writeFileAtomically(path, c.data));
    auto file = FileHandle::fileHandleForReadingAtPath(path);
    ASSERT_TRUE(file);
    // The file reader must give the same rows as a reader over the same bytes in memory.
    auto fromFile = ImageRowReader::open(*file);
    ASSERT_TRUE(fromFile) << fromFile.error().description();
    auto fromMemory = ImageRowReader::open(c.data);
    ASSERT_TRUE(fromMemory);
    EXPECT_EQ(readAll(*fromFile), readAll(*fromMemory));
  }

  // A file that shrinks under the reader ends early: the PNG's next rows fail, nothing crashes.
  const Bytes png = *textured(200, 200).pngData();
  const auto path = folder.path() / "shrinks.png";
  ASSERT_TRUE(writeFileAtomically(path, png));
  auto file = FileHandle::fileHandleForReadingAtPath(path);
  ASSERT_TRUE(file);
  auto reader = ImageRowReader::open(*file);
  ASSERT_TRUE(reader) << reader.error().description();
  // The file is cut to 200 bytes only after open has succeeded, so later rows read past the new
  // end.
  ASSERT_EQ(::truncate(path.c_str(), 200), 0);
  std::optional<Error> failure;
  while (reader->rowsLeft() > 0 && !failure)
    if (auto row = reader->readRow(); !row) failure = row.error();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code(), kImageErrorCorruptData);

  // What is not a picture says so before anything is decoded.
  ASSERT_TRUE(writeFileAtomically(folder.path() / "text", Bytes{'G', 'I', 'F', '8', '9', 'a'}));
  // Opening the file already fails, before any row is read.
  auto text = ImageRowReader::open(*FileHandle::fileHandleForReadingAtPath(folder.path() / "text"));
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().code(), kImageErrorUnsupportedFormat);
}

using Pixels = std::vector<std::uint8_t>;

Expected<Pixels> pixelsOf(Expected<Image> image) {
  // Keeps only the pixels or the error, so whole decodes and row readers are compared through one
  // type.
  if (!image) return image.error();
  return image->pixels();
}

// Unlike readAll, returns the first error instead of failing the test, so a refusal becomes an
// outcome to compare.
Expected<Pixels> everyRow(Expected<ImageRowReader> reader) {
  if (!reader) return reader.error();
  Pixels pixels;
  while (reader->rowsLeft() > 0) {
    auto row = reader->readRow();
    if (!row) return row.error();
    pixels.insert(pixels.end(), row->begin(), row->end());
  }
  return pixels;
}

// What a decoding gave, against the whole picture's rows.
std::string outcomeOf(const Expected<Pixels>& decoded, const Pixels& whole) {
  // Only a corrupt-data error in the image domain counts as the expected refusal; any other error
  // carries its description, so a mismatch shows what came instead.
  if (!decoded)
    return decoded.error().domain() == kImageErrorDomain && decoded.error().code() == kImageErrorCorruptData
               ? "refused as corrupt"
               : "refused: " + decoded.error().description();
  if (*decoded == whole) return "the same rows";
  // The same length with different pixels means decoded with damage; a different length means
  // another picture size.
  return decoded->size() == whole.size() ? "other rows" : "another size";
}

// A JPEG whose data ends before its rows do is refused, as a cut PNG is, rather than shown with the
// missing rows grey as libjpeg makes them; one that lacks only its end marker has every row.
TEST(ImageRowsTest, AJpegMissingDataIsRefusedByEveryDecodingAndOneMissingOnlyItsEndMarkerIsNot) {
  test_support::TempFolder folder;
  const Image picture = textured(128, 96);
  // Every way a JPEG is decoded: whole, at a reduced size, by rows, and by rows from a file (read
  // through a source of our own rather than libjpeg's).
  struct Way {
    const char* name;
    std::function<Expected<Pixels>(const Bytes&)> decode;
  };
  const Way ways[] = {
      {"whole", [](const Bytes& data) { return pixelsOf(Image::decode(data)); }},
      {"whole at a quarter", [](const Bytes& data) { return pixelsOf(Image::decode(data, {.minimumSize = {32, 24}})); }},
      {"by rows", [](const Bytes& data) { return everyRow(ImageRowReader::open(data)); }},
      {"by rows from a file",
       [&](const Bytes& data) -> Expected<Pixels> {
         // Each call overwrites the same file in the test folder, then reads it back through a
         // file handle.
         const auto path = folder / "picture.jpg";
         EXPECT_TRUE(writeFileAtomically(path, data));
         auto file = FileHandle::fileHandleForReadingAtPath(path);
         if (!file) return file.error();
         return everyRow(ImageRowReader::open(*file));
       }},
  };
  struct Layout {
    const char* name;
    Bytes data;
  };
  const Layout layouts[] = {
      {"baseline", *picture.jpegData(0.9)},
      {"progressive", libjpegFile(picture, JpegLayout::Progressive)},
      {"with restart markers", libjpegFile(picture, JpegLayout::RestartMarkers)},
      {"a scan per component", libjpegFile(picture, JpegLayout::ScanPerComponent)},
  };
  const auto startOfScan = [](const Bytes& jpeg, bool last) {
    std::size_t found = 0;
    // Searches from offset 2, past the start-of-image marker, for FF DA. With last false the loop
    // stops at the first match; otherwise it keeps the last one, and 0 means none was found.
    for (std::size_t i = 2; i + 1 < jpeg.size() && (last || found == 0); ++i)
      if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) found = i;
    EXPECT_NE(found, 0u) << "no scan";
    return static_cast<std::ptrdiff_t>(found);
  };
  const auto taller = [](Bytes jpeg) {
    const std::size_t sof = test_support::jpegFrameHeader(jpeg);
    // Sets the height to 96 x 3 = 288 rows while the data still holds only 96.
    jpeg[sof + 5] = (96 * 3) >> 8, jpeg[sof + 6] = (96 * 3) & 0xFF;
    return jpeg;
  };
  // Sixteen 1 bits (two stuffed 0xFF bytes) half way through the first scan's data, where no
  // Huffman code is all ones: corrupt data, but none missing.
  const auto corrupt = [&](Bytes jpeg) {
    const std::size_t start = static_cast<std::size_t>(startOfScan(jpeg, false));
    // The scan header's big-endian length counts itself but not the marker, so the entropy data
    // starts that many bytes after the length field.
    const std::size_t data = start + 2 + ((std::size_t{jpeg[start + 2]} << 8) | jpeg[start + 3]);
    // The scan's data ends at the first marker that is neither a stuffed 0xFF nor a restart marker.
    std::size_t end = data;
    // FF 00 is a stuffed byte, and the 0xF8 mask matches FF D0 to FF D7, the eight restart
    // markers.
    while (end + 1 < jpeg.size() && !(jpeg[end] == 0xFF && jpeg[end + 1] != 0 && (jpeg[end + 1] & 0xF8) != 0xD0))
      ++end;
    const Bytes ones = {0xFF, 0x00, 0xFF, 0x00};
    // The four bytes overwrite whatever lies at the midpoint of the first scan's data.
    std::copy(ones.begin(), ones.end(), jpeg.begin() + static_cast<std::ptrdiff_t>((data + end) / 2));
    return jpeg;
  };
  const std::string refused = "refused as corrupt", theSameRows = "the same rows", otherRows = "other rows";
  struct Cut {
    const char* name;
    std::function<Bytes(const Bytes&)> make;
    std::string outcome;
  };
  const Cut cuts[] = {
      {"cut half way to its first scan",
       [&](const Bytes& jpeg) { return Bytes(jpeg.begin(), jpeg.begin() + startOfScan(jpeg, false) / 2); }, refused},
      {"cut before its last scan", [&](const Bytes& jpeg) { return Bytes(jpeg.begin(), jpeg.begin() + startOfScan(jpeg, true)); },
       refused},
      {"cut a third in",
       [](const Bytes& jpeg) { return Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 3)); },
       refused},
      {"cut one byte of data before its end marker", [](const Bytes& jpeg) { return Bytes(jpeg.begin(), jpeg.end() - 3); },
       refused},
      {"with three times the rows in its header that its data holds", taller, refused},
      {"without its end marker", [](const Bytes& jpeg) { return Bytes(jpeg.begin(), jpeg.end() - 2); }, theSameRows},
      // Corrupt but whole: decoded with the damage, as other viewers show it.
      {"with corrupt bits in its data", corrupt, otherRows},
  };
  for (const auto& layout : layouts) {
    // The end-relative cuts remove exactly the marker only if each layout ends with FF D9.
    ASSERT_TRUE(layout.data.size() > 2 && layout.data.end()[-2] == 0xFF && layout.data.end()[-1] == 0xD9)
        << layout.name << " ends with its end marker";
    for (const auto& way : ways) {
      // Each way's own whole decode is the reference, so the quarter-size way is compared with
      // quarter-size rows.
      const auto whole = way.decode(layout.data);
      ASSERT_TRUE(whole) << layout.name << ", " << way.name << ": " << whole.error().description();
      for (const auto& cut : cuts) {
        SCOPED_TRACE(std::string(layout.name) + ", " + cut.name + ", decoded " + way.name);
        EXPECT_EQ(outcomeOf(way.decode(cut.make(layout.data)), *whole), cut.outcome);
      }
    }
  }
}

}  // namespace
}  // namespace platform
