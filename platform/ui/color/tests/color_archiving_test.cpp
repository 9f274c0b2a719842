/*
 * Tests the colour archive class through whole archive round trips. Colours made by
 * archiveObjectOfColor are written and read back, and one written archive is opened as a property
 * list to check that both component forms are present. archiveOfColorValues builds archives by
 * hand from a dictionary, so cases can use keys and forms the encoder never writes, including
 * damaged ones. readColorArchive registers the class before each read and allows only the colour
 * class. Every damaged case must fail with an error in the keyed archive domain rather than give a
 * colour.
 */
#include "platform/ui/color/color_archiving.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/base/property_list.h"
#include "platform/base/tests/test_support.h"

namespace platform::ui {
namespace {

using platform::PropertyList;

// A keyed archive whose root is a colour object holding `values`; data values (component texts)
// become objects of their own, referred to from the colour, as archivers write them.
platform::Bytes archiveOfColorValues(PropertyList::Dictionary values) {
  using Uid = PropertyList::Uid;
  // Index 0 is the "$null" placeholder, index 1 is a slot filled with the colour's dictionary once
  // its data values have been moved out, and index 2 describes the class.
  PropertyList::Array objects{
      PropertyList("$null"),
      PropertyList(),
      PropertyList(PropertyList::Dictionary{
          {"$classname", PropertyList("UIColor")},
          {"$classes", PropertyList(PropertyList::Array{PropertyList("UIColor"), PropertyList("NSObject")})}}),
  };
  // Taken by reference, so replacing a data value with a Uid edits the dictionary that becomes
  // object 1. Values that are not data stay inline.
  for (auto& [key, value] : values) {
    if (!value.asData()) continue;
    objects.push_back(value);
    // The Uid is the index just appended, so the first data value lands at 3, the next at 4.
    value = PropertyList(Uid{objects.size() - 1});
  }
  // insert_or_assign, so even a case that supplied its own "$class" ends up pointing at the class
  // description at index 2.
  values.insert_or_assign("$class", PropertyList(Uid{2}));
  objects[1] = PropertyList(std::move(values));
  return platform::test_support::keyedArchiveOf(std::move(objects));
}

// Component text as archives hold it: the characters followed by a NUL, the same shape rgbText
// writes.
platform::Bytes text(const std::string& s) {
  platform::Bytes bytes(s.begin(), s.end());
  bytes.push_back(0);
  return bytes;
}

platform::Expected<platform::ArchiveObject> readColorArchive(const platform::Bytes& data) {
  registerArchivableColor();
  return platform::unarchivedObject(data, {kArchiveColorClass});
}

TEST(ColorArchiving, ColoursRoundTripWithTheirAlpha) {
  // A translucent colour and clear (alpha 0) are included beside an opaque one, so alpha is
  // checked on the way back as well as the channels.
  for (const Color& color : {Color::rgba(0.25, 0.5, 0.75, 1), Color::rgba(0.1, 0.2, 0.3, 0.4), Color::clear()}) {
    auto data = platform::archivedData(archiveObjectOfColor(color));
    ASSERT_TRUE(data) << data.error().description();
    auto back = readColorArchive(*data);
    ASSERT_TRUE(back) << back.error().description();
    EXPECT_EQ(back->className(), kArchiveColorClass);
    EXPECT_EQ(colorOfArchiveObject(*back), color);
  }
}

TEST(ColorArchiving, TheArchiveCarriesBothComponentForms) {
  auto data = platform::archivedData(archiveObjectOfColor(Color::rgba(0.5, 0.25, 1, 0.5)));
  ASSERT_TRUE(data);
  auto plist = platform::readPropertyList(*data);
  ASSERT_TRUE(plist);
  // Follows the "root" Uid under "$top" into "$objects" to reach the colour's dictionary. NSRGB is
  // reached the same way below, because data values are stored as objects of their own.
  const PropertyList& color = (*plist->find("$objects")->asArray())[plist->find("$top")->find("root")->asUid()->value];
  EXPECT_EQ(color.find("UIColorComponentCount")->asInteger(), 4);
  EXPECT_EQ(color.find("UIRed")->asReal(), 0.5);
  EXPECT_EQ(color.find("UIAlpha")->asReal(), 0.5);
  EXPECT_EQ(color.find("NSColorSpace")->asInteger(), 2);
  const PropertyList& rgb = (*plist->find("$objects")->asArray())[color.find("NSRGB")->asUid()->value];
  ASSERT_TRUE(rgb.asData());
  // The alpha 0.5 is not 1, so it appears as a fourth number, and 1 is written as "1".
  EXPECT_EQ(*rgb.asData(), text("0.5 0.25 1 0.5"));
}

// Each case takes one reading path: UIWhite, UI components given as integers, NS text for spaces
// 1, 2 and 3 with alpha 1 when the text has none, and out-of-range reals expected to equal
// Color::white(1, 0).
TEST(ColorArchiving, ColoursWrittenInTheOtherFormsAreRead) {
  struct Case {
    const char* name;
    PropertyList::Dictionary values;
    Color expected;
  } cases[] = {
      {"white components", {{"UIWhite", PropertyList(0.5)}, {"UIAlpha", PropertyList(1.0)}}, Color::white(0.5)},
      {"integer components",
       {{"UIRed", PropertyList(1)}, {"UIGreen", PropertyList(0)}, {"UIBlue", PropertyList(0)}, {"UIAlpha", PropertyList(1)}},
       Color::rgba(1, 0, 0)},
      {"rgb text", {{"NSColorSpace", PropertyList(1)}, {"NSRGB", PropertyList(text("0.2 0.4 0.6"))}}, Color::rgba(0.2, 0.4, 0.6)},
      {"rgb text with alpha", {{"NSColorSpace", PropertyList(2)}, {"NSRGB", PropertyList(text("1 1 1 0.25"))}},
       Color::rgba(1, 1, 1, 0.25)},
      {"grey text", {{"NSColorSpace", PropertyList(3)}, {"NSWhite", PropertyList(text("0.75"))}}, Color::white(0.75)},
      {"components beyond the range", {{"UIWhite", PropertyList(3.0)}, {"UIAlpha", PropertyList(-1.0)}}, Color::white(1, 0)},
  };
  for (auto& c : cases) {
    auto back = readColorArchive(archiveOfColorValues(c.values));
    ASSERT_TRUE(back) << c.name << ": " << back.error().description();
    EXPECT_EQ(colorOfArchiveObject(*back), c.expected) << c.name;
  }
}

// Each case ends in a rejection in decodeComponents: no keys at all, a missing UIAlpha, non-finite
// reals, a string where a real is needed, too few or too many numbers, words, "inf" (which
// from_chars reads but allFinite refuses), and colour space 9.
TEST(ColorArchiving, DamagedColoursFailTheUnarchiving) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    PropertyList::Dictionary values;
  } cases[] = {
      {"no components", {}},
      {"red without alpha", {{"UIRed", PropertyList(1.0)}, {"UIGreen", PropertyList(1.0)}, {"UIBlue", PropertyList(1.0)}}},
      {"not a number", {{"UIWhite", PropertyList(nan)}, {"UIAlpha", PropertyList(1.0)}}},
      {"infinite", {{"UIWhite", PropertyList(0.5)}, {"UIAlpha", PropertyList(infinity)}}},
      {"component as text", {{"UIWhite", PropertyList("half")}, {"UIAlpha", PropertyList(1.0)}}},
      {"rgb text too short", {{"NSColorSpace", PropertyList(2)}, {"NSRGB", PropertyList(text("0.2 0.4"))}}},
      {"rgb text too long", {{"NSColorSpace", PropertyList(2)}, {"NSRGB", PropertyList(text("0 0 0 0 0"))}}},
      {"rgb text not numbers", {{"NSColorSpace", PropertyList(2)}, {"NSRGB", PropertyList(text("red green blue"))}}},
      {"rgb text infinite", {{"NSColorSpace", PropertyList(2)}, {"NSRGB", PropertyList(text("inf 0 0"))}}},
      {"unknown colour space", {{"NSColorSpace", PropertyList(9)}, {"NSRGB", PropertyList(text("0 0 0"))}}},
  };
  for (auto& c : cases) {
    auto back = readColorArchive(archiveOfColorValues(c.values));
    ASSERT_FALSE(back) << c.name;
    // A colour the class decoder rejects surfaces as an error of the keyed archive domain.
    EXPECT_EQ(back.error().domain(), platform::kKeyedArchiveErrorDomain) << c.name;
  }
}

}  // namespace
}  // namespace platform::ui
