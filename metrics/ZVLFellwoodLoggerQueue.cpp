// The logger's disk queue: folders per request context, their context files, the writers of the
// open files, rescans into the pending list, the size cap and the removal of emptied folders.
// Everything here runs on the logger's queue.
//
// The queue's root is trusted as configured. Below it no walk follows a symbolic link, so no file
// outside is listed for sending or dropping (the rescan logs each link it passes by), and every
// removal goes through folders opened without following one, so a link swapped in after a listing
// does not redirect it.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <optional>

#include "fetcher/NFKLogger.h"
#include "metrics/ZVLFellwoodLogger.h"
#include "metrics/internal/ZVLFellwoodFileClaim.h"
#include "metrics/internal/ZVLFellwoodFiles.h"
#include "platform/base/contained_folder.h"
#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"
#include "platform/base/percent_encoding.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogsFolder = "logs";
constexpr const char* kContextFile = "context";
// A new file whose name (the current millisecond) is taken tries the next few milliseconds.
constexpr int kFileNameAttempts = 64;

auto& logger() { return *NFKLogger::sharedLogger(); }

// The leading decimal digits of a name as a log source; 0 when there are none.
std::int32_t leadingLogSource(const std::string& name) {
  std::int64_t value = 0;
  for (char c : name) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > INT32_MAX) return 0;
  }
  return static_cast<std::int32_t>(value);
}

using QueueEntry = platform::ContainedFolder::Entry;
using QueueEntryKind = platform::ContainedFolder::Kind;

constexpr const char* kRescanFunction = "-[ZVLFellwoodLogger updatePendingRequests]";

// Logs a folder of the queue left out of a walk (a link, or one that cannot be read).
void logLeftOut(const platform::Error& error) {
  logger().logFuncError(kRescanFunction, "Left out of the event-log queue: %@", error.description());
}

// The folder at `relative` below the queue's root. A missing one is nothing; any other failure
// (a link on the way) is logged when `report`.
std::optional<platform::ContainedFolder> queueFolder(const fs::path& root, const fs::path& relative, bool report) {
  platform::Expected<platform::ContainedFolder> folder = platform::ContainedFolder::open(root, relative);
  if (folder.ok()) return std::move(folder.value());
  if (report && folder.error().code() != ENOENT) logLeftOut(folder.error());
  return std::nullopt;
}

std::optional<platform::ContainedFolder> subfolder(const platform::ContainedFolder& parent, const std::string& name,
                                                   bool report) {
  platform::Expected<platform::ContainedFolder> folder = parent.folder(name);
  if (folder.ok()) return std::move(folder.value());
  if (report && folder.error().code() != ENOENT) logLeftOut(folder.error());
  return std::nullopt;
}

// The entries of `folder` of one kind, none when it cannot be listed. A link is passed by, and
// logged when `report`.
std::vector<QueueEntry> entriesOfKind(const platform::ContainedFolder& folder, QueueEntryKind kind, bool report) {
  platform::Expected<std::vector<QueueEntry>> entries = folder.entries();
  if (!entries.ok()) {
    if (report) logLeftOut(entries.error());
    return {};
  }
  std::vector<QueueEntry> kept;
  for (QueueEntry& entry : entries.value()) {
    if (entry.kind == kind) {
      kept.push_back(std::move(entry));
    } else if (entry.kind == QueueEntryKind::link && report) {
      logger().logFuncError(kRescanFunction, "Not following the symbolic link %@ in the event-log queue",
                            (folder.path() / entry.name).string());
    }
  }
  return kept;
}

// Removes the item at `relative` below `root` (a folder with everything in it), through folders
// opened without following a link; nothing outside the root.
platform::Expected<void> removeBelow(const fs::path& root, const fs::path& relative) {
  if (relative.empty() || *relative.begin() == ".." || relative.is_absolute()) {
    return platform::posixError(EINVAL, "Not in the event-log queue:", root / relative);
  }
  platform::Expected<platform::ContainedFolder> folder = platform::ContainedFolder::open(root, relative.parent_path());
  if (!folder.ok()) return folder.error();
  return folder.value().removeItem(relative.filename().string());
}

bool writeContextFile(const ZVLLogRequestContext& context, const fs::path& path) {
  platform::Expected<platform::Bytes> archive =
      platform::archivedData(platform::ArchiveObject::object(std::make_shared<ZVLLogRequestContext>(context)));
  if (!archive.ok()) return false;
  return platform::writeFileAtomically(path, archive.value(), 0600).ok();
}

}  // namespace

