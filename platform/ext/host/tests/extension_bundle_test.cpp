/*
 * Tests loadExtensionBundle and checkMainBundleSetting against bundle folders built inside a
 * temporary folder. Each test writes an Info.plist from host_test::extensionInfo, sometimes
 * changed, then checks either the parsed description or the error's domain, code and message. A
 * missing folder is kExtensionHostBundleMissing, while a missing or unparsable info file is
 * kExtensionHostInfoMissing. An absent or wrongly typed key is kExtensionHostKeyMissing, and its
 * message must name that key.
 */
#include "platform/ext/host/extension_bundle.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/base/tests/test_support.h"
#include "platform/ext/host/tests/host_test_support.h"

namespace platform {
namespace {

using host_test::extensionInfo;
using host_test::writeInfo;
using test_support::TempFolder;

// Every field checked here comes from the default dictionary that extensionInfo builds; the
// argument sets only the principal class, and the bundle's path must be the folder passed in.
TEST(ExtensionBundle, ReadsTheDescription) {
  TempFolder folder;
  writeInfo(folder / "Test.appex", extensionInfo("TestController"));
  auto description = loadExtensionBundle(folder / "Test.appex");
  ASSERT_TRUE(description.ok()) << description.error().description();
  EXPECT_EQ(description->bundleIdentifier, "com.zantor.Vell.Test");
  EXPECT_EQ(description->displayName, "Test Extension");
  EXPECT_EQ(description->shortVersion, "2.5");
  EXPECT_EQ(description->buildVersion, "250");
  EXPECT_EQ(description->extensionPointIdentifier, "com.zantor.vell.test");
  EXPECT_EQ(description->principalClass, "TestController");
  // at() throws if MaxImages is absent, so a lost attribute fails the test instead of reading a
  // default.
  EXPECT_EQ(description->attributes.at("MaxImages").asInteger(), 4);
  EXPECT_EQ(description->bundle->bundlePath(), folder / "Test.appex");
}

// With CFBundleDisplayName removed, the loader falls back to CFBundleName. The "no names" case
// below removes the display name without adding a bundle name, so it fails and names
// CFBundleDisplayName.
TEST(ExtensionBundle, DisplayNameFallsBackToTheBundleName) {
  TempFolder folder;
  auto info = extensionInfo("C");
  info.erase("CFBundleDisplayName");
  info["CFBundleName"] = PropertyList("Plain Name");
  writeInfo(folder / "B.appex", info);
  auto description = loadExtensionBundle(folder / "B.appex");
  ASSERT_TRUE(description.ok());
  EXPECT_EQ(description->displayName, "Plain Name");
}

// One table row: a label for failure messages, an edit applied to a fresh default dictionary, and
// the key the error text must contain.
struct BrokenInfoCase {
  const char* what;
  std::function<void(PropertyList::Dictionary&)> change;
  const char* named;  // what the message names
};

TEST(ExtensionBundle, MissingOrMalformedKeysAreNamed) {
  // Reaches the nested NSExtension dictionary by dereferencing asDictionary(), so only cases that
  // leave NSExtension a dictionary may use it.
  auto extension = [](PropertyList::Dictionary& info) -> PropertyList::Dictionary& {
    return *info["NSExtension"].asDictionary();
  };
  // Each case breaks exactly one thing. An empty build version counts as missing, and a wrongly
  // typed value (a number for text, text or an array for a dictionary) gets the same
  // kExtensionHostKeyMissing code as an absent key.
  const BrokenInfoCase cases[] = {
      {"no identifier", [](auto& info) { info.erase("CFBundleIdentifier"); }, "CFBundleIdentifier"},
      {"identifier not text", [](auto& info) { info["CFBundleIdentifier"] = PropertyList(12); }, "CFBundleIdentifier"},
      {"no names", [](auto& info) { info.erase("CFBundleDisplayName"); }, "CFBundleDisplayName"},
      {"no short version", [](auto& info) { info.erase("CFBundleShortVersionString"); }, "CFBundleShortVersionString"},
      {"empty build version", [](auto& info) { info["CFBundleVersion"] = PropertyList(""); }, "CFBundleVersion"},
      {"no extension", [](auto& info) { info.erase("NSExtension"); }, "NSExtension"},
      {"extension not a dictionary", [](auto& info) { info["NSExtension"] = PropertyList("x"); }, "NSExtension"},
      {"no principal", [&](auto& info) { extension(info).erase("NSExtensionPrincipalClass"); },
       "NSExtensionPrincipalClass"},
      {"no extension point", [&](auto& info) { extension(info).erase("NSExtensionPointIdentifier"); },
       "NSExtensionPointIdentifier"},
      {"attributes not a dictionary",
       [&](auto& info) { extension(info)["NSExtensionAttributes"] = PropertyList(PropertyList::Array{}); },
       "NSExtensionAttributes"},
  };
  // Each case gets its own temporary folder, so a bundle left by one case cannot satisfy the next.
  for (const auto& c : cases) {
    TempFolder folder;
    auto info = extensionInfo("C");
    c.change(info);
    writeInfo(folder / "X.appex", info);
    auto description = loadExtensionBundle(folder / "X.appex");
    ASSERT_FALSE(description.ok()) << c.what;
    EXPECT_TRUE(description.error().is(kExtensionHostErrorDomain, kExtensionHostKeyMissing)) << c.what;
    // find checks only that the key appears somewhere, so the surrounding wording of the message
    // may change.
    EXPECT_NE(description.error().localizedDescription().find(c.named), std::string::npos)
        << c.what << ": " << description.error().localizedDescription();
  }
}

// A folder that does not exist is BundleMissing. A folder with no Info.plist, and one whose
// Info.plist holds only the text "<plist", both give InfoMissing, so an unparsable file is treated
// like an absent one.
TEST(ExtensionBundle, MissingFolderOrInfoFile) {
  TempFolder folder;
  auto missing = loadExtensionBundle(folder / "Nowhere.appex");
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().is(kExtensionHostErrorDomain, kExtensionHostBundleMissing));

