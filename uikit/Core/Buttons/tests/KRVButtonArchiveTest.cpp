// The kit button in keyed archives: what comes back, the elevation keys, and damaged archives.
#include <gtest/gtest.h>

#include <limits>

#include "platform/base/property_list.h"
#include "platform/base/tests/test_support.h"
#include "platform/ui/animation/animation_clock.h"
#include "uikit/Core/Buttons/KRVButton.h"
#include "uikit/Core/tests/KitTestSupport.h"

using platform::ArchiveObject;
using platform::PropertyList;
using platform::ui::Color;
using platform::ui::kControlStateDisabled;
using platform::ui::kControlStateNormal;
using platform::ui::kControlStateSelected;

namespace {

// Manual animation time keeps shadow animations independent of the wall clock; TearDown advances
// one second so animations a test started end before real time returns.
class KRVButtonArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::AnimationClock::shared().useManualTime(1000);
    KRVButton::registerArchivableClass();
  }
  void TearDown() override {
    platform::ui::AnimationClock::shared().advance(1);
    platform::ui::AnimationClock::shared().useRealTime();
  }

  // On failure the expectation reports the error and empty bytes are returned, so the test goes on
  // and fails at unarchiving.
  static platform::Bytes archive(const std::shared_ptr<KRVButton>& button) {
    auto data = platform::archivedData(ArchiveObject::object(button));
    EXPECT_TRUE(data) << data.error().description();
    return data ? *data : platform::Bytes{};
  }
  // Only KRVButton is allowed at the root.
  static platform::Expected<ArchiveObject> unarchive(const platform::Bytes& data) {
    return platform::unarchivedObject(data, {"KRVButton"});
  }
};

// A keyed archive whose root is a button object holding `values`: plain values in place, and
// objects (`referenced`, keyed the same way) in "$objects".
platform::Bytes buttonArchive(PropertyList::Dictionary values, std::vector<std::pair<std::string, PropertyList>> referenced = {}) {
  using Uid = PropertyList::Uid;
  // Each class entry lists only its own name in "$classes".
  auto classEntry = [](const char* name) {
    return PropertyList(PropertyList::Dictionary{{"$classname", PropertyList(name)},
                                                 {"$classes", PropertyList(PropertyList::Array{PropertyList(name)})}});
  };
  // Index 0 holds the "$null" marker, 1 the button (filled in below), 2 the button class and 3 the
  // dictionary class; referenced objects follow from index 4.
  PropertyList::Array objects{PropertyList("$null"), PropertyList(), classEntry("KRVButton"), classEntry("NSDictionary")};
  for (auto& [key, object] : referenced) {
    objects.push_back(std::move(object));
    // Each referenced object is appended and its key in the button points at its index, so the
    // first three land at 4, 5 and 6, which oneEntryDictionary relies on.
    values.insert_or_assign(key, PropertyList(Uid{objects.size() - 1}));
  }
  values.insert_or_assign("$class", PropertyList(Uid{2}));
  // The button's values are stored last, after every reference key has been added.
  objects[1] = PropertyList(std::move(values));
  return platform::test_support::keyedArchiveOf(std::move(objects));
}

// Referenced objects for buttonArchive: under `key` a dictionary of one entry (at index 4), whose key
// and value objects follow it (indices 5 and 6, also referred to from unused keys of the button).
std::vector<std::pair<std::string, PropertyList>> oneEntryDictionary(const char* key, PropertyList state, PropertyList value) {
  using Uid = PropertyList::Uid;
  // The dictionary's key and value arrays refer to indices 5 and 6; taking both as property lists
  // lets a case put text or NaN where numbers belong.
  return {
      {key, PropertyList(PropertyList::Dictionary{{"NS.keys", PropertyList(PropertyList::Array{PropertyList(Uid{5})})},
                                                  {"NS.objects", PropertyList(PropertyList::Array{PropertyList(Uid{6})})},
                                                  {"$class", PropertyList(Uid{3})}})},
      {"key", std::move(state)},
      {"value", std::move(value)},
  };
}

