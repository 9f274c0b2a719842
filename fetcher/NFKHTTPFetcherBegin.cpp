// The older fetcher's begin, authorisation, failure to begin, stop and wait.
#include "fetcher/NFKHTTPFetcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <thread>
#include <utility>

#include "fetcher/NFKSessionFetcherLog.h"
#include "platform/base/application.h"
#include "platform/base/assert.h"
#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"
#include "platform/base/process_info.h"
#include "platform/base/random.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/run_loop.h"
#include "platform/net/http_headers.h"

using platform::Error;
using platform::UrlRequest;

namespace {

// Shared by every fetcher in the process; the atomic increment gives each download file name a
// distinct counter part, and a random suffix is added after it.
std::atomic<std::uint32_t> temporaryNameCounter{0};

}  // namespace

// Stores the delegate and selector under the lock, then runs the full begin, where the service may
// delay the fetch and the authoriser may run first. The result is false when the begin is refused;
// the refusal's error is still reported to the callbacks.
bool NFKHTTPFetcher::beginFetchWithDelegate(std::shared_ptr<void> delegate, NFKHTTPFetcherFinishedSelector didFinishSelector) {
  {
    std::lock_guard lock(lock_);
    delegate_ = std::move(delegate);
    finishedSelector_ = std::move(didFinishSelector);
  }
  return beginFetchMayDelay(true, true);
}

// Reuses the delegate already set, so adding a completion handler does not drop it;
// releaseCallbacksLocked clears both together.
bool NFKHTTPFetcher::beginFetchWithCompletionHandler(NFKHTTPFetcherCompletionHandler handler) {
  std::shared_ptr<void> current;
  {
    std::lock_guard lock(lock_);
    completionBlock_ = std::move(handler);
    current = delegate_;
  }
  return beginFetchWithDelegate(std::move(current), nullptr);
}

