/*
 * Tests fonts by face, weight, size and name against the installed Lato and DejaVu faces, then the
 * registry of font files. The first tests check the face chosen for each system weight, metrics
 * that scale with size and add up, lookups by face or family name, equality and glyph coverage.
 * The FontRegistry fixture gives each test its own scratch directory, so registering,
 * re-registering and unregistering a copied face, and refusing missing or non-font files, run
 * against files that only that test touches.
 */
#include "platform/ui/font/font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/ui/font/font_registry.h"

namespace platform::ui {
namespace {

// Each weight in the table must map to its own Lato face name at the size asked for; the italic
// face is checked after the loop.
TEST(Font, SystemFontWeightsMapToLatoFaces) {
  struct Case {
    FontWeight weight;
    bool italic;
    const char* name;
  } cases[] = {
      {FontWeight::Regular, false, "Lato-Regular"}, {FontWeight::Light, false, "Lato-Light"},
      {FontWeight::Medium, false, "Lato-Medium"},   {FontWeight::Semibold, false, "Lato-Semibold"},
      {FontWeight::Bold, false, "Lato-Bold"},
  };
  for (const auto& c : cases) {
    Font font = Font::systemFont(14, c.weight);
    EXPECT_EQ(font.fontName(), c.name);
    EXPECT_EQ(font.pointSize(), 14);
  }
  EXPECT_EQ(Font::italicSystemFont(10).fontName(), "Lato-Italic");
  EXPECT_TRUE(Font::italicSystemFont(10).descriptor().italic);
}

TEST(Font, MetricsScaleWithSizeAndAddUp) {
  Font small = Font::systemFont(10);
  Font large = small.withSize(20);
  EXPECT_GT(small.ascender(), 0);
  EXPECT_LT(small.descender(), 0);
  EXPECT_GT(small.capHeight(), 0);
  EXPECT_LT(small.capHeight(), small.ascender());
  // Going from 10 to 20 points must double the ascender and the line height, to within 0.01.
  EXPECT_NEAR(large.ascender(), 2 * small.ascender(), 0.01);
  EXPECT_NEAR(large.lineHeight(), 2 * small.lineHeight(), 0.01);
  // The descender is negative, so subtracting it adds the depth below the baseline; example:
  // ascender 10, descender −3 and leading 1 give a line height of 14.
  EXPECT_NEAR(small.lineHeight(), small.ascender() - small.descender() + small.leading(), 0.01);
}

TEST(Font, ByNameFindsFacesAndFamiliesAndRefusesUnknownNames) {
  auto bold = Font::named("DejaVuSans-Bold", 12);
  ASSERT_TRUE(bold);
  EXPECT_EQ(bold->familyName(), "DejaVu Sans");
  EXPECT_TRUE(bold->descriptor().isBold());
  auto family = Font::named("DejaVu Sans", 12);
  ASSERT_TRUE(family);
  EXPECT_EQ(family->fontName(), "DejaVuSans");
  // A name with no installed face yields nothing from named, while namedOrSystem falls back to the
  // regular system font at the same size.
  EXPECT_FALSE(Font::named("HelveticaNeue-Light", 12));
  EXPECT_EQ(Font::namedOrSystem("HelveticaNeue-Light", 12), Font::systemFont(12));
}

TEST(Font, EqualityIsFaceAndSize) {
  // Equality compares face and size: the regular system font at 12 equals Lato-Regular looked up
  // by name at 12, but not the same face at 13 or the bold face.
  EXPECT_EQ(Font::systemFont(12), *Font::named("Lato-Regular", 12));
  EXPECT_NE(Font::systemFont(12), Font::systemFont(13));
  EXPECT_NE(Font::systemFont(12), Font::boldSystemFont(12));
  auto italicBold = Font::systemFont(12).descriptor().withTraits(FontWeight::Bold, true);
  ASSERT_TRUE(italicBold);
  EXPECT_EQ(italicBold->fontName, "Lato-BoldItalic");
}

TEST(Font, GlyphCoverageIsTheFaceOwn) {
  Font lato = Font::systemFont(12);
  EXPECT_TRUE(lato.hasGlyphsFor("Hello"));
  // The empty string counts as covered.
  EXPECT_TRUE(lato.hasGlyphsFor(""));
  EXPECT_FALSE(lato.hasGlyphsFor("שלום"));  // Hebrew comes from DejaVu, not Lato
}

class FontRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's directories; TearDown removes the directory with everything in it.
    dir_ = std::filesystem::temp_directory_path() / ("vell-fonts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(FontRegistry, RegisteredFileServesItsFacesAndAnswersAlreadyRegisteredTheSecondTime) {
  // Registration goes by file: a copy of an installed face is a file of its own.
  auto file = dir_ / "Copy.ttf";
  // Copying the installed face gives a new path, which the registry has not seen yet.
  std::filesystem::copy_file("/usr/share/fonts/truetype/lato/Lato-Black.ttf", file);
  ASSERT_TRUE(registerFontFile(file).ok());
  EXPECT_TRUE(isFontFileRegistered(file));
  EXPECT_TRUE(Font::named("Lato-Black", 12));
  auto again = registerFontFile(file);
  ASSERT_FALSE(again.ok());
  // A second registration of the same file fails with the already-registered code; unregistering a
  // second time fails with the not-registered code.
  EXPECT_TRUE(again.error().is(kFontManagerErrorDomain, kFontErrorAlreadyRegistered));
  EXPECT_TRUE(unregisterFontFile(file).ok());
  EXPECT_FALSE(isFontFileRegistered(file));
  auto twice = unregisterFontFile(file);
  ASSERT_FALSE(twice.ok());
  EXPECT_EQ(twice.error().code(), kFontErrorNotRegistered);
}

TEST_F(FontRegistry, MissingFilesAndNonFontsAreRefused) {
  auto missing = registerFontFile(dir_ / "none.ttf");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code(), kFontErrorFileNotFound);
  auto text = dir_ / "text.ttf";
  // A file that exists but holds text is told apart from a missing file by its error code, and it
  // is left unregistered.
  std::ofstream(text) << "not a font at all";
  auto notFont = registerFontFile(text);
  ASSERT_FALSE(notFont.ok());
  EXPECT_EQ(notFont.error().code(), kFontErrorInvalidFontData);
  EXPECT_FALSE(isFontFileRegistered(text));
}

}  // namespace
}  // namespace platform::ui
