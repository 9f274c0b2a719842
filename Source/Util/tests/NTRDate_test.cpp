/*
 * Runs NTRDate against a manual clock in the America/Los_Angeles zone: setNow installs the clock,
 * local builds expected instants from local fields, and TearDown drops the clock again. The cases
 * cover the empty date in three zones, points relative to now including the night the clocks go
 * back, carried-over fields, day comparisons, calendar-day counts, month ends and the English
 * texts.
 */
#include "Source/Util/NTRDate.h"

#include <gtest/gtest.h>

#include "platform/base/calendar.h"
#include "Source/Model/tests/NTRTestSupport.h"

namespace {

using platform::Date;

// The process's locale is read once, at its first use: the texts are checked in American English.
const bool kEnglishLocale = [] {
  ::setenv("LC_ALL", "en_US.UTF-8", 1);
  // Runs during static initialisation, before any test formats a date.
  return true;
}();

// A fixed clock and time zone (and locale for the texts) for each test.
class NTRDateTest : public ::testing::Test {
 protected:
  // Without this a manual clock would stay in force for whatever runs next in the process.
  void TearDown() override { platform::setCurrentClock(nullptr); }

  // The instant of a local time in the test's zone.
  static Date local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    platform::DateComponents c;
    c.year = year;
    c.month = month;
    c.day = day;
    c.hour = hour;
    c.minute = minute;
    c.second = second;
    // Every local time used in these tests exists in the zone, so the result is taken without a
    // check.
    return *platform::Calendar::local().date(c);
  }
  static void setNow(Date now) { platform::setCurrentClock(std::make_shared<platform::ManualClock>(now)); }

  ntr_test::ScopedEnv zone_{"TZ", "America/Los_Angeles"};
};

TEST_F(NTRDateTest, TheEmptyDateIsTheStartOf1970InEveryZone) {
  for (const char* zone : {"UTC", "Asia/Tokyo", "America/Los_Angeles"}) {
    // The empty date must read 0 whichever zone is set.
    ntr_test::ScopedEnv tz("TZ", zone);
    EXPECT_EQ(NTRDate::emptyDate().secondsSince1970(), 0.0);
  }
  EXPECT_EQ(NTRDate::emptyDateTime()->RFC3339String(), "1970-01-01T00:00:00Z");
  // The half second survives into the text as ".500".
  EXPECT_EQ(NTRDate::dateTimeFromDate(Date::fromSecondsSince1970(1449770000.5))->RFC3339String(),
            "2015-12-10T17:53:20.500Z");
}

TEST_F(NTRDateTest, TomorrowMidnight) {
  for (const auto& now : {local(2015, 12, 10, 23, 30), local(2015, 12, 10, 0, 10)}) {
    setNow(now);
    EXPECT_EQ(NTRDate::tomorrowMidnight(), local(2015, 12, 11));
  }
  // Tomorrow is 86400 seconds ahead: on the night the clocks go back, 23:30 plus a day is 22:30
  // of the next day, and from 00:10 the day after.
  setNow(local(2015, 10, 31, 23, 30));
  EXPECT_EQ(NTRDate::tomorrow().secondsSince(local(2015, 11, 1, 22, 30)), 0.0);
  EXPECT_EQ(NTRDate::tomorrowMidnight(), local(2015, 11, 1));
  setNow(local(2015, 11, 1, 0, 10));
  EXPECT_EQ(NTRDate::tomorrowMidnight(), local(2015, 11, 1));  // 23:10 on the same day
}

TEST_F(NTRDateTest, PointsRelativeToNow) {
  const Date now = local(2015, 12, 10, 15, 45, 10);
  setNow(now);
  EXPECT_EQ(NTRDate::today(), local(2015, 12, 10));
  EXPECT_EQ(NTRDate::tomorrow(), now.addingSeconds(86400));
  EXPECT_EQ(NTRDate::nextHour(), now.addingSeconds(3600));
  // From Dec 10 15:45, seven days ahead is Dec 17 15:45, cut back to that day's 00:00.
  EXPECT_EQ(NTRDate::nextWeekMidnight(), local(2015, 12, 17));
  EXPECT_EQ(NTRDate::dateWithDaysFromNow(-7), now.addingSeconds(-7 * 86400.0));
  EXPECT_EQ(NTRDate::dateWithDaysFromNow(0), now);
}

