/*
 * Works on files and folders below a root through open folder descriptors and the *at system
 * calls, so each step names one entry of a folder that is already open instead of a path resolved
 * anew. open and make walk a relative path one component at a time, opening each level with
 * O_NOFOLLOW, so a symbolic link below the root stops the walk. A file is opened only after a
 * no-follow look shows a regular file, and fstat checks it again once it is open. Writes and
 * copies go to a temporary name, are synced, and are then renamed into place; removals first check
 * that the name still holds a regular file, or the very file held.
 */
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
#include "platform/base/internal/file_writing.h"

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
  // O_NOFOLLOW and O_DIRECTORY make the open fail with ELOOP or ENOTDIR; a stat that does not
  // follow links then tells whether a link or a non-folder stands at the name. If that stat fails
  // as well, the original errno is reported.
  if ((saved == ELOOP || saved == ENOTDIR) && ::fstatat(parentFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(status.st_mode)) return posixError(ELOOP, "Not following the symbolic link", path);
    if (!S_ISDIR(status.st_mode)) return posixError(ENOTDIR, "Not a folder:", path);
  }
  return posixError(saved, "Cannot open the folder", path);
}

// The error for something found at a file's name that is not a regular file.
Error notAFileError(mode_t mode, const std::filesystem::path& path) {
  if (S_ISLNK(mode)) return posixError(ELOOP, "Not following the symbolic link", path);
  // A folder gives EISDIR, while FIFOs, sockets and devices give EINVAL.
  return posixError(S_ISDIR(mode) ? EISDIR : EINVAL, "Not a regular file:", path);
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
    // The root itself is opened following links; only the components below it are held to
    // O_NOFOLLOW.
    fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return posixError(errno, "Cannot open the folder", root);
  ContainedFolder folder(fd, root);
  // Each component is checked and opened by folder() below the level opened last. Move assignment
  // closes the previous level's descriptor.
  for (const auto& component : relative) {
    if (component.empty()) continue;  // a trailing separator
    auto next = folder.folder(component.native());
    if (!next) return next.error();
    folder = std::move(*next);
  }
  return folder;
}

Expected<ContainedFolder> ContainedFolder::make(const std::filesystem::path& root, const std::filesystem::path& relative,
                                                mode_t mode) {
  if (relative.is_absolute()) return posixError(EINVAL, "Not a relative path:", relative);
  // The root must already exist; only the components below it are made.
  auto folder = open(root);
  if (!folder) return folder.error();
  for (const auto& component : relative) {
    if (component.empty()) continue;  // a trailing separator
    // makeFolder also accepts a folder that already exists, so make(root, "a/b") with "a" present
    // makes only "b", and with both present it simply opens them.
    auto next = folder->makeFolder(component.native(), mode);
    if (!next) return next.error();
    folder.value() = std::move(next.value());
  }
  return folder;
}

