// The resource gateway: strings by id and key, images by name with their state rules, cap insets
// and caching, tinting, fonts and colours.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/base/device.h"
#include "platform/base/tests/test_support.h"
#include "platform/ui/window/screen.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Core/tests/KitTestSupport.h"

using platform::ui::Color;
using platform::ui::EdgeInsets;
using platform::ui::Font;
using platform::ui::ImageResizingMode;
using platform::ui::UiImage;

namespace {

// Every test reads the same shared instance through a const reference.
const ZANResources& resources() { return *ZANResources::sharedInstance(); }

TEST(ZANResourcesTest, CoreStringsAnswerForTheirThirtyIdsOnly) {
  struct Case {
    std::int32_t id;
    std::optional<std::string> text;
  };
  // Ids 0 to 29 answer; 30, one past the end, and the negatives -1 and INT32_MIN answer nothing,
  // so both ends of the range are checked.
  const Case cases[] = {
      {0, "Navigate back"}, {7, "Add"}, {29, "Email"}, {30, std::nullopt}, {-1, std::nullopt}, {INT32_MIN, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(resources().coreStringForID(c.id), c.text);
  }
  // The back string is the same text as id 0.
  EXPECT_EQ(resources().accessibilityNavigateBackString(), "Navigate back");
}

TEST(ZANResourcesTest, EveryCoreKeyHasItsOwnText) {
  // The table maps an id to its key; text equal to the key would mean the lookup fell back to the
  // key, as a missing key does in the next test.
  for (std::int32_t id = 0; id < static_cast<std::int32_t>(kZantorKitCoreStringTable.size()); ++id) {
    auto text = resources().coreStringForID(id);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(*text, kZantorKitCoreStringTable[static_cast<std::size_t>(id)]) << "no text for id " << id;
  }
}

TEST(ZANResourcesTest, AKeyMissingFromATableAnswersTheKeyAndAMissingBundleNothing) {
  // A key missing from a bundle that exists answers the key itself; a bundle that does not exist
  // answers nullopt.
  EXPECT_EQ(resources().stringForKey("NoSuchKey", kZantorKitCoreBundle), "NoSuchKey");
  EXPECT_EQ(resources().stringForKey("ZantorKitCoreAddButton", "ZantorKitMissing.bundle"), std::nullopt);
  EXPECT_EQ(resources().bundleWithName("ZantorKitMissing.bundle"), nullptr);
  EXPECT_NE(resources().bundleWithName(kZantorKitCoreBundle), nullptr);
  // The bundle path is the main bundle's folder, here the test bundle, joined with the name,
  // whether or not that path exists.
  EXPECT_EQ(ZANResources::bundlePathWithName("A.bundle/inner"), std::filesystem::path(kit_test::testBundle()) / "A.bundle/inner");
}

// The case names give the bits: 0 normal, 1 highlighted, 2 disabled, 4 selected, 5 selected and
// highlighted; the checkbox has no image for highlighted alone, and the blue background none for
// disabled or for selected alone.
TEST(ZANResourcesTest, StateImagesFollowTheirBits) {
  using Getter = std::optional<UiImage> (ZANResources::*)(ZANControlState) const;
  struct Case {
    const char* what;
    Getter getter;
    ZANControlState state;
    bool present;
  };
  const Case cases[] = {
      {"checkbox normal", &ZANResources::checkboxImageForState, 0, true},
      {"checkbox selected", &ZANResources::checkboxImageForState, 4, true},
      {"checkbox selected highlighted", &ZANResources::checkboxImageForState, 5, true},
      {"checkbox highlighted", &ZANResources::checkboxImageForState, 1, false},
      {"blue normal", &ZANResources::blueButtonBackgroundImageForState, 0, true},
      {"blue selected highlighted", &ZANResources::blueButtonBackgroundImageForState, 5, true},
      {"blue disabled", &ZANResources::blueButtonBackgroundImageForState, 2, false},
      {"blue selected", &ZANResources::blueButtonBackgroundImageForState, 4, false},
      {"red highlighted", &ZANResources::redButtonBackgroundImageForState, 1, true},
      {"light normal", &ZANResources::lightButtonBackgroundImageForState, 0, true},
      {"dark highlighted", &ZANResources::darkButtonBackgroundImageForState, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case calls its getter through a member pointer on the shared instance.
    EXPECT_EQ((resources().*c.getter)(c.state).has_value(), c.present);
  }
  // The selected checkbox and the highlighted button are their own images.
  auto normal = resources().checkboxImageForState(0);
  // State 5, selected and highlighted, must give a different picture from normal, compared by
  // encoded PNG bytes.
  auto checked = resources().checkboxImageForState(5);
  EXPECT_NE(normal->pngData().value(), checked->pngData().value());
  EXPECT_NE(resources().blueButtonBackgroundImageForState(0)->pngData().value(),
            resources().blueButtonBackgroundImageForState(1)->pngData().value());
}

TEST(ZANResourcesTest, ButtonBackgroundsStretchInsideTheirCapInsets) {
  auto image = resources().blueButtonBackgroundImageForState(0);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->capInsets(), (EdgeInsets{5, 4, 5, 4}));
  EXPECT_EQ(image->resizingMode(), ImageResizingMode::Stretch);
  // Room for the insets and a stretchable middle.
  EXPECT_GT(image->size().width, 8);
  EXPECT_GT(image->size().height, 10);
}

// Images with no given insets get caps of half their size, truncated: a height of 5 gives a top
// cap of 2.
TEST(ZANResourcesTest, StretchableImagesCapAtHalfTheirSize) {
  auto divider = resources().fadedVerticalDividerImage();
  ASSERT_TRUE(divider.has_value());
  EXPECT_EQ(divider->capInsets().top, std::trunc(divider->size().height / 2));
  EXPECT_EQ(divider->capInsets().left, std::trunc(divider->size().width / 2));
  EXPECT_TRUE(resources().cellBackgroundSelectedDarkImage().has_value());
  for (auto image : {resources().cellDividerImage(), resources().cellDisclosureAccessoryImage(), resources().checkmarkImage()})
    EXPECT_TRUE(image.has_value());
}

TEST(ZANResourcesTest, ImagesComeAtTheScreensScaleFromTheNamedBundlesPngOnly) {
  // A 3x screen makes the lookup pick the 3x scale; the override is cleared before the ASSERT,
  // which would return early and leave it set for later tests.
  platform::setMainScreenOverride(platform::ScreenMetrics{375, 667, 3});
  auto image = resources().coreImageWithResourceName("checkmark");
  platform::setMainScreenOverride(std::nullopt);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->scale(), 3);

  // A bundle with only a JPEG under the name, beside a base bundle that has the PNG: nothing.
  platform::test_support::TempFolder base;
  // The base folder holds shape.png at its top and Other.bundle holds only shape.jpg, a JPEG made
  // by re-encoding the same PNG at quality 0.9.
  std::filesystem::create_directories(base.path() / "Other.bundle");
  std::filesystem::copy_file(std::filesystem::path(kit_test::testBundle()) / "zan_ic_add.png", base.path() / "shape.png");
  auto jpeg = UiImage::fromFile(base.path() / "shape.png").value().jpegData(0.9).value();
  std::ofstream(base.path() / "Other.bundle" / "shape.jpg", std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  // Points the main bundle at the temporary folder until the end of the test.
  platform::test_support::ScopedEnvironment main("VELL_MAIN_BUNDLE", base.path().string());
  // A named bundle with only a JPEG answers nothing: the bundle lookup reads PNG only and does not
  // fall back to the base's PNG.
  EXPECT_EQ(resources().imageWithResourceName("shape", std::string("Other.bundle")), std::nullopt);
  // With no bundle named, the base folder's PNG is found.
  EXPECT_TRUE(resources().imageWithResourceName("shape", std::nullopt).has_value());
  EXPECT_TRUE(resources().imageWithResourceName("shape", std::string("Missing.bundle")) == std::nullopt);
  // The asset-catalog lookup finds the base's image even though the named bundle is missing.
  EXPECT_TRUE(resources().imageFromAssetCatalogWithResourceName("shape", std::string("Missing.bundle")).has_value());
}

// Two reads of an unchanged file share one bitmap, so the file is decoded once; the cached image
// is not used once the file is replaced or removed.
TEST(ZANResourcesTest, BundleImagesAreDecodedOnceAndReadAgainWhenTheFileIsReplaced) {
  platform::test_support::TempFolder base;
  const auto folder = base.path() / "Shapes.bundle";
  std::filesystem::create_directories(folder);
  const std::filesystem::path kit(kit_test::testBundle());
  std::filesystem::copy_file(kit / "zan_ic_add.png", folder / "shape.png");
  platform::test_support::ScopedEnvironment main("VELL_MAIN_BUNDLE", base.path().string());
  // The override is reset below, before the ASSERTs, so an early return cannot leave it set.
  platform::setMainScreenOverride(platform::ScreenMetrics{375, 667, 1});

  auto first = resources().imageWithResourceName("shape", std::string("Shapes.bundle"));
  auto second = resources().imageWithResourceName("shape", std::string("Shapes.bundle"));
  ASSERT_TRUE(first && second);
  // Same bitmap object, not just equal pixels: the second read came from the cache.
  EXPECT_EQ(first->bitmap(), second->bitmap());

  // Another picture under the same name (a different size, so the file's stamp changes too).
  std::filesystem::copy_file(kit / "zan_ic_menu.png", folder / "shape.png",
                             std::filesystem::copy_options::overwrite_existing);
  auto replaced = resources().imageWithResourceName("shape", std::string("Shapes.bundle"));
  std::filesystem::remove(folder / "shape.png");
  // Once the file is gone the lookup answers nothing rather than the cached picture.
  auto removed = resources().imageWithResourceName("shape", std::string("Shapes.bundle"));
  platform::setMainScreenOverride(std::nullopt);
  ASSERT_TRUE(replaced.has_value());
  EXPECT_NE(replaced->pngData().value(), first->pngData().value());
  EXPECT_EQ(removed, std::nullopt);
}

TEST(ZANResourcesTest, HighlightedBackgroundsAreCachedPerWholeHeight) {
  // 44.7 and 44.2 share a bitmap while 45 does not, so heights are cut to their whole part, 44,
  // rather than rounded, which would put 44.7 with 45.
  auto first = resources().highlightedBackgroundForHeight(44.7);
  auto second = resources().highlightedBackgroundForHeight(44.2);
  auto other = resources().highlightedBackgroundForHeight(45);
  ASSERT_TRUE(first && second && other);
  EXPECT_EQ(first->bitmap(), second->bitmap());
  EXPECT_NE(first->bitmap(), other->bitmap());
  // One pixel wide; at row 10 it is opaque grey 224.
  EXPECT_EQ(first->size().width, 1);
  const auto pixel = first->bitmap()->pixelAt(0, 10);
  EXPECT_EQ(pixel, (std::array<std::uint8_t, 4>{224, 224, 224, 255}));
  // A height of 0 gives no image.
  EXPECT_EQ(resources().highlightedBackgroundForHeight(0), std::nullopt);
}

TEST(ZANResourcesTest, TintingKeepsTheImagesCoverageAndNoColourKeepsTheImage) {
  auto icon = resources().imageWithResourceName("zan_ic_menu", std::nullopt).value();
  // No colour returns the very same bitmap, not a copy.
  auto same = ZANResources::tintImage(icon, std::nullopt);
  EXPECT_EQ(same->bitmap(), icon.bitmap());

  auto tinted = ZANResources::tintImage(icon, Color::rgba(1, 0, 0)).value();
  ASSERT_EQ(tinted.bitmap()->pixelSize(), icon.bitmap()->pixelSize());
  const auto size = icon.bitmap()->pixelSize();
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const auto in = icon.bitmap()->pixelAt(x, y);
      const auto out = tinted.bitmap()->pixelAt(x, y);
      // Tinting keeps each pixel's alpha within 1, and with pure red the red byte follows the
      // alpha while green stays 0.
      ASSERT_NEAR(out[3], in[3], 1) << x << "," << y;
      ASSERT_NEAR(out[0], in[3], 1);  // premultiplied red at the icon's coverage
      ASSERT_EQ(out[1], 0);
    }
  }
}

