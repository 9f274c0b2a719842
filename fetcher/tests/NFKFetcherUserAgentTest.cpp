/*
 * Checks the user-agent helpers. Raw strings are cleaned into user-agent tokens. An application
 * identifier and a standard user-agent string are built from an Info.plist that the test writes
 * into a temporary folder. Localhost host names are recognised. Each test stands alone, and the
 * bundle test removes its folder at the end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "fetcher/NFKSessionFetcher.h"
#include "platform/base/bundle.h"

namespace {

TEST(NFKFetcherUserAgentTest, CleanedStrings) {
  struct Case {
    std::optional<std::string> input;
    std::string expected;
  };
  std::vector<Case> cases = {
      {std::nullopt, ""},
      {"Vell Notes", "Vell_Notes"},
      {"a,b", "a_b"},
      {"(x)<y>[z]{w}@;:\\\"/?=", "xyzw"},
      {"tab\there\nline", "tabhereline"},
  };
  // The cases give the cleaning rule: an absent input yields an empty string, blanks and commas
  // become underscores, and brackets, separators, tabs and newlines are dropped.
  for (const auto& c : cases) EXPECT_EQ(NFKFetcherCleanedUserAgentString(c.input), c.expected);
}

TEST(NFKFetcherUserAgentTest, ApplicationIdentifierAndStandardString) {
  // The process id in the folder name keeps concurrent test processes from sharing the same
  // Info.plist.
  auto folder = std::filesystem::temp_directory_path() / ("vell-ua-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "Info.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.zantor.vell.test-ua</string>
<key>NFKUserAgentID</key><string>Vell Share (beta)</string>
<key>CFBundleShortVersionString</key><string>2.1 rc</string>
<key>CFBundleVersion</key><string>77</string>
</dict></plist>)";
  auto bundle = platform::Bundle::bundleAtPath(folder);
  ASSERT_TRUE(bundle);
  // The identifier uses the user-agent ID key rather than the bundle identifier. It is the cleaned
  // ID, a slash, and the cleaned short version string; the build number does not appear.
  EXPECT_EQ(NFKFetcherApplicationIdentifier(bundle), "Vell_Share_beta/2.1_rc");

  std::string system = NFKFetcherSystemVersionString();
  EXPECT_NE(system.find(" hw/"), std::string::npos);
  // The standard string is the application identifier, one space, and then the system version
  // string, which contains " hw/".
  EXPECT_EQ(NFKFetcherStandardUserAgentString(bundle), "Vell_Share_beta/2.1_rc " + system);
  std::filesystem::remove_all(folder);
}

TEST(NFKFetcherUserAgentTest, LocalhostNames) {
  EXPECT_TRUE(IsLocalhost("LocalHost"));
  EXPECT_TRUE(IsLocalhost("127.0.0.1"));
  EXPECT_TRUE(IsLocalhost("::1"));
  // Matching is case-insensitive but exact, so a name that only starts with localhost is rejected,
  // and an absent host is false.
  EXPECT_FALSE(IsLocalhost("localhost.example"));
  EXPECT_FALSE(IsLocalhost(std::nullopt));
}

}  // namespace
