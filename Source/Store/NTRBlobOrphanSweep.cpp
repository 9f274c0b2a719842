#include "Source/Store/NTRBlobOrphanSweep.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Source/Store/NTRBlobStore.h"
#include "Source/Store/NTRBlobUploadRecord.h"
#include "Source/Store/NTRWorkClaim.h"
#include "Source/Util/NTRError.h"
#include "fetcher/NFKLogger.h"
#include "platform/base/date.h"
#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSweepFunction = "-[NTRBlobOrphanSweep removeOrphanFiles]";

// What the rows name: the accounts, and the "<accountId>/<clientId>" paths of their blobs' files
// (by the blob's ids, and by its stored local path).
struct Named {
  std::set<std::string> accounts;
  std::set<std::string> paths;
};

std::optional<std::vector<platform::ManagedObjectContext::Dictionary>> fetchValues(
    platform::ManagedObjectContext& context, const char* entity, std::vector<std::string> properties) {
  platform::FetchRequest request(entity);
  request.propertiesToFetch = std::move(properties);
  auto rows = context.executeDictionaryFetchRequest(request);
  if (!rows) {
    NTRLogFetchFailure(kSweepFunction, rows.error());
    return std::nullopt;
  }
  return std::move(*rows);
}

const std::string* text(const platform::ManagedObjectContext::Dictionary& row, const char* key) {
  auto found = row.find(key);
  return found == row.end() ? nullptr : found->second.string();
}

std::optional<Named> namedByRows(platform::ManagedObjectContext& context) {
  auto accounts = fetchValues(context, "Account", {"accountId"});
  auto blobs = fetchValues(context, "Blob", {"accountId", "clientId", "localPath"});
  if (!accounts || !blobs) return std::nullopt;
  Named named;
  for (const auto& row : *accounts)
    if (const auto* id = text(row, "accountId")) named.accounts.insert(*id);
  for (const auto& row : *blobs) {
    const auto* accountId = text(row, "accountId");
    if (!accountId) continue;
    named.accounts.insert(*accountId);
    if (const auto* clientId = text(row, "clientId")) named.paths.insert(*accountId + "/" + *clientId);
    if (const auto* localPath = text(row, "localPath")) named.paths.insert(*localPath);
  }
  return named;
}

// The regular files directly in `folder`, with their modification times.
std::vector<std::pair<std::string, platform::Date>> regularFiles(const fs::path& folder) {
  std::vector<std::pair<std::string, platform::Date>> files;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    struct stat status {};
    if (::lstat(it->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    const double seconds = static_cast<double>(status.st_mtim.tv_sec) + status.st_mtim.tv_nsec / 1e9;
    files.emplace_back(it->path().filename().string(), platform::Date::fromSecondsSince1970(seconds));
  }
  return files;
}

// The safe-named folders directly in `folder`.
std::vector<std::string> folders(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    struct stat status {};
    const auto name = it->path().filename().string();
    if (::lstat(it->path().c_str(), &status) == 0 && S_ISDIR(status.st_mode) && platform::isSafePathComponent(name))
      names.push_back(name);
  }
  return names;
}

}  // namespace

std::size_t NTRBlobOrphanSweep::removeOrphanFiles(platform::ManagedObjectContext& context, const NTRBlobStore& blobStore) {
  const auto base = blobStore.blobContentsDirectory();
  if (base.empty()) return 0;
  auto claim = NTRWorkClaim::claimOrphanSweep();
  if (!claim) return 0;
  const auto named = namedByRows(context);
  if (!named) return 0;

  const auto cutoff = platform::Date::now().addingSeconds(-kSafeAgeSeconds);
  std::size_t removed = 0;
  const auto sweep = [&](const fs::path& folder, const std::string& accountId) {
    for (const auto& [name, modified] : regularFiles(folder)) {
      if (named->paths.contains(accountId + "/" + name) || !(modified < cutoff)) continue;
      if (::unlink((folder / name).c_str()) == 0) {
        ++removed;
      } else if (errno != ENOENT) {
        const auto error = platform::posixError(errno, "Cannot remove", folder / name);
        NFKLogger::sharedLogger()->logFuncError(kSweepFunction, "Failed to delete blob contents with error %@, %@", error,
                                                NTRUserInfoDescription(error));
      }
    }
  };
  for (const auto& accountId : named->accounts) {
    if (!platform::isSafePathComponent(accountId)) continue;
    sweep(fs::path(base) / accountId, accountId);
    sweep(fs::path(blobStore.compressedImagesDirectory()) / accountId, accountId);
    // Recorded media uploads of blobs that are gone.
    if (const auto records = NTRBlobUploadRecord::recordsDirectory()) sweep(*records / accountId, accountId);
  }

  // Upload claims whose holder was killed: a claim that can be taken is held by nobody, and giving
  // it up removes its file.
  const auto claims = NTRWorkClaim::claimsDirectory();
  if (!claims) return removed;
  for (const auto& accountId : folders(*claims))
    for (const auto& [name, modified] : regularFiles(*claims / accountId))
      if (platform::isSafePathComponent(name)) NTRWorkClaim::claimUpload(accountId, name).reset();
  return removed;
}
