/*
 * Tests JRCRDateTime, which reads RFC 3339 text into UTC fields, milliseconds and an optional
 * offset, and writes it back. Fixed examples pin exact instants and written texts. Random texts
 * built from pieces check that every text either class accepts is written back as valid RFC 3339,
 * and that the date-only fast path agrees with the built value. JRCDateTime is held to the same
 * refusals. Python's ISO reader, when available, is used as an outside check in both directions.
 */
#include "rest_client/JRCRDateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "rest_client/JRCDateTime.h"
#include "rest_client/tests/date_fields.h"
#include "rest_client/tests/python_iso.h"
#include "rest_client/tests/rfc3339_grammar.h"

namespace {

using platform::Date;

using rest_client_test::utc;

using rest_client_test::fields;

// One fixed example. The offset is nullopt for a "Z" time or one without a zone, and minutes east
// of UTC otherwise. The written field is the exact text RFC3339String must produce.
struct Example {
  const char* text;
  double instant;               // seconds since 1970
  std::optional<long> offset;   // minutes
  const char* written;          // the text written back
};

// RFC 3339's own examples (section 5.8), and the cases of the API's texts.
const Example kExamples[] = {
    {"1985-04-12T23:20:50.52Z", utc(1985, 4, 12, 23, 20, 50) + 0.52, std::nullopt, "1985-04-12T23:20:50.520Z"},
    {"1996-12-19T16:39:57-08:00", utc(1996, 12, 20, 0, 39, 57), -480, "1996-12-19T16:39:57-08:00"},
    // A leap second cannot be held: it counts as the first second after it.
    {"1990-12-31T23:59:60Z", utc(1991, 1, 1), std::nullopt, "1990-12-31T23:59:60Z"},
    {"1990-12-31T15:59:60-08:00", utc(1991, 1, 1), -480, "1990-12-31T16:00:00-08:00"},
    {"1937-01-01T12:00:27.87+00:20", utc(1937, 1, 1, 11, 40, 27) + 0.87, 20, "1937-01-01T12:00:27.870+00:20"},
    {"2015-07-01T10:20:30.5-07:00", utc(2015, 7, 1, 17, 20, 30) + 0.5, -420, "2015-07-01T10:20:30.500-07:00"},
    {"2015-07-01T10:20:30Z", utc(2015, 7, 1, 10, 20, 30), std::nullopt, "2015-07-01T10:20:30Z"},
    {"2015-07-01t10:20:30z", utc(2015, 7, 1, 10, 20, 30), std::nullopt, "2015-07-01T10:20:30Z"},
    {"2015-07-01 10:20:30Z", utc(2015, 7, 1, 10, 20, 30), std::nullopt, "2015-07-01T10:20:30Z"},
    // -00:00 (unknown local offset) keeps an offset of zero, written +00:00.
    {"2015-07-01T10:20:30-00:00", utc(2015, 7, 1, 10, 20, 30), 0, "2015-07-01T10:20:30+00:00"},
    // A fraction that rounds to a whole second is carried, up to the next year here.
    {"2015-12-31T23:59:59.9996Z", utc(2016, 1, 1), std::nullopt, "2016-01-01T00:00:00Z"},
    {"2015-12-31T23:59:59.9999+01:00", utc(2015, 12, 31, 23, 0, 0), 60, "2016-01-01T00:00:00+01:00"},
    {"1969-12-31T23:59:59.999Z", -0.001, std::nullopt, "1969-12-31T23:59:59.999Z"},
    // A time without seconds: the second is written as 00.
    {"2015-07-01T10:20", utc(2015, 7, 1, 10, 20), std::nullopt, "2015-07-01T10:20:00Z"},
    {"2015-07-01T10:20:30", utc(2015, 7, 1, 10, 20, 30), std::nullopt, "2015-07-01T10:20:30Z"},
    // Runs of separators are read as one.
    {"2015--07--01TT10::20::30Z", utc(2015, 7, 1, 10, 20, 30), std::nullopt, "2015-07-01T10:20:30Z"},
};

// Each example must give the listed instant, offset and written text. The written text must also
// read back as the same instant and offset.
TEST(JRCRDateTimeTest, ReadsAndWritesTheExamples) {
  for (const auto& example : kExamples) {
    SCOPED_TRACE(example.text);
    auto value = JRCRDateTime::dateTimeWithRFC3339String(example.text);
    // date() is an optional and must hold a value before it is dereferenced below.
    ASSERT_TRUE(value->date());
    EXPECT_NEAR(value->date()->secondsSince1970(), example.instant, 1e-6);
    EXPECT_EQ(value->offsetMinutes(), example.offset);
    EXPECT_TRUE(value->hasTime());
    EXPECT_EQ(value->RFC3339String(), example.written);
    EXPECT_EQ(value->stringValue(), example.written);
    // What is written reads back as the same instant and offset.
    auto again = JRCRDateTime::dateTimeWithRFC3339String(value->RFC3339String());
    // The 1e-6 tolerance allows for double rounding of fractional seconds.
    EXPECT_NEAR(again->date()->secondsSince1970(), value->date()->secondsSince1970(), 1e-6);
    EXPECT_EQ(again->offsetMinutes(), value->offsetMinutes());
  }
}

// Fields are stored in UTC: 10:20:30 at -07:00 is kept as 17:20:30, with the fraction as 500
// milliseconds.
TEST(JRCRDateTimeTest, KeepsTheFieldsInUTCAndTheOffset) {
  auto value = JRCRDateTime::dateTimeWithRFC3339String("2015-07-01T10:20:30.5-07:00");
  EXPECT_EQ(value->dateComponents(), fields(2015, 7, 1, 17, 20, 30));
  EXPECT_EQ(value->milliseconds(), 500);
  EXPECT_EQ(value->offsetMinutes(), -420);
  // Z and z give equal values.
  EXPECT_TRUE(JRCRDateTime::dateTimeWithRFC3339String("2015-07-01T10:20:30Z")
                  ->isEqual(*JRCRDateTime::dateTimeWithRFC3339String("2015-07-01t10:20:30z")));
}

// A date-only text has no time, its instant is taken as 12:00 UTC of that day, and it is written
// back as the date alone.
TEST(JRCRDateTimeTest, ADateOnlyValueIsNoonUTCOfItsDay) {
  auto value = JRCRDateTime::dateTimeWithRFC3339String("2015-07-01");
  EXPECT_FALSE(value->hasTime());
  EXPECT_EQ(value->date()->secondsSince1970(), utc(2015, 7, 1, 12));
  EXPECT_EQ(value->RFC3339String(), "2015-07-01");
}

// When a step of the reading fails, the fields read before it are kept, and the value has no time.
// Undefined month or day are written as 01, and no fields at all are written as 0001-01-01.
TEST(JRCRDateTimeTest, KeepsWhatWasReadBeforeTheFirstStepThatFailed) {
  struct Case {
    const char* text;
    JRCRDateComponents fields;
    const char* written;
  };
  const Case cases[] = {
      {"2015-07-01T10", fields(2015, 7, 1, 10), "2015-07-01"},
      {"2015-07-01X10:20:30Z", fields(2015, 7, 1), "2015-07-01"},
      {"2015-07", fields(2015, 7, kJRCRUndefinedDateComponent), "2015-07-01"},
      {"2015", fields(2015, kJRCRUndefinedDateComponent, kJRCRUndefinedDateComponent), "2015-01-01"},
      {"", JRCRDateComponents(), "0001-01-01"},
      {"not a date", JRCRDateComponents(), "0001-01-01"},
      {" 2015-07-01", JRCRDateComponents(), "0001-01-01"},  // no white space is skipped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto value = JRCRDateTime::dateTimeWithRFC3339String(c.text);
    EXPECT_EQ(value->dateComponents(), c.fields);
    EXPECT_FALSE(value->hasTime());
    EXPECT_EQ(value->RFC3339String(), c.written);
    // Even these partial values carry an instant, so date() is never empty for them.
    EXPECT_TRUE(value->date().has_value());
  }
}

TEST(JRCRDateTimeTest, ZoneTextsOtherThanASingleSignMeanUTC) {
  // An offset without a colon is read whole as hours.
  EXPECT_EQ(JRCRDateTime::dateTimeWithRFC3339String("2015-07-01T10:20:30+02")->offsetMinutes(), 120);
  // Four digits without a colon are hours and minutes.
  EXPECT_EQ(JRCRDateTime::dateTimeWithRFC3339String("2015-07-01T10:20:30+0530")->offsetMinutes(), 330);
  EXPECT_EQ(JRCRDateTime::dateTimeWithRFC3339String("2015-07-01T10:20:30+0530")->RFC3339String(),
            "2015-07-01T10:20:30+05:30");
  // With two signs, the zone is not read as an offset: none is kept and the time is written as UTC
  // with Z.
  auto doubled = JRCRDateTime::dateTimeWithRFC3339String("2015-07-01T10:20:30+-05:00");
  EXPECT_EQ(doubled->offsetMinutes(), std::nullopt);
  EXPECT_EQ(doubled->RFC3339String(), "2015-07-01T10:20:30Z");
}

// Texts whose fields or offset cannot be written back as RFC 3339 are refused by both classes,
// as the reader refuses them, rather than read into a value that is then written wrongly.
TEST(JRCRDateTimeTest, RefusesFieldsAndOffsetsOutOfRangeAndExponents) {
  // Each text here has an offset, field, exponent or year that the writer could not put back as
  // RFC 3339. The last one carries past year 9999. Both JRCRDateTime and JRCDateTime must return
  // null for all of them.
  for (const char* text : {
           "2015-07-01T10:20:30+24:00", "2015-07-01T10:20:30+99:99", "2015-07-01T10:20:30-24:00",
           "2015-07-01T10:20:30+23:60", "2015-07-01T10:20:30+530", "2015-07-01T10:20:30+123456",
           "2015-07-01T10:20:30-07:-30", "2015-07-01T10:20:30+05:300", "2015-07-01T10:20:30+2400",
           "2015-07-01T10:20:30.5e3Z", "2015-07-01T10:20:3e1Z", "2015-07-01T10:20:30E-1Z",
           "2015-07-01T25:61:61Z", "2015-07-01T24:00:00Z", "2015-07-01T10:60:00Z", "2015-07-01T10:20:61Z",
           "2015-07-01T10:20:-1Z", "2015-07-01T-1:20:30Z", "2015-13-01", "2015-00-01", "2015-02-29",
           "2015-04-31T10:20:30Z", "2015-07-32", "10000-01-01", "-0001-01-01", "2015-07-01T25",
           "9999-12-31T23:59:59.9996Z",
       }) {
    SCOPED_TRACE(text);
    EXPECT_EQ(JRCRDateTime::dateTimeWithRFC3339String(text), nullptr);
    EXPECT_EQ(JRCDateTime::dateTimeWithRFC3339String(text), nullptr);
  }
  // At the edges of the ranges the texts are read.
  for (const char* text : {"2015-07-01T23:59:60+23:59", "2015-07-01T00:00:00-23:59", "2016-02-29T10:20:30Z",
                           "0000-01-01T00:00:00Z", "9999-12-31T23:59:59.999Z", "2015-07-01T10:20:30.5+05"}) {
    SCOPED_TRACE(text);
    EXPECT_NE(JRCRDateTime::dateTimeWithRFC3339String(text), nullptr);
    EXPECT_NE(JRCDateTime::dateTimeWithRFC3339String(text), nullptr);
  }
}

// Texts made from pieces, valid and not, chosen at random with a fixed seed.
std::vector<std::string> randomTexts(int count) {
  // One group per field, in text order: year, separator, month, separator, day, date-time
  // separator, hour, colon, minute, colon, seconds, zone. Each group mixes valid choices with ones
  // out of range or of the wrong shape.
  static const std::vector<std::vector<std::string>> pieces = {
      {"2015", "0000", "9999", "10000", "-1", "+2016", "99", "x"},
      {"-", "--", "", "/"},
      {"07", "02", "12", "13", "00", "2", "+7", "-1"},
      {"-", ""},
      {"01", "28", "29", "30", "31", "32", "00", "+9"},
      {"T", "t", " ", "TT", "", "X"},
      {"10", "00", "23", "24", "-1", "+5", "99"},
      {":", "::", ""},
      {"20", "59", "60", "61", "-0"},
      {":", ""},
      {"30", "00", "60", "61", "59.9996", "60.9999", "30.5", "30.", "30.5e3", "1e1", "-1", "+30", "00.0001", "59.999"},
      {"", "Z", "z", "+05:30", "+0530", "+05", "+5", "-00:00", "+24:00", "+99:99", "+23:59", "-23:59", "+530",
       "+05:3", "+05:60", "+-05:00", "Zz", "+", "-07:-30", "+123456", "+20:00", "+18:01", "-18:30", "Z05:00"},
  };
  // The fixed seed makes every run produce the same texts, so a failure can be repeated.
  std::mt19937 random(3339);
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) {
    std::string text;
    // One choice is taken from each group in turn and joined with no extra characters.
    for (const auto& choices : pieces) text += choices[random() % choices.size()];
    texts.push_back(std::move(text));
  }
  return texts;
}

