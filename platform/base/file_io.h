// Whole-file reads and writes that never leave a half-written file, and advisory locks shared
// between processes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/bytes.h"
#include "platform/base/error.h"
#include "platform/base/file_descriptor.h"

namespace platform {

class ContainedFolder;

// Error domain of file operations; the code is the errno value.
inline constexpr const char* kPosixErrorDomain = "NSPOSIXErrorDomain";

Error posixError(int errnoValue, const std::string& what, const std::filesystem::path& path);

// Reads a whole file with pread, so a file that shrinks meanwhile gives a short read, not a fault.
Expected<Bytes> readFile(const std::filesystem::path& path);

// Writes `bytes` to a new temporary file beside `path` (a short random name starting ".tmp-") with
// the given mode, flushes it to disk and renames it over `path`: readers see the old file or the
// new one, never a mixture.
Expected<void> writeFileAtomically(const std::filesystem::path& path, const Bytes& bytes, mode_t mode = 0600);

// Whether `name` is of the form writeFileAtomically (here and in ContainedFolder) gives the
// temporary file it writes before renaming it into place: ".tmp-" and 16 lower-case hex digits.
// Such a file is another writer's unfinished work, not a file of its own.
bool isAtomicWriteTemporaryName(std::string_view name);

// Creates `path` with `bytes`; fails with EEXIST when it is already there.
Expected<void> createFileExclusively(const std::filesystem::path& path, const Bytes& bytes, mode_t mode = 0600);

// Takes the advisory lock `kind` on the open file or folder `fd` without waiting: true once held,
// false while another open of it (another program's, or another of this process) holds one that
// conflicts. Held until that open is closed; a killed holder's lock ends with it. Any other failure
// (a file system without such locks) is "<what> <path>: <reason>".
Expected<bool> tryLock(int fd, LockKind kind, const std::string& what, const std::filesystem::path& path);

// An exclusive advisory lock (flock) on a lock file, held from construction until destruction.
// Serialises read-modify-write cycles between threads and processes. The lock file is made when
// missing (mode 0600) and left in place afterwards. acquire waits for the lock.
class FileLock {
 public:
  static Expected<FileLock> acquire(const std::filesystem::path& lockPath);
  // The same for the lock file `name` of `folder`, opened as ContainedFolder::openFile opens a file:
  // a link at the name is not followed (ELOOP), and nothing but a regular file is opened.
  static Expected<FileLock> acquire(const ContainedFolder& folder, std::string_view name);
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace platform
