/*
 * Checks Bundle against a bundle folder that each fixture writes into a temporary folder. The
 * folder holds an Info.plist in XML or binary form, a model folder, a nested bundle, and strings
 * tables in several languages. Tests read the info dictionary, resolve resources and nested
 * bundles, and pick localized strings from the VELL_LANGUAGE and LANG variables. ScopedEnvironment
 * sets these per case. The last tests cover damaged files, preferredLanguages parsing, and how the
 * main bundle is chosen.
 */
#include "platform/base/bundle.h"

#include <gtest/gtest.h>

#include "platform/base/file_io.h"
#include "platform/base/tests/test_support.h"

namespace platform {
namespace {

using test_support::ScopedEnvironment;
using test_support::TempFolder;

// Parent folders are created first because the paths go into lproj and nested-bundle subfolders. A
// failing ASSERT here leaves only this helper, not the calling test.
void write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(writeFileAtomically(path, bytesFromString(text)));
}

// Written whole to Info.plist and compared whole with infoDictionary. Count is an integer so that
// the string accessors can be checked to refuse it.
PropertyList::Dictionary info() {
  return {
      {"CFBundleIdentifier", PropertyList("com.zantor.Vell.Sendlet")},
      {"CFBundleName", PropertyList("Sendlet")},
      {"CFBundleDisplayName", PropertyList("Vell")},
      {"CFBundleVersion", PropertyList("1234")},
      {"CFBundleShortVersionString", PropertyList("5.6")},
      {"NFKUserAgentID", PropertyList("vell-share")},
      {"Count", PropertyList(3)},
  };
}

// A bundle like the share extension's: Info.plist, a model folder, a nested bundle and strings
// tables in English, German and Base.
class BundleFixture : public ::testing::Test {
 protected:
  // Fixed layout the lookups depend on. SENDLET_CANCEL and EMPTY exist only in English, EMPTY's
  // value is the empty string, ONLY_BASE exists only in Base, Other.strings is a second table,
  // Note.txt exists only under de.lproj, and the nested bundle has no Info.plist.
  void build(PropertyListFormat format) {
    root_ = folder_ / "Sendlet.appex";
    auto plist = writePropertyList(PropertyList(info()), format);
    ASSERT_TRUE(plist);
    std::filesystem::create_directories(root_ / "VellModel.momd");
    ASSERT_TRUE(writeFileAtomically(root_ / "Info.plist", *plist));
    write(root_ / "en.lproj/Localizable.strings",
          "\"SENDLET_POST\" = \"Post\";\n\"SENDLET_CANCEL\" = \"Cancel\";\n\"EMPTY\" = \"\";");
    write(root_ / "de.lproj/Localizable.strings", "\"SENDLET_POST\" = \"Senden\";");
    write(root_ / "Base.lproj/Localizable.strings", "\"ONLY_BASE\" = \"from Base\";");
    write(root_ / "en.lproj/Other.strings", "\"SENDLET_POST\" = \"Post (other)\";");
    write(root_ / "de.lproj/Note.txt", "Hallo");
    write(root_ / "SSOAuth.bundle/en.lproj/SSOAuth.strings", "\"SIGN_IN\" = \"Sign in\";");
  }

  TempFolder folder_;
  std::filesystem::path root_;
};

class BundleTest : public BundleFixture, public ::testing::WithParamInterface<PropertyListFormat> {
 protected:
  // Building in SetUp from the parameter runs every BundleTest once with an XML Info.plist and
  // once with a binary one.
  void SetUp() override { build(GetParam()); }
};

TEST_P(BundleTest, ReadsInfoPlist) {
  auto bundle = Bundle::bundleAtPath(root_);
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->bundlePath(), root_);
  EXPECT_EQ(bundle->infoDictionary(), info());
  EXPECT_EQ(bundle->bundleIdentifier(), "com.zantor.Vell.Sendlet");
  EXPECT_EQ(bundle->displayName(), "Vell");
  EXPECT_EQ(bundle->version(), "1234");
  EXPECT_EQ(bundle->shortVersionString(), "5.6");
  EXPECT_EQ(bundle->infoString("NFKUserAgentID"), "vell-share");
  // infoString yields only string values. objectForInfoDictionaryKey returns the stored value of
  // any type, or null for an absent key.
  EXPECT_EQ(bundle->infoString("Count"), std::nullopt);  // not a string
  ASSERT_NE(bundle->objectForInfoDictionaryKey("Count"), nullptr);
  EXPECT_EQ(bundle->objectForInfoDictionaryKey("Count")->asInteger(), 3);
  EXPECT_EQ(bundle->objectForInfoDictionaryKey("Missing"), nullptr);
}

