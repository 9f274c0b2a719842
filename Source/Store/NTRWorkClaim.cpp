#include "Source/Store/NTRWorkClaim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "Source/Store/NTRBlobPaths.h"
#include "Source/Util/NTRError.h"
#include "fetcher/NFKLogger.h"
#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kClaimsFolder = ".claims";
constexpr const char* kSweepClaim = ".sweep";
constexpr const char* kClaimFunction = "-[NTRWorkClaim claim]";

void logFailure(const platform::Error& error) {
  NFKLogger::sharedLogger()->logFuncError(kClaimFunction, "Failed to claim work with error %@, %@", error,
                                          NTRUserInfoDescription(error));
}

}  // namespace

std::optional<fs::path> NTRWorkClaim::claimsDirectory() {
  const auto container = platform::appGroupContainer(platform::kVellAppGroupIdentifier);
  if (!container) return std::nullopt;
  return *container / kClaimsFolder;
}

std::unique_ptr<NTRWorkClaim> NTRWorkClaim::claimUpload(std::string_view accountId, std::string_view clientId) {
  if (!NTRBlobPaths::checkComponent(accountId, kClaimFunction) || !NTRBlobPaths::checkComponent(clientId, kClaimFunction))
    return nullptr;
  const auto folder = claimsDirectory();
  if (!folder) return nullptr;
  const auto accountFolder = *folder / accountId;
  if (!platform::isDirectory(accountFolder)) {
    if (auto made = platform::createDirectory(accountFolder, true); !made && !platform::isDirectory(accountFolder)) {
      logFailure(made.error());
      return nullptr;
    }
  }
  return claim(accountFolder / clientId);
}

std::unique_ptr<NTRWorkClaim> NTRWorkClaim::claimOrphanSweep() {
  const auto folder = claimsDirectory();
  if (!folder) return nullptr;
  if (!platform::isDirectory(*folder)) {
    if (auto made = platform::createDirectory(*folder, true); !made && !platform::isDirectory(*folder)) {
      logFailure(made.error());
      return nullptr;
    }
  }
  return claim(*folder / kSweepClaim);
}

std::unique_ptr<NTRWorkClaim> NTRWorkClaim::claim(const fs::path& path) {
  // A holder that gives up removes the file while it still holds the lock: a claimer that opened the
  // old file and locks it afterwards finds another file (or none) at the path, and tries again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      logFailure(platform::posixError(errno, "Cannot open the claim", path));
      return nullptr;
    }
    int locked;
    do {
      locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      const int saved = errno;
      ::close(fd);
      if (saved != EWOULDBLOCK) logFailure(platform::posixError(saved, "Cannot lock the claim", path));
      return nullptr;  // another program holds it
    }
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
      return std::unique_ptr<NTRWorkClaim>(new NTRWorkClaim(fd, path));
    ::close(fd);
  }
  return nullptr;
}

NTRWorkClaim::~NTRWorkClaim() {
  ::unlink(path_.c_str());
  ::close(fd_);  // closing releases the lock
}
