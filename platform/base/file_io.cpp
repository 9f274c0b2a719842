/*
 * Holds POSIX file helpers: whole-file reads, writes that either complete or leave no partial
 * file, flock locks and errno-to-Error conversion. Atomic writes go through a randomly named
 * temporary file that isAtomicWriteTemporaryName recognises. FileLock owns a raw descriptor whose
 * close releases the flock. Both acquire overloads open the file, wait for the lock, and then hand
 * the descriptor from FileDescriptor to FileLock with release(), so it stays open.
 */
#include "platform/base/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/base/contained_folder.h"
#include "platform/base/file_descriptor.h"
#include "platform/base/internal/file_writing.h"
#include "platform/base/random.h"

namespace platform {
namespace {

// Takes the lock on the open lock file `fd`, waiting for it.
Expected<void> lockWhole(int fd, const std::filesystem::path& lockPath) {
  // Blocking LOCK_EX waits for other holders. Only an interrupted wait is retried; any other
  // failure is returned.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return posixError(errno, "Cannot lock", lockPath);
  }
  return {};
}

}  // namespace

// write may take only part of the bytes, so the loop continues from `done`. A return of 0 counts
// as failure, so the loop can never spin without progress.
bool writeAll(int fd, const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// An atomic write's temporary file: this prefix and 16 lower-case hex digits.
constexpr std::string_view kTemporaryPrefix = ".tmp-";
constexpr std::size_t kTemporaryDigits = 16;

std::string temporaryFileName() {
  char digits[kTemporaryDigits + 1];
  // Two 8-digit lower-case hex fields make the 16 digits, and the array keeps one more byte for
  // the terminator.
  std::snprintf(digits, sizeof digits, "%08x%08x", randomUInt32(), randomUInt32());
  return std::string(kTemporaryPrefix) + digits;
}

bool isAtomicWriteTemporaryName(std::string_view name) {
  // Example: ".tmp-0123456789abcdef" (21 characters) matches. Upper-case digits or any other
  // length do not.
  if (name.size() != kTemporaryPrefix.size() + kTemporaryDigits || !name.starts_with(kTemporaryPrefix)) return false;
  return std::all_of(name.begin() + kTemporaryPrefix.size(), name.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

Expected<bool> tryLock(int fd, LockKind kind, const std::string& what, const std::filesystem::path& path) {
  int locked;
  do {
    // LOCK_NB makes the call fail at once instead of waiting; only EINTR is retried.
    locked = ::flock(fd, (kind == LockKind::shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) return true;
  // A conflicting holder is the expected outcome, so it gives false rather than an error.
  if (errno == EWOULDBLOCK) return false;
  return posixError(errno, what, path);
}

Error posixError(int errnoValue, const std::string& what, const std::filesystem::path& path) {
  InfoDictionary info;
  // Example: "Cannot open", /a and ENOENT give "Cannot open /a: No such file or directory". The
  // path is also stored under NSFilePath.
  info[kLocalizedDescriptionKey] = what + " " + path.string() + ": " + std::strerror(errnoValue);
  info["NSFilePath"] = path.string();
  return Error(kPosixErrorDomain, errnoValue, std::move(info));
}

Expected<Bytes> readFile(const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return posixError(errno, "Cannot open", path);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return posixError(errno, "Cannot stat", path);
  // The size from fstat is only the first guess, because the file may change while it is read.
  Bytes bytes(static_cast<std::size_t>(status.st_size));
  std::size_t done = 0;
  while (true) {
    // When the buffer is full, it grows by 4096 and probes again. The loop ends only on a read of
    // 0, so a file whose reported size is 0 still has its bytes read.
    if (done == bytes.size()) bytes.resize(bytes.size() + 4096);  // the file may have grown
    ssize_t n = ::pread(fd.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return posixError(errno, "Cannot read", path);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

Expected<void> writeFileAtomically(const std::filesystem::path& path, const Bytes& bytes, mode_t mode) {
  // The temporary file sits in the same folder, so the rename stays within one file system.
  const std::filesystem::path temporary = path.parent_path() / temporaryFileName();
  {
    // O_EXCL refuses a name that already exists, so another writer's temporary file is never
    // reused. The block closes the descriptor before the rename.
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (fd.get() < 0) return posixError(errno, "Cannot create", temporary);
    // fchmod sets the exact mode, which open's umask may have narrowed. fsync runs before the
    // rename, so the new name never shows unflushed contents. errno is saved before unlink can
    // change it.
    if (::fchmod(fd.get(), mode) != 0 || !writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0) {
      int saved = errno;
      ::unlink(temporary.c_str());
      return posixError(saved, "Cannot write", temporary);
    }
  }
  // On a failed rename the temporary file is removed, and `path` keeps its old contents.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    int saved = errno;
    ::unlink(temporary.c_str());
    return posixError(saved, "Cannot replace", path);
  }
  return {};
}

Expected<void> createFileExclusively(const std::filesystem::path& path, const Bytes& bytes, mode_t mode) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (fd.get() < 0) return posixError(errno, "Cannot create", path);
  // A failed write removes the partial file, so `path` is left absent. Unlike writeFileAtomically,
  // this path does no fsync.
  if (::fchmod(fd.get(), mode) != 0 || !writeAll(fd.get(), bytes)) {
    int saved = errno;
    ::unlink(path.c_str());
    return posixError(saved, "Cannot write", path);
  }
  return {};
}

Expected<FileLock> FileLock::acquire(const std::filesystem::path& lockPath) {
  FileDescriptor fd(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (fd.get() < 0) return posixError(errno, "Cannot open lock", lockPath);
  if (auto locked = lockWhole(fd.get(), lockPath); !locked) return locked.error();
  // release() hands the descriptor over, so FileDescriptor's destructor does not close it and drop
  // the lock.
  return FileLock(fd.release());
}

Expected<FileLock> FileLock::acquire(const ContainedFolder& folder, std::string_view name) {
  auto file = folder.openFile(name, ContainedFolder::Access::readWrite, ContainedFolder::Creation::ifMissing);
  if (!file) return file.error();
  // The path is built only for error messages; the lock is taken on the descriptor openFile
  // returned.
  if (auto locked = lockWhole(file->get(), folder.path() / std::string(name)); !locked) return locked.error();
  return FileLock(file->release());
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    // Closing the descriptor held before releases its lock before this object takes over the other
    // one.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the flock
}

}  // namespace platform
