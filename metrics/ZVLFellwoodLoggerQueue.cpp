// The logger's disk queue: folders per request context, their context files, the writers of the
// open files, rescans into the pending list, the size cap and the removal of emptied folders.
// Everything here runs on the logger's queue.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <map>

#include "fetcher/NFKLogger.h"
#include "metrics/ZVLFellwoodLogger.h"
#include "metrics/internal/ZVLFellwoodFileClaim.h"
#include "metrics/internal/ZVLFellwoodFiles.h"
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

// The names in a folder; empty when it cannot be listed.
std::vector<std::string> entriesOf(const fs::path& folder) {
  platform::Expected<std::vector<std::string>> names = platform::contentsOfDirectory(folder);
  return names.ok() ? std::move(names.value()) : std::vector<std::string>{};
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
  platform::Expected<void> removed = platform::removeItem(path);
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
  // The older layout: <percent-escaped account>/<log source>/<file>.
  for (const std::string& accountEntry : entriesOf(root)) {
    if (accountEntry == kLogsFolder || !platform::isDirectory(root / accountEntry)) continue;
    const std::string account = platform::removingPercentEncoding(accountEntry).value_or(accountEntry);
    for (const std::string& sourceEntry : entriesOf(root / accountEntry)) {
      const fs::path sourceFolder = root / accountEntry / sourceEntry;
      if (!platform::isDirectory(sourceFolder)) continue;
      for (const std::string& file : entriesOf(sourceFolder)) {
        append(ZVLFellwoodRequest::initWithLogSource(leadingLogSource(sourceEntry), account, sourceFolder / file));
      }
    }
  }

  const fs::path logs = root / kLogsFolder;
  for (const std::string& entry : entriesOf(logs)) {
    const fs::path directory = logs / entry;
    if (!platform::isDirectory(directory)) continue;
    std::shared_ptr<const ZVLLogRequestContext> context = logRequestContextFromFile(directory / kContextFile);
    if (!context) {
      logger().logFuncError("-[ZVLFellwoodLogger updatePendingRequests]", "Dropping any logs in directory %@",
                            directory.string());
      removeItemAtPath(directory);
      continue;
    }
    for (const std::string& file : entriesOf(directory)) {
      if (file != kContextFile) append(ZVLFellwoodRequest::initWithLogContext(context, directory / file));
    }
  }
}

void ZVLFellwoodLogger::cleanupEmptyDirectories() {
  const fs::path logs = logDirectory() / kLogsFolder;
  for (const std::string& entry : entriesOf(logs)) {
    const fs::path directory = logs / entry;
    if (!platform::isDirectory(directory)) continue;
    if (entriesOf(directory).size() >= 2) continue;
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
  for (const std::string& entry : entriesOf(logs)) {
    for (const std::string& file : entriesOf(logs / entry)) {
      if (file == kContextFile) continue;
      const fs::path path = logs / entry / file;
      platform::Expected<std::uint64_t> size = platform::fileSize(path);
      if (!size.ok()) continue;
      total += size.value();
      if (!open.contains(path)) files.emplace(std::strtoll(file.c_str(), nullptr, 10), std::pair{path, size.value()});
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
