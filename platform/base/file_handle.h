// An open file, read at explicit offsets. Reads use pread, so they neither move nor depend on a
// shared file position (several threads may read one handle), and a file that shrinks gives a
// short read instead of a fault, as it would through a mapping.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/base/bytes.h"
#include "platform/base/error.h"

namespace platform {

class FileHandle {
  struct Passkey {};

 public:
  // Opens `path` for reading; the error is in the POSIX domain with the errno value.
  static Expected<std::shared_ptr<FileHandle>> fileHandleForReadingAtPath(const std::filesystem::path& path);
  // The same for a file that must be a regular file (a shared or stored file): anything else there
  // (a folder, a FIFO, a device, or a file swapped for one while it is opened) fails with EINVAL,
  // and the open never waits on it.
  static Expected<std::shared_ptr<FileHandle>> fileHandleForReadingRegularFileAtPath(const std::filesystem::path& path);

  FileHandle(Passkey, int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  // The offset of the end of the file, that is its current length.
  Expected<std::int64_t> seekToEndOfFile() const;

  // Up to `length` bytes from `offset`: fewer only where the file ends first.
  Expected<Bytes> readDataAtOffset(std::int64_t offset, std::int64_t length) const;

  const std::filesystem::path& path() const { return path_; }

 private:
  int fd_;
  std::filesystem::path path_;
};

}  // namespace platform
