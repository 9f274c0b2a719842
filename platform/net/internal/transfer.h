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
#include "platform/net/internal/handle_pool.h"
#include "platform/net/internal/url_session_internal.h"
#include "platform/net/url_parts.h"

namespace platform::detail {

using SteadyClock = std::chrono::steady_clock;
using SessionPtr = std::shared_ptr<UrlSession>;
using TaskPtr = std::shared_ptr<UrlSessionTask>;


// One transfer slot, kept for the next task once its own is done (see reset()).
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
  // libcurl would not take the handle out of the multi handle: it is freed at the end, never reused.
  bool handleStuck = false;

  std::shared_ptr<const UrlRequest> request;  // the task's current request, shared with it
  std::string url;
  UrlParts parts;
  // Whether `parts` were read from `url`: a slot that is given the same URL again (the next attempt
  // or the next task it serves) does not read them again.
  bool partsMatchUrl = false;
  // What the scheme of `parts` is, noted when they are read: http(s), or a file on this machine.
  bool httpScheme = false;
  bool localFileScheme = false;
  // Whether the attempt runs forced offline: it then reaches this machine only, and never through
  // a proxy.
  bool forcedOffline = false;
  double idleTimeout = 60;
  // Whether the attempt's server trust is the evaluation's alone (the delegate answers it the
  // default way): it is then not asked, and the attempt runs on the host's shared pool.
  bool trustByEvaluation = false;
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

  // Requests libcurl issued in this attempt: more than one when it sent the request again on a
  // fresh connection because the kept one it took had been closed.
  int requestsIssued = 0;
  // Times the task began again because its request with a body went out on a kept connection
  // that the server had closed unanswered (see Impl::shouldResendAfterLostConnection).
  int lostConnectionResends = 0;

  bool isDownload() const { return task->kind() == UrlSessionTask::Kind::Download; }
  std::shared_ptr<UrlSessionDownloadTask> downloadTask() const {
    return std::static_pointer_cast<UrlSessionDownloadTask>(task);
  }
  std::filesystem::path downloadPath() const { return downloadDirectory() / downloadFileName; }

  // Empties the slot for the next task: every field gets its first value, as in a new Transfer,
  // except the URL with the parts read from it (see partsMatchUrl) and the storage of the texts.
  // The handle has gone back to the engine before.
  void reset() {
    Transfer fresh;
    fresh.url = std::move(url);
    fresh.parts = std::move(parts);
    fresh.partsMatchUrl = partsMatchUrl;
    fresh.httpScheme = httpScheme;
    fresh.localFileScheme = localFileScheme;
    easyOptions.forget();
    fresh.easyOptions = std::move(easyOptions);
    httpVersion.clear();
    fresh.httpVersion = std::move(httpVersion);
    downloadFileName.clear();
    fresh.downloadFileName = std::move(downloadFileName);
    challengeMethod.clear();
    fresh.challengeMethod = std::move(challengeMethod);
    *this = std::move(fresh);
  }
};

}  // namespace platform::detail
