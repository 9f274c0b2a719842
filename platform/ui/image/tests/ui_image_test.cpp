/*
 * Tests how UiImage draws and derives images by painting small bitmaps through GraphicsContext and
 * reading premultiplied RGBA pixels back with pixelAt. The helpers drawn, solid and disc build the
 * inputs, and each test compares pixels or sizes against numbers worked out by hand. The
 * NamedImages fixture writes PNG files into a per-process temporary directory and sets
 * VELL_SCREEN_SCALE before looking names up through a Bundle. It removes the directory in
 * TearDown.
 */
#include "platform/ui/image/ui_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "platform/base/file_io.h"
#include "platform/ui/draw/graphics_context.h"

namespace platform::ui {
namespace {

// A bitmap drawn by a callback into a transparent context of `size` points at `scale`.
UiImage drawn(Size size, double scale, const std::function<void(GraphicsContext&)>& draw) {
  // The pixel size is the point size times the scale, so the 20-point disc at scale 2 is 40 x 40
  // pixels, which is why the tinting test loops to 40.
  auto context = GraphicsContext::makeBitmap(size, scale, false);
  EXPECT_TRUE(context.ok());
  draw(*context.value());
  return UiImage(std::make_shared<const platform::Image>(context.value()->makeImage().value()));
}

UiImage solid(Size size, const Color& color) {
  return drawn(size, 1, [&](GraphicsContext& g) {
    g.setFillColor(color);
    g.fillRect({0, 0, size.width, size.height});
  });
}

// A soft-edged disc: every alpha from 0 to 255 somewhere.
UiImage disc() {
  // The 16-point ellipse sits 2 points in from each side, so a transparent margin surrounds it,
  // and its anti-aliased rim gives the partial alphas that the tinting test counts.
  return drawn({20, 20}, 2, [](GraphicsContext& g) {
    g.setFillColor(Color::rgba(0.2, 0.6, 0.9, 1));
    g.fillPath(Path::ellipse({2, 2, 16, 16}));
  });
}

TEST(UiImage, TintedTemplateKeepsItsAlphaCoverage) {
  UiImage icon = disc().withRenderingMode(ImageRenderingMode::AlwaysTemplate);
  // The target scale 2 matches the disc's own scale, so the output has the same pixel size and
  // pixels can be compared one to one.
  auto tinted = icon.tinted(Color::rgba(1, 0, 0), 2);
  ASSERT_TRUE(tinted.ok());
  const auto& out = *tinted.value().bitmap();
  ASSERT_EQ(out.pixelSize(), icon.bitmap()->pixelSize());
  int partial = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      auto before = icon.bitmap()->pixelAt(x, y);
      auto after = out.pixelAt(x, y);
      // Destination-in keeps the image's coverage, so every output alpha stays within 1 of the
      // source alpha.
      ASSERT_NEAR(after[3], before[3], 1) << x << "," << y;
      EXPECT_NEAR(after[0], after[3], 1);  // red at full strength, premultiplied
      EXPECT_EQ(after[1], 0);
      // This counts edge pixels that are neither empty nor opaque, so the checks above also
      // covered partial coverage and not only 0 and 255.
      partial += before[3] > 0 && before[3] < 255;
    }
  }
  EXPECT_GT(partial, 0);  // the edge really was soft
}

TEST(UiImage, FilledWithAColourAtHalfAlphaHalvesOpacity) {
  UiImage square = solid({4, 4}, Color::rgba(0, 0, 1));
  for (BlendMode mode : {BlendMode::Normal, BlendMode::Multiply}) {
    // The opaque square masks green to a fully opaque green, and painting that at 0.5 over a
    // transparent bitmap gives alpha and premultiplied green of about 128. Multiply gives the same
    // result here because there is no destination colour to multiply with.
    auto half = square.filledWith(Color::rgba(0, 1, 0), mode, 0.5);
    ASSERT_TRUE(half.ok());
    auto p = half.value().bitmap()->pixelAt(1, 1);
    EXPECT_NEAR(p[3], 128, 1);
    EXPECT_NEAR(p[1], 128, 1);
  }
}

