// The older fetcher's developer log: the same HTML page and text records as the session fetcher's
// log, with httpFetcherLogSettings of its own and files named "httpfetcher_<n>". Off unless switched on.
#include "fetcher/NFKHTTPFetcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "fetcher/NFKReadMonitorInputStream.h"
#include "fetcher/internal/NFKFetchLogCore.h"
#include "platform/dispatch/run_loop.h"

namespace fs = std::filesystem;
using platform::Bytes;

namespace {

// The settings carry this class's log name and the file prefix "httpfetcher_".
nfk_fetch_log::Settings& httpFetcherLogSettings() {
  // Never destroyed: fetches log on any thread, also while the program exits.
  static auto* shared = new nfk_fetch_log::Settings("NFKHTTPFetcher", "httpfetcher_");
  return *shared;
}

}  // namespace

// The httpFetcherLogSettings of this class's log, for tests that start from a fresh process state.
nfk_fetch_log::Settings& NFKHTTPFetcherLogSettingsForTesting() { return httpFetcherLogSettings(); }

// A relaxed load is enough because the flag is read on its own and orders no other data.
bool NFKHTTPFetcher::isLoggingEnabled() { return httpFetcherLogSettings().enabled.load(std::memory_order_relaxed); }
void NFKHTTPFetcher::setLoggingEnabled(bool enabled) { httpFetcherLogSettings().enabled = enabled; }
// These calls forward to the shared log core with this class's settings, so both fetchers share
// one implementation but keep separate state.
bool NFKHTTPFetcher::isLoggingToFileEnabled() { return nfk_fetch_log::isLoggingToFileEnabled(httpFetcherLogSettings()); }
void NFKHTTPFetcher::setLoggingToFileEnabled(bool enabled) { nfk_fetch_log::setLoggingToFileEnabled(httpFetcherLogSettings(), enabled); }
std::optional<fs::path> NFKHTTPFetcher::loggingDirectory() { return nfk_fetch_log::loggingDirectory(httpFetcherLogSettings()); }
void NFKHTTPFetcher::setLoggingDirectory(std::optional<fs::path> path) {
  nfk_fetch_log::setLoggingDirectory(httpFetcherLogSettings(), std::move(path));
}
std::optional<fs::path> NFKHTTPFetcher::logDirectoryForCurrentRun() { return nfk_fetch_log::logDirectoryForCurrentRun(httpFetcherLogSettings()); }
std::string NFKHTTPFetcher::loggingProcessName() { return nfk_fetch_log::loggingProcessName(httpFetcherLogSettings()); }
void NFKHTTPFetcher::setLoggingProcessName(std::optional<std::string> name) {
  nfk_fetch_log::setLoggingProcessName(httpFetcherLogSettings(), std::move(name));
}
std::string NFKHTTPFetcher::loggingDateStamp() { return nfk_fetch_log::loggingDateStamp(httpFetcherLogSettings()); }
void NFKHTTPFetcher::setLoggingDateStamp(std::optional<std::string> stamp) {
  nfk_fetch_log::setLoggingDateStamp(httpFetcherLogSettings(), std::move(stamp));
}
std::string NFKHTTPFetcher::processNameLogPrefix() { return nfk_fetch_log::processNameLogPrefix(httpFetcherLogSettings()); }
// Both names are the shared core's constants and are the same for every fetcher.
std::string NFKHTTPFetcher::symlinkNameSuffix() { return nfk_fetch_log::kSymlinkNameSuffix; }
std::string NFKHTTPFetcher::htmlFileName() { return nfk_fetch_log::kHtmlFileName; }
std::optional<std::string> NFKHTTPFetcher::snipSubstringOfString(const std::optional<std::string>& text,
                                                                 std::string_view betweenStartString,
                                                                 std::string_view endString) {
  return nfk_fetch_log::snipSubstringOfString(text, betweenStartString, endString);
}
std::string NFKHTTPFetcher::headersStringForDictionary(const platform::HttpHeaderFields& headers) {
  return nfk_fetch_log::headersStringForDictionary(headers);
}

