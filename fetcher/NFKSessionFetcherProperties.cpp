// Accessors of the session fetcher's properties; each reads or writes under the fetcher's lock.
#include "fetcher/NFKSessionFetcher.h"

#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/timer.h"
#include "fetcher/NFKSessionCookieStorage.h"
#include "fetcher/NFKSessionFetcherLog.h"

using platform::Error;
using platform::InfoDictionary;
using platform::Url;
using platform::UrlRequest;

// Locks lock_ for the rest of the enclosing scope. Methods named ...Unsynchronized take no lock
// and are called from methods that already hold it, such as isFetching calling
// isFetchingUnsynchronized.
#define NFK_LOCKED std::lock_guard lock(lock_)

std::optional<UrlRequest> NFKSessionFetcher::request() const {
  NFK_LOCKED;
  return request_;
}

void NFKSessionFetcher::setRequest(std::optional<UrlRequest> request) {
  NFK_LOCKED;
  // While a fetch runs, a new request is silently ignored; updateMutableRequest below replaces it
  // regardless.
  if (isFetchingUnsynchronized()) return;
  request_ = std::move(request);
}

void NFKSessionFetcher::updateMutableRequest(std::optional<UrlRequest> request) {
  NFK_LOCKED;
  // Unlike setRequest, this replaces the request even in the middle of a fetch.
  request_ = std::move(request);
}

void NFKSessionFetcher::setRequestValue(std::optional<std::string> value, std::string_view field) {
  NFK_LOCKED;
  // Ignored while fetching or when no request is set; the header is never added to a request that
  // does not exist yet.
  if (isFetchingUnsynchronized() || !request_) return;
  request_->setValueForHttpHeaderField(std::move(value), field);
}

void NFKSessionFetcher::updateRequestValue(std::optional<std::string> value, std::string_view field) {
  NFK_LOCKED;
  // Like setRequestValue but also applies mid-fetch; it still does nothing without a request.
  if (request_) request_->setValueForHttpHeaderField(std::move(value), field);
}

NFKData NFKSessionFetcher::bodyData() const {
  NFK_LOCKED;
  return bodyData_;
}

void NFKSessionFetcher::setBodyData(NFKData data) {
  NFK_LOCKED;
  // The shared bytes are stored as given, not copied; holders of the same pointer see the same
  // body.
  bodyData_ = std::move(data);
}

std::optional<Url> NFKSessionFetcher::bodyFileURL() const {
  NFK_LOCKED;
  return extras().bodyFileURL;
}

void NFKSessionFetcher::setBodyFileURL(std::optional<Url> url) {
  NFK_LOCKED;
  mutableExtras().bodyFileURL = std::move(url);
}

NFKSessionFetcherBodyStreamProvider NFKSessionFetcher::bodyStreamProvider() const {
  NFK_LOCKED;
  return extras().bodyStreamProvider;
}

void NFKSessionFetcher::setBodyStreamProvider(NFKSessionFetcherBodyStreamProvider provider) {
  NFK_LOCKED;
  mutableExtras().bodyStreamProvider = std::move(provider);
}

std::int64_t NFKSessionFetcher::bodyLength() const {
  NFK_LOCKED;
  // Precedence: an explicit length of 0 or more, then the body bytes' size, then the body file's
  // size, else -1 for unknown. For example, with bodyLength_ at -1, no bytes and a 1200-byte body
  // file, the result is 1200; a missing file sets ec and gives -1.
  if (bodyLength_ >= 0) return bodyLength_;
  if (bodyData_) return static_cast<std::int64_t>(bodyData_->size());
  if (extras().bodyFileURL) {
    if (auto path = extras().bodyFileURL->filePath()) {
      std::error_code ec;
      // The error_code overload of file_size reports failure through ec instead of throwing, so a
      // missing or unreadable file cannot escape this accessor.
      auto size = std::filesystem::file_size(*path, ec);
      if (!ec) return static_cast<std::int64_t>(size);
    }
  }
  return -1;
}

