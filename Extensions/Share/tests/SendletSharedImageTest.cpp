// A shared picture made by rows against what Post made of it before, from the whole bitmap: the
// content re-encoded at quality 0.9, and the store's reduced copy made by decoding that content.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Extensions/Share/NTRSharedImage.h"
#include "Source/Store/NTRBlobStore.h"
#include "platform/base/device.h"
#include "platform/base/file_io.h"
#include "platform/ext/host/item_provider.h"

namespace {

namespace fs = std::filesystem;
using platform::Bytes;
using platform::Image;
using platform::PixelSize;

// A photo-like picture (smooth gradients under a faint texture), with a translucent band when
// `alpha`.
Image photo(PixelSize size, bool alpha = false) {
  // Four bytes a pixel in premultiplied RGBA, reserved up front; a 2600 x 2401 picture takes
  // 24,970,400 bytes.
  std::vector<std::uint8_t> pixels;
  pixels.reserve(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) {
      // Only when `alpha` is asked for, the top third of the rows is half transparent (128); for a
      // height of 700 that is rows 0 to 232, and every other pixel is opaque.
      const unsigned a = alpha && y < size.height / 3 ? 128 : 255;
      // Red ramps from 0 toward 250 across the width. XOR with the low two bits of a position mix
      // adds a texture that moves a value by at most 3.
      const unsigned red = ((x * 250) / size.width) ^ ((x * 7 + y * 13) & 3);
      // Blue swings between about 28 and 228 on slow sine and cosine waves, giving smooth
      // gradients.
      const unsigned blue = static_cast<unsigned>(128 + 100 * std::sin(x / 60.0) * std::cos(y / 45.0));
      // Each colour is scaled by a/255 because the pixels are handed over as premultiplied; at a =
      // 128 a red of 200 is stored as 100.
      pixels.push_back(static_cast<std::uint8_t>(red * a / 255));
      pixels.push_back(static_cast<std::uint8_t>(((y * 255) / size.height) * a / 255));
      pixels.push_back(static_cast<std::uint8_t>(blue * a / 255));
      pixels.push_back(static_cast<std::uint8_t>(a));
    }
  return *Image::fromPremultipliedRGBA(size, std::move(pixels));
}

// The mean absolute difference per byte and the largest single byte difference between two
// pictures.
struct Difference {
  double mean = 0;
  int largest = 0;
};

// Bytes are compared up to the shorter buffer, but the mean is divided by a's byte count, so the
// result is only meaningful for pictures of equal pixel size.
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
  // An empty first picture gives a mean of 0 instead of dividing by zero.
  out.mean = p.empty() ? 0 : sum / double(p.size());
  return out;
}

class SendletSharedImageTest : public ::testing::Test {
 protected:
  // A folder per process keeps parallel runs apart, and leftovers are removed first.
  // VELL_APP_GROUP_CONTAINER points the store there, so the compressed copy is read back from
  // under folder_. The screen override fixes scale 2, which the cases' sizes rely on.
  SendletSharedImageTest() {
    folder_ = fs::temp_directory_path() / ("sendlet_shared_image_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ::setenv("VELL_APP_GROUP_CONTAINER", folder_.c_str(), 1);
    platform::setMainScreenOverride(platform::ScreenMetrics{375, 667, 2});
  }
  // The screen override is undone before the folder goes.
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
  // The store is used here only to make its compressed copy.
  NTRBlobStore store(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Image picture = photo(c.size, c.png);
    // The PNG case keeps its alpha. The JPEG cases use quality 0.92, so the shared data is not
    // already the 0.9 content.
    const Bytes shared = c.png ? *picture.pngData() : *picture.jpegData(0.92);

    NTRSharedImageAllowance allowance;
    auto image = NTRSharedImage::make(shared, 2, allowance);
    ASSERT_TRUE(image) << image.error().description();
    EXPECT_EQ(image->size, c.size);

    // What Post wrote before: the decoded picture encoded whole, then the store's copy of that.
    const Bytes content = *Image::decode(shared)->jpegData(0.9);
    EXPECT_EQ(image->content, content) << "the same encoder over the same rows";
    // Under the key "u1/<width>" the store's copy lands in folder_/compressed/u1/<width>, which is
    // read back just below.
    auto copied = store.compressImageWithData(content, "u1/" + std::to_string(c.size.width), "u1");
    ASSERT_TRUE(copied);
    const auto before = platform::readFile(folder_ / "compressed" / "u1" / std::to_string(c.size.width));
    ASSERT_TRUE(before);

    auto reduced = Image::decode(image->reducedCopy);
    ASSERT_TRUE(reduced) << reduced.error().description();
    ASSERT_EQ(reduced->pixelSize(), copied->pixelSize());
    const auto change = difference(*reduced, *Image::decode(*before));
    // The two copies come from different sources (rows against a decoded JPEG), so they are
    // allowed to differ a little: below 1.5 per byte on average and at most 40 in any byte.
    EXPECT_LT(change.mean, 1.5);
    EXPECT_LE(change.largest, 40);
    // Made from the shared picture itself, not from its re-encoded JPEG, the copy is at least as
    // close to the picture as before.
    const auto truth = picture.drawnScaled(reduced->pixelSize(), 1);
    // The 0.1 slack lets an equally close copy pass.
    EXPECT_LE(difference(*reduced, *truth).mean, difference(*Image::decode(*before), *truth).mean + 0.1);
  }
}

TEST_F(SendletSharedImageTest, AnythingButAWholeReadablePictureIsAClearError) {
  Bytes jpeg = *photo({64, 48}).jpegData(0.9);
  Bytes huge = jpeg;
  // The search starts after the first two bytes, and `i + 8 < size` keeps all four rewritten bytes
  // inside the data. Only the first 0xFF 0xC0 marker is changed; 30000 x 30000 is the 900
  // megapixels the case is named for.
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
    NTRSharedImageAllowance allowance;
    auto image = NTRSharedImage::make(c.data, 2, allowance);
    ASSERT_FALSE(image) << c.name;
    EXPECT_EQ(image.error().domain(), platform::kImageErrorDomain) << c.name;
    EXPECT_EQ(image.error().code(), c.code) << c.name;
  }
}

