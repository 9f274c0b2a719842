// Colour groups: tones, names and ids, generated groups, the fixed text and button colours and
// archiving.
#include <gtest/gtest.h>

#include "platform/ui/color/color_spaces.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Core/KRVColorTables.h"
#include "uikit/Core/tests/KitTestSupport.h"

using platform::ui::Color;

namespace {

// These helpers build text colours the way the group tables are expected to hold them: the alpha
// is a float widened to double, so 0.87f rather than 0.87.
Color white(float alpha) { return {1, 1, 1, static_cast<double>(alpha)}; }
Color black(float alpha) { return {0, 0, 0, static_cast<double>(alpha)}; }

TEST(KRVColorGroupTest, ToneComponentsAreRoundedToThousandthsInSinglePrecision) {
  // E8F0FE: 232/255 = 0.9098 -> 0.910, 240/255 -> 0.941, 254/255 -> 0.996.
  const KRVColorRGBA lightest = kKRVColorZantorBlueTones[0];
  // The expectations are widened floats, so exact byte fractions such as 232/255 in double would
  // fail.
  EXPECT_EQ(lightest.red, static_cast<double>(0.91f));
  EXPECT_EQ(lightest.green, static_cast<double>(0.941f));
  EXPECT_EQ(lightest.blue, static_cast<double>(0.996f));
  EXPECT_EQ(lightest.alpha, 1.0);
  // Tone 3 of the clear group is fully transparent.
  EXPECT_EQ(kKRVColorClearTones[3].alpha, 0.0);
  EXPECT_EQ(kKRVColorBrownTones.size(), 10u);
  EXPECT_EQ(kKRVColorPinkTones.size(), 14u);
}

TEST(KRVColorGroupTest, ToneLookupKeepsToTintsAccentsAndTheGroupsTones) {
  auto grey = KRVColorGroup::greyColors();
  // Brown is taken by id 16, which shows the id order.
  auto brown = KRVColorGroup::colorGroupWithID(16);
  auto blue = KRVColorGroup::zantorBlueColors();
  struct Case {
    std::shared_ptr<const KRVColorGroup> group;
    std::int64_t tone;
    std::optional<Color> color;
  };
  // In grey, tones 10 and 11 give black and tones 12 and 13 give white. Brown stops at tone 9. For
  // blue, tones 14 and -1 give nothing, and so does grey tone 14.
  const Case cases[] = {
      {grey, 10, Color::black()},        {grey, 11, Color::black()},       {grey, 12, Color::white(1)},
      {grey, 13, Color::white(1)},       {brown, 10, std::nullopt},         {brown, 9, KRVColorGroup::colorWithRGBA(kKRVColorBrownTones[9])},
      {blue, 14, std::nullopt},          {blue, -1, std::nullopt},          {grey, 14, std::nullopt},
      {blue, 5, KRVColorGroup::colorWithRGBA(kKRVColorZantorBlueTones[5])},
      {blue, 13, KRVColorGroup::colorWithRGBA(kKRVColorZantorBlueTones[13])},
  };
  for (const auto& c : cases) {
    // The name is optional, so a nameless group prints "?" in the trace.
    SCOPED_TRACE(c.group->name().value_or("?") + " tone " + std::to_string(c.tone));
    EXPECT_EQ(c.group->colorWithTone(c.tone), c.color);
  }
  EXPECT_FALSE(brown->hasAccentColors());
  EXPECT_TRUE(blue->hasAccentColors());
  // The accent colour is tone 11 and the status bar colour is tone 8.
  EXPECT_EQ(blue->accentColor(), blue->colorWithTone(11));
  EXPECT_EQ(blue->statusBarColor(), blue->colorWithTone(8));
}

TEST(KRVColorGroupTest, IdsAndNamesMakeTheirGroupsAndNothingElse) {
  // Id 22 is accepted but yields the group with id 20, named black, while 23 and -1 are rejected.
  auto black = KRVColorGroup::makeWithPredefinedColorGroupID(22);
  ASSERT_NE(black, nullptr);
  EXPECT_EQ(black->groupID(), 20);
  EXPECT_EQ(black->name(), "black");
  EXPECT_EQ(KRVColorGroup::makeWithPredefinedColorGroupID(23), nullptr);
  EXPECT_EQ(KRVColorGroup::makeWithPredefinedColorGroupID(-1), nullptr);
  EXPECT_EQ(KRVColorGroup::colorGroupWithID(99), nullptr);
  EXPECT_EQ(KRVColorGroup::colorGroupWithName("deepOrange")->groupID(), 15);
  // Name lookup is case-sensitive: "DeepOrange" finds nothing.
  EXPECT_EQ(KRVColorGroup::colorGroupWithName("DeepOrange"), nullptr);
  // The default group made by make() has id 18.
  EXPECT_EQ(KRVColorGroup::make()->groupID(), 18);
  EXPECT_EQ(KRVColorGroup::zantorYellowColors()->name(), "zantorYellow");
  EXPECT_EQ(KRVColorGroup::clearColors()->groupID(), 21);
  // Every id still answers after the cache of 16 had to let some go.
  for (int round = 0; round < 2; ++round)
    for (KRVColorGroupID id = 0; id <= 22; ++id) ASSERT_NE(KRVColorGroup::colorGroupWithID(id), nullptr) << id;
  // Shared and cached instances of one id are equal.
  EXPECT_EQ(*KRVColorGroup::whiteColors(), *KRVColorGroup::colorGroupWithID(19));
  EXPECT_NE(*KRVColorGroup::whiteColors(), *KRVColorGroup::greyColors());
  // The description contains the group's name with a space before it.
  EXPECT_NE(KRVColorGroup::zantorBlueColors()->description().find(" zantorBlue"), std::string::npos);
}

TEST(KRVColorGroupTest, ATargetColourFindsItsStandardGroupOrGeneratesOne) {
  // Pink is taken as group 4's regular colour, so it matches a standard group exactly.
  const Color pink = *KRVColorGroup::colorGroupWithID(4)->regularColor();
  auto found = KRVColorGroup::colorGroupFromTargetColor(pink);
  // This compares shared pointers, so the search must return the very instance that
  // colorGroupWithID hands out.
  EXPECT_EQ(found, KRVColorGroup::colorGroupWithID(4));

  // With false, even a colour that matches a standard group gives a generated group.
  auto generated = KRVColorGroup::colorGroupFromTargetColor(pink, false);
  ASSERT_NE(generated, nullptr);
  // A generated group carries the shared generated id, has no name and has 14 tones.
  EXPECT_EQ(generated->groupID(), kKRVColorGroupGeneratedID);
  EXPECT_EQ(generated->name(), std::nullopt);
  EXPECT_EQ(generated->numTones(), 14u);
  const auto target = platform::ui::hsbaOf(pink);
  const auto regular = platform::ui::hsbaOf(*generated->regularColor());
  // The regular tone keeps the target's hue.
  EXPECT_NEAR(regular.hue, target.hue, 1e-9);
  const auto palest = platform::ui::hsbaOf(*generated->colorWithTone(0));
  // The palest tone has its saturation held between 0.06 and 0.12.
  EXPECT_GE(palest.saturation, 0.06);
  EXPECT_LE(palest.saturation, 0.12);
  // A generated group from a quite different target is expected to compare equal, so == does not
  // tell generated groups apart by their tones.
  EXPECT_EQ(*generated, *KRVColorGroup::colorGroupFromTargetColor(Color::rgba(0.2, 0.7, 0.1), false));
  EXPECT_EQ(generated->bodyTextColor(), Color::white(1));
}

TEST(KRVColorGroupTest, AGreyTargetGivesAGroupWithoutSaturation) {
  auto group = KRVColorGroup::colorGroupFromTargetColor(Color::white(0.4), false);
  // All 14 tones of a grey target have zero saturation.
  for (std::int64_t tone = 0; tone < 14; ++tone)
    EXPECT_EQ(platform::ui::hsbaOf(*group->colorWithTone(tone)).saturation, 0.0) << tone;
}

TEST(KRVColorGroupTest, TintBrightnessFallsByTheCurveBeyondToneFive) {
  const Color target = Color::rgba(0.2, 0.4, 0.9);  // brightness 0.9
  const double b5 = 0.9;
  // For this target, tone 9 is 0.2462857 darker than the target. Tone 5 keeps the target's
  // brightness. Tints stop at tone 9.
  EXPECT_NEAR(platform::ui::hsbaOf(*KRVTintFromTargetColor(target, 9)).brightness, b5 - 0.2462857, 1e-6);
  EXPECT_NEAR(platform::ui::hsbaOf(*KRVTintFromTargetColor(target, 5)).brightness, b5, 1e-9);
  EXPECT_EQ(KRVTintFromTargetColor(target, 10), std::nullopt);
  // Tone 9 is not an accent, and accent tone 13 of this target has brightness 0.92f.
  EXPECT_EQ(KRVAccentFromTargetColor(target, 9), std::nullopt);
  EXPECT_NEAR(platform::ui::hsbaOf(*KRVAccentFromTargetColor(target, 13)).brightness, static_cast<double>(0.92f), 1e-9);
}

TEST(KRVColorGroupTest, BodyTextColoursFollowTheGroupsTableAndFillEmptySlotsWithBody) {
  struct Case {
    KRVColorGroupID id;
    Color onLightest, onLighter, onRegular, onDarker, onAccent, body, lightBody;
  };
  // The columns are the text colours on the lightest, lighter, regular, darker and accent tones,
  // then body and light body. Group 21 is clear everywhere. Groups 19 and 20 differ from their
  // body colour only in light body, at 0.54.
  const Case cases[] = {
      {0, black(0.69f), white(0.88f), white(1.0f), white(0.92f), white(1.0f), white(1.0f), white(1.0f)},
      {3, black(0.71f), black(0.64f), black(0.64f), black(0.64f), black(0.64f), black(0.64f), black(0.64f)},
      {11, black(0.69f), black(0.89f), white(0.83f), white(0.91f), white(0.83f), white(0.83f), white(0.83f)},
      {18, black(0.71f), black(0.87f), black(0.87f), black(0.87f), white(0.87f), black(0.87f), black(0.87f)},
      {19, black(0.87f), black(0.87f), black(0.87f), black(0.87f), black(0.87f), black(0.87f), black(0.54f)},
      {20, white(0.87f), white(0.87f), white(0.87f), white(0.87f), white(0.87f), white(0.87f), white(0.54f)},
      {21, Color::clear(), Color::clear(), Color::clear(), Color::clear(), Color::clear(), Color::clear(), Color::clear()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto g = KRVColorGroup::colorGroupWithID(c.id);
    EXPECT_EQ(g->bodyTextColorOnLightestColor(), c.onLightest);
    EXPECT_EQ(g->bodyTextColorOnLighterColor(), c.onLighter);
    EXPECT_EQ(g->bodyTextColorOnRegularColor(), c.onRegular);
    EXPECT_EQ(g->bodyTextColorOnDarkerColor(), c.onDarker);
    EXPECT_EQ(g->bodyTextColorOnAccentColor(), c.onAccent);
    EXPECT_EQ(g->bodyTextColor(), c.body);
    EXPECT_EQ(g->lightBodyTextColor(), c.lightBody);
    // The bright accent text colour matches the body column in every case.
    EXPECT_EQ(g->bodyTextColorOnBrightAccentColor(), c.body);
  }
}

TEST(KRVColorGroupTest, ButtonColoursFollowTheGroup) {
  const double button = static_cast<double>(0.87f);
  auto blue = KRVColorGroup::zantorBlueColors();
  auto grey = KRVColorGroup::greyColors();
  auto white = KRVColorGroup::whiteColors();
  auto black = KRVColorGroup::colorGroupWithID(20);
  // Blue buttons use the regular tone, ink from the lighter tone at half alpha, and white text.
  EXPECT_EQ(blue->buttonBackgroundColor(), *blue->regularColor());
  EXPECT_EQ(blue->buttonInkColor(), blue->lighterColor()->withAlpha(0.5));
  EXPECT_EQ(blue->buttonTextColor(), Color::white(1));
  // Grey buttons instead use the lightest tone, ink at a quarter alpha, and the darker tone as
  // text.
  EXPECT_EQ(grey->buttonBackgroundColor(), *grey->lightestColor());
  EXPECT_EQ(grey->buttonInkColor(), grey->lighterColor()->withAlpha(0.25));
  EXPECT_EQ(grey->buttonTextColor(), *grey->darkerColor());
  // The white group borrows grey's lightest tone for its ink.
  EXPECT_EQ(white->buttonInkColor(), grey->lightestColor()->withAlpha(0.25));
  EXPECT_EQ(white->buttonTextColor(), (Color{0, 0, 0, button}));
  EXPECT_EQ(black->buttonInkColor(), (Color{1, 1, 1, static_cast<double>(0.1f)}));
  EXPECT_EQ(black->buttonTextColor(), (Color{1, 1, 1, button}));
  // Action text equals button text, and the disabled backgrounds are the same fixed greys for all
  // four groups.
  for (const auto& g : {blue, grey, white, black}) {
    EXPECT_EQ(g->buttonActionTextColor(), g->buttonTextColor());
    EXPECT_EQ(g->buttonDisabledBackgroundColorDark(), Color::white(static_cast<double>(0.6f)));
    EXPECT_EQ(g->buttonDisabledBackgroundColorLight(), Color::white(static_cast<double>(0.8f)));
  }
}

TEST(KRVColorGroupTest, ArchivesKeepOnlyTheIdAndComeBackAsPredefinedGroups) {
  // The class is registered before archiving, so that unarchiving with "KRVColorGroup" in the
  // allowed list can rebuild it.
  KRVColorGroup::registerArchivableClass();
  // The lambda returns null on any archive or unarchive failure, so that the ASSERT_NE below
  // reports it.
  auto roundTrip = [](std::shared_ptr<const KRVColorGroup> group) -> std::shared_ptr<KRVColorGroup> {
    auto data = platform::archivedData(platform::ArchiveObject::object(group));
    if (!data.ok()) return nullptr;
    auto object = platform::unarchivedObject(data.value(), {"KRVColorGroup"});
    if (!object.ok()) return nullptr;
    return object.value().as<KRVColorGroup>();
  };
  auto pink = roundTrip(KRVColorGroup::colorGroupWithID(4));
  ASSERT_NE(pink, nullptr);
  EXPECT_EQ(pink->groupID(), 4);
  // A generated group is expected to come back as the predefined black group, id 20, because its
  // tones are not carried.
  auto generated = roundTrip(KRVColorGroup::colorGroupFromTargetColor(Color::rgba(0.3, 0.2, 0.1), false));
  ASSERT_NE(generated, nullptr);
  EXPECT_EQ(generated->groupID(), 20);
  EXPECT_EQ(generated->name(), "black");
}

}  // namespace
