// The app group that the maker's apps share for common settings: its name, its container and its
// user defaults. The name is guessed once from the main bundle's identifier and can only be switched
// to the other accepted name. Any thread.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class UserDefaults;
}

inline constexpr const char* kZVLCommonAppGroupName = "group.com.zantor.common";
inline constexpr const char* kZVLEnterpriseAppGroupName = "group.com.zantor.common.enterprise";

class ZVLAppGroupsHolder {
 public:
  // Made once, with the name guessed from the main bundle's identifier.
  static ZVLAppGroupsHolder& sharedInstance();
  // The enterprise group for identifiers holding ".dogfood", ".enterprise" or ".fishfood", else the
  // common one.
  static std::string appGroupNameForBundleIdentifier(std::string_view bundleIdentifier);

  explicit ZVLAppGroupsHolder(std::string name) : name_(std::move(name)) {}
  std::string sharedAppGroupName() const;
  // Only the two accepted names are taken; anything else is ignored.
  void setSharedAppGroupName(std::string_view name);

 private:
  mutable std::mutex mutex_;
  std::string name_;
};

class ZVLAppGroups {
 public:
  static std::string sharedAppGroupName() { return ZVLAppGroupsHolder::sharedInstance().sharedAppGroupName(); }
  static void setSharedAppGroupName(std::string_view name) {
    ZVLAppGroupsHolder::sharedInstance().setSharedAppGroupName(name);
  }
};

// The shared group's container; nothing when the process has no access to it.
std::optional<std::filesystem::path> zantorSharedAppGroupContainer();
// A new user-defaults object for the suite of the shared group.
std::shared_ptr<platform::UserDefaults> zantorCommonDefaults();
