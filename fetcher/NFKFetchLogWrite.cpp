// Writing the fetch log: the run folder, one fetch's HTML entry and text record, the saved response
// body and the link to the newest page.
#include "fetcher/internal/NFKFetchLogCore.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "fetcher/NFKSessionFetcherLog.h"
#include "platform/base/date.h"
#include "platform/base/date_formatter.h"
#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"
#include "platform/base/process_info.h"

namespace fs = std::filesystem;

namespace nfk_fetch_log {
namespace {

// Formats at most 63 characters into a stack buffer. snprintf returns the full length it wanted,
// so the result is clamped to what actually fit, and a negative (encoding error) result gives an
// empty string.
std::string printf(const char* format, auto... values) {
  char buffer[64];
  int length = std::snprintf(buffer, sizeof buffer, format, values...);
  return length < 0 ? std::string() : std::string(buffer, std::min<std::size_t>(length, sizeof buffer - 1));
}

// Outside text (URLs, comments, error texts) as HTML text.
std::string escapeHtml(std::string_view text) {
  // Reserving the input size covers the common case; each escaped character only grows the string
  // further.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

platform::Bytes bytesOf(std::string_view text) { return platform::Bytes(text.begin(), text.end()); }

// Writes the whole file atomically with owner-only permissions. A failure is logged and never
// reported to the caller, so logging cannot fail a fetch.
void writeFile(Settings& settings, const fs::path& path, std::string_view text) {
  auto written = platform::writeFileAtomically(path, bytesOf(text), 0600);
  if (!written)
    platformLog(std::string(settings.className) + " logging write error:" + written.error().description() + " (" +
                path.filename().string() + ")");
}

// Appends in binary mode. The append counts as failed if the file cannot be opened, the write is
// short, or fclose reports an error. All three cases produce the same log line.
void appendFile(Settings& settings, const fs::path& path, std::string_view text) {
  std::FILE* file = std::fopen(path.c_str(), "ab");
  bool ok = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (file && std::fclose(file) != 0) ok = false;
  if (!ok) platformLog(std::string(settings.className) + " logging write error:append failed (" + path.filename().string() + ")");
}

// Points the root's "newest" link at the run's page: made under a temporary name and renamed over
// the old link, so that a reader never finds the link missing.
void replaceNewestLink(Settings& settings, const fs::path& root, const fs::path& runDirectory) {
  // The link name is the space-free process name plus the suffix, so each process keeps its own
  // "newest" link in the shared root.
  fs::path link = root / (processNameLocked(settings) + kSymlinkNameSuffix);
  // Putting the pid in the temporary name keeps two processes that share the root from colliding.
  fs::path temporary = root / (".newest-" + std::to_string(::getpid()) + ".tmp");
  // The target is relative (run folder name / page name), so it resolves against the root where
  // the link lives.
  fs::path target = runDirectory.filename() / kHtmlFileName;
  ::unlink(temporary.c_str());
  // Removing a temporary left from an earlier failed attempt first lets symlink succeed. If either
  // symlink or rename fails, the temporary is removed again and the old link is left as it was.
  if (::symlink(target.c_str(), temporary.c_str()) != 0 || ::rename(temporary.c_str(), link.c_str()) != 0) {
    ::unlink(temporary.c_str());
    platformLog(std::string(settings.className) + " logging write error:cannot link (" + link.filename().string() + ")");
  }
}

// An error as the log shows it: domain, code and description, without its user info (which may
// hold a response body).
std::string errorText(const platform::Error& error) {
  return "Error Domain=" + error.domain() + " Code=" + std::to_string(error.code()) + " \"" +
         error.localizedDescription() + "\"";
}

// An absent header reads as an empty string, which the body formatter then receives as the content
// type.
std::string headerValue(const platform::HttpHeaderFields& headers, std::string_view name) {
  return headers.value(name).value_or("");
}

}  // namespace

void platformLog(const std::string& text) { NFKSessionFetcherConsoleLog(text); }

// Restores the defaults under the mutex: logging disabled, output to file, and every cached name
// cleared so it is computed again. The counter returns to zero, so the next entry is numbered 1.
void resetForTesting(Settings& settings) {
  std::lock_guard lock(settings.mutex);
  settings.enabled = false;
  settings.toFile = true;
  settings.loggingDirectory.reset();
  settings.runDirectory.reset();
  settings.processName.reset();
  settings.dateStamp.reset();
  settings.processPrefix.reset();
  settings.searchedUniqueRunName = false;
  settings.announced = false;
  settings.offForRun = false;
  settings.counter = 0;
}

// Computed once and cached, so later calls reuse the same name. Spaces become underscores, so "My
// App" gives "My_App" for folder and link names.
std::string processNameLocked(Settings& settings) {
  if (!settings.processName) {
    std::string name = platform::processName();
    for (char& c : name)
      if (c == ' ') c = '_';
    settings.processName = name;
  }
  return *settings.processName;
}

std::string dateStampLocked(Settings& settings) {
  if (!settings.dateStamp) {
    // The pattern uses a 12-hour clock with an AM/PM marker. If no formatter can be made, a fixed
    // placeholder stamp keeps the folder name well formed.
    auto formatter = platform::DateFormatter::withPattern("M-dd_hh-mm-ssa");
    // The stamp is fixed at its first use, so the run folder and the page title share one time
    // even when written later.
    settings.dateStamp = formatter ? formatter->string(platform::Date::now()) : std::string("0-00_00-00-00");
  }
  return *settings.dateStamp;
}

std::string processPrefixLocked(Settings& settings) {
  // For example "My_App" gives the prefix "My_App_log_", which the date stamp then follows in the
  // run folder name.
  if (!settings.processPrefix) settings.processPrefix = processNameLocked(settings) + "_log_";
  return *settings.processPrefix;
}

std::optional<fs::path> loggingDirectoryLocked(Settings& settings) {
  // A configured directory wins; otherwise the default folder under the documents directory is
  // used.
  fs::path root = settings.loggingDirectory ? *settings.loggingDirectory
                                            : platform::documentsDirectory() / "NFKHTTPDebugLogs";
  // An existing directory is accepted as is. Otherwise it is created owner-only, and if creation
  // fails the caller gets nothing.
  if (!platform::isDirectory(root) && !platform::createDirectory(root, true, 0700)) return std::nullopt;
  // The root is cached only once it exists, so a failed attempt is retried on the next call.
  settings.loggingDirectory = root;
  return root;
}

std::optional<fs::path> runDirectoryLocked(Settings& settings) {
  // A folder chosen once is reused for every later entry of the run.
  if (settings.runDirectory) return settings.runDirectory;
  // After a failure, no more attempts are made until reset.
  if (settings.offForRun) return std::nullopt;
  auto root = loggingDirectoryLocked(settings);
  std::optional<fs::path> folder;
  if (root) {
    // The candidate is, for example, root/My_App_log_3-05_02-07-09PM.
    fs::path candidate = *root / (processPrefixLocked(settings) + dateStampLocked(settings));
    if (settings.toFile) {
      // The unique-name search runs at most once per run. If the base name exists and "_2" does
      // not, the loop sets "_2", tests it, and stops there.
      if (!settings.searchedUniqueRunName) {
        settings.searchedUniqueRunName = true;
        fs::path base = candidate;
        // "_19" is taken unchecked when all names before it exist.
        for (int suffix = 2; platform::itemExists(candidate) && suffix <= 19; ++suffix)
          candidate = fs::path(base.string() + "_" + std::to_string(suffix));
      }
      // A creation failure leaves the folder unset, which turns logging off below.
      if (platform::createDirectory(candidate, true, 0700)) folder = candidate;
    } else {
      // Without file output the folder is only named, never created or checked.
      folder = candidate;
    }
  }
  if (!folder) {
    // A folder that cannot be made turns logging off for this run rather than failing fetches.
    settings.offForRun = true;
    platformLog(std::string(settings.className) + " logging is off for this run: the log folder cannot be made");
    return std::nullopt;
  }
  settings.runDirectory = folder;
  return folder;
}

// Returns the text record for this fetch, or nothing when logging is disabled, off for the run, or
// without a folder.
std::optional<std::string> writeEntry(Settings& settings, const Entry& entry) {
  // The relaxed check skips locking entirely for the common disabled case. The lock then
  // serializes the counter, cached names and file appends.
  if (!settings.enabled.load(std::memory_order_relaxed)) return std::nullopt;
  std::lock_guard lock(settings.mutex);
  if (settings.offForRun) return std::nullopt;
  auto runDirectory = runDirectoryLocked(settings);
  if (!runDirectory) return std::nullopt;
  const bool session = entry.style == Style::Session;
  // URLs as the log shows them: secrets in their queries cut.
  const std::string url = cutURLSecrets(entry.url);
  const std::optional<std::string> redirectedFrom =
      entry.redirectedFrom ? std::optional<std::string>(cutURLSecrets(*entry.redirectedFrom)) : std::nullopt;
  // Numbering happens under the lock, so each entry in the run gets a distinct number, starting
  // from 1.
  const int number = ++settings.counter;
  const std::string base = settings.filePrefix + std::to_string(number);
  const std::string textFileName = base + ".txt";

  // Response body text and the file it may be saved as.
  std::optional<platform::json::Value> json;
  // Only HTTP responses carry headers. Any other response type leaves the content type empty.
  std::string contentType = entry.response ? [&] {
    auto* http = dynamic_cast<const platform::HttpUrlResponse*>(entry.response.get());
    return http ? headerValue(http->allHeaderFields(), "Content-Type") : std::string();
  }() : std::string();
  // The json slot is handed over so the status check below can look for a JSON "error" object in a
  // 200 or 201 body.
  std::optional<std::string> responseText = formattedStringFromData(entry.responseData.get(), contentType, &json);
  std::string mimeType = entry.response && entry.response->mimeType() ? *entry.response->mimeType() : std::string();
  std::optional<std::string> savedExtension;
  bool savedIsImage = false;
  // A readable body is saved to its own file only for XML types. A body that is not readable and
  // not empty is saved raw only for JPEG, GIF or PNG; any other binary body gets no side file.
  if (responseText && (mimeType == "application/atom+xml" || mimeType.ends_with("/xml"))) {
    savedExtension = "xml";
  } else if (!responseText && entry.responseData && !entry.responseData->empty()) {
    if (mimeType == "image/jpeg") savedExtension = "jpg";
    else if (mimeType == "image/gif") savedExtension = "gif";
    else if (mimeType == "image/png") savedExtension = "png";
    savedIsImage = savedExtension.has_value();
  }
  // For example, number 7 with a PNG body gives filePrefix + "7_response.png". The name is
  // computed even without file output, because the HTML still links to it.
  std::string savedFileName = savedExtension ? base + "_response." + *savedExtension : std::string();
  if (savedExtension && settings.toFile) {
    if (savedIsImage) {
      auto written = platform::writeFileAtomically(*runDirectory / savedFileName, *entry.responseData, 0600);
      if (!written)
        platformLog(std::string(settings.className) + " logging write error:" + written.error().description() + " (" +
                    savedFileName + ")");
    } else {
      writeFile(settings, *runDirectory / savedFileName, *responseText);
    }
  }

  // HTML entry.
  const std::string now = platform::Date::now().description();
  std::string html = "<b>" + escapeHtml(now) + " &nbsp;&nbsp;&nbsp;&nbsp; ";
  if (entry.comment && !entry.comment->empty()) html += escapeHtml(*entry.comment) + " &nbsp;&nbsp;&nbsp;&nbsp; ";
  html += "</b><a href='" + escapeHtml(textFileName) + "'><i>request/response log</i></a><br>";
  // Only session-style entries show elapsed time, and a missing value prints as 0.000.
  if (session) html += printf("elapsed: %5.3fsec<br>", entry.elapsedSeconds.value_or(0.0));
  if (redirectedFrom)
    html += "<FONT COLOR='#990066'><i>redirected from " + escapeHtml(*redirectedFrom) + "</i></FONT><br>";
  html += "<b>request:</b> " + escapeHtml(entry.method) + " <code>" + escapeHtml(url) + "</code><br>\n";
  if (!entry.requestHeaders.empty()) {
    std::string flags;
    // Authorization sent over plain http gets a warning sign. Any other scheme, or no scheme,
    // counts as plain "authorized".
    if (entry.requestHeaders.contains("Authorization")) {
      flags += entry.urlScheme && platform::equalsIgnoringCase(*entry.urlScheme, "http")
                   ? "&nbsp;&nbsp;&nbsp;<i>authorized, non-SSL</i><FONT COLOR='#FF00FF'> &#x26A0;</FONT> "
                   : "&nbsp;&nbsp;&nbsp;<i>authorized</i>";
    }
    if (entry.requestHeaders.contains("Cookie")) flags += "&nbsp;&nbsp;&nbsp;<i>cookies</i>";
    if (entry.requestHeaders.contains("If-Match")) flags += "&nbsp;&nbsp;&nbsp;<i>if-match</i>";
    if (entry.requestHeaders.contains("If-None-Match")) flags += "&nbsp;&nbsp;&nbsp;<i>if-none-match</i>";
    html += "&nbsp;&nbsp; headers: " + std::to_string(entry.requestHeaders.size()) + "  " + flags + "<br>";
  } else {
    html += "&nbsp;&nbsp; headers: none<br>";
  }
  if (entry.requestBodyLength > 0) {
    auto type = entry.requestHeaders.value("Content-Type");
    // A body without a Content-Type shows a placeholder whose wording depends on the entry style.
    html += "&nbsp;&nbsp; data: " + std::to_string(entry.requestBodyLength) + " bytes, <code>" +
            escapeHtml(type.value_or(session ? "(no type)" : "<no type>")) + "</code><br>\n";
  }
  if (entry.response) {
    const std::int64_t status = entry.status;
    std::string statusText;
    // A 200 or 201 status is plain unless the JSON body holds an "error" object; then its code and
    // message are shown, flagged. A missing field prints "(null)" and a non-string, non-integer
    // value prints "?".
    if (status == 200 || status == 201) {
      statusText = std::to_string(status);
      const auto* object = json ? json->object().get() : nullptr;
      const auto* error = object ? object->find("error") : nullptr;
      if (error && error->isObject()) {
        auto text = [](const platform::json::Value* value) {
          if (!value) return std::string("(null)");
          if (const auto* string = value->string()) return *string;
          if (auto number = value->int64()) return std::to_string(*number);
          return std::string("?");
        };
        statusText += "&nbsp;&nbsp;&nbsp;<i>JSON error:</i> <FONT COLOR='#FF00FF'>" +
                      escapeHtml(text(error->object()->find("code"))) + " " +
                      escapeHtml(text(error->object()->find("message"))) + " &nbsp;&#x2691;</FONT>";
      }
    } else if (status != 0) {
      std::string flag = status >= 400 ? "&nbsp;&#x2691;" : "";
      // Session entries add the localized reason phrase, for example "404 not found".
      statusText = session ? "<FONT COLOR='#FF00FF'>" + std::to_string(status) + " " +
                                 escapeHtml(platform::HttpUrlResponse::localizedStringForStatusCode(int(status))) + " " +
                                 flag + "</FONT>"
                           : "<FONT COLOR='#FF00FF'>" + std::to_string(status) + " " + flag + "</FONT>";
    }
    std::string responseUrl = cutURLSecrets(entry.response->url().absoluteString());
    // Both URLs have their secrets cut before the comparison, so a response URL line appears only
    // when they really differ.
    std::string urlLine = responseUrl != url
                              ? "<FONT COLOR='#FF00FF'>response URL:</FONT> <code>" + escapeHtml(responseUrl) + "</code><br>\n"
                              : std::string();
    html += "<b>response:</b>&nbsp;&nbsp;status " + statusText + "<br>\n" + urlLine;
    const auto* http = dynamic_cast<const platform::HttpUrlResponse*>(entry.response.get());
    if (http && !http->allHeaderFields().empty()) {
      std::string cookies = http->allHeaderFields().contains("Set-Cookie")
                                ? "&nbsp;&nbsp;<FONT COLOR='#990066'><i>sets cookies</i></FONT>" : "";
      // "redirects" needs both a Location header and a 3xx status.
      std::string redirects = http->allHeaderFields().contains("Location") && status >= 300 && status <= 399
                                  ? "&nbsp;&nbsp;<FONT COLOR='#990066'><i>redirects</i></FONT>" : "";
      html += "&nbsp;&nbsp; headers: " + std::to_string(http->allHeaderFields().size()) + "  " + cookies + " " +
              redirects + "<br>\n";
    } else {
      html += "&nbsp;&nbsp; headers: none<br>\n";
    }
  }
  if (entry.error) html += "<b>Error:</b> " + escapeHtml(errorText(*entry.error)) + " <br>\n";
  if (entry.response) {
    // An empty MIME type shows "(no response type)" for session entries and nothing otherwise.
    std::string type = escapeHtml(mimeType.empty() ? (session ? "(no response type)" : "") : mimeType);
    std::string dataLine = "&nbsp;&nbsp; data: " + std::to_string(entry.responseLength) + " bytes, <code>" + type + "</code>";
    // An image gets a small thumbnail that links to its saved file. Other saved bodies get a text
    // link named by their extension.
    if (savedIsImage) {
      html += dataLine + "<br><a href=\"" + savedFileName + "\"><img src='" + savedFileName +
              "' alt='image' style='border:solid thin;max-height:32'></a>\n";
    } else if (savedExtension) {
      html += dataLine + "&nbsp;&nbsp;&nbsp;<i><a href=\"" + savedFileName + "\">" + *savedExtension + "</a></i>\n";
    } else {
      html += dataLine + "\n";
    }
  }

  // Text record.
  std::string record;
  if (entry.comment && !entry.comment->empty()) record += *entry.comment + "\n\n";
  // The record leads with the comment, then the time and, for session entries, the elapsed time.
  record += session ? now + printf("  elapsed: %5.3fsec\n", entry.elapsedSeconds.value_or(0.0)) : now + "\n";
  if (redirectedFrom) record += "Redirected from " + *redirectedFrom + "\n";
  record += "Request: " + entry.method + " " + url + "\n";
  if (!entry.requestHeaders.empty()) record += "Request headers:\n" + headersStringForDictionary(entry.requestHeaders) + "\n";
  if (entry.requestBodyLength > 0) {
    // For non-session entries the body length is narrowed to 32 bits, so 4294967297 prints as 1.
    record += "Request body: (" + std::to_string(session ? entry.requestBodyLength : std::uint32_t(entry.requestBodyLength)) +
              " bytes)\n";
    if (entry.requestBodyText) record += *entry.requestBodyText + "\n";
    record += "\n";
  }
  if (entry.response) {
    record += "Response: status " + std::to_string(entry.status) + "\n";
    if (const auto* http = dynamic_cast<const platform::HttpUrlResponse*>(entry.response.get()))
      record += "Response headers:\n" + headersStringForDictionary(http->allHeaderFields()) + "\n";
    std::int64_t length = session ? entry.responseLength : std::int64_t(std::uint32_t(entry.responseLength));
    record += "Response body: (" + std::to_string(length) + " bytes)\n";
    if (entry.responseLength > 0) {
      // The body text comes from the first source available: an explicit log body, the formatted
      // response text, then (session only) the destination file path. For non-session statuses of
      // 400 and above, the saved error body file is used. Otherwise a byte-count placeholder is
      // written.
      if (entry.logResponseBody) {
        record += *entry.logResponseBody + "\n";
      } else if (responseText) {
        record += *responseText + "\n";
      } else if (session && entry.destinationPath) {
        record += "<<" + std::to_string(entry.responseLength) + " bytes>>  to file " + *entry.destinationPath + "\n";
      } else if (!session && entry.status >= 400 && entry.errorBodyFile) {
        // If the error body file cannot be read or formatted, the record falls back to a
        // placeholder naming the byte count.
        auto bytes = platform::readFile(*entry.errorBodyFile);
        auto text = bytes ? formattedStringFromData(&*bytes, contentType) : std::nullopt;
        record += text ? *text + "\n" : "<<" + std::to_string(length) + " bytes to file>>\n";
      } else {
        record += "<<" + std::to_string(length) + " bytes>>\n";
      }
    }
  }
  if (entry.error) record += "Error: " + errorText(*entry.error) + "\n";

  if (settings.toFile) {
    // Each text file ends with a line of 59 dashes.
    writeFile(settings, *runDirectory / textFileName, record + std::string(59, '-') + "\n");
    fs::path page = *runDirectory / kHtmlFileName;
    // The page head is written only when the page file does not yet exist, so the first entry of a
    // run starts the document.
    if (!platform::itemExists(page)) {
      appendFile(settings, page,
                 "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\"><title>" +
                     escapeHtml(processNameLocked(settings)) + " HTTP fetch log " + escapeHtml(dateStampLocked(settings)) +
                     "</title>");
    }
    appendFile(settings, page, html + "<br><hr><p>");
    // The newest link is refreshed after every entry, so it always points at the run that wrote
    // last.
    if (settings.loggingDirectory) replaceNewestLink(settings, *settings.loggingDirectory, *runDirectory);
    // The folder location is announced once per run.
    if (!settings.announced) {
      settings.announced = true;
      platformLog(std::string(settings.className) + " logging to \"" +
                  (settings.loggingDirectory ? settings.loggingDirectory->string() : std::string()) + "\"");
    }
  }
  // The record is returned even when file output is off, so a caller can use it directly.
  return record;
}

}  // namespace nfk_fetch_log
