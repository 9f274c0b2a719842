// The older fetcher: creation, class operations, properties and cookie handling.
#include "fetcher/NFKHTTPFetcher.h"

#include <cstdio>
#include <utility>

#include "platform/base/assert.h"
#include "platform/base/random.h"
#include "platform/base/url.h"
#include "platform/dispatch/timer.h"

using platform::UrlRequest;

// Holds the recursive lock for the rest of the scope. Because it is recursive, locked setters can
// call other locked setters, as setRetryEnabled and setFetchHistory do.
#define NFK_LOCKED std::lock_guard lock(lock_)

namespace {

// Empty until connectionClass installs the default; shared by every fetcher in the process.
NFKHTTPFetcherConnectionFactory& connectionFactory() {
  // Never destroyed: fetches begin on any thread, also while the program exits.
  static auto* factory = new NFKHTTPFetcherConnectionFactory;
  return *factory;
}

std::mutex& connectionFactoryMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

// ---- Creation

std::shared_ptr<NFKHTTPFetcher> NFKHTTPFetcher::make(std::optional<UrlRequest> request) {
  // The constructor needs the private Passkey, so fetchers are made only here, always owned by a
  // shared pointer as shared_from_this requires.
  return std::make_shared<NFKHTTPFetcher>(Passkey{}, std::move(request));
}

std::shared_ptr<NFKHTTPFetcher> NFKHTTPFetcher::fetcherWithRequest(std::optional<UrlRequest> request) {
  return make(std::move(request));
}

std::shared_ptr<NFKHTTPFetcher> NFKHTTPFetcher::fetcherWithURL(const platform::Url& url) {
  return make(UrlRequest(url));
}

std::shared_ptr<NFKHTTPFetcher> NFKHTTPFetcher::fetcherWithURLString(std::string_view urlString) {
  auto url = platform::Url::parse(urlString);
  // A string that does not parse still gives a fetcher, one without a request.
  return url ? fetcherWithURL(*url) : make(std::nullopt);
}

NFKHTTPFetcher::NFKHTTPFetcher(Passkey, std::optional<UrlRequest> request) : request_(std::move(request)) {
  // Without a static store (none exists in this system) cookies are the platform's.
  cookieStorageMethod_ = staticCookieStorage() ? kNFKHTTPFetcherCookieStorageMethodStatic
                                               : kNFKHTTPFetcherCookieStorageMethodSystemDefault;
}

// Stops the retry timer, closes the download file if one is open (-1 means none) and removes any
// temporary download file.
NFKHTTPFetcher::~NFKHTTPFetcher() {
  if (retryTimer_) retryTimer_->invalidate();
  if (downloadFile_ >= 0) ::close(downloadFile_);
  deleteTemporaryDownloadFile();
}

std::shared_ptr<NFKCookieStorageProtocol> NFKHTTPFetcher::staticCookieStorage() { return nullptr; }

// Installs the default factory on first use and returns a copy of the current one, so a later
// setConnectionClass does not change a factory already returned.
NFKHTTPFetcherConnectionFactory NFKHTTPFetcher::connectionClass() {
  std::lock_guard lock(connectionFactoryMutex());
  if (!connectionFactory()) {
    connectionFactory() = [](UrlRequest request, std::shared_ptr<platform::UrlConnectionDelegate> delegate) {
      return platform::UrlConnection::make(std::move(request), std::move(delegate), false);
    };
  }
  return connectionFactory();
}

// Setting an empty factory makes the next connectionClass call install the default again.
void NFKHTTPFetcher::setConnectionClass(NFKHTTPFetcherConnectionFactory factory) {
  std::lock_guard lock(connectionFactoryMutex());
  connectionFactory() = std::move(factory);
}

std::string NFKHTTPFetcher::description() const {
  char address[32];
  // The address needs no state, so it is formatted before the lock is taken.
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  NFK_LOCKED;
  // A missing request, or a request without a URL, is shown as "(null)".
  std::string url = request_ && request_->url() ? request_->url()->absoluteString() : "(null)";
  return std::string("NFKHTTPFetcher ") + address + " (" + url + ")";
}

// ---- State

std::int64_t NFKHTTPFetcher::statusCode() const {
  NFK_LOCKED;
  return platform::statusCodeOf(response_);
}

std::optional<platform::HttpHeaderFields> NFKHTTPFetcher::responseHeaders() const {
  NFK_LOCKED;
  // Responses that are not HTTP have no header fields, so this gives nothing.
  auto http = std::dynamic_pointer_cast<const platform::HttpUrlResponse>(response_);
  if (!http) return std::nullopt;
  return http->allHeaderFields();
}

std::uint64_t NFKHTTPFetcher::retryCount() const {
  NFK_LOCKED;
  return retryCount_;
}

std::uint64_t NFKHTTPFetcher::downloadedLength() const {
  NFK_LOCKED;
  return downloadedLength_;
}

std::shared_ptr<const platform::UrlResponse> NFKHTTPFetcher::response() const {
  NFK_LOCKED;
  return response_;
}

NFKData NFKHTTPFetcher::downloadedData() const {
  NFK_LOCKED;
  // Returns a fresh copy of the bytes, so later changes to the fetcher's buffer do not show in the
  // caller's copy; null when no buffer exists.
  return downloadedData_ ? std::make_shared<const platform::Bytes>(*downloadedData_) : nullptr;
}

std::optional<platform::Date> NFKHTTPFetcher::initialRequestDate() const {
  NFK_LOCKED;
  return initialRequestDate_;
}

// ---- Configuration

#define NFK_PROPERTY(Type, getter, setter, field) \
  Type NFKHTTPFetcher::getter() const {           \
    NFK_LOCKED;                                   \
    return field;                                 \
  }                                               \
  void NFKHTTPFetcher::setter(Type value) {       \
    NFK_LOCKED;                                   \
    field = std::move(value);                     \
  }

// Each generated getter returns a copy under the lock, and each setter moves the value in with no
// checks or side effects. For example, setRetryFactor accepts any factor, unlike the interval
// setters below.
NFK_PROPERTY(std::optional<UrlRequest>, mutableRequest, setMutableRequest, request_)
NFK_PROPERTY(std::optional<std::vector<std::string>>, allowedInsecureSchemes, setAllowedInsecureSchemes,
             allowedInsecureSchemes_)
NFK_PROPERTY(bool, allowLocalhostRequest, setAllowLocalhostRequest, allowLocalhostRequest_)
NFK_PROPERTY(std::optional<platform::UrlCredential>, credential, setCredential, credential_)
NFK_PROPERTY(std::optional<platform::UrlCredential>, proxyCredential, setProxyCredential, proxyCredential_)
NFK_PROPERTY(NFKData, bodyData, setBodyData, bodyData_)
NFK_PROPERTY(std::shared_ptr<platform::InputStream>, postStream, setPostStream, postStream_)
NFK_PROPERTY(std::shared_ptr<NFKCookieStorageProtocol>, cookieStorage, setCookieStorage, cookieStorage_)
NFK_PROPERTY(std::shared_ptr<NFKFetcherAuthorizationProtocol>, authorizer, setAuthorizer, authorizer_)
NFK_PROPERTY(std::shared_ptr<NFKHTTPFetcherServiceProtocol>, service, setService, service_)
NFK_PROPERTY(std::optional<std::string>, serviceHost, setServiceHost, serviceHost_)
NFK_PROPERTY(std::int64_t, servicePriority, setServicePriority, servicePriority_)
NFK_PROPERTY(std::any, thread, setThread, thread_)
NFK_PROPERTY(std::shared_ptr<platform::Executor>, delegateQueue, setDelegateQueue, delegateQueue_)
NFK_PROPERTY(std::optional<std::vector<std::string>>, runLoopModes, setRunLoopModes, runLoopModes_)
NFK_PROPERTY(bool, shouldFetchInBackground, setShouldFetchInBackground, shouldFetchInBackground_)
NFK_PROPERTY(NFKHTTPFetcherCompletionHandler, completionBlock, setCompletionBlock, completionBlock_)
NFK_PROPERTY(NFKHTTPFetcherRetryBlock, retryBlock, setRetryBlock, retryBlock_)
NFK_PROPERTY(double, retryFactor, setRetryFactor, retryFactor_)
NFK_PROPERTY(std::optional<std::string>, downloadPath, setDownloadPath, downloadPath_)
NFK_PROPERTY(std::optional<std::string>, comment, setComment, comment_)
NFK_PROPERTY(std::optional<std::string>, log, setLog, log_)
NFK_PROPERTY(std::any, userData, setUserData, userData_)
NFK_PROPERTY(std::optional<std::string>, logRequestBody, setLogRequestBody, logRequestBody_)
NFK_PROPERTY(std::optional<std::string>, logResponseBody, setLogResponseBody, logResponseBody_)

void NFKHTTPFetcher::setRequestValue(std::optional<std::string> value, std::string_view field) {
  NFK_LOCKED;
  // Without a request the header is not set, and nothing is kept for a later request.
  if (request_) request_->setValueForHttpHeaderField(std::move(value), field);
}

std::shared_ptr<void> NFKHTTPFetcher::delegate() const {
  NFK_LOCKED;
  return delegate_;
}

// The delegate is type-erased; the stored selectors cast it back to their own class.
void NFKHTTPFetcher::setDelegateObject(std::shared_ptr<void> delegate) {
  NFK_LOCKED;
  delegate_ = std::move(delegate);
}

void NFKHTTPFetcher::setSentDataSelector(NFKHTTPFetcherSentDataSelector selector) {
  NFK_LOCKED;
  sentDataSelector_ = std::move(selector);
}
void NFKHTTPFetcher::setReceivedDataSelector(NFKHTTPFetcherReceivedDataSelector selector) {
  NFK_LOCKED;
  receivedDataSelector_ = std::move(selector);
}
void NFKHTTPFetcher::setRetrySelector(NFKHTTPFetcherRetrySelector selector) {
  NFK_LOCKED;
  retrySelector_ = std::move(selector);
}
void NFKHTTPFetcher::setSentDataBlock(NFKHTTPFetcherSentDataBlock block) {
  NFK_LOCKED;
  sentDataBlock_ = std::move(block);
}
void NFKHTTPFetcher::setReceivedDataBlock(NFKHTTPFetcherReceivedDataBlock block) {
  NFK_LOCKED;
  receivedDataBlock_ = std::move(block);
}

std::optional<std::string> NFKHTTPFetcher::temporaryDownloadPath() const {
  NFK_LOCKED;
  return temporaryDownloadPath_;
}

void NFKHTTPFetcher::setCommentWithFormat(std::optional<std::string> text) {
  // An empty string is stored as no comment, not as an empty one.
  setComment(text && !text->empty() ? std::move(text) : std::nullopt);
}

std::optional<platform::InfoDictionary> NFKHTTPFetcher::properties() const {
  NFK_LOCKED;
  return properties_;
}

void NFKHTTPFetcher::setProperties(std::optional<platform::InfoDictionary> properties) {
  NFK_LOCKED;
  properties_ = std::move(properties);
}

void NFKHTTPFetcher::setProperty(std::any value, const std::string& key) {
  NFK_LOCKED;
  // An empty value removes the key and never creates the dictionary.
  if (!value.has_value()) {
    if (properties_) properties_->erase(key);
    return;
  }
  // The dictionary is created on the first stored value.
  if (!properties_) properties_.emplace();
  (*properties_)[key] = std::move(value);
}

std::any NFKHTTPFetcher::propertyForKey(const std::string& key) const {
  NFK_LOCKED;
  // A missing dictionary or key gives an empty std::any.
  if (!properties_) return {};
  auto found = properties_->find(key);
  return found == properties_->end() ? std::any() : found->second;
}

void NFKHTTPFetcher::addPropertiesFromDictionary(const platform::InfoDictionary& dictionary) {
  NFK_LOCKED;
  // With no dictionary yet, the given one is copied whole. Otherwise its keys overwrite equal keys
  // already present.
  if (!properties_) {
    properties_ = dictionary;
    return;
  }
  for (const auto& [key, value] : dictionary) (*properties_)[key] = value;
}

// ---- Retry settings

bool NFKHTTPFetcher::isRetryEnabled() const {
  NFK_LOCKED;
  return retryEnabled_;
}

void NFKHTTPFetcher::setRetryEnabled(bool enabled) {
  NFK_LOCKED;
  // Only the change from off to on resets the back-off; enabling an already enabled fetcher keeps
  // its intervals.
  if (enabled && !retryEnabled_) {
    // Intervals set before retry was enabled are replaced.
    setMinRetryInterval(0);
    // -1 here means no maximum interval, as in setMaxRetryInterval.
    maxRetryInterval_ = -1;
    retryFactor_ = 2.0;
    lastRetryInterval_ = 0;
  }
  retryEnabled_ = enabled;
}

double NFKHTTPFetcher::maxRetryInterval() const {
  NFK_LOCKED;
  return maxRetryInterval_;
}

void NFKHTTPFetcher::setMaxRetryInterval(double seconds) {
  NFK_LOCKED;
  // -1 marks no maximum. For example, 0 and -5 both store -1.
  maxRetryInterval_ = seconds > 0 ? seconds : -1;
}

double NFKHTTPFetcher::minRetryInterval() const {
  NFK_LOCKED;
  return minRetryInterval_;
}

void NFKHTTPFetcher::setMinRetryInterval(double seconds) {
  NFK_LOCKED;
  // Zero or negative picks a random minimum from the low 16 bits: 0 gives 1.0 s, 32767 gives about
  // 1.5 s, and 0xffff gives 2.0 s.
  minRetryInterval_ = seconds > 0 ? seconds : 1.0 + double(platform::randomUInt32() & 0xffff) / 65535.0;
}

// ---- Cookies

std::int64_t NFKHTTPFetcher::cookieStorageMethod() const {
  NFK_LOCKED;
  return cookieStorageMethod_;
}

void NFKHTTPFetcher::setCookieStorageMethod(std::int64_t method) {
  NFK_LOCKED;
  cookieStorageMethod_ = method;
  // The system default lets the request handle cookies and drops the fetcher's own store. The flag
  // is set only on the request present now, so a request set later keeps its own setting.
  if (method == kNFKHTTPFetcherCookieStorageMethodSystemDefault) {
    if (request_) request_->setHttpShouldHandleCookies(true);
    cookieStorage_.reset();
    return;
  }
  // Every other method turns the request's own cookie handling off; the store then depends on the
  // method.
  if (request_) request_->setHttpShouldHandleCookies(false);
  if (method == kNFKHTTPFetcherCookieStorageMethodFetchHistory) {
    // Without a fetch history the store is null, so no cookies are added or kept.
    cookieStorage_ = fetchHistory_ ? fetchHistory_->cookieStorage() : nullptr;
  } else if (method == kNFKHTTPFetcherCookieStorageMethodStatic) {
    // The static method needs a static store, which the assertion checks before the store is
    // taken.
    PLATFORM_ASSERT(staticCookieStorage() != nullptr, "cookie storage requires NFKHTTPFetchHistory");
    cookieStorage_ = staticCookieStorage();
  } else {
    // None and any unknown value leave the fetcher with no store.
    cookieStorage_.reset();
  }
}

std::shared_ptr<NFKHTTPFetchHistoryProtocol> NFKHTTPFetcher::fetchHistory() const {
  NFK_LOCKED;
  return fetchHistory_;
}

void NFKHTTPFetcher::setFetchHistory(std::shared_ptr<NFKHTTPFetchHistoryProtocol> history) {
  NFK_LOCKED;
  fetchHistory_ = std::move(history);
  // A history switches cookies to it. Clearing the history leaves other methods alone and only
  // moves a fetcher that was using it.
  if (fetchHistory_) {
    setCookieStorageMethod(kNFKHTTPFetcherCookieStorageMethodFetchHistory);
  } else if (cookieStorageMethod_ == kNFKHTTPFetcherCookieStorageMethodFetchHistory) {
    // Without a static store (none exists here) the platform's cookies take over.
    setCookieStorageMethod(staticCookieStorage() ? kNFKHTTPFetcherCookieStorageMethodStatic
                                                 : kNFKHTTPFetcherCookieStorageMethodSystemDefault);
  }
}

void NFKHTTPFetcher::addCookiesToRequest(UrlRequest& request) {
  // System default and none add nothing here, and neither does a missing store or URL.
  if (cookieStorageMethod_ == kNFKHTTPFetcherCookieStorageMethodSystemDefault ||
      cookieStorageMethod_ == kNFKHTTPFetcherCookieStorageMethodNone || !cookieStorage_ || !request.url())
    return;
  auto cookies = cookieStorage_->cookiesForURL(*request.url());
  // No matching cookies leaves the request's headers untouched.
  if (cookies.empty()) return;
  auto fields = platform::HttpCookie::requestHeaderFieldsWithCookies(cookies);
  auto header = fields.value("Cookie");
  if (!header) return;
  auto existing = request.valueForHttpHeaderField("Cookie");
  // Cookies from the store are appended to any existing Cookie header: "a=1" plus stored "b=2"
  // gives "a=1; b=2". An empty existing header is replaced.
  request.setValueForHttpHeaderField(existing && !existing->empty() ? *existing + "; " + *header : *header, "Cookie");
}

void NFKHTTPFetcher::handleCookiesForResponse(const std::shared_ptr<const platform::UrlResponse>& response) {
  if (cookieStorageMethod_ == kNFKHTTPFetcherCookieStorageMethodSystemDefault ||
      cookieStorageMethod_ == kNFKHTTPFetcherCookieStorageMethodNone || !cookieStorage_)
    return;
  auto http = std::dynamic_pointer_cast<const platform::HttpUrlResponse>(response);
  // Only HTTP responses with header fields are parsed. Cookies are read against the response URL
  // and stored together.
  if (!http || http->allHeaderFields().empty()) return;
  auto cookies = platform::HttpCookie::cookiesWithResponseHeaderFields(http->allHeaderFields(), http->url());
  if (!cookies.empty()) cookieStorage_->setCookies(cookies);
}

// ---- User-Agent helpers

std::string NFKCleanedUserAgentString(const std::optional<std::string>& str) { return NFKFetcherCleanedUserAgentString(str); }
// The older names forward to the session fetcher's helpers, so both share one identifier cache and
// one version string.
std::string NFKSystemVersionString() { return NFKFetcherSystemVersionString(); }
std::string NFKApplicationIdentifier(const std::shared_ptr<platform::Bundle>& bundle) {
  return NFKFetcherApplicationIdentifier(bundle);
}
