/*
 * Streams track their progress through a StreamStatus, which decides what read() may do. The base
 * class answers property requests with nothing. DataInputStream reads from an offset into a
 * shared, immutable buffer. FileInputStream opens its path only when open() is called and reads
 * with pread at its own offset. It records errno failures as an Error and closes its descriptor in
 * close() or in the destructor.
 */
#include "platform/net/input_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/base/file_io.h"

namespace platform {

std::optional<std::any> InputStream::propertyForKey(const std::string&) const { return std::nullopt; }

bool InputStream::setProperty(std::any, const std::string&) { return false; }

void DataInputStream::open() {
  // open() acts only from NotOpen, so a stream that was closed cannot be reopened. Empty data goes
  // straight to AtEnd.
  if (status_ == StreamStatus::NotOpen) status_ = data_->empty() ? StreamStatus::AtEnd : StreamStatus::Open;
}

void DataInputStream::close() { status_ = StreamStatus::Closed; }

ssize_t DataInputStream::read(std::uint8_t* buffer, std::size_t maxLength) {
  // Reads at AtEnd are allowed and return 0.
  if (status_ != StreamStatus::Open && status_ != StreamStatus::AtEnd) return -1;
  std::size_t count = std::min(maxLength, data_->size() - offset_);
  if (count > 0) std::memcpy(buffer, data_->data() + offset_, count);
  offset_ += count;
  // With 10 bytes, an offset of 6 and a maxLength of 8, count is 4, the offset becomes 10 and the
  // status becomes AtEnd.
  if (offset_ == data_->size()) status_ = StreamStatus::AtEnd;
  return static_cast<ssize_t>(count);
}

bool DataInputStream::hasBytesAvailable() const { return status_ == StreamStatus::Open && offset_ < data_->size(); }

FileInputStream::~FileInputStream() {
  if (fd_ >= 0) ::close(fd_);
}

void FileInputStream::open() {
  if (status_ != StreamStatus::NotOpen) return;
  fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = posixError(errno, "open", path_);
    status_ = StreamStatus::Error;
    return;
  }
  status_ = StreamStatus::Open;
}

void FileInputStream::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // An Error status survives close(), so streamStatus() and streamError() still report the
  // failure.
  if (status_ != StreamStatus::Error) status_ = StreamStatus::Closed;
}

ssize_t FileInputStream::read(std::uint8_t* buffer, std::size_t maxLength) {
  if (status_ == StreamStatus::AtEnd) return 0;
  if (status_ != StreamStatus::Open) return -1;
  ssize_t count;
  do {
    count = ::pread(fd_, buffer, maxLength, offset_);
  } while (count < 0 && errno == EINTR);
  if (count < 0) {
    error_ = posixError(errno, "read", path_);
    status_ = StreamStatus::Error;
    return -1;
  }
  // A zero-length request returns 0 without marking the end.
  if (count == 0 && maxLength > 0) status_ = StreamStatus::AtEnd;
  offset_ += count;
  return count;
}

// An open file cannot tell whether bytes remain without reading, so it answers true.
bool FileInputStream::hasBytesAvailable() const { return status_ == StreamStatus::Open; }

}  // namespace platform
