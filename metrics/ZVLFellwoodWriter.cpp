#include "metrics/ZVLFellwoodWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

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
  const std::shared_ptr<PBData> data = event.data();
  return writeSerializedEvent(data->data(), data->bytes().size());
}

bool ZVLFellwoodWriter::writeSerializedEvent(const std::uint8_t* bytes, std::size_t length) {
  if (fd_ < 0) return false;
  // The length prefix and the event leave in one write, so that a record is never split between
  // two calls on its way to the file.
  std::vector<std::uint8_t> record;
  record.reserve(length + 5);
  ZVLAppendRecordLength(record, length);
  record.insert(record.end(), bytes, bytes + length);
  ssize_t written;
  do {
    written = ::write(fd_, record.data(), record.size());
  } while (written < 0 && errno == EINTR);
  if (written != static_cast<ssize_t>(record.size())) {
    if (written != 0) cutBackToLastRecord();
    return false;
  }
  numBytes_ += record.size();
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