  std::filesystem::create_directories(folder / "Empty.appex");
  auto noInfo = loadExtensionBundle(folder / "Empty.appex");
  ASSERT_FALSE(noInfo.ok());
  EXPECT_TRUE(noInfo.error().is(kExtensionHostErrorDomain, kExtensionHostInfoMissing));

  std::filesystem::create_directories(folder / "Garbage.appex");
  ASSERT_TRUE(writeFileAtomically(folder / "Garbage.appex" / "Info.plist", Bytes{'<', 'p', 'l', 'i', 's', 't'}).ok());
  auto garbage = loadExtensionBundle(folder / "Garbage.appex");
  ASSERT_FALSE(garbage.ok());
  EXPECT_TRUE(garbage.error().is(kExtensionHostErrorDomain, kExtensionHostInfoMissing));
}

// The setting that names the program's bundle must name an extension's; unset, the program's own
// folder is the bundle and the host tells a broken one.
TEST(ExtensionBundle, TheMainBundleSettingMustNameAnExtensionBundle) {
  TempFolder folder;
  writeInfo(folder / "Good.appex", extensionInfo("C"));
  std::filesystem::create_directories(folder / "Empty.appex");
  {
    // Each ScopedEnvironment restores the variable when its scope ends, so the three checks see
    // unset, the valid Good.appex, then Empty.appex, which has no info file.
    test_support::ScopedEnvironment unset("VELL_MAIN_BUNDLE", std::nullopt);
    EXPECT_TRUE(checkMainBundleSetting().ok());
  }
  {
    test_support::ScopedEnvironment good("VELL_MAIN_BUNDLE", (folder / "Good.appex").string());
    EXPECT_TRUE(checkMainBundleSetting().ok());
  }
  test_support::ScopedEnvironment empty("VELL_MAIN_BUNDLE", (folder / "Empty.appex").string());
  auto checked = checkMainBundleSetting();
  ASSERT_FALSE(checked.ok());
  EXPECT_TRUE(checked.error().is(kExtensionHostErrorDomain, kExtensionHostInfoMissing));
  // The message starts with NAME=value and then the bundle loader's own text, so the reader sees
  // which setting points at the broken bundle.
  EXPECT_TRUE(checked.error().localizedDescription().starts_with("VELL_MAIN_BUNDLE=" + (folder / "Empty.appex").string() +
                                                                  ": The bundle "))
      << checked.error().localizedDescription();
}

}  // namespace
}  // namespace platform
