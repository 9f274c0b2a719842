// The type scale over the Solvane faces, the large-text rule, bold and italic variants, the
// loader's location and its fallbacks when the font bundle is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/assert.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::Font;
using platform::ui::FontWeight;

namespace {

// Puts the shared loader back as the type scale's loader after a test that replaced it.
class TypographyTest : public ::testing::Test {
 protected:
  // Some tests install another loader through setFontLoader, which is static state shared across
  // tests. Restoring the shared Solvane loader after every test keeps the later tests independent
  // of the order they run in.
  void TearDown() override { PVXTypography::setFontLoader(PVXSolvaneFontLoader::sharedInstance()); }
};

// One row of the type scale. opacity32 holds the design's single-precision value, so the opacity
// check compares against that float widened to double, not against a double literal.
struct StyleCase {
  const char* style;
  Font (*font)();
  double (*opacity)();
  const char* fontName;
  double size;
  float opacity32;
};

TEST_F(TypographyTest, EveryStyleOfTheScaleHasItsSolvaneFaceSizeAndOpacity) {
  // The table below only holds while the default shared loader is installed, which TearDown
  // guarantees for every test after this one.
  ASSERT_EQ(PVXTypography::fontLoader(), PVXSolvaneFontLoader::sharedInstance());
  const StyleCase cases[] = {
      {"display4", PVXTypography::display4Font, PVXTypography::display4FontOpacity, "Solvane-Light", 112, 0.54f},
      {"display3", PVXTypography::display3Font, PVXTypography::display3FontOpacity, "Solvane-Regular", 56, 0.54f},
      {"display2", PVXTypography::display2Font, PVXTypography::display2FontOpacity, "Solvane-Regular", 45, 0.54f},
      {"display1", PVXTypography::display1Font, PVXTypography::display1FontOpacity, "Solvane-Regular", 34, 0.54f},
      {"headline", PVXTypography::headlineFont, PVXTypography::headlineFontOpacity, "Solvane-Regular", 24, 0.87f},
      {"title", PVXTypography::titleFont, PVXTypography::titleFontOpacity, "Solvane-Medium", 20, 0.87f},
      {"subhead", PVXTypography::subheadFont, PVXTypography::subheadFontOpacity, "Solvane-Regular", 16, 0.87f},
      {"body2", PVXTypography::body2Font, PVXTypography::body2FontOpacity, "Solvane-Medium", 14, 0.87f},
      {"body1", PVXTypography::body1Font, PVXTypography::body1FontOpacity, "Solvane-Regular", 14, 0.87f},
      {"caption", PVXTypography::captionFont, PVXTypography::captionFontOpacity, "Solvane-Regular", 12, 0.54f},
      {"button", PVXTypography::buttonFont, PVXTypography::buttonFontOpacity, "Solvane-Medium", 14, 0.87f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    Font font = c.font();
    EXPECT_EQ(font.fontName(), c.fontName);
    EXPECT_EQ(font.familyName(), "Solvane");
    EXPECT_EQ(font.pointSize(), c.size);
    // For example, 0.87f widened is about 0.8700000047683716, so an opacity computed as the double
    // 0.87 would fail this equality.
    EXPECT_EQ(c.opacity(), static_cast<double>(c.opacity32));
  }
  EXPECT_NE(PVXTypography::body1FontOpacity(), PVXTypographyStandardOpacity);  // widened, not the double
}

// Each face of the bundle is checked two ways: its font carries the loader's own name for that
// face, and its file resource reports itself registered after loading.
TEST_F(TypographyTest, EveryFaceOfTheBundleLoadsUnderItsOwnName) {
  auto& loader = *PVXSolvaneFontLoader::sharedInstance();
  using Face = PVXSolvaneFontLoader::Face;
  for (Face face : {Face::Light, Face::Regular, Face::Medium, Face::Bold, Face::LightItalic, Face::Italic,
                    Face::MediumItalic, Face::BoldItalic}) {
    Font font = loader.fontOfSize(face, 15);
    EXPECT_EQ(font.fontName(), PVXSolvaneFontLoader::fontName(face));
    EXPECT_TRUE(loader.fontResource(face)->isRegistered());
  }
  // Names alone cannot prove the faces differ, so these two checks compare descriptors: Italic
  // must carry the italic trait, and Bold must have a higher weight than Light.
  EXPECT_TRUE(loader.fontOfSize(Face::Italic, 15).descriptor().italic);
  EXPECT_GT(loader.fontOfSize(Face::Bold, 15).descriptor().weight, loader.fontOfSize(Face::Light, 15).descriptor().weight);
}

TEST_F(TypographyTest, TheFontBundleCarriesTheFamilysLicence) {
  // The licence file is read from the same test bundle as the fonts. The search looks for the OFL
  // identifier and the reserved-name clause as plain substrings, so a missing file reads as empty
  // text and both checks fail.
  const auto bundle = std::filesystem::path(kit_test::testBundle()) / PVXSolvaneBundle;
  std::ifstream licence(bundle / "LICENSE.txt");
  std::stringstream text;
  text << licence.rdbuf();
  EXPECT_NE(text.str().find("OFL-1.1"), std::string::npos);
  EXPECT_NE(text.str().find("Reserved Font Name"), std::string::npos);
  // is_regular_file is false both for a missing path and for a directory.
  EXPECT_TRUE(std::filesystem::is_regular_file(bundle / PVXSolvaneBoldItalicFontFilename));
}

TEST_F(TypographyTest, LargeTextIsEighteenPointsOrFourteenInABoldFace) {
  struct Case {
    Font font;
    bool large;
  };
  // These cases sit on each side of the thresholds. The 18-point system font counts as large on
  // size alone, while 13.9 points in Medium and 17 points in Regular do not. The 14-point bold
  // system font fails because the 14-point rule applies only to Solvane bold or medium faces.
  const Case cases[] = {
      {ZANTypography::solvaneRegularWithSize(18), true},
      {Font::systemFont(18), true},
      {ZANTypography::solvaneMediumWithSize(14), true},
      {ZANTypography::solvaneBoldWithSize(14), true},
      {ZANTypography::solvaneMediumWithSize(13.9), false},
      {ZANTypography::solvaneRegularWithSize(17), false},
      {Font::boldSystemFont(14), false},  // bold, but not a Solvane face
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font.fontName() + " " + std::to_string(c.font.pointSize()));
    EXPECT_EQ(ZANTypography::isLargeForContrastRatios(c.font), c.large);
  }
}

TEST_F(TypographyTest, BoldAndItalicVariantsKeepTheSizeAndFallBackToTheSystemFont) {
  using Additions = PVXSolvaneFontLoaderZantorAdditions;
  struct Case {
    Font from;
    Font (*variant)(const Font&);
    std::string name;
  };
  // Light and Regular both become Medium when bolded, Italic becomes MediumItalic, and Bold stays
  // itself. The system font takes the system's own bold and italic variants. Every result must
  // keep the 15-point size.
  const Case cases[] = {
      {ZANTypography::solvaneLightWithSize(15), Additions::boldFontFromFont, "Solvane-Medium"},
      {ZANTypography::solvaneRegularWithSize(15), Additions::boldFontFromFont, "Solvane-Medium"},
      {ZANTypography::solvaneItalicWithSize(15), Additions::boldFontFromFont, "Solvane-MediumItalic"},
      {ZANTypography::solvaneBoldWithSize(15), Additions::boldFontFromFont, "Solvane-Bold"},
      {ZANTypography::solvaneRegularWithSize(15), Additions::italicFontFromFont, "Solvane-Italic"},
      {ZANTypography::solvaneBoldWithSize(15), Additions::italicFontFromFont, "Solvane-BoldItalic"},
      {ZANTypography::solvaneMediumWithSize(15), Additions::italicFontFromFont, "Solvane-MediumItalic"},
      {ZANTypography::solvaneLightWithSize(15), Additions::italicFontFromFont, "Solvane-LightItalic"},
      {Font::systemFont(15), Additions::boldFontFromFont, Font::boldSystemFont(15).fontName()},
      {Font::systemFont(15), Additions::italicFontFromFont, Font::italicSystemFont(15).fontName()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from.fontName() + " -> " + c.name);
    Font variant = c.variant(c.from);
    EXPECT_EQ(variant.fontName(), c.name);
    EXPECT_EQ(variant.pointSize(), 15);
  }
  // Italicising an already italic face returns the same font, so the equality holds for the whole
  // font, not just its name.
  Font mediumItalic = ZANTypography::solvaneBoldItalicWithSize(11);
  EXPECT_EQ(ZANTypography::italicFontFromFont(mediumItalic), mediumItalic);
  EXPECT_EQ(ZANTypography::textFieldFont().fontName(), "Solvane-Regular");
  EXPECT_EQ(ZANTypography::textFieldFont().pointSize(), 16);
  // The hint opacity is compared to 0.26f widened, for the same float-versus-double reason as the
  // style table.
  EXPECT_EQ(ZANTypography::defaultHintOpacity(), static_cast<double>(0.26f));
}

TEST_F(TypographyTest, ANullLoaderIsReportedAndTheDefaultLoaderTakesOver) {
  // Under the system loader, the button style resolves to the bold system font at 14 points. This
  // shows the loader, not the style, chooses the face.
  PVXTypography::setFontLoader(std::make_shared<PVXSystemFontLoader>());
  EXPECT_EQ(PVXTypography::buttonFont(), Font::boldSystemFont(14));
  // While this object lives, an assertion throws instead of aborting, so the test can catch it and
  // read its exact message.
  platform::ScopedThrowingAssertions throwing;
  try {
    PVXTypography::setFontLoader(nullptr);
    ADD_FAILURE() << "no assertion";
  } catch (const platform::AssertionFailure& failure) {
    EXPECT_EQ(failure.message(),
              "Font loader can't be null. The font loader will be reset to the default font loader.");
  }
  // After the rejected null loader, the test expects the shared Solvane loader to be installed, as
  // the assertion's message says.
  EXPECT_EQ(PVXTypography::fontLoader(), PVXSolvaneFontLoader::sharedInstance());
}

// The first two setters pass values equal to the current location: the default bundle name, and a
// null base bundle, which means the class's own. The cached regular resource stays the same
// object. A different name builds a new resource under "Other.bundle". Passing nullopt restores
// the default name, and the rebuilt resource's URL matches the first one.
TEST_F(TypographyTest, ChangingTheLocationDropsTheDiskLoadersOnlyWhenItDiffers) {
  PVXSolvaneFontLoader loader;
  auto regular = loader.regularFontResource();
  ASSERT_NE(regular, nullptr);
  loader.setBundleFileName(std::string(PVXSolvaneBundle));
  EXPECT_EQ(loader.regularFontResource(), regular);
  loader.setBaseBundle(nullptr);  // the class's own base bundle: no change
  EXPECT_EQ(loader.regularFontResource(), regular);

  loader.setBundleFileName(std::string("Other.bundle"));
  auto other = loader.regularFontResource();
  EXPECT_NE(other, regular);
  EXPECT_EQ(other->fontURL().parent_path().filename(), "Other.bundle");
  loader.setBundleFileName(std::nullopt);
  EXPECT_EQ(loader.bundleFileName(), PVXSolvaneBundle);
  EXPECT_EQ(loader.regularFontResource()->fontURL(), regular->fontURL());
}

}  // namespace
