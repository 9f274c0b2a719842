// One transfer of the URL session engine: the libcurl handle a task runs on, with what the
// handle was last set to, and the state of the task's current attempt. Owned by its host's
// transfer map and touched only on that host's thread (see engine_host.h).
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/internal/engine.h"
#include "platform/net/internal/url_session_internal.h"
#include "platform/net/url_parts.h"

namespace platform::detail {

using SteadyClock = std::chrono::steady_clock;
using SessionPtr = std::shared_ptr<UrlSession>;
using TaskPtr = std::shared_ptr<UrlSessionTask>;

struct HeaderListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListFree>;

// The values a pooled handle was last given for options set per transfer, so that a transfer sets
// only those that differ: libcurl keeps every option for the handle's later transfers. Written only
// where the option is set, and forgotten when the handle is reset or made.
struct HandleOptions {
  // The request header lines the handle points to: they live as long as the handle holds them.
  HeaderList headers;
  CURLSH* share = nullptr;
  void* user = nullptr;  // the callbacks' user data and the private pointer: the transfer
  std::string url;
  std::string protocols;
  long noProgress = -1;
  long connectTimeoutMs = -1;
  long timeoutMs = -1;
  long sslVersion = -1;
  enum class AcceptEncoding { Unset, Default, Every } acceptEncoding = AcceptEncoding::Unset;
  bool httpGet = false;

  // Forgets every value (the handle's options are libcurl's defaults again, or the handle is gone);
  // keeps the storage.
  void forget() {
    headers.reset();
    share = nullptr;
    user = nullptr;
    url.clear();
    protocols.clear();
    noProgress = connectTimeoutMs = timeoutMs = sslVersion = -1;
    acceptEncoding = AcceptEncoding::Unset;
    httpGet = false;
  }
};

// A libcurl handle with what it was last set to.
struct PooledHandle {
  CURL* easy = nullptr;
  HandleOptions options;
};

// One transfer slot. A field added here gets its first value back in reset() too, or the next task
// that takes the slot would see it.
struct Transfer {
  Engine::Impl* engine = nullptr;
  SessionPtr session;
  TaskPtr task;
  std::shared_ptr<TaskRuntime> runtime;
  CURL* easy = nullptr;
  HandleOptions easyOptions;  // what `easy` was last set to
  bool inMulti = false;
  bool suspended = false;
  // Whether the handle must be reset before another transfer takes it: false only after a plain
  // GET that was never paused, whose options configure() gives their value again for any transfer.
  bool handleNeedsReset = true;

  std::shared_ptr<const UrlRequest> request;  // the task's current request, shared with it
  std::string url;
  UrlParts parts;
  // Whether `parts` were read from `url`: a slot that is given the same URL again (the next attempt
  // or the next task it serves) does not read them again.
  bool partsMatchUrl = false;
  // What the scheme of `parts` is, noted when they are read: http(s), or a file on this machine.
  bool httpScheme = false;
  bool localFileScheme = false;
  double idleTimeout = 60;
  // Set when an attempt begins and on each sign of life; read only while the transfer is in the
  // multi handle.
  SteadyClock::time_point lastActivity{};
  // The host's libcurl call in which lastActivity was last set from a callback (see markActive).
  std::uint64_t activityCall = 0;

  // The request body.
  std::shared_ptr<const Bytes> bodyData;
  std::shared_ptr<InputStream> bodyStream;
  bool requestStreamUsed = false;
  std::int64_t bodyLength = -1;
  std::int64_t bodyRead = 0;  // bytes taken from the body stream (chunked framing not counted)
  std::int64_t uploadReported = 0;

  // The response being read.
  int status = 0;
  std::string httpVersion;
  HttpHeaderFields responseHeaders;
  bool inHeaders = false;
  enum class Interception { None, Redirect, Challenge } interception = Interception::None;
  Bytes interceptedBody;
  std::shared_ptr<const UrlResponse> response;
  bool responseDelivered = false;
  std::int64_t received = 0;
  std::int64_t expected = kURLResponseUnknownLength;
  bool cacheable = false;
  // The body offered to willCacheResponse: a body of one chunk is that chunk, shared with the data
  // event; a longer one is copied together in cacheCopy.
  std::shared_ptr<const Bytes> cacheChunk;
  Bytes cacheCopy;

  // Downloads.
  int fd = -1;
  std::string downloadFileName;
  std::int64_t downloadOffset = 0;
  std::int64_t written = 0;

  // Redirects and authentication.
  int redirects = 0;
  int authFailures = 0;
  std::string challengeMethod;
  std::optional<UrlCredential> credential;

  // The cookie storage's ask this transfer waits for; 0 when none.
  std::uint64_t cookieAsk = 0;

  // A failure decided inside a callback, which overrides libcurl's own code.
  std::optional<Error> callbackError;

  bool isDownload() const { return task->kind() == UrlSessionTask::Kind::Download; }
  std::shared_ptr<UrlSessionDownloadTask> downloadTask() const {
    return std::static_pointer_cast<UrlSessionDownloadTask>(task);
  }
  std::filesystem::path downloadPath() const { return downloadDirectory() / downloadFileName; }

  // Empties the slot for the next task: lets go of all that this one held and gives every field
  // its first value, except the texts, which keep their storage, and the URL with the parts read
  // from it (see partsMatchUrl). The handle has gone back to the engine before.
  void reset() {
    session.reset();
    task.reset();
    runtime.reset();
    easy = nullptr;
    easyOptions.forget();
    inMulti = false;
    suspended = false;
    handleNeedsReset = true;
    request.reset();
    idleTimeout = 60;
    lastActivity = {};
    activityCall = 0;
    bodyData.reset();
    bodyStream.reset();
    requestStreamUsed = false;
    bodyLength = -1;
    bodyRead = 0;
    uploadReported = 0;
    status = 0;
    httpVersion.clear();
    responseHeaders = {};
    inHeaders = false;
    interception = Interception::None;
    interceptedBody = Bytes();  // up to a megabyte: not kept
    response.reset();
    responseDelivered = false;
    received = 0;
    expected = kURLResponseUnknownLength;
    cacheable = false;
    cacheChunk.reset();
    cacheCopy = Bytes();
    fd = -1;
    downloadFileName.clear();
    downloadOffset = 0;
    written = 0;
    redirects = 0;
    authFailures = 0;
    challengeMethod.clear();
    credential.reset();
    cookieAsk = 0;
    callbackError.reset();
  }
};

// The events every response brings (its response, its data, its completion), held as data rather
}  // namespace platform::detail
