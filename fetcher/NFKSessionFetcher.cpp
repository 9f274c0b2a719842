#include "fetcher/NFKSessionFetcher.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <thread>
#include <utility>

#include "fetcher/NFKSessionCookieStorage.h"
#include "fetcher/NFKSessionFetcherLog.h"
#include "platform/base/file_io.h"
#include "platform/base/notification_center.h"
#include "platform/base/process_info.h"
#include "platform/base/random.h"
#include "platform/base/uuid.h"
#include "platform/dispatch/dispatch_group.h"
#include "platform/dispatch/current_thread.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/monotonic_time.h"
#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/timer.h"
#include "platform/net/url_error.h"
#include "platform/net/url_parts.h"

using platform::Bytes;
using platform::Date;
using platform::DispatchQueue;
using platform::Error;
using platform::InfoDictionary;
using platform::Url;
using platform::UrlRequest;
using platform::UrlSession;
using platform::UrlSessionConfiguration;

namespace {

std::mutex& globalTestBlockMutex() {
  static std::mutex mutex;
  return mutex;
}
NFKSessionFetcherTestBlock& globalTestBlock() {
  static NFKSessionFetcherTestBlock block;
  return block;
}
// Whether a global test block is set: lets a begin skip the global lock when none is.
std::atomic<bool> globalTestBlockSet{false};

// The scheme is the text before the first ':' when that text is a scheme's letters, digits, '+',
// '-' and '.' starting with a letter (RFC 3986); read off the parsed text, without parsing again.
// The view is into `url`'s text, in the case written; empty when there is none.
std::string_view schemeOf(const Url* url) {
  if (!url) return {};
  const std::string& text = url->absoluteString();
  auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  std::size_t end = 0;
  while (end < text.size() && (isAlpha(text[end]) || (end > 0 && ((text[end] >= '0' && text[end] <= '9') ||
                                                                   text[end] == '+' || text[end] == '-' ||
                                                                   text[end] == '.'))))
    ++end;
  if (end == 0 || end >= text.size() || text[end] != ':') return {};
  return std::string_view(text).substr(0, end);
}

Error errorWithFailingURL(std::int64_t code, const Url* url) {
  InfoDictionary info;
  info[platform::kFailingURLStringKey] = url ? url->absoluteString() : std::string("(missing URL)");
  return Error(kNFKSessionFetcherErrorDomain, code, std::move(info));
}

}  // namespace

bool IsLocalhost(const std::optional<std::string>& host) {
  if (!host) return false;
  return platform::isLocalhostName(*host);
}

// ---- Creation

double NFKSessionFetcher::randomMinRetryInterval() { return 1.0 + platform::randomUniform(65535) / 65535.0; }

NFKSessionFetcher::NFKSessionFetcher(std::optional<UrlRequest> request,
                                     std::optional<UrlSessionConfiguration> configuration)
    : request_(std::move(request)),
      callbackQueue_(DispatchQueue::main()),
      sessionDelegateQueue_(callbackQueue_),
      callbackGroup_(platform::DispatchGroup::make()) {
  if (request_ && request_->httpBody()) bodyLength_ = static_cast<std::int64_t>(request_->httpBody()->size());
  if (configuration) mutableExtras().configuration = std::move(configuration);
}

NFKSessionFetcher::Extras& NFKSessionFetcher::mutableExtras() const {
  if (!extras_) extras_ = std::make_unique<Extras>();
  return *extras_;
}

NFKSessionFetcher::~NFKSessionFetcher() { forgetSessionIdentifierForFetcherWithoutSyncCheck(); }

std::shared_ptr<NFKSessionFetcher> NFKSessionFetcher::make(std::optional<UrlRequest> request,
                                                           std::optional<UrlSessionConfiguration> configuration) {
  // make_shared needs a public constructor: this subclass adds nothing but that, so that the fetcher
  // and its reference counts take one allocation.
  struct Constructible final : NFKSessionFetcher {
    Constructible(std::optional<UrlRequest> request, std::optional<UrlSessionConfiguration> configuration)
        : NFKSessionFetcher(std::move(request), std::move(configuration)) {
      stopIsOwn_ = true;
    }
  };
  return std::make_shared<Constructible>(std::move(request), std::move(configuration));
}

std::shared_ptr<NFKSessionFetcher> NFKSessionFetcher::fetcherWithRequest(std::optional<UrlRequest> request) {
  return make(std::move(request), std::nullopt);
}

std::shared_ptr<NFKSessionFetcher> NFKSessionFetcher::fetcherWithURL(const Url& url) {
  return fetcherWithRequest(UrlRequest(url));
}

std::shared_ptr<NFKSessionFetcher> NFKSessionFetcher::fetcherWithURLString(std::string_view urlString) {
  auto url = Url::parse(urlString);
  return url ? fetcherWithURL(*url) : fetcherWithRequest(std::nullopt);
}

