/*
 * Writes finished log lines to file descriptors, and fans one line out to several writers.
 * Standard output and standard error are borrowed and never closed. A descriptor opened for a path
 * is owned and closed together with its writer.
 */
#include "fetcher/NFKLogWriters.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

std::shared_ptr<NFKFileHandleLogWriter> NFKFileHandleLogWriter::standardOutput() {
  return std::shared_ptr<NFKFileHandleLogWriter>(new NFKFileHandleLogWriter(STDOUT_FILENO, false));
}

std::shared_ptr<NFKFileHandleLogWriter> NFKFileHandleLogWriter::standardError() {
  return std::shared_ptr<NFKFileHandleLogWriter>(new NFKFileHandleLogWriter(STDERR_FILENO, false));
}

std::shared_ptr<NFKFileHandleLogWriter> NFKFileHandleLogWriter::fileHandleForLoggingAtPath(
    const std::optional<std::string>& path, mode_t mode) {
  if (!path) return nullptr;
  // O_APPEND puts every write at the current end of the file, and O_CLOEXEC keeps the descriptor
  // out of child processes.
  int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, mode);
  if (fd < 0) return nullptr;
  return std::shared_ptr<NFKFileHandleLogWriter>(new NFKFileHandleLogWriter(fd, true));
}

NFKFileHandleLogWriter::~NFKFileHandleLogWriter() {
  if (ownsDescriptor_) ::close(fd_);
}

void NFKFileHandleLogWriter::logMessage(const std::string& message, std::int32_t) {
  std::string line = message + "\n";
  std::lock_guard lock(lock_);
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, data, left);
    // A write interrupted by a signal is retried, and a partial write moves on through the rest of
    // the line.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // logging never fails its caller
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

void NFKArrayCompositeLogWriter::logMessage(const std::string& message, std::int32_t level) {
  // The lock is held across all writers, so every writer receives messages in the same order.
  std::lock_guard lock(lock_);
  for (const auto& writer : writers_)
    if (writer) writer->logMessage(message, level);
}
