/*
 * Implements bundles. bundleAtPath reads the Info.plist once, and the constructor lists the
 * `.lproj` folders once. Strings tables load lazily on first lookup and are cached per
 * localization and table under mutex_, and a missing table is cached too. pathForResource and
 * localizedString both search in the order from preferredLocalizations(), which combines
 * preferredLanguages(), their languageForms and the localizations the bundle has. mainBundle keeps
 * one bundle and rebuilds it when the configured folder changes.
 */
#include "platform/base/bundle.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/base/file_io.h"
#include "platform/base/settings.h"

namespace platform {
namespace {

constexpr const char* kDefaultTable = "Localizable";
constexpr const char* kLocalizationFolderExtension = ".lproj";

// Empty parts are dropped. "de:,en" gives {"de", "en"}, and an empty text gives an empty list.
std::vector<std::string> split(std::string_view text, std::string_view separators) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(separators, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// "de_DE" → "de_DE", "de-DE", "de": the forms a localization folder may use.
std::vector<std::string> languageForms(const std::string& language) {
  std::vector<std::string> forms{language};
  std::string dashed = language;
  for (char& c : dashed)
    if (c == '_') c = '-';
  if (dashed != language) forms.push_back(dashed);
  // The check cut > 0 keeps "_x" from adding an empty form. "pt" yields only {"pt"}.
  if (std::size_t cut = language.find_first_of("_-"); cut != std::string::npos && cut > 0)
    forms.push_back(language.substr(0, cut));
  return forms;
}

// A '/' is not rejected here, so localizedString checks for it separately.
bool isSafeName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string_view::npos;
}

}  // namespace

std::vector<std::string> preferredLanguages() {
  if (auto list = settingText("VELL_LANGUAGE")) {
    auto languages = split(*list, ":,");
    // A value that splits into nothing, such as ":", falls through to LANG.
    if (!languages.empty()) return languages;
  }
  if (auto lang = settingText("LANG")) {
    // "de_DE.UTF-8" gives "de_DE". "C.UTF-8" gives "C", which falls through to English.
    std::string language = lang->substr(0, lang->find_first_of(".@"));
    if (!language.empty() && language != "C" && language != "POSIX") return {language};
  }
  // The C and POSIX locales, the default of a fresh machine, speak English.
  return {"en"};
}

std::filesystem::path Bundle::executablePath() {
  std::error_code code;
  auto path = std::filesystem::read_symlink("/proc/self/exe", code);
  // On failure the path is empty, and mainBundle then uses its empty parent_path.
  if (code) return {};
  return path;
}

std::shared_ptr<Bundle> Bundle::mainBundle() {
  std::filesystem::path folder;
  // The setting is read on every call, so changing it takes effect on the next call.
  if (auto configured = settingText("VELL_MAIN_BUNDLE"))
    folder = *configured;
  else
    folder = executablePath().parent_path();
  static std::mutex mutex;
  // Never destroyed: any thread may ask for it, also while the program exits.
  static auto* const held = new std::shared_ptr<Bundle>;
  std::shared_ptr<Bundle>& bundle = *held;
  std::lock_guard lock(mutex);
  // A changed folder replaces the held bundle. Callers keep whatever shared_ptr they already got.
  if (!bundle || bundle->bundlePath() != folder) {
    auto made = bundleAtPath(folder);
    // A main bundle always exists; a folder that cannot be read gives one with nothing in it.
    bundle = made ? made : std::shared_ptr<Bundle>(new Bundle(folder, {}));
  }
  return bundle;
}

std::shared_ptr<Bundle> Bundle::bundleAtPath(const std::filesystem::path& folder) {
  std::error_code code;
  // An error from is_directory also counts as not a folder.
  if (!std::filesystem::is_directory(folder, code)) return nullptr;
  PropertyList::Dictionary info;
  const auto infoPath = folder / "Info.plist";
  auto bytes = readFile(infoPath);
  if (bytes) {
    auto plist = readPropertyList(*bytes);
    if (plist && plist->asDictionary())
      info = std::move(*plist->asDictionary());
    else
      std::fprintf(stderr, "Ignoring %s: %s\n", infoPath.c_str(),
                   plist ? "its root is not a dictionary" : plist.error().localizedDescription().c_str());
  } else if (bytes.error().code() != ENOENT) {
    // A missing Info.plist is silent. Other read errors are logged, and parse errors above are
    // logged too.
    std::fprintf(stderr, "Ignoring %s: %s\n", infoPath.c_str(), bytes.error().localizedDescription().c_str());
  }
  return std::shared_ptr<Bundle>(new Bundle(folder, std::move(info)));
}

Bundle::Bundle(std::filesystem::path path, PropertyList::Dictionary info) : path_(std::move(path)), info_(std::move(info)) {
  std::error_code code;
  // An error from the listing or from is_directory ends the scan, keeping the localizations found
  // so far.
  for (std::filesystem::directory_iterator it(path_, code), end; !code && it != end; it.increment(code)) {
    const auto name = it->path().filename().string();
    const std::size_t suffix = std::strlen(kLocalizationFolderExtension);
    // The length check skips a folder named just ".lproj".
    if (name.size() > suffix && name.ends_with(kLocalizationFolderExtension) && it->is_directory(code))
      localizations_.push_back(name.substr(0, name.size() - suffix));
  }
  std::sort(localizations_.begin(), localizations_.end());
}

const PropertyList* Bundle::objectForInfoDictionaryKey(std::string_view key) const {
  auto it = info_.find(key);
  return it == info_.end() ? nullptr : &it->second;
}

std::optional<std::string> Bundle::infoString(std::string_view key) const {
  const PropertyList* value = objectForInfoDictionaryKey(key);
  if (!value || !value->asString()) return std::nullopt;
  return *value->asString();
}

std::optional<std::string> Bundle::displayName() const {
  if (auto name = infoString(kBundleDisplayNameKey)) return name;
  return infoString(kBundleNameKey);
}

std::optional<std::filesystem::path> Bundle::pathForResource(std::string_view name, std::string_view extension,
                                                             std::string_view subdirectory) const {
  // The extensions "png" and ".png" give the same file name.
  if (extension.starts_with('.')) extension.remove_prefix(1);
  std::string file(name);
  if (!extension.empty()) file += "." + std::string(extension);
  if (!isSafeName(file)) return std::nullopt;
  std::vector<std::filesystem::path> folders{path_};
  // The bundle root comes first, then each preferred localization folder in order.
  for (const auto& localization : preferredLocalizations()) folders.push_back(path_ / (localization + kLocalizationFolderExtension));
  for (const auto& folder : folders) {
    auto candidate = subdirectory.empty() ? folder / file : folder / subdirectory / file;
    std::error_code code;
    if (std::filesystem::exists(candidate, code)) return candidate;
  }
  return std::nullopt;
}

std::vector<std::string> Bundle::preferredLocalizations() const {
  const auto& available = localizations_;
  std::vector<std::string> order;
  // A candidate is added only if the bundle has it and it is not already listed. With preferred
  // {"de_DE"} and localizations {Base, de, en}, the forms de_DE and de-DE are absent, so the order
  // is de, en, Base.
  auto consider = [&](const std::string& candidate) {
    if (std::find(available.begin(), available.end(), candidate) != available.end() &&
        std::find(order.begin(), order.end(), candidate) == order.end())
      order.push_back(candidate);
  };
  for (const auto& language : preferredLanguages())
    for (const auto& form : languageForms(language)) consider(form);
  consider("en");
  consider("Base");
  return order;
}

const StringsTable* Bundle::stringsTable(const std::string& localization, const std::string& table) const {
  std::lock_guard lock(mutex_);
  auto key = std::make_pair(localization, table);
  // A cached absence returns nullptr without reading the file again.
  if (auto it = tables_.find(key); it != tables_.end()) return it->second ? &*it->second : nullptr;
  std::optional<StringsTable> loaded;
  const auto path = path_ / (localization + kLocalizationFolderExtension) / (table + ".strings");
  auto bytes = readFile(path);
  if (bytes) {
    auto parsed = parseStringsTable(*bytes);
    if (parsed)
      loaded = std::move(*parsed);
    else
      std::fprintf(stderr, "Ignoring strings table %s: %s\n", path.c_str(), parsed.error().localizedDescription().c_str());
  } else if (bytes.error().code() != ENOENT) {
    std::fprintf(stderr, "Ignoring strings table %s: %s\n", path.c_str(), bytes.error().localizedDescription().c_str());
  }
  // The empty optional is stored too, so a missing file is tried once. Pointers into a std::map
  // stay valid across later insertions, so returned tables live as long as the bundle.
  auto& slot = tables_[key] = std::move(loaded);
  return slot ? &*slot : nullptr;
}

std::string Bundle::localizedString(std::string_view key, std::string_view defaultValue, std::string_view table) const {
  std::string tableName = table.empty() ? kDefaultTable : std::string(table);
  // A table name that is unsafe or contains '/' skips the search and falls back to the default.
  if (isSafeName(tableName) && tableName.find('/') == std::string::npos) {
    for (const auto& localization : preferredLocalizations()) {
      const StringsTable* strings = stringsTable(localization, tableName);
      if (!strings) continue;
      if (auto it = strings->find(key); it != strings->end()) return it->second;
    }
  }
  // Looking up "Save" with no entry and an empty default returns "Save".
  return std::string(defaultValue.empty() ? key : defaultValue);
}

}  // namespace platform
