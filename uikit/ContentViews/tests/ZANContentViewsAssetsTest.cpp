// The content views' resources as the build draws them: every key of the string table has a text
// in the bundle's table, ids outside it answer nothing, the error image is there, and each sprite
// sheet of the checkbox is a strip of whole square frames at every scale.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/image.h"
#include "uikit/ContentViews/ZANCheckboxContentView.h"
#include "uikit/ContentViews/ZANResourcesContentViews.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Core/tests/KitTestSupport.h"

namespace {

std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ZANContentViewsAssets, EveryKeyOfTheStringTableHasAText) {
  const auto table = std::filesystem::path(kit_test::testBundle()) / kZantorKitContentViewsBundle / "en.lproj" /
                     "ZantorKitContentViews.strings";
  const std::string text = readText(table);
  ASSERT_FALSE(text.empty()) << table;
  for (std::size_t id = 0; id < kZantorKitContentViewsStringTable.size(); ++id) {
    const std::string key = kZantorKitContentViewsStringTable[id];
    EXPECT_NE(text.find("\"" + key + "\" = \""), std::string::npos) << key;
    const auto value = ZANResourcesContentViews::contentViewsStringForId(static_cast<std::int64_t>(id));
    ASSERT_TRUE(value.has_value()) << key;
    EXPECT_NE(*value, key) << "no text for " << key;
    EXPECT_FALSE(value->empty()) << key;
  }
}

TEST(ZANContentViewsAssets, AnIdOutsideTheTableAnswersNothingAndAMissingKeyAnswersTheKey) {
  EXPECT_EQ(ZANResourcesContentViews::contentViewsStringForId(-1), std::nullopt);
  EXPECT_EQ(ZANResourcesContentViews::contentViewsStringForId(6), std::nullopt);
  EXPECT_EQ(ZANResources::sharedInstance()->stringForKey("NoSuchKey", kZantorKitContentViewsBundle), "NoSuchKey");
}

TEST(ZANContentViewsAssets, TheErrorImageIsInTheContentViewsBundle) {
  const auto image = ZANResourcesContentViews::contentViewsErrorImage();
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->size(), (platform::ui::Size{24, 24}));
}

TEST(ZANContentViewsAssets, EachSpriteSheetIsAStripOfWholeSquareFramesAtEveryScale) {
  for (const char* name : {"zan_sprite_check__show", "zan_sprite_check__hide"}) {
    for (const char* suffix : {"", "@2x", "@3x"}) {
      const auto file = std::filesystem::path(kit_test::testBundle()) / (std::string(name) + suffix + ".png");
      auto image = platform::Image::decodeFile(file);
      ASSERT_TRUE(image.ok()) << file;
      const auto size = image.value().pixelSize();
      EXPECT_GT(size.height, size.width) << file;
      EXPECT_EQ(size.height % size.width, 0) << file << ": " << size.width << " x " << size.height;
    }
  }
  // The row finds them through the kit's base bundle, a frame per 24 points.
  for (bool checked : {false, true}) {
    const auto sheet = ZANCheckboxContentView::viewClass().checkboxSpriteSheetForChecked(checked);
    ASSERT_TRUE(sheet.has_value());
    EXPECT_EQ(sheet->size().width, 24);
    EXPECT_EQ(std::fmod(sheet->size().height, 24), 0);
  }
}

}  // namespace
