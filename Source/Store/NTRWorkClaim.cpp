#include "Source/Store/NTRWorkClaim.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "Source/Store/NTRBlobPaths.h"
#include "Source/Util/NTRError.h"
#include "fetcher/NFKLogger.h"
#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"
#include "platform/base/link_reports.h"

namespace {

namespace fs = std::filesystem;

using platform::ContainedFolder;

constexpr const char* kClaimsFolder = ".claims";
constexpr const char* kSweepClaim = ".sweep";
constexpr const char* kStoreChangesClaim = ".changes";
// In the account's folder, beside its uploads' claims, whose names are client ids (an upload of a
// blob with this id would only wait for a sync, or keep one waiting).
constexpr const char* kSyncClaim = ".sync";
constexpr const char* kClaimFunction = "-[NTRWorkClaim claim]";

void logFailure(const platform::Error& error) {
  NFKLogger::sharedLogger()->logFuncError(kClaimFunction, "Failed to claim work with error %@, %@", error,
                                          NTRUserInfoDescription(error));
}

// A link on the way refuses the claim every time the work is tried (on every sync): it is logged
// the first time only, once per place and process. Other failures are logged each time.
void logRefusal(const platform::Error& error) {
  // Never destroyed: work is claimed on worker threads, also while the program exits.
  static auto& linkReports = *new platform::LinkReports;
  if (linkReports.isFirstReport(error)) logFailure(error);
}

// "it is a FIFO" and the like, for what the folder layer refused as neither a regular file, a folder
// nor a link (EINVAL), looked at again without following it; only for the words of the refusal.
std::string kindOfSpecialFile(const platform::Error& cause) {
  const auto* place = platform::infoValue<std::string>(cause.userInfo(), "NSFilePath");
  struct stat status {};
  if (place && ::lstat(place->c_str(), &status) == 0) {
    if (S_ISFIFO(status.st_mode)) return "it is a FIFO";
    if (S_ISSOCK(status.st_mode)) return "it is a socket";
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "it is a device";
  }
  return "it is a FIFO, a device or a socket";
}

// What keeps the place a failed open or lock of the claims' folders and files names from being
// used, as contained_folder.h reports it.
std::string problemOf(const platform::Error& cause) {
  if (cause.domain() != platform::kPosixErrorDomain) return cause.localizedDescription();
  switch (cause.code()) {
    case ELOOP:
      return "it is a symbolic link, which is not followed";
    case EISDIR:
      return "it is a folder, not a file";
    case ENOTDIR:
      return "it is not a folder";
    case EINVAL:
      return kindOfSpecialFile(cause) + ", not a regular file";
    default:
      return std::strerror(static_cast<int>(cause.code()));
  }
}

// The refusal of a claim whose place cannot be used, `problem` telling why; `cause` is the
// platform's error, which names the place.
platform::Error placeUnusable(const platform::Error& cause, const std::string& problem) {
  const auto* place = platform::infoValue<std::string>(cause.userInfo(), "NSFilePath");
  if (place && place->empty()) place = nullptr;
  platform::InfoDictionary info;
  info[platform::kLocalizedDescriptionKey] =
      "The work cannot be claimed" + (place ? " at " + *place : std::string()) + ": " + problem + ".";
  if (place) info["NSFilePath"] = *place;
  info[kNTRWorkClaimProblemKey] = problem;
  info[platform::kUnderlyingErrorKey] = cause;
  return platform::Error(kNTRWorkClaimErrorDomain, NTRWorkClaimErrorPlaceUnusable, std::move(info));
}

platform::Error placeUnusable(const platform::Error& cause) { return placeUnusable(cause, problemOf(cause)); }

platform::Error heldElsewhere(const std::string& description) {
  return platform::Error::withDescription(kNTRWorkClaimErrorDomain, NTRWorkClaimErrorHeldElsewhere, description);
}

// "<container>/.claims", made when missing; fails without a container, or when it cannot be made
// or reached in place (logged).
platform::Expected<ContainedFolder> openClaimsFolder() {
  const auto container = platform::appGroupContainer(platform::kVellAppGroupIdentifier);
  if (!container) return placeUnusable(NTRBlobPaths::containerMissingError(), "the app-group container is missing");
  auto folder = ContainedFolder::make(*container, kClaimsFolder);
  if (!folder) {
    logRefusal(folder.error());
    return placeUnusable(folder.error());
  }
  return folder;
}

// "<container>/.claims/<account>", where an account's upload and sync claims live, made when
// missing; fails when it cannot be made or reached in place (logged). The account id is a checked
// file name.
platform::Expected<ContainedFolder> openAccountClaimsFolder(std::string_view accountId) {
  auto claims = openClaimsFolder();
  if (!claims) return claims.error();
  auto folder = claims->makeFolder(accountId);
  if (!folder) {
    logRefusal(folder.error());
    return placeUnusable(folder.error());
  }
  return folder;
}

// The claim, or nothing (the refusal logged where it was met).
std::unique_ptr<NTRWorkClaim> claimOrNothing(platform::Expected<std::unique_ptr<NTRWorkClaim>> claim) {
  return claim ? std::move(*claim) : nullptr;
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
  auto accountFolder = openAccountClaimsFolder(accountId);
  if (!accountFolder) return nullptr;
  return claimOrNothing(claim(std::move(*accountFolder), clientId));
}

std::unique_ptr<NTRWorkClaim> NTRWorkClaim::claimOrphanSweep() {
  auto claims = openClaimsFolder();
  if (!claims) return nullptr;
  return claimOrNothing(claim(std::move(*claims), kSweepClaim));
}

namespace {

enum class TurnKind { storeChanges, sync };

std::mutex waitHookMutex;
std::function<void()>& waitHook(TurnKind kind) {
  // Never destroyed: a waiting thread may outlive statics.
  static auto* hooks = new std::function<void()>[2];
  return hooks[kind == TurnKind::storeChanges ? 0 : 1];
}

void setWaitHook(TurnKind kind, std::function<void()> hook) {
  std::lock_guard lock(waitHookMutex);
  waitHook(kind) = std::move(hook);
}

template <TurnKind kind>
void runWaitHook() {
  std::function<void()> hook;
  {
    std::lock_guard lock(waitHookMutex);
    hook = waitHook(kind);
  }
  if (hook) hook();
}

}  // namespace

void NTRWorkClaim::setStoreChangesWaitHookForTesting(std::function<void()> hook) {
  setWaitHook(TurnKind::storeChanges, std::move(hook));
}

void NTRWorkClaim::setSyncTurnWaitHookForTesting(std::function<void()> hook) {
  setWaitHook(TurnKind::sync, std::move(hook));
}

std::unique_ptr<NTRWorkClaim> NTRWorkClaim::waitForStoreChanges(double timeoutSeconds) {
  return claimOrNothing(waitForTurn(openClaimsFolder, kStoreChangesClaim, timeoutSeconds,
                                    runWaitHook<TurnKind::storeChanges>, "the notes store's changes"));
}

platform::Expected<std::unique_ptr<NTRWorkClaim>> NTRWorkClaim::waitForSyncTurn(std::string_view accountId,
                                                                                 double timeoutSeconds) {
  if (!NTRBlobPaths::checkComponent(accountId, kClaimFunction)) {
    const auto claims = claimsDirectory().value_or(fs::path());
    return placeUnusable(platform::posixError(EINVAL, "Not one path component: \"" + std::string(accountId) + "\" in",
                                              claims),
                         "the account id \"" + std::string(accountId) + "\" is not one safe file name");
  }
  return waitForTurn([accountId] { return openAccountClaimsFolder(accountId); }, kSyncClaim, timeoutSeconds,
                     runWaitHook<TurnKind::sync>, "the turn to sync the account");
}

platform::Expected<std::unique_ptr<NTRWorkClaim>> NTRWorkClaim::waitForTurn(
    const std::function<platform::Expected<ContainedFolder>()>& openFolder, std::string_view name,
    double timeoutSeconds, void (*onWait)(), const char* what) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(std::max(0.0, timeoutSeconds)));
  // A turn lasts milliseconds to a few seconds: short polls at first, then longer.
  auto pause = std::chrono::milliseconds(2);
  bool waiting = false;
  while (true) {
    // Opened anew each time: the folder is reached in place on every attempt. A place that cannot
    // be used stays so however long one waits: it ends the wait at once.
    auto folder = openFolder();
    if (!folder) return folder.error();
    auto held = claim(std::move(*folder), name);
    if (held || !held.error().is(kNTRWorkClaimErrorDomain, NTRWorkClaimErrorHeldElsewhere)) return held;
    if (!waiting) {
      waiting = true;
      onWait();
    }
    const auto now = Clock::now();
    if (now >= deadline) {
      NFKLogger::sharedLogger()->logFuncError(kClaimFunction, "Another program kept %@ past the wait",
                                              std::string(what));
      return heldElsewhere("Another program kept " + std::string(what) + " past the wait.");
    }
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

platform::Expected<std::unique_ptr<NTRWorkClaim>> NTRWorkClaim::claim(ContainedFolder folder, std::string_view name) {
  // A holder that gives up removes the file while it still holds the lock: a claimer that opened the
  // old file and locks it afterwards finds another file (or none) at the name, and tries again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Nothing but a regular file is opened, and nothing else at the name is removed or replaced.
    auto file = folder.openFile(name, ContainedFolder::Access::readWrite, ContainedFolder::Creation::ifMissing);
    if (!file) {
      logRefusal(file.error());
      return placeUnusable(file.error());
    }
    const auto locked =
        platform::tryLock(file->get(), platform::LockKind::exclusive, "Cannot lock the claim", folder.path() / std::string(name));
    if (!locked) {
      logFailure(locked.error());
      return placeUnusable(locked.error(), std::strerror(static_cast<int>(locked.error().code())));
    }
    if (!*locked) return heldElsewhere("Another program holds the claim.");
    if (folder.isSameFile(name, *file))
      return std::unique_ptr<NTRWorkClaim>(new NTRWorkClaim(std::move(folder), std::string(name), std::move(*file)));
  }
  // The file kept changing under the lock: holders come and go.
  return heldElsewhere("Another program holds the claim.");
}

NTRWorkClaim::~NTRWorkClaim() {
  // Removed while the lock is still held (file_ closes after this body), and only while the name is
  // still the file locked.
  (void)folder_.removeFileIfSame(name_, file_);
}
