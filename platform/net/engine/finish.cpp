// Ending an attempt: libcurl's result, idle timeouts, failure, cancellation and the task's end.
#include "platform/net/internal/curl_check.h"
#include "platform/net/internal/engine_host.h"
#include "platform/net/url_error.h"

namespace platform::detail {

namespace {

std::int64_t urlErrorCodeForCurl(CURLcode code) {
  using namespace url_error;
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return kTimedOut;
    case CURLE_COULDNT_RESOLVE_HOST: return kCannotFindHost;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: return kCannotConnectToHost;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3: return kNetworkConnectionLost;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_CIPHER:
    case CURLE_USE_SSL_FAILED: return kSecureConnectionFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE: return kServerCertificateUntrusted;
    case CURLE_UNSUPPORTED_PROTOCOL: return kUnsupportedURL;
    case CURLE_URL_MALFORMAT: return kBadURL;
    case CURLE_FILE_COULDNT_READ_FILE: return kFileDoesNotExist;
    case CURLE_ABORTED_BY_CALLBACK: return kCancelled;
    case CURLE_WRITE_ERROR: return kCannotWriteToFile;
    case CURLE_READ_ERROR:
    case CURLE_SEND_FAIL_REWIND: return kRequestBodyStreamExhausted;
    case CURLE_WEIRD_SERVER_REPLY: return kBadServerResponse;
    case CURLE_BAD_CONTENT_ENCODING: return kCannotDecodeContentData;
    case CURLE_TOO_MANY_REDIRECTS: return kHTTPTooManyRedirects;
    default: return kUnknown;
  }
}


}  // namespace

void Engine::Impl::readCompletions() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
    if (t) finish(*t, message->data.result);
  }
}

void Engine::Impl::checkMultiCall(CURLMcode code, const char* call) {
  if (code == CURLM_OK) return;
  std::vector<Transfer*> running;
  for (auto& [key, t] : transfers) {
    if (t->inMulti) running.push_back(t.get());
  }
  std::string what = std::string("libcurl could not run the transfers (") + call + "): " + curl_multi_strerror(code);
  for (Transfer* t : running) {
    removeFromMulti(*t);
    t->handleNeedsReset = true;
    fail(*t, makeCurlSetupError(t->url, what, code));
  }
}

SteadyClock::duration Engine::Impl::checkIdle(SteadyClock::time_point now) {
  SteadyClock::duration next = std::chrono::seconds(1);
  std::vector<Transfer*> expired;
  for (auto& [key, t] : transfers) {
    if (!t->inMulti || t->suspended || t->runtime->backpressure.isPaused()) continue;
    auto limit = std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(t->idleTimeout));
    auto idle = now - t->lastActivity;
    if (idle >= limit) {
      expired.push_back(t.get());
    } else {
      next = std::min(next, limit - idle);
    }
  }
  for (Transfer* t : expired) {
    removeFromMulti(*t);
    fail(*t, makeURLError(url_error::kTimedOut, t->url));
  }
  return checkSharedPools(now, next);
}

// ---- Kept connections the server closed

// A server may close a kept-alive connection just as a request goes out on it (its keep-alive ran
// out). libcurl then sends the request again on a fresh connection, and counts such resends on the
// handle, not per transfer: a handle that did it is reset before it serves another transfer, or the
// count would run out over the handle's life and a later request would fail instead.
int Engine::Impl::onRequestIssued(void* user, char*, char*, int, int) {
  Transfer& t = *static_cast<Transfer*>(user);
  if (++t.requestsIssued > 1) t.handleNeedsReset = true;
  return CURL_PREREQFUNC_OK;
}

namespace {
// Resends of one task after lost kept connections; more would mean a server that drops the
// request itself.
constexpr int kMaxLostConnectionResends = 3;
}  // namespace

// libcurl's own resend covers a request without a body or with one it holds in memory, but not a
// body read from a stream, which it cannot rewind (CURLE_SEND_FAIL_REWIND), nor a body whose
// sending the closed connection cut short (a send error while the body goes out). Such a request,
// sent on a kept connection and answered with nothing, begins again as a new attempt with its body
// anew: the data again, the file read again, or a new stream from the delegate (as after an
// authentication challenge).
bool Engine::Impl::shouldResendAfterLostConnection(Transfer& t, CURLcode code) {
  if (code == CURLE_OK || t.callbackError || !t.httpVersion.empty()) return false;  // an answer came
  if ((!t.bodyData && !t.bodyStream) || t.lostConnectionResends >= kMaxLostConnectionResends) return false;
  if (code == CURLE_SEND_FAIL_REWIND) return true;  // libcurl was about to resend
  if (code != CURLE_SEND_ERROR && code != CURLE_RECV_ERROR && code != CURLE_GOT_NOTHING) return false;
  long connectionsMade = -1;
  return curl_easy_getinfo(t.easy, CURLINFO_NUM_CONNECTS, &connectionsMade) == CURLE_OK && connectionsMade == 0;
}

// ---- Ending an attempt

void Engine::Impl::removeFromMulti(Transfer& t) {
  if (t.inMulti) {
    if (curl_multi_remove_handle(multi, t.easy) != CURLM_OK) t.handleStuck = true;
    t.inMulti = false;
  }
  if (t.bodyStream) t.bodyStream->close();
}