// A mini floating button with the blue group has a normal elevation of 2; selected is set to 3 and
// disabled stays 0.
TEST_F(KRVButtonArchiveTest, AFloatingButtonComesBackWithItsLookFlagsAndElevations) {
  auto button = KRVButton::floatingButtonWithColorGroup(KRVColorGroup::zantorBlueColors(), true);
  button->setElevation(3, kControlStateSelected);
  button->setShouldRaiseOnTouch(false);
  button->setUppercaseTitle(false);
  button->setFlatButtonHasOpaqueBackground(true);
  button->setEnabledBackgroundColor(Color::rgba(0.2, 0.4, 0.6, 0.8));
  button->setUnderlyingColor(Color::black());

  auto root = unarchive(archive(button));
  ASSERT_TRUE(root) << root.error().description();
  auto back = root->as<KRVButton>();
  ASSERT_TRUE(back);
  // A new object comes back, not the archived one.
  EXPECT_NE(back, button);
  EXPECT_EQ(back->shape(), KRVButtonShapeFloatingMini);
  EXPECT_EQ(back->colorGroup()->groupID(), KRVColorGroup::zantorBlueColors()->groupID());
  EXPECT_FALSE(back->shouldRaiseOnTouch());
  EXPECT_FALSE(back->isUppercaseTitle());
  EXPECT_TRUE(back->flatButtonHasOpaqueBackground());
  EXPECT_EQ(back->enabledBackgroundColor(), Color::rgba(0.2, 0.4, 0.6, 0.8));
  // The light disabled colour, never set here, still comes back equal.
  EXPECT_EQ(back->disabledBackgroundColorLight(), button->disabledBackgroundColorLight());
  EXPECT_EQ(back->underlyingColor(), Color::black());
  EXPECT_EQ(back->elevationForState(kControlStateNormal), 2);
  EXPECT_EQ(back->elevationForState(kControlStateSelected), 3);
  EXPECT_EQ(back->elevationForState(kControlStateDisabled), 0);
  // The archived elevation and colours show at once, as on the button archived.
  EXPECT_EQ(back->shadowLayer().elevation(), 2);
  EXPECT_EQ(back->backgroundColor(), Color::rgba(0.2, 0.4, 0.6, 0.8));
  EXPECT_EQ(back->titleColor(kControlStateNormal), button->titleColor(kControlStateNormal));
  // Equal fitted sizes show the shape came back.
  EXPECT_EQ(back->sizeThatFits({}), button->sizeThatFits({}));
}

// A flat red button whose enabled background is cleared and whose underlying colour is never set.
TEST_F(KRVButtonArchiveTest, ColoursThatAreNotSetAreNotWrittenAndFollowTheGroup) {
  auto button = KRVButton::flatButtonWithColorGroup(KRVColorGroup::zantorRedColors());
  button->setEnabledBackgroundColor(std::nullopt);
  const platform::Bytes data = archive(button);
  auto plist = platform::readPropertyList(data);
  ASSERT_TRUE(plist);
  // The root's UID indexes "$objects", giving the stored button dictionary to inspect raw.
  const auto& objects = *plist->find("$objects")->asArray();
  const PropertyList& stored = objects[plist->find("$top")->find("root")->asUid()->value];
  EXPECT_EQ(stored.find(kKRVButtonEnabledBackgroundColorKey), nullptr);
  EXPECT_EQ(stored.find(kKRVButtonUnderlyingColorKey), nullptr);
  EXPECT_NE(stored.find(kKRVButtonDisabledBackgroundColorLightKey), nullptr);
  // The shape and the raise flag are written even though they hold zero and false.
  EXPECT_EQ(stored.find(kKRVButtonShapeKey)->asInteger(), 0);
  EXPECT_EQ(stored.find(kKRVButtonShouldRaiseOnTouchKey)->asBoolean(), false);

  auto back = unarchive(data)->as<KRVButton>();
  ASSERT_TRUE(back);
  // The group's tone 5 again: the setter was not called for a key that is not there.
  EXPECT_EQ(back->enabledBackgroundColor(), KRVColorGroup::zantorRedColors()->regularColor());
  // A flat button without an opaque background shows none.
  EXPECT_EQ(back->backgroundColor(), std::nullopt);
  EXPECT_FALSE(back->shouldRaiseOnTouch());
}

