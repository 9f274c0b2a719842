// The session fetcher's developer log: every finished fetch as an HTML entry and a text record in
// the run folder, with secrets cut out. Off unless setLoggingEnabled(true) is called.
#include "fetcher/NFKSessionFetcher.h"

#include <utility>

#include "fetcher/NFKReadMonitorInputStream.h"
#include "fetcher/internal/NFKFetchLogCore.h"
#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"

namespace fs = std::filesystem;
using platform::Bytes;

namespace {

// All static logging accessors of NFKSessionFetcher read and write this one object, so a setting
// made through any call applies to every fetcher in the process. The function-local static is
// built on first use, and C++ makes that first construction happen once even when several threads
// call at the same time.
nfk_fetch_log::Settings& sessionFetcherLogSettings() {
  // Never destroyed: fetches log on any thread, also while the program exits.
  static auto* shared = new nfk_fetch_log::Settings("NFKSessionFetcher", "fetch_");
  return *shared;
}

}  // namespace

// The sessionFetcherLogSettings of this class's log, for tests that start from a fresh process state.
nfk_fetch_log::Settings& NFKSessionFetcherLogSettingsForTesting() { return sessionFetcherLogSettings(); }

// A relaxed load is enough because only the flag itself is read. Nothing else is published through
// it, so a fetch that sees it a moment late just logs one entry more or less.
bool NFKSessionFetcher::isLoggingEnabled() { return sessionFetcherLogSettings().enabled.load(std::memory_order_relaxed); }
// Plain assignment to the atomic is a sequentially consistent store. Turning logging on or off
// takes effect for fetches that check the flag afterwards.
void NFKSessionFetcher::setLoggingEnabled(bool enabled) { sessionFetcherLogSettings().enabled = enabled; }
// From here down to deleteLogDirectoriesOlderThanDate, each static accessor forwards to the
// nfk_fetch_log function of the same name. Where that function takes settings, it passes the
// shared settings above.
bool NFKSessionFetcher::isLoggingToFileEnabled() { return nfk_fetch_log::isLoggingToFileEnabled(sessionFetcherLogSettings()); }
void NFKSessionFetcher::setLoggingToFileEnabled(bool enabled) { nfk_fetch_log::setLoggingToFileEnabled(sessionFetcherLogSettings(), enabled); }
std::optional<fs::path> NFKSessionFetcher::loggingDirectory() { return nfk_fetch_log::loggingDirectory(sessionFetcherLogSettings()); }
void NFKSessionFetcher::setLoggingDirectory(std::optional<fs::path> path) {
  nfk_fetch_log::setLoggingDirectory(sessionFetcherLogSettings(), std::move(path));
}
std::optional<fs::path> NFKSessionFetcher::logDirectoryForCurrentRun() {
  return nfk_fetch_log::logDirectoryForCurrentRun(sessionFetcherLogSettings());
}
void NFKSessionFetcher::setLogDirectoryForCurrentRun(std::optional<fs::path> path) {
  nfk_fetch_log::setLogDirectoryForCurrentRun(sessionFetcherLogSettings(), std::move(path));
}
std::string NFKSessionFetcher::loggingProcessName() { return nfk_fetch_log::loggingProcessName(sessionFetcherLogSettings()); }
void NFKSessionFetcher::setLoggingProcessName(std::optional<std::string> name) {
  nfk_fetch_log::setLoggingProcessName(sessionFetcherLogSettings(), std::move(name));
}
std::string NFKSessionFetcher::loggingDateStamp() { return nfk_fetch_log::loggingDateStamp(sessionFetcherLogSettings()); }
void NFKSessionFetcher::setLoggingDateStamp(std::optional<std::string> stamp) {
  nfk_fetch_log::setLoggingDateStamp(sessionFetcherLogSettings(), std::move(stamp));
}
std::string NFKSessionFetcher::processNameLogPrefix() { return nfk_fetch_log::processNameLogPrefix(sessionFetcherLogSettings()); }
// The two name constants are copied into a new string on each call, so callers may change the
// result freely.
std::string NFKSessionFetcher::symlinkNameSuffix() { return nfk_fetch_log::kSymlinkNameSuffix; }
std::string NFKSessionFetcher::htmlFileName() { return nfk_fetch_log::kHtmlFileName; }
std::optional<std::string> NFKSessionFetcher::snipSubstringOfString(const std::optional<std::string>& text,
                                                                    std::string_view betweenStartString,
                                                                    std::string_view endString) {
  return nfk_fetch_log::snipSubstringOfString(text, betweenStartString, endString);
}
std::string NFKSessionFetcher::headersStringForDictionary(const platform::HttpHeaderFields& headers) {
  return nfk_fetch_log::headersStringForDictionary(headers);
}
void NFKSessionFetcher::deleteLogDirectoriesOlderThanDate(platform::Date date) {
  nfk_fetch_log::deleteLogDirectoriesOlderThanDate(sessionFetcherLogSettings(), date);
}

