#include "metrics/ZVLFellwoodWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "ProtocolBuffers2/PBCodedOutputStream.h"
#include "event_log.pb.h"
#include "fetcher/NFKLogger.h"
#include "metrics/internal/ZVLFellwoodFiles.h"

ZVLFellwoodWriter::ZVLFellwoodWriter(std::filesystem::path path) : path_(std::move(path)) {
  EnsureDirectory(path_.parent_path());
  do {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    openError_ = errno;
    NFKLogger::sharedLogger()->logFuncError("-[ZVLFellwoodWriter initWithPath:]", "Failed to create %@, error (%d)",
                                            path_.string(), openError_);
  }
}

ZVLFellwoodWriter::~ZVLFellwoodWriter() { close(); }

bool ZVLFellwoodWriter::writeLogEvent(const LogEvent& event) {
  if (fd_ < 0) return false;
  // The length prefix and the event leave in one write, so that a record is never split between
  // two calls on its way to the file.
  const std::uint64_t length = event.serializedSize();
  record_.clear();
  ZVLAppendRecordLength(record_, length);
  const std::size_t prefix = record_.size();
  record_.resize(prefix + length);
  PBCodedOutputStream output(record_.data() + prefix, length);
  event.writeToCodedOutputStream(output);

  ssize_t written;
  do {
    written = ::write(fd_, record_.data(), record_.size());
  } while (written < 0 && errno == EINTR);
  if (written != static_cast<ssize_t>(record_.size())) {
    if (written != 0) cutBackToLastRecord();
    return false;
  }
  numBytes_ += record_.size();
  return true;
}

void ZVLFellwoodWriter::cutBackToLastRecord() {
  const auto end = static_cast<off_t>(numBytes_);
  if (::ftruncate(fd_, end) != 0 || ::lseek(fd_, end, SEEK_SET) != end) {
    // The file can no longer be trusted to end on a record: stop appending to it. Readers skip a
    // torn tail.
    NFKLogger::sharedLogger()->logFuncError("-[ZVLFellwoodWriter writeLogEvent:]",
                                            "Could not cut %@ back to its last record, error (%d)", path_.string(),
                                            errno);
    close();
  }
}

void ZVLFellwoodWriter::close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}
