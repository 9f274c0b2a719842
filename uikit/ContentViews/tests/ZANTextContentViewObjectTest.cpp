// The text row object: its defaults, the factories with traits, colours that read on a background,
// its description, and the content views' resources.
#include "uikit/ContentViews/ZANTextContentViewObject.h"

#include <gtest/gtest.h>

#include "uikit/ContentViews/ZANResourcesContentViews.h"
#include "uikit/ContentViews/ZANTextContentView.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Core/tests/KitTestSupport.h"

using platform::ui::Color;

namespace {

TEST(ZANTextContentViewObject, StartsWithTheClassDefaults) {
  auto row = ZANTextContentViewObject::objectWithTitleSubtitle("Title", "Subtitle", 0);
  EXPECT_EQ(row->title(), "Title");
  EXPECT_EQ(row->subtitle(), "Subtitle");
  EXPECT_EQ(row->elementKind(), kZANContentViewElementKindItem);
  EXPECT_EQ(row->padding(), (platform::ui::EdgeInsets{15, 15, 15, 15}));
  EXPECT_EQ(row->imageMargin(), 10);
  // −1 line counts mean the object defers to the class's default.
  EXPECT_EQ(row->numberOfTextLines(), -1);
  EXPECT_EQ(row->numberOfDetailTextLines(), -1);
  EXPECT_TRUE(row->isEnabled());
  EXPECT_TRUE(row->shouldLayoutForRTL());
  EXPECT_TRUE(row->isAccessibilityElement());
  EXPECT_EQ(row->textColor(), ZANResources::sharedInstance()->darkTextColor());
  EXPECT_EQ(row->detailTextColor(), ZANResources::sharedInstance()->lightTextColor());
  // With no font on the object, the view falls back to the class's fonts.
  EXPECT_EQ(row->textFont(), std::nullopt);
  EXPECT_EQ(row->accessibilityIdentifier(), std::nullopt);
  EXPECT_EQ(&row->contentViewClass(), &ZANTextContentView::viewClass());
}

TEST(ZANTextContentViewObject, FactoriesAddTheirTraits) {
  using namespace platform::ui;
  auto withImage = ZANTextContentViewObject::objectWithTitleImage("T", std::nullopt, kAccessibilityTraitButton);
  EXPECT_EQ(withImage->accessibilityTraits(), kAccessibilityTraitButton);
  EXPECT_EQ(withImage->subtitle(), std::nullopt);
  auto row = std::make_shared<ZANTextContentViewObject>();
  row->setAccessibilityTraits(kAccessibilityTraitHeader);
  // initWithTitle ORs its trait into the traits already set instead of replacing them.
  row->initWithTitle("T", std::nullopt, std::nullopt, kAccessibilityTraitLink);
  EXPECT_EQ(row->accessibilityTraits(), kAccessibilityTraitHeader | kAccessibilityTraitLink);
  // The table-model kit's factories end in the same initialiser.
  auto plain = SubtitleCellObject::objectWithTitle<ZANTextContentViewObject>("T", "S");
  // So rows made by those factories get the same padding and accessibility defaults.
  EXPECT_EQ(plain->padding(), (EdgeInsets{15, 15, 15, 15}));
  EXPECT_TRUE(plain->isAccessibilityElement());
}

TEST(ZANTextContentViewObject, PicksReadableTextColoursKeepingTheirAlpha) {
  auto row = ZANTextContentViewObject::objectWithTitleSubtitle("T", "S", 0);
  // On black, the title becomes white at full brightness but keeps its 0.87 alpha, and the missing
  // detail colour becomes opaque white. On white, the title turns dark, so its red channel is 0.
  row->setTextColor(Color::white(0.5, 0.87));
  row->setDetailTextColor(std::nullopt);
  row->setAccessibleTextColorsForBackgroundColor(Color::rgba(0, 0, 0));
  EXPECT_EQ(row->textColor(), Color::white(1, 0.87));
  EXPECT_EQ(row->detailTextColor(), Color::white(1, 1));
  row->setAccessibleTextColorsForBackgroundColor(Color::white(1));
  EXPECT_EQ(row->textColor()->red, 0);
  row->setAccessibleTextColorsForBackgroundColor(std::nullopt);  // nothing changes
  EXPECT_EQ(row->textColor()->red, 0);
}

TEST(ZANTextContentViewObject, DescribesItsClassTitleAndSubtitle) {
  auto row = ZANTextContentViewObject::objectWithTitleSubtitle("Title", std::nullopt, 0);
  const std::string text = row->description();
  // Between head and tail is the object's address in lower-case hex. Only its digits are checked,
  // because the value changes from run to run; the missing subtitle prints as (null).
  const std::string head = "<ZANTextContentViewObject: 0x";
  const std::string tail = "> {\n  title: \"Title\",\n  subtitle: \"(null)\",\n}";
  ASSERT_GT(text.size(), head.size() + tail.size()) << text;
  EXPECT_EQ(text.substr(0, head.size()), head) << text;
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
  const std::string address = text.substr(head.size(), text.size() - head.size() - tail.size());
  EXPECT_EQ(address.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
}

// Ids 0 to 5 have texts, while 6 and −1 fall outside and give none. A name the bundle does not
// have gives no image.
TEST(ZANResourcesContentViews, TextsOfTheSixIdsOnly) {
  EXPECT_EQ(ZANResourcesContentViews::contentViewsTryAgainButtonString(), "Try again");
  EXPECT_EQ(ZANResourcesContentViews::contentViewsStringForId(0), "Double-tap to deselect");
  EXPECT_EQ(ZANResourcesContentViews::contentViewsStringForId(6), std::nullopt);
  EXPECT_EQ(ZANResourcesContentViews::contentViewsStringForId(-1), std::nullopt);
  ASSERT_TRUE(ZANResourcesContentViews::contentViewsErrorImage().has_value());
  EXPECT_EQ(ZANResourcesContentViews::contentViewsErrorImage()->size(), (platform::ui::Size{24, 24}));
  EXPECT_EQ(ZANResourcesContentViews::contentViewsImageWithResourceName("missing"), std::nullopt);
}

}  // namespace