// Re-entries from authorizeRequest and authorizerFinished pass false for both flags, so a fetch is
// not queued or authorised twice. Holding self keeps the fetcher alive while the lock is released
// for calls out.
bool NFKHTTPFetcher::beginFetchMayDelay(bool mayDelay, bool mayAuthorize) {
  auto self = shared_from_this();
  Lock lock(lock_);
  // Remembered so that a later deferred failure runs on the run loop that called begin.
  beginRunLoop_ = platform::RunLoop::current();
  // A running connection is left alone; this begin fails.
  if (connection_) {
    lock.unlock();
    return failToBeginFetchDeferWithError(std::nullopt);
  }
  PLATFORM_ASSERT(request_.has_value(), "beginFetchWithDelegate requires a request with a URL");
  if (!request_->url()) {
    lock.unlock();
    return failToBeginFetchDeferWithError(std::nullopt);
  }
  const platform::Url url = *request_->url();
  auto scheme = url.scheme();
  if (!scheme || !platform::equalsIgnoringCase(*scheme, "https")) {
    bool allowed = false;
    if (IsLocalhost(url.host())) {
      allowed = allowLocalhostRequest_;
      if (!allowed) NFKSessionFetcherConsoleLog("Localhost fetch disallowed for " + url.absoluteString());
    } else {
      if (scheme && allowedInsecureSchemes_) {
        for (const auto& allowedScheme : *allowedInsecureSchemes_)
          allowed = allowed || platform::equalsIgnoringCase(allowedScheme, *scheme);
      }
      if (!allowed) NFKSessionFetcherConsoleLog("Fetch disallowed for " + url.absoluteString());
    }
    if (!allowed) {
      lock.unlock();
      return failToBeginFetchDeferWithError(Error(kNFKHTTPFetcherErrorDomain, NFKHTTPFetcherErrorInsecureRequest));
    }
  }

  // Clears the data of any earlier attempt, such as a retry.
  downloadedData_.reset();
  downloadedLength_ = 0;

  // The minimum int64 priority opts out of service queuing. If the service declines to start now,
  // true is returned with no connection made. The lock is released around the service call.
  if (mayDelay && servicePriority_ != std::numeric_limits<std::int64_t>::min() && service_) {
    auto service = service_;
    lock.unlock();
    if (!service->fetcherShouldBeginFetching(self)) return true;  // the service begins it later
    lock.lock();
  }

  // When the override header is present, it decides whether the request is GET or HEAD. An empty
  // method counts as GET.
  std::string method = request_->valueForHttpHeaderField("X-HTTP-Method-Override").value_or(request_->httpMethod());
  bool isGET = method.empty() || method == "GET";
  const bool isHEAD = method == "HEAD";
  // A body turns a GET into a POST. bodyData_ takes precedence; the stream is attached only when
  // there is no body data.
  if (bodyData_ || postStream_) {
    if (isGET) {
      request_->setHttpMethod("POST");
      isGET = false;
    }
    if (bodyData_) {
      request_->setHttpBody(bodyData_);
    } else {
      lock.unlock();
      setupStreamLogging();
      lock.lock();
      request_->setHttpBodyStream(postStream_);
    }
  }

  // A request that a redirect took to another origin is not authorised there again.
  if (mayAuthorize && authorizer_ && !redirectedToOtherOrigin_) {
    // The check runs on a copy, outside the lock. An unauthorised request hands over to
    // authorizeRequest and returns its result; the fetch resumes in authorizerFinished.
    auto authorizer = authorizer_;
    UrlRequest request = *request_;
    lock.unlock();
    if (!authorizer->isAuthorizedRequest(request)) return authorizeRequest();
    lock.lock();
  }

  if (fetchHistory_) fetchHistory_->updateRequest(*request_, isGET);
  // A negative interval means unset. It then becomes 60 seconds for GET or HEAD and 600 for other
  // methods, so a POST with -1 gets 600.
  if (retryEnabled_ && maxRetryInterval_ <= -1) maxRetryInterval_ = (isGET || isHEAD) ? 60.0 : 600.0;
  addCookiesToRequest(*request_);

  // The file name is "nfkhttpfetcher_<counter>_<random>". O_EXCL makes open fail rather than reuse
  // an existing file, and mode 0600 limits access to the owner. A failed open passes the errno
  // error to the deferred failure path.
  if (downloadPath_) {
    std::string name = "nfkhttpfetcher_" + std::to_string(++temporaryNameCounter) + "_" +
                       std::to_string(platform::randomUInt32());
    std::filesystem::path path = platform::temporaryDirectory() / name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      Error error = platform::posixError(errno, "create", path);
      lock.unlock();
      return failToBeginFetchDeferWithError(error);
    }
    temporaryDownloadPath_ = path.string();
    downloadFile_ = fd;
  }

  // Off the main thread, with neither a delegate queue nor run loop modes, callbacks are sent to
  // the main queue.
  if (!delegateQueue_ && (!runLoopModes_ || runLoopModes_->empty()) && !platform::isMainThread())
    delegateQueue_ = platform::DispatchQueue::main();
  // Without a download file, the body is collected in memory.
  if (downloadFile_ < 0) downloadedData_ = std::make_shared<platform::Bytes>();
  connectionEnded_ = false;

  // A null factory and a null connection both fail the begin, after the buffer just made is
  // dropped.
  auto factory = connectionClass();
  auto connection = factory ? factory(*request_, self) : nullptr;
  if (connection) {
    if (delegateQueue_) {
      connection->setDelegateQueue(delegateQueue_);
    } else if (runLoopModes_) {
      for (const auto& mode : *runLoopModes_) connection->scheduleInRunLoop(platform::RunLoop::current(), mode);
    }
  }
  if (!connection) {
    downloadedData_.reset();
    lock.unlock();
    return failToBeginFetchDeferWithError(std::nullopt);
  }
  connection_ = connection;

  // Background task state is reset on each begin. The expiry handler holds only a weak pointer, so
  // a pending task does not keep the fetcher alive.
  backgroundTaskIdentifier_ = 0;
  backgroundTaskApplication_.reset();
  if (shouldFetchInBackground_) {
    std::weak_ptr<NFKHTTPFetcher> weak = self;
    backgroundTaskApplication_ = NFKSessionFetcher::fetcherUIApplication();
    backgroundTaskIdentifier_ = backgroundTaskApplication_->beginBackgroundTask(
        "NFKHTTPFetcher", [weak] {
          if (auto fetcher = weak.lock()) fetcher->backgroundFetchExpired();
        });
  }
  // Set only on the first begin, so retries keep the date of the first attempt.
  if (!initialRequestDate_) initialRequestDate_ = platform::Date::now();
  // Records that the started notification posted below must be matched by a stop notification.
  stopNotificationNeeded_ = true;
  lock.unlock();
  connection->start();
  postNotification(kNFKHTTPFetcherStartedNotification);
  return true;
}

