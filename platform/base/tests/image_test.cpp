/*
 * Exercises Image through its public calls: helpers build pictures from premultiplied RGBA bytes,
 * which are encoded to JPEG or PNG and decoded again with options for scale, minimum size and
 * pixel limit. Decoded pixels are compared with the source, within a tolerance where compression
 * is lossy. Other tests drive drawnScaled for area-average reduction, bilinear enlargement and
 * sizing in points. They also check that bad bytes, oversized headers and non-premultiplied input
 * come back as errors in the image error domain rather than crashes. The CMYK case builds its
 * input with libjpeg directly so the decoder meets an Adobe-style file.
 */
#include "platform/base/image.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/base/tests/test_support.h"

namespace platform {
namespace {

// An opaque picture with a horizontal red ramp and a vertical green ramp.
Image gradient(int width, int height, double scale = 1) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Integer ramp from 0 at the first column to 255 at the last: for width 123, x = 60 gives 60
      // * 255 / 122 = 125. The max(..., 1) keeps a one-pixel-wide picture from dividing by zero.
      pixels.push_back(static_cast<std::uint8_t>(x * 255 / std::max(width - 1, 1)));
      pixels.push_back(static_cast<std::uint8_t>(y * 255 / std::max(height - 1, 1)));
      // Blue is fixed and alpha is 255, so every colour byte is already valid premultiplied data.
      pixels.push_back(128);
      pixels.push_back(255);
    }
  }
  // The factory returns a result that may hold an error; the helper dereferences it, relying on
  // the bytes built above being accepted.
  return *Image::fromPremultipliedRGBA({width, height}, std::move(pixels), scale);
}

Image solid(int width, int height, std::array<std::uint8_t, 4> rgba) {
  std::vector<std::uint8_t> pixels;
  // Repeats the four bytes width * height times, so the buffer holds exactly four bytes per pixel.
  for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
  return *Image::fromPremultipliedRGBA({width, height}, std::move(pixels));
}

void expectNear(std::array<std::uint8_t, 4> actual, std::array<std::uint8_t, 4> expected, int tolerance) {
  // Checked per channel so a failure names the channel; the tolerance absorbs lossy rounding.
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual[c], expected[c], tolerance) << "channel " << c;
}

void putBigEndian32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  // Most significant byte first, the order PNG uses for its header fields and CRC.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

TEST(ImageTest, JpegAtQualityPointNineKeepsTheSize) {
  Image original = gradient(123, 77, 2);
  auto jpeg = original.jpegData(0.9);
  ASSERT_TRUE(jpeg) << jpeg.error().description();
  auto decoded = Image::decode(*jpeg, {.scale = 2});
  ASSERT_TRUE(decoded) << decoded.error().description();
  EXPECT_EQ(decoded->pixelSize(), (PixelSize{123, 77}));
  // Pixel size divided by the scale: 123 / 2 = 61.5 and 77 / 2 = 38.5 points.
  EXPECT_EQ(decoded->size(), (PointSize{61.5, 38.5}));
  EXPECT_TRUE(decoded->isOpaque());
  // The centre and the top-right pixel, compared within 6 per channel because JPEG is lossy.
  expectNear(decoded->pixelAt(60, 38), original.pixelAt(60, 38), 6);
  expectNear(decoded->pixelAt(122, 0), original.pixelAt(122, 0), 6);
}

TEST(ImageTest, JpegQualityChangesTheSize) {
  Image picture = gradient(200, 200);
  auto low = picture.jpegData(0.1);
  auto high = picture.jpegData(1.0);
  auto clamped = picture.jpegData(7.0);  // clamped to 1.0
  ASSERT_TRUE(low && high && clamped);
  EXPECT_LT(low->size(), high->size());
  // Equal sizes show that a quality of 7.0 encodes exactly as 1.0 does.
  EXPECT_EQ(clamped->size(), high->size());
  // A NaN quality is refused instead of being clamped.
  EXPECT_FALSE(picture.jpegData(std::nan("")));
}

TEST(ImageTest, JpegOfTransparentPixelsIsBlack) {
  // Fully transparent premultiplied pixels have zero colour. JPEG keeps no alpha, so they come
  // back as opaque black.
  auto jpeg = solid(8, 8, {0, 0, 0, 0}).jpegData(0.9);
  ASSERT_TRUE(jpeg);
  expectNear(Image::decode(*jpeg)->pixelAt(4, 4), {0, 0, 0, 255}, 2);
}

