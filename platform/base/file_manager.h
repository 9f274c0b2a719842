// Folders of the running program and of its app group, and whole-item file operations. Atomic
// writes, exclusive creates and locks are in file_io.h.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/date.h"
#include "platform/base/error.h"

namespace platform {

// The app group that the main app and both extensions share.
inline constexpr const char* kVellAppGroupIdentifier = "group.com.zantor.Vell";

// True when `name` can be one path component: not empty, not "." or "..", no '/' and no NUL.
bool isSafePathComponent(std::string_view name);

// The folder of an app group's container, created (mode 0700) when missing. Where it is:
// - for kVellAppGroupIdentifier, the folder in the environment variable VELL_APP_GROUP_CONTAINER;
// - otherwise (or when that is unset), `$VELL_APP_GROUPS_DIR/<group id>`.
// Nothing when no setting applies, the id is not a safe path component or the folder cannot be made.
std::optional<std::filesystem::path> appGroupContainer(std::string_view groupIdentifier);

// The user's home folder: $HOME, else the password database's entry, else the temporary folder.
std::filesystem::path userHomeDirectory();

// The running program's own folders, under its home: $VELL_HOME, else
// ~/.local/share/vell/<executable name>. Each is created (mode 0700) when missing.
std::filesystem::path programHomeDirectory();
std::filesystem::path documentsDirectory();  // <home>/Documents
std::filesystem::path cachesDirectory();     // <home>/Library/Caches
std::filesystem::path temporaryDirectory();  // <home>/tmp

// Creates a folder with `mode`; with `intermediates`, also its missing parents, and an existing
// folder is success. Errors are in kPosixErrorDomain (file_io.h) with the errno as code.
Expected<void> createDirectory(const std::filesystem::path& path, bool intermediates = true, mode_t mode = 0700);

// Moves a file or folder. Fails with EEXIST when `to` exists. Across file systems the item is
// copied and the source removed; a failed copy leaves the source as it was and no partial copy.
Expected<void> moveItem(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a file, a symbolic link (not its target) or a whole folder tree. ENOENT when missing.
Expected<void> removeItem(const std::filesystem::path& path);

bool itemExists(const std::filesystem::path& path);
bool isDirectory(const std::filesystem::path& path);
Expected<std::uint64_t> fileSize(const std::filesystem::path& path);
Expected<Date> modificationDate(const std::filesystem::path& path);
// The names of a folder's items, sorted, without "." and "..".
Expected<std::vector<std::string>> contentsOfDirectory(const std::filesystem::path& path);

}  // namespace platform