bool NFKSessionFetcher::useUploadTask() const {
  NFK_LOCKED;
  return useUploadTask_;
}

void NFKSessionFetcher::setUseUploadTask(bool value) {
  NFK_LOCKED;
  useUploadTask_ = value;
}

NFKData NFKSessionFetcher::downloadResumeData() const {
  NFK_LOCKED;
  return extras().downloadResumeData;
}

void NFKSessionFetcher::setDownloadResumeData(NFKData data) {
  NFK_LOCKED;
  mutableExtras().downloadResumeData = std::move(data);
}

std::optional<Url> NFKSessionFetcher::destinationFileURL() const {
  NFK_LOCKED;
  return extras().destinationFileURL;
}

void NFKSessionFetcher::setDestinationFileURL(std::optional<Url> url) {
  NFK_LOCKED;
  // A warning is printed only when a session identifier already exists and the URL actually
  // changes. The new URL is stored in every case, with "(null)" standing in the message for an
  // absent URL.
  if (extras().sessionIdentifier && !(extras().destinationFileURL == url)) {
    auto text = [](const std::optional<Url>& u) { return u ? u->absoluteString() : std::string("(null)"); };
    NFKSessionFetcherConsoleLog("NFKSessionFetcher: Destination File URL changed from (" + text(extras().destinationFileURL) +
                                ") to (" + text(url) + ") after session identifier has been created.");
  }
  mutableExtras().destinationFileURL = std::move(url);
}

std::int64_t NFKSessionFetcher::maximumDownloadSize() const {
  NFK_LOCKED;
  return maximumDownloadSize_;
}

void NFKSessionFetcher::setMaximumDownloadSize(std::int64_t bytes) {
  NFK_LOCKED;
  // Ignored while a fetch runs, so the limit in force at begin holds for the whole fetch.
  if (isFetchingUnsynchronized()) return;
  maximumDownloadSize_ = bytes;
}

std::optional<platform::UrlSessionConfiguration> NFKSessionFetcher::configuration() const {
  NFK_LOCKED;
  return extras().configuration;
}

void NFKSessionFetcher::setConfiguration(std::optional<platform::UrlSessionConfiguration> configuration) {
  NFK_LOCKED;
  mutableExtras().configuration = std::move(configuration);
}

NFKSessionFetcherConfigurationBlock NFKSessionFetcher::configurationBlock() const {
  NFK_LOCKED;
  return extras().configurationBlock;
}

void NFKSessionFetcher::setConfigurationBlock(NFKSessionFetcherConfigurationBlock block) {
  NFK_LOCKED;
  mutableExtras().configurationBlock = std::move(block);
}

std::shared_ptr<platform::UrlSession> NFKSessionFetcher::session() const {
  NFK_LOCKED;
  return session_;
}

void NFKSessionFetcher::setSession(std::shared_ptr<platform::UrlSession> session) {
  NFK_LOCKED;
  session_ = std::move(session);
}

std::shared_ptr<platform::UrlSessionTask> NFKSessionFetcher::sessionTask() const {
  NFK_LOCKED;
  return sessionTask_;
}

void NFKSessionFetcher::setSessionTask(std::shared_ptr<platform::UrlSessionTask> task) {
  NFK_LOCKED;
  sessionTask_ = std::move(task);
  // A task set without a request supplies the fetcher's request from its original request; a
  // request already set is kept.
  if (sessionTask_ && !request_) request_ = sessionTask_->originalRequest();
}

std::optional<std::string> NFKSessionFetcher::sessionIdentifier() const {
  NFK_LOCKED;
  return extras().sessionIdentifier;
}

bool NFKSessionFetcher::wasCreatedFromBackgroundSession() const {
  NFK_LOCKED;
  return wasCreatedFromBackgroundSession_;
}

std::optional<std::string> NFKSessionFetcher::taskDescription() const {
  NFK_LOCKED;
  return extras().taskDescription;
}

