// The logger's disk queue: folders per request context, their context files, the writers of the
// open files, rescans into the pending list, the size cap and the removal of emptied folders.
// Everything here runs on the logger's queue.
//
// The queue's root is trusted as configured. Below it no walk follows a symbolic link, so no file
// outside is listed for sending or dropping (a link passed by is logged once per place and
// process), and every file is made, replaced, read and removed through folders opened without
// following one, so a link swapped in after a listing does not redirect it. A context whose folder
// cannot be reached in place (a link on the way) gets no writer: its events are dropped.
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
constexpr const char* kWriterFunction = "-[ZVLFellwoodLogger writerForContext:]";
constexpr const char* kContextFunction = "-[ZVLFellwoodLogger logRequestContextFromFile:]";
// A context file holds a few short strings; anything much larger is not one.
constexpr std::uint64_t kMaxContextFileBytes = 64 * 1024;

// Logs a folder of the queue left out of a walk (a link, or one that cannot be read).
void logLeftOut(const platform::Error& error) { ZVLLogQueuePlaceLeftAlone(kRescanFunction, error); }

// The folder at `relative` below the queue's root. A missing one is nothing; any other failure
// (a link on the way) is logged when `report`.
std::optional<platform::ContainedFolder> queueFolder(const fs::path& root, const fs::path& relative, bool report) {
  platform::Expected<platform::ContainedFolder> folder = ZVLOpenQueueFolder(root, relative, false);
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
    } else if (entry.kind == QueueEntryKind::link && report && ZVLQueueLinkReports().isFirstReportOfLink(folder.path() / entry.name)) {
      logger().logFuncError(kRescanFunction, "Not following the symbolic link %@ in the event-log queue",
                            (folder.path() / entry.name).string());
    }
  }
  return kept;
}

// Removes the item at `relative` below `root`, through folders opened without following a link;
// nothing outside the root.
platform::Expected<void> removeBelow(const fs::path& root, const fs::path& relative) {
  platform::Expected<platform::ContainedFolder> folder = ZVLOpenQueueFolderOf(root, root / relative);
  if (!folder.ok()) return folder.error();
  return folder.value().removeItem(relative.filename().string());
}

bool writeContextFile(const ZVLLogRequestContext& context, const platform::ContainedFolder& folder) {
  platform::Expected<platform::Bytes> archive =
      platform::archivedData(platform::ArchiveObject::object(std::make_shared<ZVLLogRequestContext>(context)));
  if (!archive.ok()) return false;
  return folder.writeFileAtomically(kContextFile, archive.value(), 0600).ok();
}

// The context archived in the file `name` of `folder`; nothing (logged) when it cannot be read or
// holds none. Another run wrote it: only a context (with its client info) is accepted.
std::shared_ptr<const ZVLLogRequestContext> readContextFile(const platform::ContainedFolder& folder,
                                                            const std::string& name) {
  platform::Expected<platform::Bytes> bytes = folder.readFile(name, kMaxContextFileBytes);
  platform::Expected<platform::ArchiveObject> root =
      bytes.ok() ? platform::unarchivedObject(bytes.value(), {ZVLLogRequestContext::kClassName})
                 : platform::Expected<platform::ArchiveObject>(bytes.error());
  std::shared_ptr<ZVLLogRequestContext> context = root.ok() ? root.value().as<ZVLLogRequestContext>() : nullptr;
  if (!context) {
    logger().logFuncError(kContextFunction, "Could not read context file at %@", (folder.path() / name).string());
  }
  return context;
}

}  // namespace

