// Folders walked, written and cleaned without ever leaving them through a symbolic link: for code
// that makes, replaces or removes files below a trusted root (the app-group container, a program's
// caches) and for code that finds files by listing a folder and removes some of them (sweeps of
// orphans, queues, caches).
//
// A ContainedFolder is a folder opened below a trusted root one path component at a time, none of
// them followed when it is a symbolic link: a link at any level below the root makes the open fail,
// so nothing listed, made, replaced or removed through the folder lies outside the root. The root
// itself is trusted as configured and opened as given, links included. Every file operation is
// relative to the open folder and follows no link at the file's own name, so a link put in place of
// a folder after it was opened cannot redirect it.
//
// Errors are in kPosixErrorDomain (file_io.h) with the errno value as code and name the path: ENOENT
// for what is missing, ELOOP for a symbolic link met where a folder or a file was to be opened,
// ENOTDIR for anything else that is not a folder, EINVAL for a name that is not one safe path
// component.
//
// A value that owns its open folder; one thread at a time per object.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/base/date.h"
#include "platform/base/error.h"
#include "platform/base/file_descriptor.h"

namespace platform {

class ContainedFolder {
 public:
  enum class Kind { file, folder, link, other };
  // What openFile may do about the file's name: open only a file that is there, make it when it is
  // missing, or make it and fail when the name is taken.
  enum class Creation { existing, ifMissing, newOnly };
  enum class Access { read, readWrite };

  // One entry as found in the folder, not followed: a link is reported as a link, with its own date.
  struct Entry {
    std::string name;
    Kind kind;
    std::uint64_t size;  // bytes
    Date modified;
  };

  // Opens `root`, then each component of `relative` below it (empty: the root itself). `relative`
  // must be relative and hold no "." or ".." (EINVAL otherwise).
  static Expected<ContainedFolder> open(const std::filesystem::path& root, const std::filesystem::path& relative = {});
  // The same, making each missing folder of `relative` with `mode` on the way; the root must exist.
  static Expected<ContainedFolder> make(const std::filesystem::path& root, const std::filesystem::path& relative,
                                        mode_t mode = 0700);

  ContainedFolder(ContainedFolder&& other) noexcept;
  ContainedFolder& operator=(ContainedFolder&& other) noexcept;
  ContainedFolder(const ContainedFolder&) = delete;
  ContainedFolder& operator=(const ContainedFolder&) = delete;
  ~ContainedFolder();

  // The folder `name` in this one, opened the same way.
  Expected<ContainedFolder> folder(std::string_view name) const;
  // The same, made with `mode` first when nothing has the name.
  Expected<ContainedFolder> makeFolder(std::string_view name, mode_t mode = 0700) const;

  // Opens the regular file `name`, a new one getting `mode`. Nothing else at the name is opened nor
  // waited on: ELOOP for a link, EISDIR for a folder, EINVAL for the rest (a FIFO, a device).
  // ENOENT when `existing` finds nothing, EEXIST when `newOnly` finds the name taken (by anything).
  Expected<FileDescriptor> openFile(std::string_view name, Access access, Creation creation, mode_t mode = 0600) const;

  // Whether `name`, not followed, is the very file open as `file` (same device and inode): false
  // once it was removed or replaced, even by a file of the same content.
  bool isSameFile(std::string_view name, const FileDescriptor& file) const;
  // The same for the folder `folder` has open: false once it was removed, or another took its name.
  bool isSameFolder(std::string_view name, const ContainedFolder& folder) const;

  // An advisory lock (flock) on this folder itself, for programs that agree to take it before they
  // change what is in the folder (shared) or remove the folder (exclusive). Taken without waiting:
  // true once held, false while another open of the folder (another program's, or another
  // ContainedFolder of this process) holds one that conflicts. Held until this object closes the
  // folder; a killed holder's lock ends with it. Other failures (a file system without such locks)
  // are errors.
  using LockKind = platform::LockKind;
  Expected<bool> tryLock(LockKind kind);

  // Replaces `name` with a regular file holding `bytes`, or makes it: the bytes go to a new
  // temporary file in this folder (a short random name starting ".tmp-"), flushed to disk, which
  // is then renamed over `name` within the folder. Readers see the old file or the new one, never a
  // mixture. A link at `name` is itself replaced, never written through; a folder there fails.
  Expected<void> writeFileAtomically(std::string_view name, const Bytes& bytes, mode_t mode = 0600) const;

  // Moves the regular file `name` into `to` under the same name, never over anything there
  // (EEXIST). Within one file system it is renamed; across file systems it is copied into a new
  // file of `to` under a temporary name, flushed to disk, renamed into place and only then removed
  // here. A link or anything else that is not a regular file is not moved (as openFile refuses it).
  Expected<void> moveFile(std::string_view name, const ContainedFolder& to) const;

  // The whole content of the regular file `name`, opened as openFile does with `existing`, read
  // with pread; EFBIG when it holds more than `maxBytes`.
  Expected<Bytes> readFile(std::string_view name, std::uint64_t maxBytes) const;

  // The entries, sorted by name, without "." and "..". An entry removed while the folder is read is
  // left out.
  Expected<std::vector<Entry>> entries() const;

  // Removes the regular file `name`. Anything else there (a folder, a link, a device) is left in
  // place and fails: EISDIR for a folder, ELOOP for a link, EINVAL for the rest.
  Expected<void> removeFile(std::string_view name) const;

  // Removes `name` only while it is the file open as `file` (isSameFile): ENOENT when nothing is
  // there any more, ESTALE when something else has taken the name (it is left in place). For a file
  // this program made and still holds, so that what another program put at the name since stays.
  Expected<void> removeFileIfSame(std::string_view name, const FileDescriptor& file) const;

  // Removes `name` whatever it is: a folder with everything in it, each level opened as above; a
  // link itself, never what it points at. Folders nested deeper than 64 levels fail with
  // ENAMETOOLONG and are left, with what remains in them.
  Expected<void> removeItem(std::string_view name) const;

  // The folder's path, for messages.
  const std::filesystem::path& path() const { return path_; }

 private:
  ContainedFolder(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  Expected<void> removeTree(std::string_view name, int depth) const;
  Expected<FileDescriptor> openChecked(const std::string& name, int flags, mode_t mode) const;
  Expected<void> renameWithoutReplacing(const std::string& from, const ContainedFolder& to,
                                        const std::string& name) const;
  Expected<void> copyFile(const std::string& name, const ContainedFolder& to, mode_t mode) const;
  // Whether `name`, not followed, is the very file or folder open as `fd`.
  bool isSameOpen(std::string_view name, int fd) const;

  int fd_ = -1;
  std::filesystem::path path_;
};

}  // namespace platform
