/*
 * Opens files read-only and close-on-exec into a FileHandle held by shared_ptr, whose destructor
 * closes the descriptor. The Passkey type lets only these factory methods call the public
 * constructor. Reads are positional, so a handle keeps no position state. Failures become
 * POSIX-domain errors through posixError.
 */
#include "platform/base/file_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/base/file_io.h"

namespace platform {

Expected<std::shared_ptr<FileHandle>> FileHandle::fileHandleForReadingAtPath(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return posixError(errno, "Cannot open", path);
  return std::make_shared<FileHandle>(Passkey{}, fd, path);
}

Expected<std::shared_ptr<FileHandle>> FileHandle::fileHandleForReadingRegularFileAtPath(const std::filesystem::path& path) {
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0) return posixError(errno, "Cannot open", path);
  // The path is checked before opening, so open is never attempted on a folder, FIFO or device
  // that is already there.
  if (!S_ISREG(named.st_mode)) return posixError(EINVAL, "Not a regular file:", path);
  // If the path was swapped for a FIFO after the stat, O_NONBLOCK makes open return instead of
  // waiting. O_NOCTTY keeps a terminal from becoming the controlling terminal.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return posixError(errno, "Cannot open", path);
  struct stat opened {};
  // A different device or inode means the path changed between stat and open. The descriptor is
  // closed here because no handle owns it yet.
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev ||
      opened.st_ino != named.st_ino) {
    ::close(fd);
    return posixError(EINVAL, "Not a regular file:", path);
  }
  return std::make_shared<FileHandle>(Passkey{}, fd, path);
}

FileHandle::~FileHandle() { ::close(fd_); }

Expected<std::int64_t> FileHandle::seekToEndOfFile() const {
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0) return posixError(errno, "Cannot find the end of", path_);
  return static_cast<std::int64_t>(end);
}

Expected<Bytes> FileHandle::readDataAtOffset(std::int64_t offset, std::int64_t length) const {
  if (offset < 0 || length < 0) return posixError(EINVAL, "Invalid range for", path_);
  // Never more room than the file has: a length far past its end allocates nothing extra.
  struct stat status {};
  if (::fstat(fd_, &status) != 0) return posixError(errno, "Cannot stat", path_);
  // A negative remainder is clamped to 0, so an offset past the end reads nothing. Example: a
  // 100-byte file with offset 90 and length 50 allocates 10 bytes.
  const std::int64_t available = std::max<std::int64_t>(0, static_cast<std::int64_t>(status.st_size) - offset);
  Bytes bytes(static_cast<std::size_t>(std::min(length, available)));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return posixError(errno, "Cannot read", path_);
    // A read of 0 means the file ended, perhaps because it shrank after the fstat. The loop stops,
    // and the buffer is cut to what was read.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace platform
