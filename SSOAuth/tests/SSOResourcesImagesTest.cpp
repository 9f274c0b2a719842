/*
 * Checks the sign-in library's bundled images and drawing helpers against a test bundle that the
 * build points VELL_MAIN_BUNDLE at. A parameterised fixture sets the main bundle and the screen
 * scale through the environment, so the images load at scales 1, 2 and 3 and the test checks each
 * one's point size, scale and that aliases share pixels. A second fixture fixes the scale at 2 to
 * test tinting and centring an icon in a forty-point square. There, halfRedSquare builds icons
 * whose opaque left edge shows where they were drawn. The last test shows that a missing name or a
 * missing bundle gives an empty result instead of an error.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "SSOAuth/SSOResources.h"
#include "platform/base/assert.h"
#include "platform/base/file_io.h"
#include "platform/base/tests/test_support.h"
#include "platform/ui/draw/graphics_context.h"

namespace {

using platform::test_support::ScopedEnvironment;
using platform::test_support::TempFolder;
using platform::ui::Color;
using platform::ui::GraphicsContext;
using platform::ui::UiImage;

// A square `side` points wide at `scale`, opaque red in its left half and clear in its right half.
UiImage halfRedSquare(double side, double scale) {
  auto context = GraphicsContext::makeBitmap({side, side}, scale, false);
  // EXPECT rather than ASSERT because gtest's fatal assertions can only be used in functions
  // returning void, and this one returns an image.
  EXPECT_TRUE(context.ok());
  context.value()->setFillColor(Color::rgba(1, 0, 0));
  // Only x from 0 to side/2 is filled, so the right half keeps the clear pixels the later tests
  // expect to find there.
  context.value()->fillRect({0, 0, side / 2, side});
  auto bitmap = context.value()->makeImage();
  EXPECT_TRUE(bitmap.ok());
  return UiImage(std::make_shared<const platform::Image>(std::move(bitmap).value()));
}

// The program's bundle is the one the build fills with the resource bundle and its images.
class SSOResourcesImagesTest : public ::testing::TestWithParam<const char*> {
 protected:
  // Both variables are set while the fixture is built, before a test body creates SSOResources,
  // and are restored when the fixture is destroyed.
  ScopedEnvironment main_{"VELL_MAIN_BUNDLE", std::string(VELL_SSO_TEST_BUNDLE)};
  // GetParam() is the scale as text, such as "2", which is what an environment variable holds;
  // scale() parses the same text for comparisons.
  ScopedEnvironment scale_{"VELL_SCREEN_SCALE", std::string(GetParam())};
  double scale() const { return std::atof(GetParam()); }
};

TEST_P(SSOResourcesImagesTest, EachNamedImageLoadsAtTheScreensScaleWithItsSize) {
  SSOResources resources;
  // Stops here if the resource bundle is not found, since every image below would then be empty
  // and the failures would say less.
  ASSERT_EQ(resources.fullBundleName(), "SSOAuth.bundle");
  struct Case {
    const char* name;
    std::optional<UiImage> image;
    double side;
  };
  // Every image is loaded here while the fixture's environment is in force; the loop below only
  // inspects them.
  const Case cases[] = {
      {"check", resources.checkImage(), 24},
      {"close", resources.closeImage(), 24},
      {"closeHighlight", resources.closeHighlightImage(), 24},
      {"drop_down", resources.dropDownImage(), 24},
      {"default_avatar", resources.defaultAvatar(), 40},
      {"close.png", resources.imageWithResourceName("close.png"), 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.image);
    EXPECT_EQ(c.image->scale(), scale());
    EXPECT_EQ(c.image->size().width, c.side);
    EXPECT_EQ(c.image->size().height, c.side);
  }
  // With or without the extension, and as the highlight, the same file.
  EXPECT_EQ(cases[1].image->bitmap()->pixels(), cases[2].image->bitmap()->pixels());
  EXPECT_EQ(cases[1].image->bitmap()->pixels(), cases[5].image->bitmap()->pixels());
}

TEST_P(SSOResourcesImagesTest, LighterImagesKeepTheCoverageInTranslucentBlack) {
  SSOResources resources;
  auto plain = resources.imageWithResourceName("check");
  auto lighter = resources.checkImage();
  ASSERT_TRUE(plain && lighter);
  const auto& a = *plain->bitmap();
  const auto& b = *lighter->bitmap();
  ASSERT_EQ(a.pixelSize(), b.pixelSize());
  int covered = 0;
  for (int y = 0; y < a.pixelSize().height; ++y) {
    for (int x = 0; x < a.pixelSize().width; ++x) {
      auto before = a.pixelAt(x, y);
      auto after = b.pixelAt(x, y);
      // Lighter keeps 54% of each pixel's alpha, with 1.5 allowed for rounding: a fully covered
      // 255 becomes about 137.7. The colour channels must sum to zero, so every pixel is black.
      EXPECT_NEAR(after[3], before[3] * 0.54, 1.5) << x << "," << y;
      EXPECT_EQ(after[0] + after[1] + after[2], 0);
      // Counting fully covered pixels keeps the check from passing on an image that is clear
      // everywhere.
      if (before[3] == 255) ++covered;
    }
  }
  EXPECT_GT(covered, 0);
}

// The values are strings because they go straight into VELL_SCREEN_SCALE.
INSTANTIATE_TEST_SUITE_P(Scales, SSOResourcesImagesTest, ::testing::Values("1", "2", "3"));

class SSOResourcesDrawingTest : public ::testing::Test {
 protected:
  // The screen scale is 2 whatever the source image's scale, and the helpers' results must come
  // out at 2.
  ScopedEnvironment scale_{"VELL_SCREEN_SCALE", std::string("2")};
};

TEST_F(SSOResourcesDrawingTest, ATintedImageKeepsTheAlphaAndTakesTheColour) {
  UiImage image = halfRedSquare(10, 1);
  auto tinted = SSOResources::tintImage(image, Color::rgba(0, 0, 1, 0.5));
  ASSERT_TRUE(tinted);
  EXPECT_EQ(tinted->scale(), 2);
  EXPECT_EQ(tinted->size().width, 10);
  const auto& bitmap = *tinted->bitmap();
  // The source is 10 points at scale 1, but the tinted result is at scale 2 and has 20 pixels a
  // row. Column 2 lies in the red half and column 17 in the clear half. The expected 128 is the
  // colour's 0.5 alpha times 255.
  auto inside = bitmap.pixelAt(2, 10);
  EXPECT_EQ(inside[0], 0);
  EXPECT_EQ(inside[1], 0);
  EXPECT_NEAR(inside[2], 128, 1);
  EXPECT_NEAR(inside[3], 128, 1);
  auto outside = bitmap.pixelAt(17, 10);
  EXPECT_EQ(outside[3], 0);
}

TEST_F(SSOResourcesDrawingTest, NoColourGivesTheVeryImage) {
  UiImage image = halfRedSquare(10, 1);
  auto same = SSOResources::tintImage(image, std::nullopt);
  ASSERT_TRUE(same);
  // Both hold the same bitmap pointer, so nothing was redrawn when no colour was given.
  EXPECT_EQ(same->bitmap(), image.bitmap());
}

TEST_F(SSOResourcesDrawingTest, AnIconIsCentredInAFortyPointSquare) {
  struct Case {
    double side;
    double inset;
  };
  // The inset is (40 − side) / 2 points: a 24-point icon sits 8 points in, which is pixel 16 at
  // scale 2.
  for (Case c : {Case{20, 10}, Case{24, 8}, Case{40, 0}}) {
    SCOPED_TRACE(c.side);
    // The icon is red all over in its left half: its left edge and the square's clear border show
    // where it went.
    auto square = SSOResources::iconInSquareFromIcon(halfRedSquare(c.side, 2));
    ASSERT_TRUE(square);
    EXPECT_EQ(square->size().width, 40);
    EXPECT_EQ(square->size().height, 40);
    EXPECT_EQ(square->scale(), 2);
    const auto& bitmap = *square->bitmap();
    int left = static_cast<int>(c.inset * 2);
    int middle = 40;  // the square's centre row, in pixels
    EXPECT_EQ(bitmap.pixelAt(left, middle)[3], 255);
    EXPECT_EQ(bitmap.pixelAt(left, left)[3], 255);
    // 79 − left is the icon's bottom pixel row. For side 20, left is 20 and the icon covers rows
    // 20 to 59. Row 80 − left, checked below, is the first clear row under it.
    EXPECT_EQ(bitmap.pixelAt(left, 79 - left)[3], 255);
    if (left > 0) {
      EXPECT_EQ(bitmap.pixelAt(left - 1, middle)[3], 0);
      EXPECT_EQ(bitmap.pixelAt(left, left - 1)[3], 0);
      EXPECT_EQ(bitmap.pixelAt(left, 80 - left)[3], 0);
    }
    // The right half of the icon is clear, so is everything right of the centre.
    EXPECT_EQ(bitmap.pixelAt(41, middle)[3], 0);
    // For every size, the icon's red half ends at inset + side/2 = 20 points, which is 40 pixels,
    // so column 39 is red and column 41 clear.
    EXPECT_EQ(bitmap.pixelAt(39, middle)[3], 255);
  }
}

TEST_F(SSOResourcesDrawingTest, AnIconThatIsNotASmallSquareIsAProgrammingError) {
  // Turns assertions into platform::AssertionFailure exceptions, so the test can catch them and
  // read their messages.
  platform::ScopedThrowingAssertions throwing;
  // At 20 by 10 points the icon is not square, which is the first rejection.
  auto context = GraphicsContext::makeBitmap({20, 10}, 1, false);
  ASSERT_TRUE(context.ok());
  auto bitmap = context.value()->makeImage();
  ASSERT_TRUE(bitmap.ok());
  UiImage wide(std::make_shared<const platform::Image>(std::move(bitmap).value()));
  try {
    SSOResources::iconInSquareFromIcon(wide);
    FAIL() << "no assertion";
  } catch (const platform::AssertionFailure& failure) {
    EXPECT_EQ(failure.message(), "Must be a square icon");
  }
  try {
    // 48 points is square but larger than the 40-point container.
    SSOResources::iconInSquareFromIcon(halfRedSquare(48, 1));
    FAIL() << "no assertion";
  } catch (const platform::AssertionFailure& failure) {
    EXPECT_EQ(failure.message(), "The icon should be smaller than the container");
  }
}

TEST(SSOResourcesMissingImagesTest, AMissingNameOrBundleAnswersNothing) {
  ScopedEnvironment main("VELL_MAIN_BUNDLE", std::string(VELL_SSO_TEST_BUNDLE));
  SSOResources resources;
  EXPECT_FALSE(resources.imageWithResourceName("no_such_image"));
  EXPECT_FALSE(resources.lighterImageWithResourceName("no_such_image"));

  // A program without the resource bundle has no images (its own folder holds none).
  TempFolder folder;
  std::string plist = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict></dict></plist>";
  // A bundle holding only an Info.plist with an empty dictionary, so it contains no resource
  // bundle.
  ASSERT_TRUE(platform::writeFileAtomically(folder.path() / "Info.plist", platform::Bytes(plist.begin(), plist.end())).ok());
  // Declared after main, so it is destroyed first: it restores the test bundle, and then main
  // restores the original value.
  ScopedEnvironment bare("VELL_MAIN_BUNDLE", folder.path().string());
  SSOResources withoutBundle;
  // Empty, where the fixture tests above got "SSOAuth.bundle".
  EXPECT_FALSE(withoutBundle.fullBundleName());
  EXPECT_FALSE(withoutBundle.checkImage());
  EXPECT_FALSE(withoutBundle.defaultAvatar());
}

}  // namespace
