// The logger's disk queue: folders per request context, their context files, the writers of the
// open files, rescans into the pending list, the size cap and the removal of emptied folders.
// Everything here runs on the logger's queue.
//
// The queue's root is trusted as configured. Below it no walk follows a symbolic link, so no file
// outside is listed for sending or dropping (a link passed by is logged once per place and
// process), and every file is made, replaced, read and removed through folders opened without
// following one, so a link swapped in after a listing does not redirect it. A context whose folder
// cannot be reached in place (a link on the way) gets no writer: its events are dropped.
//
// Other programs share the queue and work on it at the same moments. A context's folder is set up
// (made, its context file read or written, a new event file made and claimed) under the folder's
// shared lock; it is dropped (no readable context) or removed (no event file left) only under its
// exclusive lock, taken without waiting. So a folder that another program is setting up, where a
// context file is still to come or a new file is about to be made, is left to that program; a later
// rescan or cleanup looks at it again. The context file is written through an atomic write, whose
// temporary file is never listed as an event file: not sent, not dropped by the size cap. An emptied
// folder goes with such a file only once the file is old enough to be a leftover of a program that
// ended (no program writes one under the exclusive lock, but one that does not take the lock, as an
// older build, might).
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "fetcher/NFKLogger.h"
#include "metrics/ZVLFellwoodLogger.h"
#include "metrics/internal/ZVLFellwoodFileClaim.h"
#include "metrics/internal/ZVLFellwoodFiles.h"
#include "platform/base/contained_folder.h"
#include "platform/base/date.h"
#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"
#include "platform/base/percent_encoding.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogsFolder = "logs";
constexpr const char* kContextFile = "context";
// A new file whose name (the current millisecond) is taken tries the next few milliseconds.
constexpr int kFileNameAttempts = 64;
// How long, in all, setting up a folder waits while other programs remove it (each removal takes
// a moment: the folder held only its context file, or none).
constexpr auto kFolderSetupWait = std::chrono::seconds(2);

// An atomic write's temporary file at least this old (seconds since it was last written) is a
// leftover of a program that ended: writing a context file takes a moment.
constexpr double kLeftoverTemporaryAge = 600;

// Whether `name`, in a context's folder, is an event file of the queue: neither the context file nor
// an atomic write's temporary file (another program's context file on its way).
bool isEventFileName(const std::string& name) {
  return name != kContextFile && !platform::isAtomicWriteTemporaryName(name);
}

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

void logRemovalFailure(const fs::path& path, const platform::Error& error) {
  logger().logFuncError("-[ZVLFellwoodLogger removeItemAtPath:]", "Could not remove item at path %@: %@", path.string(),
                        error.description());
}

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

// The context archived in the file `name` of `folder`; nothing when it cannot be read or holds none
// (logged when `report`). Another run wrote it: only a context (with its client info) is accepted.
std::shared_ptr<const ZVLLogRequestContext> readContextFile(const platform::ContainedFolder& folder,
                                                            const std::string& name, bool report = true) {
  platform::Expected<platform::Bytes> bytes = folder.readFile(name, kMaxContextFileBytes);
  platform::Expected<platform::ArchiveObject> root =
      bytes.ok() ? platform::unarchivedObject(bytes.value(), {ZVLLogRequestContext::kClassName})
                 : platform::Expected<platform::ArchiveObject>(bytes.error());
  std::shared_ptr<ZVLLogRequestContext> context = root.ok() ? root.value().as<ZVLLogRequestContext>() : nullptr;
  if (!context && report) {
    logger().logFuncError(kContextFunction, "Could not read context file at %@", (folder.path() / name).string());
  }
  return context;
}