// Any stat failure, including one caused by permissions, reads as "does not exist".
bool NFKHTTPFetcher::fileOrDirExistsAtPath(const fs::path& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

// Missing ancestors are made first: for "a/b/c" with only "a" present, "a/b" is made and then
// "a/b/c", each with mode 0700. A path that already exists, even as a file, returns true.
bool NFKHTTPFetcher::makeDirectoryUpToPath(const fs::path& path) {
  if (fileOrDirExistsAtPath(path)) return true;
  fs::path parent = path.parent_path();
  // The recursion stops at an empty parent or at the root, where parent_path returns the path
  // itself.
  if (!parent.empty() && parent != path && !makeDirectoryUpToPath(parent)) return false;
  // EEXIST counts as success, so a directory made by someone else between the check and mkdir is
  // accepted.
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// unlink removes only files and links, so a directory gives false.
bool NFKHTTPFetcher::removeItemAtPath(const fs::path& path) { return ::unlink(path.c_str()) == 0; }

bool NFKHTTPFetcher::createSymbolicLinkAtPath(const fs::path& path, const fs::path& withDestinationPath) {
  // symlink takes the target first: the link made at `path` points to withDestinationPath.
  return ::symlink(withDestinationPath.c_str(), path.c_str()) == 0;
}

std::optional<std::string> NFKHTTPFetcher::formattedStringFromData(const Bytes* data, std::string_view contentType,
                                                                   std::optional<platform::json::Value>* JSON) const {
  return nfk_fetch_log::formattedStringFromData(data, contentType, JSON);
}

std::optional<std::string> NFKHTTPFetcher::stringFromStreamData(const Bytes* data, std::string_view contentType) const {
  return nfk_fetch_log::stringFromStreamData(data, contentType);
}

NFKData NFKHTTPFetcher::loggedStreamData() const {
  std::lock_guard lock(lock_);
  // A copy is returned so that the caller's bytes do not change as later stream reads append to
  // the buffer.
  return loggedStreamData_ ? std::make_shared<const Bytes>(*loggedStreamData_) : nullptr;
}

// ---- Stream capture

void NFKHTTPFetcher::setupStreamLogging() {
  {
    // Nothing is captured when logging is off, when a buffer already exists, or when there is no
    // post stream. The capture runs after the lock is released because logCapturePostStream takes
    // lock_ itself.
    std::lock_guard lock(lock_);
    // A retry goes on using the stream captured the first time.
    if (!isLoggingEnabled() || loggedStreamData_ || !postStream_) return;
    loggedStreamData_ = std::make_shared<Bytes>();
  }
  logCapturePostStream();
}

bool NFKHTTPFetcher::logCapturePostStream() {
  std::lock_guard lock(lock_);
  if (!postStream_) return false;
  // The post stream is wrapped in a monitor whose read delegate, inputStream, receives every chunk
  // read. postStream_ is replaced by the monitor, so the upload reads through it.
  auto monitor = NFKReadMonitorInputStream::inputStreamWithStream(postStream_);
  monitor->setReadDelegate(shared_from_this(), &NFKHTTPFetcher::inputStream);
  monitor->setRunLoopModes(runLoopModes_);
  postStream_ = monitor;
  return true;
}

void NFKHTTPFetcher::inputStream(NFKReadMonitorInputStream&, const std::uint8_t* readIntoBuffer, std::size_t length) {
  std::lock_guard lock(lock_);
  // The buffer is created on demand for a monitor that was installed without setupStreamLogging.
  if (!loggedStreamData_) loggedStreamData_ = std::make_shared<Bytes>();
  loggedStreamData_->insert(loggedStreamData_->end(), readIntoBuffer, readIntoBuffer + length);
}

// ---- Deferred logging

bool NFKHTTPFetcher::shouldDeferResponseBodyLogging() const {
  std::lock_guard lock(lock_);
  return shouldDeferResponseBodyLogging_;
}

void NFKHTTPFetcher::setShouldDeferResponseBodyLogging(bool value) {
  std::lock_guard lock(lock_);
  if (value == shouldDeferResponseBodyLogging_) return;
  shouldDeferResponseBodyLogging_ = value;
  // Turning deferral on, or off with nothing pending, only stores the value. Turning it off with a
  // log pending writes that log on the main run loop, and self keeps the fetcher alive until then.
  if (value || !deferredLogPending_) return;
  deferredLogPending_ = false;
  auto self = shared_from_this();
  platform::RunLoop::main()->perform([self] { self->logFetchWithError(std::nullopt); });
}

// ---- One fetch

void NFKHTTPFetcher::logFetchWithError(const std::optional<platform::Error>& error) {
  // The check is made before any work or locking, so fetches log nothing while logging is off.
  if (!isLoggingEnabled()) return;
  nfk_fetch_log::Entry entry;
  entry.style = nfk_fetch_log::Style::Connection;
  entry.error = error;
  std::lock_guard lock(lock_);
  entry.comment = comment_;
  std::optional<platform::Url> requestURL = request_ ? request_->url() : std::nullopt;
  // redirectedFromURL_ holds the URL of the entry logged last (set below), so each hop in a
  // redirect chain names the host it came from.
  if (redirectedFromURL_ && redirectedFromURL_->host()) entry.redirectedFrom = *redirectedFromURL_->host();
  if (request_) {
    entry.method = request_->httpMethod();
    entry.requestHeaders = request_->allHttpHeaderFields();
  }
  if (requestURL) {
    entry.url = requestURL->absoluteString();
    entry.urlScheme = requestURL->scheme();
  }
  // The request body is taken from the captured stream first, then from bodyData_, and from the
  // request's own body only when the others are absent or empty.
  NFKData body = loggedStreamData_ ? std::make_shared<const Bytes>(*loggedStreamData_) : bodyData_;
  if ((!body || body->empty()) && request_) body = request_->httpBody();
  entry.requestBodyLength = body ? body->size() : 0;
  if (logRequestBody_) {
    // The explicit request and response bodies are used once each: exchange clears them, so they
    // apply only to this entry.
    entry.requestBodyText = std::exchange(logRequestBody_, std::nullopt);
  } else {
    entry.requestBodyText =
        nfk_fetch_log::stringFromStreamData(body.get(), entry.requestHeaders.value("Content-Type").value_or(""));
  }
  entry.response = response_;
  entry.status = platform::statusCodeOf(response_);
  entry.responseLength = static_cast<std::int64_t>(downloadedLength_);
  if (downloadedData_ && !downloadedData_->empty()) entry.responseData = std::make_shared<const Bytes>(*downloadedData_);
  if (temporaryDownloadPath_) entry.errorBodyFile = fs::path(*temporaryDownloadPath_);
  if (logResponseBody_) entry.logResponseBody = std::exchange(logResponseBody_, std::nullopt);

  auto record = nfk_fetch_log::writeEntry(httpFetcherLogSettings(), entry);
  // When nothing is written, log_ and redirectedFromURL_ keep their earlier values.
  if (!record) return;
  log_ = std::move(record);
  redirectedFromURL_ = requestURL;
}
