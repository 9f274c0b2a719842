// A shared picture made by rows against what Post made of it before, from the whole bitmap: the
// content re-encoded at quality 0.9, and the store's reduced copy made by decoding that content.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Extensions/Share/NTRSharedImage.h"
#include "Source/Store/NTRBlobStore.h"
#include "platform/base/device.h"
#include "platform/base/file_io.h"

namespace {

namespace fs = std::filesystem;
using platform::Bytes;
using platform::Image;
using platform::PixelSize;

// A photo-like picture (smooth gradients under a faint texture), with a translucent band when
// `alpha`.
Image photo(PixelSize size, bool alpha = false) {
  std::vector<std::uint8_t> pixels;
  pixels.reserve(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) {
      const unsigned a = alpha && y < size.height / 3 ? 128 : 255;
      const unsigned red = ((x * 250) / size.width) ^ ((x * 7 + y * 13) & 3);
      const unsigned blue = static_cast<unsigned>(128 + 100 * std::sin(x / 60.0) * std::cos(y / 45.0));
      pixels.push_back(static_cast<std::uint8_t>(red * a / 255));
      pixels.push_back(static_cast<std::uint8_t>(((y * 255) / size.height) * a / 255));
      pixels.push_back(static_cast<std::uint8_t>(blue * a / 255));
      pixels.push_back(static_cast<std::uint8_t>(a));
    }
  return *Image::fromPremultipliedRGBA(size, std::move(pixels));
}

struct Difference {
  double mean = 0;
  int largest = 0;
};

Difference difference(const Image& a, const Image& b) {
  Difference out;
  const auto& p = a.pixels();
  const auto& q = b.pixels();
  double sum = 0;
  for (std::size_t i = 0; i < p.size() && i < q.size(); ++i) {
    const int d = std::abs(int(p[i]) - int(q[i]));
    sum += d;
    out.largest = std::max(out.largest, d);
  }
  out.mean = p.empty() ? 0 : sum / double(p.size());
  return out;
}

class SendletSharedImageTest : public ::testing::Test {
 protected:
  SendletSharedImageTest() {
    folder_ = fs::temp_directory_path() / ("sendlet_shared_image_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ::setenv("VELL_APP_GROUP_CONTAINER", folder_.c_str(), 1);
    platform::setMainScreenOverride(platform::ScreenMetrics{375, 667, 2});
  }
  ~SendletSharedImageTest() override {
    platform::setMainScreenOverride(std::nullopt);
    fs::remove_all(folder_);
  }

  fs::path folder_;
};

TEST_F(SendletSharedImageTest, TheContentIsTheWholePicturesJpegAndTheReducedCopyLooksAsTheStoreMadeIt) {
  struct Case {
    const char* name;
    PixelSize size;
    bool png;
  };
  // At screen scale 2 the copy's shorter side is 1200 pixels.
  const Case cases[] = {
      {"a photo the store decodes at half size", {2600, 2401}, false},
      {"a photo whose copy grows", {900, 700}, false},
      {"a photo small enough as it is", {500, 400}, false},
      {"a PNG with a translucent band", {1300, 700}, true},
  };
  NTRBlobStore store(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Image picture = photo(c.size, c.png);
    const Bytes shared = c.png ? *picture.pngData() : *picture.jpegData(0.92);

    auto image = NTRSharedImage::make(shared, 2);
    ASSERT_TRUE(image) << image.error().description();
    EXPECT_EQ(image->size, c.size);

    // What Post wrote before: the decoded picture encoded whole, then the store's copy of that.
    const Bytes content = *Image::decode(shared)->jpegData(0.9);
    EXPECT_EQ(image->content, content) << "the same encoder over the same rows";
    auto copied = store.compressImageWithData(content, "u1/" + std::to_string(c.size.width), "u1");
    ASSERT_TRUE(copied);
    const auto before = platform::readFile(folder_ / "compressed" / "u1" / std::to_string(c.size.width));
    ASSERT_TRUE(before);

    auto reduced = Image::decode(image->reducedCopy);
    ASSERT_TRUE(reduced) << reduced.error().description();
    ASSERT_EQ(reduced->pixelSize(), copied->pixelSize());
    const auto change = difference(*reduced, *Image::decode(*before));
    EXPECT_LT(change.mean, 1.5);
    EXPECT_LE(change.largest, 40);
    // Made from the shared picture itself, not from its re-encoded JPEG, the copy is at least as
    // close to the picture as before.
    const auto truth = picture.drawnScaled(reduced->pixelSize(), 1);
    EXPECT_LE(difference(*reduced, *truth).mean, difference(*Image::decode(*before), *truth).mean + 0.1);
  }
}

TEST_F(SendletSharedImageTest, AnythingButAWholeReadablePictureIsAClearError) {
  Bytes jpeg = *photo({64, 48}).jpegData(0.9);
  Bytes huge = jpeg;
  for (std::size_t i = 2; i + 8 < huge.size(); ++i)
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      huge[i + 5] = 0x75, huge[i + 6] = 0x30;  // 30000 rows
      huge[i + 7] = 0x75, huge[i + 8] = 0x30;  // of 30000 pixels
      break;
    }
  struct Case {
    const char* name;
    Bytes data;
    std::int64_t code;
  };
  const Case cases[] = {
      {"not a picture", Bytes{'h', 'e', 'l', 'l', 'o'}, platform::kImageErrorUnsupportedFormat},
      {"a JPEG header and nothing else", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00}, platform::kImageErrorCorruptData},
      {"900 megapixels", huge, platform::kImageErrorTooLarge},
  };
  for (const auto& c : cases) {
    auto image = NTRSharedImage::make(c.data, 2);
    ASSERT_FALSE(image) << c.name;
    EXPECT_EQ(image.error().domain(), platform::kImageErrorDomain) << c.name;
    EXPECT_EQ(image.error().code(), c.code) << c.name;
  }
}

}  // namespace
