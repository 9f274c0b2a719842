#include "platform/base/contained_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"

namespace platform {
namespace {

// Deeper than any folder of ours; bounds the open descriptors and the stack of a removal.
constexpr int kMaxRemovalDepth = 64;

Error unsafeNameError(std::string_view name, const std::filesystem::path& folder) {
  return posixError(EINVAL, "Not one path component: \"" + std::string(name) + "\" in", folder);
}

// Opens the folder `name` in the open folder `parentFd` without following a link. A link, or
// anything else that is not a folder, is told apart from a missing folder and named as such.
Expected<int> openFolderBelow(int parentFd, const char* name, const std::filesystem::path& path) {
  int fd;
  do {
    fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) return fd;
  const int saved = errno;
  struct stat status {};
  if ((saved == ELOOP || saved == ENOTDIR) && ::fstatat(parentFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(status.st_mode)) return posixError(ELOOP, "Not following the symbolic link", path);
    if (!S_ISDIR(status.st_mode)) return posixError(ENOTDIR, "Not a folder:", path);
  }
  return posixError(saved, "Cannot open the folder", path);
}

ContainedFolder::Kind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return ContainedFolder::Kind::file;
  if (S_ISDIR(mode)) return ContainedFolder::Kind::folder;
  if (S_ISLNK(mode)) return ContainedFolder::Kind::link;
  return ContainedFolder::Kind::other;
}

}  // namespace

Expected<ContainedFolder> ContainedFolder::open(const std::filesystem::path& root, const std::filesystem::path& relative) {
  if (relative.is_absolute()) return posixError(EINVAL, "Not a relative path:", relative);
  int fd;
  do {
    fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return posixError(errno, "Cannot open the folder", root);
  ContainedFolder folder(fd, root);
  for (const auto& component : relative) {
    if (component.empty()) continue;  // a trailing separator
    auto next = folder.folder(component.native());
    if (!next) return next.error();
    folder = std::move(*next);
  }
  return folder;
}

ContainedFolder::ContainedFolder(ContainedFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

ContainedFolder& ContainedFolder::operator=(ContainedFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

ContainedFolder::~ContainedFolder() {
  if (fd_ >= 0) ::close(fd_);
}

Expected<ContainedFolder> ContainedFolder::folder(std::string_view name) const {
  if (!isSafePathComponent(name)) return unsafeNameError(name, path_);
  const std::string component(name);
  auto fd = openFolderBelow(fd_, component.c_str(), path_ / component);
  if (!fd) return fd.error();
  return ContainedFolder(*fd, path_ / component);
}

Expected<std::vector<ContainedFolder::Entry>> ContainedFolder::entries() const {
  // A descriptor of its own: the listing reads from the start, whatever was listed before.
  const int listFd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return posixError(errno, "Cannot list", path_);
  DIR* directory = ::fdopendir(listFd);
  if (!directory) {
    const int saved = errno;
    ::close(listFd);
    return posixError(saved, "Cannot list", path_);
  }
  std::vector<Entry> found;
  int failure = 0;
  while (true) {
    errno = 0;
    const dirent* item = ::readdir(directory);
    if (!item) {
      failure = errno;
      break;
    }
    const std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    struct stat status {};
    if (::fstatat(fd_, item->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // removed meanwhile
      failure = errno;
      break;
    }
    found.push_back({std::string(name), kindOf(status.st_mode), static_cast<std::uint64_t>(status.st_size),
                     Date::fromSecondsSince1970(static_cast<double>(status.st_mtim.tv_sec) + status.st_mtim.tv_nsec / 1e9)});
  }
  ::closedir(directory);
  if (failure != 0) return posixError(failure, "Cannot list", path_);
  std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return found;
}

Expected<void> ContainedFolder::removeFile(std::string_view name) const {
  if (!isSafePathComponent(name)) return unsafeNameError(name, path_);
  const std::string component(name);
  const auto path = path_ / component;
  struct stat status {};
  if (::fstatat(fd_, component.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return posixError(errno, "Cannot remove", path);
  if (!S_ISREG(status.st_mode)) {
    const int code = S_ISDIR(status.st_mode) ? EISDIR : S_ISLNK(status.st_mode) ? ELOOP : EINVAL;
    return posixError(code, "Not a file, left in place:", path);
  }
  // Whatever may stand at the name by now, unlinkat takes that entry of this folder, never a folder
  // and never what a link points at.
  if (::unlinkat(fd_, component.c_str(), 0) != 0) return posixError(errno, "Cannot remove", path);
  return {};
}

Expected<void> ContainedFolder::removeItem(std::string_view name) const {
  if (!isSafePathComponent(name)) return unsafeNameError(name, path_);
  return removeTree(name, 0);
}

Expected<void> ContainedFolder::removeTree(std::string_view name, int depth) const {
  const std::string component(name);
  const auto path = path_ / component;
  struct stat status {};
  if (::fstatat(fd_, component.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return posixError(errno, "Cannot remove", path);
  if (!S_ISDIR(status.st_mode)) {
    if (::unlinkat(fd_, component.c_str(), 0) != 0) return posixError(errno, "Cannot remove", path);
    return {};
  }
  // A folder is emptied first, each level opened as above: one swapped for a link meanwhile fails to
  // open and is left.
  if (depth >= kMaxRemovalDepth) return posixError(ENAMETOOLONG, "Too deep to remove:", path);
  auto inner = folder(name);
  if (!inner) return inner.error();
  auto listed = inner->entries();
  if (!listed) return listed.error();
  for (const auto& entry : *listed)
    if (auto removed = inner->removeTree(entry.name, depth + 1); !removed && removed.error().code() != ENOENT)
      return removed;
  if (::unlinkat(fd_, component.c_str(), AT_REMOVEDIR) != 0) return posixError(errno, "Cannot remove", path);
  return {};
}

}  // namespace platform
