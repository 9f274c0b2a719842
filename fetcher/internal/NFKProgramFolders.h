// Whether a path read from stored data lies inside the folders this program writes. Internal to the
// fetcher library.
#pragma once

#include <filesystem>

namespace nfk_internal {

// True when `path`, with symbolic links and ".." resolved, lies inside the program's home, the app
// group's container or the temporary folder.
bool isInsideProgramFolders(const std::filesystem::path& path);

}  // namespace nfk_internal