// The button records each setter call; the selectors run the states 0, 1, 2, 4 and 5 in that
// order, and a nullopt from a selector is passed on as a clear rather than skipped.
TEST(ZANResourcesTest, SelectorsAreAppliedForTheFiveStatesInOrder) {
  class RecordingButton : public ZANStatefulButton {
   public:
    void setImage(std::optional<UiImage> image, ZANControlState state) override {
      calls.push_back("image " + std::to_string(state) + (image ? " set" : " cleared"));
    }
    void setBackgroundImage(std::optional<UiImage> image, ZANControlState state) override {
      calls.push_back("background " + std::to_string(state) + (image ? " set" : " cleared"));
    }
    void setTitleColor(std::optional<Color> color, ZANControlState state) override {
      calls.push_back("title " + std::to_string(state) + (color ? " set" : " cleared"));
    }
    std::vector<std::string> calls;
  } button;
  resources().applyBackgroundImageSelector(
      [](const ZANResources& r, ZANControlState state) { return r.blueButtonBackgroundImageForState(state); }, button);
  resources().applyTitleColorSelector(
      [](const ZANResources& r, ZANControlState state) -> std::optional<Color> {
        // Only the normal state gets a title colour; the other four states clear it.
        if (state == 0) return r.actionColor();
        return std::nullopt;
      },
      button);
  // Backgrounds 2 and 4 are cleared because the blue background has no disabled or selected-only
  // image.
  const std::vector<std::string> expected = {
      "background 0 set", "background 1 set", "background 2 cleared", "background 4 cleared", "background 5 set",
      "title 0 set",      "title 1 cleared",  "title 2 cleared",      "title 4 cleared",      "title 5 cleared",
  };
  EXPECT_EQ(button.calls, expected);
}