void Engine::Impl::finish(Transfer& t, CURLcode code) {
  removeFromMulti(t);
  if (t.runtime->cancelRequested) {
    cancel(t);
    return;
  }
  if (shouldResendAfterLostConnection(t, code)) {
    ++t.lostConnectionResends;
    beginAttempt(t);
    return;
  }
  if (code != CURLE_OK || t.callbackError) {
    std::int64_t urlCode = urlErrorCodeForCurl(code);
    // libcurl runs out of room while reading the answer's fields only for a field line longer than
    // it takes: the answer cannot be parsed.
    if (code == CURLE_OUT_OF_MEMORY && !t.responseDelivered) urlCode = url_error::kCannotParseResponse;
    Error error = t.callbackError ? *t.callbackError : makeURLError(urlCode, t.url);
    fail(t, error);
    return;
  }
  if (t.interception == Transfer::Interception::Redirect) {
    handleRedirect(t);
    return;
  }
  if (t.interception == Transfer::Interception::Challenge) {
    handleChallenge(t);
    return;
  }
  if (!t.responseDelivered) {
    deliverResponse(t);
    if (t.callbackError) {
      fail(t, *t.callbackError);
      return;
    }
  }
  if (t.isDownload()) {
    if (t.fd >= 0) ::close(t.fd);
    t.fd = -1;
    auto session = t.session;
    auto task = t.downloadTask();
    auto path = t.downloadPath();
    emit(session, [session, task, path] {
      if (auto delegate = session->delegate()) delegate->didFinishDownloadingToURL(session, task, path);
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    });
  } else if (t.cacheable) {
    auto body = t.cacheChunk ? std::move(t.cacheChunk) : std::make_shared<const Bytes>(std::move(t.cacheCopy));
    complete(t, std::nullopt, CachedUrlResponse{t.response, std::move(body)});
    return;
  }
  complete(t, std::nullopt);
}

// The redirect or challenge response becomes the task's answer, with the body kept of it.
void Engine::Impl::finalizeIntercepted(Transfer& t) {
  t.interception = Transfer::Interception::None;
  Bytes body = std::move(t.interceptedBody);
  t.interceptedBody.clear();
  deliverResponse(t);
  if (t.callbackError) {
    fail(t, *t.callbackError);
    return;
  }
  if (!body.empty()) {
    if (t.isDownload()) {
      if (::write(t.fd, body.data(), body.size()) != static_cast<ssize_t>(body.size())) {
        fail(t, makeURLError(url_error::kCannotWriteToFile, t.url));
        return;
      }
      t.written += static_cast<std::int64_t>(body.size());
    } else {
      t.received = static_cast<std::int64_t>(body.size());
      SessionAccess::addBytesReceived(*t.task, t.received, t.expected);
      emitData(t, std::make_shared<const Bytes>(std::move(body)));
    }
  }
  if (t.isDownload()) {
    finish(t, CURLE_OK);
    return;
  }
  complete(t, std::nullopt);
}

std::optional<Bytes> Engine::Impl::takeResumeData(Transfer& t) {
  if (!t.isDownload()) return std::nullopt;
  auto info = resumeInfoForStoppedDownload(StoppedDownload{t.url, t.downloadFileName, t.written, t.status,
                                                           &t.responseHeaders,
                                                           t.request ? &t.request->allHttpHeaderFields() : nullptr});
  if (!info) return std::nullopt;
  t.downloadFileName.clear();  // the file stays for the resumed download
  return makeResumeData(*info);
}

void Engine::Impl::fail(Transfer& t, Error error) {
  if (auto resumeData = takeResumeData(t)) error.mutableUserInfo()[kURLSessionDownloadTaskResumeDataKey] = std::move(*resumeData);
  complete(t, std::move(error));
}

void Engine::Impl::cancel(Transfer& t) {
  removeFromMulti(t);
  Error error = makeURLError(url_error::kCancelled, t.url);
  std::function<void(std::optional<Bytes>)> resumeCompletion;
  {
    std::lock_guard lock(t.runtime->mutex);
    resumeCompletion = std::move(t.runtime->resumeDataCompletion);
    t.runtime->resumeDataCompletion = nullptr;
  }
  std::optional<Bytes> resumeData = takeResumeData(t);
  if (resumeData) error.mutableUserInfo()[kURLSessionDownloadTaskResumeDataKey] = *resumeData;
  if (resumeCompletion) emit(t.session, [resumeCompletion, resumeData] { resumeCompletion(resumeData); });
  complete(t, std::move(error));
}

void Engine::Impl::complete(Transfer& t, std::optional<Error> error, std::optional<CachedUrlResponse> proposed) {
  removeFromMulti(t);
  if (t.fd >= 0) ::close(t.fd);
  t.fd = -1;
  if (t.isDownload() && !t.downloadFileName.empty() && (error || !t.responseDelivered)) {
    std::error_code ignored;
    std::filesystem::remove(t.downloadPath(), ignored);
  }
  t.runtime->completionEmitted = true;
  // The transfer is emptied below: its task and runtime go to the event as they are.
  UrlSessionTask* key = t.task.get();
  TaskEvent& event = batchFor(t.session).addTaskEvent(TaskEvent::Kind::Complete);
  event.task = std::move(t.task);
  event.runtime = std::move(t.runtime);
  event.error = std::move(error);
  event.proposed = std::move(proposed);
  if (t.easy) {
    // Options stay until the next transfer sets them again where they differ (see configure),
    // with the header lines they point to; the session's pool too, which lets go of its idle
    // handles before it is freed.
    const bool usable = !t.handleStuck && (!t.handleNeedsReset || resetHandle(t.easy, t.easyOptions));
    if (usable) {
      idleHandles.give(t.easy, std::move(t.easyOptions));
    } else {
      curl_easy_cleanup(t.easy);
      t.easyOptions.forget();
    }
    t.easy = nullptr;
  }
  auto node = transfers.extract(key);
  if (spareTransfer.empty()) {
    // Empties t (it lets go of its session and task) in place and keeps it for the next transfer.
    t.reset();
    spareTransfer.keep(std::move(node));
  }
  // Otherwise the node goes here, and t with it.
}

}  // namespace platform::detail