// The context's folder `name` in "logs", made when missing, under its shared lock: no program drops
// or removes it while this one sets it up. One that another program removes right then is waited
// for and made anew, for kFolderSetupWait at most. Nothing (logged) when it cannot be reached in
// place or the wait ran out.
std::optional<platform::ContainedFolder> folderForSetup(const fs::path& root, const std::string& name) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + kFolderSetupWait;
  auto pause = std::chrono::milliseconds(1);
  while (true) {
    platform::Expected<platform::ContainedFolder> logs = ZVLOpenQueueFolder(root, kLogsFolder, true);
    platform::Expected<platform::ContainedFolder> folder =
        logs.ok() ? logs.value().makeFolder(name) : platform::Expected<platform::ContainedFolder>(logs.error());
    if (!folder.ok()) {
      ZVLLogQueuePlaceLeftAlone(kWriterFunction, folder.error());
      return std::nullopt;
    }
    const platform::Expected<bool> locked = folder.value().tryLock(platform::ContainedFolder::LockKind::shared);
    if (!locked.ok()) {
      // Where folders cannot be locked, none is dropped or removed either (that takes the exclusive
      // lock): the folder is set up as it is.
      logger().logFuncError(kWriterFunction, "%@", locked.error().description());
      return std::move(folder.value());
    }
    if (locked.value() && logs.value().isSameFolder(name, folder.value())) return std::move(folder.value());
    if (Clock::now() >= deadline) {
      logger().logFuncError(kWriterFunction, "Other programs kept removing %@", folder.value().path().string());
      return std::nullopt;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

// Removes the context's folder `name` of `logs` when `stillToGo` holds of it under its exclusive lock,
// which is not waited for: a folder another program is setting up stays, for a later look.
void removeFolderIfStill(const platform::ContainedFolder& logs, const std::string& name,
                         const std::function<bool(const platform::ContainedFolder&)>& stillToGo) {
  std::optional<platform::ContainedFolder> folder = subfolder(logs, name, false);
  if (!folder) return;
  const platform::Expected<bool> locked = folder->tryLock(platform::ContainedFolder::LockKind::exclusive);
  if (!locked.ok()) {
    logger().logFuncError(kRescanFunction, "%@", locked.error().description());
    return;
  }
  // Removed meanwhile by another program, which may have made it again.
  if (!locked.value() || !logs.isSameFolder(name, *folder) || !stillToGo(*folder)) return;
  if (platform::Expected<void> removed = logs.removeItem(name); !removed.ok()) {
    logRemovalFailure(folder->path(), removed.error());
  }
}

// Whether `folder` holds more than its context file and leftovers: an event file, an atomic write's
// temporary file recent enough to be another program's write under way, or anything else (left
// alone, with its folder). True when it cannot be listed.
bool holdsMoreThanItsContext(const platform::ContainedFolder& folder) {
  platform::Expected<std::vector<QueueEntry>> inside = folder.entries();
  if (!inside.ok()) return true;
  const double now = platform::Date::now().secondsSince1970();
  return std::any_of(inside.value().begin(), inside.value().end(), [&](const QueueEntry& entry) {
    if (!platform::isAtomicWriteTemporaryName(entry.name)) return entry.name != kContextFile;
    return now - entry.modified.secondsSince1970() < kLeftoverTemporaryAge;
  });
}

}  // namespace

std::shared_ptr<ZVLFellwoodWriter> ZVLFellwoodLogger::writerForContext(
    const std::shared_ptr<const ZVLLogRequestContext>& context) {
  if (auto found = logWriters_.find(context); found != logWriters_.end()) return found->second;

  // The context's folder, made when missing and held under its shared lock until the new file is
  // made; where it cannot be reached in place, nothing is written and the events are dropped.
  std::optional<platform::ContainedFolder> folder = folderForSetup(logDirectory(), context->hashForFilePath());
  if (!folder) return nullptr;
  const auto setupStep = [&](ZVLFellwoodFolderSetupStep step) {
    if (environment_.folderSetupHook) environment_.folderSetupHook(step, folder->path());
  };
  setupStep(ZVLFellwoodFolderSetupStep::locked);
  const fs::path contextPath = folder->path() / kContextFile;
  const platform::Expected<platform::FileDescriptor> existing = folder->openFile(
      kContextFile, platform::ContainedFolder::Access::read, platform::ContainedFolder::Creation::existing);
  const bool present = existing.ok() || existing.error().code() != ENOENT;
  if (present) {
    std::shared_ptr<const ZVLLogRequestContext> stored = readContextFile(*folder, kContextFile);
    if (!stored) {
      // Whatever stands at the name (a damaged file, a link) goes, and a good file takes its place.
      (void)folder->removeItem(kContextFile);
      if (!writeContextFile(*context, *folder)) {
        logger().logFuncError(kWriterFunction, "Failed to write context: %@", contextPath.string());
        return nullptr;
      }
    } else if (!stored->isEqual(*context)) {
      logger().logFuncError(kWriterFunction, "ZVLLogRequestContext hash collision. This should be rare. Dropping logs.");
      return nullptr;
    }
  } else if (!writeContextFile(*context, *folder)) {
    logger().logFuncError(kWriterFunction, "Failed to write context: %@", contextPath.string());
    return nullptr;
  }
  setupStep(ZVLFellwoodFolderSetupStep::contextWritten);

  enforceQueueSizeCap();
  std::shared_ptr<ZVLFellwoodWriter> writer = openNewWriter(*folder);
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
  if (!removed.ok()) logRemovalFailure(path, removed.error());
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
    std::shared_ptr<const ZVLLogRequestContext> context = readContextFile(*folder, kContextFile, false);
    if (!context) {
      // Dropped only when no program is setting the folder up (its context file may be on its way),
      // and its context is still unreadable then.
      removeFolderIfStill(*logsFolder, entry.name, [&](const platform::ContainedFolder& locked) {
        if (readContextFile(locked, kContextFile)) return false;
        logger().logFuncError(kRescanFunction, "Dropping any logs in directory %@", directory.string());
        return true;
      });
      continue;
    }
    for (const QueueEntry& file : entriesOfKind(*folder, QueueEntryKind::file, true)) {
      if (isEventFileName(file.name)) append(ZVLFellwoodRequest::initWithLogContext(context, directory / file.name));
    }
  }
}

void ZVLFellwoodLogger::cleanupEmptyDirectories() {
  const std::optional<platform::ContainedFolder> logsFolder = queueFolder(logDirectory(), kLogsFolder, false);
  if (!logsFolder) return;
  for (const QueueEntry& entry : entriesOfKind(*logsFolder, QueueEntryKind::folder, false)) {
    const std::optional<platform::ContainedFolder> folder = subfolder(*logsFolder, entry.name, false);
    if (!folder || holdsMoreThanItsContext(*folder)) continue;
    std::shared_ptr<const ZVLLogRequestContext> context = readContextFile(*folder, kContextFile, false);
    if (context && logWriters_.contains(context)) continue;
    // Looked at again under the lock: another program may have made a file in it meanwhile.
    removeFolderIfStill(*logsFolder, entry.name,
                        [](const platform::ContainedFolder& locked) { return !holdsMoreThanItsContext(locked); });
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
      if (!isEventFileName(file.name)) continue;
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
    if (platform::Expected<void> removed = claim->remove(); !removed.ok()) logRemovalFailure(path, removed.error());
    total -= it->second.second;
  }
}
