// Registering one font file per process: once, counted as done when another party registered it
// first, never retried by a loader that failed, and undone on request.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "components/FontDiskLoader/PVXFontDiskLoader.h"
#include "fetcher/tests/NFKLogCapture.h"
#include "platform/base/tests/test_support.h"
#include "platform/ui/font/font_registry.h"

namespace {

// A face of Debian's Lato under a name only these tests use.
constexpr const char* kLatoHairline = "/usr/share/fonts/truetype/lato/Lato-Hairline.ttf";

class FontDiskLoaderTest : public ::testing::Test {
 protected:
  std::filesystem::path copyOfFont(const std::string& name) {
    auto file = folder_.path() / name;
    std::filesystem::copy_file(kLatoHairline, file);
    return file;
  }

  platform::test_support::TempFolder folder_;
  fetchertest::ScopedLogCapture log_;
};

TEST_F(FontDiskLoaderTest, RegistersOnceAndServesTheFaceByName) {
  PVXFontDiskLoader loader("Lato-Hairline", copyOfFont("first.ttf"));
  EXPECT_FALSE(loader.isRegistered());
  auto font = loader.fontOfSize(13);
  ASSERT_TRUE(font.has_value());
  EXPECT_EQ(font->fontName(), "Lato-Hairline");
  EXPECT_EQ(font->pointSize(), 13);
  EXPECT_TRUE(loader.isRegistered());
  EXPECT_TRUE(loader.registerFont());
  EXPECT_TRUE(log_.lines().empty());
  EXPECT_NE(loader.description().find(" font name: Lato-Hairline; registered = YES; font url: "), std::string::npos);

  // A second loader of the same file shares the process-wide registration.
  PVXFontDiskLoader twin("Lato-Hairline", loader.fontURL());
  EXPECT_TRUE(twin.isRegistered());
  EXPECT_EQ(twin, loader);
  EXPECT_EQ(twin.hash(), loader.hash());
  EXPECT_TRUE(loader.unregisterFont());
  EXPECT_FALSE(twin.isRegistered());
}

TEST_F(FontDiskLoaderTest, AFileRegisteredElsewhereCountsAsRegisteredWithoutALog) {
  auto file = copyOfFont("elsewhere.ttf");
  ASSERT_TRUE(platform::ui::registerFontFile(file).ok());
  PVXFontDiskLoader loader("Lato-Hairline", file);
  EXPECT_TRUE(loader.registerFont());  // the registry answers "already registered"
  EXPECT_TRUE(loader.isRegistered());
  EXPECT_FALSE(loader.hasFailedRegistration());
  EXPECT_TRUE(log_.lines().empty());
  EXPECT_TRUE(loader.unregisterFont());
}

TEST_F(FontDiskLoaderTest, AMissingFileFailsOnceAndIsNotTriedAgain) {
  PVXFontDiskLoader loader("Lato-Hairline", folder_.path() / "absent.ttf");
  EXPECT_FALSE(loader.registerFont());
  EXPECT_TRUE(loader.hasFailedRegistration());
  std::filesystem::copy_file(kLatoHairline, folder_.path() / "absent.ttf");
  EXPECT_FALSE(loader.registerFont());  // this loader has given up
  ASSERT_EQ(log_.lines().size(), 1u);
  EXPECT_NE(log_.lines()[0].find("Failed to load font: file not found at "), std::string::npos);
  EXPECT_NE(loader.description().find("failed registration = YES;"), std::string::npos);

  // Unregistering a face that never registered clears the failure, so it may be tried again.
  EXPECT_TRUE(loader.unregisterFont());
  EXPECT_FALSE(loader.hasFailedRegistration());
  EXPECT_TRUE(loader.registerFont());
  EXPECT_TRUE(loader.unregisterFont());
}

TEST_F(FontDiskLoaderTest, AFileThatIsNoFontFailsWithTheRegistrysError) {
  auto file = folder_.path() / "notes.ttf";
  std::ofstream(file) << "not a font";
  PVXFontDiskLoader loader("Broken", file);
  EXPECT_FALSE(loader.fontOfSize(12).has_value());
  EXPECT_TRUE(loader.hasFailedRegistration());
  ASSERT_EQ(log_.lines().size(), 1u);
  EXPECT_NE(log_.lines()[0].find("Failed to load font: "), std::string::npos);
  EXPECT_FALSE(loader.fontOfSize(12).has_value());
  EXPECT_EQ(log_.lines().size(), 1u);
}

TEST_F(FontDiskLoaderTest, ALocationIsTheBaseBundlesFolderThenTheFontBundleThenTheFile) {
  auto bundle = platform::Bundle::bundleAtPath(folder_.path());
  ASSERT_NE(bundle, nullptr);
  auto loader = PVXFontDiskLoader::make("Face", "Face.ttf", "Fonts.bundle", bundle);
  ASSERT_NE(loader, nullptr);
  EXPECT_EQ(loader->fontURL(), folder_.path() / "Fonts.bundle" / "Face.ttf");
  EXPECT_EQ(PVXFontDiskLoader::make("Face", "Face.ttf", "Fonts.bundle", nullptr), nullptr);
  ASSERT_EQ(log_.lines().size(), 1u);
  EXPECT_NE(log_.lines()[0].find("Failed to locate 'Face.ttf' in bundle at path"), std::string::npos);
}

}  // namespace