// isAuthorizing_ keeps isFetching true while the authoriser works. A stop clears it, which lets
// authorizerFinished drop a late answer. With no authoriser or request, the begin resumes without
// delay or authorisation.
bool NFKHTTPFetcher::authorizeRequest() {
  std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer;
  std::optional<UrlRequest> request;
  {
    std::lock_guard lock(lock_);
    authorizer = authorizer_;
    // The authoriser gets a copy; the identity lets a stop name that copy again.
    if (authorizer && request_) request_->assignNewIdentity();
    request = request_;
    if (authorizer) isAuthorizing_ = true;
  }
  if (!authorizer || !request) return beginFetchMayDelay(false, false);
  auto self = shared_from_this();
  // The callback holds a strong self, so the fetcher lives until the authoriser answers.
  authorizer->authorizeRequest(*request, [self](const std::shared_ptr<NFKFetcherAuthorizationProtocol>&,
                                                UrlRequest authorized, std::optional<Error> error) {
    self->authorizerFinished(std::move(authorized), std::move(error));
  });
  return true;
}

// On success, the authorised request replaces request_, and the begin reruns with no delay and no
// further authorisation.
void NFKHTTPFetcher::authorizerFinished(UrlRequest request, std::optional<Error> error) {
  {
    std::lock_guard lock(lock_);
    if (!isAuthorizing_) return;  // stopped meanwhile
    isAuthorizing_ = false;
    if (!error) request_ = std::move(request);
  }
  if (error) {
    failToBeginFetchDeferWithError(std::move(error));
    return;
  }
  beginFetchMayDelay(false, false);
}

// Always returns false to the begin caller, and the failure is reported separately. With a
// delegate queue it is handled at once on this thread; otherwise it is performed later on the
// begin run loop, in the configured modes or the common modes.
bool NFKHTTPFetcher::failToBeginFetchDeferWithError(std::optional<Error> error) {
  std::shared_ptr<platform::Executor> queue;
  std::shared_ptr<platform::RunLoop> loop;
  std::vector<std::string> modes;
  {
    std::lock_guard lock(lock_);
    queue = delegateQueue_;
    loop = beginRunLoop_ ? beginRunLoop_ : platform::RunLoop::current();
    modes = runLoopModes_ && !runLoopModes_->empty() ? *runLoopModes_
                                                    : std::vector<std::string>{platform::kRunLoopCommonModes};
  }
  if (queue) {
    failToBeginFetchWithError(std::move(error));
  } else {
    auto self = shared_from_this();
    loop->perform([self, error = std::move(error)] { self->failToBeginFetchWithError(error); }, std::move(modes));
  }
  return false;
}

void NFKHTTPFetcher::failToBeginFetchWithError(std::optional<Error> error) {
  auto self = shared_from_this();
  // A missing error becomes the download-failed error.
  if (!error) error = Error(kNFKHTTPFetcherErrorDomain, NFKHTTPFetcherErrorDownloadFailed);
  // Callbacks receive the error before they are released below.
  invokeFetchCallbacksOnDelegateQueueWithData(nullptr, error);
  std::shared_ptr<NFKHTTPFetcherServiceProtocol> service;
  {
    std::lock_guard lock(lock_);
    releaseCallbacksLocked();
    service = service_;
    authorizer_.reset();
    // The file is closed, and the temporary file deleted, only when no connection exists.
    if (downloadFile_ >= 0 && !connection_) {
      ::close(downloadFile_);
      downloadFile_ = -1;
    }
  }
  if (service) service->fetcherDidStop(self);
  std::lock_guard lock(lock_);
  if (!connection_) deleteTemporaryDownloadFile();
}

// Callers hold lock_. After this, no callback can fire again until new ones are set.
void NFKHTTPFetcher::releaseCallbacksLocked() {
  delegate_.reset();
  delegateQueue_.reset();
  finishedSelector_ = nullptr;
  completionBlock_ = nullptr;
  sentDataBlock_ = nullptr;
  receivedDataBlock_ = nullptr;
  retryBlock_ = nullptr;
}

// Callers hold lock_. Resetting the path makes a repeated call do nothing.
void NFKHTTPFetcher::deleteTemporaryDownloadFile() {
  if (!temporaryDownloadPath_) return;
  ::unlink(temporaryDownloadPath_->c_str());
  temporaryDownloadPath_.reset();
}

void NFKHTTPFetcher::stopFetching() { stopFetchReleasingCallbacks(true); }

