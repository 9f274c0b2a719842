// Helpers of the host's tests: a bundle folder with an Info.plist made from a dictionary.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/file_io.h"
#include "platform/base/property_list.h"

namespace platform::host_test {

// The Info.plist of a well-formed extension bundle whose principal class is `principal`.
inline PropertyList::Dictionary extensionInfo(const std::string& principal) {
  PropertyList::Dictionary extension{
      {"NSExtensionPointIdentifier", PropertyList("com.zantor.vell.test")},
      {"NSExtensionPrincipalClass", PropertyList(principal)},
      {"NSExtensionAttributes", PropertyList(PropertyList::Dictionary{{"MaxImages", PropertyList(4)}})},
  };
  return {
      {"CFBundleIdentifier", PropertyList("com.zantor.Vell.Test")},
      {"CFBundleDisplayName", PropertyList("Test Extension")},
      {"CFBundleShortVersionString", PropertyList("2.5")},
      {"CFBundleVersion", PropertyList("250")},
      {"NSExtension", PropertyList(std::move(extension))},
  };
}

inline void writeInfo(const std::filesystem::path& folder, const PropertyList::Dictionary& info) {
  std::filesystem::create_directories(folder);
  auto bytes = writePropertyList(PropertyList(info), PropertyListFormat::Xml);
  ASSERT_TRUE(bytes.ok());
  ASSERT_TRUE(writeFileAtomically(folder / "Info.plist", *bytes).ok());
}

}  // namespace platform::host_test
