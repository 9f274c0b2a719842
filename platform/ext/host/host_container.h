// The app-group container a program of an extension runs against. On the phone the system hands an
// extension its container; started by hand, the program is told where it is (its --container
// option, else the settings VELL_APP_GROUP_CONTAINER or VELL_APP_GROUPS_DIR) and checks it before it
// starts, so that a missing container is told at once, with the option or setting that names it,
// and is never made in passing.
//
// Main thread, before the host runs: a given option changes the process's environment.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/base/error.h"

namespace platform {

// The container's folder. `option`, when given, is used in place of VELL_APP_GROUP_CONTAINER for the
// rest of the process (made absolute). An error (kExtensionHostContainerMissing) says that none is
// named, or which folder is missing or is not a folder and where its name came from.
Expected<std::filesystem::path> hostAppGroupContainer(const std::optional<std::filesystem::path>& option);

}  // namespace platform