// The moved-from object keeps -1, so its destructor closes nothing.
ContainedFolder::ContainedFolder(ContainedFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

ContainedFolder& ContainedFolder::operator=(ContainedFolder&& other) noexcept {
  // Without this check a self-move would close the descriptor it goes on holding.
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
  // The path is used only to name things in errors; every system call uses the descriptor.
  return ContainedFolder(*fd, path_ / component);
}

Expected<ContainedFolder> ContainedFolder::makeFolder(std::string_view name, mode_t mode) const {
  if (!isSafePathComponent(name)) return unsafeNameError(name, path_);
  const std::string component(name);
  // Whatever already has the name (a folder made meanwhile by another program, a link) is left to
  // the open below, which takes only a folder.
  if (::mkdirat(fd_, component.c_str(), mode) != 0 && errno != EEXIST)
    return posixError(errno, "Cannot make the folder", path_ / component);
  // An existing folder is taken with whatever mode it has. A new one gets `mode` less the
  // process's umask, since mkdirat applies it and nothing here changes the mode afterwards.
  return folder(name);
}

Expected<FileDescriptor> ContainedFolder::openFile(std::string_view name, Access access, Creation creation,
                                                   mode_t mode) const {
  if (!isSafePathComponent(name)) return unsafeNameError(name, path_);
  const std::string component(name);
  // Not blocking: a FIFO put at the name between the look below and the open must not hold it up.
  int flags = (access == Access::read ? O_RDONLY : O_RDWR) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  // O_CREAT | O_EXCL refuses any existing entry, a link included, so newOnly needs no look first;
  // openChecked then sets the exact mode.
  if (creation == Creation::newOnly) return openChecked(component, flags | O_CREAT | O_EXCL, mode);
  // What is there is looked at first, so that nothing but a regular file is ever opened.
  struct stat status {};
  if (::fstatat(fd_, component.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(status.st_mode)) return notAFileError(status.st_mode, path_ / component);
  } else if (errno != ENOENT || creation == Creation::existing) {
    // A failed look is an error unless the name is merely missing and the creation mode allows
    // making it.
    return posixError(errno, "Cannot open", path_ / component);
  }
  // Only ifMissing may create here. Without O_EXCL, a file made at the name by someone else in the
  // meantime is opened, and openChecked still checks that it is a regular file.
  if (creation == Creation::ifMissing) flags |= O_CREAT;
  return openChecked(component, flags, mode);
}

Expected<FileDescriptor> ContainedFolder::openChecked(const std::string& name, int flags, mode_t mode) const {
  const auto path = path_ / name;
  int fd;
  do {
    fd = ::openat(fd_, name.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // With O_NOFOLLOW, ELOOP means the name itself is a symbolic link.
    if (errno == ELOOP) return posixError(ELOOP, "Not following the symbolic link", path);
    return posixError(errno, (flags & O_CREAT) ? "Cannot create" : "Cannot open", path);
  }
  // From here the descriptor is owned, so every early return below closes it.
  FileDescriptor file(fd);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return posixError(errno, "Cannot open", path);
  if (!S_ISREG(status.st_mode)) return notAFileError(status.st_mode, path);  // swapped in meanwhile
  // A new file gets the mode asked for, whatever the process's umask took from it.
  if ((flags & O_EXCL) && ::fchmod(file.get(), mode) != 0) {
    // errno is saved before unlinkat can change it, and the file this call just created is
    // removed, so a failed creation leaves nothing behind.
    const int saved = errno;
    (void)::unlinkat(fd_, name.c_str(), 0);
    return posixError(saved, "Cannot create", path);
  }
  return file;
}

// The same device and inode number mean the name and the descriptor refer to one file. A link at
// the name is compared as itself, never as its target, and any failed stat gives false.
bool ContainedFolder::isSameOpen(std::string_view name, int fd) const {
  if (!isSafePathComponent(name) || fd < 0) return false;
  const std::string component(name);
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::fstatat(fd_, component.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool ContainedFolder::isSameFile(std::string_view name, const FileDescriptor& file) const {
  return isSameOpen(name, file.get());
}

bool ContainedFolder::isSameFolder(std::string_view name, const ContainedFolder& folder) const {
  return isSameOpen(name, folder.fd_);
}

Expected<bool> ContainedFolder::tryLock(LockKind kind) {
  return platform::tryLock(fd_, kind, "Cannot lock the folder", path_);
}

Expected<void> ContainedFolder::writeFileAtomically(std::string_view name, const Bytes& bytes, mode_t mode) const {
  if (!isSafePathComponent(name)) return unsafeNameError(name, path_);
  const std::string component(name);
  // O_EXCL in the open below refuses the temporary name if an entry already has it.
  const std::string temporary = temporaryFileName();
  {
    // Through openChecked with O_EXCL, so the temporary file gets exactly `mode`.
    auto file = openChecked(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (!file) return file.error();
    // The data is synced before the rename, so the name never shows a file whose contents have not
    // been flushed. The block closes the temporary file's descriptor before the rename.
    if (!writeAll(file->get(), bytes) || ::fsync(file->get()) != 0) {
      const int saved = errno;
      (void)::unlinkat(fd_, temporary.c_str(), 0);
      return posixError(saved, "Cannot write", path_ / temporary);
    }
  }
  // Within the open folder: a link at `name` is replaced as an entry, never followed.
  if (::renameat(fd_, temporary.c_str(), fd_, component.c_str()) != 0) {
    // The temporary file is removed on failure; whatever stood at `name` is left as it was.
    const int saved = errno;
    (void)::unlinkat(fd_, temporary.c_str(), 0);
    return posixError(saved, "Cannot replace", path_ / component);
  }
  return {};
}

Expected<void> ContainedFolder::moveFile(std::string_view name, const ContainedFolder& to) const {
  if (!isSafePathComponent(name)) return unsafeNameError(name, path_);
  const std::string component(name);
  struct stat status {};
  if (::fstatat(fd_, component.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
    return posixError(errno, "Cannot move", path_ / component);
  // Only regular files move; folders, links and anything else are refused before any rename.
  if (!S_ISREG(status.st_mode)) return notAFileError(status.st_mode, path_ / component);
  // The file keeps its name in the target folder, and nothing already there is replaced.
  auto renamed = renameWithoutReplacing(component, to, component);
  // EXDEV means the two folders are on different file systems; only then is the file copied. The
  // mask 07777 keeps the permission, setuid, setgid and sticky bits.
  if (renamed || renamed.error().code() != EXDEV) return renamed;
  return copyFile(component, to, status.st_mode & 07777);
}

Expected<void> ContainedFolder::renameWithoutReplacing(const std::string& from, const ContainedFolder& to,
                                                       const std::string& name) const {
  if (::renameat2(fd_, from.c_str(), to.fd_, name.c_str(), RENAME_NOREPLACE) == 0) return {};
  int error = errno;
  if (error == EINVAL || error == ENOSYS) {  // a file system without the no-replace flag
    struct stat status {};
    // Without the flag, an existing target is looked for first and reported as EEXIST, the same
    // error renameat2 would give.
    if (::fstatat(to.fd_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
      return posixError(EEXIST, "Cannot move to", to.path_ / name);
    if (::renameat(fd_, from.c_str(), to.fd_, name.c_str()) == 0) return {};
    error = errno;
  }
  // EEXIST names the target; any other error names the source.
  if (error == EEXIST) return posixError(EEXIST, "Cannot move to", to.path_ / name);
  return posixError(error, "Cannot move", path_ / from);
}

// Another file system: the copy is made whole under a temporary name, then renamed into place, and
// the original goes only once the copy is there.
Expected<void> ContainedFolder::copyFile(const std::string& name, const ContainedFolder& to, mode_t mode) const {
  struct stat status {};
  // Looked for early, so a whole copy is not made only to be refused at the rename.
  if (::fstatat(to.fd_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
    return posixError(EEXIST, "Cannot move to", to.path_ / name);
  // The source is opened through openFile, so it must still be a regular file. Its descriptor is
  // kept so that, at the end, the name can be checked to still hold it.
  auto source = openFile(name, Access::read, Creation::existing);
  if (!source) return source.error();
  const std::string temporary = temporaryFileName();
  {
    auto copy = to.openChecked(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (!copy) return copy.error();
    // The buffer is shrunk to each read's count for writeAll and grown back afterwards, so only
    // the bytes actually read are written.
    Bytes buffer(65536);
    off_t offset = 0;
    bool copied = true;
    while (true) {
      // Reads at an explicit offset: 0 bytes is the end, and a negative count other than EINTR is
      // an error.
      const ssize_t n = ::pread(source->get(), buffer.data(), buffer.size(), offset);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        copied = n == 0;
        break;
      }
      buffer.resize(static_cast<std::size_t>(n));
      if (!writeAll(copy->get(), buffer)) {
        copied = false;
        break;
      }
      buffer.resize(65536);
      offset += n;
    }
    // On a failed read, write or sync, the partial copy is removed and the source is left
    // untouched.
    if (!copied || ::fsync(copy->get()) != 0) {
      const int saved = errno;
      (void)::unlinkat(to.fd_, temporary.c_str(), 0);
      return posixError(saved, "Cannot copy", path_ / name);
    }
  }
  // The rename stays within the target folder. A file that appeared at `name` during the copy is
  // kept, and the copy is removed.
  if (auto placed = to.renameWithoutReplacing(temporary, to, name); !placed) {
    (void)::unlinkat(to.fd_, temporary.c_str(), 0);
    return placed;
  }
  // The source goes only if its name still holds the file that was copied. Otherwise it stays and
  // ESTALE is returned, with the copy already in place.
  return removeFileIfSame(name, *source);
}

Expected<Bytes> ContainedFolder::readFile(std::string_view name, std::uint64_t maxBytes) const {
  auto file = openFile(name, Access::read, Creation::existing);
  if (!file) return file.error();
  const auto path = path_ / std::string(name);
  const auto tooLarge = [&] {
    return posixError(EFBIG, "Larger than " + std::to_string(maxBytes) + " bytes:", path);
  };
  struct stat status {};
  if (::fstat(file->get(), &status) != 0) return posixError(errno, "Cannot read", path);
  // A file whose size is already above maxBytes is refused before any read.
  if (static_cast<std::uint64_t>(status.st_size) > maxBytes) return tooLarge();
  // Read until the end, whatever the size said: the file may have grown or shrunk meanwhile.
  Bytes bytes(static_cast<std::size_t>(status.st_size) + 1);
  // The buffer is one byte larger than the size, so the end shows as a read of 0 without a resize.
  // For example, a 10-byte file gets 11 bytes, reads 10, and the next read returns 0.
  std::size_t done = 0;
  while (true) {
    // A full buffer means the file grew; it grows by 65536 bytes at a time.
    if (done == bytes.size()) bytes.resize(done + 65536);
    const ssize_t n = ::pread(file->get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return posixError(errno, "Cannot read", path);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
    // This is checked after every read, so a file that grows past the limit is refused even though
    // its size passed. With maxBytes 100, a file of 60 bytes at the stat that has grown to 150
    // fails once done exceeds 100.
    if (done > maxBytes) return tooLarge();
  }
  // Trimmed to the bytes actually read, which can be fewer than the size a shrunken file had.
  bytes.resize(done);
  return bytes;
}

Expected<std::vector<ContainedFolder::Entry>> ContainedFolder::entries() const {
  // A descriptor of its own: the listing reads from the start, whatever was listed before.
  const int listFd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return posixError(errno, "Cannot list", path_);
  // On success fdopendir takes over listFd and closedir closes it; on failure it is closed here.
  DIR* directory = ::fdopendir(listFd);
  if (!directory) {
    const int saved = errno;
    ::close(listFd);
    return posixError(saved, "Cannot list", path_);
  }
  std::vector<Entry> found;
  int failure = 0;
  while (true) {
    // Cleared so that a null from readdir can tell the end (errno 0) from an error.
    errno = 0;
    const dirent* item = ::readdir(directory);
    if (!item) {
      failure = errno;
      break;
    }
    const std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    struct stat status {};
    // Each entry's kind comes from a stat that does not follow links, so a link is listed as a
    // link.
    if (::fstatat(fd_, item->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // removed meanwhile
      failure = errno;
      break;
    }
    // The modification time keeps its nanoseconds as a fraction of a second.
    found.push_back({std::string(name), kindOf(status.st_mode), static_cast<std::uint64_t>(status.st_size),
                     Date::fromSecondsSince1970(static_cast<double>(status.st_mtim.tv_sec) + status.st_mtim.tv_nsec / 1e9)});
  }
  ::closedir(directory);
  if (failure != 0) return posixError(failure, "Cannot list", path_);
  // Sorted by name in byte order, so the order does not depend on the file system.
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
    // A folder gives EISDIR, a link ELOOP and anything else EINVAL; none of them is removed.
    const int code = S_ISDIR(status.st_mode) ? EISDIR : S_ISLNK(status.st_mode) ? ELOOP : EINVAL;
    return posixError(code, "Not a file, left in place:", path);
  }
  // Whatever may stand at the name by now, unlinkat takes that entry of this folder, never a folder
  // and never what a link points at.
  if (::unlinkat(fd_, component.c_str(), 0) != 0) return posixError(errno, "Cannot remove", path);
  return {};
}

Expected<void> ContainedFolder::removeFileIfSame(std::string_view name, const FileDescriptor& file) const {
  if (!isSafePathComponent(name)) return unsafeNameError(name, path_);
  const std::string component(name);
  const auto path = path_ / component;
  struct stat named {}, held {};
  if (::fstatat(fd_, component.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return posixError(errno, "Cannot remove", path);
  // The name must hold the same device and inode as the descriptor, or ESTALE is returned and
  // nothing is removed. An invalid descriptor counts as a different file.
  if (!file.valid() || ::fstat(file.get(), &held) != 0 || held.st_dev != named.st_dev || held.st_ino != named.st_ino)
    return posixError(ESTALE, "No longer the file held, left in place:", path);
  if (::unlinkat(fd_, component.c_str(), 0) != 0) return posixError(errno, "Cannot remove", path);
  return {};
}

Expected<void> ContainedFolder::removeItem(std::string_view name) const {
  if (!isSafePathComponent(name)) return unsafeNameError(name, path_);
  // Only the top name is checked here; the names below it come from the folder's own listing.
  return removeTree(name, 0);
}

Expected<void> ContainedFolder::removeTree(std::string_view name, int depth) const {
  const std::string component(name);
  const auto path = path_ / component;
  struct stat status {};
  if (::fstatat(fd_, component.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return posixError(errno, "Cannot remove", path);
  // Anything that is not a folder, a link included, is unlinked as an entry; a link's target is
  // never touched.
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
  // An entry that is already gone (ENOENT) is skipped. Any other failure stops the removal at that
  // entry and leaves the rest, the folder included, in place.
  for (const auto& entry : *listed)
    if (auto removed = inner->removeTree(entry.name, depth + 1); !removed && removed.error().code() != ENOENT)
      return removed;
  // AT_REMOVEDIR removes only an empty folder, so anything added to it during the removal makes
  // this fail.
  if (::unlinkat(fd_, component.c_str(), AT_REMOVEDIR) != 0) return posixError(errno, "Cannot remove", path);
  return {};
}

}  // namespace platform
