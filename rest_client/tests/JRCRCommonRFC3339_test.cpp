// The positional reader of the common RFC 3339 form against the full reader: wherever it answers,
// it must give the full reader's reading, and it must leave every other text to the full reader.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "rest_client/JRCRRFC3339Text.h"

namespace {

void expectSameReading(const JRCRRFC3339Reading& fast, const JRCRRFC3339Reading& full) {
  EXPECT_EQ(fast.components, full.components);
  EXPECT_EQ(fast.milliseconds, full.milliseconds);
  EXPECT_EQ(fast.zoneSign, full.zoneSign);
  EXPECT_EQ(fast.zoneHours, full.zoneHours);
  EXPECT_EQ(fast.zoneMinutes, full.zoneMinutes);
}

TEST(JRCRCommonRFC3339Test, ReadsTheCommonFormsAsTheFullReaderDoes) {
  const char* texts[] = {
      "2024-05-01T10:20:30Z",
      "2024-05-01t10:20:30z",
      "2024-05-01 10:20:30Z",
      "1970-01-01T00:00:00Z",
      "0000-01-01T00:00:00Z",
      "9999-12-31T23:59:59Z",
      "2024-02-29T12:00:00Z",
      "2016-12-31T23:59:60Z",  // leap second
      "1990-12-31T15:59:60-08:00",
      "1985-04-12T23:20:50.52Z",
      "2015-07-01T10:20:30.5-07:00",
      "1937-01-01T12:00:27.87+00:20",
      "2024-05-01T10:20:30.999Z",
      "2024-05-01T10:20:30.9994Z",
      "2024-05-01T10:20:30.0005Z",  // rounds as the double holding it does
      "2024-05-01T10:20:30.000000001Z",
      "2024-05-01T10:20:30.123456789012345678901234567890Z",
      "2024-05-01T10:20:30+23:59",
      "2024-05-01T10:20:30-00:00",
      "2024-05-01T10:20:30+00:00",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const auto fast = JRCRReadCommonRFC3339(text);
    const auto full = JRCRReadRFC3339Fully(text);
    ASSERT_TRUE(fast.has_value());
    ASSERT_TRUE(full.has_value());
    expectSameReading(*fast, *full);
  }
}

TEST(JRCRCommonRFC3339Test, LeavesOtherFormsBadFieldsAndCarriesToTheFullReader) {
  const char* texts[] = {
      "",
      "2024-05-01",                      // a date only
      "2024-05-01T10:20",                // no seconds
      "2024-05-01T10:20:30",             // no zone
      "2024-05-01T10:20:30.Z",           // a point without digits
      "2024-05-01T10:20:30.9996Z",       // the fraction carries into the next second
      "9999-12-31T23:59:59.9999Z",       // ... and past the last year
      "2015-07-01T10:20:59.9999999999999999996Z",  // the seconds round up as a double
      "2024-05-01T10:20:30+0530",        // other offset forms
      "2024-05-01T10:20:30+05",
      "2024-05-01T10:20:30+5:30",
      "2024-05-01T10:20:30Zjunk",        // something after the zone
      "2024-05-01T10:20:30+05:30junk",
      "2024-05-01T10:20:30ZZ",
      "2024-05-01T10:20:30+-05:00",
      "+2024-05-01T10:20:30Z",           // signs and other widths
      "12024-05-01T10:20:30Z",
      "2024-5-01T10:20:30Z",
      "2024--05-01T10:20:30Z",
      "2024-05-01TT10:20:30Z",
      "2024-13-01T10:20:30Z",            // fields out of range
      "2024-00-01T10:20:30Z",
      "2023-02-29T10:20:30Z",
      "2024-04-31T10:20:30Z",
      "2024-05-01T24:00:00Z",
      "2024-05-01T10:60:00Z",
      "2024-05-01T10:20:61Z",
      "2024-05-01T10:20:30+24:00",
      "2024-05-01T10:20:30+23:60",
      "2024-05-01T10:20:3e1Z",           // an exponent
      "2024-05-01T10:20:30.5e1Z",
      "2024-05-01X10:20:30Z",
      "2024-05-01T10:20:30\xff",
  };
  for (const char* text : texts) EXPECT_FALSE(JRCRReadCommonRFC3339(text).has_value()) << text;
}

TEST(JRCRCommonRFC3339Test, ReadingAnyTextGivesTheFullReadersAnswer) {
  // Texts near the common form: each character of a template replaced at random by one of a few
  // that matter to the readers.
  const std::string templates[] = {"2024-02-29T23:59:60.9995+23:59", "0000-01-01T00:00:00Z",
                                   "9999-12-31T23:59:59.999-00:01"};
  const std::string alphabet = "0123456789-:.TtZz+ e";
  std::mt19937 random(20240501);
  int common = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text = templates[static_cast<std::size_t>(round) % std::size(templates)];
    const int changes = static_cast<int>(random() % 3);
    for (int i = 0; i < changes; ++i)
      text[random() % text.size()] = alphabet[random() % alphabet.size()];
    SCOPED_TRACE(text);
    const auto full = JRCRReadRFC3339Fully(text);
    const auto read = JRCRReadRFC3339(text);
    ASSERT_EQ(read.has_value(), full.has_value());
    if (read) expectSameReading(*read, *full);
    if (auto fast = JRCRReadCommonRFC3339(text)) {
      ++common;
      ASSERT_TRUE(full.has_value());
      expectSameReading(*fast, *full);
    }
  }
  EXPECT_GT(common, 0);  // the rounds did reach the positional reader
}

}  // namespace