std::shared_ptr<NFKSessionFetcher> NFKSessionFetcher::fetcherWithDownloadResumeData(NFKData resumeData) {
  auto fetcher = fetcherWithRequest(std::nullopt);
  fetcher->setDownloadResumeData(std::move(resumeData));
  fetcher->setComment("Resuming download");
  return fetcher;
}

const std::shared_ptr<platform::HttpCookieStorage>& NFKSessionFetcher::staticCookieStorage() {
  static const std::shared_ptr<platform::HttpCookieStorage> storage = std::make_shared<NFKSessionCookieStorage>();
  return storage;
}

void NFKSessionFetcher::setGlobalTestBlock(NFKSessionFetcherTestBlock block) {
  std::lock_guard lock(globalTestBlockMutex());
  globalTestBlockSet = block != nullptr;
  globalTestBlock() = std::move(block);
}

std::string NFKSessionFetcher::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  std::lock_guard lock(lock_);
  std::string what;
  if (request_ && request_->url()) {
    what = request_->url()->absoluteString();
  } else if (extras().downloadResumeData) {
    what = "<download resume data>";
  } else if (wasCreatedFromBackgroundSession_) {
    what = "<from bg session>";
  } else {
    what = "<no request>";
  }
  return std::string("NFKSessionFetcher ") + address + " (" + what + ")";
}

// ---- Beginning

void NFKSessionFetcher::beginFetchWithCompletionHandler(NFKSessionFetcherCompletionHandler handler) {
  beginFetch(true, true, &handler);
}

void NFKSessionFetcher::beginFetchMayDelay(bool mayDelay, bool mayAuthorize) { beginFetch(mayDelay, mayAuthorize, nullptr); }

