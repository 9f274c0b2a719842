// Appends length-prefixed LogEvent records to one queue file. The file is created exclusively with
// mode 0600 and only ever appended to; each record is the event's length as a base-128 varint and
// then the serialised event.
//
// Records wait in memory and reach the file together, in one write per flush (or per 64 KiB of
// waiting records): a burst of events costs a few system calls, not one per event. Records are
// written whole or not at all: a failed or short write cuts the file back to the end of the last
// whole record before it and drops the records of that write, so a reader never meets a torn
// record from a write that failed (a process killed in the middle of a write can still leave one;
// ZVLFellwoodRecords skips it on reading). Closing flushes first.
//
// The file is made in a folder of the queue opened without following a link, and never through a
// link at its own name.
//
// One thread at a time (the logger's queue). The writer owns its descriptor and closes it when
// released.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class LogEvent;
namespace platform {
class ContainedFolder;
}

class ZVLFellwoodWriter {
 public:
  // Creates the new file `name` in `folder` (exclusively, mode 0600; a link at the name counts as
  // a taken name) and claims it against other programs sharing the queue while it is open. A
  // failed open is logged and leaves fd() at -1 (and openError() telling why: EEXIST also when the
  // new file was taken away before it could be claimed).
  ZVLFellwoodWriter(const platform::ContainedFolder& folder, std::string name);
  // initWithPath: the same in the folder of `path`, which is the caller's own: made when missing
  // and trusted as given.
  explicit ZVLFellwoodWriter(std::filesystem::path path);
  ~ZVLFellwoodWriter();
  ZVLFellwoodWriter(const ZVLFellwoodWriter&) = delete;
  ZVLFellwoodWriter& operator=(const ZVLFellwoodWriter&) = delete;

  // Adds the event's record to the waiting ones. False when the file is closed, or when the
  // waiting records filled the buffer and their write failed (they are dropped).
  bool appendLogEvent(const LogEvent& event);
  // Writes the waiting records; true when they are all in the file (or none waited).
  bool flush();
  // appendLogEvent and flush: true when the whole record is in the file.
  bool writeLogEvent(const LogEvent& event) { return appendLogEvent(event) && flush(); }
  // Flushes, then closes the file.
  void close();

  int fd() const { return fd_; }
  // Bytes of whole records in the file and waiting to be written.
  std::uint64_t numBytes() const { return numBytes_ + waiting_.size(); }
  const std::filesystem::path& path() const { return path_; }
  // The errno of a failed open, 0 otherwise.
  int openError() const { return openError_; }

 private:
  void open(const platform::ContainedFolder& folder, const std::string& name);
  // Drops a partly written record: back to the end of the last whole one.
  void cutBackToLastRecord();

  // The records not yet written, back to back.
  std::vector<std::uint8_t> waiting_;
  std::filesystem::path path_;
  int fd_ = -1;
  int openError_ = 0;
  std::uint64_t numBytes_ = 0;  // whole records in the file
};