// Whatever text is accepted, what is written for it is valid RFC 3339.
TEST(JRCRDateTimeTest, WritesValidRFC3339ForEveryTextItReads) {
  // Only JRCRDateTime acceptances are counted, and the bounds below use that count.
  int accepted = 0;
  for (const auto& text : randomTexts(20000)) {
    if (auto value = JRCRDateTime::dateTimeWithRFC3339String(text)) {
      ++accepted;
      // isRFC3339 checks the written text against the grammar helper, and the input is printed
      // beside the output on failure.
      EXPECT_TRUE(rest_client_test::isRFC3339(value->RFC3339String())) << text << " -> " << value->RFC3339String();
    }
    if (auto value = JRCDateTime::dateTimeWithRFC3339String(text)) {
      EXPECT_TRUE(rest_client_test::isRFC3339(value->RFC3339String())) << text << " -> " << value->RFC3339String();
    }
  }
  // The pieces give both kinds often enough for the check to mean something.
  EXPECT_GT(accepted, 1000);
  // The upper bound makes sure enough texts are refused for the refusal path to be exercised too.
  EXPECT_LT(accepted, 19000);
}

// The instant read without building a value is the built value's, and nothing where it is refused.
TEST(JRCRDateTimeTest, TheInstantOfATextIsTheInstantOfItsValue) {
  // A different count from the same seed gives the same texts as the first 5000 of the writing
  // test.
  for (const auto& text : randomTexts(5000)) {
    const auto value = JRCRDateTime::dateTimeWithRFC3339String(text);
    // dateWithRFC3339String must match the built value's date exactly, and must give nullopt
    // wherever the build returns null.
    EXPECT_EQ(JRCRDateTime::dateWithRFC3339String(text), value ? value->date() : std::nullopt) << text;
  }
}

