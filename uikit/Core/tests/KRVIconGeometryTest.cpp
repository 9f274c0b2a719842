// Icons (names, labels, tinting, mirroring, bar items), image averages and geometry.
#include <gtest/gtest.h>

#include "platform/base/tests/test_support.h"
#include "uikit/Core/KRVGeometry.h"
#include "uikit/Core/KRVIcon.h"
#include "uikit/Core/KRVImageCalculations.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Core/internal/ZANRTLState.h"
#include "uikit/Core/tests/KitTestSupport.h"

using platform::ui::Color;
using platform::ui::Point;
using platform::ui::UiImage;

namespace {

// The pixels are listed row by row, four premultiplied bytes each.
UiImage imageFromPixels(int width, int height, const std::vector<std::array<std::uint8_t, 4>>& rgba) {
  std::vector<std::uint8_t> pixels;
  for (const auto& p : rgba) pixels.insert(pixels.end(), p.begin(), p.end());
  return UiImage(std::make_shared<const platform::Image>(
      platform::Image::fromPremultipliedRGBA({width, height}, std::move(pixels)).value()));
}

class KRVIconTest : public ::testing::Test {
 protected:
  // Resets the right-to-left state and the loader after every test, so that a language or loader
  // set by one test does not change what the next one reads.
  void TearDown() override {
    ZANResetRTLStateForTesting();
    KRVIcon::setResourceLoader(nullptr);
  }
};

TEST_F(KRVIconTest, TypesNameTheirFilesAndLabels) {
  struct Case {
    KRVIconType type;
    std::optional<std::string> fileName;
    std::int32_t stringID;
    std::optional<std::string> label;
  };
  // Types 29 and -1 have no file, string id -1 and no label.
  const Case cases[] = {
      {0, "zan_ic_add", 7, "Add"},
      {20, "zan_ic_more_vert", 25, "More options"},
      {28, "zan_ic_textsms", 21, "Text message"},
      {29, std::nullopt, -1, std::nullopt},
      {-1, std::nullopt, -1, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(KRVIcon::fileNameForType(c.type), c.fileName);
    EXPECT_EQ(KRVIcon::localizedStringIDForType(c.type), c.stringID);
    EXPECT_EQ(KRVIcon::accessibilityLabelForType(c.type), c.label);
  }
  // Every icon has its image in the kit's resources.
  for (KRVIconType type = 0; type < kKRVIconTypeCount; ++type)
    EXPECT_TRUE(KRVIcon::imageWithType(type, std::nullopt).has_value()) << *KRVIcon::identifierForType(type);
  // An unknown type gives no image, even with a tint.
  EXPECT_EQ(KRVIcon::imageWithType(29, Color::black()), std::nullopt);
}

TEST_F(KRVIconTest, TintingPaintsCoveredPixelsAndKeepsTransparentOnesClear) {
  // Transparent, opaque white, half-covered grey.
  UiImage image = imageFromPixels(3, 1, {{0, 0, 0, 0}, {255, 255, 255, 255}, {64, 64, 64, 128}});
  auto tinted = KRVIcon::tintImage(image, Color::rgba(0, 0, 1)).value();
  // Tinting takes each pixel's colour from the tint and keeps its coverage: the clear pixel stays
  // clear and the opaque one becomes opaque blue.
  EXPECT_EQ(tinted.bitmap()->pixelAt(0, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(tinted.bitmap()->pixelAt(1, 0), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
  const auto half = tinted.bitmap()->pixelAt(2, 0);
  EXPECT_NEAR(half[2], 128, 1);  // premultiplied blue at the pixel's own coverage
  EXPECT_NEAR(half[3], 128, 1);
  // The red channel is zero because the tint has no red.
  EXPECT_EQ(half[0], 0);

  auto resizable = image.resizable({0, 1, 0, 1}, platform::ui::ImageResizingMode::Stretch);
  auto tintedResizable = KRVIcon::tintImage(resizable, Color::black()).value();
  // Tinting a resizable image keeps its cap insets and its resizing mode.
  EXPECT_EQ(tintedResizable.capInsets(), resizable.capInsets());
  EXPECT_EQ(tintedResizable.resizingMode(), platform::ui::ImageResizingMode::Stretch);
}

TEST_F(KRVIconTest, ALeftToRightLayoutMirrorsNoIcon) {
  // The environment variable is restored when the scope ends.
  platform::test_support::ScopedEnvironment arabic("VELL_LANGUAGE", std::string("ar"));
  for (KRVIconType type = 0; type < kKRVIconTypeCount; ++type) {
    // With only the language set to Arabic and no layout policy, no type is expected to mirror.
    EXPECT_FALSE(KRVIcon::shouldMirrorIconOfType(type)) << type;
    EXPECT_FALSE(KRVIcon::imageWithType(type, std::nullopt)->flipsForRightToLeftLayoutDirection());
  }
}

TEST_F(KRVIconTest, ARightToLeftLayoutMirrorsOnlyTheDirectionalIcons) {
  platform::test_support::ScopedEnvironment arabic("VELL_LANGUAGE", std::string("ar"));
  // After the policy is set, only directional types mirror; type 29 still answers false.
  ZANSetRTLLayoutPolicy(1);
  EXPECT_TRUE(KRVIcon::shouldMirrorIconOfType(1));    // arrow back
  EXPECT_TRUE(KRVIcon::shouldMirrorIconOfType(24));   // reply all
  EXPECT_FALSE(KRVIcon::shouldMirrorIconOfType(0));   // add
  EXPECT_FALSE(KRVIcon::shouldMirrorIconOfType(29));  // no such icon
  EXPECT_TRUE(KRVIcon::imageWithType(1, std::nullopt)->flipsForRightToLeftLayoutDirection());
  // Template images flip as well; type 10 is one that does.
  EXPECT_TRUE(KRVIcon::templateImageWithType(10)->flipsForRightToLeftLayoutDirection());
  EXPECT_FALSE(KRVIcon::imageWithType(0, std::nullopt)->flipsForRightToLeftLayoutDirection());
}

TEST_F(KRVIconTest, TemplateBarItemsCarryIdentifierLabelAndTheOverflowIconsInsets) {
  auto target = std::make_shared<int>(0);
  int sent = 0;
  auto item = KRVIcon::templateBarButtonItemWithType(
      20, target, [&sent](const std::shared_ptr<platform::ui::BarButtonItem>&) { ++sent; });
  EXPECT_EQ(item->accessibilityIdentifier(), "ic_more_vert");
  EXPECT_EQ(item->accessibilityLabel(), "More options");
  EXPECT_EQ(item->layoutInsets(), (platform::ui::EdgeInsets{0, -3, 0, -7}));  // a phone
  EXPECT_EQ(item->style(), platform::ui::BarButtonItemStyle::Plain);
  ASSERT_TRUE(item->image().has_value());
  EXPECT_EQ(item->image()->renderingMode(), platform::ui::ImageRenderingMode::AlwaysTemplate);
  // The send succeeds while the target is alive.
  EXPECT_TRUE(item->sendAction());
  EXPECT_EQ(sent, 1);
  target.reset();
  EXPECT_FALSE(item->sendAction());  // the target is held weakly

  auto add = KRVIcon::barButtonItemWithType(0, *KRVColorGroup::zantorBlueColors(), {}, {});
  // The add icon gets no extra insets, unlike the overflow icon above.
  EXPECT_EQ(add->layoutInsets(), platform::ui::EdgeInsets{});
  EXPECT_EQ(add->accessibilityLabel(), "Add");
  // Large-text white passes on the brand blue: the glyph is white.
  const auto& bitmap = *add->image()->bitmap();
  bool sawWhite = false;
  for (int y = 0; y < bitmap.pixelSize().height; ++y)
    for (int x = 0; x < bitmap.pixelSize().width; ++x) {
      const auto p = bitmap.pixelAt(x, y);
      // Red equals alpha in every pixel, which is premultiplied white at any coverage, so no other
      // colour is mixed in.
      ASSERT_EQ(p[0], p[3]);
      sawWhite = sawWhite || p[3] == 255;
    }
  // At least one fully opaque pixel proves the glyph was drawn at all.
  EXPECT_TRUE(sawWhite);
}

TEST_F(KRVIconTest, AResourceLoaderReplacesTheKitsImages) {
  class Loader : public KRVIconResourceLoader {
   public:
    std::optional<UiImage> imageWithName(std::string_view name) override {
      names.emplace_back(name);
      // Whatever the name, the loader returns a 1 by 1 opaque white image.
      return imageFromPixels(1, 1, {{255, 255, 255, 255}});
    }
    std::vector<std::string> names;
  };
  auto loader = std::make_shared<Loader>();
  KRVIcon::setResourceLoader(loader);
  auto image = KRVIcon::imageWithType(8, Color::rgba(1, 0, 0));
  ASSERT_TRUE(image.has_value());
  // The loader is asked exactly once, and with the file name.
  EXPECT_EQ(loader->names, std::vector<std::string>{"zan_ic_check"});
  // The loader's white pixel is tinted to the requested red.
  EXPECT_EQ(image->bitmap()->pixelAt(0, 0), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
}

TEST(KRVImageCalculationsTest, TheAverageOfHalfRedHalfClearIsRedAtHalfAlpha) {
  // In this 2 by 2 image the left column is opaque red and the right column is clear.
  UiImage image = imageFromPixels(2, 2, {{255, 0, 0, 255}, {0, 0, 0, 0}, {255, 0, 0, 255}, {0, 0, 0, 0}});
  auto average = KRVAverageColorOfOpaqueImage(image, {0, 0, 2, 2});
  ASSERT_TRUE(average.has_value());
  EXPECT_NEAR(average->alpha, 0.5, 0.01);
  // The colour is un-premultiplied, so red stays 1 even though the average alpha is 0.5.
  EXPECT_NEAR(average->red, 1.0, 0.01);  // un-premultiplied
  EXPECT_EQ(average->green, 0.0);
  // The left column alone is fully opaque.
  EXPECT_EQ(KRVAverageColorOfOpaqueImage(image, {0, 0, 1, 2})->alpha, 1.0);
  // A region starting at x 2 lies past the right edge, so there is no average.
  EXPECT_EQ(KRVAverageColorOfOpaqueImage(image, {2, 0, 1, 1}), std::nullopt);
  EXPECT_EQ(KRVAverageColorOfOpaqueImage(image, {-5, -5, 2, 2}), std::nullopt);
}

TEST(KRVGeometryTest, PointsAndBounds) {
  EXPECT_EQ(KRVPointNormalize({3, 4}), (Point{0.6, 0.8}));
  EXPECT_EQ(KRVPointNormalize({0, 0}), (Point{0, 0}));
  // A vector as short as 1e-8 normalises to zero rather than to a unit vector.
  EXPECT_EQ(KRVPointNormalize({1e-8, 0}), (Point{0, 0}));
  EXPECT_EQ(KRVGeometry::boundf(5, 0, 3), 3);
  // The bounds are given as value, minimum, maximum. When the minimum exceeds the maximum, the
  // minimum wins: 5 with bounds 4 and 3 gives 4.
  EXPECT_EQ(KRVGeometry::boundf(5, 4, 3), 4);
  EXPECT_EQ(KRVGeometry::boundf(-1, 0, 3), 0);
  EXPECT_EQ(KRVCenterPointInRect({10, 20, 30, 40}), (Point{25, 40}));
  // Only the size counts: 3 by 4 gives 5, whatever the origin.
  EXPECT_EQ(KRVHypotenuseFromRect({100, 100, 3, 4}), 5);
  // From (1, 1), the farthest corner is (10, 10), at about 12.73, which is rounded up to 13.
  EXPECT_EQ(KRVRadiusToCoverRectFromOrigin({0, 0, 10, 10}, {1, 1}), std::ceil(std::hypot(9, 9)));
  EXPECT_EQ(KRVGeometry::exponentialValue(50, 0.1, 100), 0.5);
  // The expectations are 0.5 at 50 out of 100 and exactly the given 0.1 at 100.
  EXPECT_EQ(KRVGeometry::exponentialValue(100, 0.1, 100), 0.1);
}

TEST(KRVGeometryTest, ADragPointOutsideTheBoundsIsPushedOutByUpToNearlyHalfTheInkOffset) {
  const platform::ui::Rect bounds{0, 0, 100, 50};
  // A point inside the bounds is returned unchanged.
  EXPECT_EQ(KRVGeometry::intersectionOfBounds(bounds, {30, 20}, 100, 10), (Point{30, 20}));
  const Point near = KRVGeometry::intersectionOfBounds(bounds, {110, 20}, 100, 10);
  // Just outside, the factor is 0.9, so x is 100 + (10 − 9) / 2 = 100.5.
  EXPECT_NEAR(near.x, 100 + (10 - 0.9 * 10) / 2, 1e-5);
  const Point far = KRVGeometry::intersectionOfBounds(bounds, {1000, 20}, 100, 10);
  EXPECT_NEAR(far.x, 100 + (10 - static_cast<double>(0.1f) * 10) / 2, 1e-9);  // 0.45 of the offset
}

}  // namespace
