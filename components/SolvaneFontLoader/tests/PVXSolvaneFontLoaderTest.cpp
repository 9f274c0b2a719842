// The Solvane loader without its font bundle: system fonts stand in, each face's failure is
// logged once, and with sanity checks on a missing face is a programming error. (No test of this
// program registers the faces, so the text system cannot know them by name.)
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/SolvaneFontLoader/PVXSolvaneFontLoader.h"
#include "fetcher/tests/NFKLogCapture.h"
#include "platform/base/assert.h"

using platform::ui::Font;

namespace {

class SolvaneLoaderTest : public ::testing::Test {
 protected:
  void TearDown() override { PVXTypography::setFontLoader(PVXSolvaneFontLoader::sharedInstance()); }
  fetchertest::ScopedLogCapture log_;
};

TEST_F(SolvaneLoaderTest, IsTheTypeScalesDefaultLoaderWhenLinked) {
  EXPECT_EQ(PVXTypography::defaultFontLoader(), PVXSolvaneFontLoader::sharedInstance());
}

TEST_F(SolvaneLoaderTest, WithoutItsBundleAnswersSystemFontsAndLogsEachFaceOnce) {
  auto loader = std::make_shared<PVXSolvaneFontLoader>();
  loader->setBundleFileName(std::string("Missing.bundle"));
  loader->setDisableSanityChecks(true);
  PVXTypography::setFontLoader(loader);

  EXPECT_EQ(PVXTypography::buttonFont(), Font::boldSystemFont(14));
  EXPECT_EQ(log_.countContaining("Failed to load font: file not found at"), 1u);
  EXPECT_EQ(PVXTypography::buttonFont(), Font::boldSystemFont(14));
  EXPECT_EQ(log_.countContaining("Failed to load font: file not found at"), 1u);

  EXPECT_EQ(PVXTypography::body1Font(), Font::systemFont(14));
  EXPECT_EQ(PVXTypography::display4Font(), Font::systemFont(112));
  EXPECT_EQ(loader->boldFontOfSize(9), Font::boldSystemFont(9));
  EXPECT_EQ(loader->italicFontOfSize(9), Font::italicSystemFont(9));
  EXPECT_EQ(loader->boldItalicFontOfSize(9), Font::italicSystemFont(9));
  // Medium, regular, light, bold, italic, bold italic: one line each.
  EXPECT_EQ(log_.countContaining("Failed to load font: file not found at"), 6u);
  EXPECT_TRUE(loader->mediumFontResource()->hasFailedRegistration());
}

TEST_F(SolvaneLoaderTest, WithSanityChecksAMissingFaceIsAProgrammingError) {
  PVXSolvaneFontLoader loader;
  loader.setBundleFileName(std::string("Missing.bundle"));
  platform::ScopedThrowingAssertions throwing;
  try {
    (void)loader.regularFontOfSize(12);
    ADD_FAILURE() << "no assertion";
  } catch (const platform::AssertionFailure& failure) {
    EXPECT_NE(failure.message().find("Font Solvane-Regular not found in location: "), std::string::npos);
    EXPECT_NE(failure.message().find("Missing.bundle/Solvane-Regular.ttf."), std::string::npos);
  }
}

TEST_F(SolvaneLoaderTest, ANewDiskLoaderAfterAResetTriesTheFileAgain) {
  PVXSolvaneFontLoader loader;
  loader.setBundleFileName(std::string("Missing.bundle"));
  loader.setDisableSanityChecks(true);
  (void)loader.lightFontOfSize(10);
  (void)loader.lightFontOfSize(10);
  EXPECT_EQ(log_.countContaining("file not found"), 1u);
  loader.resetFontResources();
  (void)loader.lightFontOfSize(10);
  EXPECT_EQ(log_.countContaining("file not found"), 2u);
}

}  // namespace