void NFKSessionFetcher::setTaskDescription(std::optional<std::string> description) {
  NFK_LOCKED;
  mutableExtras().taskDescription = std::move(description);
}

float NFKSessionFetcher::taskPriority() const {
  NFK_LOCKED;
  return taskPriority_;
}

void NFKSessionFetcher::setTaskPriority(float priority) {
  NFK_LOCKED;
  taskPriority_ = priority;
}

bool NFKSessionFetcher::useBackgroundSession() const {
  NFK_LOCKED;
  return useBackgroundSession_;
}

void NFKSessionFetcher::setUseBackgroundSession(bool value) {
  NFK_LOCKED;
  useBackgroundSession_ = value;
}

bool NFKSessionFetcher::isUsingBackgroundSession() const {
  NFK_LOCKED;
  return usingBackgroundSession_;
}

void NFKSessionFetcher::setUsingBackgroundSession(bool value) {
  NFK_LOCKED;
  usingBackgroundSession_ = value;
}

bool NFKSessionFetcher::canShareSession() const {
  NFK_LOCKED;
  return canShareSession_;
}

void NFKSessionFetcher::setCanShareSession(bool value) {
  NFK_LOCKED;
  canShareSession_ = value;
}

std::optional<std::vector<std::string>> NFKSessionFetcher::allowedInsecureSchemes() const {
  NFK_LOCKED;
  return extras().allowedInsecureSchemes;
}

void NFKSessionFetcher::setAllowedInsecureSchemes(std::optional<std::vector<std::string>> schemes) {
  NFK_LOCKED;
  mutableExtras().allowedInsecureSchemes = std::move(schemes);
}

// This accessor and its setter read and write the flag without taking lock_.
bool NFKSessionFetcher::allowLocalhostRequest() const { return allowLocalhostRequest_; }

void NFKSessionFetcher::setAllowLocalhostRequest(bool value) { allowLocalhostRequest_ = value; }

bool NFKSessionFetcher::allowInvalidServerCertificates() const {
  NFK_LOCKED;
  return allowInvalidServerCertificates_;
}

void NFKSessionFetcher::setAllowInvalidServerCertificates(bool value) {
  NFK_LOCKED;
  allowInvalidServerCertificates_ = value;
}

std::shared_ptr<platform::HttpCookieStorage> NFKSessionFetcher::cookieStorage() const {
  NFK_LOCKED;
  return cookieStorage_;
}

void NFKSessionFetcher::setCookieStorage(std::shared_ptr<platform::HttpCookieStorage> storage) {
  NFK_LOCKED;
  cookieStorage_ = std::move(storage);
}

void NFKSessionFetcher::setCookieStorageMethod(std::int64_t method) {
  NFK_LOCKED;
  // 1 leaves the current storage untouched, 2 uses the platform's shared storage, and 3 makes a
  // new NFKSessionCookieStorage. Every other value, 0 and negatives included, clears the storage.
  switch (method) {
    case 1:
      return;
    case 2:
      cookieStorage_ = platform::HttpCookieStorage::sharedStorage();
      return;
    case 3:
      // Each call with 3 starts a fresh, empty storage, so cookies gathered through the previous
      // one are no longer used.
      cookieStorage_ = std::make_shared<NFKSessionCookieStorage>();
      return;
    default:
      cookieStorage_.reset();
      return;
  }
}

std::optional<platform::UrlCredential> NFKSessionFetcher::credential() const {
  NFK_LOCKED;
  return extras().credential;
}

void NFKSessionFetcher::setCredential(std::optional<platform::UrlCredential> credential) {
  NFK_LOCKED;
  mutableExtras().credential = std::move(credential);
}

std::optional<platform::UrlCredential> NFKSessionFetcher::proxyCredential() const {
  NFK_LOCKED;
  return extras().proxyCredential;
}

void NFKSessionFetcher::setProxyCredential(std::optional<platform::UrlCredential> credential) {
  NFK_LOCKED;
  mutableExtras().proxyCredential = std::move(credential);
}

