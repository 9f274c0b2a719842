#include "Source/Store/NTRBlobOrphanSweep.h"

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
#include "platform/base/contained_folder.h"
#include "platform/base/date.h"
#include "platform/base/file_manager.h"

namespace {

namespace fs = std::filesystem;

using Entry = platform::ContainedFolder::Entry;
using Kind = platform::ContainedFolder::Kind;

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

void logSweepFailure(const platform::Error& error) {
  NFKLogger::sharedLogger()->logFuncError(kSweepFunction, "Failed to delete blob contents with error %@, %@", error,
                                          NTRUserInfoDescription(error));
}

void logUnsweptFolder(const platform::Error& error) {
  NFKLogger::sharedLogger()->logFuncError(kSweepFunction, "Left a folder unswept with error %@, %@", error,
                                          NTRUserInfoDescription(error));
}

// The folder at `relative` below the container, opened without following a link at any level; a
// folder that is missing is nothing to sweep, any other failure (a link) is logged and the folder
// left alone.
std::optional<platform::ContainedFolder> openBelow(const fs::path& container, const fs::path& relative) {
  auto folder = platform::ContainedFolder::open(container, relative);
  if (folder) return std::move(*folder);
  if (folder.error().code() != ENOENT) logUnsweptFolder(folder.error());
  return std::nullopt;
}

// The entries of an open folder; none when it cannot be read (logged).
std::vector<Entry> entriesOf(const platform::ContainedFolder& folder) {
  auto entries = folder.entries();
  if (entries) return std::move(*entries);
  logUnsweptFolder(entries.error());
  return {};
}

// `relative` below `folder`, as a path below the container; one that ContainedFolder::open refuses
// when `folder` is not in the container.
fs::path belowContainer(const fs::path& container, const fs::path& folder, const fs::path& relative) {
  const auto inside = folder.lexically_relative(container);
  if (inside.empty() || *inside.begin() == "..") return "..";
  return inside / relative;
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
  // Only regular files found without following a link go, by their name in the open folder: a link
  // put in place of a folder afterwards cannot lead the removal out of the container.
  const auto sweep = [&](const fs::path& relative, const std::string& accountId) {
    const auto folder = openBelow(base, relative);
    if (!folder) return;
    for (const auto& entry : entriesOf(*folder)) {
      if (entry.kind != Kind::file || named->paths.contains(accountId + "/" + entry.name) ||
          !(entry.modified < cutoff))
        continue;
      if (auto gone = folder->removeFile(entry.name)) {
        ++removed;
      } else if (gone.error().code() != ENOENT) {
        logSweepFailure(gone.error());
      }
    }
  };
  const auto compressed = blobStore.compressedImagesDirectory();
  const auto records = NTRBlobUploadRecord::recordsDirectory();
  for (const auto& accountId : named->accounts) {
    if (!platform::isSafePathComponent(accountId)) continue;
    sweep(accountId, accountId);
    sweep(belowContainer(base, compressed, accountId), accountId);
    // Recorded media uploads of blobs that are gone.
    if (records) sweep(belowContainer(base, *records, accountId), accountId);
  }

  // Upload claims whose holder was killed: a claim that can be taken is held by nobody, and giving
  // it up removes its file.
  const auto claims = NTRWorkClaim::claimsDirectory();
  const auto claimsFolder = claims ? openBelow(base, belowContainer(base, *claims, {})) : std::nullopt;
  for (const auto& account : claimsFolder ? entriesOf(*claimsFolder) : std::vector<Entry>{}) {
    if (account.kind != Kind::folder && account.kind != Kind::link) continue;
    auto accountFolder = claimsFolder->folder(account.name);  // a link is refused, and logged
    if (!accountFolder) {
      logUnsweptFolder(accountFolder.error());
      continue;
    }
    for (const auto& file : entriesOf(*accountFolder))
      if (file.kind == Kind::file) NTRWorkClaim::claimUpload(account.name, file.name).reset();
  }
  return removed;
}
