// The process-wide settings of the fetch log, as both fetcher classes offer them.
#include "fetcher/internal/NFKFetchLogCore.h"

#include "platform/base/file_manager.h"

namespace fs = std::filesystem;

namespace nfk_fetch_log {

bool isLoggingToFileEnabled(Settings& settings) {
  std::lock_guard lock(settings.mutex);
  return settings.toFile;
}

void setLoggingToFileEnabled(Settings& settings, bool value) {
  std::lock_guard lock(settings.mutex);
  settings.toFile = value;
}

std::optional<fs::path> loggingDirectory(Settings& settings) {
  std::lock_guard lock(settings.mutex);
  return loggingDirectoryLocked(settings);
}

void setLoggingDirectory(Settings& settings, std::optional<fs::path> path) {
  std::lock_guard lock(settings.mutex);
  settings.loggingDirectory = std::move(path);
}

std::optional<fs::path> logDirectoryForCurrentRun(Settings& settings) {
  std::lock_guard lock(settings.mutex);
  return runDirectoryLocked(settings);
}

void setLogDirectoryForCurrentRun(Settings& settings, std::optional<fs::path> path) {
  std::lock_guard lock(settings.mutex);
  settings.runDirectory = std::move(path);
  settings.offForRun = false;
}

std::string loggingProcessName(Settings& settings) {
  std::lock_guard lock(settings.mutex);
  return processNameLocked(settings);
}

void setLoggingProcessName(Settings& settings, std::optional<std::string> name) {
  std::lock_guard lock(settings.mutex);
  settings.processName = std::move(name);
}

std::string loggingDateStamp(Settings& settings) {
  std::lock_guard lock(settings.mutex);
  return dateStampLocked(settings);
}

void setLoggingDateStamp(Settings& settings, std::optional<std::string> stamp) {
  std::lock_guard lock(settings.mutex);
  settings.dateStamp = std::move(stamp);
}

std::string processNameLogPrefix(Settings& settings) {
  std::lock_guard lock(settings.mutex);
  return processPrefixLocked(settings);
}

void deleteLogDirectoriesOlderThanDate(Settings& settings, platform::Date date) {
  std::optional<fs::path> root;
  std::optional<fs::path> run;
  {
    std::lock_guard lock(settings.mutex);
    root = loggingDirectoryLocked(settings);
    run = settings.runDirectory;
  }
  if (!root) return;
  auto names = platform::contentsOfDirectory(*root);
  if (!names) return;
  for (const auto& name : *names) {
    fs::path path = *root / name;
    if (run && path == *run) continue;
    auto modified = platform::modificationDate(path);
    if (!modified) {
      platformLog("deleteLogDirectoriesOlderThanDate failed to get mod date of " + path.string() + ": " +
                  modified.error().localizedDescription());
      continue;
    }
    if (modified->secondsSince1970() >= date.secondsSince1970()) continue;
    auto removed = platform::removeItem(path);
    if (!removed)
      platformLog("deleteLogDirectoriesOlderThanDate failed to delete " + path.string() + ": " +
                  removed.error().localizedDescription());
  }
}

}  // namespace nfk_fetch_log