TEST_P(BundleTest, FindsResourcesAndNestedBundles) {
  ScopedEnvironment language("VELL_LANGUAGE", "de");
  auto bundle = Bundle::bundleAtPath(root_);
  // The extension may be given with or without a leading dot, or left empty with the name carrying
  // it. With VELL_LANGUAGE=de, Note.txt is found in de.lproj. The name ".." yields nullopt.
  EXPECT_EQ(bundle->pathForResource("VellModel", "momd"), root_ / "VellModel.momd");
  EXPECT_EQ(bundle->pathForResource("VellModel.momd", ""), root_ / "VellModel.momd");
  EXPECT_EQ(bundle->pathForResource("Note", ".txt"), root_ / "de.lproj/Note.txt");
  EXPECT_EQ(bundle->pathForResource("Missing", "png"), std::nullopt);
  EXPECT_EQ(bundle->pathForResource("..", ""), std::nullopt);

  auto nestedPath = bundle->pathForResource("SSOAuth", "bundle");
  ASSERT_TRUE(nestedPath);
  auto nested = Bundle::bundleAtPath(*nestedPath);
  ASSERT_TRUE(nested);
  // A folder without Info.plist still opens as a bundle with an empty dictionary, and its own
  // table is found by table name.
  EXPECT_TRUE(nested->infoDictionary().empty());  // no Info.plist
  EXPECT_EQ(nested->localizedString("SIGN_IN", "", "SSOAuth"), "Sign in");
}

// The name generator gives the instances readable suffixes instead of index numbers.
INSTANTIATE_TEST_SUITE_P(Formats, BundleTest, ::testing::Values(PropertyListFormat::Xml, PropertyListFormat::Binary),
                         [](const auto& info) { return info.param == PropertyListFormat::Binary ? "Binary" : "Xml"; });

class BundleStringsTest : public BundleFixture {
 protected:
  void SetUp() override { build(PropertyListFormat::Xml); }
};

struct Lookup {
  // std::nullopt marks a variable as absent for the case, as distinct from set to an empty string.
  std::optional<std::string> language;  // VELL_LANGUAGE
  std::optional<std::string> lang;      // LANG
  std::string key, defaultValue, table, expected;
};

TEST_F(BundleStringsTest, LooksUpByPreferredLanguageThenDefaultThenKey) {
  // Rows trace the fallback order. "de-AT" falls back to de, and "fr:de" skips fr, which has no
  // folder. A key missing in German comes from English before the default value, and ONLY_BASE
  // comes from Base. An empty found value beats the default. An unknown key gives the default, or
  // the key itself when the default is empty. A missing table, or a table name containing "..",
  // gives the default.
  const Lookup lookups[] = {
      {"de", std::nullopt, "SENDLET_POST", "Post", "", "Senden"},
      {std::nullopt, "de_DE.UTF-8", "SENDLET_POST", "Post", "", "Senden"},
      {"de-AT", std::nullopt, "SENDLET_POST", "Post", "", "Senden"},
      {"fr:de", std::nullopt, "SENDLET_POST", "Post", "", "Senden"},
      {"de", std::nullopt, "SENDLET_CANCEL", "Abbrechen", "", "Cancel"},  // missing in German: English
      {"de", std::nullopt, "ONLY_BASE", "", "", "from Base"},
      {"fr", std::nullopt, "SENDLET_POST", "", "", "Post"},
      {std::nullopt, "C", "SENDLET_POST", "", "", "Post"},
      {std::nullopt, std::nullopt, "SENDLET_POST", "", "Other", "Post (other)"},
      {std::nullopt, std::nullopt, "EMPTY", "fallback", "", ""},  // found, even if empty
      {std::nullopt, std::nullopt, "UNKNOWN", "Built-in English", "", "Built-in English"},
      {std::nullopt, std::nullopt, "UNKNOWN", "", "", "UNKNOWN"},
      {std::nullopt, std::nullopt, "SENDLET_POST", "", "NoSuchTable", "SENDLET_POST"},
      {std::nullopt, std::nullopt, "SENDLET_POST", "x", "../en.lproj/Localizable", "x"},
  };
  for (const auto& lookup : lookups) {
    ScopedEnvironment language("VELL_LANGUAGE", lookup.language);
    ScopedEnvironment lang("LANG", lookup.lang);
    // A bundle is built for each row after both variables are set, so each row's lookup runs under
    // that row's settings.
    auto bundle = Bundle::bundleAtPath(root_);
    EXPECT_EQ(bundle->localizedString(lookup.key, lookup.defaultValue, lookup.table), lookup.expected)
        << lookup.key << " with VELL_LANGUAGE=" << lookup.language.value_or("-") << " LANG=" << lookup.lang.value_or("-");
  }
}

