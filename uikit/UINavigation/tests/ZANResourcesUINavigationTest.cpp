// The older navigation bundle's resources: the back arrow only for the normal state and mirrored
// only with right-to-left layout and full mirroring, button backgrounds by state, the strings by id.
#include <gtest/gtest.h>

#include "platform/base/tests/test_support.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Core/internal/ZANRTLState.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/UINavigation/ZANResourcesUINavigation.h"

using platform::ui::Color;
using platform::ui::UiImage;

namespace {

const ZANResources& resources() { return *ZANResources::sharedInstance(); }

// The same pixels (and size) in both images.
bool samePixels(const UiImage& a, const UiImage& b) {
  // The pixel sizes are compared first, then the raw pixel data; both must match.
  return a.bitmap()->pixelSize() == b.bitmap()->pixelSize() && a.bitmap()->pixels() == b.bitmap()->pixels();
}

// The alpha passes through float first, so the tint uses float 0.6 widened to double rather than
// the double literal 0.6.
UiImage expectedArrow(const char* name) {
  return *resources().imageWithResourceName(name, std::string(kZantorKitUINavigationBundle),
                                            Color::rgba(0, 0, 0, static_cast<double>(0.6f)));
}

TEST(ZANResourcesUINavigationTest, TheBackArrowIsForTheNormalStateOnly) {
  struct Case {
    ZANControlState state;
    bool present;
  };
  // Only the normal state should yield an image.
  for (const Case& c : {Case{kZANControlStateNormal, true}, Case{kZANControlStateHighlighted, false},
                        Case{kZANControlStateDisabled, false}, Case{kZANControlStateSelected, false}}) {
    SCOPED_TRACE(c.state);
    EXPECT_EQ(uinavigationImageForNavigationBarBackButtonWithState(resources(), c.state).has_value(), c.present);
  }
  const auto normal = uinavigationImageForNavigationBarBackButtonWithState(resources(), kZANControlStateNormal);
  ASSERT_TRUE(normal);
  EXPECT_TRUE(samePixels(*normal, expectedArrow("krv_ic_arrow_back")));
  // Checking against the forward arrow too makes sure the two resources differ, so the match above
  // is meaningful.
  EXPECT_FALSE(samePixels(*normal, expectedArrow("krv_ic_arrow_forward")));
}

class ZANResourcesUINavigationRTLTest : public ::testing::Test {
 protected:
  // The state is reset both before and after each test, so right-to-left state from one test
  // cannot leak into another.
  void SetUp() override { ZANResetRTLStateForTesting(); }
  void TearDown() override { ZANResetRTLStateForTesting(); }
};

TEST_F(ZANResourcesUINavigationRTLTest, RightToLeftLayoutWithFullMirroringShowsTheForwardArrow) {
  struct Case {
    const char* language;
    bool policy;
    const char* arrow;
  };
  const Case cases[] = {
      {"ar", true, "krv_ic_arrow_forward"},
      {"ar", false, "krv_ic_arrow_back"},  // no policy: the kit never mirrors
      {"en", true, "krv_ic_arrow_back"},
  };
  // The cases depend on full mirroring being available, and the test stops here without it.
  ASSERT_TRUE(ZANRTLCanSupportFullMirroring());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + (c.policy ? " with a policy" : " without a policy"));
    // A reset for each case keeps the previous case's policy from carrying over.
    ZANResetRTLStateForTesting();
    // The environment variable is restored when `language` leaves scope at the end of the
    // iteration.
    platform::test_support::ScopedEnvironment language{"VELL_LANGUAGE", std::string(c.language)};
    // Only the cases marked with a policy set one.
    if (c.policy) ZANSetRTLLayoutPolicy(1);
    const auto image = uinavigationImageForNavigationBarBackButtonWithState(resources(), kZANControlStateNormal);
    ASSERT_TRUE(image);
    EXPECT_TRUE(samePixels(*image, expectedArrow(c.arrow)));
  }
}