// Each case archives one z-index entry for state 0, the normal state.
TEST_F(KRVButtonArchiveTest, ZIndicesGiveElevationsAsPowersOfTwo) {
  struct Case {
    PropertyList z;
    double normal;
  } cases[] = {{PropertyList(1), 2}, {PropertyList(0.5), double(std::pow(2.0f, 0.5f))}, {PropertyList(3), 8}};
  for (auto& c : cases) {
    auto root = unarchive(buttonArchive({}, oneEntryDictionary(kKRVButtonUserZIndicesKey, PropertyList(0), c.z)));
    ASSERT_TRUE(root) << root.error().description();
    auto button = root->as<KRVButton>();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->elevationForState(kControlStateNormal), c.normal);
    EXPECT_EQ(button->shadowLayer().elevation(), c.normal);
    // The selected elevation, never set, follows the normal one plus 6: 2 gives 8 and 8 gives 14.
    EXPECT_EQ(button->elevationForState(kControlStateSelected), c.normal + 6);
    EXPECT_EQ(button->backgroundColor(), KRVColorGroup::greyColors()->regularColor());  // no group: grey
  }
  // Without the elevation key the defaults stay: normal 0, disabled 0.
  auto plain = unarchive(buttonArchive({}))->as<KRVButton>();
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->elevationForState(kControlStateNormal), 0);
  // With no normal elevation the button shows no background.
  EXPECT_EQ(plain->backgroundColor(), std::nullopt);
}

// Each damaged archive must fail with an error of the keyed-archive domain that carries a
// description.
TEST_F(KRVButtonArchiveTest, DamagedButtonArchivesGiveAClearErrorAndNoButton) {
  using Uid = PropertyList::Uid;
  // NaN is archived as a real, so it passes the number-class filter and is refused only by the
  // finite check.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    platform::Bytes data;
  } cases[] = {
      {"shape as text", buttonArchive({{kKRVButtonShapeKey, PropertyList("round")}})},
      {"flag as text", buttonArchive({{kKRVButtonUppercaseTitleKey, PropertyList("yes")}})},
      {"negative state", buttonArchive({}, oneEntryDictionary(kKRVButtonUserElevationsKey, PropertyList(-1), PropertyList(2.0)))},
      {"state beyond the range",
       buttonArchive({}, oneEntryDictionary(kKRVButtonUserElevationsKey, PropertyList(std::int64_t{1} << 40), PropertyList(2.0)))},
      {"elevation not a number", buttonArchive({}, oneEntryDictionary(kKRVButtonUserElevationsKey, PropertyList(0), PropertyList(nan)))},
      {"elevation as text", buttonArchive({}, oneEntryDictionary(kKRVButtonUserElevationsKey, PropertyList(0), PropertyList("high")))},
      {"state as text", buttonArchive({}, oneEntryDictionary(kKRVButtonUserElevationsKey, PropertyList("normal"), PropertyList(2.0)))},
      {"z overflowing", buttonArchive({}, oneEntryDictionary(kKRVButtonUserZIndicesKey, PropertyList(0), PropertyList(1000)))},
      {"elevations not a dictionary", buttonArchive({}, {{kKRVButtonUserElevationsKey, PropertyList("none")}})},
      {"colour group refers outside", buttonArchive({{kKRVButtonColorGroupKey, PropertyList(Uid{99})}})},
      {"colour of another class", buttonArchive({}, {{kKRVButtonEnabledBackgroundColorKey, PropertyList("red")}})},
  };
  // The case name tags every failure message, so the failing archive can be told apart.
  for (auto& c : cases) {
    auto root = unarchive(c.data);
    ASSERT_FALSE(root) << c.name;
    EXPECT_EQ(root.error().domain(), platform::kKeyedArchiveErrorDomain) << c.name;
    EXPECT_FALSE(root.error().description().empty()) << c.name;
  }
  // The class chain given at registration lets an archive that allows only "UIView" accept a
  // button.
  auto asView = platform::unarchivedObject(archive(KRVButton::raisedButton()), {"UIView"});
  EXPECT_TRUE(asView) << "a button counts as its superclasses";
  // A button is refused where only other classes are allowed.
  auto refused = platform::unarchivedObject(archive(KRVButton::raisedButton()), {"KRVColorGroup"});
  ASSERT_FALSE(refused);
  // The refusal has its own error code, not just the domain.
  EXPECT_EQ(refused.error().code(), platform::kKeyedArchiveClassNotAllowedError);
}

}  // namespace
