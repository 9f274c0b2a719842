// The arithmetic UTC path of the date-time values against the full calendar path: both must give
// the same instants and fields wherever the arithmetic answers.
#include "rest_client/internal/JRCRUTCFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "rest_client/JRCRDateTime.h"
#include "rest_client/JRCRRFC3339Text.h"
#include "rest_client/tests/date_fields.h"

namespace {

constexpr std::int64_t U = kJRCRUndefinedDateComponent;

const platform::Calendar& utcCalendar() {
  static const platform::Calendar calendar(platform::TimeZone::utc());
  return calendar;
}

using rest_client_test::fields;

std::string show(const JRCRDateComponents& c) {
  return std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day) + " " +
         std::to_string(c.hour) + ":" + std::to_string(c.minute) + ":" + std::to_string(c.second);
}

TEST(JRCRUTCFieldsTest, InstantsOfFieldsAgreeWithTheCalendar) {
  const JRCRDateComponents cases[] = {
      fields(1970, 1, 1, 0, 0, 0),
      fields(2024, 5, 1, 10, 20, 30),
      fields(2024, 2, 29, 23, 59, 59),
      fields(2023, 2, 29, 12, 0, 0),    // no such day: carries into March
      fields(2024, 4, 31, 0, 0, 0),     // 31 April is 1 May
      fields(1990, 12, 31, 23, 59, 60),  // leap second: the next year's first second
      fields(9999, 12, 31, 23, 59, 60),  // carries past the last year
      fields(0, 1, 1, 0, 0, 0),
      fields(0, 2, 29, 0, 0, 0),  // year 0 is a leap year
      fields(1600, 2, 29, 6, 0, 0),
      fields(1900, 2, 29, 6, 0, 0),  // 1900 is not
      fields(1969, 12, 31, 23, 59, 59),
      fields(1582, 10, 10, 0, 0, 0),  // inside the Julian-to-Gregorian gap: still Gregorian
      fields(2024, U, U, U, U, U),
      fields(U, U, U, U, U, U),
      fields(2024, 5, 1, U, U, U),
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c));
    const auto fast = JRCRUTCDateOfFields(c);
    ASSERT_TRUE(fast.has_value());
    const auto full = c.dateInCalendar(utcCalendar());
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(fast->secondsSince1970(), full->secondsSince1970());
  }
}

TEST(JRCRUTCFieldsTest, LeavesFieldsOutsideTheOrdinaryRangesToTheCalendar) {
  const JRCRDateComponents cases[] = {
      fields(-1, 1, 1, 0, 0, 0),   fields(10000, 1, 1, 0, 0, 0), fields(2024, 13, 1, 0, 0, 0),
      fields(2024, 0, 1, 0, 0, 0), fields(2024, 1, 0, 0, 0, 0),  fields(2024, 1, 32, 0, 0, 0),
      fields(2024, 1, 1, 24, 0, 0), fields(2024, 1, 1, -1, 0, 0), fields(2024, 1, 1, 0, 60, 0),
      fields(2024, 1, 1, 0, 0, 61), fields(2024, 1, 1, 0, 0, -1),
  };
  for (const auto& c : cases) EXPECT_FALSE(JRCRUTCDateOfFields(c).has_value()) << show(c);
}

TEST(JRCRUTCFieldsTest, FieldsOfInstantsAgreeWithTheCalendarAcrossTheYears) {
  // Steps of an odd number of seconds reach every time of day, month and kind of year.
  const double first = -62167219200.0;  // 0000-01-01T00:00:00Z
  const double end = 253402300800.0;    // 10000-01-01T00:00:00Z
  const double step = 86400.0 * 1461 + 3607;
  for (double seconds = first; seconds < end; seconds += step) {
    const auto date = platform::Date::fromSecondsSince1970(seconds);
    const auto fast = JRCRUTCFieldsOfDate(date);
    ASSERT_TRUE(fast.has_value()) << seconds;
    const auto full = JRCRDateComponents::fromDate(date, utcCalendar());
    ASSERT_EQ(*fast, full) << seconds << ": " << show(*fast) << " vs " << show(full);
    // And back.
    ASSERT_EQ(JRCRUTCDateOfFields(*fast)->secondsSince1970(), seconds);
  }
  const double edges[] = {first, end - 1, 0, -1, 951782400 /* 2000-02-29 */, 951868799};
  for (double seconds : edges) {
    const auto date = platform::Date::fromSecondsSince1970(seconds);
    ASSERT_EQ(JRCRUTCFieldsOfDate(date), JRCRDateComponents::fromDate(date, utcCalendar())) << seconds;
  }
}

