// The panel's resources: every text of the strings table, the template of id 4, ids outside the
// table, the images the bundle ships and the tints of the two tinted ones.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>

#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Panel/ZANResourcesPanel.h"

using platform::ui::Color;

namespace {

// Tests the panel's resources. Every id in the strings table must give a non-empty text that
// differs from its key, and ids outside the table must give nothing. The two carousel templates
// must hold the expected placeholders, and the named accessors must match their ids. The shipped
// images must load while a missing name must not, two tinted images must carry their tints, the
// divider pattern must tile, and fixed colours and font sizes must hold. countOf and
// strongestPixel serve the template and tint checks.
std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // Counts non-overlapping matches, since each search restarts past the last match: "%@ and %@"
  // searched for "%@" gives 2.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

TEST(ZANResourcesPanelTest, EveryKeyHasATextOfItsOwn) {
  // Walks every id from 0 to the table's last index.
  for (std::int32_t id = 0; id < static_cast<std::int32_t>(kZantorKitPanelStringTable.size()); ++id) {
    SCOPED_TRACE(id);
    auto text = ZANResourcesPanel::panelStringForID(id);
    ASSERT_TRUE(text.has_value());
    EXPECT_FALSE(text->empty());
    // The key itself comes back only when the table lacks it.
    EXPECT_NE(*text, kZantorKitPanelStringTable[static_cast<std::size_t>(id)]);
  }
}

TEST(ZANResourcesPanelTest, TheHeaderTemplateTakesTwoArgumentsAndTheOverflowTextNone) {
  auto header = ZANResourcesPanel::panelCarouselViewHeaderAccessibilityTemplateString();
  ASSERT_TRUE(header.has_value());
  // The header template must hold exactly two "%@" placeholders; the overflow text holds no "%" at
  // all and is literally "99+".
  EXPECT_EQ(countOf(*header, "%@"), 2u);
  auto overflow = ZANResourcesPanel::panelCarouselViewHeaderNotificationBadgeOverflowTemplateString();
  ASSERT_TRUE(overflow.has_value());
  EXPECT_EQ(countOf(*overflow, "%"), 0u);
  EXPECT_EQ(*overflow, "99+");
}

TEST(ZANResourcesPanelTest, IdsOutsideTheTableAnswerNothing) {
  // Negative ids, the int32 extremes and ids the test takes to lie past the table (8 and 100) all
  // give no text.
  for (std::int32_t id : {-1, 8, 100, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(ZANResourcesPanel::panelStringForID(id), std::nullopt);
  }
}

// Ids 1 and 4 have no named accessor checked here.
TEST(ZANResourcesPanelTest, TheNamedAccessorsReadTheirIds) {
  EXPECT_EQ(ZANResourcesPanel::panelManageProfilesString(), ZANResourcesPanel::panelStringForID(0));
  EXPECT_EQ(ZANResourcesPanel::panelMainOverlayAccessibilityTitleString(), ZANResourcesPanel::panelStringForID(2));
  EXPECT_EQ(ZANResourcesPanel::panelAccountsButtonAccessibilityLabelString(), ZANResourcesPanel::panelStringForID(3));
  EXPECT_EQ(ZANResourcesPanel::panelSignInString(), ZANResourcesPanel::panelStringForID(5));
  EXPECT_EQ(ZANResourcesPanel::panelCarouselViewHeaderSelectAccountAccessibilityHintString(),
            ZANResourcesPanel::panelStringForID(6));
  EXPECT_EQ(ZANResourcesPanel::panelProfileCellAccessibilityHintString(), ZANResourcesPanel::panelStringForID(7));
}

TEST(ZANResourcesPanelTest, TheBundleShipsEveryImageAndAMissingOneIsNothing) {
  for (const char* name : {kZantorKitPanelSettingsImage, kZantorKitPanelSettingsHighlightedImage,
                           kZantorKitPanelChevronImage, kZantorKitPanelGearImage, kZantorKitPanelAccountCircleImage,
                           kZantorKitPanelDividerImage}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ZANResourcesPanel::panelImageWithResourceName(name).has_value());
  }
  // A missing resource gives no image, whether or not a tint is asked for.
  EXPECT_FALSE(ZANResourcesPanel::panelImageWithResourceName("no_such_image").has_value());
  EXPECT_FALSE(ZANResourcesPanel::panelImageWithResourceName("no_such_image", Color::black()).has_value());
  auto settings = ZANResourcesPanel::panelImageForSettings();
  ASSERT_TRUE(settings.has_value());
  // The settings image must fit the 40 x 40 settings button.
  EXPECT_LE(settings->size().width, 40);
  EXPECT_LE(settings->size().height, 40);
}

// The colour of the most opaque pixel of an image.
Color strongestPixel(const platform::ui::UiImage& image) {
  const auto& bitmap = *image.bitmap();
  // Starts fully transparent, so only a pixel with some alpha can replace it; on a tie the first
  // pixel scanned wins.
  std::array<std::uint8_t, 4> best{};
  for (int y = 0; y < bitmap.pixelSize().height; ++y)
    for (int x = 0; x < bitmap.pixelSize().width; ++x) {
      auto pixel = bitmap.pixelAt(x, y);
      if (pixel[3] > best[3]) best = pixel;
    }
  // A wholly transparent image has no colour to report.
  if (best[3] == 0) return Color::clear();
  // Pixels are premultiplied.
  const double alpha = best[3] / 255.0;
  // Dividing by alpha undoes the premultiplication: a pixel (191, 191, 191, 191) has alpha 0.75
  // and red 0.75 / 0.75 = 1.
  return {best[0] / 255.0 / alpha, best[1] / 255.0 / alpha, best[2] / 255.0 / alpha, alpha};
}

TEST(ZANResourcesPanelTest, TheGearIsTintedGreyAndTheAccountCircleTranslucentWhite) {
  auto gear = ZANResourcesPanel::manageProfilesGear();
  ASSERT_TRUE(gear.has_value());
  Color g = strongestPixel(*gear);
  // The gear is tinted a grey of 0.4 and is fully opaque.
  EXPECT_NEAR(g.red, 0.4, 0.01);
  EXPECT_NEAR(g.blue, 0.4, 0.01);
  EXPECT_NEAR(g.alpha, 1, 0.01);
  auto circle = ZANResourcesPanel::accountCircle();
  ASSERT_TRUE(circle.has_value());
  Color c = strongestPixel(*circle);
  // The account circle is white at 0.87 alpha.
  EXPECT_NEAR(c.red, 1, 0.01);
  EXPECT_NEAR(c.alpha, 0.87, 0.01);
}

TEST(ZANResourcesPanelTest, TheDividerPatternTiles) {
  auto pattern = ZANResourcesPanel::panelColorForDividerBackground();
  ASSERT_TRUE(pattern.has_value());
  // The pattern tiles and is 2 points high, the height of the dividers.
  EXPECT_EQ(pattern->resizingMode(), platform::ui::ImageResizingMode::Tile);
  EXPECT_EQ(pattern->size().height, 2);
}

TEST(ZANResourcesPanelTest, ColoursAndFonts) {
  // Exact colours: the sidebar's dark grey, the attic's blue highlight, the attic's item grey and
  // the near-white background of a selected cell.
  EXPECT_EQ(ZANResourcesPanel::panelColorForSidebarBackground(), Color::white(38.0 / 255));
  EXPECT_EQ(ZANResourcesPanel::atticPanelColorForSidebarTextHighlight(),
            Color::rgba(66.0 / 255, 133.0 / 255, 244.0 / 255));
  EXPECT_EQ(ZANResourcesPanel::atticPanelColorForSidebarItemText(), Color::white(68.0 / 255));
  EXPECT_EQ(ZANResourcesPanel::panelColorForSideViewCellSelectedBackground(), Color::white(240.0 / 255));
  EXPECT_DOUBLE_EQ(ZANResourcesPanel::panelFontForSidebarItem().pointSize(), 14);
  EXPECT_DOUBLE_EQ(ZANResourcesPanel::panelFontForSideViewNotificationBadgeLabel().pointSize(), 13);
}

}  // namespace
