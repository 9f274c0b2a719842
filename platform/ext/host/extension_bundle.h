// The description of an extension bundle: a folder "<Name>.appex" beside (holding) the program,
// with an Info.plist that names the principal class under the extension attributes, the display
// name and the versions, and resources (the compiled object model, strings tables) inside it.
//
//   <Name>.appex/
//     <Name>                       the program
//     Info.plist                   CFBundleIdentifier, CFBundleDisplayName, CFBundleShortVersionString,
//                                  CFBundleVersion, NSExtension = { NSExtensionPointIdentifier,
//                                  NSExtensionPrincipalClass, NSExtensionAttributes = {...} }
//     VellModel.momd/              the compiled object model
//     en.lproj/Localizable.strings strings tables
//
// A plain value; loading reads files and may run on any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/base/bundle.h"
#include "platform/base/error.h"

namespace platform {

// Info.plist keys of an extension.
inline constexpr const char* kExtensionKey = "NSExtension";
inline constexpr const char* kExtensionPrincipalClassKey = "NSExtensionPrincipalClass";
inline constexpr const char* kExtensionPointIdentifierKey = "NSExtensionPointIdentifier";
inline constexpr const char* kExtensionAttributesKey = "NSExtensionAttributes";

// Failures of the host before the request starts.
inline constexpr const char* kExtensionHostErrorDomain = "VellExtensionHostErrorDomain";
enum ExtensionHostErrorCode : std::int64_t {
  kExtensionHostBundleMissing = 1,       // no bundle folder
  kExtensionHostInfoMissing = 2,         // no Info.plist, or one that does not parse
  kExtensionHostKeyMissing = 3,          // a required key absent, empty or of the wrong type
  kExtensionHostClassNotFound = 4,       // no class registered under the principal class's name
  kExtensionHostClassNotController = 5,  // the class is not an extension view controller
  kExtensionHostContainerMissing = 6,    // no app-group container named, or its folder missing
};

struct ExtensionBundleDescription {
  std::shared_ptr<Bundle> bundle;
  std::string bundleIdentifier;
  // CFBundleDisplayName, else CFBundleName.
  std::string displayName;
  std::string shortVersion;  // CFBundleShortVersionString
  std::string buildVersion;  // CFBundleVersion
  std::string extensionPointIdentifier;
  std::string principalClass;
  // NSExtensionAttributes (an empty dictionary when absent).
  PropertyList::Dictionary attributes;
};

// Reads the description of the bundle in `folder`. Every field above is required except the
// attributes; a missing or malformed one is an error that names the key.
Expected<ExtensionBundleDescription> loadExtensionBundle(const std::filesystem::path& folder);

// For a program to call before its host starts: when VELL_MAIN_BUNDLE names the program's bundle,
// that folder must hold an extension's description, else the setting cannot be used and the error
// says so, naming the variable ("VELL_MAIN_BUNDLE=/tmp: the bundle ... has no Info.plist."). Unset,
// the folder holding the program is the bundle, and a broken one is the host's launch failure.
[[nodiscard]] Expected<void> checkMainBundleSetting();

}  // namespace platform
