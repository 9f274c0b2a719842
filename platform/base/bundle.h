// Bundles: a folder with an Info.plist, resources found by name and extension, and strings tables in
// `<lang>.lproj/<table>.strings`.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/property_list.h"
#include "platform/base/strings_table.h"

namespace platform {

// Info.plist keys.
inline constexpr const char* kBundleIdentifierKey = "CFBundleIdentifier";
inline constexpr const char* kBundleNameKey = "CFBundleName";
inline constexpr const char* kBundleDisplayNameKey = "CFBundleDisplayName";
inline constexpr const char* kBundleVersionKey = "CFBundleVersion";
inline constexpr const char* kBundleShortVersionStringKey = "CFBundleShortVersionString";

// The languages the user prefers, most preferred first: the list in VELL_LANGUAGE (separated by ':'
// or ','), else the language of LANG ("de_DE.UTF-8" gives "de_DE"), else English ("en", also for
// the C and POSIX locales). Never empty.
std::vector<std::string> preferredLanguages();

class Bundle {
 public:
  // The running program's bundle: the folder in VELL_MAIN_BUNDLE, else the folder holding the
  // executable. The same object while that folder stays the same.
  static std::shared_ptr<Bundle> mainBundle();
  // The bundle in `folder`, or nullptr when it is not a folder. Its Info.plist (XML or binary) is
  // read now; a missing or unreadable one leaves the info dictionary empty (and is logged).
  static std::shared_ptr<Bundle> bundleAtPath(const std::filesystem::path& folder);
  // The running program's executable file.
  static std::filesystem::path executablePath();

  const std::filesystem::path& bundlePath() const { return path_; }

  const PropertyList::Dictionary& infoDictionary() const { return info_; }
  const PropertyList* objectForInfoDictionaryKey(std::string_view key) const;
  // The string under `key`, nothing when absent or not a string.
  std::optional<std::string> infoString(std::string_view key) const;
  std::optional<std::string> bundleIdentifier() const { return infoString(kBundleIdentifierKey); }
  // CFBundleDisplayName, else CFBundleName.
  std::optional<std::string> displayName() const;
  std::optional<std::string> version() const { return infoString(kBundleVersionKey); }
  std::optional<std::string> shortVersionString() const { return infoString(kBundleShortVersionStringKey); }

  // The file or folder `name.extension` (just `name` when the extension is empty) in `subdirectory`
  // of the bundle, else in `<lang>.lproj/<subdirectory>` for each of preferredLocalizations().
  std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view extension,
                                                       std::string_view subdirectory = {}) const;

  // The localizations the bundle has (its `<lang>.lproj` folder names, found when it was made), sorted.
  const std::vector<std::string>& localizations() const { return localizations_; }
  // The bundle's localizations that match the preferred languages ("de_DE" also matches "de-DE" and
  // "de"), then "en" and "Base" when the bundle has them: the order in which strings are searched.
  std::vector<std::string> preferredLocalizations() const;

  // The text of `key` in strings table `table` ("Localizable" when empty), searched in
  // preferredLocalizations() order; else `defaultValue` when not empty; else the key itself.
  std::string localizedString(std::string_view key, std::string_view defaultValue = {},
                              std::string_view table = {}) const;

 private:
  Bundle(std::filesystem::path path, PropertyList::Dictionary info);
  // The parsed table, loaded once; nullptr when the file is missing or unreadable.
  const StringsTable* stringsTable(const std::string& localization, const std::string& table) const;

  std::filesystem::path path_;
  PropertyList::Dictionary info_;
  std::vector<std::string> localizations_;
  mutable std::mutex mutex_;
  mutable std::map<std::pair<std::string, std::string>, std::optional<StringsTable>> tables_;
};

}  // namespace platform
