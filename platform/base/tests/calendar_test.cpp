/*
 * Checks TimeZone and Calendar. For zones it covers names, fixed offsets and the TZ-driven local
 * zone. For calendars it covers splitting a Date into fields and building one back, in UTC and in
 * named zones. It also covers overflowing fields, daylight-saving gaps and overlaps, start of day,
 * adding units, day counts, comparing at a unit, use from many threads, and extreme values.
 * Expected dates are built with utcDate, so each expectation is stated as UTC wall time.
 */
#include "platform/base/calendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/time_zone.h"

namespace platform {
namespace {

// Sets TZ for the life of the object and restores it afterwards.
class ScopedTZ {
 public:
  // The old TZ is saved before being overwritten so the destructor can restore it. A null value
  // unsets TZ, unlike "", which sets it to empty; the local-zone test uses both.
  explicit ScopedTZ(const char* value) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    if (value) setenv("TZ", value, 1);
    else unsetenv("TZ");
  }
  ~ScopedTZ() {
    if (old_) setenv("TZ", old_->c_str(), 1);
    else unsetenv("TZ");
  }

 private:
  std::optional<std::string> old_;
};

// An unknown name is reported as a failure and replaced by UTC, so the calling test keeps running.
TimeZone zone(const char* name) {
  auto z = TimeZone::named(name);
  EXPECT_TRUE(z.has_value()) << name;
  return z.value_or(TimeZone::utc());
}

// value() throws std::bad_optional_access if the fields give no date, so a bad helper call fails
// loudly instead of yielding an arbitrary date.
Date utcDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return Calendar(TimeZone::utc()).date({year, month, day, hour, minute, second}).value();
}

TEST(TimeZoneTest, UtcAndNamedZones) {
  EXPECT_EQ(TimeZone::utc().identifier(), "UTC");
  EXPECT_EQ(TimeZone::utc().secondsFromGMT(Date()), 0);
  const TimeZone paris = zone("Europe/Paris");
  EXPECT_EQ(paris.identifier(), "Europe/Paris");
  // Paris is +1 h (3600 s) in January and +2 h (7200 s) in July. "GMT+01:30" parses to 1.5 × 3600
  // = 5400 seconds.
  EXPECT_EQ(paris.secondsFromGMT(utcDate(2024, 1, 15)), 3600);
  EXPECT_EQ(paris.secondsFromGMT(utcDate(2024, 7, 15)), 7200);
  EXPECT_EQ(zone("America/New_York").secondsFromGMT(utcDate(1960, 1, 1)), -5 * 3600);
  EXPECT_EQ(zone("Universal").secondsFromGMT(utcDate(2024, 7, 15)), 0);
  EXPECT_EQ(zone("GMT+01:30").secondsFromGMT(Date()), 5400);
  EXPECT_TRUE(zone("Europe/Paris") == paris);
  EXPECT_FALSE(paris == TimeZone::utc());
}

TEST(TimeZoneTest, UnknownIdentifiersAreNotZones) {
  // Rejected: the empty name, unknown region and Etc names, a name with an invalid trailing byte,
  // and an offset far out of range.
  for (const char* name : {"", "Not/AZone", "Etc/Unknown", "Europe/Paris\xFF", "GMT+99:00"})
    EXPECT_FALSE(TimeZone::named(name).has_value()) << name;
}

TEST(TimeZoneTest, FixedOffsets) {
  // 5 × 3600 + 1800 = 19800 seconds is named "GMT+0530", with hours and minutes and no colon. A
  // 19-hour offset is refused.
  const auto india = TimeZone::forSecondsFromGMT(5 * 3600 + 1800);
  ASSERT_TRUE(india);
  EXPECT_EQ(india->identifier(), "GMT+0530");
  EXPECT_EQ(india->secondsFromGMT(utcDate(2024, 7, 1)), 19800);
  EXPECT_EQ(TimeZone::forSecondsFromGMT(-3600)->identifier(), "GMT-0100");
  EXPECT_EQ(TimeZone::forSecondsFromGMT(0)->secondsFromGMT(Date()), 0);
  EXPECT_FALSE(TimeZone::forSecondsFromGMT(19 * 3600));
}

