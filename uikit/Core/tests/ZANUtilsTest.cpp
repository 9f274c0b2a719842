// The kit's utilities: the minimum-age rule, descriptions, string sizes, arrays, colours, blended
// images, the card style and first-responder lookup.
#include <gtest/gtest.h>

#include "platform/base/tests/test_support.h"
#include "platform/ui/window/window.h"
#include "uikit/Core/ZANArrayUtils.h"
#include "uikit/Core/ZANCardStyle.h"
#include "uikit/Core/ZANFirstResponder.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Core/ZANUtils.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::BlendMode;
using platform::ui::Color;
using platform::ui::UiImage;

namespace {

// Builds a width by height image in which every pixel has the same premultiplied RGBA bytes;
// value() relies on the factory accepting a buffer of exactly four bytes per pixel.
UiImage solidImage(int width, int height, std::array<std::uint8_t, 4> rgba) {
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
  return UiImage(std::make_shared<const platform::Image>(
      platform::Image::fromPremultipliedRGBA({width, height}, std::move(pixels)).value()));
}

// Below 17, only the domain's front and search pages are refused: the bare root with or without
// www, in any letter case and under co.uk, and a search path even with a query, fragment or
// parameters. Other paths, other labels, lookalikes, other schemes and ages from 17 up pass.
TEST(ZANUtilsTest, TheMinimumAgeRuleGuardsTheMakersOwnPagesBelowSeventeen) {
  struct Case {
    const char* url;
    std::int64_t age;
    bool allowed;
  };
  const Case cases[] = {
      {"https://www.zantor.com", 13, false},
      {"https://www.zantor.com/", 13, false},
      {"https://zantor.com/", 13, false},
      {"https://WWW.Zantor.CO.UK/", 13, false},
      {"https://www.zantor.com/search?q=notes", 13, false},
      {"https://www.zantor.com/search#top", 13, false},
      {"https://www.zantor.com/search;session=1", 13, false},
      {"https://www.zantor.com/continue?to=x", 13, true},
      {"https://www.zantor.com/url?q=https://example.org", 13, true},
      {"https://www.zantor.com/about", 13, true},
      {"https://www.zantor.com/intl/about", 13, true},
      {"https://mail.zantor.com/", 13, true},  // another label before the domain
      {"https://notzantor.com/", 13, true},
      {"https://www.example.com/", 13, true},
      {"ftp://www.zantor.com/", 13, true},
      {"mailto:someone@zantor.com", 13, true},
      {"https://www.zantor.com/", 17, true},
      {"https://www.zantor.com/search?q=notes", 40, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto url = platform::Url::parse(c.url);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(ZANIsURLAllowedForMinimumAge(*url, c.age), c.allowed);
  }
}

// The setting replaces the default domain, so with "example" the example.org root is refused and
// the default root passes. The inner block ends that override before the value ".*", which is not
// taken, brings the default rule back.
TEST(ZANUtilsTest, TheMakersDomainIsASettingAndABadValueKeepsTheDefault) {
  auto home = *platform::Url::parse("https://www.example.org/");
  auto zantor = *platform::Url::parse("https://www.zantor.com/");
  {
    platform::test_support::ScopedEnvironment domain(kZANMakerWebDomainSetting, std::string("example"));
    EXPECT_FALSE(ZANIsURLAllowedForMinimumAge(home, 13));
    EXPECT_TRUE(ZANIsURLAllowedForMinimumAge(zantor, 13));
  }
  platform::test_support::ScopedEnvironment bad(kZANMakerWebDomainSetting, std::string(".*"));
  EXPECT_TRUE(ZANIsURLAllowedForMinimumAge(home, 13));
  EXPECT_FALSE(ZANIsURLAllowedForMinimumAge(zantor, 13));
}

// Traced on the nested case: outer items sit four blanks in, the inner item six, the inner closing
// bracket four and the outer one two. A multi-line object indents its later lines by two, and an
// empty collection still closes on its own line.
TEST(ZANUtilsTest, IndentedDescriptionsIndentEachNestingByTwoMoreBlanks) {
  auto nested = ZANDescribable::collection(
      {ZANDescribable::object("a"), ZANDescribable::collection({ZANDescribable::object("b")})});
  EXPECT_EQ(ZANIndentedDescription(nested), "[\n    a,\n    [\n      b,\n    ],\n  ]");
  EXPECT_EQ(ZANIndentedDescription(ZANDescribable::object("one\ntwo")), "one\n  two");
  EXPECT_EQ(ZANIndentedDescription(ZANDescribable::collection({})), "[\n  ]");
}

// The 10 by 10 constraint is smaller than one line of 16-point text, yet the height stays positive
// and within it.
TEST(ZANUtilsTest, StringSizesNeverExceedTheConstraint) {
  auto font = ZANTypography::solvaneRegularWithSize(16);
  const std::string text = "A long line of text that wraps within a narrow width, several times over.";
  for (platform::ui::Size constraint : {platform::ui::Size{80, 30}, platform::ui::Size{400, 400}, platform::ui::Size{10, 10}}) {
    auto size = ZANSizeOfStringConstrainedToSize(text, font, constraint, platform::ui::LineBreakMode::WordWrap);
    EXPECT_LE(size.width, constraint.width);
    EXPECT_LE(size.height, constraint.height);
    EXPECT_GT(size.height, 0);
  }
  auto wide = ZANSizeOfStringConstrainedToSize("Hi", font, {400, 400}, platform::ui::LineBreakMode::WordWrap);
  EXPECT_LT(wide.width, 40);
}

TEST(ZANUtilsTest, ArrayOperations) {
  const std::vector<int> keys = {3, 1, 2};
  const std::vector<std::string> values = {"c", "a", "b"};
  // Values follow their paired keys: keys 3, 1, 2 carry c, a, b, so ordering by key gives a, b, c.
  EXPECT_EQ(zan_sortArray(keys, values, std::less<int>()), (std::vector<std::string>{"a", "b", "c"}));
  const std::vector<int> empty;
  auto positive = [](int v, std::size_t, bool&) { return v > 0; };
  // On an empty input the all-test holds vacuously and the any-test fails.
  EXPECT_TRUE(zan_allObjectsPassTest(empty, positive));
  EXPECT_FALSE(zan_anyObjectPassesTest(empty, positive));
  EXPECT_TRUE(zan_anyObjectPassesTest(std::vector<int>{-1, 2}, positive));
  EXPECT_FALSE(zan_allObjectsPassTest(std::vector<int>{-1, 2}, positive));
  // The mapper receives each index: 3*10+0, 1*10+1 and 2*10+2 give 30, 11 and 22.
  EXPECT_EQ(zan_arrayByMappingObjects(keys, [](int v, std::size_t i, bool&) { return v * 10 + static_cast<int>(i); }),
            (std::vector<int>{30, 11, 22}));
  EXPECT_EQ(zan_filteredArrayUsingPredicate(keys, [](int v, std::size_t) { return v != 1; }), (std::vector<int>{3, 2}));
}

TEST(ZANUtilsTest, ColourLuminanceAndMixing) {
  // Each component, alpha included, moves halfway: red stays 1, green and blue fall from 1 to 0.5,
  // and alpha from 1 to 0.75 between opaque white and half-transparent red.
  EXPECT_EQ(zan_interpolateFromColor(Color::white(1, 1), Color{1, 0, 0, 0.5}, 0.5), (Color{1, 0.5, 0.5, 0.75}));
  EXPECT_NEAR(zan_perceivedLuminance(Color::white(1)), 1.0, 1e-6);
  EXPECT_TRUE(zan_requiresLightContent(Color::rgba(0.2, 0.2, 0.6)));
  EXPECT_FALSE(zan_requiresLightContent(Color::rgba(1, 0.9, 0.3)));
}

TEST(ZANUtilsTest, BlendingFillsTheShapeAndMultiplyScalesByTheColoursAlpha) {
  // Opaque white on the left half, transparent on the right.
  std::vector<std::uint8_t> pixels;
  for (int x = 0; x < 8; ++x) pixels.insert(pixels.end(), 4, x < 4 ? 255 : 0);
  UiImage image(std::make_shared<const platform::Image>(
      platform::Image::fromPremultipliedRGBA({8, 1}, std::move(pixels)).value()));
  // With Normal blending the colour takes the image's shape: the opaque left end turns opaque
  // green and the transparent right end stays fully clear.
  auto normal = zan_imageWithBlendMode(image, BlendMode::Normal, Color::rgba(0, 1, 0)).value();
  const int right = normal.bitmap()->pixelSize().width - 1;
  EXPECT_EQ(normal.bitmap()->pixelAt(0, 0), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
  EXPECT_EQ(normal.bitmap()->pixelAt(right, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));

  // Multiplying by a half-transparent colour halves the opacity of the opaque pixels and leaves
  // the transparent ones clear.
  auto multiplied = zan_imageWithBlendMode(image, BlendMode::Multiply, Color{0, 0, 1, 0.5}).value();
  const auto p = multiplied.bitmap()->pixelAt(0, 0);
  EXPECT_NEAR(p[3], 128, 1);
  EXPECT_NEAR(p[2], 128, 1);  // blue times white, at half opacity
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(multiplied.bitmap()->pixelAt(right, 0)[3], 0);

  // A resizable image keeps its cap insets through the blend; an image without them comes out with
  // empty insets.
  auto capped = solidImage(4, 4, {255, 255, 255, 255}).resizable({0, 0, 0, 2});
  auto blended = zan_imageWithBlendMode(capped, BlendMode::Normal, Color::black()).value();
  EXPECT_EQ(blended.capInsets(), capped.capInsets());
  auto plain = zan_imageWithBlendMode(solidImage(4, 4, {255, 255, 255, 255}), BlendMode::Normal, Color::black()).value();
  EXPECT_EQ(plain.capInsets(), platform::ui::EdgeInsets{});
}

// A 2 by 2 image with premultiplied red 200, flipped for right-to-left layout; at alpha 0.5 each
// byte halves, so red goes to about 100 and alpha to about 128.
TEST(ZANUtilsTest, ApplyingAlphaScalesOpacityAndKeepsTheRightToLeftFlip) {
  UiImage image = solidImage(2, 2, {200, 100, 0, 255}).imageFlippedForRightToLeftLayoutDirection();
  auto faded = ZANUtilities::imageByApplyingAlpha(0.5, image).value();
  EXPECT_NEAR(faded.bitmap()->pixelAt(0, 0)[3], 128, 1);
  EXPECT_NEAR(faded.bitmap()->pixelAt(0, 0)[0], 100, 1);
  EXPECT_TRUE(faded.flipsForRightToLeftLayoutDirection());
  EXPECT_FALSE(ZANUtilities::imageByApplyingAlpha(0.5, solidImage(1, 1, {0, 0, 0, 255}))
                   ->flipsForRightToLeftLayoutDirection());
}

TEST(ZANUtilsTest, CardStyleTagsKeysAndThemes) {
  ZANCardStyle style;
  EXPECT_TRUE(style.shouldInsetCellDividers());
  EXPECT_EQ(style.backgroundTagForFirst(true, true, true), 7);
  // The cache keys fit one bit per argument, 1, 2, 4 and 8 in order, plus 16 while dividers are
  // inset: true, false, true, true with insets gives 1|4|8|16, and false, true, false, false
  // without gives 2.
  EXPECT_EQ(style.cacheKeyForFirst(true, false, true, true), 1 | 4 | 8 | 16);
  style.setShouldInsetCellDividers(false);
  EXPECT_EQ(style.backgroundTagForFirst(false, false, false), 28);
  EXPECT_EQ(style.cacheKeyForFirst(false, true, false, false), 2);
  EXPECT_EQ(ZANCardStyle::shadowPlusBorderWidthForCardStyle(style), 2);
  EXPECT_EQ(ZANCardStyle::dividerInsets(), (platform::ui::EdgeInsets{15, 15, 15, 15}));
  EXPECT_TRUE(style.dividerPatternImage().has_value());

  EXPECT_EQ(style.innerBackgroundColor(), Color::white(1));
  // The dark theme switches the inner background from white to black and the highlight gradient to
  // the resources' dark one; switching back restores the plain one.
  style.setUsesDarkTheme(true);
  EXPECT_EQ(style.innerBackgroundColor(), Color::black());
  EXPECT_EQ(style.highlightedInnerGradient(), ZANResources::sharedInstance()->gradientColorsForDarkHighlight());
  style.setUsesDarkTheme(false);
  EXPECT_EQ(style.highlightedInnerGradient(), ZANResources::sharedInstance()->gradientColorsForHighlight());
}

TEST(ZANUtilsTest, TheDividerRunsAlongTheCellsBottomInsideTheInsets) {
  ZANCardStyle style;
  // A 100 by 12 bitmap at scale 1 leaves room for row 10, the bottom edge of the 10-point cell
  // rect, to be drawn.
  auto context = platform::ui::GraphicsContext::makeBitmap({100, 12}, 1, false).value();
  context->setStrokeColor(Color::black());
  context->setLineWidth(1);
  style.applyDividerPathToContext(*context, {0, 0, 100, 10});
  auto bitmap = context->makeImage().value();
  // The 1-point stroke colours row 10 at the middle, while row 5 inside the cell stays empty.
  EXPECT_GT(bitmap.pixelAt(50, 10)[3], 0);
  EXPECT_EQ(bitmap.pixelAt(5, 10)[3], 0);   // inside the left inset
  EXPECT_EQ(bitmap.pixelAt(95, 10)[3], 0);  // inside the right inset
  EXPECT_EQ(bitmap.pixelAt(50, 5)[3], 0);
}

TEST(ZANUtilsTest, ALabelTakesTheLegibleTextColourAtItsOwnAlpha) {
  platform::ui::Label label;
  label.setFont(ZANTypography::solvaneRegularWithSize(14));
  // Nearly invisible white text on a white background is replaced by black; only the alpha depends
  // on the font size, 69/128 at 14 points.
  label.setTextColor(Color{1, 1, 1, 0.1});
  krv_setAccessibleTextColorForBackgroundColor(label, Color::white(1));
  EXPECT_EQ(label.textColor(), (Color{0, 0, 0, 69.0 / 128}));
  label.setFont(ZANTypography::solvaneRegularWithSize(18));  // large text needs less
  label.setTextColor(Color{1, 1, 1, 0.1});
  krv_setAccessibleTextColorForBackgroundColor(label, Color::white(1));
  EXPECT_EQ(label.textColor(), (Color{0, 0, 0, 54.0 / 128}));
}

// The test environment runs as a phone, with a header minimum of 76 and a 20-point status bar.
TEST(ZANUtilsTest, DeviceMetricsOfAPhone) {
  EXPECT_FALSE(ZANIsPad());
  EXPECT_TRUE(ZANIsPhone());
  EXPECT_EQ(ZANHeaderMinHeight(), 76);
  EXPECT_EQ(ZANStatusBarOffset(), 20);
  EXPECT_EQ(ZANStatusBarHeight(), 20);
  EXPECT_FALSE(ZANDialogsUseKorvelAppearance());
}

// A view that agrees to become first responder, giving the test one focus target in the tree.
class FocusableView : public platform::ui::View {
 public:
  bool canBecomeFirstResponder() const override { return true; }
};

TEST(ZANUtilsTest, TheFirstResponderIsFoundThroughTheKeyWindow) {
  auto window = std::make_shared<platform::ui::Window>();
  auto container = std::make_shared<platform::ui::View>();
  auto field = std::make_shared<FocusableView>();
  auto outside = std::make_shared<platform::ui::View>();
  window->addSubview(container);
  window->addSubview(outside);
  container->addSubview(field);
  window->makeKeyAndVisible();
  // Before anything has focus, neither the key-window lookup nor the search below the container
  // finds a responder.
  EXPECT_EQ(zan_firstResponder(), nullptr);
  EXPECT_EQ(zan_findFirstResponder(*container), nullptr);

  // Once the field has focus, the key-window lookup returns it and a search from the field or its
  // container finds it, while the sibling subtree does not.
  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_EQ(zan_firstResponder(), field.get());
  EXPECT_EQ(zan_findFirstResponder(*field), field.get());
  EXPECT_EQ(zan_findFirstResponder(*container), field.get());
  EXPECT_EQ(zan_findFirstResponder(*outside), nullptr);
  window->setHidden(true);
}

}  // namespace
