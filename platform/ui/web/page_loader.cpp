// The page loader's navigation over a URL session whose events arrive on the main queue.
#include "platform/ui/web/page_loader.h"

#include <algorithm>

#include "platform/base/error.h"
#include "platform/dispatch/main_queue.h"
#include "platform/net/http_headers.h"
#include "platform/net/url_error.h"
#include "platform/net/url_session.h"
#include "platform/net/url_session_configuration.h"
#include "platform/net/url_session_delegate.h"
#include "platform/net/url_session_task.h"

namespace platform::ui {

namespace {

// Drives one load at a time through an ephemeral URL session whose events come back on the main
// queue through SessionEvents, which holds the loader weakly. loadRequest asks the delegate,
// resets the per-load state (url_, pageData_, refused_, failure_) and starts task_. redirected,
// received and completed then act only for that task, except that completed still reports the
// cancellation of a task that a newer load replaced. A refused redirect ends in silence through
// refused_, while a failure the loader makes itself is stored in failure_ and reported in place of
// the task's own error.
bool isWebScheme(const UrlRequest& request) {
  auto url = request.url();
  auto scheme = url ? url->scheme() : std::nullopt;
  return scheme && (*scheme == "https" || *scheme == "http");
}

// True only when both schemes are known, the first is https in any letter case and the second is
// not; a missing URL or scheme on either side never counts as insecure.
bool isInsecureAfterSecure(const std::optional<Url>& from, const UrlRequest& to) {
  auto fromScheme = from ? from->scheme() : std::nullopt;
  auto toScheme = to.url() ? to.url()->scheme() : std::nullopt;
  return fromScheme && toScheme && equalsIgnoringCase(*fromScheme, "https") && !equalsIgnoringCase(*toScheme, "https");
}

}  // namespace

// The session's delegate; it holds the loader weakly so that the loader's owner decides its life.
class PageLoader::SessionEvents final : public UrlSessionDelegate {
 public:
  explicit SessionEvents(std::weak_ptr<PageLoader> loader) : loader_(std::move(loader)) {}

  void willPerformHttpRedirection(const SessionPtr&, const TaskPtr& task, const std::shared_ptr<const HttpUrlResponse>&,
                                  UrlRequest newRequest, std::function<void(std::optional<UrlRequest>)> completion) override {
    // With the loader gone, the redirect is declined.
    if (auto loader = loader_.lock()) return loader->redirected(task, std::move(newRequest), std::move(completion));
    completion(std::nullopt);
  }
  void didReceiveData(const SessionPtr&, const TaskPtr& task, const Bytes& data) override {
    if (auto loader = loader_.lock()) loader->received(task, data);
  }
  void didCompleteWithError(const SessionPtr&, const TaskPtr& task, const std::optional<Error>& error) override {
    if (auto loader = loader_.lock()) loader->completed(task, error);
  }