TEST(TimeZoneTest, LocalZoneFollowsTZ) {
  {
    // A leading ':' in TZ is dropped from the identifier, and an empty TZ means UTC. With TZ unset
    // the zone need only not be "Etc/Unknown", since the result depends on the host.
    ScopedTZ tz("America/New_York");
    EXPECT_EQ(TimeZone::local().identifier(), "America/New_York");
  }
  {
    ScopedTZ tz(":Asia/Tokyo");
    EXPECT_EQ(TimeZone::local().identifier(), "Asia/Tokyo");
    EXPECT_EQ(TimeZone::local().secondsFromGMT(Date()), 9 * 3600);
  }
  {
    ScopedTZ tz("");
    EXPECT_EQ(TimeZone::local().identifier(), "UTC");
  }
  {
    ScopedTZ tz(nullptr);
    EXPECT_NE(TimeZone::local().identifier(), "Etc/Unknown");
  }
}

TEST(CalendarTest, ComponentsInUtc) {
  struct Case {
    double seconds;
    DateComponents want;
  };
  // Fields are year, month, day, hour, minute, second, nanosecond, weekday and dayOfYear. Weekday
  // counts Sunday as 1, so Thursday 1970-01-01 is 5. -0.25 s falls in the earlier second, 23:59:59
  // plus 750000000 ns, instead of truncating toward zero. 951782400 is 29 February 2000, day 31 +
  // 29 = 60.
  const Case cases[] = {
      {0, {1970, 1, 1, 0, 0, 0, 0, 5, 1}},
      {-0.25, {1969, 12, 31, 23, 59, 59, 750000000, 4, 365}},
      {-1, {1969, 12, 31, 23, 59, 59, 0, 4, 365}},
      {-2208988800, {1900, 1, 1, 0, 0, 0, 0, 2, 1}},
      {951782400, {2000, 2, 29, 0, 0, 0, 0, 3, 60}},
      {1700000000.123, {2023, 11, 14, 22, 13, 20, 123000000, 3, 318}},
      {-62135596800, {1, 1, 1, 0, 0, 0, 0, 2, 1}},
      {-62167219200, {0, 1, 1, 0, 0, 0, 0, 7, 1}},  // 1 BC, astronomical year 0
  };
  const Calendar calendar(TimeZone::utc());
  for (const Case& c : cases) {
    EXPECT_EQ(calendar.components(Date::fromSecondsSince1970(c.seconds)), c.want) << c.seconds;
    DateComponents fields = c.want;
    // Weekday and dayOfYear are zeroed because they are derived, so date() must rebuild the
    // instant from the other fields alone.
    fields.weekday = fields.dayOfYear = 0;
    const auto back = calendar.date(fields);
    ASSERT_TRUE(back) << c.seconds;
    EXPECT_NEAR(back->secondsSince1970(), c.seconds, 1e-6) << c.seconds;
  }
}

TEST(CalendarTest, FractionsOfSeconds) {
  const Calendar calendar(TimeZone::utc());
  // A double cannot hold 1700000000.001 exactly; it still is millisecond 1, not 0.
  EXPECT_EQ(calendar.components(Date::fromSecondsSince1970(1700000000.001)).millisecond(), 1);
  EXPECT_EQ(calendar.components(Date::fromSecondsSince1970(1.001)).millisecond(), 1);
  // Just below a whole second stays in that second.
  const DateComponents late = calendar.components(Date::fromSecondsSince1970(59.9996));
  EXPECT_EQ(late.second, 59);
  EXPECT_EQ(late.millisecond(), 999);
  EXPECT_NEAR(late.nanosecond, 999600000, 1000);
  const DateComponents c = calendar.components(Date::fromSecondsSince1970(-0.0000005));
  // -0.0000005 s does not drop into 31 December 1969.
  EXPECT_EQ(c.year, 1970);  // within a rounding error of 0
}

