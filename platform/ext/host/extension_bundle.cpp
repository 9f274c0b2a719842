// Reading an extension bundle's description from its Info.plist.
#include "platform/ext/host/extension_bundle.h"

#include <system_error>

#include "platform/base/settings.h"

namespace platform {
namespace {

// Every loading failure becomes an error in the extension host domain with a readable description.
Error bundleError(ExtensionHostErrorCode code, std::string description) {
  return Error::withDescription(kExtensionHostErrorDomain, code, std::move(description));
}

// The non-empty string under `key` of `dictionary`, or an error that names the key.
Expected<std::string> requiredString(const PropertyList::Dictionary& dictionary, std::string_view key,
                                     std::string_view where) {
  // A value that is not a string counts as missing, the same as an absent or empty one.
  auto it = dictionary.find(key);
  const std::string* value = it == dictionary.end() ? nullptr : it->second.asString();
  if (!value || value->empty()) {
    // `where` is the key's path prefix, so "NSExtension." produces "The bundle's Info.plist has no
    // NSExtension.NSExtensionPrincipalClass text."
    return bundleError(kExtensionHostKeyMissing,
                     std::string("The bundle's Info.plist has no ") + std::string(where) + std::string(key) + " text.");
  }
  return *value;
}

}  // namespace

Expected<ExtensionBundleDescription> loadExtensionBundle(const std::filesystem::path& folder) {
  // Using the error_code overloads keeps filesystem failures from throwing; a failed check counts
  // as absent.
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    return bundleError(kExtensionHostBundleMissing, "No extension bundle at \"" + folder.string() + "\".");
  }
  const auto infoFile = folder / "Info.plist";
  if (!std::filesystem::is_regular_file(infoFile, ec)) {
    return bundleError(kExtensionHostInfoMissing, "The bundle \"" + folder.string() + "\" has no Info.plist.");
  }
  // The file exists but may still not parse, and an empty info dictionary is treated as
  // unreadable.
  auto bundle = Bundle::bundleAtPath(folder);
  if (!bundle || bundle->infoDictionary().empty()) {
    return bundleError(kExtensionHostInfoMissing, "The Info.plist of \"" + folder.string() + "\" could not be read.");
  }
  const auto& info = bundle->infoDictionary();

  ExtensionBundleDescription description;
  description.bundle = bundle;
  // Checks run in a fixed order: identifier, display name, versions, then the NSExtension keys.
  // Only the first failure is returned, so a bundle missing several keys reports just one of them.
  auto identifier = requiredString(info, kBundleIdentifierKey, "");
  if (!identifier.ok()) return identifier.error();
  description.bundleIdentifier = std::move(identifier).value();

  auto displayName = bundle->displayName();
  // An absent or empty display name gets an error that names both CFBundleDisplayName and
  // CFBundleName.
  if (!displayName || displayName->empty()) {
    return bundleError(kExtensionHostKeyMissing, "The bundle's Info.plist has no CFBundleDisplayName or CFBundleName text.");
  }
  description.displayName = std::move(*displayName);

  auto shortVersion = requiredString(info, kBundleShortVersionStringKey, "");
  if (!shortVersion.ok()) return shortVersion.error();
  description.shortVersion = std::move(shortVersion).value();
  auto buildVersion = requiredString(info, kBundleVersionKey, "");
  if (!buildVersion.ok()) return buildVersion.error();
  description.buildVersion = std::move(buildVersion).value();

  const PropertyList* extension = bundle->objectForInfoDictionaryKey(kExtensionKey);
  const PropertyList::Dictionary* attributes = extension ? extension->asDictionary() : nullptr;
  if (!attributes) {
    return bundleError(kExtensionHostKeyMissing, "The bundle's Info.plist has no NSExtension dictionary.");
  }
  auto point = requiredString(*attributes, kExtensionPointIdentifierKey, "NSExtension.");
  if (!point.ok()) return point.error();
  description.extensionPointIdentifier = std::move(point).value();
  auto principal = requiredString(*attributes, kExtensionPrincipalClassKey, "NSExtension.");
  if (!principal.ok()) return principal.error();
  description.principalClass = std::move(principal).value();

  // The attributes are optional: when absent the description keeps an empty dictionary, but a
  // value of any other type is an error.
  if (auto it = attributes->find(kExtensionAttributesKey); it != attributes->end()) {
    const auto* dictionary = it->second.asDictionary();
    if (!dictionary) {
      return bundleError(kExtensionHostKeyMissing, "NSExtension.NSExtensionAttributes is not a dictionary.");
    }
    description.attributes = *dictionary;
  }
  return description;
}

Expected<void> checkMainBundleSetting() {
  const auto configured = settingText("VELL_MAIN_BUNDLE");
  // With the setting unset there is nothing to check, and the result is success.
  if (!configured) return {};
  auto description = loadExtensionBundle(Bundle::mainBundle()->bundlePath());
  if (description.ok()) return {};
  const auto& error = description.error();
  // Keeps the loader's error code but prefixes its description with the setting, as in
  // "VELL_MAIN_BUNDLE=/tmp: The bundle ... has no Info.plist."
  return bundleError(static_cast<ExtensionHostErrorCode>(error.code()),
                     "VELL_MAIN_BUNDLE=" + *configured + ": " + error.localizedDescription());
}

}  // namespace platform
