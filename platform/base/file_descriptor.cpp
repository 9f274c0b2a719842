#include "platform/base/file_descriptor.h"

#include <unistd.h>

namespace platform {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void FileDescriptor::reset() {
  // A close interrupted by a signal has still released the descriptor on Linux: never retried.
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

}  // namespace platform
