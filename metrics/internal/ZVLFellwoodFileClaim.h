// A claim on one event-log queue file across programs. Programs that share the queue folder (two
// extensions with one home, or two copies of one) each scan it; a file is written, sent or dropped
// only by the program that holds its claim: its writer while it appends, the sender while the file
// is on its way and until it is removed, the size cap while it drops it. So no file goes out twice,
// and none goes out or goes away while another program still appends to it.
//
// A claim is an exclusive flock on the file itself: it ends with its holder, also when the holder
// is killed, and one held by another holder is refused at once, never waited for. The file is
// reached through its folder, opened without following a link, and is read and removed through that
// folder: it is removed only while its name is still the file claimed.
//
// One thread at a time (the logger's queue); the claim is given up when it is destroyed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/bytes.h"
#include "platform/base/contained_folder.h"
#include "platform/base/file_descriptor.h"

class ZVLFellwoodFileClaim {
 public:
  // The claim on the queue file `name` in `folder`; nothing when another holder has it or the file
  // is gone (or is not a regular file).
  static std::unique_ptr<ZVLFellwoodFileClaim> claim(platform::ContainedFolder folder, std::string name);

  ~ZVLFellwoodFileClaim() = default;  // closing the file releases the lock
  ZVLFellwoodFileClaim(const ZVLFellwoodFileClaim&) = delete;
  ZVLFellwoodFileClaim& operator=(const ZVLFellwoodFileClaim&) = delete;

  // The file's content; EFBIG past `maxBytes`.
  platform::Expected<platform::Bytes> read(std::uint64_t maxBytes) const;
  // Removes the file, while its name is still the file claimed.
  platform::Expected<void> remove() const;
  std::filesystem::path path() const { return folder_.path() / name_; }

 private:
  ZVLFellwoodFileClaim(platform::ContainedFolder folder, std::string name, platform::FileDescriptor file)
      : folder_(std::move(folder)), name_(std::move(name)), file_(std::move(file)) {}

  platform::ContainedFolder folder_;
  std::string name_;
  platform::FileDescriptor file_;  // locked
};

// Claims a file its writer has just created as `file`, `name` in `folder`: false when the claim
// failed or the name no longer names that file (a program that saw it empty has removed it
// meanwhile).
bool ZVLClaimNewFile(const platform::ContainedFolder& folder, std::string_view name,
                     const platform::FileDescriptor& file);