void NFKSessionFetcher::beginFetch(bool mayDelay, bool mayAuthorize, NFKSessionFetcherCompletionHandler* handler) {
  auto self = shared_from_this();
  std::unique_lock lock(lock_);
  if (handler) completionHandler_ = std::move(*handler);
  // The request's URL, read in place while the lock is held and before the request changes below.
  const Url* url = request_ && request_->url() ? &*request_->url() : nullptr;
  std::optional<std::string> sessionIdentifier = extras().sessionIdentifier;
  // The clock is read once per begin; the first request's date is the same moment.
  std::optional<Date> now;
  if (!initialBeginFetchDate_) initialBeginFetchDate_ = now = Date::now();

  if (sessionTask_) {
    if (sessionIdentifier) return;  // a fetcher re-created for a background session runs already
    Error error = errorWithFailingURL(NFKSessionFetcherErrorDownloadFailed, url);
    lock.unlock();
    failToBeginFetchWithError(std::move(error));
    return;
  }
  if (!url && !extras().downloadResumeData && !sessionIdentifier) {
    Error error = errorWithFailingURL(NFKSessionFetcherErrorDownloadFailed, url);
    lock.unlock();
    failToBeginFetchWithError(std::move(error));
    return;
  }
  usingBackgroundSession_ = useBackgroundSession_ && canFetchWithBackgroundSession();

  if (extras().bodyFileURL) {
    auto path = extras().bodyFileURL->filePath();
    std::error_code ec;
    if (!path || !std::filesystem::exists(*path, ec)) {
      Error error = platform::posixError(ENOENT, "stat", path.value_or(std::filesystem::path()));
      NFKSessionFetcherConsoleLog("Body file is unreachable: " + extras().bodyFileURL->absoluteString() + "\n " +
                                  error.description());
      lock.unlock();
      failToBeginFetchWithError(error);
      return;
    }
  }

  // https only: another scheme runs only when this fetcher allows it, or allows local requests and
  // the request is one. This holds whatever the application's insecure-loads setting says.
  const std::string_view scheme = schemeOf(url);
  const bool isData = platform::equalsIgnoringCase(scheme, "data");
  if (isData) {
    if (extras_) extras_->sessionIdentifier.reset();
    sessionIdentifier.reset();
    useBackgroundSession_ = false;
    usingBackgroundSession_ = false;
  } else if (url && !platform::equalsIgnoringCase(scheme, "https")) {
    bool allowed = false;
    if (extras().allowedInsecureSchemes && !scheme.empty()) {
      for (const auto& allowedScheme : *extras().allowedInsecureSchemes)
        if (platform::equalsIgnoringCase(allowedScheme, scheme)) allowed = true;
    }
    if (!allowed) {
      // The host as written, read in place; decoded only when it holds escapes.
      std::optional<std::string_view> host = url->encodedHost();
      std::optional<std::string> decoded;
      if (host && host->find('%') != std::string_view::npos) {
        decoded = url->host();
        host = decoded ? std::optional<std::string_view>(*decoded) : std::nullopt;
      }
      // The host first: it is the cheaper test, and a request with a host is never a local file.
      bool local = ((!host || host->empty()) && platform::equalsIgnoringCase(scheme, "file")) ||
                   (host && platform::isLocalhostName(*host));
      allowed = local && allowLocalhostRequest_;
    }
    if (!allowed) {
      NFKSessionFetcherConsoleLog("Insecure fetch disallowed for " + url->absoluteString());
      Error error = errorWithFailingURL(NFKSessionFetcherErrorInsecureRequest, url);
      lock.unlock();
      failToBeginFetchWithError(std::move(error));
      return;
    }
  }

  if (!cookieStorage_) cookieStorage_ = staticCookieStorage();
  bool recreating = !request_ && sessionIdentifier;
  canShareSession_ = recreating ? false : !usingBackgroundSession_;
  auto service = service_;
  if (!session_ && canShareSession_ && service) {
    lock.unlock();
    auto shared = service->sessionForFetcherCreation();
    lock.lock();
    session_ = shared;
  }
  if (!session_) {
    UrlSessionConfiguration configuration = UrlSessionConfiguration::ephemeralSessionConfiguration();
    if (extras().configuration) {
      configuration = *extras().configuration;
    } else {
      if (!sessionIdentifier && usingBackgroundSession_) {
        sessionIdentifier = createSessionIdentifierWithMetadata(std::nullopt);
        mutableExtras().sessionIdentifier = sessionIdentifier;
      }
      if (sessionIdentifier) {
        registerSessionIdentifier(*sessionIdentifier, self);
        configuration = UrlSessionConfiguration::backgroundSessionConfiguration(*sessionIdentifier);
        usingBackgroundSession_ = true;
        canShareSession_ = false;
      }
      configuration.setTlsMinimumSupportedProtocolVersion(platform::TlsProtocolVersion::TLSv12);
    }
    configuration.setHttpCookieStorage(cookieStorage_);
    if (extras().configurationBlock) extras().configurationBlock(*this, configuration);
    std::shared_ptr<platform::UrlSessionDelegate> delegate;
    if (service && canShareSession_) {
      lock.unlock();
      delegate = service->sessionDelegate();
      lock.lock();
    }
    if (!delegate) delegate = self;
    session_ = UrlSession::make(std::move(configuration), delegate, sessionDelegateQueue_);
    if (delegate == self) shouldInvalidateSession_ = true;
    if (service) {
      lock.unlock();
      service->fetcherDidCreateSession(self);
      lock.lock();
    }
  }

  if (recreating) {
    // The session's tasks deliver their events to this fetcher, which takes its request from them.
    // A session without any task (the transfers of a background session end with the process that
    // started them) fails the fetch after a second.
    shouldInvalidateSession_ = true;
    wasCreatedFromBackgroundSession_ = true;
    auto session = session_;
    std::weak_ptr<NFKSessionFetcher> weak = self;
    lock.unlock();
    session->getTasks([weak](UrlSession::TaskList data, UrlSession::TaskList upload, UrlSession::TaskList download) {
      if (!data.empty() || !upload.empty() || !download.empty()) return;
      DispatchQueue::main()->asyncAfter(1.0, [weak] {
        auto fetcher = weak.lock();
        if (!fetcher || fetcher->sessionTask()) return;
        fetcher->removePersistedBackgroundSessionFromDefaults();
        fetcher->failToBeginFetchWithError(
            Error(kNFKSessionFetcherErrorDomain, NFKSessionFetcherErrorBackgroundFetchFailed));
      });
    });
    return;
  }

  downloadedData_.reset();
  downloadedBuffer_.reset();
  downloadedLength_ = 0;

  if (mayDelay && servicePriority_ != std::numeric_limits<std::int64_t>::min() && service) {
    lock.unlock();
    bool go = service->fetcherShouldBeginFetching(self);
    lock.lock();
    if (!go) {
      if (canShareSession_) session_.reset();
      return;
    }
  }

  // The method, its override header first; read in place, as the request may change below.
  bool isGET = true;
  bool isHEAD = false;
  if (request_) {
    std::optional<std::string> override;
    if (request_->allHttpHeaderFields().contains("X-HTTP-Method-Override"))
      override = request_->valueForHttpHeaderField("X-HTTP-Method-Override");
    std::string_view method = override ? std::string_view(*override) : std::string_view(request_->httpMethod());
    isGET = method == "GET";
    isHEAD = method == "HEAD";
  }
  bool needsUploadTask = useUploadTask_ || extras().bodyFileURL || extras().bodyStreamProvider;
  if (request_ && (bodyData_ || extras().bodyStreamProvider || request_->httpBodyStream()) && isGET) {
    request_->setHttpMethod("POST");
    isGET = false;
  }
  if (request_ && bodyData_ && !needsUploadTask) request_->setHttpBody(bodyData_);

  if (mayAuthorize && authorizer_ && !isData && request_ && !redirectedToOtherOrigin_) {
    auto authorizer = authorizer_;
    UrlRequest request = *request_;
    lock.unlock();
    if (!authorizer->isAuthorizedRequest(request)) {
      lock.lock();
      if (canShareSession_) session_.reset();
      lock.unlock();
      authorizeRequest();
      return;
    }
    lock.lock();
  }

  if (retryEnabled_ && extras().maxRetryInterval <= 0) mutableExtras().maxRetryInterval = (isGET || isHEAD) ? 60.0 : 600.0;

  std::shared_ptr<platform::UrlSessionTask> task;
  // Texts for the console messages of a failed task creation, made only when one is logged.
  auto requestText = [this] { return request_ ? request_->description() : std::string("(no request)"); };
  if (extras().downloadResumeData) {
    task = session_->downloadTaskWithResumeData(*extras().downloadResumeData);
    if (!task)
      NFKSessionFetcherConsoleLog("Failed downloadTaskWithResumeData for <UrlSession>, resume data " +
                                  std::to_string(extras().downloadResumeData->size()) + " bytes");
  } else if (extras().destinationFileURL && !isData) {
    task = session_->downloadTaskWithRequest(*request_);
    if (!task) NFKSessionFetcherConsoleLog("Failed downloadTaskWithRequest for <UrlSession>, " + requestText());
  } else if (needsUploadTask) {
    if (extras().bodyFileURL) {
      task = session_->uploadTaskWithRequest(*request_, *extras().bodyFileURL->filePath());
      if (!task)
        NFKSessionFetcherConsoleLog("Failed uploadTaskWithRequest for <UrlSession>, " + requestText() + ", file " +
                                    extras().bodyFileURL->absoluteString());
    } else if (extras().bodyStreamProvider) {
      task = session_->uploadTaskWithStreamedRequest(*request_);
      if (!task)
        NFKSessionFetcherConsoleLog("Failed uploadTaskWithStreamedRequest for <UrlSession>, " + requestText());
    } else {
      if (!bodyData_) NFKSessionFetcherConsoleLog("Upload task needs body data, " + requestText());
      task = session_->uploadTaskWithRequest(*request_, bodyData_ ? *bodyData_ : Bytes());
      if (!task)
        NFKSessionFetcherConsoleLog("Failed uploadTaskWithRequest for <UrlSession>, " + requestText() +
                                    ", body data " + std::to_string(bodyData_ ? bodyData_->size() : 0) + " bytes");
    }
  } else {
    task = session_->dataTaskWithRequest(*request_);
    if (!task) NFKSessionFetcherConsoleLog("Failed dataTaskWithRequest for <UrlSession>, " + requestText());
  }
  sessionTask_ = task;
  if (!task) {
    Error error = errorWithFailingURL(NFKSessionFetcherErrorTaskCreationFailed,
                                      request_ && request_->url() ? &*request_->url() : nullptr);
    lock.unlock();
    failToBeginFetchWithError(std::move(error));
    return;
  }
  if (task->kind() != platform::UrlSessionTask::Kind::Download && !extras().accumulateDataBlock)
    downloadedData_ = emptyDownloadedData();
  downloadedBuffer_.reset();
  if (extras().taskDescription) task->setTaskDescription(extras().taskDescription);
  if (taskPriority_ >= 0) task->setPriority(taskPriority_);
  if (!extras().testBlock && globalTestBlockSet) {
    std::lock_guard globalLock(globalTestBlockMutex());
    if (globalTestBlock()) mutableExtras().testBlock = globalTestBlock();
  }
  isUsingTestBlock_ = extras().testBlock != nullptr;
  bool usingTestBlock = isUsingTestBlock_;
  if (!initialRequestDate_) initialRequestDate_ = now ? *now : Date::now();
  // A stop notification still owed for an earlier attempt goes out before this one's start.
  bool stopNotificationOwed = std::exchange(stopNotificationNeeded_, true);
  sessionIdentifier = extras().sessionIdentifier;
  lock.unlock();

  if (stopNotificationOwed) postNotificationOnMainThreadWithName(kNFKSessionFetcherStoppedNotification, {}, false);
  addPersistedBackgroundSession(sessionIdentifier);
  postNotificationOnMainThreadWithName(kNFKSessionFetcherStartedNotification, {}, false);
  if (service) service->fetcherDidBeginFetching(self);
  if (usingTestBlock) {
    simulateFetchForTestBlock();
  } else {
    task->resume();
  }
}