TEST(ImageTest, PngRoundTripKeepsPixelsAndAlpha) {
  // Premultiplied pixels survive the straight-alpha file exactly when they came from straight ones.
  std::vector<std::uint8_t> pixels = {255, 0, 0, 255, 0, 0, 0, 0, 64, 32, 0, 128, 1, 2, 3, 3,
                                      10, 20, 30, 40, 200, 100, 50, 254};
  // 24 bytes: 3 x 2 pixels of four channels each, with every colour byte no larger than its alpha.
  auto image = Image::fromPremultipliedRGBA({3, 2}, pixels, 3);
  ASSERT_TRUE(image);
  auto png = image->pngData();
  ASSERT_TRUE(png);
  // The scale checked below is the one passed in the decode options.
  auto decoded = Image::decode(*png, {.scale = 3});
  ASSERT_TRUE(decoded) << decoded.error().description();
  EXPECT_EQ(decoded->pixelSize(), (PixelSize{3, 2}));
  EXPECT_EQ(decoded->scale(), 3);
  EXPECT_EQ(decoded->pixels(), pixels);

  // Opaque pixels need no alpha conversion, so a larger gradient must also round-trip byte for
  // byte.
  Image opaque = gradient(17, 9);
  auto opaqueDecoded = Image::decode(*opaque.pngData());
  ASSERT_TRUE(opaqueDecoded);
  EXPECT_EQ(opaqueDecoded->pixels(), opaque.pixels());
}

TEST(ImageTest, BadDataIsAnErrorNotACrash) {
  Bytes jpeg = *gradient(32, 32).jpegData(0.8);
  Bytes png = *gradient(32, 32).pngData();

  // The first 20 bytes start with the JPEG signature but stop inside the headers.
  Bytes truncatedHeader(jpeg.begin(), jpeg.begin() + 20);
  Bytes brokenPng = png;
  brokenPng[brokenPng.size() / 2] ^= 0xFF;  // inside the image data: the CRC no longer matches
  Bytes truncatedPng(png.begin(), png.begin() + png.size() / 2);
  Bytes garbageJpeg = {0xFF, 0xD8, 0xFF, 0x00, 0x01, 0x02, 0x03};

  struct Case {
    const char* name;
    Bytes data;
    std::int64_t code;
  };
  // Data with no recognised signature, or no bytes at all, gives UnsupportedFormat. A JPEG or PNG
  // signature followed by anything unreadable gives CorruptData.
  const Case cases[] = {
      {"empty", {}, kImageErrorUnsupportedFormat},
      {"text", bytesFromString("GIF89a not a picture"), kImageErrorUnsupportedFormat},
      {"JPEG signature only", {0xFF, 0xD8, 0xFF}, kImageErrorCorruptData},
      {"JPEG garbage", garbageJpeg, kImageErrorCorruptData},
      {"JPEG cut in its header", truncatedHeader, kImageErrorCorruptData},
      {"PNG with a bad CRC", brokenPng, kImageErrorCorruptData},
      {"PNG cut in half", truncatedPng, kImageErrorCorruptData},
      {"PNG signature only", Bytes(png.begin(), png.begin() + 8), kImageErrorCorruptData},
  };
  for (const auto& c : cases) {
    auto decoded = Image::decode(c.data);
    ASSERT_FALSE(decoded) << c.name;
    EXPECT_EQ(decoded.error().domain(), kImageErrorDomain) << c.name;
    EXPECT_EQ(decoded.error().code(), c.code) << c.name;
  }
}

TEST(ImageTest, RefusesPicturesAboveOneHundredMegapixels) {
  // The headers claim 10001 x 10000 pixels; nothing of that size is allocated.
  Bytes jpeg = *gradient(16, 16).jpegData(0.8);
  // Only the frame header's 16-bit big-endian height and width are patched. The limit has to be
  // enforced from the header alone, before any pixel memory is reserved.
  std::size_t sof = test_support::jpegFrameHeader(jpeg);
  jpeg[sof + 5] = 10000 >> 8, jpeg[sof + 6] = 10000 & 0xFF;  // height
  jpeg[sof + 7] = 10001 >> 8, jpeg[sof + 8] = 10001 & 0xFF;  // width
  auto bigJpeg = Image::decode(jpeg);
  ASSERT_FALSE(bigJpeg);
  EXPECT_EQ(bigJpeg.error().code(), kImageErrorTooLarge);

  Bytes png = *gradient(16, 16).pngData();
  // IHDR data starts at byte 16: 8 signature bytes, a 4-byte chunk length, then the 4-byte chunk
  // type at 12.
  putBigEndian32(png, 16, 10001);  // IHDR width
  putBigEndian32(png, 20, 10000);  // IHDR height
  // The CRC at 29 covers the chunk type and its 13 data bytes, 17 bytes from offset 12.
  // Recomputing it keeps the file from failing as corrupt, so only the size check can reject it.
  putBigEndian32(png, 29, static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17)));
  auto bigPng = Image::decode(png);
  ASSERT_FALSE(bigPng);
  EXPECT_EQ(bigPng.error().code(), kImageErrorTooLarge);

  // 10001 x 10000 is 100,010,000 pixels, just over the limit, while 10000 x 10000 is exactly
  // 100,000,000 and allowed. Likewise 16 x 16 = 256 exceeds a caller's maxPixels of 255.
  EXPECT_EQ(Image::blank({10001, 10000}).error().code(), kImageErrorTooLarge);
  // drawnScaled applies the same pixel limit to its target size.
  EXPECT_EQ(gradient(4, 4).drawnScaled(PixelSize{10001, 10000}, 1).error().code(), kImageErrorTooLarge);
  // A caller may set a lower bound.
  EXPECT_EQ(Image::decode(*gradient(16, 16).pngData(), {.maxPixels = 255}).error().code(), kImageErrorTooLarge);
  EXPECT_TRUE(Image::blank({10000, 10000}));
}