std::shared_ptr<NFKFetcherAuthorizationProtocol> NFKSessionFetcher::authorizer() const {
  NFK_LOCKED;
  return authorizer_;
}

void NFKSessionFetcher::setAuthorizer(std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer) {
  NFK_LOCKED;
  // Ignored while fetching, so one fetch never switches authorizer midway.
  if (isFetchingUnsynchronized()) return;
  authorizer_ = std::move(authorizer);
}

std::shared_ptr<NFKSessionFetcherServiceProtocol> NFKSessionFetcher::service() const {
  NFK_LOCKED;
  return service_;
}

void NFKSessionFetcher::setService(std::shared_ptr<NFKSessionFetcherServiceProtocol> service) {
  NFK_LOCKED;
  // Unlike setAuthorizer, the service can be replaced at any time, even mid-fetch.
  service_ = std::move(service);
}

std::optional<std::string> NFKSessionFetcher::serviceHost() const {
  NFK_LOCKED;
  return extras().serviceHost;
}

void NFKSessionFetcher::setServiceHost(std::optional<std::string> host) {
  NFK_LOCKED;
  mutableExtras().serviceHost = std::move(host);
}

std::int64_t NFKSessionFetcher::servicePriority() const {
  NFK_LOCKED;
  return servicePriority_;
}

void NFKSessionFetcher::setServicePriority(std::int64_t priority) {
  NFK_LOCKED;
  servicePriority_ = priority;
}

NFKSessionFetcherCompletionHandler NFKSessionFetcher::completionHandler() const {
  NFK_LOCKED;
  return completionHandler_;
}

void NFKSessionFetcher::setCompletionHandler(NFKSessionFetcherCompletionHandler handler) {
  NFK_LOCKED;
  completionHandler_ = std::move(handler);
}

void NFKSessionFetcher::setDidReceiveResponseBlock(NFKSessionFetcherDidReceiveResponseBlock block) {
  NFK_LOCKED;
  mutableExtras().didReceiveResponseBlock = std::move(block);
}

void NFKSessionFetcher::setChallengeBlock(NFKSessionFetcherChallengeBlock block) {
  NFK_LOCKED;
  mutableExtras().challengeBlock = std::move(block);
}

void NFKSessionFetcher::setWillRedirectBlock(NFKSessionFetcherWillRedirectBlock block) {
  NFK_LOCKED;
  mutableExtras().willRedirectBlock = std::move(block);
}

NFKSessionFetcherSendProgressBlock NFKSessionFetcher::sendProgressBlock() const {
  NFK_LOCKED;
  return extras().sendProgressBlock;
}

void NFKSessionFetcher::setSendProgressBlock(NFKSessionFetcherSendProgressBlock block) {
  NFK_LOCKED;
  mutableExtras().sendProgressBlock = std::move(block);
}

void NFKSessionFetcher::setReceivedProgressBlock(NFKSessionFetcherReceivedProgressBlock block) {
  NFK_LOCKED;
  mutableExtras().receivedProgressBlock = std::move(block);
}

void NFKSessionFetcher::setDownloadProgressBlock(NFKSessionFetcherDownloadProgressBlock block) {
  NFK_LOCKED;
  mutableExtras().downloadProgressBlock = std::move(block);
}

void NFKSessionFetcher::setAccumulateDataBlock(NFKSessionFetcherAccumulateDataBlock block) {
  NFK_LOCKED;
  mutableExtras().accumulateDataBlock = std::move(block);
}

void NFKSessionFetcher::setWillCacheURLResponseBlock(NFKSessionFetcherWillCacheURLResponseBlock block) {
  NFK_LOCKED;
  mutableExtras().willCacheURLResponseBlock = std::move(block);
}

void NFKSessionFetcher::setResumeDataBlock(NFKSessionFetcherResumeDataBlock block) {
  NFK_LOCKED;
  mutableExtras().resumeDataBlock = std::move(block);
}