TEST(UiImage, BlendModesCombineAsPorterDuffAndSeparableModesSay) {
  // Destination: opaque blue square on the left half; source: half-transparent red everywhere.
  struct Case {
    BlendMode mode;
    std::array<int, 4> insideBlue;  // premultiplied RGBA where blue was
    std::array<int, 4> outside;     // where nothing was
  } cases[] = {
      {BlendMode::Normal, {128, 0, 127, 255}, {128, 0, 0, 128}},
      {BlendMode::SourceIn, {128, 0, 0, 128}, {0, 0, 0, 0}},
      {BlendMode::SourceAtop, {128, 0, 127, 255}, {0, 0, 0, 0}},
      {BlendMode::DestinationIn, {0, 0, 128, 128}, {0, 0, 0, 0}},
      {BlendMode::Multiply, {0, 0, 127, 255}, {128, 0, 0, 128}},
      {BlendMode::Copy, {128, 0, 0, 128}, {128, 0, 0, 128}},
  };
  // For example, Normal paints half red over opaque blue: red 0.5 * 255 ≈ 128, blue 255 * (1 -
  // 0.5) ≈ 127, alpha 255. Multiply takes the product of red and blue, which is 0, so only the 127
  // of blue survives inside, while outside it is the plain source. The tolerance of 2 absorbs
  // rounding.
  for (const auto& c : cases) {
    // Pixel (0, 0) lies in the blue left half of this 4 x 2 bitmap, and pixel (3, 0) lies in the
    // empty right half.
    auto context = GraphicsContext::makeBitmap({4, 2}, 1, false);
    ASSERT_TRUE(context.ok());
    GraphicsContext& g = *context.value();
    g.setFillColor(Color::rgba(0, 0, 1));
    g.fillRect({0, 0, 2, 2});
    g.setBlendMode(c.mode);
    g.setFillColor(Color::rgba(1, 0, 0, 0.5));
    g.fillRect({0, 0, 4, 2});
    auto image = g.makeImage().value();
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(image.pixelAt(0, 0)[i], c.insideBlue[i], 2) << int(c.mode) << " channel " << i;
      EXPECT_NEAR(image.pixelAt(3, 0)[i], c.outside[i], 2) << int(c.mode) << " channel " << i;
    }
  }
}