 private:
  std::weak_ptr<PageLoader> loader_;
};

std::shared_ptr<PageLoader> PageLoader::make(std::shared_ptr<HttpCookieStorage> cookieStorage) {
  // The same store is given to the ephemeral session, so the cookies the session keeps are the
  // ones cookies() returns.
  if (!cookieStorage) cookieStorage = std::make_shared<HttpCookieStorage>();
  auto loader = std::make_shared<PageLoader>(Passkey{}, cookieStorage);
  auto configuration = UrlSessionConfiguration::ephemeralSessionConfiguration();
  configuration.setHttpCookieStorage(std::move(cookieStorage));
  loader->session_ = UrlSession::make(std::move(configuration), std::make_shared<SessionEvents>(loader),
                                      MainQueue::instance());
  return loader;
}

PageLoader::PageLoader(Passkey, std::shared_ptr<HttpCookieStorage> cookieStorage)
    : cookieStorage_(std::move(cookieStorage)) {}

PageLoader::~PageLoader() {
  // Cancels the session's work when the loader goes away.
  if (session_) session_->invalidateAndCancel();
}

void PageLoader::loadRequest(UrlRequest request) {
  // Cancelling first means the old task's -999 arrives later on the main queue, where completed
  // reports it as a stale task. A refused request returns before any reset, so url() and
  // pageData() stay as the previous load left them.
  stopLoading();
  if (!decide(request)) return;
  url_ = request.url();
  // Swapping with an empty buffer frees the old body's memory, not just its contents.
  Bytes().swap(pageData_);
  refused_ = false;
  failure_.reset();
  // No task is made for other schemes; start and fail are both reported before loadRequest
  // returns.
  if (!isWebScheme(request)) {
    if (auto delegate = this->delegate()) {
      delegate->didStartLoad(*this);
      delegate->didFailLoad(*this, Error(kURLErrorDomain, url_error::kUnsupportedURL));
    }
    return;
  }
  // Without a session no task exists, and the load fails with the unknown URL error after its
  // start is reported.
  task_ = session_ ? session_->dataTaskWithRequest(std::move(request)) : nullptr;
  if (auto delegate = this->delegate()) delegate->didStartLoad(*this);
  if (!task_) {
    if (auto delegate = this->delegate()) delegate->didFailLoad(*this, Error(kURLErrorDomain, url_error::kUnknown));
    return;
  }
  task_->resume();
}

void PageLoader::stopLoading() {
  // The task reports its -999 through didCompleteWithError.
  if (task_) task_->cancel();
}

bool PageLoader::decide(const UrlRequest& request) {
  auto delegate = this->delegate();
  return !delegate || delegate->shouldStartLoad(*this, request);
}

void PageLoader::redirected(const std::shared_ptr<UrlSessionTask>& task, UrlRequest request,
                            std::function<void(std::optional<UrlRequest>)> completion) {
  // A redirect of a replaced task is declined.
  if (task != task_) return completion(std::nullopt);
  // Checked before the delegate is asked, so an https redirect to another scheme never reaches
  // shouldStartLoad. Setting failure_ makes completed report this error and makes received drop
  // the redirect's body.
  if (isInsecureAfterSecure(url_, request)) {
    // No https page continues over http, where the cookies it just set would travel in clear.
    failure_ = makeURLError(url_error::kAppTransportSecurityRequiresSecureConnection,
                            request.url() ? request.url()->absoluteString() : std::string());
    return completion(std::nullopt);
  }
  // A scheme other than http or https, or the delegate's refusal, sets refused_, so completed
  // reports nothing for this task.
  if (!isWebScheme(request) || !decide(request)) {
    refused_ = true;
    return completion(std::nullopt);
  }
  // url_ follows the redirect so that later errors and url() name the new page.
  url_ = request.url();
  if (auto delegate = this->delegate()) delegate->didRedirect(*this, request);
  completion(std::move(request));
}

void PageLoader::received(const std::shared_ptr<UrlSessionTask>& task, const Bytes& data) {
  // Nothing is kept of a load that failed already (the body of a refused redirect included).
  if (task != task_ || failure_) return;
  // Tests size plus data against the maximum without overflow. With a 1 MiB maximum and 1 MiB
  // minus 10 bytes kept, the room is 10, so a 20-byte chunk fails. The min keeps the subtraction
  // from wrapping when the maximum was lowered below what is already kept.
  if (data.size() > maximumPageSize_ - std::min(maximumPageSize_, pageData_.size())) {
    // Too long to keep: what arrived is freed and the load ends with this error.
    Bytes().swap(pageData_);
    failure_ = makeURLError(url_error::kDataLengthExceedsMaximum, url_ ? url_->absoluteString() : std::string());
    // The cancellation comes back while this task is still current, so completed reports failure_
    // instead of -999.
    task_->cancel();
    return;
  }
  pageData_.insert(pageData_.end(), data.begin(), data.end());
}

void PageLoader::completed(const std::shared_ptr<UrlSessionTask>& task, const std::optional<Error>& error) {
  if (task != task_) {
    // A load replaced by a newer one still reports its cancellation.
    if (error && error->code() == url_error::kCancelled) {
      if (auto delegate = this->delegate()) delegate->didFailLoad(*this, *error);
    }
    return;
  }
  // Clearing task_ first makes isLoading() false inside the delegate calls.
  task_.reset();
  if (refused_) return;
  auto delegate = this->delegate();
  if (!delegate) return;
  // failure_ takes precedence over the task's error. A finish is reported whatever the HTTP
  // status, since only the error decides.
  if (failure_) {
    delegate->didFailLoad(*this, *failure_);
  } else if (error) {
    delegate->didFailLoad(*this, *error);
  } else {
    delegate->didFinishLoad(*this);
  }
}

}  // namespace platform::ui