NFKSessionFetcherRetryBlock NFKSessionFetcher::retryBlock() const {
  NFK_LOCKED;
  return extras().retryBlock;
}

void NFKSessionFetcher::setRetryBlock(NFKSessionFetcherRetryBlock block) {
  NFK_LOCKED;
  mutableExtras().retryBlock = std::move(block);
}

NFKSessionFetcherTestBlock NFKSessionFetcher::testBlock() const {
  NFK_LOCKED;
  return extras().testBlock;
}

void NFKSessionFetcher::setTestBlock(NFKSessionFetcherTestBlock block) {
  NFK_LOCKED;
  mutableExtras().testBlock = std::move(block);
}

bool NFKSessionFetcher::skipBackgroundTask() const {
  NFK_LOCKED;
  return skipBackgroundTask_;
}

void NFKSessionFetcher::setSkipBackgroundTask(bool value) {
  NFK_LOCKED;
  skipBackgroundTask_ = value;
}

bool NFKSessionFetcher::isFetching() const {
  NFK_LOCKED;
  return isFetchingUnsynchronized();
}

// True only between the first begin, which sets initialBeginFetchDate_, and the stop. A fetcher
// never begun, or already stopped, is not fetching.
bool NFKSessionFetcher::isFetchingUnsynchronized() const { return initialBeginFetchDate_ && !hasStoppedFetching_; }

std::shared_ptr<const platform::UrlResponse> NFKSessionFetcher::responseUnsynchronized() const {
  // The live task's response is preferred. response_ set through setResponse is the fallback when
  // there is no task or the task has no response yet.
  if (sessionTask_) {
    if (auto response = sessionTask_->response()) return response;
  }
  return response_;
}

std::shared_ptr<const platform::UrlResponse> NFKSessionFetcher::response() const {
  NFK_LOCKED;
  return responseUnsynchronized();
}

void NFKSessionFetcher::setResponse(std::shared_ptr<const platform::UrlResponse> response) {
  NFK_LOCKED;
  response_ = std::move(response);
}

// Derived from whichever response responseUnsynchronized picks, so it changes as soon as the task
// receives one.
std::int64_t NFKSessionFetcher::statusCodeUnsynchronized() const { return platform::statusCodeOf(responseUnsynchronized()); }

std::int64_t NFKSessionFetcher::statusCode() const {
  NFK_LOCKED;
  return statusCodeUnsynchronized();
}

std::optional<platform::HttpHeaderFields> NFKSessionFetcher::responseHeadersUnsynchronized() const {
  // Only HTTP responses carry headers; any other response, or none, gives nullopt.
  auto http = std::dynamic_pointer_cast<const platform::HttpUrlResponse>(responseUnsynchronized());
  if (!http) return std::nullopt;
  return http->allHeaderFields();
}

std::optional<platform::HttpHeaderFields> NFKSessionFetcher::responseHeaders() const {
  NFK_LOCKED;
  return responseHeadersUnsynchronized();
}

std::int64_t NFKSessionFetcher::downloadedLength() const {
  NFK_LOCKED;
  return downloadedLength_;
}

NFKData NFKSessionFetcher::downloadedData() const {
  NFK_LOCKED;
  return downloadedData_;
}

void NFKSessionFetcher::setDownloadedData(NFKData data) {
  NFK_LOCKED;
  // The given bytes are copied into a fresh mutable buffer that downloadedData_ then shares, so
  // later appends never touch the caller's data. Null clears both.
  downloadedBuffer_ = data ? std::make_shared<platform::Bytes>(*data) : nullptr;
  downloadedData_ = downloadedBuffer_;
}

std::optional<platform::Date> NFKSessionFetcher::initialBeginFetchDate() const {
  NFK_LOCKED;
  return initialBeginFetchDate_;
}

std::any NFKSessionFetcher::userData() const {
  NFK_LOCKED;
  // The std::any is returned by copy, so callers cannot alter the stored value through it.
  return extras().userData;
}