// Passing false keeps the callbacks and authoriser, so retryFetch can begin again with them. The
// connection is taken out under the lock and cancelled outside it.
void NFKHTTPFetcher::stopFetchReleasingCallbacks(bool shouldReleaseCallbacks) {
  auto self = shared_from_this();
  destroyRetryTimer();
  std::shared_ptr<NFKHTTPFetcherServiceProtocol> service;
  std::shared_ptr<platform::UrlConnection> connection;
  bool ended = false;
  {
    std::lock_guard lock(lock_);
    service = service_;
    connection = std::move(connection_);
    connection_.reset();
    ended = connectionEnded_;
  }
  // A connection that already ended is not cancelled.
  if (connection && !ended) connection->cancel();
  sendStopNotificationIfNeeded();
  std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer;
  std::optional<UrlRequest> request;
  {
    std::lock_guard lock(lock_);
    authorizer = authorizer_;
    request = request_;
    isAuthorizing_ = false;
    if (shouldReleaseCallbacks) {
      releaseCallbacksLocked();
      authorizer_.reset();
    }
    if (downloadFile_ >= 0) {
      ::close(downloadFile_);
      downloadFile_ = -1;
    }
    deleteTemporaryDownloadFile();
  }
  // Told outside the lock. The request carries the identity assigned in authorizeRequest.
  if (authorizer && request) authorizer->stopAuthorizationForRequest(*request);
  if (service) service->fetcherDidStop(self);
  endBackgroundTask();
}

// The completion handler also survives, because beginFetchWithDelegate does not touch
// completionBlock_.
void NFKHTTPFetcher::retryFetch() {
  stopFetchReleasingCallbacks(false);
  std::shared_ptr<void> delegate;
  NFKHTTPFetcherFinishedSelector selector;
  {
    std::lock_guard lock(lock_);
    delegate = delegate_;
    selector = finishedSelector_;
  }
  beginFetchWithDelegate(std::move(delegate), std::move(selector));
}

// Without a connection, retry timer or authorisation, the answer comes from whether the service is
// holding this fetcher back.
bool NFKHTTPFetcher::isFetching() const {
  std::shared_ptr<NFKHTTPFetcherServiceProtocol> service;
  {
    std::lock_guard lock(lock_);
    if (connection_ || retryTimer_ || isAuthorizing_) return true;
    service = service_;
  }
  if (!service) return false;
  auto self = std::const_pointer_cast<NFKHTTPFetcher>(shared_from_this());
  return service->isDelayingFetcher(self);
}

// The wait counts as done only once the connection, retry timer and authorisation are finished and
// both callbacks are released. A timeout of zero or less returns at once.
void NFKHTTPFetcher::waitForCompletionWithTimeout(double timeoutInSeconds) {
  auto done = [this] {
    std::lock_guard lock(lock_);
    return (!connection_ || connectionEnded_) && !retryTimer_ && !isAuthorizing_ && !completionBlock_ && !delegate_;
  };
  if (timeoutInSeconds <= 0 || done()) return;
  bool useRunLoop;
  {
    std::lock_guard lock(lock_);
    useRunLoop = platform::isMainThread() || !delegateQueue_;
  }
  // On the main thread, or with no delegate queue, callbacks come through the run loop, so it is
  // pumped. Otherwise the loop polls every millisecond until the deadline.
  if (useRunLoop) {
    platform::RunLoop::current()->runUntil(done, timeoutInSeconds);
    return;
  }
  auto deadline = platform::Date::now().secondsSince1970() + timeoutInSeconds;
  while (!done() && platform::Date::now().secondsSince1970() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The expiration error is reported first. The stop keeps the callbacks, which are released here
// afterwards along with the authoriser.
void NFKHTTPFetcher::backgroundFetchExpired() {
  invokeFetchCallbacksOnDelegateQueueWithData(nullptr,
                                              Error(kNFKHTTPFetcherErrorDomain, NFKHTTPFetcherErrorBackgroundExpiration));
  stopFetchReleasingCallbacks(false);
  std::lock_guard lock(lock_);
  releaseCallbacksLocked();
  authorizer_.reset();
}

// Exchanging the identifier for 0 and moving the application out make a second call a no-op, so
// each background task ends at most once.
void NFKHTTPFetcher::endBackgroundTask() {
  std::uint64_t identifier;
  std::shared_ptr<platform::Application> application;
  {
    std::lock_guard lock(lock_);
    identifier = std::exchange(backgroundTaskIdentifier_, 0);
    application = std::move(backgroundTaskApplication_);
    backgroundTaskApplication_.reset();
  }
  if (identifier != 0 && application) application->endBackgroundTask(identifier);
}