void NFKSessionFetcher::authorizeRequest() {
  std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer;
  std::optional<UrlRequest> request;
  {
    std::lock_guard lock(lock_);
    authorizer = authorizer_;
    request = request_;
  }
  if (!authorizer || !request) {
    beginFetchMayDelay(false, false);
    return;
  }
  // The authoriser holds the fetcher until it answers, as the session holds it during the transfer:
  // a caller may drop its reference after beginning and still gets its completion.
  authorizer->authorizeRequest(*request, [self = shared_from_this()](
                                             const std::shared_ptr<NFKFetcherAuthorizationProtocol>& auth,
                                             UrlRequest authorized, std::optional<Error> error) {
    self->authorizer(auth, std::move(authorized), std::move(error));
  });
}

void NFKSessionFetcher::authorizer(const std::shared_ptr<NFKFetcherAuthorizationProtocol>&, UrlRequest request,
                                   std::optional<Error> error) {
  {
    std::lock_guard lock(lock_);
    if (userStoppedFetching_) return;  // stopped while the authoriser worked
  }
  if (error) {
    failToBeginFetchWithError(std::move(error));
    return;
  }
  {
    std::lock_guard lock(lock_);
    request_ = std::move(request);
  }
  beginFetchMayDelay(false, false);
}

void NFKSessionFetcher::failToBeginFetchWithError(std::optional<Error> error) {
  std::shared_ptr<UrlSession> ownSession;
  {
    std::lock_guard lock(lock_);
    hasStoppedFetching_ = true;
    // A session this fetcher made for the fetch is finished with (it holds the fetcher as delegate).
    if (shouldInvalidateSession_ && session_) {
      ownSession = std::move(session_);
      session_.reset();
      shouldInvalidateSession_ = false;
    }
  }
  if (ownSession) ownSession->finishTasksAndInvalidate();
  if (!error) error = Error(kNFKSessionFetcherErrorDomain, NFKSessionFetcherErrorDownloadFailed);
  invokeFetchCallbacksOnCallbackQueueWithData(nullptr, error);
  std::shared_ptr<NFKSessionFetcherServiceProtocol> service;
  {
    std::lock_guard lock(lock_);
    releaseCallbacksUnsynchronized();
    service = service_;
  }
  if (service) service->fetcherDidStop(shared_from_this());
  std::lock_guard lock(lock_);
  authorizer_.reset();
}

