/*
 * Checks SSOConfiguration and SSOResources against a main bundle that each test writes into a
 * temporary folder and names through VELL_MAIN_BUNDLE, with VELL_LANGUAGE listing the preferred
 * languages. Configuration defaults come from the bundle's Info.plist, its localised strings and
 * the client ID. Resources look up texts in an SSOAuth.bundle inside the main bundle when one
 * exists, otherwise in the main bundle, and fall back to the key name.
 */
#include "SSOAuth/SSOConfiguration.h"

#include <gtest/gtest.h>

#include "SSOAuth/SSOResources.h"
#include "platform/base/file_io.h"
#include "platform/base/tests/test_support.h"

namespace {

using platform::test_support::ScopedEnvironment;
using platform::test_support::TempFolder;

// Creates the parent folders first. A failed atomic write marks the test failed and returns from
// this helper.
void writeText(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  ASSERT_TRUE(platform::writeFileAtomically(file, platform::Bytes(text.begin(), text.end())));
}

// Every plist carries the same bundle identifier, so each bundle reports the application
// identifier checked below.
std::string infoPlist(const std::string& entries) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>CFBundleIdentifier</key><string>com.zantor.vell.Sendlet</string>" +
         entries + "</dict></plist>";
}

// A main bundle of the test's own, in a folder whose name the test chooses.
class SSOConfigurationTest : public ::testing::Test {
 protected:
  // The folder name decides the bundle kind: the tests expect an .appex folder to count as an app
  // extension and an .app folder not to.
  std::filesystem::path makeBundle(const std::string& name, const std::string& entries) {
    auto folder = folder_ / name;
    writeText(folder / "Info.plist", infoPlist(entries));
    return folder;
  }

  TempFolder folder_;
  // German then English for the whole fixture, so the expected language code is de, the first of
  // the list.
  ScopedEnvironment language_{"VELL_LANGUAGE", std::string("de:en")};
};

TEST_F(SSOConfigurationTest, DefaultsComeFromTheMainBundleAndTheClientID) {
  auto bundle = makeBundle("Sendlet.appex", "<key>CFBundleDisplayName</key><string>Sendlet</string>");
  // The display name localised in de.lproj wins over the plist's, so the short name is the German
  // one.
  writeText(bundle / "de.lproj" / "InfoPlist.strings", "\"CFBundleDisplayName\" = \"Senden\";");
  ScopedEnvironment main("VELL_MAIN_BUNDLE", bundle.string());

  SSOConfiguration configuration("123-abc.apps.zantorusercontent.com");
  EXPECT_EQ(configuration.clientID(), "123-abc.apps.zantorusercontent.com");
  EXPECT_EQ(configuration.applicationIdentifier(), "com.zantor.vell.Sendlet");
  EXPECT_EQ(configuration.shortAppName(), "Senden");
  EXPECT_TRUE(configuration.isAppExtension());
  // The scheme is a fixed prefix plus the client ID up to its first dot, here 123-abc; the
  // callback appends :/authCallback.
  EXPECT_EQ(configuration.applicationScheme(), "com.zantor.sso.123-abc");
  EXPECT_EQ(configuration.callbackURLString(), "com.zantor.sso.123-abc:/authCallback");
  EXPECT_EQ(configuration.languageCode(), "de");
  // With no settings, the minimum age is 4 and every optional feature is off.
  EXPECT_EQ(configuration.minimumAge(), 4);
  EXPECT_FALSE(configuration.requiresSignIn());
  EXPECT_FALSE(configuration.clientSecret());
  EXPECT_FALSE(configuration.fetcherService());
  EXPECT_FALSE(configuration.enableMDM() || configuration.enableSafariVC() || configuration.enableFastSetup());

  // A secret passed to the constructor is not kept: clientSecret stays empty.
  SSOConfiguration withSecret("x.y", std::string("ignored"));
  EXPECT_FALSE(withSecret.clientSecret());
}

TEST_F(SSOConfigurationTest, AnApplicationWithoutDisplayNameHasNoShortName) {
  ScopedEnvironment main("VELL_MAIN_BUNDLE", makeBundle("VellMainApp.app", "").string());
  SSOConfiguration configuration("client");
  EXPECT_FALSE(configuration.isAppExtension());
  EXPECT_FALSE(configuration.shortAppName());
}

