/*
 * Resolves the program's folders from settings and the user's home, and wraps folder and item
 * operations over POSIX calls and std::filesystem. Failures come back as POSIX-domain Errors. The
 * folder getters build on programHomeDirectory and pass their result through ensured. Each call
 * therefore creates its folder when missing but only logs a failure. std::error_code failures
 * become POSIX errors through errorFromCode.
 */
#include "platform/base/file_manager.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/base/bundle.h"
#include "platform/base/file_io.h"
#include "platform/base/settings.h"

namespace platform {
namespace {

// Creates the folder when missing and returns it; a failure shows later as the failed use.
std::filesystem::path ensured(std::filesystem::path path) {
  // The failure is only printed; the path is returned either way.
  if (auto made = createDirectory(path); !made)
    std::fprintf(stderr, "Cannot create folder %s: %s\n", path.c_str(), made.error().localizedDescription().c_str());
  return path;
}

Error errorFromCode(const std::error_code& code, const std::string& what, const std::filesystem::path& path) {
  // A zero code value would name no errno, so EIO is used in its place.
  return posixError(code.value() ? code.value() : EIO, what, path);
}

}  // namespace

// Rejects empty, ".", "..", any slash and any NUL, so the name is one entry inside its folder.
// Example: "a/b" is refused.
bool isSafePathComponent(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::optional<std::filesystem::path> appGroupContainer(std::string_view groupIdentifier) {
  if (!isSafePathComponent(groupIdentifier)) return std::nullopt;
  std::optional<std::filesystem::path> folder;
  // Only this identifier consults VELL_APP_GROUP_CONTAINER. Every identifier can fall back to
  // VELL_APP_GROUPS_DIR/<identifier>, for example /g and "x" give /g/x.
  if (groupIdentifier == kVellAppGroupIdentifier) {
    if (auto container = settingText("VELL_APP_GROUP_CONTAINER")) folder = *container;
  }
  if (!folder) {
    if (auto groups = settingText("VELL_APP_GROUPS_DIR")) folder = std::filesystem::path(*groups) / groupIdentifier;
  }
  if (!folder) return std::nullopt;
  // The container must exist before it is returned; if it cannot be made, the result is nullopt
  // with a message.
  if (auto made = createDirectory(*folder); !made) {
    std::fprintf(stderr, "Cannot create the app-group container %s: %s\n", folder->c_str(),
                 made.error().localizedDescription().c_str());
    return std::nullopt;
  }
  return folder;
}

std::filesystem::path userHomeDirectory() {
  // Order: the HOME setting, then the password-database entry for the real user, then the system's
  // temporary folder.
  if (auto home = settingText("HOME")) return *home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return std::filesystem::temp_directory_path();
}


std::filesystem::path programHomeDirectory() {
  if (auto home = settingText("VELL_HOME")) return ensured(*home);
  // Default example: an executable named "app" gives <home>/.local/share/vell/app.
  return ensured(userHomeDirectory() / ".local/share/vell" / Bundle::executablePath().filename());
}

std::filesystem::path documentsDirectory() { return ensured(programHomeDirectory() / "Documents"); }
std::filesystem::path cachesDirectory() { return ensured(programHomeDirectory() / "Library" / "Caches"); }
std::filesystem::path temporaryDirectory() { return ensured(programHomeDirectory() / "tmp"); }

Expected<void> createDirectory(const std::filesystem::path& path, bool intermediates, mode_t mode) {
  if (path.empty()) return posixError(ENOENT, "Cannot create folder", path);
  // With intermediates, an existing folder is success, and parents are made first, recursing
  // toward the root.
  if (intermediates) {
    if (isDirectory(path)) return {};
    // The root's parent_path is itself, so the parent != path check ends the recursion there.
    if (auto parent = path.parent_path(); !parent.empty() && parent != path) {
      if (auto made = createDirectory(parent, true, mode); !made) return made;
    }
  }
  if (::mkdir(path.c_str(), mode) != 0) {
    int saved = errno;
    // Another process may create the folder between the check and mkdir; that counts as success
    // only with intermediates.
    if (saved == EEXIST && intermediates && isDirectory(path)) return {};  // made meanwhile by another
    return posixError(saved, "Cannot create folder", path);
  }
  return {};
}

Expected<void> moveItem(const std::filesystem::path& from, const std::filesystem::path& to) {
  // RENAME_NOREPLACE makes the rename fail with EEXIST instead of replacing an existing
  // destination.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  int error = errno;
  if (error == EINVAL || error == ENOSYS) {  // a file system without the no-replace flag
    struct stat status {};
    // lstat does not follow links, so even a dangling link at `to` counts as existing and is never
    // replaced.
    if (::lstat(to.c_str(), &status) == 0) return posixError(EEXIST, "Cannot move to", to);
    if (::rename(from.c_str(), to.c_str()) == 0) return {};
    error = errno;
  }
  // Only a cross-device move (EXDEV) goes on to copy and remove.
  if (error != EXDEV) return posixError(error, "Cannot move", from);

  // Another file system: copy, then remove the source.
  struct stat status {};
  if (::lstat(to.c_str(), &status) == 0) return posixError(EEXIST, "Cannot move to", to);
  std::error_code code;
  // The copy is recursive and keeps symbolic links as links. A failed copy is removed, and the
  // source stays untouched.
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                        code);
  if (code) {
    std::error_code ignored;
    std::filesystem::remove_all(to, ignored);
    return errorFromCode(code, "Cannot copy", from);
  }
  // The source is removed only after a complete copy. If removing it fails, the copy remains at
  // `to` and the error is returned.
  return removeItem(from);
}

Expected<void> removeItem(const std::filesystem::path& path) {
  struct stat status {};
  // remove_all reports nothing for a missing path, so lstat first turns a missing item into an
  // ENOENT error.
  if (::lstat(path.c_str(), &status) != 0) return posixError(errno, "Cannot remove", path);
  std::error_code code;
  std::filesystem::remove_all(path, code);
  if (code) return errorFromCode(code, "Cannot remove", path);
  return {};
}

bool itemExists(const std::filesystem::path& path) {
  struct stat status {};
  // stat follows links, so a dangling link counts as absent here, unlike moveItem's lstat check.
  return ::stat(path.c_str(), &status) == 0;
}

bool isDirectory(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

Expected<std::uint64_t> fileSize(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return posixError(errno, "Cannot read the size of", path);
  return static_cast<std::uint64_t>(status.st_size);
}

Expected<Date> modificationDate(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return posixError(errno, "Cannot read the date of", path);
  // Nanoseconds become a fraction of a second. Example: 5 s and 500000000 ns give 5.5.
  return Date::fromSecondsSince1970(static_cast<double>(status.st_mtim.tv_sec) + status.st_mtim.tv_nsec / 1e9);
}

Expected<std::vector<std::string>> contentsOfDirectory(const std::filesystem::path& path) {
  std::error_code code;
  std::filesystem::directory_iterator iterator(path, code);
  if (code) return errorFromCode(code, "Cannot list", path);
  std::vector<std::string> names;
  // increment reports its failure through `code`, which is checked at the top of each pass and
  // again after the loop.
  for (; iterator != std::filesystem::directory_iterator(); iterator.increment(code)) {
    if (code) return errorFromCode(code, "Cannot list", path);
    names.push_back(iterator->path().filename().string());
  }
  if (code) return errorFromCode(code, "Cannot list", path);
  // Directory order is not defined, so the names are sorted to give a stable order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform
