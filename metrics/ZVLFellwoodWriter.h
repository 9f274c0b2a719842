// Appends length-prefixed LogEvent records to one queue file. The file is created exclusively with
// mode 0600 and only ever appended to; each record is the event's length as a base-128 varint and
// then the serialised event.
//
// A record is written whole or not at all: a failed or short write cuts the file back to the end of
// the last whole record, so a reader never meets a torn record from a write that failed (a process
// killed in the middle of a write can still leave one; ZVLFellwoodRecords skips it on reading).
//
// One thread at a time (the logger's queue). The writer owns its descriptor and closes it when
// released.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

class LogEvent;

class ZVLFellwoodWriter {
 public:
  // initWithPath:: makes the parent folder, then opens the path write-only, create-exclusive, mode
  // 0600. A failed open is logged and leaves fd() at -1 (and errno() telling why).
  explicit ZVLFellwoodWriter(std::filesystem::path path);
  ~ZVLFellwoodWriter();
  ZVLFellwoodWriter(const ZVLFellwoodWriter&) = delete;
  ZVLFellwoodWriter& operator=(const ZVLFellwoodWriter&) = delete;

  // True when the whole record was written.
  bool writeLogEvent(const LogEvent& event);
  void close();

  int fd() const { return fd_; }
  // Bytes of whole records written by this writer.
  std::uint64_t numBytes() const { return numBytes_; }
  const std::filesystem::path& path() const { return path_; }
  // The errno of a failed open, 0 otherwise.
  int openError() const { return openError_; }

 private:
  // Drops a partly written record: back to the end of the last whole one.
  void cutBackToLastRecord();

  // The record being written; kept to spare an allocation per event.
  std::vector<std::uint8_t> record_;
  std::filesystem::path path_;
  int fd_ = -1;
  int openError_ = 0;
  std::uint64_t numBytes_ = 0;
};