std::shared_ptr<ZVLFellwoodWriter> ZVLFellwoodLogger::writerForContext(
    const std::shared_ptr<const ZVLLogRequestContext>& context) {
  if (auto found = logWriters_.find(context); found != logWriters_.end()) return found->second;

  // The context's folder, made when missing; where it cannot be reached in place, nothing is
  // written and the events are dropped.
  platform::Expected<platform::ContainedFolder> folder =
      ZVLOpenQueueFolder(logDirectory(), fs::path(kLogsFolder) / context->hashForFilePath(), true);
  if (!folder.ok()) {
    ZVLLogQueuePlaceLeftAlone(kWriterFunction, folder.error());
    return nullptr;
  }
  const fs::path contextPath = folder.value().path() / kContextFile;
  const platform::Expected<platform::FileDescriptor> existing = folder.value().openFile(
      kContextFile, platform::ContainedFolder::Access::read, platform::ContainedFolder::Creation::existing);
  const bool present = existing.ok() || existing.error().code() != ENOENT;
  if (present) {
    std::shared_ptr<const ZVLLogRequestContext> stored = readContextFile(folder.value(), kContextFile);
    if (!stored) {
      // Whatever stands at the name (a damaged file, a link) goes, and a good file takes its place.
      (void)folder.value().removeItem(kContextFile);
      if (!writeContextFile(*context, folder.value())) {
        logger().logFuncError(kWriterFunction, "Failed to write context: %@", contextPath.string());
        return nullptr;
      }
    } else if (!stored->isEqual(*context)) {
      logger().logFuncError(kWriterFunction, "ZVLLogRequestContext hash collision. This should be rare. Dropping logs.");
      return nullptr;
    }
  } else if (!writeContextFile(*context, folder.value())) {
    logger().logFuncError(kWriterFunction, "Failed to write context: %@", contextPath.string());
    return nullptr;
  }

  enforceQueueSizeCap();
  std::shared_ptr<ZVLFellwoodWriter> writer = openNewWriter(folder.value());
  if (!writer) return nullptr;
  logWriters_.emplace(context, writer);
  return writer;
}

std::shared_ptr<ZVLFellwoodWriter> ZVLFellwoodLogger::openNewWriter(const platform::ContainedFolder& folder) {
  const std::int64_t now = ZVLCurrentTimeMillis();
  for (int attempt = 0; attempt < kFileNameAttempts; ++attempt) {
    auto writer = std::make_shared<ZVLFellwoodWriter>(folder, std::to_string(now + attempt));
    if (writer->fd() >= 0) return writer;
    if (writer->openError() != EEXIST) return nullptr;
  }
  return nullptr;
}

fs::path ZVLFellwoodLogger::filenameWithCurrentTimeInDirectory(const fs::path& directory) const {
  return directory / std::to_string(ZVLCurrentTimeMillis());
}

std::shared_ptr<const ZVLLogRequestContext> ZVLFellwoodLogger::logRequestContextFromFile(const fs::path& path) const {
  platform::Expected<platform::ContainedFolder> folder = ZVLOpenQueueFolderOf(logDirectory(), path);
  if (!folder.ok()) {
    logger().logFuncError(kContextFunction, "Could not read context file at %@", path.string());
    return nullptr;
  }
  return readContextFile(folder.value(), path.filename().string());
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
    std::shared_ptr<const ZVLLogRequestContext> context = readContextFile(*folder, kContextFile);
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
    std::shared_ptr<const ZVLLogRequestContext> context = readContextFile(*folder, kContextFile);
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
    const fs::path& path = it->second.first;
    platform::Expected<platform::ContainedFolder> folder = ZVLOpenQueueFolderOf(logDirectory(), path);
    const auto claim =
        folder.ok() ? ZVLFellwoodFileClaim::claim(std::move(folder.value()), path.filename().string()) : nullptr;
    if (!claim) continue;
    logger().logFuncError("-[ZVLFellwoodLogger enforceQueueSizeCap]",
                          "Event-log queue holds %llu bytes, more than %llu: dropping its oldest file %@",
                          static_cast<unsigned long long>(total), static_cast<unsigned long long>(cap), path.string());
    if (platform::Expected<void> removed = claim->remove(); !removed.ok()) {
      logger().logFuncError("-[ZVLFellwoodLogger removeItemAtPath:]", "Could not remove item at path %@: %@",
                            path.string(), removed.error().description());
    }
    total -= it->second.second;
  }
}