// A picture refused for lack of room, or a file that is not read, is reported as an unavailable
// item, not as an image error.
bool isUnavailable(const platform::Error& error) {
  return error.domain() == platform::kItemProviderErrorDomain && error.code() == platform::kItemProviderItemUnavailableError;
}

TEST_F(SendletSharedImageTest, ImagesPastWhatOneShareMayHoldAreLeftOutAndTakeNothing) {
  const Bytes png = *photo({300, 200}).pngData();
  // At screen scale 2 the copy of a picture this small is the picture itself.
  const std::uint64_t onePicture = 2 * 300 * 200;
  NTRSharedImageAllowance plenty;
  auto made = NTRSharedImage::make(png, 2, plenty);
  ASSERT_TRUE(made) << made.error().description();
  // The bytes one kept picture takes, measured from a real make with plenty of room.
  const std::uint64_t oneJpegPair = made->content.size() + made->reducedCopy.size();

  struct Case {
    const char* name;
    std::uint64_t pixels;
    std::uint64_t bytes;
    int kept;
  };
  // Room for 2.5 pictures' pixels keeps two. Two JPEG pairs plus one shared picture's data keeps
  // two, since the shared data is held while a picture is made. One byte less than the shared data
  // keeps none.
  const Case cases[] = {
      {"room for two pictures' pixels", 2 * onePicture + onePicture / 2, UINT64_MAX, 2},
      {"room for two pictures' JPEGs (and the shared data while one is made)", UINT64_MAX, 2 * oneJpegPair + png.size(), 2},
      {"room for no picture's data", UINT64_MAX, png.size() - 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NTRSharedImageAllowance allowance(c.pixels, c.bytes);
    int kept = 0;
    for (int i = 0; i < 3; ++i) {
      // Taken before each make, so a refused picture can be shown to have taken nothing.
      const auto pixelsBefore = allowance.pixelsLeft(), bytesBefore = allowance.bytesLeft();
      auto image = NTRSharedImage::make(png, 2, allowance);
      if (image) {
        ++kept;
        continue;
      }
      EXPECT_TRUE(isUnavailable(image.error())) << image.error().description();
      EXPECT_EQ(allowance.pixelsLeft(), pixelsBefore) << "a picture left out takes nothing";
      EXPECT_EQ(allowance.bytesLeft(), bytesBefore);
    }
    EXPECT_EQ(kept, c.kept);
  }

  // A picture that turns out corrupt gives back what it took.
  NTRSharedImageAllowance allowance;
  // Three quarters of the PNG still has a readable header, but its data ends early.
  const Bytes cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() * 3 / 4));
  auto corrupt = NTRSharedImage::make(cut, 2, allowance);
  ASSERT_FALSE(corrupt);
  EXPECT_EQ(corrupt.error().domain(), platform::kImageErrorDomain);
  // Both limits are back at their maximums, so the corrupt picture's charge was returned.
  EXPECT_EQ(allowance.pixelsLeft(), kNTRSharedImagesMaximumPixels);
  EXPECT_EQ(allowance.bytesLeft(), kNTRSharedImagesMaximumBytes);
}