TEST(ZANResourcesUINavigationTest, ButtonBackgroundsFollowTheHighlightedBitAndAreStretchable) {
  struct Case {
    ZANControlState state;
    const char* name;  // nullptr: no image
  };
  const Case cases[] = {
      {kZANControlStateNormal, "navbar_button"},
      {kZANControlStateHighlighted, "navbar_button_highlighted"},
      {kZANControlStateHighlighted | kZANControlStateSelected, "navbar_button_highlighted"},
      {kZANControlStateDisabled, nullptr},
      {kZANControlStateSelected, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    const auto image = uinavigationImageForNavigationBarButtonBackgroundWithState(resources(), c.state);
    if (!c.name) {
      EXPECT_FALSE(image.has_value());
      continue;
    }
    ASSERT_TRUE(image);
    EXPECT_TRUE(samePixels(*image, *uinavigationImageWithResourceName(resources(), c.name)));
    // Half the image's size, truncated, on the top and left: only the middle point stretches.
    const auto size = image->size();
    // Example: a 30x29 image gives a left inset of 15 and a top inset of 14.
    EXPECT_EQ(image->capInsets().left, std::trunc(size.width / 2));
    EXPECT_EQ(image->capInsets().top, std::trunc(size.height / 2));
    EXPECT_EQ(image->resizingMode(), platform::ui::ImageResizingMode::Stretch);
  }
}

TEST(ZANResourcesUINavigationTest, EveryImageOfTheBundleIsThere) {
  using Getter = std::optional<UiImage> (*)(const ZANResources&);
  for (Getter getter : {&uinavigationImageForFloatingHeader, &uinavigationImageForSmallNavigationBarBackground,
                        &uinavigationImageForSmallNavigationBarLandscapeBackground,
                        &uinavigationImageForLargeNavigationBarBackground,
                        &uinavigationImageForLargeNavigationBarLandscapeBackground,
                        &uinavigationImageForNavigationBarBottomShadow}) {
    // Each of the six bundle images must be found.
    EXPECT_TRUE(getter(resources()).has_value());
  }
  EXPECT_FALSE(uinavigationImageWithResourceName(resources(), "no_such_image").has_value());
  // The large bars hold the status-bar strip above the small bars' height.
  EXPECT_EQ(uinavigationImageForLargeNavigationBarBackground(resources())->size().height,
            uinavigationImageForSmallNavigationBarBackground(resources())->size().height + 20);
}

TEST(ZANResourcesUINavigationTest, StringIdZeroAndTheBackStringAreTheBackButtonsLabel) {
  const auto back = uinavigationBackString(resources());
  ASSERT_TRUE(back);
  // Id 0, the bundle's "BackButton" key and uinavigationBackString must all give the same string.
  EXPECT_EQ(back, uinavigationStringForId(resources(), 0));
  EXPECT_EQ(back, resources().stringForKey("BackButton", kZantorKitUINavigationBundle));
  EXPECT_EQ(*back, "Back");  // the table's text, not the key
  // Id 1 also gives "Back"; id 2 and negative ids give nothing.
  EXPECT_EQ(uinavigationStringForId(resources(), 1), "Back");
  EXPECT_EQ(uinavigationStringForId(resources(), 2), std::nullopt);
  EXPECT_EQ(uinavigationStringForId(resources(), -1), std::nullopt);
}

TEST(ZANResourcesUINavigationTest, FontsAndColoursAreTheDesignsOnes) {
  EXPECT_EQ(uinavigationFontForNavigationBarTitle(resources()).pointSize(), 21);
  EXPECT_EQ(uinavigationFontForNavigationBarLandscapeTitle(resources()).pointSize(), 17);
  EXPECT_EQ(uinavigationFontForNavigationBarButtonTitle(resources()).pointSize(), 13);
  // 238/255 is computed in float and then widened, the same way as the arrow's alpha.
  const double level = static_cast<double>(238.0f / 255.0f);
  EXPECT_EQ(uinavigationColorForViewBackground(resources()), Color::rgba(level, level, level, 1));
  EXPECT_EQ(uinavigationColorForNavigationBarTitle(resources()), resources().darkTextColor());
  EXPECT_EQ(uinavigationColorForNavigationBarButtonTitle(resources()), resources().mediumTextColor());
}

}  // namespace
