/*
 * Finds the app-group container folder and checks it before the host starts. A given option is
 * first written into the process environment under the container setting, so the lookup below, and
 * later readers of that setting, see it. The container setting is tried first; failing that, the
 * groups folder is joined with the group identifier. The chosen path must exist and be a folder.
 * Every failure carries kExtensionHostContainerMissing and names where the path came from.
 */
#include "platform/ext/host/host_container.h"

#include <stdlib.h>

#include <string>
#include <system_error>

#include "platform/base/file_manager.h"
#include "platform/base/settings.h"
#include "platform/ext/host/extension_bundle.h"

namespace platform {
namespace {

constexpr const char* kContainerSetting = "VELL_APP_GROUP_CONTAINER";
constexpr const char* kGroupsSetting = "VELL_APP_GROUPS_DIR";

Error containerError(std::string description) {
  return Error::withDescription(kExtensionHostErrorDomain, kExtensionHostContainerMissing, std::move(description));
}

}  // namespace

Expected<std::filesystem::path> hostAppGroupContainer(const std::optional<std::filesystem::path>& option) {
  if (option) {
    // An empty option is rejected before the environment is touched.
    if (option->empty()) return containerError("--container needs the container's folder");
    std::error_code ignored;
    // If `absolute` fails, the error is ignored and the option is stored exactly as given.
    const auto absolute = std::filesystem::absolute(*option, ignored);
    ::setenv(kContainerSetting, (absolute.empty() ? *option : absolute).c_str(), 1);
  }
  std::filesystem::path folder;
  std::string source;
  if (auto container = settingText(kContainerSetting)) {
    folder = *container;
    // The source is reported as the option when one was given, even though it is read back through
    // the setting.
    source = option ? "--container" : kContainerSetting;
  } else if (auto groups = settingText(kGroupsSetting)) {
    // For example, a groups setting of /x yields /x/ followed by kVellAppGroupIdentifier.
    folder = std::filesystem::path(*groups) / kVellAppGroupIdentifier;
    source = kGroupsSetting;
  } else {
    return containerError(std::string("no app-group container is named: set ") + kContainerSetting +
                          " to the container's folder, or " + kGroupsSetting + " to the folder holding it as " +
                          kVellAppGroupIdentifier + " (or give --container DIR)");
  }
  std::error_code error;
  // With an error_code, `status` does not throw. A path that cannot be examined, as well as one
  // that is absent, gets a status for which `exists` is false, so both are reported as not
  // existing.
  const auto status = std::filesystem::status(folder, error);
  if (!std::filesystem::exists(status))
    return containerError("the app-group container " + folder.string() + " (from " + source + ") does not exist");
  if (!std::filesystem::is_directory(status))
    return containerError("the app-group container " + folder.string() + " (from " + source + ") is not a folder");
  return folder;
}

}  // namespace platform