// ---- Finishing and stopping

void NFKSessionFetcher::finishWithError(std::optional<Error> error, bool shouldRetry) {
  Finish finish;
  {
    std::lock_guard lock(lock_);
    finishUnsynchronized(std::move(error), shouldRetry, statusCodeUnsynchronized(), finish);
  }
  completeFinish(finish);
}

void NFKSessionFetcher::finishUnsynchronized(std::optional<Error> error, bool shouldRetry, std::int64_t status,
                                             Finish& finish) {
  NFKData& data = finish.data;
  bool& handOn = finish.handOn;
  {
    finish.identifier = extras().sessionIdentifier;
    bool succeeded = !error && status >= 0 && status < 300;
    if (!succeeded && !hasLoggedError_) {
      logNowWithError(error);
      hasLoggedError_ = true;
    }
    if (succeeded) {
      if (extras().destinationFileURL && downloadedData_ && !downloadedData_->empty()) {
        // A body that a data task fetched for a file (a "data" URL) is written there now.
        auto path = extras().destinationFileURL->filePath();
        std::error_code ec;
        if (path) std::filesystem::create_directories(path->parent_path(), ec);
        auto written = path ? platform::writeFileAtomically(*path, *downloadedData_, 0644)
                            : platform::Expected<void>(Error(platform::kPosixErrorDomain, EINVAL));
        if (written) {
          downloadedData_.reset();
          downloadedBuffer_.reset();
        } else {
          error = written.error();
          mutableExtras().downloadFinishedError = error;
        }
      }
      data = downloadedData_;
      handOn = true;
    } else if (!shouldRetry) {
      if (error) {
        auto resumeBlock = std::move(mutableExtras().resumeDataBlock);
        mutableExtras().resumeDataBlock = nullptr;
        auto* resumeData = platform::infoValue<Bytes>(error->userInfo(), platform::kURLSessionDownloadTaskResumeDataKey);
        if (resumeBlock && resumeData) {
          NFKData copy = std::make_shared<const Bytes>(*resumeData);
          invokeOnCallbackQueueAfterUserStopped(true, [resumeBlock, copy] { resumeBlock(copy); });
        }
      } else {
        InfoDictionary info;
        if (downloadedData_ && !downloadedData_->empty())
          info[kNFKSessionFetcherStatusDataKey] = NFKData(downloadedData_);
        error = Error(kNFKSessionFetcherStatusDomain, status, std::move(info));
      }
      if (downloadedData_ && !downloadedData_->empty()) data = downloadedData_;
      if (extras().retryCount > 0) {
        InfoDictionary info = error->userInfo();
        info[kNFKSessionFetcherElapsedIntervalWithRetriesKey] =
            initialRequestDate_ ? Date::now().secondsSince(*initialRequestDate_) : 0.0;
        info[kNFKSessionFetcherNumberOfRetriesDoneKey] = extras().retryCount;
        error = Error(error->domain(), error->code(), std::move(info));
      }
      handOn = true;
    }
  }
  finish.shouldRetry = shouldRetry;
  finish.stopNotificationOwed = std::exchange(stopNotificationNeeded_, false);
  // The usual completion is parked in this same lock (see invokeFetchCallbacksOnCallbackQueueWithData),
  // inside the callback group at once so that no waiter sees the fetch ended before its callback.
  // Its body and error go there directly.
  if (handOn && completionHandler_ && callbackQueue_ && !pendingCompletion_) {
    pendingCompletion_.emplace(PendingCompletion{shared_from_this(), std::exchange(completionHandler_, nullptr),
                                                 std::move(finish.data), std::move(error)});
    enterCallbackGroup();
    finish.parkedQueue = callbackQueue_;
  } else {
    finish.error = std::move(error);
  }
}