TEST_F(NTRDateTest, DatesFromFields) {
  EXPECT_EQ(NTRDate::dateFromYear(2016, 2, 29), local(2016, 2, 29));
  EXPECT_EQ(NTRDate::dateFromYear(2016, 2, 29, 13, 5), local(2016, 2, 29, 13, 5));
  EXPECT_EQ(NTRDate::dateFromYear(2015, 2, 29), local(2015, 3, 1));  // carried over
  // Month 13 of 2015 carries into January 2016.
  EXPECT_EQ(NTRDate::dateFromYear(2015, 13, 1), local(2016, 1, 1));
  // A year of 2^40 cannot be placed, so nothing comes back.
  EXPECT_FALSE(NTRDate::dateFromYear(1LL << 40, 1, 1).has_value());
  // Only the hour and minute of the second date are taken: its day and its 59 seconds are dropped.
  EXPECT_EQ(NTRDate::dateFromDate(local(2016, 2, 29, 8), local(2001, 1, 2, 17, 35, 59)), local(2016, 2, 29, 17, 35));
}

TEST_F(NTRDateTest, DayComparisons) {
  // At noon on Dec 10, one day forward and back land inside Dec 11 and Dec 9.
  setNow(local(2015, 12, 10, 12));
  EXPECT_TRUE(NTRDate::areDatesEqualIgnoringTime(local(2015, 12, 10, 0, 1), local(2015, 12, 10, 23, 59)));
  EXPECT_FALSE(NTRDate::areDatesEqualIgnoringTime(local(2015, 12, 10, 23, 59), local(2015, 12, 11, 0, 1)));
  EXPECT_TRUE(NTRDate::isToday(local(2015, 12, 10, 0, 0)));
  EXPECT_FALSE(NTRDate::isToday(local(2015, 12, 11, 0, 0)));
  EXPECT_TRUE(NTRDate::isTomorrow(local(2015, 12, 11, 23, 59)));
  EXPECT_TRUE(NTRDate::isYesterday(local(2015, 12, 9, 0, 0)));
  EXPECT_FALSE(NTRDate::isYesterday(local(2015, 12, 10, 0, 0)));
}

TEST_F(NTRDateTest, NumberOfDaysCountsCalendarDays) {
  setNow(local(2015, 12, 10, 0, 30));
  // From Dec 10 00:30, Dec 9 23:59 is only 31 minutes back yet counts as 1; Nov 10 is 30 days back
  // and Dec 10, 2014 is 365, since 2015 has no Feb 29.
  const std::pair<Date, std::int64_t> cases[] = {
      {local(2015, 12, 9, 0, 0), 1},   {local(2015, 12, 9, 23, 59), 1}, {local(2015, 12, 10, 0, 30), 0},
      {local(2015, 12, 10, 23, 0), 0}, {local(2015, 12, 11, 0, 0), -1}, {local(2015, 11, 10, 12), 30},
      {local(2014, 12, 10, 12), 365},
  };
  for (const auto& [date, days] : cases) EXPECT_EQ(NTRDate::numberOfDaysFromDate(date), days) << date.description();
}

TEST_F(NTRDateTest, LastDayOfTheDatesOwnMonth) {
  setNow(local(2015, 12, 10));
  EXPECT_TRUE(NTRDate::isLastDayOfMonth(local(2016, 2, 29, 23)));
  // 28 - 1 is Feb 27, 2015, one day short of that month's end.
  EXPECT_FALSE(NTRDate::isLastDayOfMonth(local(2015, 2, 28 - 1)));
  EXPECT_TRUE(NTRDate::isLastDayOfMonth(local(2015, 2, 28)));
  EXPECT_TRUE(NTRDate::isLastDayOfMonth(local(2015, 4, 30)));
  EXPECT_FALSE(NTRDate::isLastDayOfMonth(local(2015, 12, 30)));
  EXPECT_TRUE(NTRDate::isLastDayOfMonth(local(2015, 12, 31)));
}

TEST_F(NTRDateTest, TextsInTheCurrentLocale) {
  // Confirms the locale was set before the texts are checked.
  ASSERT_TRUE(kEnglishLocale);
  const Date date = local(2015, 12, 10, 17, 5);
  EXPECT_EQ(NTRDate::shortDateStringFromDate(date), "Dec 10");
  EXPECT_EQ(NTRDate::longDateStringFromDate(date), "Dec 10, 2015");
  const std::string time = NTRDate::shortTimeStringFromDate(date);
  EXPECT_EQ(time.substr(0, 4), "5:05");  // 12-hour clock in en_US, then the day period
  EXPECT_NE(time.find("PM"), std::string::npos);
}

}  // namespace
