/*
 * Tests DateFormatter, built from an ICU-style pattern or from date and time styles, with a locale
 * and a time zone. It is tested both formatting Dates into text and parsing text back into Dates.
 * bestDatePattern is also tested: it turns a template into the locale's own pattern, and the
 * results for the current locale follow changes of the default locale.
 */
#include "platform/base/date_formatter.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <string>

#include "platform/base/calendar.h"

namespace platform {
namespace {

// Four-digit year, 24-hour clock and milliseconds: the layout log lines use.
constexpr const char* kLogPattern = "yyyy-MM-dd HH:mm:ss.SSS";

// Whether the text has the layout "dddd-dd-dd dd:dd:dd.ddd" (d a decimal digit).
bool hasLogLayout(const std::string& text) {
  const std::string layout = "dddd-dd-dd dd:dd:dd.ddd";
  // The lengths must be equal, so a text with no millisecond part fails here.
  if (text.size() != layout.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (layout[i] == 'd' ? !(text[i] >= '0' && text[i] <= '9') : text[i] != layout[i]) return false;
  return true;
}

// Defaults to the POSIX locale and UTC, so the expected strings do not depend on the machine's
// locale or zone.
DateFormatter formatter(std::string_view pattern, std::string_view locale = kPOSIXLocale,
                        TimeZone zone = TimeZone::utc()) {
  auto made = DateFormatter::withPattern(pattern, locale, zone);
  EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().description());
  return std::move(made).value();
}

TEST(DateFormatterTest, LogPatternGivesThatExactLayout) {
  const DateFormatter utc = formatter(kLogPattern);
  struct Case {
    double seconds;
    const char* want;
  };
  // Fractions go to the earlier millisecond, also below zero: -0.25 seconds is 0.750 into the
  // second before the epoch. The last case reaches year one.
  const Case cases[] = {
      {1700000000.123, "2023-11-14 22:13:20.123"},
      {1700000000.001, "2023-11-14 22:13:20.001"},
      {0, "1970-01-01 00:00:00.000"},
      {59.9996, "1970-01-01 00:00:59.999"},  // never shows the next second early
      {-0.25, "1969-12-31 23:59:59.750"},
      {-2208988800.5, "1899-12-31 23:59:59.500"},
      {-62135596800, "0001-01-01 00:00:00.000"},
  };
  for (const Case& c : cases) EXPECT_EQ(utc.string(Date::fromSecondsSince1970(c.seconds)), c.want) << c.seconds;

  // Local time, as log lines print it: the layout holds for any date and zone.
  const DateFormatter local = formatter(kLogPattern, kPOSIXLocale, TimeZone::local());
  // Local results depend on the machine's zone, so only the layout is checked, including before
  // the epoch and far ahead.
  for (double seconds : {1700000000.5, -1e9, 1e10, 0.0})
    EXPECT_TRUE(hasLogLayout(local.string(Date::fromSecondsSince1970(seconds)))) << seconds;
  EXPECT_TRUE(hasLogLayout(local.string(Date::now()))) << local.string(Date::now());
  // A text without milliseconds fails the check, so it tells a shortened result apart.
  EXPECT_FALSE(hasLogLayout("2023-11-14 22:13:20"));
}

TEST(DateFormatterTest, FormatsInTheFormattersZone) {
  const DateFormatter tokyo = formatter(kLogPattern, kPOSIXLocale, *TimeZone::named("Asia/Tokyo"));
  // The same instant as the first log case, shown nine hours later, falls on the next day.
  EXPECT_EQ(tokyo.string(Date::fromSecondsSince1970(1700000000.123)), "2023-11-15 07:13:20.123");
  const DateFormatter offset = formatter("yyyy-MM-dd HH:mm:ssZ", kPOSIXLocale, *TimeZone::named("America/New_York"));
  // Z prints the zone's offset as a sign and four digits.
  EXPECT_EQ(offset.string(Date::fromSecondsSince1970(1700000000)), "2023-11-14 17:13:20-0500");
  EXPECT_EQ(offset.timeZone().identifier(), "America/New_York");
}

TEST(DateFormatterTest, ParsesWhatItFormats) {
  const DateFormatter utc = formatter(kLogPattern);
  const auto parsed = utc.date("2023-11-14 22:13:20.123");
  ASSERT_TRUE(parsed);
  // Compared within a microsecond because a millisecond fraction does not round-trip as an exact
  // double.
  EXPECT_NEAR(parsed->secondsSince1970(), 1700000000.123, 1e-6);
  const auto early = utc.date("1900-01-01 00:00:00.000");
  ASSERT_TRUE(early);
  EXPECT_EQ(early->secondsSince1970(), -2208988800);

  // The last-used stamp of accounts: the offset in the text wins over the formatter's zone.
  const DateFormatter stamp = formatter("yyyy-MM-dd HH:mm:ssZ", kPOSIXLocale, *TimeZone::named("Europe/Paris"));
  EXPECT_EQ(stamp.date("2023-11-14 17:13:20-0500"), Date::fromSecondsSince1970(1700000000));
  // Text the Paris formatter made itself, offset included, parses back to the same instant.
  EXPECT_EQ(stamp.date(stamp.string(Date::fromSecondsSince1970(1700000000))), Date::fromSecondsSince1970(1700000000));
}

TEST(DateFormatterTest, ParsesHttpDates) {
  // Literal text is quoted in the pattern, en_US gives English day and month names, and z prints
  // the zone's short name.
  const DateFormatter http = formatter("EEE',' dd MMM yyyy HH':'mm':'ss z", "en_US", *TimeZone::named("GMT"));
  EXPECT_EQ(http.date("Wed, 21 Oct 2015 07:28:00 GMT"), Date::fromSecondsSince1970(1445412480));
  EXPECT_EQ(http.string(Date::fromSecondsSince1970(1445412480)), "Wed, 21 Oct 2015 07:28:00 GMT");
  // A bare number is not read as a date.
  EXPECT_FALSE(http.date("120"));
}

TEST(DateFormatterTest, TextThatDoesNotMatchIsNotADate) {
  const DateFormatter utc = formatter(kLogPattern);
  // A month out of range, a day that does not exist, trailing text, a missing time and an invalid
  // UTF-8 byte all fail, so parsing is strict and covers the whole text.
  for (const char* text : {"", "garbage", "2023-13-14 22:13:20.123", "2023-02-30 10:00:00.000",
                           "2023-11-14 22:13:20.123 trailing", "2023-11-14", "2023-11-14 22:13:20.123\xFF"})
    EXPECT_FALSE(utc.date(text)) << text;
}

TEST(DateFormatterTest, InvalidPatternsAreErrors) {
  // An empty pattern and an unquoted letter T, which the pattern syntax reserves, are both errors.
  // The same T in quotes is accepted.
  for (const char* pattern : {"", "yyyy-MM-ddTHH:mm"}) {
    auto made = DateFormatter::withPattern(pattern);
    ASSERT_FALSE(made.ok()) << pattern;
    EXPECT_TRUE(made.error().is(kDateFormatterErrorDomain, kDateFormatterInvalidPattern)) << pattern;
  }
  EXPECT_TRUE(DateFormatter::withPattern("yyyy-MM-dd'T'HH:mm").ok());
}

TEST(DateFormatterTest, BestPatternsForTemplates) {
  struct Case {
    const char* dateTemplate;
    const char* locale;
    const char* want;
  };
  // Templates give fields, not order. The locale picks order and separators, and j picks its hour
  // cycle: 12-hour in en_US, 24-hour in de.
  const Case cases[] = {
      {"jm", "en_US", "h:mm a"},
      {"jj:mm", "en_US", "h:mm a"},
      {"jm", "de", "HH:mm"},
      {"MMM d", "en_US", "MMM d"},
      {"MMMd", "fr_FR", "d MMM"},
      {"MMM d yyyy", "en_US", "MMM d, yyyy"},
  };
  for (const Case& c : cases) {
    const auto pattern = bestDatePattern(c.dateTemplate, c.locale);
    ASSERT_TRUE(pattern.ok()) << c.dateTemplate << " " << c.locale;
    EXPECT_EQ(*pattern, c.want) << c.dateTemplate << " " << c.locale;
  }
  // An empty template is an error, and a template with no locale uses the current one.
  EXPECT_FALSE(bestDatePattern("").ok());
  EXPECT_TRUE(bestDatePattern("jm").ok());  // the current locale

  // A found pattern feeds straight into a formatter.
  const DateFormatter time = formatter(*bestDatePattern("jm", "en_US"), "en_US");
  EXPECT_EQ(time.string(Date::fromSecondsSince1970(1700000000)), "10:13 PM");
}

// Patterns found once are kept; the current locale's follow a change of the default locale.
TEST(DateFormatterTest, BestPatternsOfTheCurrentLocaleFollowItsChange) {
  // The default locale is saved and restored, so later tests keep the process's locale.
  const icu::Locale saved = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("en_US"), status);
  ASSERT_TRUE(U_SUCCESS(status));
  const auto english = bestDatePattern("jm");
  const auto again = bestDatePattern("jm");
  icu::Locale::setDefault(icu::Locale("de"), status);
  // The current locale's pattern follows the new default instead of returning the en_US result
  // already found.
  const auto german = bestDatePattern("jm");
  icu::Locale::setDefault(saved, status);
  ASSERT_TRUE(english.ok() && again.ok() && german.ok());
  EXPECT_EQ(*english, "h:mm a");
  EXPECT_EQ(*again, "h:mm a");
  EXPECT_EQ(*german, "HH:mm");
  // A failed look-up is not kept as a pattern.
  EXPECT_FALSE(bestDatePattern("", "en_US").ok());
  // Asked twice, so a failure kept from the first call would show on the second.
  EXPECT_FALSE(bestDatePattern("", "en_US").ok());
}

TEST(DateFormatterTest, DateAndTimeStyles) {
  const Date date = Date::fromSecondsSince1970(1700000000);
  auto both = DateFormatter::withStyles(DateStyle::kShort, DateStyle::kShort, "en_US", TimeZone::utc());
  ASSERT_TRUE(both.ok());
  // pattern() shows the pattern the styles chose for the locale.
  EXPECT_EQ(both->pattern(), "M/d/yy, h:mm a");
  EXPECT_EQ(both->string(date), "11/14/23, 10:13 PM");
  auto medium = DateFormatter::withStyles(DateStyle::kMedium, DateStyle::kNone, "en_US", TimeZone::utc());
  ASSERT_TRUE(medium.ok());
  EXPECT_EQ(medium->string(date), "Nov 14, 2023");
  auto longDate = DateFormatter::withStyles(DateStyle::kLong, DateStyle::kNone, "de_DE", TimeZone::utc());
  ASSERT_TRUE(longDate.ok());
  EXPECT_EQ(longDate->string(date), "14. November 2023");
  // With no date style and no time style there is nothing to format, and that has an error code of
  // its own.
  auto none = DateFormatter::withStyles(DateStyle::kNone, DateStyle::kNone);
  ASSERT_FALSE(none.ok());
  EXPECT_TRUE(none.error().is(kDateFormatterErrorDomain, kDateFormatterNoStyle));
}

}  // namespace
}  // namespace platform
