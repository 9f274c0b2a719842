// The developers' fetch log shared by the session fetcher and the older connection-based fetcher:
// the process-wide settings of one fetcher class's log, the body and header texts with secrets cut
// out, the run folder, and the writing of one fetch as an HTML entry, a text record and the saved
// response body.
//
// Threads: every function may be called from any thread; a Settings value guards itself. The
// fetchers call writeEntry with the facts of one fetch already copied out of their own state.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/bytes.h"
#include "platform/base/date.h"
#include "platform/base/error.h"
#include "platform/base/json_value.h"
#include "platform/net/http_headers.h"
#include "platform/net/url_response.h"

namespace nfk_fetch_log {

// Texts of the log.
inline constexpr const char* kSnip = "_snip_";
inline constexpr const char* kHtmlFileName = "aperçu_http_log.html";
inline constexpr const char* kSymlinkNameSuffix = "_log_newest.html";
inline constexpr const char* kStreamLogUnavailable =
    "<<Uploaded stream log unavailable without NFKReadMonitorInputStream>>";

// The log settings of one fetcher class; one process-wide value per class.
struct Settings {
  Settings(const char* className, const char* filePrefix) : className(className), filePrefix(filePrefix) {}

  const char* const className;   // "NFKSessionFetcher": in platform-log lines
  const char* const filePrefix;  // "fetch_": names the per-fetch files
  // Read first by every entry point, without the mutex.
  std::atomic<bool> enabled{false};

  std::mutex mutex;
  bool toFile = true;
  std::optional<std::filesystem::path> loggingDirectory;
  std::optional<std::filesystem::path> runDirectory;
  std::optional<std::string> processName;
  std::optional<std::string> dateStamp;
  std::optional<std::string> processPrefix;
  bool searchedUniqueRunName = false;
  bool announced = false;
  // Set when the run folder could not be made: logging stays off for the rest of the run.
  bool offForRun = false;
  std::int32_t counter = 0;
};

// Returns the settings to their state at the start of a process (tests only).
void resetForTesting(Settings& settings);

// The settings' defaults, made when first read; the caller holds settings.mutex.
std::string processNameLocked(Settings& settings);
std::string dateStampLocked(Settings& settings);
std::string processPrefixLocked(Settings& settings);
// The root folder, created when missing; nothing when it cannot be made.
std::optional<std::filesystem::path> loggingDirectoryLocked(Settings& settings);
// The run folder (made once per process, with a unique name when file logging is on); nothing when
// it cannot be made, which turns logging off for the run with one platform-log line.
std::optional<std::filesystem::path> runDirectoryLocked(Settings& settings);

// The class operations of the settings, shared by both fetcher classes.
bool isLoggingToFileEnabled(Settings& settings);
void setLoggingToFileEnabled(Settings& settings, bool value);
std::optional<std::filesystem::path> loggingDirectory(Settings& settings);
void setLoggingDirectory(Settings& settings, std::optional<std::filesystem::path> path);
std::optional<std::filesystem::path> logDirectoryForCurrentRun(Settings& settings);
void setLogDirectoryForCurrentRun(Settings& settings, std::optional<std::filesystem::path> path);
std::string loggingProcessName(Settings& settings);
void setLoggingProcessName(Settings& settings, std::optional<std::string> name);
std::string loggingDateStamp(Settings& settings);
void setLoggingDateStamp(Settings& settings, std::optional<std::string> stamp);
std::string processNameLogPrefix(Settings& settings);
// Removes every entry of the root folder, except the run folder, last modified before `date`.
void deleteLogDirectoriesOlderThanDate(Settings& settings, platform::Date date);

// ---- Texts

// The text between `start` and the next `end` (or the text's end) replaced by "_snip_".
std::optional<std::string> snipSubstringOfString(const std::optional<std::string>& text, std::string_view start,
                                                 std::string_view end);
// "  name: value\n" per header, names sorted; the values of credentials and cookies cut.
std::string headersStringForDictionary(const platform::HttpHeaderFields& headers);
// A body as text: pretty-printed JSON without token values, else UTF-8, else nothing.
std::optional<std::string> formattedStringFromData(const platform::Bytes* data, std::string_view contentType,
                                                   std::optional<platform::json::Value>* json = nullptr);
// An uploaded body as text: formatted, else a multipart body with its binary parts summarised,
// else "<<N bytes>>".
std::optional<std::string> stringFromStreamData(const platform::Bytes* data, std::string_view contentType);
// Cuts the values of the secret fields of a form ("client_secret=", "refresh_token=", ...).
std::string cutFormSecrets(std::string text);
// A URL with the values of its secret query and fragment parameters cut ("access_token", "key").
std::string cutURLSecrets(std::string_view url);

// ---- One fetch

enum class Style { Session, Connection };

struct Entry {
  Style style = Style::Session;
  std::optional<std::string> comment;
  std::optional<double> elapsedSeconds;       // Session style only
  std::optional<std::string> redirectedFrom;  // URL (session) or host (connection)
  std::string method;
  std::string url;
  std::optional<std::string> urlScheme;
  platform::HttpHeaderFields requestHeaders;
  std::uint64_t requestBodyLength = 0;
  std::optional<std::string> requestBodyText;
  std::shared_ptr<const platform::UrlResponse> response;
  std::int64_t status = 0;
  std::int64_t responseLength = 0;
  // The response body to format and save; nothing when it went to a file only.
  std::shared_ptr<const platform::Bytes> responseData;
  // Replaces the formatted response text in the record.
  std::optional<std::string> logResponseBody;
  // Session style: the file the body went to.
  std::optional<std::string> destinationPath;
  // Connection style: the temporary download file of an error response.
  std::optional<std::filesystem::path> errorBodyFile;
  std::optional<platform::Error> error;
};

// Numbers the fetch, builds its record and, with file logging on, writes its files and HTML entry.
// Returns the text record (for the fetcher's `log`), or nothing when logging is off or has no run
// folder. Never fails the caller: write failures go to the platform log.
std::optional<std::string> writeEntry(Settings& settings, const Entry& entry);

// The platform log of the fetch log.
void platformLog(const std::string& text);

}  // namespace nfk_fetch_log
