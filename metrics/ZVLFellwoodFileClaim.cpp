/*
 * Claims an existing file in a contained folder by taking a non-blocking exclusive flock on an
 * open descriptor, then confirming that the name still refers to that same file. A claim keeps the
 * folder, the name and the descriptor. Reads go through the folder by name, and removal happens
 * only while the name still points at the held file. ZVLClaimNewFile applies the same two checks
 * to a descriptor the caller already holds.
 */
#include "metrics/internal/ZVLFellwoodFileClaim.h"

#include <sys/file.h>

#include <cerrno>

namespace {

bool lockWithoutWaiting(int fd) {
  int locked;
  do {
    // LOCK_NB makes a lock held elsewhere fail at once instead of blocking. Only a call
    // interrupted by a signal is retried.
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  return locked == 0;
}

}  // namespace

std::unique_ptr<ZVLFellwoodFileClaim> ZVLFellwoodFileClaim::claim(platform::ContainedFolder folder, std::string name) {
  auto file =
      folder.openFile(name, platform::ContainedFolder::Access::read, platform::ContainedFolder::Creation::existing);
  if (!file) return nullptr;
  // A file removed (and perhaps made again) after it was opened is another file.
  if (!lockWithoutWaiting(file->get()) || !folder.isSameFile(name, *file)) return nullptr;
  return std::unique_ptr<ZVLFellwoodFileClaim>(
      new ZVLFellwoodFileClaim(std::move(folder), std::move(name), std::move(file.value())));
}

platform::Expected<platform::Bytes> ZVLFellwoodFileClaim::read(std::uint64_t maxBytes) const {
  return folder_.readFile(name_, maxBytes);
}

platform::Expected<void> ZVLFellwoodFileClaim::remove() const { return folder_.removeFileIfSame(name_, file_); }

bool ZVLClaimNewFile(const platform::ContainedFolder& folder, std::string_view name,
                     const platform::FileDescriptor& file) {
  return lockWithoutWaiting(file.get()) && folder.isSameFile(name, file);
}
