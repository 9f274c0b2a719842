// A claim on work that more than one program sharing the app-group container may start on the same
// item: the upload of one blob's media, or the sweep of orphan blob files. A claim is an exclusive
// flock on a file under "<container>/.claims", so it ends with the holder, also when the holder is
// killed; a claim that another program holds is refused at once, never waited for.
//
// The claim file is removed when the claim is given up. A file left by a killed holder is taken
// over by the next claimer (the lock died with its holder).
//
// Any thread; one claim object is owned by one holder and given up when it is destroyed.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

class NTRWorkClaim {
 public:
  // The upload of the blob of these ids; nothing when another program uploads it, or when the
  // ids are not safe file names or the claim file cannot be made (logged).
  static std::unique_ptr<NTRWorkClaim> claimUpload(std::string_view accountId, std::string_view clientId);
  // The sweep of orphan blob files; nothing when another program sweeps.
  static std::unique_ptr<NTRWorkClaim> claimOrphanSweep();
  // "<container>/.claims", where the claim files live; nothing without a container.
  static std::optional<std::filesystem::path> claimsDirectory();

  ~NTRWorkClaim();
  NTRWorkClaim(const NTRWorkClaim&) = delete;
  NTRWorkClaim& operator=(const NTRWorkClaim&) = delete;

 private:
  NTRWorkClaim(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  static std::unique_ptr<NTRWorkClaim> claim(const std::filesystem::path& path);

  int fd_;
  std::filesystem::path path_;
};