void NFKSessionFetcher::setUserData(std::any data) {
  NFK_LOCKED;
  mutableExtras().userData = std::move(data);
}

std::optional<InfoDictionary> NFKSessionFetcher::properties() const {
  NFK_LOCKED;
  return extras().properties;
}

void NFKSessionFetcher::setProperties(std::optional<InfoDictionary> properties) {
  NFK_LOCKED;
  mutableExtras().properties = std::move(properties);
}

void NFKSessionFetcher::setProperty(std::any value, const std::string& key) {
  NFK_LOCKED;
  // Setting an empty value removes the key, so setProperty never stores an empty any. Removing
  // from an absent map is a no-op.
  if (!value.has_value()) {
    if (mutableExtras().properties) mutableExtras().properties->erase(key);
    return;
  }
  // The map is created on the first stored value.
  if (!mutableExtras().properties) mutableExtras().properties.emplace();
  (*mutableExtras().properties)[key] = std::move(value);
}

std::any NFKSessionFetcher::propertyForKey(const std::string& key) const {
  NFK_LOCKED;
  if (!extras().properties) return {};
  auto it = extras().properties->find(key);
  // Both a missing map and a missing key give an empty std::any.
  return it == extras().properties->end() ? std::any() : it->second;
}

void NFKSessionFetcher::addPropertiesFromDictionary(const InfoDictionary& dictionary) {
  NFK_LOCKED;
  if (!extras().properties) {
    // With no map yet, the dictionary becomes the whole map. Otherwise its entries overwrite
    // matching keys and every other key is kept.
    mutableExtras().properties = dictionary;
    return;
  }
  for (const auto& [key, value] : dictionary) (*mutableExtras().properties)[key] = value;
}

std::optional<std::string> NFKSessionFetcher::comment() const {
  NFK_LOCKED;
  return extras().comment;
}

void NFKSessionFetcher::setComment(std::optional<std::string> comment) {
  NFK_LOCKED;
  mutableExtras().comment = std::move(comment);
}

std::optional<std::string> NFKSessionFetcher::log() const {
  NFK_LOCKED;
  return extras().log;
}

void NFKSessionFetcher::setLog(std::optional<std::string> log) {
  NFK_LOCKED;
  mutableExtras().log = std::move(log);
}

std::shared_ptr<platform::Executor> NFKSessionFetcher::callbackQueue() const {
  NFK_LOCKED;
  return callbackQueue_;
}

void NFKSessionFetcher::setCallbackQueue(std::shared_ptr<platform::Executor> queue) {
  NFK_LOCKED;
  // A null queue falls back to the main dispatch queue, so this setter never leaves callbackQueue_
  // null.
  callbackQueue_ = queue ? std::move(queue) : platform::DispatchQueue::main();
}

std::shared_ptr<platform::Executor> NFKSessionFetcher::sessionDelegateQueue() const {
  NFK_LOCKED;
  return sessionDelegateQueue_;
}

void NFKSessionFetcher::setSessionDelegateQueue(std::shared_ptr<platform::Executor> queue) {
  NFK_LOCKED;
  // Same null fallback as setCallbackQueue, but ignored while fetching, so delegate calls of a
  // running fetch stay on one queue.
  if (isFetchingUnsynchronized()) return;
  sessionDelegateQueue_ = queue ? std::move(queue) : platform::DispatchQueue::main();
}

bool NFKSessionFetcher::deferResponseBodyLogging() const {
  NFK_LOCKED;
  return deferResponseBodyLogging_;
}

void NFKSessionFetcher::setDeferResponseBodyLogging(bool value) {
  NFK_LOCKED;
  bool wasDeferred = std::exchange(deferResponseBodyLogging_, value);
  // The entry held back at the finish is written once the caller lets it go.
  if (wasDeferred && !value && response_ && !isFetchingUnsynchronized() && !hasLoggedError_) logNowWithError(std::nullopt);
}

