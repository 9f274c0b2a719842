// Right-to-left layout of the text row's variations: each class mirrors its row once, at the end
// of its own layout, so that a leading part ends at the trailing side (twice would put it back).
#include <gtest/gtest.h>

#include <functional>

#include "platform/base/tests/test_support.h"
#include "uikit/ContentViews/ZANCheckboxContentView.h"
#include "uikit/ContentViews/ZANSectionHeaderContentView.h"
#include "uikit/ContentViews/ZANWeightedValueContentView.h"
#include "uikit/ContentViews/ZANWrappedTextContentView.h"
#include "uikit/ContentViews/tests/ContentViewTestSupport.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Core/internal/ZANRTLState.h"
#include "uikit/Core/tests/KitTestSupport.h"

using platform::ui::Rect;

namespace {

using content_view_test::blankImage;

// The RTL state is reset before and after each test, so a policy set in one test cannot affect
// another.
class ContentViewsRTLTest : public ::testing::Test {
 protected:
  void SetUp() override { ZANResetRTLStateForTesting(); }
  void TearDown() override { ZANResetRTLStateForTesting(); }
  // The frames of `part` laid out left to right, then right to left.
  static std::pair<Rect, Rect> framesBothWays(const std::shared_ptr<ZANContentViewObject>& object,
                                              const std::function<platform::ui::View&(ZANContentView&)>& part) {
    auto ltr = object->contentViewClass().makeView({0, 0, 320, 60});
    ltr->updateViewWithObject(object);
    ltr->layoutIfNeeded();
    const Rect before = part(*ltr).frame();

    // The Arabic language setting lasts until the function returns. The RTL state is reset before
    // that, so the setting does not outlive the second layout.
    platform::test_support::ScopedEnvironment arabic{"VELL_LANGUAGE", std::string("ar")};
    ZANSetRTLLayoutPolicy(1);
    auto rtl = object->contentViewClass().makeView({0, 0, 320, 60});
    rtl->updateViewWithObject(object);
    rtl->layoutIfNeeded();
    const Rect after = part(*rtl).frame();
    ZANResetRTLStateForTesting();
    return {before, after};
  }
};

// Each helper casts to the row type it expects. A reference dynamic_cast throws if the view is of
// another type.
platform::ui::View& imageOf(ZANContentView& view) { return *dynamic_cast<ZANTextContentView&>(view).imageView(); }
platform::ui::View& titleOf(ZANContentView& view) { return *dynamic_cast<ZANTextContentView&>(view).textLabel(); }
platform::ui::View& boxOf(ZANContentView& view) { return *dynamic_cast<ZANCheckboxContentView&>(view).checkboxView(); }

// Example: an image at x 15 and width 20 ends at 35, so after mirroring it must start at 320 - 35
// = 285. Only x changes; y stays the same.
TEST_F(ContentViewsRTLTest, EachRowMirrorsOnceForItsOwnClass) {
  auto header = ZANTextContentViewObject::objectWithTitleImage<ZANSectionHeaderContentViewObject>(
      "Accounts", blankImage(20, 20), 0);
  auto wrapped = ZANTextContentViewObject::objectWithTitleImage<ZANWrappedTextContentViewObject>(
      "Shared with you", blankImage(20, 20), 0);
  auto weighted =
      ZANTextContentViewObject::objectWithTitleSubtitle<ZANWeightedValueContentViewObject>("Storage", "2 GB", 0);
  auto box = ZANCheckboxContentViewObject::objectWithTextPosition("Include photos", false, 0, 0);
  box->setShouldLayoutForRTL(true);  // checkbox rows do not mirror unless asked

  struct Case {
    const char* name;
    std::shared_ptr<ZANContentViewObject> object;
    platform::ui::View& (*part)(ZANContentView&);
  } cases[] = {
      {"section header", header, imageOf},
      {"wrapped text", wrapped, imageOf},
      {"weighted value", weighted, titleOf},
      {"checkbox", box, boxOf},
  };
  for (const auto& c : cases) {
    const auto [before, after] = framesBothWays(c.object, c.part);
    EXPECT_EQ(after.minX(), 320 - before.maxX()) << c.name;
    EXPECT_EQ(after.minY(), before.minY()) << c.name;
    // This guards against a part that is centred, which would pass the mirror check without
    // moving.
    EXPECT_NE(after.minX(), before.minX()) << c.name;
  }
}

// Without setShouldLayoutForRTL, the checkbox row keeps the same frames under the right-to-left
// policy.
TEST_F(ContentViewsRTLTest, ACheckboxRowStaysLeftToRightUnlessItsObjectAllowsMirroring) {
  auto box = ZANCheckboxContentViewObject::objectWithTextPosition("Include photos", false, 0, 0);
  const auto [before, after] = framesBothWays(box, boxOf);
  EXPECT_EQ(after, before);
}

}  // namespace