bool NFKSessionFetcher::stopInFinishUnsynchronized(Finish& finish, Stop& stop) {
  // Only when nothing between here and completeFinish's own stop could look at the fetcher: no
  // observed notification, no retry, no background session, no retry timer, a parked completion.
  if (!stopIsOwn_ || !finish.handOn || !finish.parkedQueue || finish.shouldRetry || finish.identifier ||
      (extras_ && (extras_->sessionIdentifier || extras_->retryTimer)))
    return false;
  if (finish.stopNotificationOwed) {
    if (!isNotificationUnobservedOnMainThread(kNFKSessionFetcherStoppedNotification)) return false;
    finish.stopNotificationOwed = false;  // posted now, it would reach nobody
  }
  stopUnsynchronized(shouldReleaseCallbacksUponCompletion(), false, stop);
  return true;
}

void NFKSessionFetcher::completeFinish(Finish& finish, Stop* stop) {
  removePersistedBackgroundSession(finish.identifier);
  if (finish.shouldRetry) beginRetryTimer();
  if (finish.stopNotificationOwed)
    postNotificationOnMainThreadWithName(kNFKSessionFetcherStoppedNotification, {}, false);
  if (finish.handOn) {
    if (finish.parkedQueue) {
      finish.parkedQueue->async([this] { runPendingCompletion(); });
    } else {
      invokeFetchCallbacksOnCallbackQueueWithData(std::move(finish.data), std::move(finish.error));
    }
    if (stop) {
      // The fetcher's reference is taken only for a service to be told; with the callbacks released
      // in the lock, nothing left here can drop the last other reference.
      if (stop->service || !stop->released || stop->toInvalidate || stop->authorizer) {
        completeStop(*stop, shared_from_this());
      } else if (stop->stopNotificationOwed) {
        postNotificationOnMainThreadWithName(kNFKSessionFetcherStoppedNotification, {}, false);
      }
    } else {
      stopFetchReleasingCallbacks(shouldReleaseCallbacksUponCompletion());
    }
  }
}

void NFKSessionFetcher::stopFetching() {
  {
    std::lock_guard lock(lock_);
    userStoppedFetching_ = true;
  }
  stopFetchReleasingCallbacks(true);
}

void NFKSessionFetcher::stopFetchReleasingCallbacks(bool shouldReleaseCallbacks) {
  // Held to the end: a released callback may hold the last other reference to this fetcher.
  auto self = shared_from_this();
  std::unique_lock lock(lock_);
  bool systemHandlerWaits = false;
  if (extras_ && (extras_->sessionIdentifier || extras_->retryTimer)) {
    // A background identifier or a retry timer is dealt with outside the lock first.
    std::optional<std::string> identifier = extras_->sessionIdentifier;
    std::shared_ptr<platform::Timer> retryTimer = std::move(extras_->retryTimer);
    lock.unlock();
    removePersistedBackgroundSession(identifier);
    invalidateRetryTimer(retryTimer);
    // A background session whose events the platform is still delivering stays until they end.
    systemHandlerWaits = systemCompletionHandlerForSessionIdentifier(identifier) != nullptr;
    lock.lock();
  }
  Stop stop;
  stopUnsynchronized(shouldReleaseCallbacks, systemHandlerWaits, stop);
  lock.unlock();
  completeStop(stop, self);
}

void NFKSessionFetcher::stopUnsynchronized(bool shouldReleaseCallbacks, bool systemHandlerWaits, Stop& stop) {
  stop.shouldReleaseCallbacks = shouldReleaseCallbacks;
  hasStoppedFetching_ = true;
  stop.service = service_;
  stop.authorizer = authorizer_;
  if (stop.authorizer) stop.request = request_;  // only an authorizer needs it
  bool cancelledTask = false;
  if (sessionTask_) {
    auto task = std::move(sessionTask_);
    sessionTask_.reset();
    if (!isUsingTestBlock_) {
      if (auto response = task->response()) response_ = std::move(response);
    }
    if (task->state() != platform::UrlSessionTaskState::Completed) {
      auto download = std::dynamic_pointer_cast<platform::UrlSessionDownloadTask>(task);
      if (download && extras().resumeDataBlock) {
        auto block = std::move(mutableExtras().resumeDataBlock);
        mutableExtras().resumeDataBlock = nullptr;
        auto queue = callbackQueue_;
        auto group = callbackGroup_;
        group->enter();
        download->cancelByProducingResumeData([block, queue, group](std::optional<Bytes> resumeData) {
          NFKData data = resumeData ? std::make_shared<const Bytes>(std::move(*resumeData)) : nullptr;
          if (!queue) {
            group->leave();
            return;
          }
          queue->async([block, data, group] {
            block(data);
            group->leave();
          });
        });
      } else {
        task->cancel();
      }
      cancelledTask = true;
    }
  }
  if (shouldInvalidateSession_ && session_ && !systemHandlerWaits) {
    auto session = std::move(session_);
    session_.reset();
    shouldInvalidateSession_ = false;
    if (cancelledTask) {
      sessionNeedingInvalidation_ = session;
    } else {
      stop.toInvalidate = session;
    }
  }
  stop.stopNotificationOwed = std::exchange(stopNotificationNeeded_, false);
  // With nothing to do between here and the release (no session to finish, no notification, no
  // authoriser to tell), the callbacks go in this same lock.
  if (shouldReleaseCallbacks && !stop.toInvalidate && !stop.stopNotificationOwed && !stop.authorizer) {
    releaseCallbacksUnsynchronized();
    stop.released = true;
  }
}