bool NFKSessionFetcher::hasLoggedError() const {
  NFK_LOCKED;
  return hasLoggedError_;
}

std::optional<Url> NFKSessionFetcher::redirectedFromURL() const {
  NFK_LOCKED;
  return extras().redirectedFromURL;
}

bool NFKSessionFetcher::userStoppedFetching() const {
  NFK_LOCKED;
  return userStoppedFetching_;
}

std::shared_ptr<platform::UrlSession> NFKSessionFetcher::sessionNeedingInvalidation() const {
  NFK_LOCKED;
  return sessionNeedingInvalidation_;
}

void NFKSessionFetcher::setSessionNeedingInvalidation(std::shared_ptr<platform::UrlSession> session) {
  NFK_LOCKED;
  sessionNeedingInvalidation_ = std::move(session);
}

// ---- Retry settings

bool NFKSessionFetcher::isRetryEnabled() const {
  NFK_LOCKED;
  return retryEnabled_;
}

void NFKSessionFetcher::setRetryEnabled(bool enabled) {
  NFK_LOCKED;
  // Defaults are reset only when retry goes from off to on. Intervals set before enabling are
  // overwritten, while re-enabling an already enabled fetcher keeps them.
  if (enabled && !retryEnabled_) {
    mutableExtras().minRetryInterval = 0;  // drawn anew at first use
    mutableExtras().maxRetryInterval = -1.0;
    mutableExtras().retryFactor = 2.0;
    mutableExtras().lastRetryInterval = 0;
  }
  retryEnabled_ = enabled;
}

double NFKSessionFetcher::minRetryIntervalUnsynchronized() const {
  // A non-positive minimum is replaced by a random draw and stored, so later calls in this const
  // method return the same value until it is set again.
  if (mutableExtras().minRetryInterval <= 0) mutableExtras().minRetryInterval = randomMinRetryInterval();
  return extras().minRetryInterval;
}

double NFKSessionFetcher::minRetryInterval() const {
  NFK_LOCKED;
  return minRetryIntervalUnsynchronized();
}

void NFKSessionFetcher::setMinRetryInterval(double seconds) {
  NFK_LOCKED;
  // Non-positive values store 0, so the next read draws a random minimum.
  mutableExtras().minRetryInterval = seconds > 0 ? seconds : 0;  // 0: drawn at random at first use
}

double NFKSessionFetcher::maxRetryInterval() const {
  NFK_LOCKED;
  return extras().maxRetryInterval;
}

void NFKSessionFetcher::setMaxRetryInterval(double seconds) {
  NFK_LOCKED;
  // Non-positive values store -1. The retry code treats any maximum that is not above 0 as no cap
  // and no time limit.
  mutableExtras().maxRetryInterval = seconds > 0 ? seconds : -1.0;
}

double NFKSessionFetcher::retryFactor() const {
  NFK_LOCKED;
  return extras().retryFactor;
}

void NFKSessionFetcher::setRetryFactor(double factor) {
  NFK_LOCKED;
  // The factor is stored unchecked. Each back-off step multiplies the last interval by it, so
  // values below 1 shrink the interval toward the minimum.
  mutableExtras().retryFactor = factor;
}

std::uint64_t NFKSessionFetcher::retryCount() const {
  NFK_LOCKED;
  return extras().retryCount;
}

double NFKSessionFetcher::nextRetryInterval() const {
  NFK_LOCKED;
  // A 503 with Retry-After uses the header's seconds; otherwise the last interval times the
  // factor, capped at the maximum and raised to at least the minimum. For example, last 4, factor
  // 2, max 6 and min 1 give 8, capped to 6. The first retry has last 0 and so gets the minimum.
  return nextRetryIntervalUnsynchronized();
}

std::shared_ptr<platform::Timer> NFKSessionFetcher::retryTimer() const {
  NFK_LOCKED;
  // Null when no retry is pending, since destroyRetryTimer moves the timer out of extras.
  return extras().retryTimer;
}
