// Beginning a fetch: checks of the request, authorisation and creating the session task.
#include "fetcher/NFKSessionFetcher.h"

#include <atomic>
#include <utility>

#include "fetcher/NFKSessionFetcherLog.h"
#include "platform/base/file_io.h"
#include "platform/base/notification_center.h"
#include "platform/dispatch/dispatch_queue.h"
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
  // Never destroyed: fetches begin on any thread, also while the program exits.
  static auto* block = new NFKSessionFetcherTestBlock;
  return *block;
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

void NFKSessionFetcher::setGlobalTestBlock(NFKSessionFetcherTestBlock block) {
  std::lock_guard lock(globalTestBlockMutex());
  globalTestBlockSet = block != nullptr;
  globalTestBlock() = std::move(block);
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
  bodyLimitError_.reset();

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
  // A body stream already on the request is sent through the fetch log's capture when logging is on.
  if (request_ && !bodyData_ && request_->httpBodyStream() && isLoggingEnabled())
    request_->setHttpBodyStream(loggedInputStreamForInputStream(request_->httpBodyStream()));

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
  // Background running time for this attempt, held until the fetcher stops. A background session
  // outlives the process and needs none.
  if (!skipBackgroundTask_ && !useBackgroundSession_ && !usingBackgroundSession_) beginBackgroundTaskUnsynchronized();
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
    // The authoriser gets a copy; the identity lets a stop name that copy again.
    if (authorizer && request_) request_->assignNewIdentity();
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
  {
    std::lock_guard lock(lock_);
    authorizer_.reset();
  }
  endBackgroundTask();
}