// Negative instants are split downward: -0.25 s is 23:59:59 on the day before, plus 750 ms, not a
// truncated 0:00:00 minus 250.
TEST(JRCRDateTimeTest, InstantsBefore1970KeepTheirFraction) {
  auto value = JRCRDateTime::dateTimeWithDate(Date::fromSecondsSince1970(-0.25));
  EXPECT_EQ(value->dateComponents(), fields(1969, 12, 31, 23, 59, 59));
  EXPECT_EQ(value->milliseconds(), 750);
  EXPECT_EQ(value->date()->secondsSince1970(), -0.25);
  EXPECT_EQ(value->RFC3339String(), "1969-12-31T23:59:59.750Z");

  // With a 20-minute offset, the UTC instant 11:40:27.87 is written in local time as
  // 12:00:27.870+00:20.
  auto older = JRCRDateTime::dateTimeWithDate(Date::fromSecondsSince1970(utc(1937, 1, 1, 11, 40, 27) + 0.87), 20);
  EXPECT_EQ(older->RFC3339String(), "1937-01-01T12:00:27.870+00:20");
}

// Each instant is within half a millisecond of a whole second. Rounding must carry into the second
// instead of giving 1000 ms, and the stored instant may move by at most half a millisecond.
TEST(JRCRDateTimeTest, NeverWritesAFractionOfAThousandMilliseconds) {
  const double instants[] = {0.9996, -0.0004, 1435746030.99951, -1e9 + 0.9999, 59.9995};
  for (double seconds : instants) {
    SCOPED_TRACE(seconds);
    auto value = JRCRDateTime::dateTimeWithDate(Date::fromSecondsSince1970(seconds));
    EXPECT_GE(value->milliseconds(), 0);
    EXPECT_LE(value->milliseconds(), 999);
    EXPECT_EQ(value->RFC3339String().find(".1000"), std::string::npos);
    EXPECT_NEAR(value->date()->secondsSince1970(), seconds, 0.0005 + 1e-9);
  }
  // 59.9996 rounds to 60.000, which carries to the next minute, and the zero fraction is not
  // written.
  auto read = JRCRDateTime::dateTimeWithRFC3339String("2015-07-01T10:20:59.9996Z");
  EXPECT_EQ(read->RFC3339String(), "2015-07-01T10:21:00Z");
  EXPECT_EQ(read->milliseconds(), 0);
}

