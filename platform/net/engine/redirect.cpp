// Redirects: the proposed request goes to the delegate, which picks the next one or none.
#include "platform/net/internal/engine_host.h"
#include "platform/net/url_error.h"

namespace platform::detail {

namespace {

// The request a redirect proposes: the method changes to GET where HTTP says so, and credentials
// and cookies never travel to another origin.
UrlRequest makeRedirectRequest(const UrlRequest& current, int status, const Url& location) {
  // Starts as a full copy, so the headers, the timeout and the body carry over unless changed
  // below.
  UrlRequest next = current;
  next.setUrl(location);
  const std::string& method = current.httpMethod();
  // Example: a POST answered 302 becomes a GET without body, stream or body headers; a PUT
  // answered 302, or any method answered 307 or 308, keeps its method and body; a HEAD answered
  // 303 stays a HEAD.
  if (((status == 301 || status == 302) && method == "POST") || (status == 303 && method != "HEAD")) {
    next.setHttpMethod("GET");
    next.setHttpBody(std::optional<Bytes>());
    next.setHttpBodyStream(nullptr);
    next.setValueForHttpHeaderField(std::nullopt, "Content-Type");
    next.setValueForHttpHeaderField(std::nullopt, "Content-Length");
  }
  // Without a current URL the origins cannot be compared, so the credentials go as for a hop to
  // another origin.
  if (!current.url() || !isSameOrigin(current.url()->absoluteString(), location.absoluteString())) {
    next.removeCredentialHeaderFields();
  }
  return next;
}

}  // namespace

void Engine::Impl::handleRedirect(Transfer& t) {
  // Counted before the check, so the redirect that takes the count past kMaxRedirects fails with
  // too-many-redirects instead of being followed.
  if (++t.redirects > kMaxRedirects) {
    fail(t, makeURLError(url_error::kHTTPTooManyRedirects, t.url));
    return;
  }
  // Built from the redirect's own status and fields, so the delegate sees the 3xx response itself.
  auto response = std::make_shared<const HttpUrlResponse>(*t.request->url(), t.status, t.httpVersion, t.responseHeaders);
  auto location = response->valueForHttpHeaderField("Location");
  // Resolved against the current URL, so a relative Location such as "/next" stays on the same
  // host.
  auto target = location ? Url::parse(*location, *t.request->url()) : std::nullopt;
  auto targetParts = target ? parseUrlParts(target->absoluteString()) : std::nullopt;
  if (!targetParts || (targetParts->scheme != "http" && targetParts->scheme != "https") || targetParts->host.empty()) {
    finalizeIntercepted(t);  // nowhere to go: the redirect response is the answer
    return;
  }
  UrlRequest proposed = makeRedirectRequest(*t.request, t.status, *target);
  auto session = t.session;
  auto task = t.task;
  // Only the first call of the completion counts; the shared flag drops any later one, on any
  // thread.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  emit(session, [this, session, task, response, proposed, answered] {
    auto completion = [this, task, answered](std::optional<UrlRequest> next) {
      if (answered->exchange(true)) return;
      // The answer may come on any thread: the work goes to the host, which looks the transfer up
      // again by its task, as it may have ended meanwhile.
      post([this, task, next = std::move(next)] {
        Transfer* t = find(task.get());
        if (!t) return;
        // A cancel asked for while the delegate decided wins over its answer.
        if (t->runtime->cancelRequested) {
          cancel(*t);
          return;
        }
        if (next && next->url()) {
          // The chosen request becomes both the transfer's and the task's current request, and the
          // old credential is dropped before the new attempt starts.
          t->request = std::make_shared<const UrlRequest>(std::move(*next));
          t->credential.reset();
          SessionAccess::setCurrentRequest(*task, t->request);
          beginAttempt(*t);
        } else {
          // A nullopt answer, or a request without a URL, makes the redirect response the final
          // answer.
          finalizeIntercepted(*t);
        }
      });
    };
    if (auto delegate = session->delegate()) {
      delegate->willPerformHttpRedirection(session, task, response, proposed, completion);
    } else {
      // Without a delegate the proposed request is followed as is.
      completion(proposed);
    }
  });
}

}  // namespace platform::detail