void NFKSessionFetcher::completeStop(Stop& stop, const std::shared_ptr<NFKSessionFetcher>& self) {
  if (stop.toInvalidate) stop.toInvalidate->finishTasksAndInvalidate();
  if (stop.stopNotificationOwed) postNotificationOnMainThreadWithName(kNFKSessionFetcherStoppedNotification, {}, false);
  if (stop.authorizer && stop.request) stop.authorizer->stopAuthorizationForRequest(*stop.request);
  if (stop.shouldReleaseCallbacks && !stop.released) {
    std::lock_guard relock(lock_);
    releaseCallbacksUnsynchronized();
    authorizer_.reset();
  }
  if (stop.service) stop.service->fetcherDidStop(self);
}

void NFKSessionFetcher::releaseCallbacks() {
  std::lock_guard lock(lock_);
  releaseCallbacksUnsynchronized();
}

void NFKSessionFetcher::releaseCallbacksUnsynchronized() {
  callbackQueue_.reset();
  completionHandler_ = nullptr;
  if (!extras_) return;
  extras_->configurationBlock = nullptr;
  extras_->didReceiveResponseBlock = nullptr;
  extras_->challengeBlock = nullptr;
  extras_->willRedirectBlock = nullptr;
  extras_->sendProgressBlock = nullptr;
  extras_->receivedProgressBlock = nullptr;
  extras_->downloadProgressBlock = nullptr;
  extras_->accumulateDataBlock = nullptr;
  extras_->willCacheURLResponseBlock = nullptr;
  extras_->retryBlock = nullptr;
  extras_->testBlock = nullptr;
  extras_->resumeDataBlock = nullptr;
}

