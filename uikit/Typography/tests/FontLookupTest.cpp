// Faces of the kit's own font files, found by name only while their files are registered.
#include <gtest/gtest.h>

#include <filesystem>

#include "components/FontDiskLoader/PVXFontDiskLoader.h"
#include "platform/ui/font/font.h"
#include "uikit/Core/tests/KitTestSupport.h"

namespace {

TEST(FontLookupTest, AFaceFoundByNameIsForgottenOnceItsFileIsUnregisteredAndFoundAgainAfter) {
  // The Solvane faces exist only in the kit's font bundle, not among the system's fonts.
  const std::filesystem::path file =
      std::filesystem::path(kit_test::testBundle()) / "PavexSolvaneFontLoader.bundle" / "Solvane-LightItalic.ttf";
  PVXFontDiskLoader loader("Solvane-LightItalic", file);
  ASSERT_TRUE(loader.registerFont());
  ASSERT_TRUE(platform::ui::Font::named("Solvane-LightItalic", 12));
  EXPECT_EQ(platform::ui::Font::named("Solvane-LightItalic", 20)->pointSize(), 20);

  ASSERT_TRUE(loader.unregisterFont());
  EXPECT_FALSE(platform::ui::Font::named("Solvane-LightItalic", 12));

  ASSERT_TRUE(loader.registerFont());
  auto again = platform::ui::Font::named("Solvane-LightItalic", 12);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->fontName(), "Solvane-LightItalic");
}

}  // namespace