TEST_F(SendletSharedImageTest, OnePictureAtTheLargestSizeFitsAShareAndASecondIsLeftOutUndecoded) {
  // A PNG header claiming 10000 x 10000 pixels over a few rows of data: the allowance is charged
  // before any row is decoded, so the second such picture is refused without decoding it.
  Bytes png = *photo({16, 16}).pngData();
  // Writes a 32-bit value big-endian, as PNG stores its numbers.
  const auto put = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  };
  // After the 8-byte signature and the IHDR length and type, the width sits at offset 16 and the
  // height at 20.
  put(16, 10000);
  put(20, 10000);
  // The CRC covers the 17 bytes from the chunk type at offset 12 through the IHDR data, and is
  // stored at 29. The header still checks out, so the picture fails later, on its missing rows.
  put(29, static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17)));
  NTRSharedImageAllowance allowance;
  auto first = NTRSharedImage::make(png, 2, allowance);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().domain(), platform::kImageErrorDomain) << "decoded, and its data ends early";
  // This can only succeed if the first make returned its charge: 10000² for the picture plus 1200²
  // for its copy. Taking it again leaves too little for the second picture.
  ASSERT_TRUE(allowance.takePixels(std::uint64_t{10000} * 10000 + 1200 * 1200)) << "what the first would have kept";
  auto second = NTRSharedImage::make(png, 2, allowance);
  ASSERT_FALSE(second);
  EXPECT_TRUE(isUnavailable(second.error())) << second.error().description();
}

TEST_F(SendletSharedImageTest, APictureThatItsDecoderMustHoldWholeCountsAgainstTheShare) {
  // An interlaced PNG is decoded whole before its rows: 4 bytes a pixel held while it is made.
  Bytes interlaced;
  {
    // 200 x 100 RGBA pixels, every byte 200.
    std::vector<std::uint8_t> pixels(200 * 100 * 4, 200);
    // libpng's simplified writer cannot interlace; its row writer can.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The write callback appends each chunk of output to `interlaced` through the I/O pointer.
    png_set_write_fn(png, &interlaced, [](png_structp p, png_bytep data, png_size_t length) {
      auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
      bytes->insert(bytes->end(), data, data + length);
    }, nullptr);
    png_set_IHDR(png, info, 200, 100, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    // Rows are 800 bytes apart: 200 pixels x 4 bytes.
    for (int y = 0; y < 100; ++y) rows.push_back(&pixels[static_cast<std::size_t>(y) * 800]);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
  }
  // One byte short of the shared data plus the 80,000 bytes of the decoded picture. This is
  // refused as too large, not as unavailable.
  NTRSharedImageAllowance tight(UINT64_MAX, interlaced.size() + 200 * 100 * 4 - 1);
  auto refused = NTRSharedImage::make(interlaced, 2, tight);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code(), platform::kImageErrorTooLarge) << refused.error().description();
  // 64 KiB above that leaves room for the JPEG pair that is made.
  NTRSharedImageAllowance enough(UINT64_MAX, interlaced.size() + 200 * 100 * 4 + 64 * 1024);
  EXPECT_TRUE(NTRSharedImage::make(interlaced, 2, enough));
}

TEST_F(SendletSharedImageTest, ASharedFileIsMadeAsItsDataWouldBeAndOnlyARegularFileIsRead) {
  const Bytes jpeg = *photo({640, 480}).jpegData(0.92);
  const auto path = folder_ / "photo.jpg";
  ASSERT_TRUE(platform::writeFileAtomically(path, jpeg));
  // Separate allowances, so the file path's charges can be compared with the data path's.
  NTRSharedImageAllowance fromData, fromFile;
  auto expected = NTRSharedImage::make(jpeg, 2, fromData);
  ASSERT_TRUE(expected);
  auto made = NTRSharedImage::makeFromFile(path, 2, fromFile);
  ASSERT_TRUE(made) << made.error().description();
  EXPECT_EQ(made->content, expected->content);
  EXPECT_EQ(made->reducedCopy, expected->reducedCopy);
  // Reading from a file charges exactly what making from the same bytes does.
  EXPECT_EQ(fromFile.pixelsLeft(), fromData.pixelsLeft());
  EXPECT_EQ(fromFile.bytesLeft(), fromData.bytesLeft());

  // Nothing else is opened in a way that could wait, and nothing past the shared-file bound read.
  const auto fifo = folder_ / "fifo.jpg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto huge = folder_ / "huge.jpg";
  ASSERT_TRUE(platform::writeFileAtomically(huge, jpeg));
  // One byte past the largest file a share reads; the truncate extends the file without writing
  // it.
  ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(platform::kItemProviderMaximumFileSize + 1)), 0);
  // A FIFO (whose opening could block), a folder, a missing file and an oversized file are each
  // refused as unavailable and charge no pixels.
  for (const auto& refused : {fifo, folder_, folder_ / "missing.jpg", huge}) {
    NTRSharedImageAllowance allowance;
    auto image = NTRSharedImage::makeFromFile(refused, 2, allowance);
    ASSERT_FALSE(image) << refused;
    EXPECT_TRUE(isUnavailable(image.error())) << image.error().description();
    EXPECT_EQ(allowance.pixelsLeft(), kNTRSharedImagesMaximumPixels);
  }
}

}  // namespace