// An offset of 0 is written +00:00, while no offset is written Z. With -150 minutes, 10:20:30 UTC
// becomes 07:50:30-02:30 and the instant is unchanged.
TEST(JRCRDateTimeTest, AnOffsetOfZeroIsWrittenAsPlusZero) {
  const Date instant = Date::fromSecondsSince1970(utc(2015, 7, 1, 10, 20, 30));
  EXPECT_EQ(JRCRDateTime::dateTimeWithDate(instant, 0)->RFC3339String(), "2015-07-01T10:20:30+00:00");
  EXPECT_EQ(JRCRDateTime::dateTimeWithDate(instant)->RFC3339String(), "2015-07-01T10:20:30Z");
  auto shifted = JRCRDateTime::dateTimeWithDate(instant, -150);
  EXPECT_EQ(shifted->RFC3339String(), "2015-07-01T07:50:30-02:30");
  EXPECT_EQ(shifted->date(), instant);
}

// An all-day value keeps the calendar day of its instant and moves to 12:00 UTC. Fields that carry
// a time zone are read in that zone, so noon there is written as 10:00Z. Fields without a zone are
// taken as UTC. A year too large gives null.
TEST(JRCRDateTimeTest, AllDayValuesAndValuesFromFields) {
  auto day = JRCRDateTime::dateTimeForAllDayWithDate(Date::fromSecondsSince1970(utc(2016, 2, 29, 23, 59, 59) + 0.5));
  EXPECT_FALSE(day->hasTime());
  EXPECT_EQ(day->RFC3339String(), "2016-02-29");
  EXPECT_EQ(day->date()->secondsSince1970(), utc(2016, 2, 29, 12));

  auto paris = fields(2015, 7, 1, 12, 0, 0);
  paris.timeZone = platform::TimeZone::named("Europe/Paris");
  EXPECT_EQ(JRCRDateTime::dateTimeWithDateComponents(paris)->RFC3339String(), "2015-07-01T10:00:00Z");
  EXPECT_EQ(JRCRDateTime::dateTimeWithDateComponents(fields(2015, 7, 1, 12, 0, 0))->RFC3339String(),
            "2015-07-01T12:00:00Z");
  EXPECT_EQ(JRCRDateTime::dateTimeWithDateComponents(fields(1LL << 40, 1, 1)), nullptr);
}

