/*
 * Tests the checks on VELL_ environment settings: invalidSettings lists one message per refused
 * value, each beginning with "NAME=value: ". Refused and empty values both act as if unset, so
 * typed getters fall back to their defaults or nullopt, and refuseInvalidSettings returns 64 when
 * any value is bad and 0 otherwise. ScopedEnvironment sets one variable for the length of its
 * scope.
 */
#include "platform/base/settings.h"

#include "platform/base/location.h"

#include <gtest/gtest.h>

#include "platform/base/tests/test_support.h"

namespace platform {
namespace {

using test_support::ScopedEnvironment;

TEST(Settings, EachKnownSettingAcceptsGoodValuesAndNamesBadOnes) {
  struct Case {
    const char* name;
    const char* value;
    bool refused;
  };
  // Numbers must be plain decimal in range, hosts a name, IPv4 address or bracketed IPv6 address
  // with an optional valid port and no path, and locations a latitude and longitude pair;
  // "-90,180" shows the bounds themselves are accepted. The main bundle must be an existing
  // folder, so "/" passes and /dev/null does not.
  const Case cases[] = {
      {"VELL_FIXED_TIME", "1700000000", false},
      {"VELL_FIXED_TIME", "-86400.5", false},
      {"VELL_FIXED_TIME", "abc", true},
      {"VELL_FIXED_TIME", "1e30", true},
      {"VELL_FIXED_TIME", "1e9", true},  // exponent forms are refused, whatever their size
      {"VELL_FIXED_TIME", "nan", true},
      {"VELL_FIXED_TIME", "300000000000", true},  // past the year 9999
      {"VELL_SCREEN_SIZE", "414x896", false},
      {"VELL_SCREEN_SIZE", "414 x 896", true},
      {"VELL_SCREEN_SIZE", "0x896", true},
      {"VELL_SCREEN_SCALE", "3", false},
      {"VELL_SCREEN_SCALE", "0", true},
      {"VELL_FORCE_OFFLINE", "1", false},
      {"VELL_FORCE_OFFLINE", "yes", true},
      {"VELL_CA_FILE", "/no/such/file.pem", true},
      {"VELL_ACCOUNTS_HOST", "127.0.0.1:8443", false},
      {"VELL_ACCOUNTS_HOST", "[::1]:8443", false},
      {"VELL_ACCOUNTS_HOST", "accounts.example.com", false},
      {"VELL_API_HOST", "evil.example.com/path?", true},
      {"VELL_API_HOST", "host:99999", true},
      {"VELL_API_HOST", "host:", true},
      {"VELL_NOTES_API_HOST", "localhost:8443", false},
      {"VELL_NOTES_API_HOST", "notes.example.com/notes/v1", true},
      {"VELL_SSO_SIGNAL_HOST", "localhost:8443", false},
      {"VELL_SSO_SIGNAL_HOST", "localhost:99999999999999999999", true},
      {"VELL_SCREEN_SCALE", "99999999999999999999", true},
      {"VELL_DEVICE_IDIOM", "pad", false},
      {"VELL_DEVICE_IDIOM", "tablet", true},
      {"VELL_INTERFACE_ORIENTATION", "landscape-left", false},
      {"VELL_INTERFACE_ORIENTATION", "sideways", true},
      {"VELL_STATUS_BAR_HIDDEN", "true", true},
      {"VELL_LOCATION", "48.8584,2.2945", false},
      {"VELL_LOCATION", "-90,180", false},
      {"VELL_LOCATION", "91,0", true},
      {"VELL_LOCATION", "48.8", true},
      {"VELL_LOCATION", "1e1,2", true},
      {"VELL_LOCATION", "48.8,2.2x", true},
      {"VELL_MAIN_BUNDLE", "/", false},
      {"VELL_MAIN_BUNDLE", "/no/such/Sendlet.appex", true},
      {"VELL_MAIN_BUNDLE", "/dev/null", true},
  };
  for (const auto& c : cases) {
    // Each iteration sets only its own variable, so a refused value must yield exactly one
    // message.
    ScopedEnvironment setting(c.name, std::string(c.value));
    auto messages = invalidSettings();
    if (c.refused) {
      ASSERT_EQ(messages.size(), 1u) << c.name << "=" << c.value;
      // The message starts with the exact name and value given, then ": " and the reason.
      EXPECT_TRUE(messages[0].starts_with(std::string(c.name) + "=" + c.value + ": ")) << messages[0];
    } else {
      EXPECT_TRUE(messages.empty()) << c.name << "=" << c.value << ": " << (messages.empty() ? "" : messages[0]);
    }
  }
}

TEST(Settings, TheDeviceLocationIsReadAsAPoint) {
  ScopedEnvironment location("VELL_LOCATION", std::string("52.52,-13.405"));
  EXPECT_EQ(locationSetting(), Location(52.52, -13.405));
  // The later variable with the same name wins while both are in scope; a value lacking a
  // longitude gives nullopt, not the earlier point.
  ScopedEnvironment bad("VELL_LOCATION", std::string("52.52"));
  EXPECT_EQ(locationSetting(), std::nullopt);
}

TEST(Settings, EmptyCountsAsNotSet) {
  // An empty value gives no message, reads as nullopt and lets the host fall back to its default.
  ScopedEnvironment time("VELL_FIXED_TIME", std::string());
  ScopedEnvironment host("VELL_API_HOST", std::string());
  EXPECT_TRUE(invalidSettings().empty());
  EXPECT_EQ(settingText("VELL_FIXED_TIME"), std::nullopt);
  EXPECT_EQ(hostSetting("VELL_API_HOST", "api.example.com"), "api.example.com");
}

TEST(Settings, ARefusedValueIsNotUsed) {
  // Each refused value is ignored by its getter, which answers as if the variable were not set.
  ScopedEnvironment time("VELL_FIXED_TIME", std::string("1e30"));
  ScopedEnvironment host("VELL_API_HOST", std::string("bad host"));
  ScopedEnvironment offline("VELL_FORCE_OFFLINE", std::string("yes"));
  EXPECT_EQ(fixedTimeSetting(), std::nullopt);
  EXPECT_EQ(hostSetting("VELL_API_HOST", "api.example.com"), "api.example.com");
  EXPECT_FALSE(flagSetting("VELL_FORCE_OFFLINE"));
}

TEST(Settings, AProgramRefusesToStartOnABadValue) {
  ScopedEnvironment time("VELL_FIXED_TIME", std::string("abc"));
  EXPECT_EQ(refuseInvalidSettings("vell-test"), 64);
  // Once the bad value is replaced the same check passes, and "0" yields a fixed time of 0.0, so
  // zero is a real value and does not count as unset.
  ScopedEnvironment good("VELL_FIXED_TIME", std::string("0"));
  EXPECT_EQ(refuseInvalidSettings("vell-test"), 0);
  EXPECT_EQ(fixedTimeSetting(), 0.0);
}

}  // namespace
}  // namespace platform