TEST(CalendarTest, ComponentsInAZone) {
  const Calendar paris(zone("Europe/Paris"));
  // Paris is +2 h in July, so 22:30 UTC on 1 July is 00:30 on 2 July. Going back, 12:00 Paris is
  // 10:00 UTC.
  const DateComponents c = paris.components(utcDate(2024, 7, 1, 22, 30));
  EXPECT_EQ(c.day, 2);
  EXPECT_EQ(c.hour, 0);
  EXPECT_EQ(c.minute, 30);
  EXPECT_EQ(c.weekday, 3);  // Tuesday
  EXPECT_EQ(paris.date({2024, 7, 1, 12, 0, 0}), utcDate(2024, 7, 1, 10));
}

TEST(CalendarTest, FieldsOutOfRangeCarryOver) {
  const Calendar calendar(TimeZone::utc());
  // Fields carry over. Month 13 becomes next January, and day 0 becomes the last day of the month
  // before (29 February in leap 2024). 1900 is not a leap year (a century not divisible by 400),
  // so 29 February 1900 becomes 1 March. Hour 25 becomes 01:00 the next day. Values too large for
  // the range give nullopt.
  EXPECT_EQ(calendar.date({2023, 13, 1}), utcDate(2024, 1, 1));
  EXPECT_EQ(calendar.date({2024, 3, 0}), utcDate(2024, 2, 29));
  EXPECT_EQ(calendar.date({1900, 2, 29}), utcDate(1900, 3, 1));
  EXPECT_EQ(calendar.date({2024, 1, 1, 25, 0, 0}), utcDate(2024, 1, 2, 1));
  // Gregorian also before 1582: 10 October 1582 exists.
  EXPECT_EQ(calendar.components(*calendar.date({1582, 10, 10})).day, 10);
  EXPECT_FALSE(calendar.date({2'000'000'000, 1, 1}));
  EXPECT_FALSE(calendar.date({2024, 1, 2'000'000'000}));
}

TEST(CalendarTest, DaylightSavingChanges) {
  const Calendar newYork(zone("America/New_York"));
  // 2024-03-10 02:30 does not exist: it counts as 03:30 EDT.
  EXPECT_EQ(newYork.date({2024, 3, 10, 2, 30, 0}), utcDate(2024, 3, 10, 7, 30));
  // 2024-11-03 01:30 happens twice: the first (EDT) is taken.
  EXPECT_EQ(newYork.date({2024, 11, 3, 1, 30, 0}), utcDate(2024, 11, 3, 5, 30));
  // Start of a 23-hour day.
  EXPECT_EQ(newYork.startOfDay(utcDate(2024, 3, 10, 19)), utcDate(2024, 3, 10, 5));
}

TEST(CalendarTest, StartOfDay) {
  EXPECT_EQ(Calendar(TimeZone::utc()).startOfDay(utcDate(1960, 6, 15, 13, 5, 7)), utcDate(1960, 6, 15));
  // -0.5 s is still 31 December 1969, so start of day uses the floor. In Tokyo (+9 h), 14:30 UTC
  // is 23:30 on 10 December, whose day began at 15:00 UTC on the 9th.
  EXPECT_EQ(Calendar(TimeZone::utc()).startOfDay(Date::fromSecondsSince1970(-0.5)), utcDate(1969, 12, 31));
  const Calendar tokyo(zone("Asia/Tokyo"));
  // 23:30 and 00:10 in Tokyo, on 10 and 11 December.
  EXPECT_EQ(tokyo.startOfDay(utcDate(2024, 12, 10, 14, 30)), utcDate(2024, 12, 9, 15));
  EXPECT_EQ(tokyo.startOfDay(utcDate(2024, 12, 10, 15, 10)), utcDate(2024, 12, 10, 15));
}

TEST(CalendarTest, AddingUnits) {
  const Calendar utc(TimeZone::utc());
  const Calendar newYork(zone("America/New_York"));
  struct Case {
    const char* label;
    const Calendar& calendar;
    CalendarUnit unit;
    std::int64_t amount;
    Date from, want;
  };
  // Month and year steps clamp the day: 31 January plus one month is 29 February. Day steps keep
  // the wall time: 12:00 EST on 9 March becomes 12:00 EDT, which is 16:00 UTC, only 23 hours
  // later. Hour steps add exact seconds. A fractional second is kept.
  const Case cases[] = {
      {"month clamps to February 29", utc, CalendarUnit::kMonth, 1, utcDate(2024, 1, 31), utcDate(2024, 2, 29)},
      {"year from February 29", utc, CalendarUnit::kYear, 1, utcDate(2024, 2, 29), utcDate(2025, 2, 28)},
      {"negative months", utc, CalendarUnit::kMonth, -14, utcDate(2024, 3, 15), utcDate(2023, 1, 15)},
      {"days before 1970", utc, CalendarUnit::kDay, -1, utcDate(1970, 1, 1, 12), utcDate(1969, 12, 31, 12)},
      {"day keeps the wall time over DST", newYork, CalendarUnit::kDay, 1, utcDate(2024, 3, 9, 17),
       utcDate(2024, 3, 10, 16)},
      {"24 hours over DST", newYork, CalendarUnit::kHour, 24, utcDate(2024, 3, 9, 17), utcDate(2024, 3, 10, 17)},
      {"minutes", utc, CalendarUnit::kMinute, 90, utcDate(2024, 1, 1), utcDate(2024, 1, 1, 1, 30)},
      {"seconds", utc, CalendarUnit::kSecond, -1, utcDate(1970, 1, 1), Date::fromSecondsSince1970(-1)},
      {"fraction kept", utc, CalendarUnit::kDay, 1, Date::fromSecondsSince1970(0.5),
       Date::fromSecondsSince1970(86400.5)},
  };
  for (const Case& c : cases) {
    const auto got = c.calendar.adding(c.unit, c.amount, c.from);
    ASSERT_TRUE(got) << c.label;
    EXPECT_NEAR(got->secondsSince1970(), c.want.secondsSince1970(), 1e-6) << c.label;
  }
  // Amounts whose result cannot be represented give nullopt instead of wrapping.
  EXPECT_FALSE(utc.adding(CalendarUnit::kYear, 1'000'000'000'000, Date()));
  EXPECT_FALSE(utc.adding(CalendarUnit::kHour, std::numeric_limits<std::int64_t>::max(), Date()));
}

TEST(CalendarTest, DaysBetweenDates) {
  const Calendar utc(TimeZone::utc());
  struct Case {
    Date from, to;
    std::int64_t whole, calendarDays;
  };
  // Whole days truncate toward zero, while calendar days count local midnights crossed. So 23:00
  // to 01:00 the next day gives 0 and 1, and the reverse gives 0 and -1. 1900 to 2000 is 100 × 365
  // + 24 leap days = 36524, since 1900 is not a leap year.
  const Case cases[] = {
      {utcDate(2024, 12, 10, 23), utcDate(2024, 12, 11, 1), 0, 1},
      {utcDate(2024, 12, 10, 10), utcDate(2024, 12, 12, 9, 59), 1, 2},
      {utcDate(2024, 12, 10), utcDate(2024, 12, 20), 10, 10},
      {utcDate(2024, 12, 20), utcDate(2024, 12, 10), -10, -10},
      {utcDate(2024, 12, 11, 1), utcDate(2024, 12, 10, 23), 0, -1},
      {utcDate(1969, 12, 31, 12), utcDate(1970, 1, 2, 11), 1, 2},
      {utcDate(2024, 2, 28), utcDate(2024, 3, 1), 2, 2},
      {utcDate(1900, 1, 1), utcDate(2000, 1, 1), 36524, 36524},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utc.wholeDaysBetween(c.from, c.to), c.whole) << c.from.description() << " to " << c.to.description();
    EXPECT_EQ(utc.calendarDaysBetween(c.from, c.to), c.calendarDays) << c.from.description() << " to " << c.to.description();
  }
  // A 23-hour day is still a whole day.
  const Calendar newYork(zone("America/New_York"));
  // 12:00 EST to 12:00 EDT is only 23 hours, yet counts as one whole day, so the count is not
  // seconds / 86400.
  EXPECT_EQ(newYork.wholeDaysBetween(utcDate(2024, 3, 9, 17), utcDate(2024, 3, 10, 16)), 1);
}

TEST(CalendarTest, CompareAtAGranularity) {
  const Calendar utc(TimeZone::utc());
  const Date morning = utcDate(2024, 12, 10, 8, 15);
  const Date evening = utcDate(2024, 12, 10, 20, 15);
  // Dates compare as equivalent when they agree on every field down to the unit given. The two
  // dates agree in year but differ in month, and 0.4 s apart stays within the same second.
  EXPECT_EQ(utc.compare(morning, evening, CalendarUnit::kDay), std::weak_ordering::equivalent);
  EXPECT_EQ(utc.compare(morning, evening, CalendarUnit::kHour), std::weak_ordering::less);
  EXPECT_EQ(utc.compare(evening, morning, CalendarUnit::kMinute), std::weak_ordering::greater);
  EXPECT_EQ(utc.compare(morning, utcDate(2024, 11, 30), CalendarUnit::kYear), std::weak_ordering::equivalent);
  EXPECT_EQ(utc.compare(morning, utcDate(2024, 11, 30), CalendarUnit::kMonth), std::weak_ordering::greater);
  EXPECT_EQ(utc.compare(morning, morning.addingSeconds(0.4), CalendarUnit::kSecond), std::weak_ordering::equivalent);
  // In Tokyo (+9 h) the two dates are 17:15 on the 10th and 05:15 on the 11th.
  EXPECT_TRUE(utc.isSameDay(morning, evening));
  // In Tokyo the evening is already the next day.
  EXPECT_FALSE(Calendar(zone("Asia/Tokyo")).isSameDay(morning, evening));
}

// Calendars of different zones used in turn, on one thread and on several at once, each answer in
// their own zone: nothing of one call's zone or fields reaches the next.
TEST(CalendarTest, CalendarsOfSeveralZonesInTurnAndOnSeveralThreads) {
  struct Case {
    const char* zone;
    int hour;  // at 2024-07-01 12:00 UTC
    int day;   // of the same date
  };
  // At 12:00 UTC, Kiritimati (+14 h) is at 02:00 on 2 July, and Pago Pago (-11 h) is at 01:00 on 1
  // July.
  const Case cases[] = {{"UTC", 12, 1}, {"Asia/Tokyo", 21, 1}, {"America/Los_Angeles", 5, 1},
                        {"Pacific/Kiritimati", 2, 2}, {"Pacific/Pago_Pago", 1, 1}};
  const Date noon = utcDate(2024, 7, 1, 12);
  const auto check = [&](const Case& c) {
    // Each check builds its own Calendar. The threads share only noon and the case table, which
    // they only read.
    const Calendar calendar(zone(c.zone));
    const auto fields = calendar.components(noon);
    EXPECT_EQ(fields.hour, c.hour) << c.zone;
    EXPECT_EQ(fields.day, c.day) << c.zone;
    EXPECT_EQ(calendar.date(fields), noon) << c.zone;
    EXPECT_EQ(calendar.startOfDay(noon), calendar.date({2024, 7, c.day})) << c.zone;
  };
  for (int round = 0; round < 3; ++round)
    for (const Case& c : cases) check(c);

  std::vector<std::thread> threads;
  for (const Case& c : cases)
    threads.emplace_back([&, c] {
      // Each thread has its own copy of its case and runs 200 rounds, so several zones are in use
      // at once.
      for (int round = 0; round < 200; ++round) check(c);
    });
  for (auto& thread : threads) thread.join();
}

TEST(CalendarTest, DatesOutsideTheRangeDoNotCrash) {
  const Calendar utc(TimeZone::utc());
  // NaN gives year 1970, and the infinities map beyond ±5 million years. The last two calls only
  // have to return; their results are not checked.
  EXPECT_EQ(utc.components(Date::fromSecondsSince1970(std::nan(""))).year, 1970);
  EXPECT_GT(utc.components(Date::fromSecondsSince1970(std::numeric_limits<double>::infinity())).year, 5'000'000);
  EXPECT_LT(utc.components(Date::fromSecondsSince1970(-1e300)).year, -5'000'000);
  (void)utc.startOfDay(Date::fromSecondsSince1970(1e300));
  (void)utc.wholeDaysBetween(Date::fromSecondsSince1970(-1e300), Date::fromSecondsSince1970(1e300));
}

}  // namespace
}  // namespace platform
