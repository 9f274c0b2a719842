#include "metrics/ZVLFellwoodWriter.h"

#include <unistd.h>

#include <cerrno>

#include "ProtocolBuffers2/PBCodedOutputStream.h"
#include "event_log.pb.h"
#include "fetcher/NFKLogger.h"
#include "metrics/internal/ZVLFellwoodFileClaim.h"
#include "metrics/internal/ZVLFellwoodFiles.h"
#include "platform/base/contained_folder.h"
#include "platform/base/file_manager.h"

ZVLFellwoodWriter::ZVLFellwoodWriter(const platform::ContainedFolder& folder, std::string name)
    : path_(folder.path() / name) {
  open(folder, name);
}

ZVLFellwoodWriter::ZVLFellwoodWriter(std::filesystem::path path) : path_(std::move(path)) {
  const std::filesystem::path parent = path_.parent_path();
  if (!platform::isDirectory(parent)) (void)platform::createDirectory(parent, true);
  platform::Expected<platform::ContainedFolder> folder = platform::ContainedFolder::open(parent);
  if (!folder.ok()) {
    openError_ = static_cast<int>(folder.error().code());
    NFKLogger::sharedLogger()->logFuncError("-[ZVLFellwoodWriter initWithPath:]", "Failed to create %@, error (%d)",
                                            path_.string(), openError_);
    return;
  }
  open(folder.value(), path_.filename().string());
}

void ZVLFellwoodWriter::open(const platform::ContainedFolder& folder, const std::string& name) {
  platform::Expected<platform::FileDescriptor> file = folder.openFile(
      name, platform::ContainedFolder::Access::readWrite, platform::ContainedFolder::Creation::newOnly, 0600);
  if (!file.ok()) {
    openError_ = static_cast<int>(file.error().code());
    NFKLogger::sharedLogger()->logFuncError("-[ZVLFellwoodWriter initWithPath:]", "Failed to create %@, error (%d)",
                                            path_.string(), openError_);
    return;
  }
  // The file is claimed for as long as it is open, so that no program sends or drops it while it
  // grows. Another program that found it empty in the moment between may have removed it: the
  // name then counts as taken, and the caller tries the next one.
  if (!ZVLClaimNewFile(folder, name, file.value())) {
    openError_ = EEXIST;
    return;
  }
  fd_ = file.value().release();
}

ZVLFellwoodWriter::~ZVLFellwoodWriter() { close(); }

namespace {

// Waiting records past this size are written at once.
constexpr std::size_t kFlushBytes = 64 * 1024;

}  // namespace

bool ZVLFellwoodWriter::appendLogEvent(const LogEvent& event) {
  if (fd_ < 0) return false;
  // The length prefix and the event stay together in the buffer, so that a record is never split
  // between two writes on its way to the file.
  const std::uint64_t length = event.serializedSize();
  ZVLAppendRecordLength(waiting_, length);
  const std::size_t start = waiting_.size();
  waiting_.resize(start + length);
  PBCodedOutputStream output(waiting_.data() + start, length);
  event.writeToCodedOutputStream(output);
  return waiting_.size() < kFlushBytes || flush();
}

bool ZVLFellwoodWriter::flush() {
  if (waiting_.empty()) return true;
  if (fd_ < 0) {
    waiting_.clear();
    return false;
  }
  std::size_t done = 0;
  while (done < waiting_.size()) {
    const ssize_t written = ::write(fd_, waiting_.data() + done, waiting_.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  const bool whole = done == waiting_.size();
  if (whole) numBytes_ += waiting_.size();
  waiting_.clear();
  if (waiting_.capacity() > 2 * kFlushBytes) waiting_.shrink_to_fit();  // one large event's buffer goes
  if (!whole && done > 0) cutBackToLastRecord();
  return whole;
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
  if (!flush())
    NFKLogger::sharedLogger()->logFuncError("-[ZVLFellwoodWriter close]", "Could not write the last records to %@",
                                            path_.string());
  ::close(fd_);
  fd_ = -1;
}