// Removing the time drops the milliseconds, keeps the -420 offset, writes the date alone and moves
// the instant to noon UTC. Adding the time back sets 00:00:00 UTC. That instant is written at the
// kept offset as 17:00 on the previous day.
TEST(JRCRDateTimeTest, AddingAndRemovingTheTime) {
  auto value = JRCRDateTime::dateTimeWithRFC3339String("2015-07-01T10:20:30.5-07:00");
  // Calling RFC3339String here fills the written-text cache, so the checks below also show that
  // setHasTime replaces the cached text.
  EXPECT_EQ(value->RFC3339String(), "2015-07-01T10:20:30.500-07:00");  // cached now
  value->setHasTime(false);
  EXPECT_FALSE(value->hasTime());
  EXPECT_EQ(value->milliseconds(), 0);
  EXPECT_EQ(value->offsetMinutes(), -420);
  EXPECT_EQ(value->RFC3339String(), "2015-07-01");
  EXPECT_EQ(value->date()->secondsSince1970(), utc(2015, 7, 1, 12));
  value->setHasTime(true);
  EXPECT_EQ(value->dateComponents(), fields(2015, 7, 1, 0, 0, 0));
  EXPECT_EQ(value->RFC3339String(), "2015-06-30T17:00:00-07:00");
}