TEST(JRCRUTCFieldsTest, LeavesFractionsAndInstantsBeyondTheYearsToTheCalendar) {
  for (double seconds : {0.5, -0.25, -62167219201.0, 253402300800.0, double(NAN), double(INFINITY)})
    EXPECT_FALSE(JRCRUTCFieldsOfDate(platform::Date::fromSecondsSince1970(seconds)).has_value()) << seconds;
}

// What a text reads as, computed through the calendar only: the fields in UTC, the instant and the
// offset.
struct Reference {
  JRCRDateComponents components;
  std::optional<platform::Date> date;
  std::optional<std::int64_t> offset;
};

std::optional<Reference> referenceOf(const std::string& text) {
  auto read = JRCRReadRFC3339(text);
  if (!read) return std::nullopt;
  Reference out;
  out.components = read->components;
  if (read->zoneSign == "+" || read->zoneSign == "-") {
    std::int64_t minutes = read->zoneHours * 60 + read->zoneMinutes;
    if (read->zoneSign == "-") minutes = -minutes;
    if (auto local = read->components.dateInCalendar(utcCalendar())) {
      out.components = JRCRDateComponents::fromDate(local->addingSeconds(-60.0 * static_cast<double>(minutes)),
                                                    utcCalendar());
      out.offset = minutes;
    }
  }
  auto fields = out.components;
  const bool withTime = fields.hour != U && fields.minute != U;
  if (!withTime) fields.hour = 12, fields.minute = 0, fields.second = 0;
  out.date = fields.dateInCalendar(utcCalendar());
  if (withTime && out.date) out.date = out.date->addingSeconds(static_cast<double>(read->milliseconds) / 1000.0);
  return out;
}

TEST(JRCRUTCFieldsTest, DateTimesReadFromTextsAgreeWithTheCalendarPath) {
  const char* texts[] = {
      "2024-05-01T10:20:30Z",
      "1970-01-01T00:00:00Z",
      "2024-02-29T23:59:59.999Z",
      "2024-05-01T10:20:30.9996Z",  // the fraction rounds into the next second
      "1969-12-31T23:59:59.250Z",
      "2016-12-31T23:59:60Z",  // leap second
      "1990-12-31T15:59:60-08:00",
      "2015-07-01T10:20:30.5-07:00",
      "2000-02-28T23:30:00-01:00",  // the offset moves the value onto the leap day
      "2000-03-01T00:30:00+01:00",
      "1900-03-01T00:30:00+01:00",
      "1937-01-01T12:00:27.87+00:20",
      "2024-05-01T10:20:30+0530",
      "2024-05-01T10:20:30+05",
      "2024-05-01T10:20:30-00:00",
      "0000-01-01T00:30:00+01:00",  // before year 0 in UTC: the calendar path
      "9999-12-31T23:30:00-01:00",  // past year 9999 in UTC: the calendar path
      "0000-01-01T00:00:00Z",
      "9999-12-31T23:59:59.999Z",
      "2024-05-01",  // a date only: noon UTC
      "2024-05",
      "2024",
      "",
      "2024-05-01T10:20",
      "2024-05-01T10:20:30",
      "2024-13-01T10:20:30Z",  // refused: month, day, hour, second, offset, exponent
      "2023-02-29T10:20:30Z",
      "2024-05-01T24:00:00Z",
      "2024-05-01T10:20:61Z",
      "2024-05-01T10:20:30+24:00",
      "2024-05-01T10:20:3e1Z",
      "12024-05-01T10:20:30Z",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const auto expected = referenceOf(text);
    const auto value = JRCRDateTime::dateTimeWithRFC3339String(text);
    ASSERT_EQ(value != nullptr, expected.has_value());
    if (!value) continue;
    EXPECT_EQ(value->dateComponents(), expected->components);
    EXPECT_EQ(value->offsetMinutes(), expected->offset);
    ASSERT_EQ(value->date().has_value(), expected->date.has_value());
    if (expected->date) {
      EXPECT_EQ(value->date()->secondsSince1970(), expected->date->secondsSince1970());
    }
  }
}

}  // namespace