// These members use no fetcher state; they pass the caller's pointers straight through. The JSON
// out-parameter may therefore be filled or left alone exactly as nfk_fetch_log decides.
std::optional<std::string> NFKSessionFetcher::formattedStringFromData(const Bytes* data, std::string_view contentType,
                                                                      std::optional<platform::json::Value>* JSON) const {
  return nfk_fetch_log::formattedStringFromData(data, contentType, JSON);
}

std::optional<std::string> NFKSessionFetcher::stringFromStreamData(const Bytes* data, std::string_view contentType) const {
  return nfk_fetch_log::stringFromStreamData(data, contentType);
}

// ---- Per-fetch log state

std::optional<std::string> NFKSessionFetcher::logRequestBody() const {
  // The per-fetch log state lives in extras and is guarded by lock_ like the other extras. Each
  // getter returns a copy taken under the lock.
  std::lock_guard lock(lock_);
  return extras().logRequestBody;
}
void NFKSessionFetcher::setLogRequestBody(std::optional<std::string> text) {
  std::lock_guard lock(lock_);
  // Text set here replaces what logFetchWithError would derive from the body bytes. It is consumed
  // by the next written entry.
  mutableExtras().logRequestBody = std::move(text);
}
std::optional<std::string> NFKSessionFetcher::logResponseBody() const {
  std::lock_guard lock(lock_);
  return extras().logResponseBody;
}
void NFKSessionFetcher::setLogResponseBody(std::optional<std::string> text) {
  std::lock_guard lock(lock_);
  mutableExtras().logResponseBody = std::move(text);
}
// Returns a snapshot copy, so bytes appended by later reads never change what a caller already
// holds. Returns null when nothing has been captured since the last clear.
NFKData NFKSessionFetcher::loggedStreamData() const {
  std::lock_guard lock(lock_);
  const auto& data = extras().loggedStreamData;
  return data ? std::make_shared<const Bytes>(*data) : nullptr;
}
// The buffer is created on the first read, even one of zero bytes. After that, every chunk the
// monitored stream reads is appended in order.
void NFKSessionFetcher::appendLoggedStreamData(const std::uint8_t* bytes, std::size_t length) {
  std::lock_guard lock(lock_);
  auto& data = mutableExtras().loggedStreamData;
  if (!data) data = std::make_shared<Bytes>();
  data->insert(data->end(), bytes, bytes + length);
}
// Only touches extras_ when it already exists; with no extras there are no captured bytes to drop.
void NFKSessionFetcher::clearLoggedStreamData() {
  std::lock_guard lock(lock_);
  if (extras_) extras_->loggedStreamData.reset();
}

// Read-delegate callback of NFKReadMonitorInputStream. Each buffer the stream fills is appended to
// the captured request body.
void NFKSessionFetcher::inputStream(NFKReadMonitorInputStream&, const std::uint8_t* readIntoBuffer, std::size_t length) {
  appendLoggedStreamData(readIntoBuffer, length);
}

// ---- Streams

std::shared_ptr<platform::InputStream> NFKSessionFetcher::loggedInputStreamForInputStream(
    std::shared_ptr<platform::InputStream> stream) {
  // With no stream or with logging off, the caller's stream is handed back as is and nothing is
  // captured. Otherwise, bytes left from an earlier capture are dropped first, so the entry shows
  // only this stream's body.
  if (!stream || !isLoggingEnabled()) return stream;
  clearLoggedStreamData();
  auto monitor = NFKReadMonitorInputStream::inputStreamWithStream(std::move(stream));
  // shared_from_this requires the fetcher to be owned by a std::shared_ptr; otherwise it throws
  // std::bad_weak_ptr.
  monitor->setReadDelegate(shared_from_this(), &NFKSessionFetcher::inputStream);
  return monitor;
}

NFKSessionFetcherBodyStreamProvider NFKSessionFetcher::loggedStreamProviderForStreamProvider(
    NFKSessionFetcherBodyStreamProvider provider) {
  // Same rule as above: without a provider or with logging off, the provider is returned
  // unchanged.
  if (!provider || !isLoggingEnabled()) return provider;
  clearLoggedStreamData();
  // The wrapper holds only a weak reference, so a stored provider does not keep the fetcher alive.
  // If the fetcher is gone by the time the stream arrives, the raw stream is passed on unlogged.
  std::weak_ptr<NFKSessionFetcher> weak = weak_from_this();
  return [weak, provider](NFKSessionFetcherBodyStreamProviderResponse response) {
    provider([weak, response](std::shared_ptr<platform::InputStream> stream) {
      auto self = weak.lock();
      response(self ? self->loggedInputStreamForInputStream(std::move(stream)) : std::move(stream));
    });
  };
}