bool NFKSessionFetcher::waitForCompletionWithTimeout(double timeoutInSeconds) {
  // Measured on the monotonic clock: an injected wall clock that stands still must not stretch the wait.
  const auto deadline = platform::deadlineAfter(timeoutInSeconds);
  bool spinRunLoop;
  {
    std::lock_guard lock(lock_);
    auto main = DispatchQueue::main();
    spinRunLoop = platform::cachedIsMainThread() && (!callbackQueue_ || callbackQueue_ == main);
  }
  for (;;) {
    bool ended;
    {
      std::lock_guard lock(lock_);
      ended = (!sessionTask_ || sessionTask_->state() == platform::UrlSessionTaskState::Completed) &&
              !completionHandler_;
    }
    if (ended && callbackGroup_->wait(spinRunLoop ? 0 : 0.1)) return true;
    if (platform::MonotonicClock::now() >= deadline) return false;
    if (spinRunLoop) {
      platform::RunLoop::current()->runInMode(platform::kRunLoopDefaultMode, 0.001);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

// ---- Callbacks

bool NFKSessionFetcher::isStoppedOrServiceStopped() const {
  std::shared_ptr<NFKSessionFetcherServiceProtocol> service;
  std::optional<Date> began;
  {
    std::lock_guard lock(lock_);
    if (userStoppedFetching_) return true;
    service = service_;
    began = initialBeginFetchDate_;
  }
  return stoppedByService(service, began);
}

bool NFKSessionFetcher::stoppedByService(const std::shared_ptr<NFKSessionFetcherServiceProtocol>& service,
                                         const std::optional<Date>& began) {
  // The service is asked without the fetcher's lock: the service takes its own lock first.
  if (!service) return false;
  auto stoppedAll = service->stoppedAllFetchersDate();
  return stoppedAll && began && *began <= *stoppedAll;
}

void NFKSessionFetcher::invokeOnCallbackQueue(std::shared_ptr<platform::Executor> callbackQueue, bool afterUserStopped,
                                              std::function<void()> block) {
  invokeOnCallbackQueueWith(callbackQueue, afterUserStopped, std::move(block));
}

void NFKSessionFetcher::enterCallbackGroup() { callbackGroup_->enter(); }

void NFKSessionFetcher::leaveCallbackGroup() { callbackGroup_->leave(); }

void NFKSessionFetcher::invokeOnCallbackQueueAfterUserStopped(bool afterUserStopped, std::function<void()> block) {
  std::shared_ptr<platform::Executor> queue;
  {
    std::lock_guard lock(lock_);
    queue = callbackQueue_;
  }
  invokeOnCallbackQueue(std::move(queue), afterUserStopped, std::move(block));
}

void NFKSessionFetcher::invokeOnCallbackUnsynchronizedQueueAfterUserStopped(bool afterUserStopped,
                                                                           std::function<void()> block) {
  invokeOnCallbackQueue(callbackQueue_, afterUserStopped, std::move(block));
}

void NFKSessionFetcher::invokeOnCallbackQueueUnlessStopped(std::function<void()> block) {
  invokeOnCallbackQueueAfterUserStopped(false, std::move(block));
}

void NFKSessionFetcher::invokeFetchCallbacksOnCallbackQueueWithData(NFKData data, std::optional<Error> error) {
  NFKSessionFetcherCompletionHandler handler;
  std::shared_ptr<platform::Executor> queue;
  bool parked = false;
  {
    std::lock_guard lock(lock_);
    handler = std::move(completionHandler_);  // taken, so that it can run only once
    completionHandler_ = nullptr;
    queue = callbackQueue_;
    if (handler && queue && !pendingCompletion_) {
      pendingCompletion_.emplace(PendingCompletion{shared_from_this(), std::move(handler), std::move(data), std::move(error)});
      parked = true;
    }
  }
  if (parked) {
    enterCallbackGroup();
    queue->async([this] { runPendingCompletion(); });
    return;
  }
  if (!handler) return;
  // The queued closure holds the fetcher while it runs; this one needs only the address.
  invokeOnCallbackQueueWith(queue, false, [this, handler = std::move(handler), data = std::move(data), error = std::move(error)] {
    runCompletionHandler(handler, data, error);
  });
}

void NFKSessionFetcher::runPendingCompletion() {
  // Destroyed last: it may hold the last reference to this fetcher.
  std::optional<PendingCompletion> completion;
  // Leaves also when the handler throws, so that waiters are not left hanging.
  struct Leave {
    NFKSessionFetcher& fetcher;
    ~Leave() { fetcher.leaveCallbackGroup(); }
  } leave{*this};
  bool stopped;
  std::shared_ptr<NFKSessionFetcherServiceProtocol> service;
  std::optional<Date> began;
  {  // isStoppedOrServiceStopped's reads, in the same lock
    std::lock_guard lock(lock_);
    completion.swap(pendingCompletion_);
    stopped = userStoppedFetching_;
    service = service_;
    began = initialBeginFetchDate_;
  }
  if (!completion || stopped || stoppedByService(service, began)) return;
  runCompletionHandler(completion->handler, completion->data, completion->error);
}

void NFKSessionFetcher::runCompletionHandler(const NFKSessionFetcherCompletionHandler& handler, const NFKData& data,
                                             const std::optional<Error>& error) {
  handler(data, error);
  if (isNotificationUnobservedOnMainThread(kNFKSessionFetcherCompletionInvokedNotification)) return;
  InfoDictionary info;
  if (data) info[kNFKSessionFetcherCompletionDataKey] = data;
  if (error) info[kNFKSessionFetcherCompletionErrorKey] = *error;
  postNotificationOnMainThreadWithName(kNFKSessionFetcherCompletionInvokedNotification, std::move(info), false);
}

bool NFKSessionFetcher::isNotificationUnobservedOnMainThread(std::string_view name) {
  return platform::cachedIsMainThread() && !platform::NotificationCenter::defaultCenter().hasObservers(name);
}

void NFKSessionFetcher::postNotificationOnMainThreadWithName(std::string_view name, InfoDictionary userInfo,
                                                             bool requireAsync) {
  if (platform::cachedIsMainThread() && !requireAsync) {
    // Posted at once: with no observer of the name nothing would receive it.
    auto& center = platform::NotificationCenter::defaultCenter();
    if (center.hasObservers(name)) center.post(std::string(name), shared_from_this(), std::move(userInfo));
    return;
  }
  // Delivered later: observers are looked up when it is posted on the main thread.
  DispatchQueue::main()->async(
      [name = std::string(name), object = std::shared_ptr<const void>(shared_from_this()),
       userInfo = std::move(userInfo)]() mutable {
        platform::NotificationCenter::defaultCenter().post(std::move(name), std::move(object), std::move(userInfo));
      });
}

void NFKSessionFetcher::setStopNotificationNeeded(bool needed) {
  std::lock_guard lock(lock_);
  stopNotificationNeeded_ = needed;
}

void NFKSessionFetcher::sendStopNotificationIfNeeded() {
  bool needed;
  {
    std::lock_guard lock(lock_);
    needed = stopNotificationNeeded_;
    stopNotificationNeeded_ = false;
  }
  if (needed) postNotificationOnMainThreadWithName(kNFKSessionFetcherStoppedNotification, {}, false);
}

const NFKData& NFKSessionFetcher::emptyDownloadedData() {
  static const NFKData empty = std::make_shared<const Bytes>();
  return empty;
}