// VELL_LANGUAGE, split at ':' or ',', wins over LANG. LANG loses its encoding after '.' and its
// modifier after '@'. "C", "POSIX", empty or unset give "en". An empty VELL_LANGUAGE, or one
// holding only separators, falls through to LANG.
TEST(PreferredLanguagesTest, ComeFromTheSettingThenLangAndAreNeverEmpty) {
  struct Case {
    std::optional<std::string> language, lang;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"fr:de", "de_DE.UTF-8", {"fr", "de"}},
      {"fr,de", std::nullopt, {"fr", "de"}},
      {std::nullopt, "de_DE.UTF-8", {"de_DE"}},
      {std::nullopt, "sr_RS@latin", {"sr_RS"}},
      {std::nullopt, "C", {"en"}},
      {std::nullopt, "C.UTF-8", {"en"}},
      {std::nullopt, "POSIX", {"en"}},
      {std::nullopt, "", {"en"}},
      {std::nullopt, std::nullopt, {"en"}},
      {"", "de_DE.UTF-8", {"de_DE"}},
      {":,", "C.UTF-8", {"en"}},
  };
  for (const auto& c : cases) {
    ScopedEnvironment language("VELL_LANGUAGE", c.language);
    ScopedEnvironment lang("LANG", c.lang);
    EXPECT_EQ(preferredLanguages(), c.expected)
        << "VELL_LANGUAGE=" << c.language.value_or("-") << " LANG=" << c.lang.value_or("-");
  }
}

TEST_F(BundleStringsTest, DamagedTablesAndInfoAreIgnored) {
  // The table is cut off after '=' and the plist is unterminated. Neither makes bundleAtPath fail:
  // the info becomes empty and the lookup falls back to the default. Only a missing folder gives
  // null.
  write(root_ / "en.lproj/Localizable.strings", "\"SENDLET_POST\" = ");
  write(root_ / "Info.plist", "<plist><dict><key>oops");
  ScopedEnvironment language("VELL_LANGUAGE", std::nullopt);
  ScopedEnvironment lang("LANG", std::nullopt);
  auto bundle = Bundle::bundleAtPath(root_);
  ASSERT_TRUE(bundle);
  EXPECT_TRUE(bundle->infoDictionary().empty());
  EXPECT_EQ(bundle->localizedString("SENDLET_POST", "Post"), "Post");
  EXPECT_EQ(Bundle::bundleAtPath(root_ / "missing"), nullptr);
}

TEST_F(BundleStringsTest, MainBundleIsTheConfiguredFolderElseTheExecutablesFolder) {
  {
    // While set, the main bundle is that folder, and repeated calls return the same object.
    ScopedEnvironment main("VELL_MAIN_BUNDLE", root_.string());
    EXPECT_EQ(Bundle::mainBundle()->bundlePath(), root_);
    EXPECT_EQ(Bundle::mainBundle()->displayName(), "Vell");
    EXPECT_EQ(Bundle::mainBundle(), Bundle::mainBundle());
  }
  ScopedEnvironment main("VELL_MAIN_BUNDLE", std::nullopt);
  // After the variable is unset the path changes to the test executable's folder, so the main
  // bundle follows the current setting.
  EXPECT_EQ(Bundle::mainBundle()->bundlePath(), Bundle::executablePath().parent_path());
  EXPECT_EQ(Bundle::executablePath().filename(), "platform_base_tests");
}

}  // namespace
}  // namespace platform