// ---- One fetch

void NFKSessionFetcher::logFetchWithError(const std::optional<platform::Error>& error) {
  // The flag is checked before the lock is taken. lock_ is then held for the rest of the method,
  // including writeEntry, so no accessor can change the fetcher's state while the entry is
  // assembled and written.
  if (!isLoggingEnabled()) return;
  nfk_fetch_log::Entry entry;
  entry.style = nfk_fetch_log::Style::Session;
  entry.error = error;
  std::lock_guard lock(lock_);
  Extras& extra = mutableExtras();
  entry.comment = extra.comment;
  // Elapsed time is left out when the fetch never began.
  if (initialBeginFetchDate_) entry.elapsedSeconds = platform::Date::now().secondsSince(*initialBeginFetchDate_);
  std::optional<platform::Url> requestURL = request_ ? request_->url() : std::nullopt;
  // redirectedFrom appears only when the URL stored after the previous entry differs from the
  // current one by absolute string. For example, an entry for A stores A; a later entry for B then
  // shows "A", while a repeat entry for A shows nothing.
  if (extra.redirectedFromURL && (!requestURL || !(extra.redirectedFromURL->absoluteString() == requestURL->absoluteString())))
    entry.redirectedFrom = extra.redirectedFromURL->absoluteString();
  if (request_) {
    entry.method = request_->httpMethod();
    entry.requestHeaders = request_->allHttpHeaderFields();
  }
  if (requestURL) {
    entry.url = requestURL->absoluteString();
    entry.urlScheme = requestURL->scheme();
  }

  // Request body: the captured stream, else the body bytes, else the request's own body, else a
  // small body file.
  NFKData body = extra.loggedStreamData ? std::make_shared<const Bytes>(*extra.loggedStreamData) : bodyData_;
  // An empty captured or set body counts as no body, so the request's own httpBody is tried next.
  if ((!body || body->empty()) && request_) body = request_->httpBody();
  entry.requestBodyLength = body ? body->size() : 0;
  // A body file is used only when no bytes were found. Its size always becomes the logged length,
  // but its content is read only for 1 to 49999 bytes. A 60000-byte file is logged as length 60000
  // with no body text from the file.
  if (entry.requestBodyLength == 0 && extra.bodyFileURL) {
    if (auto path = extra.bodyFileURL->filePath()) {
      auto size = platform::fileSize(*path);
      if (size) {
        entry.requestBodyLength = *size;
        if (*size >= 1 && *size < 50000) {
          auto read = platform::readFile(*path);
          if (read) body = std::make_shared<const Bytes>(std::move(*read));
        }
      }
    }
  }
  if (extra.logRequestBody) {
    // An explicit request text wins and is cleared by the exchange, so it applies to this one
    // entry only.
    entry.requestBodyText = std::exchange(extra.logRequestBody, std::nullopt);
  } else {
    entry.requestBodyText = nfk_fetch_log::stringFromStreamData(
        body.get(), entry.requestHeaders.value("Content-Type").value_or(""));
  }

  // Response.
  entry.response = responseUnsynchronized();
  entry.status = statusCodeUnsynchronized();
  entry.responseLength = downloadedLength_;
  // Downloaded bytes are attached only when at least one byte arrived.
  if (downloadedLength_ >= 1) entry.responseData = downloadedData_;
  // A download to file is read back for the entry only when no bytes are in memory and fewer than
  // 20000 were counted. For example, 15000 bytes saved to a file are read back; 25000 are not.
  if (!entry.responseData && downloadedLength_ < 20000 && extra.destinationFileURL) {
    if (auto path = extra.destinationFileURL->filePath()) {
      auto read = platform::readFile(*path);
      if (read) entry.responseData = std::make_shared<const Bytes>(std::move(*read));
    }
  }
  if (extra.destinationFileURL) {
    auto path = extra.destinationFileURL->filePath();
    // A file URL is shown as its path; any other URL as its absolute string.
    entry.destinationPath = path ? path->string() : extra.destinationFileURL->absoluteString();
  }
  if (extra.logResponseBody) entry.logResponseBody = std::exchange(extra.logResponseBody, std::nullopt);

  auto record = nfk_fetch_log::writeEntry(sessionFetcherLogSettings(), entry);
  // When writeEntry produces no record, the stored log and redirectedFromURL keep their earlier
  // values.
  if (!record) return;
  extra.log = std::move(record);
  // Remembered so that the next entry, after a redirect or retry, can name the URL it came from
  // (see the check above).
  extra.redirectedFromURL = requestURL;
}
