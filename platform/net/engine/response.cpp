// Reading a response: header lines, the response handed to the delegate, the body into data events
// or a download file, and the request body read and reported as sent.
#include <fcntl.h>

#include <algorithm>

#include "platform/net/internal/engine_host.h"
#include "platform/net/internal/engine_text.h"
#include "platform/net/url_error.h"

namespace platform::detail {

// ---- Reading the response

size_t Engine::Impl::onHeader(char* data, size_t size, size_t count, void* user) {
  // libcurl calls this once for each header line of each response, interim and redirect ones
  // included; returning the full length accepts the line.
  Transfer& t = *static_cast<Transfer*>(user);
  size_t length = size * count;
  t.engine->markActive(t);
  std::string_view line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // A status line starts a new header block: "HTTP/1.1 200 OK" gives version "HTTP/1.1" and status
  // 200, and "HTTP/2 404" gives "HTTP/2" and 404.
  if (line.starts_with("HTTP/")) {
    auto space = line.find(' ');
    t.httpVersion.assign(line.data(), std::min(space, line.size()));
    t.status = 0;
    if (space != std::string_view::npos) {
      std::string_view rest = line.substr(space + 1);
      int status = 0;
      std::size_t digits = 0;
      // Exactly three leading digits make the status; "HTTP/1.1 20" or "HTTP/1.1 abc" leave status
      // 0.
      while (digits < rest.size() && digits < 3 && rest[digits] >= '0' && rest[digits] <= '9')
        status = status * 10 + (rest[digits++] - '0');
      t.status = digits == 3 ? status : 0;
    }
    // Drops an interim response's fields; fields handed to a response were moved out already.
    if (!t.responseHeaders.empty()) t.responseHeaders = {};
    t.inHeaders = true;
    return length;
  }
  if (line.empty()) {
    if (t.inHeaders) {
      t.inHeaders = false;
      // A blank line ends the block: interim 1xx blocks such as 100 Continue are skipped, while
      // status 0 still counts as a final response.
      if (t.status >= 200 || t.status == 0) t.engine->headersDone(t);
    }
    return length;
  }
  // Lines outside a header block, such as trailers, are ignored.
  if (!t.inHeaders) return length;
  if (line.front() == ' ' || line.front() == '\t') {
    // An obsolete folded line continues the previous field.
    if (!t.responseHeaders.fields().empty()) {
      // The continuation joins the last value of that field's name; all its values are then
      // removed and added again, in their order, with the joined one last.
      const auto& last = t.responseHeaders.fields().back();
      auto values = t.responseHeaders.values(last.name);
      values.back() += " " + std::string(trim(line));
      std::string name = last.name;
      t.responseHeaders.remove(name);
      for (auto& value : values) t.responseHeaders.add(name, value);
    }
    return length;
  }
  auto colon = line.find(':');
  // A line without a colon is dropped.
  if (colon == std::string_view::npos) return length;
  const std::string_view name = trim(std::string_view(line.data(), colon));
  const std::string_view value = trim(std::string_view(line.data() + colon + 1, line.size() - colon - 1));
  t.responseHeaders.add(name, std::string(value));
  return length;
}

// Runs once for each final header block: cookies are stored first, then a redirect or a Basic or
// Digest challenge is intercepted, and anything else is delivered.
void Engine::Impl::headersDone(Transfer& t) {
  const auto& configuration = t.session->configuration();
  if (const auto& storage = configuration.httpCookieStorage();
      storage && configuration.httpShouldSetCookies() && t.request->httpShouldHandleCookies()) {
    auto cookies = HttpCookie::cookiesWithResponseHeaderFields(t.responseHeaders, *t.request->url());
    if (!cookies.empty()) {
      // Set before storing, so the storage reads the request whose URL set the cookies.
      SessionAccess::setCurrentRequest(*t.task, t.request);
      storage->storeCookies(cookies, t.task);
    }
  }
  // A 3xx without Location, like any 304, is delivered as an ordinary response.
  bool redirect = (t.status == 301 || t.status == 302 || t.status == 303 || t.status == 307 || t.status == 308) &&
                  t.responseHeaders.contains("Location");
  if (redirect) {
    // From here onWrite keeps the body aside instead of delivering it.
    t.interception = Transfer::Interception::Redirect;
    return;
  }
  if (t.status == 401 && t.responseHeaders.contains("WWW-Authenticate")) {
    for (const auto& value : t.responseHeaders.values("WWW-Authenticate")) {
      // The scheme is the first word of each value: "Basic realm=x" gives "Basic". A 401 offering
      // only other schemes is delivered as is.
      std::string_view scheme = trim(std::string_view(value).substr(0, value.find(' ')));
      if (equalsIgnoringCase(scheme, "basic") || equalsIgnoringCase(scheme, "digest")) {
        t.interception = Transfer::Interception::Challenge;
        return;
      }
    }
  }
  deliverResponse(t);
}

void Engine::Impl::deliverResponse(Transfer& t) {
  if (t.status > 0) {
    // Only a download reads the fields again (its range and validators); other transfers hand them
    // over.
    t.response = std::make_shared<HttpUrlResponse>(*t.request->url(), t.status, t.httpVersion,
                                                   t.isDownload() ? t.responseHeaders : std::move(t.responseHeaders));
  } else {
    // Not HTTP (a file URL, for instance): the length comes from libcurl, where -1 becomes the
    // unknown length.
    curl_off_t length = -1;
    if (t.easy) curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    t.response = std::make_shared<UrlResponse>(*t.request->url(), std::nullopt, length >= 0 ? length : kURLResponseUnknownLength);
  }
  t.responseDelivered = true;
  t.expected = t.response->expectedContentLength();
  SessionAccess::setResponse(*t.task, t.response, t.expected);
  if (t.isDownload()) {
    // Appends only when there was an offset and the server answered 206; a 200 sent the whole
    // body, so the file starts over from byte 0.
    bool resumed = t.downloadOffset > 0 && t.status == 206;
    if (!resumed && t.downloadOffset > 0) t.downloadOffset = 0;  // the server sent the whole body again
    if (t.downloadFileName.empty()) t.downloadFileName = newDownloadFileName();
    // On failure callbackError is set, so the next onWrite returns 0 and libcurl ends the
    // transfer.
    if (!openDownloadFile(t, resumed)) return;
    if (t.runtime->resume) {
      std::int64_t offset = t.downloadOffset;
      // Example: offset 1000 and a 206 announcing 500 bytes give a total of 1500.
      std::int64_t total = t.expected >= 0 ? t.expected + offset : kURLResponseUnknownLength;
      auto session = t.session;
      auto task = t.downloadTask();
      emit(session, [session, task, offset, total] {
        if (auto delegate = session->delegate()) delegate->didResumeAtOffset(session, task, offset, total);
      });
    }
    return;
  }
  // Only the bodies of 2xx answers to GET are collected for the cache.
  t.cacheable = t.status >= 200 && t.status < 300 && sameText(t.request->httpMethod(), "GET");
  emitResponse(t);
}

bool Engine::Impl::openDownloadFile(Transfer& t, bool append) {
  if (t.fd >= 0) ::close(t.fd);
  // O_NOFOLLOW refuses a symlink at the path; resuming appends to the partial file, while any
  // other open truncates it; the mode is 0600.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_TRUNC);
  t.fd = ::open(t.downloadPath().c_str(), flags, 0600);
  if (t.fd < 0) {
    t.callbackError = makeURLError(url_error::kCannotCreateFile, t.url);
    return false;
  }
  // written counts the whole file, so a resumed download counts on from its offset.
  t.written = append ? t.downloadOffset : 0;
  return true;
}

size_t Engine::Impl::onWrite(char* data, size_t size, size_t count, void* user) {
  Transfer& t = *static_cast<Transfer*>(user);
  size_t length = size * count;
  t.engine->markActive(t);
  if (t.interception != Transfer::Interception::None) {
    // An intercepted body is kept up to kMaxInterceptedBody and the rest dropped, yet the full
    // length is returned so that libcurl goes on.
    std::size_t room = kMaxInterceptedBody - std::min(kMaxInterceptedBody, t.interceptedBody.size());
    t.interceptedBody.insert(t.interceptedBody.end(), data, data + std::min(room, length));
    return length;
  }
  // The response reaches the delegate before its first data, even when it was not delivered yet.
  if (!t.responseDelivered) t.engine->deliverResponse(t);
  // Returning less than the length makes libcurl abort with a write error; callbackError holds the
  // real reason.
  if (t.callbackError) return 0;
  if (t.isDownload()) {
    std::size_t done = 0;
    // Loops over short writes and retries on EINTR; a write of 0 bytes counts as a failure.
    while (done < length) {
      ssize_t n = ::write(t.fd, data + done, length - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        t.callbackError = makeURLError(url_error::kCannotWriteToFile, t.url);
        return 0;
      }
      done += static_cast<std::size_t>(n);
    }
    t.written += static_cast<std::int64_t>(length);
    t.received += static_cast<std::int64_t>(length);
    std::int64_t total = t.written;
    // Both figures are for the whole file: the offset is added to what the server announced.
    std::int64_t expected = t.expected >= 0 ? t.expected + t.downloadOffset : kURLResponseUnknownLength;
    SessionAccess::addBytesReceived(*t.task, t.received, t.expected);
    auto session = t.session;
    auto task = t.downloadTask();
    auto written = static_cast<std::int64_t>(length);
    t.engine->emit(session, [session, task, written, total, expected] {
      if (auto delegate = session->delegate()) delegate->didWriteData(session, task, written, total, expected);
    });
    return length;
  }
  // Keep the delegate queue from piling up more than a few megabytes.
  auto& runtime = *t.runtime;
  // With CURL_WRITEFUNC_PAUSE libcurl keeps this chunk and passes it again once the transfer is
  // unpaused, so nothing has been counted for it yet.
  if (runtime.backpressure.shouldPause()) {
    t.handleNeedsReset = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  t.received += static_cast<std::int64_t>(length);
  SessionAccess::addBytesReceived(*t.task, t.received, t.expected);
  auto chunk = std::make_shared<const Bytes>(data, data + length);
  // The first chunk is shared with the data event, with no copy; a second one copies it into
  // cacheCopy and appends. Passing kMaxCacheableBody frees what was kept and ends caching for this
  // response.
  if (t.cacheable) {
    std::size_t kept = t.cacheChunk ? t.cacheChunk->size() : t.cacheCopy.size();
    if (kept + length > kMaxCacheableBody) {
      t.cacheable = false;
      t.cacheChunk.reset();
      Bytes().swap(t.cacheCopy);
    } else if (!t.cacheChunk && t.cacheCopy.empty()) {
      t.cacheChunk = chunk;
    } else {
      if (t.cacheChunk) {
        t.cacheCopy = *t.cacheChunk;
        t.cacheChunk.reset();
      }
      t.cacheCopy.insert(t.cacheCopy.end(), data, data + length);
    }
  }
  t.engine->emitData(t, std::move(chunk));
  return length;
}

size_t Engine::Impl::onRead(char* buffer, size_t size, size_t count, void* user) {
  Transfer& t = *static_cast<Transfer*>(user);
  // No stream: returning 0 ends the body for libcurl.
  if (!t.bodyStream) return 0;
  ssize_t n = t.bodyStream->read(reinterpret_cast<std::uint8_t*>(buffer), size * count);
  if (n < 0) {
    Error error = makeURLError(url_error::kRequestBodyStreamExhausted, t.url);
    if (auto streamError = t.bodyStream->streamError()) error.mutableUserInfo()[kUnderlyingErrorKey] = *streamError;
    t.callbackError = error;
    // A stream error aborts the upload as an exhausted body stream, with the stream's own error as
    // its underlying error.
    return CURL_READFUNC_ABORT;
  }
  t.lastActivity = SteadyClock::now();
  // bodyRead bounds the upload progress reported in onProgress.
  t.bodyRead += n;
  return static_cast<size_t>(n);
}

int Engine::Impl::onProgress(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t uploaded) {
  Transfer& t = *static_cast<Transfer*>(user);
  // Body bytes sent: libcurl's count, which includes chunk framing when the body is a stream.
  std::int64_t ulnow = t.bodyStream ? std::min<std::int64_t>(uploaded, t.bodyRead) : uploaded;
  // Only growth is reported: each event carries the new bytes, and the task gets the running
  // total.
  if (ulnow > t.uploadReported) {
    std::int64_t sent = ulnow - t.uploadReported;
    t.uploadReported = ulnow;
    t.lastActivity = SteadyClock::now();
    // The body's own length comes first, then libcurl's total, then unknown.
    std::int64_t expected = t.bodyLength >= 0 ? t.bodyLength : (ultotal > 0 ? ultotal : kUrlSessionTransferSizeUnknown);
    std::int64_t total = ulnow;
    SessionAccess::addBytesSent(*t.task, total, expected);
    auto session = t.session;
    auto task = t.task;
    t.engine->emit(session, [session, task, sent, total, expected] {
      if (auto delegate = session->delegate()) delegate->didSendBodyData(session, task, sent, total, expected);
    });
  }
  // Returning 0 lets the transfer go on.
  return 0;
}

}  // namespace platform::detail