std::shared_ptr<ZVLFellwoodWriter> ZVLFellwoodLogger::writerForContext(
    const std::shared_ptr<const ZVLLogRequestContext>& context) {
  if (auto found = logWriters_.find(context); found != logWriters_.end()) return found->second;

  const fs::path directory = logDirectory() / kLogsFolder / context->hashForFilePath();
  EnsureDirectory(directory);
  const fs::path contextPath = directory / kContextFile;
  if (platform::itemExists(contextPath)) {
    std::shared_ptr<const ZVLLogRequestContext> stored = logRequestContextFromFile(contextPath);
    if (!stored) {
      removeItemAtPath(contextPath);
      if (!writeContextFile(*context, contextPath)) {
        logger().logFuncError("-[ZVLFellwoodLogger writerForContext:]", "Failed to write context: %@",
                              contextPath.string());
        return nullptr;
      }
    } else if (!stored->isEqual(*context)) {
      logger().logFuncError("-[ZVLFellwoodLogger writerForContext:]",
                            "ZVLLogRequestContext hash collision. This should be rare. Dropping logs.");
      return nullptr;
    }
  } else if (!writeContextFile(*context, contextPath)) {
    logger().logFuncError("-[ZVLFellwoodLogger writerForContext:]", "Failed to write context: %@",
                          contextPath.string());
    return nullptr;
  }

  enforceQueueSizeCap();
  std::shared_ptr<ZVLFellwoodWriter> writer = openNewWriter(directory);
  if (!writer) return nullptr;
  logWriters_.emplace(context, writer);
  return writer;
}

std::shared_ptr<ZVLFellwoodWriter> ZVLFellwoodLogger::openNewWriter(const fs::path& directory) {
  const std::int64_t now = ZVLCurrentTimeMillis();
  for (int attempt = 0; attempt < kFileNameAttempts; ++attempt) {
    auto writer = std::make_shared<ZVLFellwoodWriter>(directory / std::to_string(now + attempt));
    if (writer->fd() >= 0) return writer;
    if (writer->openError() != EEXIST) return nullptr;
  }
  return nullptr;
}

fs::path ZVLFellwoodLogger::filenameWithCurrentTimeInDirectory(const fs::path& directory) const {
  return directory / std::to_string(ZVLCurrentTimeMillis());
}

std::shared_ptr<const ZVLLogRequestContext> ZVLFellwoodLogger::logRequestContextFromFile(const fs::path& path) const {
  platform::Expected<platform::Bytes> bytes = platform::readFile(path);
  if (!bytes.ok()) {
    logger().logFuncError("-[ZVLFellwoodLogger logRequestContextFromFile:]", "Could not read context file at %@",
                          path.string());
    return nullptr;
  }
  // Another run wrote this file: only a context (with its client info) is accepted.
  platform::Expected<platform::ArchiveObject> root =
      platform::unarchivedObject(bytes.value(), {ZVLLogRequestContext::kClassName});
  std::shared_ptr<ZVLLogRequestContext> context = root.ok() ? root.value().as<ZVLLogRequestContext>() : nullptr;
  if (!context) {
    logger().logFuncError("-[ZVLFellwoodLogger logRequestContextFromFile:]", "Could not read context file at %@",
                          path.string());
  }
  return context;
}

void ZVLFellwoodLogger::removeItemAtPath(const fs::path& path) const {
  const fs::path root = logDirectory();
  platform::Expected<void> removed = removeBelow(root, path.lexically_relative(root));
  if (!removed.ok()) {
    logger().logFuncError("-[ZVLFellwoodLogger removeItemAtPath:]", "Could not remove item at path %@: %@",
                          path.string(), removed.error().description());
  }
}

void ZVLFellwoodLogger::flushWriters() {
  for (auto& [context, writer] : logWriters_) writer->close();
  logWriters_.clear();
}

