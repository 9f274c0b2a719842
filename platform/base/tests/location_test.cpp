/*
 * Tests distances between coordinates on a sphere of the mean Earth radius, rejection of
 * out-of-range or non-finite coordinates, and archiving of a location under "latitude" and
 * "longitude" keys. The archive tests encode a real location, edit its keyed values as a property
 * list, and check which edits still decode.
 */
#include "platform/base/location.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "platform/base/property_list.h"

namespace platform {
namespace {

TEST(LocationTest, DistancesOnTheEarth) {
  const Location paris(48.8566, 2.3522);
  const Location london(51.5074, -0.1278);
  // One degree of latitude is a 360th of the mean circumference.
  EXPECT_NEAR(Location(0, 10).distanceFromLocation(Location(1, 10)), 2 * std::numbers::pi * kEarthMeanRadiusMetres / 360, 1e-6);
  // Roughly 343.56 km, allowing 500 m for the choice of radius.
  EXPECT_NEAR(paris.distanceFromLocation(london), 343'560, 500);
  EXPECT_DOUBLE_EQ(paris.distanceFromLocation(london), london.distanceFromLocation(paris));
  EXPECT_EQ(paris.distanceFromLocation(paris), 0);
  // Across the date line the short way round, and between antipodes half the circumference.
  EXPECT_NEAR(Location(0, 179.5).distanceFromLocation(Location(0, -179.5)), 2 * std::numbers::pi * kEarthMeanRadiusMetres / 360, 1e-6);
  // Pole to pole is half the circumference, πR.
  EXPECT_NEAR(Location(90, 0).distanceFromLocation(Location(-90, 0)), std::numbers::pi * kEarthMeanRadiusMetres, 1e-3);
}

TEST(LocationTest, InvalidCoordinatesHaveNoDistance) {
  const Location valid(10, 10);
  // Each bad point is out of range or not finite, and gives NaN whichever side of the call it is
  // on.
  for (const Location& bad : {Location(90.5, 0), Location(0, -181), Location(NAN, 0), Location(0, INFINITY)}) {
    EXPECT_FALSE(bad.isValid());
    EXPECT_TRUE(std::isnan(bad.distanceFromLocation(valid)));
    EXPECT_TRUE(std::isnan(valid.distanceFromLocation(bad)));
  }
  // The range ends are inclusive: -90 latitude and 180 longitude are valid.
  EXPECT_TRUE(Location(-90, 180).isValid());
}

// An archive of one location, its object's keyed values changed by `edit`.
Bytes archiveOfLocation(const Location& location, const std::function<void(PropertyList::Dictionary&)>& edit = nullptr) {
  // Registers the class on each call, since these tests have no fixture.
  Location::registerArchivableClass();
  auto data = archivedData(ArchiveObject::object(std::make_shared<Location>(location)));
  EXPECT_TRUE(data);
  if (!edit) return *data;
  auto plist = readPropertyList(*data);
  EXPECT_TRUE(plist);
  // Only the location's own values hold "latitude", so class records are left untouched.
  for (auto& object : *plist->asDictionary()->find("$objects")->second.asArray())
    if (auto* values = object.asDictionary(); values && values->contains("latitude")) edit(*values);
  return *writePropertyList(*plist, PropertyListFormat::Binary);
}

TEST(LocationTest, ArchivesUnderItsDocumentedKeys) {
  const Location eiffel(48.8584, 2.2945);
  PropertyList::Dictionary seen;
  auto data = archiveOfLocation(eiffel, [&](PropertyList::Dictionary& values) { seen = values; });
  EXPECT_EQ(seen.at("latitude"), PropertyList(48.8584));
  EXPECT_EQ(seen.at("longitude"), PropertyList(2.2945));
  // The third key is the "$class" reference the archive adds.
  EXPECT_EQ(seen.size(), 3u);  // and "$class"

  auto back = unarchivedObject(data, {kLocationArchiveClass});
  ASSERT_TRUE(back) << back.error().description();
  ASSERT_TRUE(back->as<Location>());
  EXPECT_EQ(*back->as<Location>(), eiffel);
  // The decoded object reports "CLLocation" as its class name.
  EXPECT_EQ(back->className(), "CLLocation");
}

TEST(LocationTest, BadArchivedValuesAreRefused) {
  // Each edit breaks one value: out of range, the wrong type, or missing; each must make the
  // decode fail.
  const std::function<void(PropertyList::Dictionary&)> edits[] = {
      [](auto& values) { values["latitude"] = PropertyList(90.01); },
      [](auto& values) { values["longitude"] = PropertyList(-180.5); },
      [](auto& values) { values["latitude"] = PropertyList("48.8"); },
      [](auto& values) { values.erase("longitude"); },
  };
  for (const auto& edit : edits) {
    auto data = archiveOfLocation(Location(48.8584, 2.2945), edit);
    EXPECT_FALSE(unarchivedObject(data, {kLocationArchiveClass}));
  }
  // Integers are whole degrees.
  auto whole = unarchivedObject(archiveOfLocation(Location(), [](auto& values) { values["latitude"] = PropertyList(45); }),
                                {kLocationArchiveClass});
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->as<Location>()->latitude(), 45);
}

}  // namespace
}  // namespace platform
