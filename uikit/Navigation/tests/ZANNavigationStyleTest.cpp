// The navigation style: its defaults, tints, computed heights, equality with its hash, copies, and
// the title's tab stops.
#include "uikit/Navigation/ZANNavigationStyle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>

#include "uikit/Navigation/ZANResourcesNavigation.h"
#include "uikit/Navigation/tests/NavigationTestSupport.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::Color;

namespace {

// The tints the style derives from its content style: 33/255 grey for dark content, white for
// light content.
const Color kDarkContent = Color::white(33.0 / 255);
const Color kWhite = Color::white(1);

// Minimum and maximum header heights are both 76, so the header has no range to grow or shrink
// through.
TEST(ZANNavigationStyleTest, DefaultsFitAPhoneHeaderThatNeverShrinks) {
  const auto style = ZANNavigationStyle::defaultStyle();
  EXPECT_EQ(style->headerMinimumHeight(), 76);
  EXPECT_EQ(style->headerMaximumHeight(), 76);
  EXPECT_EQ(style->headerScrollBehavior(), 1);
  // Every listed behavior and the content style default to 0.
  for (std::int64_t behavior : {style->headerBarButtonItemBehavior(), style->headerTitleBehavior(),
                                style->headerShadowBehavior(), style->headerUpdateAnimationBehavior(),
                                style->headerInteractionBehavior(), style->statusBarBehavior(), style->contentStyle()}) {
    EXPECT_EQ(behavior, 0);
  }
  // This behavior is unsigned, hence 0u.
  EXPECT_EQ(style->secondaryScrollViewsHeaderBehavior(), 0u);
  EXPECT_FALSE(style->bannerVisibility());
  EXPECT_TRUE(style->shouldEnableHeaderTitleGrowth());
  EXPECT_EQ(style->headerScrollBehaviorShrinkAndHideVelocityThreshold(), 200.0);
  EXPECT_EQ(style->headerTitleMinimumScaleFactor(), 0.0);
  EXPECT_EQ(style->headerTitleTopInsetRatio(), 0.0);
  // No tab stops are set by default.
  EXPECT_FALSE(style->headerTitleTabStops());
  // The status bar shares the header's 233/255 grey.
  EXPECT_EQ(style->headerBackgroundColor(), Color::white(233.0 / 255));
  EXPECT_EQ(style->statusBarBackgroundColor(), Color::white(233.0 / 255));
  EXPECT_EQ(style->headerBevelColor(), Color::white(186.0 / 255));
  EXPECT_EQ(style->headerTitleMinimumFont(), ZANTypography::titleFont());
  EXPECT_EQ(style->headerTitleMaximumFont(), ZANTypography::display1Font());
  // The maximum title font is display1 at 34 points.
  EXPECT_EQ(style->headerTitleMaximumFont().pointSize(), 34);
}

TEST(ZANNavigationStyleTest, TintsFollowTheContentStyleUntilSet) {
  struct Case {
    const char* name;
    std::function<void(ZANNavigationStyle&)> change;
    Color tint;
  };
  // With content style 0 (automatic) the tint follows the background: the default light grey gives
  // dark, and a dark blue gives white. Style 2 forces white and style 1 forces dark even on dark
  // blue. A removed background gives dark. Style 9 gives dark over the default grey background.
  const Case cases[] = {
      {"default grey background", [](ZANNavigationStyle&) {}, kDarkContent},
      {"light content", [](ZANNavigationStyle& s) { s.setContentStyle(2); }, kWhite},
      {"dark background, automatic", [](ZANNavigationStyle& s) { s.setHeaderBackgroundColor(Color::rgba(0.1, 0.2, 0.6)); },
       kWhite},
      {"dark background, dark content",
       [](ZANNavigationStyle& s) {
         s.setHeaderBackgroundColor(Color::rgba(0.1, 0.2, 0.6));
         s.setContentStyle(1);
       },
       kDarkContent},
      {"no background", [](ZANNavigationStyle& s) { s.setHeaderBackgroundColor(std::nullopt); }, kDarkContent},
      {"unknown content style", [](ZANNavigationStyle& s) { s.setContentStyle(9); }, kDarkContent},
  };
  for (const auto& c : cases) {
    // A fresh default style per case keeps one case's change from leaking into the next.
    auto style = ZANNavigationStyle::defaultStyle();
    c.change(*style);
    EXPECT_EQ(style->headerTitleTintColor(), c.tint) << c.name;
    EXPECT_EQ(style->headerIconTintColor(), c.tint) << c.name;
  }
  // Setting the icon tint pins it. A later content style change then moves only the title tint, to
  // white.
  auto style = ZANNavigationStyle::defaultStyle();
  style->setHeaderIconTintColor(Color::rgba(1, 0, 0));
  style->setContentStyle(2);
  EXPECT_EQ(style->headerIconTintColor(), Color::rgba(1, 0, 0));
  EXPECT_EQ(style->headerTitleTintColor(), kWhite);
}

// The maximum is raised to 152 so that the maximum's computed height shows the same adjustment as
// the minimum.
TEST(ZANNavigationStyleTest, ComputedHeightsAddTheBannerOrDropTheStatusBar) {
  struct Case {
    bool banner;
    std::int64_t statusBarBehavior;
    double computed;
  };
  // From the 76 base: a banner adds 24 (100), and status bar behavior 1 without a banner drops 20
  // (56). Behaviors 0, 2 and 3 leave 76. The banner with behavior 1 still gives 100.
  const Case cases[] = {{true, 0, 100}, {false, 1, 56}, {false, 2, 76}, {true, 1, 100}, {false, 0, 76}, {false, 3, 76}};
  for (const auto& c : cases) {
    auto style = ZANNavigationStyle::defaultStyle();
    style->setHeaderMaximumHeight(152);
    style->setBannerVisibility(c.banner);
    style->setStatusBarBehavior(c.statusBarBehavior);
    EXPECT_EQ(style->computedHeaderMinimumHeight(), c.computed) << c.banner << " " << c.statusBarBehavior;
    // The computed maximum is the computed minimum plus the 76-point range between 76 and 152. For
    // example, the banner case gives 100 + 76 = 176.
    EXPECT_EQ(style->computedHeaderMaximumHeight(), c.computed + 76) << c.banner << " " << c.statusBarBehavior;
  }
}

TEST(ZANNavigationStyleTest, EveryComparedPropertyTellsStylesApartAndTheScaleFactorDoesNot) {
  const auto a = ZANNavigationStyle::defaultStyle();
  const auto b = ZANNavigationStyle::defaultStyle();
  EXPECT_TRUE(a->isEqual(*b));
  EXPECT_EQ(a->hash(), b->hash());

  // The scale factor takes part in neither isEqual nor hash, so the two styles stay equal with
  // equal hashes.
  b->setHeaderTitleMinimumScaleFactor(0.5);
  EXPECT_TRUE(a->isEqual(*b));
  EXPECT_EQ(a->hash(), b->hash());

  using Change = std::function<void(ZANNavigationStyle&)>;
  // Each entry changes exactly one compared property. "Empty tab stops" checks that an empty set
  // differs from having none.
  const std::pair<const char*, Change> changes[] = {
      {"status bar colour", [](auto& s) { s.setStatusBarBackgroundColor(std::nullopt); }},
      {"background", [](auto& s) { s.setHeaderBackgroundColor(Color::rgba(0, 0, 1)); }},
      {"bevel", [](auto& s) { s.setHeaderBevelColor(std::nullopt); }},
      {"title tint", [](auto& s) { s.setHeaderTitleTintColor(Color::rgba(1, 0, 0)); }},
      {"icon tint", [](auto& s) { s.setHeaderIconTintColor(Color::rgba(1, 0, 0)); }},
      {"content style", [](auto& s) { s.setContentStyle(2); }},
      {"minimum height", [](auto& s) { s.setHeaderMinimumHeight(60); }},
      {"maximum height", [](auto& s) { s.setHeaderMaximumHeight(152); }},
      {"top inset ratio", [](auto& s) { s.setHeaderTitleTopInsetRatio(0.5); }},
      {"minimum font", [](auto& s) { s.setHeaderTitleMinimumFont(ZANTypography::titleFont().withSize(18)); }},
      {"maximum font", [](auto& s) { s.setHeaderTitleMaximumFont(ZANTypography::titleFont()); }},
      {"tab stops", [](auto& s) { s.setHeaderTitleTabStops(ZANNavigationTabStops{{1, {0, 72}}}); }},
      {"empty tab stops", [](auto& s) { s.setHeaderTitleTabStops(ZANNavigationTabStops{}); }},
      {"growth", [](auto& s) { s.setShouldEnableHeaderTitleGrowth(false); }},
      {"scroll", [](auto& s) { s.setHeaderScrollBehavior(2); }},
      {"bar buttons", [](auto& s) { s.setHeaderBarButtonItemBehavior(1); }},
      {"title", [](auto& s) { s.setHeaderTitleBehavior(1); }},
      {"shadow", [](auto& s) { s.setHeaderShadowBehavior(2); }},
      {"update animation", [](auto& s) { s.setHeaderUpdateAnimationBehavior(1); }},
      {"secondary scroll views", [](auto& s) { s.setSecondaryScrollViewsHeaderBehavior(1); }},
      {"interaction", [](auto& s) { s.setHeaderInteractionBehavior(1); }},
      {"velocity threshold", [](auto& s) { s.setHeaderScrollBehaviorShrinkAndHideVelocityThreshold(300); }},
      {"banner", [](auto& s) { s.setBannerVisibility(true); }},
      {"status bar", [](auto& s) { s.setStatusBarBehavior(1); }},
  };
  // Each change is applied to a fresh default and compared in both directions, so a one-sided
  // comparison would fail.
  for (const auto& [name, change] : changes) {
    auto changed = ZANNavigationStyle::defaultStyle();
    change(*changed);
    EXPECT_FALSE(a->isEqual(*changed)) << name;
    EXPECT_FALSE(changed->isEqual(*a)) << name;
  }
}

// Storing the same grey that the getter would derive leaves the style equal to one with no stored
// tint, and the hashes match too.
TEST(ZANNavigationStyleTest, AStoredTintEqualToTheContentColourCompareEqual) {
  // Tints compare as their getters answer them.
  const auto a = ZANNavigationStyle::defaultStyle();
  const auto b = ZANNavigationStyle::defaultStyle();
  b->setHeaderTitleTintColor(kDarkContent);
  EXPECT_TRUE(a->isEqual(*b));
  EXPECT_EQ(a->hash(), b->hash());
}

// A subclass with nothing added, used to check what dynamic type a copy has.
class BrandStyle : public ZANNavigationStyle {};

// The copy compares equal and hashes alike, yet its dynamic type is the base style rather than
// BrandStyle. It also keeps the scale factor even though equality ignores it.
TEST(ZANNavigationStyleTest, ACopyEqualsItsSourceAndKeepsTheTintItTook) {
  auto source = std::make_shared<BrandStyle>();
  source->setHeaderMaximumHeight(152);
  source->setHeaderTitleMinimumScaleFactor(0.7);
  auto copy = source->copy();
  EXPECT_TRUE(copy->isEqual(*source));
  EXPECT_EQ(copy->hash(), source->hash());
  const ZANNavigationStyle& copied = *copy;
  EXPECT_EQ(typeid(copied), typeid(ZANNavigationStyle));
  EXPECT_EQ(copy->headerTitleMinimumScaleFactor(), 0.7);
  EXPECT_FALSE(copy->headerTitleTabStops());

  // The copy took the derived dark tint as a stored value, so content style 2 no longer turns it
  // white. The source, with nothing stored, still follows its content style.
  copy->setContentStyle(2);
  EXPECT_EQ(copy->headerTitleTintColor(), kDarkContent);
  EXPECT_EQ(copy->headerIconTintColor(), kDarkContent);
  source->setContentStyle(2);
  EXPECT_EQ(source->headerTitleTintColor(), kWhite);
}

// Replacing the source's tab stops afterwards leaves the copy's two entries untouched.
TEST(ZANNavigationStyleTest, ACopyHasItsOwnTabStops) {
  auto source = ZANNavigationStyle::defaultStyle();
  source->setHeaderTitleTabStops(ZANNavigationTabStops{{1, {0, 72}}, {2, {1, 8}}});
  auto copy = source->copy();
  ASSERT_TRUE(copy->headerTitleTabStops());
  EXPECT_EQ(*copy->headerTitleTabStops(), *source->headerTitleTabStops());
  source->setHeaderTitleTabStops(ZANNavigationTabStops{});
  EXPECT_EQ(copy->headerTitleTabStops()->size(), 2u);
}

TEST(ZANNavigationStyleTest, TabStopsNeedAReferenceAndAnOffset) {
  // This compile-time check keeps a tab stop from existing without both a reference and an offset.
  static_assert(!std::is_default_constructible_v<ZANNavigationStyleTabStop>);
  // The factory and the constructor build equal tab stops.
  const auto a = ZANNavigationStyleTabStop::tabStopWithReference(1, 72.9);
  const ZANNavigationStyleTabStop b(1, 72.9);
  EXPECT_TRUE(a.isEqual(b));
  EXPECT_EQ(a.hash(), b.hash());
  // The hash is the offset truncated to 72, XORed with reference 1, which is 73.
  EXPECT_EQ(a.hash(), 72u ^ 1u);
  EXPECT_FALSE(a.isEqual(ZANNavigationStyleTabStop(2, 72.9)));
  // Offsets are compared exactly: 72.5 and 72.9 both truncate to 72 for the hash but are still
  // unequal.
  EXPECT_FALSE(a.isEqual(ZANNavigationStyleTabStop(1, 72.5)));
  // Offsets outside the unsigned range hash without undefined behaviour.
  EXPECT_EQ(ZANNavigationStyleTabStop(0, -5).hash(), ZANNavigationStyleTabStop(0, -5).hash());
}

TEST(ZANNavigationStyleTest, TheNavigationResourcesGiveTheKitDefaults) {
  const ZANResources& resources = *ZANResources::sharedInstance();
  EXPECT_EQ(navigationLightContentColor(resources), kWhite);
  EXPECT_EQ(navigationDarkContentColor(resources), kDarkContent);
  // The default status bar background is the same colour as the default header background.
  EXPECT_EQ(navigationDefaultStatusBarBackgroundColor(resources), navigationDefaultHeaderBackgroundColor(resources));
  // The title, button and banner fonts are 20, 14 and 12 points.
  EXPECT_EQ(navigationBarTitle(resources).pointSize(), 20);
  EXPECT_EQ(navigationBarButtonTitle(resources).pointSize(), 14);
  EXPECT_EQ(navigationBarBannerFont(resources).pointSize(), 12);
}

}  // namespace