// Equality needs the same instant and the same offset, while the hash follows the instant alone.
// The same moment at another offset therefore hashes equal but compares unequal.
TEST(JRCRDateTimeTest, EqualityAndHash) {
  auto a = JRCRDateTime::dateTimeWithRFC3339String("2015-07-01T10:20:30.5-07:00");
  auto b = JRCRDateTime::dateTimeWithRFC3339String("2015-07-01T10:20:30.500-07:00");
  auto sameInstantOtherOffset = JRCRDateTime::dateTimeWithRFC3339String("2015-07-01T17:20:30.5Z");
  EXPECT_TRUE(a->isEqual(*a));
  EXPECT_TRUE(*a == *b);
  EXPECT_EQ(a->hash(), b->hash());
  EXPECT_FALSE(a->isEqual(*sameInstantOtherOffset));
  EXPECT_EQ(a->hash(), sameInstantOtherOffset->hash());
  EXPECT_FALSE(a->isEqual(*JRCRDateTime::dateTimeWithRFC3339String("2015-07-01T10:20:30.501-07:00")));
  EXPECT_NE(a->description().find(": {2015-07-01T10:20:30.500-07:00}"), std::string::npos);
  EXPECT_EQ(a->description().rfind("JRCRDateTime 0x", 0), 0u);
}

// Texts that RFC 3339 and Python's reader both accept: our reading and Python's agree, and Python
// reads what we write back as the same instant and offset.
TEST(JRCRDateTimeTest, AgreesWithPythonsFromIsoFormat) {
  // Each text is one that RFC 3339 and Python's fromisoformat both accept.
  const std::vector<std::string> texts = {
      "2015-07-01T10:20:30Z",           "2015-07-01 10:20:30Z",          "1985-04-12T23:20:50.52Z",
      "1996-12-19T16:39:57-08:00",      "1937-01-01T12:00:27.87+00:20",  "2015-07-01",
      "2015-07-01T10:20:30.123456789Z", "2015-07-01T10:20:30-00:00",     "1969-12-31T23:59:59.999Z",
      "0001-01-01T00:00:00Z",           "9999-12-31T23:59:59.999+14:00", "2015-07-01T10:20:30.5-07:00",
      "2015-07-01T10:20",               "2015-07-01T10:20:30.9996Z",     "2016-02-29T23:59:59+05:45",
      "1900-03-01T00:00:00.001-12:00",  "2000-01-01T00:00:00.0005Z",     "1970-01-01T00:00:00Z",
      "1969-07-20T20:17:40Z",           "2038-01-19T03:14:08Z",          "2015-12-31T23:59:59.9999+01:00",
      "2015-07-01T10:20:30",            "1600-02-29T12:00:00-03:30",     "2015-07-01T00:00:00.100+23:59",
  };
  // readWithPython returns one optional reading per text. If it returns nothing, Python could not
  // be run and the test is skipped.
  auto python = rest_client_test::readWithPython(texts);
  if (!python) GTEST_SKIP() << "python3 (3.11 or later) is not available";

  std::vector<std::string> written;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    const auto& theirs = (*python)[i];
    ASSERT_TRUE(theirs.has_value()) << "Python refused the text";
    auto ours = JRCRDateTime::dateTimeWithRFC3339String(texts[i]);
    // Timed values are compared by instant, within half a millisecond, and by offset, with no
    // offset counted as 0. Date-only values are compared by their year, month and day.
    if (ours->hasTime()) {
      // Python keeps microseconds, we keep milliseconds.
      EXPECT_NEAR(ours->date()->secondsSince1970(), theirs->timestamp, 0.0005 + 1e-6);
      EXPECT_EQ(ours->offsetMinutes().value_or(0), theirs->offsetMinutes.value_or(0));
    } else {
      EXPECT_EQ(ours->dateComponents(), fields(theirs->year, theirs->month, theirs->day));
    }
    written.push_back(ours->RFC3339String());
  }

  // The texts written by JRCRDateTime are given back to Python, which must accept every one.
  auto back = rest_client_test::readWithPython(written);
  ASSERT_TRUE(back.has_value());
  for (std::size_t i = 0; i < written.size(); ++i) {
    SCOPED_TRACE(written[i]);
    const auto& theirs = (*back)[i];
    ASSERT_TRUE(theirs.has_value()) << "Python refused what we wrote";
    auto ours = JRCRDateTime::dateTimeWithRFC3339String(written[i]);
    // Date-only texts are skipped here: their instant is noon UTC by JRCRDateTime's rule, not one
    // Python would give.
    if (!ours->hasTime()) continue;
    EXPECT_NEAR(ours->date()->secondsSince1970(), theirs->timestamp, 1e-6);
    EXPECT_EQ(ours->offsetMinutes().value_or(0), theirs->offsetMinutes.value_or(0));
  }
}

}  // namespace