TEST(UiImage, ResizableImageKeepsCornersAndStretchesTheMiddle) {
  // 3 x 3 points: red corners, a green centre, blue edges.
  UiImage nine = drawn({3, 3}, 1, [](GraphicsContext& g) {
    g.setFillColor(Color::rgba(0, 0, 1));
    g.fillRect({0, 0, 3, 3});
    g.setFillColor(Color::rgba(1, 0, 0));
    for (auto [x, y] : {std::pair{0, 0}, {2, 0}, {0, 2}, {2, 2}}) g.fillRect({double(x), double(y), 1, 1});
    g.setFillColor(Color::rgba(0, 1, 0));
    g.fillRect({1, 1, 1, 1});
  });
  // With 1-point caps in a 30 x 20 rect, the corners stay 1 pixel each, at (0, 0) and (29, 19).
  // The middle band covers 1 to 29 across and 1 to 19 down, so (1, 1) and (15, 10) are green, and
  // (15, 0) lies on the blue top edge. Each band is one colour, so tiling and stretching give the
  // same pixels.
  for (ImageResizingMode mode : {ImageResizingMode::Stretch, ImageResizingMode::Tile}) {
    UiImage resizable = nine.resizable({1, 1, 1, 1}, mode);
    auto out = drawn({30, 20}, 1, [&](GraphicsContext& g) { g.drawImage(resizable, {0, 0, 30, 20}); });
    const auto& b = *out.bitmap();
    EXPECT_EQ(b.pixelAt(0, 0), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(b.pixelAt(29, 19), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(b.pixelAt(15, 10), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_EQ(b.pixelAt(15, 0), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
    EXPECT_EQ(b.pixelAt(1, 1), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
  }
}

TEST(UiImage, FlipsHorizontallyAndMirrorsItsCapInsets) {
  UiImage half = drawn({4, 2}, 1, [](GraphicsContext& g) {
    g.setFillColor(Color::rgba(1, 0, 0));
    g.fillRect({0, 0, 1, 2});
  }).resizable({0, 1, 0, 2});
  auto flipped = half.horizontallyFlipped();
  ASSERT_TRUE(flipped.ok());
  // Flipping moves column 0 to column 3 and swaps the second and fourth insets.
  EXPECT_EQ(flipped.value().bitmap()->pixelAt(3, 0)[0], 255);
  EXPECT_EQ(flipped.value().bitmap()->pixelAt(0, 0)[3], 0);
  EXPECT_EQ(flipped.value().capInsets(), (EdgeInsets{0, 2, 0, 1}));
  // This only sets a flag on a copy and leaves the original unchanged.
  EXPECT_TRUE(half.imageFlippedForRightToLeftLayoutDirection().flipsForRightToLeftLayoutDirection());
  EXPECT_FALSE(half.flipsForRightToLeftLayoutDirection());
}

TEST(UiImage, SidewaysOrientationSwapsTheSize) {
  UiImage wide(solid({4, 2}, Color::black()).bitmap(), ImageOrientation::Right);
  // A 4 x 2 bitmap turned sideways reports its sides swapped: 2 x 4.
  EXPECT_EQ(wide.size(), (Size{2, 4}));
  // The bitmap's left column shows at the top once turned a quarter clockwise.
  UiImage marked = drawn({4, 2}, 1, [](GraphicsContext& g) {
    g.setFillColor(Color::rgba(1, 0, 0));
    g.fillRect({0, 0, 1, 2});
  });
  UiImage turned(marked.bitmap(), ImageOrientation::Right);
  auto out = drawn({2, 4}, 1, [&](GraphicsContext& g) { g.drawImage(turned, {0, 0, 2, 4}); });
  // The Right matrix maps bitmap point (u, v) to shown point (1 - v, u), so the red left column (u
  // ≈ 0) lands on the top row, and the bottom-left pixel stays empty.
  EXPECT_EQ(out.bitmap()->pixelAt(0, 0)[0], 255);
  EXPECT_EQ(out.bitmap()->pixelAt(0, 3)[3], 0);
}

class NamedImages : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's directories.
    dir_ = std::filesystem::temp_directory_path() / ("vell-images-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void write(const std::string& name, const UiImage& image) {
    ASSERT_TRUE(writeFileAtomically(dir_ / name, image.pngData().value()).ok());
  }
  std::filesystem::path dir_;
};

TEST_F(NamedImages, PicksTheScreenScaleVariantAndReadsItsScale) {
  write("icon.png", solid({10, 10}, Color::black()));
  write("icon@2x.png", solid({20, 20}, Color::black()));
  write("plain.png", solid({6, 6}, Color::black()));
  ::setenv("VELL_SCREEN_SCALE", "2", 1);
  auto bundle = Bundle::bundleAtPath(dir_);
  ASSERT_TRUE(bundle);
  auto icon = UiImage::named("icon", *bundle);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->scale(), 2);
  EXPECT_EQ(icon->size(), (Size{10, 10}));
  // "plain.png" has no @2x or @3x variant, so the plain file is found and read at scale 1.
  auto plain = UiImage::named("plain.png", *bundle);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->scale(), 1);
  EXPECT_FALSE(UiImage::named("missing", *bundle));
  ::unsetenv("VELL_SCREEN_SCALE");
}

TEST_F(NamedImages, KeepsTheFolderOfANameWithOrWithoutExtension) {
  // A file of the same name at the top must not stand in for the one in the folder.
  std::filesystem::create_directories(dir_ / "icons");
  write("x.png", solid({3, 3}, Color::black()));
  write("icons/x.png", solid({7, 7}, Color::black()));
  write("icons/y@2x.png", solid({8, 8}, Color::black()));
  ::setenv("VELL_SCREEN_SCALE", "2", 1);
  auto bundle = Bundle::bundleAtPath(dir_);
  ASSERT_TRUE(bundle);
  struct Case {
    const char* name;
    std::optional<Size> size;
  } cases[] = {
      {"icons/x.png", Size{7, 7}},
      {"icons/x", Size{7, 7}},
      {"x.png", Size{3, 3}},
      {"icons/y.png", Size{4, 4}},
      {"y.png", std::nullopt},
      {"icons/z.png", std::nullopt},
  };
  for (const auto& c : cases) {
    auto image = UiImage::named(c.name, *bundle);
    ASSERT_EQ(image.has_value(), c.size.has_value()) << c.name;
    if (image) {
      EXPECT_EQ(image->size(), *c.size) << c.name;
    }
  }
  ::unsetenv("VELL_SCREEN_SCALE");
}

// The box of the pixels that are mostly red, in pixels: {minX, minY, maxX + 1, maxY + 1}.
std::array<int, 4> redBox(const platform::Image& image) {
  // The sentinels make the first red pixel set all four bounds; if no pixel is red, the box keeps
  // them.
  std::array<int, 4> box{1 << 20, 1 << 20, -1, -1};
  PixelSize size = image.pixelSize();
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) {
      auto p = image.pixelAt(x, y);
      // "Mostly red" means red above 200 and green below 60, which excludes the green background
      // and blended edge pixels.
      if (p[0] > 200 && p[1] < 60) box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
    }
  return box;
}

TEST(UiImage, CapInsetsOfATurnedImageKeepItsShownCornersWhole) {
  // A 12 x 20 bitmap, green with a red 4 x 4 corner, shown turned: 20 x 12 points.
  UiImage upright = drawn({12, 20}, 1, [](GraphicsContext& g) {
    g.setFillColor(Color::rgba(0, 1, 0));
    g.fillRect({0, 0, 12, 20});
    g.setFillColor(Color::rgba(1, 0, 0));
    g.fillRect({0, 0, 4, 4});
  });
  for (auto orientation : {ImageOrientation::Right, ImageOrientation::LeftMirrored, ImageOrientation::Down}) {
    UiImage turned = UiImage(upright.bitmap(), orientation).resizable({4, 4, 4, 4}, ImageResizingMode::Stretch);
    Size shown = turned.size();
    auto picture = [&](Size size) {
      auto context = GraphicsContext::makeBitmap(size, 1, false);
      context.value()->drawImage(turned, {{0, 0}, size});
      return context.value()->makeImage().value();
    };
    // At its natural size the image takes the plain oriented draw, while three times larger it
    // goes through the nine patches, so the two boxes compare both paths.
    auto natural = redBox(picture(shown));
    auto large = redBox(picture({shown.width * 3, shown.height * 3}));
    ASSERT_EQ(natural[2] - natural[0], 4) << int(orientation);
    EXPECT_EQ(large[2] - large[0], 4) << int(orientation);
    EXPECT_EQ(large[3] - large[1], 4) << int(orientation);
    // The same corner: at the near edge or as far from the far edge as before.
    EXPECT_EQ(natural[0] == 0 ? large[0] : shown.width * 3 - large[2], natural[0] == 0 ? 0 : shown.width - natural[2]);
    EXPECT_EQ(natural[1] == 0 ? large[1] : shown.height * 3 - large[3], natural[1] == 0 ? 0 : shown.height - natural[3]);
  }
}

TEST(UiImage, DataRoundTripsThroughJpegAndRefusesGarbage) {
  UiImage square = solid({8, 8}, Color::rgba(0.5, 0.25, 0.75));
  auto jpeg = square.jpegData(0.9);
  ASSERT_TRUE(jpeg.ok());
  // An 8-pixel JPEG read at scale 2 is 4 x 4 points, and its red of 0.5 comes back near 128.
  auto back = UiImage::fromData(jpeg.value(), 2);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value().size(), (Size{4, 4}));
  EXPECT_NEAR(back.value().bitmap()->pixelAt(4, 4)[0], 128, 3);
  std::vector<std::uint8_t> garbage{1, 2, 3, 4, 5};
  EXPECT_FALSE(UiImage::fromData(garbage).ok());
}

}  // namespace
}  // namespace platform::ui
