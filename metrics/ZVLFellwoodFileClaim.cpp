#include "metrics/internal/ZVLFellwoodFileClaim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool lockWithoutWaiting(int fd) {
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  return locked == 0;
}

// Whether `path` still names the file open as `fd`: a file removed (and perhaps made again) after it
// was opened is another file.
bool pathNamesDescriptor(int fd, const std::filesystem::path& path) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

std::unique_ptr<ZVLFellwoodFileClaim> ZVLFellwoodFileClaim::claim(const std::filesystem::path& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  if (!lockWithoutWaiting(fd) || !pathNamesDescriptor(fd, path)) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<ZVLFellwoodFileClaim>(new ZVLFellwoodFileClaim(fd, path));
}

ZVLFellwoodFileClaim::~ZVLFellwoodFileClaim() { ::close(fd_); }  // closing releases the lock

bool ZVLClaimNewFile(int fd, const std::filesystem::path& path) {
  return lockWithoutWaiting(fd) && pathNamesDescriptor(fd, path);
}
