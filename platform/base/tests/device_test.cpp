/*
 * Checks the os-release parser, the machine queries and the screen metrics. parseOsRelease gets
 * one text that mixes good, quoted, escaped and malformed lines, and only the well-formed pairs
 * come back. The screen cases set VELL_SCREEN_SIZE and VELL_SCREEN_SCALE. A bad size or a bad
 * scale each falls back on its own to 375x667 at scale 2, and a value given to
 * setMainScreenOverride wins until it is cleared. The fixture clears both variables and the
 * override after every case, so no setting reaches the next test.
 */
#include "platform/base/device.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace platform {
namespace {

TEST(DeviceTest, ParsesOsRelease) {
  // The text ends without a newline, so the last pair, EMPTY=, is still read. The VERSION_ID line
  // ends in CRLF and still yields "12", so a trailing carriage return is dropped.
  auto values = parseOsRelease(
      "# a comment\n"
      "NAME=\"Debian GNU/Linux\"\n"
      "VERSION_ID=\"12\"\r\n"
      "ID=debian\n"
      "\n"
      "SINGLE='it''s'\n"
      "ESCAPED=\"say \\\"hi\\\" \\\\ \\$\"\n"
      "UNCLOSED=\"oops\n"
      "=novalue\n"
      "NOEQUALS\n"
      "EMPTY=");
  EXPECT_EQ(values["NAME"], "Debian GNU/Linux");
  EXPECT_EQ(values["VERSION_ID"], "12");
  EXPECT_EQ(values["ID"], "debian");
  // Inside double quotes a backslash escapes the quote, another backslash or a dollar sign, and
  // the backslash itself is removed.
  EXPECT_EQ(values["ESCAPED"], "say \"hi\" \\ $");
  EXPECT_EQ(values["EMPTY"], "");
  EXPECT_FALSE(values.contains("SINGLE"));  // text after the closing quote
  EXPECT_FALSE(values.contains("UNCLOSED"));
  EXPECT_FALSE(values.contains("NOEQUALS"));
  // Five keys remain: NAME, VERSION_ID, ID, ESCAPED and EMPTY. The comment, the blank line,
  // "=novalue" with its empty key and the three rejected lines add none.
  EXPECT_EQ(values.size(), 5u);
}

TEST(DeviceTest, DescribesThisMachine) {
  // The model is the fixed text "Linux". The other queries depend on the host, so they are only
  // checked for being non-empty.
  EXPECT_EQ(deviceModel(), "Linux");
  ASSERT_TRUE(deviceMachine().has_value());
  EXPECT_FALSE(deviceMachine()->empty());
  EXPECT_FALSE(deviceName().empty());
  EXPECT_FALSE(systemName().empty());
  EXPECT_FALSE(systemVersion().empty());
}

class ScreenTest : public ::testing::Test {
 protected:
  // Runs after every case so a setting or an override made by one test never reaches the next.
  void TearDown() override {
    ::unsetenv("VELL_SCREEN_SIZE");
    ::unsetenv("VELL_SCREEN_SCALE");
    setMainScreenOverride(std::nullopt);
  }
};

TEST_F(ScreenTest, DefaultsWithoutSettings) {
  ::unsetenv("VELL_SCREEN_SIZE");
  ::unsetenv("VELL_SCREEN_SCALE");
  EXPECT_EQ(mainScreen(), (ScreenMetrics{375, 667, 2}));
}

TEST_F(ScreenTest, ReadsSettingsAndIgnoresBadOnes) {
  struct Case {
    const char* size;
    const char* scale;
    ScreenMetrics expected;
  };
  // A size is WIDTHxHEIGHT of positive numbers, and fractions are allowed. The row "414x896" with
  // "0.4" keeps the size but drops the scale, which shows that each setting falls back separately.
  const Case cases[] = {
      {"414x896", "3", {414, 896, 3}},
      {"320.5x480", "1.5", {320.5, 480, 1.5}},
      {"414x", "0", {375, 667, 2}},
      {"x896", "-1", {375, 667, 2}},
      {"414x896", "0.4", {414, 896, 2}},
      {"414 x 896", "2x", {375, 667, 2}},
      {"0x896", "11", {375, 667, 2}},
      {"414x896x2", "nan", {375, 667, 2}},
      {"100001x10", "inf", {375, 667, 2}},
  };
  for (const auto& c : cases) {
    ::setenv("VELL_SCREEN_SIZE", c.size, 1);
    ::setenv("VELL_SCREEN_SCALE", c.scale, 1);
    EXPECT_EQ(mainScreen(), c.expected) << c.size << " / " << c.scale;
  }
}

// The override beats the environment's scale of 3. Once it is cleared, the scale of 3 shows the
// environment is read again.
TEST_F(ScreenTest, OverrideWinsUntilCleared) {
  ::setenv("VELL_SCREEN_SCALE", "3", 1);
  setMainScreenOverride(ScreenMetrics{100, 200, 1});
  EXPECT_EQ(mainScreen(), (ScreenMetrics{100, 200, 1}));
  setMainScreenOverride(std::nullopt);
  EXPECT_EQ(mainScreen().scale, 3);
}

}  // namespace
}  // namespace platform
