// A claim on one event-log queue file across programs. Programs that share the queue folder (two
// extensions with one home, or two copies of one) each scan it; a file is written, sent or dropped
// only by the program that holds its claim: its writer while it appends, the sender while the file
// is on its way and until it is removed, the size cap while it drops it. So no file goes out twice,
// and none goes out or goes away while another program still appends to it.
//
// A claim is an exclusive flock on the file itself: it ends with its holder, also when the holder
// is killed, and one held by another holder is refused at once, never waited for.
//
// One thread at a time (the logger's queue); the claim is given up when it is destroyed.
#pragma once

#include <filesystem>
#include <memory>

class ZVLFellwoodFileClaim {
 public:
  // The claim on the queue file at `path`; nothing when another holder has it or the file is gone.
  static std::unique_ptr<ZVLFellwoodFileClaim> claim(const std::filesystem::path& path);

  ~ZVLFellwoodFileClaim();
  ZVLFellwoodFileClaim(const ZVLFellwoodFileClaim&) = delete;
  ZVLFellwoodFileClaim& operator=(const ZVLFellwoodFileClaim&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  ZVLFellwoodFileClaim(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}

  int fd_;
  std::filesystem::path path_;
};

// Claims a file its writer has just created through `fd`: false when the claim failed or the path no
// longer names that file (a program that saw it empty has removed it meanwhile).
bool ZVLClaimNewFile(int fd, const std::filesystem::path& path);