TEST(ImageTest, ReducedJpegDecodingKeepsTheMinimumSize) {
  Bytes jpeg = *gradient(64, 48).jpegData(0.9);
  struct Case {
    PixelSize minimum;
    PixelSize expected;
  };
  // Each expected size is 64 x 48 divided by 8, 4, 2 or 1: the smallest whose width and height
  // both reach the minimum, else full size. {8, 7} needs height 7, so 8 x 6 is passed over for 16
  // x 12; {100, 100} can't be met and gives 64 x 48.
  const Case cases[] = {
      {{0, 0}, {64, 48}},   {{8, 6}, {8, 6}},     {{8, 7}, {16, 12}},  {{16, 12}, {16, 12}},
      {{17, 1}, {32, 24}},  {{33, 1}, {64, 48}},  {{100, 100}, {64, 48}},
  };
  for (const auto& c : cases) {
    auto decoded = Image::decode(jpeg, {.minimumSize = c.minimum});
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelSize(), c.expected) << c.minimum.width << "x" << c.minimum.height;
  }
  // The reduced picture still shows the same colours.
  auto quarter = Image::decode(jpeg, {.minimumSize = {16, 12}});
  // The reduced bottom-right pixel is compared with the original's bottom-right within 24, a wider
  // margin for a scaled JPEG decode.
  expectNear(quarter->pixelAt(15, 11), gradient(64, 48).pixelAt(63, 47), 24);
}

TEST(ImageTest, DrawsSmallerByAreaAverage) {
  // Each 2 x 2 block of the source becomes one pixel: its exact average.
  std::vector<std::uint8_t> pixels = {
      0,   0,   0,   255, 200, 0,   0,   255, 10, 10, 10, 255, 10, 10, 10, 255,
      100, 100, 0,   255, 0,   0,   100, 255, 10, 10, 10, 255, 10, 10, 10, 255,
      0,   0,   0,   0,   0,   0,   0,   0,   40, 0,  0,  40,  0,  0,  0,  0,
      0,   0,   0,   0,   0,   0,   0,   0,   0,  0,  0,  0,   0,  0,  0,  0,
  };
  auto image = Image::fromPremultipliedRGBA({4, 4}, pixels);
  ASSERT_TRUE(image);
  // Top-left block: reds 0, 200, 100, 0 average 75, and greens 0, 0, 100, 0 and blues 0, 0, 0, 100
  // average 25. The bottom-right block has one pixel {40, 0, 0, 40} and three transparent ones,
  // giving {10, 0, 0, 10}.
  auto small = image->drawnScaled(PixelSize{2, 2}, 1);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->pixelAt(0, 0), (std::array<std::uint8_t, 4>{75, 25, 25, 255}));
  EXPECT_EQ(small->pixelAt(1, 0), (std::array<std::uint8_t, 4>{10, 10, 10, 255}));
  EXPECT_EQ(small->pixelAt(0, 1), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(small->pixelAt(1, 1), (std::array<std::uint8_t, 4>{10, 0, 0, 10}));

  // A ratio that is not whole: 3 pixels into 2, each output pixel covering one and a half.
  auto row = Image::fromPremultipliedRGBA({3, 1}, {0, 0, 0, 255, 90, 90, 90, 255, 180, 180, 180, 255});
  auto two = row->drawnScaled(PixelSize{2, 1}, 1);
  EXPECT_EQ(two->pixelAt(0, 0)[0], 30);   // (0 + 0.5 * 90) / 1.5
  EXPECT_EQ(two->pixelAt(1, 0)[0], 150);  // (0.5 * 90 + 180) / 1.5
}

