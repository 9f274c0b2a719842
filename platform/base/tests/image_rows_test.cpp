#include "platform/base/image_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/tests/test_support.h"

namespace platform {
namespace {

// An opaque picture with fine texture over gradients, so that JPEG and resampling have work to do.
Image textured(int width, int height) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      pixels.push_back(static_cast<std::uint8_t>((x * 255) / width ^ ((x * 7 + y * 13) & 15)));
      pixels.push_back(static_cast<std::uint8_t>((y * 255) / height));
      pixels.push_back(static_cast<std::uint8_t>(((x + y) * 97) & 255));
      pixels.push_back(255);
    }
  return *Image::fromPremultipliedRGBA({width, height}, std::move(pixels));
}

// A picture with transparent and half-covered parts.
Image translucent(int width, int height) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto alpha = static_cast<std::uint8_t>((x * 255) / std::max(width - 1, 1));
      pixels.insert(pixels.end(), {static_cast<std::uint8_t>(alpha / 2), 0, static_cast<std::uint8_t>(y % 2 ? alpha : 0), alpha});
    }
  return *Image::fromPremultipliedRGBA({width, height}, std::move(pixels));
}

// Every row of the reader, joined; fails the test on a read error.
std::vector<std::uint8_t> readAll(ImageRowReader& reader) {
  std::vector<std::uint8_t> pixels;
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
  Bytes broken(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * 3 / 4));
  broken.insert(broken.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(sof),
                jpeg.begin() + static_cast<std::ptrdiff_t>(sof + 19));
  auto reader = ImageRowReader::open(broken);
  ASSERT_TRUE(reader) << reader.error().description();
  for (int y = 0; y + 1 < 48; ++y) ASSERT_TRUE(reader->readRow()) << "row " << y;
  auto last = reader->readRow();
  ASSERT_FALSE(last);
  EXPECT_EQ(last.error().code(), kImageErrorCorruptData);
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
    for (const Image& picture : {textured(c.from.width, c.from.height), translucent(c.from.width, c.from.height)}) {
      auto whole = picture.drawnScaled(c.to, 1);
      ASSERT_TRUE(whole);
      ImageRowResampler resampler(c.from, c.to);
      std::vector<std::uint8_t> rows;
      int held = 0;
      const std::size_t stride = static_cast<std::size_t>(c.from.width) * 4;
      for (int y = 0; y < c.from.height; ++y) {
        resampler.pushRow(std::span(&picture.pixels()[static_cast<std::size_t>(y) * stride], stride));
        for (auto out = resampler.nextRow(); !out.empty(); out = resampler.nextRow()) {
          rows.insert(rows.end(), out.begin(), out.end());
          ++held;
        }
      }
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
  EXPECT_FALSE(writer->writeRow(row(0))) << "a row too many";
  auto bytes = writer->finish();
  ASSERT_TRUE(bytes) << bytes.error().description();
  EXPECT_EQ(*bytes, *picture.jpegData(0.75));

  auto short_ = JpegRowWriter::start({45, 30}, 0.75);
  ASSERT_TRUE(short_);
  ASSERT_TRUE(short_->writeRow(row(0)));
  EXPECT_FALSE(short_->writeRow(std::span(row(1).data(), 10))) << "a row shorter than the picture";
  EXPECT_FALSE(short_->finish()) << "rows missing";

  EXPECT_EQ(JpegRowWriter::start({0, 10}, 0.9).error().code(), kImageErrorInvalidArgument);
  EXPECT_EQ(JpegRowWriter::start({20000, 10000}, 0.9).error().code(), kImageErrorTooLarge);
}

}  // namespace
}  // namespace platform
