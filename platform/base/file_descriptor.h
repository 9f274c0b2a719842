// An open file descriptor owned by one value: closed when the value goes, moved but never copied.
// For code that keeps a file open while it works on it, such as a lock held on the file or a file
// appended to (see ContainedFolder::openFile).
//
// One thread at a time per object; the descriptor itself may be used from any thread.
#pragma once

#include <utility>

namespace platform {

// How an advisory lock (flock) is held: beside other shared holders, or alone.
enum class LockKind { shared, exclusive };

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  // The descriptor, -1 when none is held.
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up to the caller, who closes it.
  int release() { return std::exchange(fd_, -1); }
  // Closes the descriptor held, if any (closing also ends any flock taken through it).
  void reset();

 private:
  int fd_ = -1;
};

}  // namespace platform