TEST_F(SSOConfigurationTest, TheSchemeTakesTheClientIDUpToItsFirstDot) {
  ScopedEnvironment main("VELL_MAIN_BUNDLE", makeBundle("App.app", "").string());
  EXPECT_EQ(SSOConfiguration("nodots").applicationScheme(), "com.zantor.sso.nodots");
  // A leading dot leaves an empty part, so the scheme is the bare prefix ending in a dot.
  EXPECT_EQ(SSOConfiguration(".leading").applicationScheme(), "com.zantor.sso.");
  EXPECT_EQ(SSOConfiguration("a.b.c").applicationScheme(), "com.zantor.sso.a");
}

TEST_F(SSOConfigurationTest, TheLibraryClientFollowsTheStagingSwitchAndItsSettings) {
  ScopedEnvironment main("VELL_MAIN_BUNDLE", makeBundle("App.app", "").string());
  // The production setting is cleared so the built-in secret answers, while the staging setting is
  // set to show that it wins once staging is on.
  ScopedEnvironment production(kSSOLibraryClientSecretSetting, std::nullopt);
  ScopedEnvironment staging(kSSOStagingClientSecretSetting, std::string("staging-from-setting"));
  SSOConfiguration configuration("client");
  EXPECT_EQ(configuration.libraryClientID(), "208159360714.apps.zantorusercontent.com");
  EXPECT_EQ(configuration.libraryClientSecret(), "pR7tVb2cYq9eHs4uZd8wNf3_");
  // Switching to staging changes the library client ID and where its secret comes from.
  configuration.setUseDrevikTestStaging(true);
  EXPECT_EQ(configuration.libraryClientID(), "470265513042.apps.zantorusercontent.com");
  EXPECT_EQ(configuration.libraryClientSecret(), "staging-from-setting");
}

TEST_F(SSOConfigurationTest, TextsComeFromTheResourceBundleWithTheKeyAsFallback) {
  auto bundle = makeBundle("App.app", "");
  writeText(bundle / "SSOAuth.bundle" / "Info.plist", infoPlist(""));
  writeText(bundle / "SSOAuth.bundle" / "en.lproj" / "SSOAuth.strings",
            "\"SSOAuthErrorUnexpectedResponse\" = \"The server answered unexpectedly.\";");
  ScopedEnvironment main("VELL_MAIN_BUNDLE", bundle.string());
  SSOResources resources;
  EXPECT_EQ(resources.fullBundleName(), "SSOAuth.bundle");
  EXPECT_EQ(resources.stringForID(SSOStringIDErrorUnexpectedResponse), "The server answered unexpectedly.");
  // A key with no entry in the strings file answers with the key itself.
  EXPECT_EQ(resources.stringForID(SSOStringIDErrorKeychain), "SSOAuthErrorKeychain");
  // String IDs index a fixed table of keys from 0 to 54; 55 lies past the end and answers an empty
  // text.
  EXPECT_EQ(resources.stringForID(0), "SSOAuthButtonRemove");
  EXPECT_EQ(resources.stringForID(54), "SSOAuthButtonGoIncognito");
  EXPECT_EQ(resources.stringForID(55), "");
}

TEST_F(SSOConfigurationTest, WithoutAResourceBundleTextsComeFromTheMainBundle) {
  auto bundle = makeBundle("App.app", "");
  writeText(bundle / "en.lproj" / "SSOAuth.strings", "\"SSOAuthErrorKeychain\" = \"Keychain trouble.\";");
  ScopedEnvironment main("VELL_MAIN_BUNDLE", bundle.string());
  SSOResources resources;
  // With no SSOAuth.bundle folder there is no bundle name, and lookups fall to the main bundle's
  // SSOAuth.strings.
  EXPECT_FALSE(resources.fullBundleName());
  EXPECT_EQ(resources.stringForID(SSOStringIDErrorKeychain), "Keychain trouble.");
  EXPECT_EQ(resources.stringForID(SSOStringIDErrorUnexpectedResponse), "SSOAuthErrorUnexpectedResponse");
}

}  // namespace