TEST(ZANResourcesTest, FontsAndColours) {
  EXPECT_EQ(resources().textFontWithSize(13), Font::systemFont(13));  // no HelveticaNeue here
  EXPECT_EQ(resources().actionButtonFont().fontName(), "Solvane-Medium");
  EXPECT_EQ(resources().actionButtonFont().pointSize(), 14);
  EXPECT_EQ(resources().cardTextFont().fontName(), "Solvane-Light");
  // A registered face is known by name from then on.
  EXPECT_EQ(resources().fontWithName("Solvane-Light", 9).fontName(), "Solvane-Light");
  EXPECT_EQ(resources().cardDetailTextFont().pointSize(), 13);
  EXPECT_EQ(resources().cardHeaderFont().pointSize(), 20);
  // Editable text uses the action colour, which is 76, 144, 249 out of 255.
  EXPECT_EQ(resources().editableTextColor(), resources().actionColor());
  EXPECT_EQ(resources().actionColor(), Color::rgba(76.0 / 255, 144.0 / 255, 249.0 / 255));
  // No highlighted text colour is set.
  EXPECT_EQ(resources().highlightedTextColor(), std::nullopt);
  // The dark highlight's gradient runs from grey 85 to grey 34 out of 255.
  EXPECT_EQ(resources().gradientColorsForDarkHighlight(),
            (std::vector<Color>{Color::white(85.0 / 255), Color::white(34.0 / 255)}));
  EXPECT_EQ(resources().cardContentPadding(), (EdgeInsets{15, 15, 15, 15}));
}

}  // namespace