TEST(ImageTest, DrawsLargerBilinearly) {
  auto row = Image::fromPremultipliedRGBA({2, 1}, {0, 0, 0, 255, 200, 100, 40, 255});
  // The middle outputs lie a quarter and three quarters of the way from the first source pixel to
  // the second (200 * 0.25 = 50, 200 * 0.75 = 150). The end outputs repeat the source pixels.
  auto wide = row->drawnScaled(PixelSize{4, 1}, 1);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->pixelAt(0, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_EQ(wide->pixelAt(1, 0), (std::array<std::uint8_t, 4>{50, 25, 10, 255}));
  EXPECT_EQ(wide->pixelAt(2, 0), (std::array<std::uint8_t, 4>{150, 75, 30, 255}));
  EXPECT_EQ(wide->pixelAt(3, 0), (std::array<std::uint8_t, 4>{200, 100, 40, 255}));
  // Same size: an exact copy.
  Image picture = gradient(9, 7);
  EXPECT_EQ(picture.drawnScaled(PixelSize{9, 7}, 1)->pixels(), picture.pixels());
}

TEST(ImageTest, DrawsAtASizeInPoints) {
  Image picture = gradient(1000, 800);  // 1000 x 800 points at scale 1
  // Shorter side to 600 points at scale 2, as the reduced copy of a shared picture is made.
  auto reduced = picture.drawnScaled(PointSize{750, 600}, 2);
  ASSERT_TRUE(reduced);
  EXPECT_EQ(reduced->pixelSize(), (PixelSize{1500, 1200}));
  EXPECT_EQ(reduced->size(), (PointSize{750, 600}));
  // 10.2 points at scale 1 is rounded up to 11 pixels rather than truncated.
  EXPECT_EQ(picture.drawnScaled(PointSize{10.2, 3}, 1)->pixelSize(), (PixelSize{11, 3}));  // rounded up
  // A product that lands a rounding error away from 3 must still give 3 pixels.
  EXPECT_EQ(picture.drawnScaled(PointSize{0.1 * 3, 1}, 10)->pixelSize(), (PixelSize{3, 10}));  // 2.9999...
  // A zero side in points, or a zero scale, is refused.
  EXPECT_FALSE(picture.drawnScaled(PointSize{0, 10}, 2));
  EXPECT_FALSE(picture.drawnScaled(PointSize{10, 10}, 0));
}

TEST(ImageTest, RefusesPixelsThatAreNotPremultiplied) {
  // A red of 200 over an alpha of 100 is not premultiplied, since no channel may exceed alpha. The
  // second call gives 4 bytes for a 2 x 1 picture that needs 8.
  EXPECT_EQ(Image::fromPremultipliedRGBA({1, 1}, {200, 0, 0, 100}).error().code(), kImageErrorInvalidArgument);
  EXPECT_EQ(Image::fromPremultipliedRGBA({2, 1}, {0, 0, 0, 255}).error().code(), kImageErrorInvalidArgument);
  // A zero side is an invalid argument, not a too-large picture.
  EXPECT_EQ(Image::blank({0, 5}).error().code(), kImageErrorInvalidArgument);
}

// A CMYK JPEG as print software writes it (Adobe marker, inverted values).
Bytes cmykJpeg(std::array<std::uint8_t, 4> cmyk) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows buffer itself; size holds the final length once compression
  // finishes.
  jpeg_mem_dest(&info, &buffer, &size);
  // Dimensions, components and colour space are set before jpeg_set_defaults, which reads
  // in_color_space to choose the file's colour space.
  info.image_width = 8;
  info.image_height = 8;
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row;
  // One row of 8 identical CMYK pixels, reused for all 8 scanlines.
  for (int i = 0; i < 8; ++i) row.insert(row.end(), cmyk.begin(), cmyk.end());
  while (info.next_scanline < info.image_height) {
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  // Flushes the remaining data into buffer. The bytes are copied out before the compressor is
  // destroyed and the buffer freed.
  jpeg_finish_compress(&info);
  Bytes bytes(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}

TEST(ImageTest, DecodesCmykJpeg) {
  // All four channels at 255 mean no ink in the inverted convention, so the decode must give
  // white.
  auto white = Image::decode(cmykJpeg({255, 255, 255, 255}));
  ASSERT_TRUE(white) << white.error().description();
  expectNear(white->pixelAt(3, 3), {255, 255, 255, 255}, 3);
  auto magenta = Image::decode(cmykJpeg({255, 0, 255, 255}));  // inverted: full magenta ink
  ASSERT_TRUE(magenta);
  expectNear(magenta->pixelAt(3, 3), {255, 0, 255, 255}, 3);
}

}  // namespace
}  // namespace platform