void ZVLFellwoodLogger::updatePendingRequests() {
  std::set<fs::path> listed(sentThisCycle_.begin(), sentThisCycle_.end());
  for (const ZVLFellwoodRequest& request : pendingRequests_) listed.insert(request.path);
  auto append = [&](ZVLFellwoodRequest request) {
    if (listed.insert(request.path).second) pendingRequests_.push_back(std::move(request));
  };

  const fs::path root = logDirectory();
  const std::optional<platform::ContainedFolder> rootFolder = queueFolder(root, {}, true);
  if (!rootFolder) return;
  // The older layout: <percent-escaped account>/<log source>/<file>.
  for (const QueueEntry& accountEntry : entriesOfKind(*rootFolder, QueueEntryKind::folder, true)) {
    if (accountEntry.name == kLogsFolder) continue;
    const std::optional<platform::ContainedFolder> accountFolder = subfolder(*rootFolder, accountEntry.name, true);
    if (!accountFolder) continue;
    const std::string account = platform::removingPercentEncoding(accountEntry.name).value_or(accountEntry.name);
    for (const QueueEntry& sourceEntry : entriesOfKind(*accountFolder, QueueEntryKind::folder, true)) {
      const std::optional<platform::ContainedFolder> sourceFolder = subfolder(*accountFolder, sourceEntry.name, true);
      if (!sourceFolder) continue;
      const fs::path sourcePath = root / accountEntry.name / sourceEntry.name;
      for (const QueueEntry& file : entriesOfKind(*sourceFolder, QueueEntryKind::file, true)) {
        append(ZVLFellwoodRequest::initWithLogSource(leadingLogSource(sourceEntry.name), account, sourcePath / file.name));
      }
    }
  }

  const std::optional<platform::ContainedFolder> logsFolder = subfolder(*rootFolder, kLogsFolder, true);
  if (!logsFolder) return;
  for (const QueueEntry& entry : entriesOfKind(*logsFolder, QueueEntryKind::folder, true)) {
    const fs::path directory = root / kLogsFolder / entry.name;
    const std::optional<platform::ContainedFolder> folder = subfolder(*logsFolder, entry.name, true);
    if (!folder) continue;
    std::shared_ptr<const ZVLLogRequestContext> context = logRequestContextFromFile(directory / kContextFile);
    if (!context) {
      logger().logFuncError(kRescanFunction, "Dropping any logs in directory %@", directory.string());
      removeItemAtPath(directory);
      continue;
    }
    for (const QueueEntry& file : entriesOfKind(*folder, QueueEntryKind::file, true)) {
      if (file.name != kContextFile) append(ZVLFellwoodRequest::initWithLogContext(context, directory / file.name));
    }
  }
}

void ZVLFellwoodLogger::cleanupEmptyDirectories() {
  const fs::path logs = logDirectory() / kLogsFolder;
  const std::optional<platform::ContainedFolder> logsFolder = queueFolder(logDirectory(), kLogsFolder, false);
  if (!logsFolder) return;
  for (const QueueEntry& entry : entriesOfKind(*logsFolder, QueueEntryKind::folder, false)) {
    const std::optional<platform::ContainedFolder> folder = subfolder(*logsFolder, entry.name, false);
    if (!folder) continue;
    platform::Expected<std::vector<QueueEntry>> inside = folder->entries();
    if (inside.ok() && inside.value().size() >= 2) continue;
    const fs::path directory = logs / entry.name;
    std::shared_ptr<const ZVLLogRequestContext> context = logRequestContextFromFile(directory / kContextFile);
    if (context && logWriters_.contains(context)) continue;
    removeItemAtPath(directory);
  }
}

void ZVLFellwoodLogger::enforceQueueSizeCap() {
  const std::uint64_t cap = maxQueueNumBytes();
  std::set<fs::path> open;
  for (const auto& [context, writer] : logWriters_) open.insert(writer->path());
  // Closed event files, oldest first: a name is its creation time in milliseconds.
  std::multimap<std::int64_t, std::pair<fs::path, std::uint64_t>> files;
  std::uint64_t total = 0;
  const fs::path logs = logDirectory() / kLogsFolder;
  const std::optional<platform::ContainedFolder> logsFolder = queueFolder(logDirectory(), kLogsFolder, false);
  if (!logsFolder) return;
  for (const QueueEntry& entry : entriesOfKind(*logsFolder, QueueEntryKind::folder, false)) {
    const std::optional<platform::ContainedFolder> folder = subfolder(*logsFolder, entry.name, false);
    if (!folder) continue;
    for (const QueueEntry& file : entriesOfKind(*folder, QueueEntryKind::file, false)) {
      if (file.name == kContextFile) continue;
      const fs::path path = logs / entry.name / file.name;
      total += file.size;
      if (!open.contains(path)) files.emplace(std::strtoll(file.name.c_str(), nullptr, 10), std::pair{path, file.size});
    }
  }
  for (auto it = files.begin(); total > cap && it != files.end(); ++it) {
    // A file another program writes or sends is theirs to finish.
    const auto claim = ZVLFellwoodFileClaim::claim(it->second.first);
    if (!claim) continue;
    logger().logFuncError("-[ZVLFellwoodLogger enforceQueueSizeCap]",
                          "Event-log queue holds %llu bytes, more than %llu: dropping its oldest file %@",
                          static_cast<unsigned long long>(total), static_cast<unsigned long long>(cap),
                          it->second.first.string());
    removeItemAtPath(it->second.first);
    total -= it->second.second;
  }
}
