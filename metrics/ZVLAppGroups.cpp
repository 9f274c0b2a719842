/*
 * Keeps one process-wide app group name. It is chosen on first use from the main bundle's
 * identifier, and after that it is read and replaced under a mutex. The group container path and a
 * user-defaults suite are both derived from whatever name is current at the moment of the call.
 */
#include "metrics/ZVLAppGroups.h"

#include "platform/base/bundle.h"
#include "platform/base/file_manager.h"
#include "platform/base/user_defaults.h"

ZVLAppGroupsHolder& ZVLAppGroupsHolder::sharedInstance() {
  // Never destroyed: the event-log queue asks for it on its own thread, also while the program exits.
  static auto* holder = new ZVLAppGroupsHolder(
      appGroupNameForBundleIdentifier(platform::Bundle::mainBundle()->bundleIdentifier().value_or("")));
  return *holder;
}

std::string ZVLAppGroupsHolder::appGroupNameForBundleIdentifier(std::string_view bundleIdentifier) {
  // A match anywhere in the identifier counts, and any one of the three words is enough.
  for (std::string_view word : {".dogfood", ".enterprise", ".fishfood"}) {
    if (bundleIdentifier.find(word) != std::string_view::npos) return kZVLEnterpriseAppGroupName;
  }
  return kZVLCommonAppGroupName;
}

std::string ZVLAppGroupsHolder::sharedAppGroupName() const {
  std::lock_guard lock(mutex_);
  return name_;
}

void ZVLAppGroupsHolder::setSharedAppGroupName(std::string_view name) {
  // Checked before locking, because it compares only against constants.
  if (name != kZVLCommonAppGroupName && name != kZVLEnterpriseAppGroupName) return;
  std::lock_guard lock(mutex_);
  name_ = std::string(name);
}

std::optional<std::filesystem::path> zantorSharedAppGroupContainer() {
  return platform::appGroupContainer(ZVLAppGroups::sharedAppGroupName());
}

std::shared_ptr<platform::UserDefaults> zantorCommonDefaults() {
  return platform::UserDefaults::makeWithSuiteName(ZVLAppGroups::sharedAppGroupName());
}
