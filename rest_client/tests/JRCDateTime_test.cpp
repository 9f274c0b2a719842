/*
 * Checks how JRCDateTime handles RFC 3339 text and instants. Parsing must keep the written local
 * fields, fraction and offset, and the instant and the reformatted text must follow from them. The
 * tests also tell "Z", a missing offset and "-00:00" apart, and cover changing the time flag or
 * the zone, equality and hashing. Expected instants are written as UTC fields through utc(), and
 * the cases read or written in the device's zone rely on the fixture's New York zone.
 */
#include "rest_client/JRCDateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "rest_client/tests/date_fields.h"

namespace {

using platform::Date;
using platform::TimeZone;
using rest_client_test::utc;

// Every test here that uses the device's zone sees the same one.
class JRCDateTimeTest : public ::testing::Test {
 protected:
  // New York is four hours behind UTC in July and five in January; the expected values below
  // depend on that.
  void SetUp() override { ::setenv("TZ", "America/New_York", 1); }
};

TEST_F(JRCDateTimeTest, KeepsTheLocalFieldsAndTheOffset) {
  auto value = JRCDateTime::dateTimeWithRFC3339String("2015-07-01T10:20:30.5-07:00");
  auto fields = value->dateComponents();
  EXPECT_EQ(fields.hour, 10);
  EXPECT_EQ(fields.minute, 20);
  EXPECT_EQ(fields.second, 30);
  EXPECT_EQ(value->milliseconds(), 500);
  // -07:00 is -7 × 3600 = -25200 seconds. The instant adds the seven hours back, so 10:20:30 local
  // is 17:20:30 UTC.
  EXPECT_EQ(value->offsetSeconds(), -25200);
  EXPECT_FALSE(value->isUniversalTime());
  ASSERT_TRUE(value->timeZone());
  EXPECT_EQ(value->timeZone()->secondsFromGMT(Date()), -25200);
  EXPECT_EQ(value->date()->secondsSince1970(), utc(2015, 7, 1, 17, 20, 30) + 0.5);
  // The fraction .5 is written back with three digits.
  EXPECT_EQ(value->RFC3339String(), "2015-07-01T10:20:30.500-07:00");
}

// Zones of the platform reach 18 hours, written offsets 23:59: a larger offset is kept all the
// same, never swapped for the device's zone.
TEST_F(JRCDateTimeTest, KeepsOffsetsBeyondEighteenHours) {
  struct Case {
    const char* text;
    std::int64_t offsetSeconds;
    double instant;
  };
  // Each instant subtracts the offset from the local time. 10:20:30 minus 18:01 is 16:19:30 on the
  // day before, and under -23:59 the result is 10:20:30 plus 23:59, which is 10:19:30 on the next
  // day.
  const Case cases[] = {
      {"2015-07-01T10:20:30+18:01", 18 * 3600 + 60, utc(2015, 6, 30, 16, 19, 30)},
      {"2015-07-01T10:20:30+20:00", 20 * 3600, utc(2015, 6, 30, 14, 20, 30)},
      {"2015-07-01T10:20:30+23:59", 23 * 3600 + 59 * 60, utc(2015, 6, 30, 10, 21, 30)},
      {"2015-07-01T10:20:30-23:59", -(23 * 3600 + 59 * 60), utc(2015, 7, 2, 10, 19, 30)},
      {"2015-07-01T10:20:30+18:00", 18 * 3600, utc(2015, 6, 30, 16, 20, 30)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto value = JRCDateTime::dateTimeWithRFC3339String(c.text);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->offsetSeconds(), c.offsetSeconds);
    ASSERT_TRUE(value->date());
    EXPECT_EQ(value->date()->secondsSince1970(), c.instant);
    // The text round-trips exactly, offsets beyond 18 hours included.
    EXPECT_EQ(value->RFC3339String(), c.text);
  }
}

TEST_F(JRCDateTimeTest, UTCAndUnknownOffsets) {
  // "Z", lower-case "z" and no offset at all are each read as UTC and each written back with "Z".
  for (const char* text : {"2015-07-01T10:20:30Z", "2015-07-01T10:20:30z", "2015-07-01T10:20:30"}) {
    SCOPED_TRACE(text);
    auto value = JRCDateTime::dateTimeWithRFC3339String(text);
    EXPECT_TRUE(value->isUniversalTime());
    EXPECT_EQ(value->offsetSeconds(), 0);
    EXPECT_EQ(value->timeZone(), TimeZone::named("Universal"));
    EXPECT_EQ(value->date()->secondsSince1970(), utc(2015, 7, 1, 10, 20, 30));
    EXPECT_EQ(value->RFC3339String(), "2015-07-01T10:20:30Z");
  }
  // -00:00 marks an unknown offset. It gives no zone and the undefined offset marker, and it is
  // written back as its own text.
  auto unknown = JRCDateTime::dateTimeWithRFC3339String("2015-07-01T10:20:30-00:00");
  EXPECT_EQ(unknown->offsetSeconds(), kJRCRUndefinedDateComponent);
  EXPECT_FALSE(unknown->isUniversalTime());
  EXPECT_FALSE(unknown->timeZone().has_value());
  EXPECT_EQ(unknown->RFC3339String(), "2015-07-01T10:20:30-00:00");
  // An unknown offset is read in the device's zone.
  EXPECT_EQ(unknown->date()->secondsSince1970(), utc(2015, 7, 1, 14, 20, 30));
  // +00:00 is a known zero offset and is kept as written, not turned into "Z".
  EXPECT_EQ(JRCDateTime::dateTimeWithRFC3339String("2015-07-01T10:20:30+00:00")->RFC3339String(),
            "2015-07-01T10:20:30+00:00");
}

TEST_F(JRCDateTimeTest, ValuesFromInstantsInAZone) {
  const Date instant = Date::fromSecondsSince1970(utc(2015, 7, 1, 10, 20, 30) + 0.25);
  // Paris is UTC+2 in July, so 10:20:30.25 UTC shows as 12:20:30.250 with offset 7200.
  auto paris = JRCDateTime::dateTimeWithDate(instant, TimeZone::named("Europe/Paris"));
  EXPECT_EQ(paris->offsetSeconds(), 7200);
  EXPECT_FALSE(paris->isUniversalTime());
  EXPECT_EQ(paris->RFC3339String(), "2015-07-01T12:20:30.250+02:00");
  EXPECT_EQ(paris->date(), instant);

  auto universal = JRCDateTime::dateTimeWithDate(instant, TimeZone::named("Universal"));
  EXPECT_TRUE(universal->isUniversalTime());
  EXPECT_EQ(universal->RFC3339String(), "2015-07-01T10:20:30.250Z");

  // With no zone the fields come from the device's zone, 06:20:30 in New York (UTC-4). The offset
  // stays undefined and is written as -00:00.
  auto device = JRCDateTime::dateTimeWithDate(instant, std::nullopt);
  EXPECT_EQ(device->offsetSeconds(), kJRCRUndefinedDateComponent);
  EXPECT_EQ(device->RFC3339String(), "2015-07-01T06:20:30.250-00:00");
  EXPECT_EQ(device->date(), instant);

  // A quarter second before 1970 falls in the previous second, 23:59:59.750, instead of being
  // truncated toward zero.
  auto before1970 = JRCDateTime::dateTimeWithDate(Date::fromSecondsSince1970(-0.25), TimeZone::named("Universal"));
  EXPECT_EQ(before1970->RFC3339String(), "1969-12-31T23:59:59.750Z");
  EXPECT_EQ(before1970->date()->secondsSince1970(), -0.25);
}

TEST_F(JRCDateTimeTest, ChangingTheTimeAndTheZone) {
  // 03:00 UTC on 10 January is 04:00 in Paris, which is UTC+1 in winter.
  auto value = JRCDateTime::dateTimeWithDate(Date::fromSecondsSince1970(utc(2015, 1, 10, 3)), TimeZone::named("Europe/Paris"));
  EXPECT_EQ(value->RFC3339String(), "2015-01-10T04:00:00+01:00");
  // Dropping the time also drops the zone and the offset. The instant of a date-only value is noon
  // UTC of that day.
  value->setHasTime(false);
  EXPECT_FALSE(value->hasTime());
  EXPECT_FALSE(value->timeZone().has_value());
  EXPECT_EQ(value->offsetSeconds(), kJRCRUndefinedDateComponent);
  EXPECT_EQ(value->RFC3339String(), "2015-01-10");
  EXPECT_EQ(value->date()->secondsSince1970(), utc(2015, 1, 10, 12));

  auto day = JRCDateTime::dateTimeForAllDayWithDate(Date::fromSecondsSince1970(utc(2015, 1, 10, 3)));
  EXPECT_EQ(day->RFC3339String(), "2015-01-09");  // 22:00 the day before in New York

  auto moved = JRCDateTime::dateTimeWithRFC3339String("2015-07-01T10:20:30Z");
  // Setting the zone changes the offset to Tokyo's nine hours but leaves the fields at 10:20:30.
  moved->setTimeZone(TimeZone::named("Asia/Tokyo"));
  EXPECT_EQ(moved->offsetSeconds(), 9 * 3600);
  EXPECT_EQ(moved->RFC3339String(), "2015-07-01T10:20:30Z");  // still flagged UTC
}

TEST_F(JRCDateTimeTest, Equality) {
  auto a = JRCDateTime::dateTimeWithRFC3339String("2015-07-01T10:20:30-07:00");
  auto b = JRCDateTime::dateTimeWithRFC3339String("2015-07-01T10:20:30-07:00");
  // Values parsed from equal text are equal and hash alike.
  EXPECT_TRUE(*a == *b);
  EXPECT_EQ(a->hash(), b->hash());
  const Date instant = Date::fromSecondsSince1970(utc(2015, 7, 1, 17, 20, 30));
  // This value is built from the same instant with a fixed -25200 zone. It prints the same text
  // and hashes alike, yet it is not equal, so equality compares more than the text while the hash
  // does not.
  auto zoned = JRCDateTime::dateTimeWithDate(instant, TimeZone::forSecondsFromGMT(-25200));
  EXPECT_EQ(zoned->RFC3339String(), a->RFC3339String());
  EXPECT_FALSE(zoned->isEqual(*a));  // a zone against none
  EXPECT_EQ(zoned->hash(), a->hash());
  // rfind from position 0 tests that the description starts with the prefix.
  EXPECT_EQ(a->description().rfind("JRCDateTime 0x", 0), 0u);
}

}  // namespace
