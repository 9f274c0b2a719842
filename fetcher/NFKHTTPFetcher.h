// The older fetcher: runs one HTTP request over a URL connection and hands the body or an error to a
// delegate operation and/or a completion callback, once per fetch (never after stopFetching).
// Around the request: non-https URLs refused unless allowed, authorisation, a service that may delay
// the start, retries with back-off, cookies, download to a file, notifications and a developer log.
//
// Threads: connection events and callbacks run on the delegate queue when one is set, else on the
// run loop of the thread that began the fetch, in its run-loop modes. One recursive lock guards the
// state. Ownership: the fetcher holds its delegate, callbacks and authoriser strongly from begin to
// its single callback, a stop or a failure to begin; a running connection holds the fetcher.
#pragma once

#include <any>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fetcher/NFKFetcherAuthorizationProtocol.h"
#include "fetcher/NFKSessionFetcher.h"
#include "platform/base/bytes.h"
#include "platform/base/date.h"
#include "platform/base/error.h"
#include "platform/base/executor.h"
#include "platform/base/info_dictionary.h"
#include "platform/net/http_cookie.h"
#include "platform/net/url_connection.h"

namespace platform {
class Timer;
}

inline constexpr const char* kNFKHTTPFetcherStartedNotification = "kNFKHTTPFetcherStartedNotification";
inline constexpr const char* kNFKHTTPFetcherStoppedNotification = "kNFKHTTPFetcherStoppedNotification";
inline constexpr const char* kNFKHTTPFetcherRetryDelayStartedNotification = "kNFKHTTPFetcherRetryDelayStartedNotification";
inline constexpr const char* kNFKHTTPFetcherRetryDelayStoppedNotification = "kNFKHTTPFetcherRetryDelayStoppedNotification";
inline constexpr const char* kNFKHTTPFetcherCompletionInvokedNotification =
    "kNFKHTTPFetcherCompletionInvokedNotification";
inline constexpr const char* kNFKHTTPFetcherErrorDomain = "com.zantor.NFKHTTPFetcher";
inline constexpr const char* kNFKHTTPFetcherStatusDomain = "com.zantor.HTTPStatus";
inline constexpr const char* kNFKHTTPFetcherErrorChallengeKey = "challenge";
inline constexpr const char* kNFKHTTPFetcherStatusDataKey = "data";
inline constexpr const char* kNFKHTTPFetcherCompletionDataKey = "data";
inline constexpr const char* kNFKHTTPFetcherCompletionErrorKey = "error";

enum NFKHTTPFetcherError : std::int64_t {
  NFKHTTPFetcherErrorDownloadFailed = -1,
  NFKHTTPFetcherErrorAuthenticationChallengeFailed = -2,
  NFKHTTPFetcherErrorInsecureRequest = -5,
  NFKHTTPFetcherErrorBackgroundExpiration = -6,
};
// The status-domain code of a failed write to the download file.
inline constexpr std::int64_t kNFKHTTPFetcherStatusDownloadWriteFailed = -4;

// Cookie handling of a fetcher.
enum NFKHTTPFetcherCookieStorageMethod : std::int64_t {
  kNFKHTTPFetcherCookieStorageMethodStatic = 0,
  kNFKHTTPFetcherCookieStorageMethodFetchHistory = 1,
  kNFKHTTPFetcherCookieStorageMethodSystemDefault = 2,
  kNFKHTTPFetcherCookieStorageMethodNone = 3,
};

class NFKHTTPFetcher;

// A store of cookies the fetcher sends and keeps itself.
class NFKCookieStorageProtocol {
 public:
  virtual ~NFKCookieStorageProtocol() = default;
  virtual std::vector<platform::HttpCookie> cookiesForURL(const platform::Url& url) = 0;
  virtual void setCookies(const std::vector<platform::HttpCookie>& cookies) = 0;
};

// A cache of ETag-validated responses that also owns a cookie store.
class NFKHTTPFetchHistoryProtocol {
 public:
  virtual ~NFKHTTPFetchHistoryProtocol() = default;
  virtual void updateRequest(platform::UrlRequest& request, bool isHTTPGet) = 0;
  virtual bool shouldCacheETaggedData() = 0;
  virtual NFKData cachedDataForRequest(const platform::UrlRequest& request) = 0;
  virtual void removeCachedDataForRequest(const platform::UrlRequest& request) = 0;
  virtual void updateFetchHistoryWithRequest(const platform::UrlRequest& request,
                                             const std::shared_ptr<const platform::UrlResponse>& response,
                                             const NFKData& downloadedData) = 0;
  virtual std::shared_ptr<NFKCookieStorageProtocol> cookieStorage() = 0;
};

// A service that may hold a fetcher back and begin it later (beginFetchMayDelay(false, true)).
class NFKHTTPFetcherServiceProtocol {
 public:
  virtual ~NFKHTTPFetcherServiceProtocol() = default;
  // False: the service delays the fetcher.
  virtual bool fetcherShouldBeginFetching(const std::shared_ptr<NFKHTTPFetcher>& fetcher) = 0;
  virtual bool isDelayingFetcher(const std::shared_ptr<NFKHTTPFetcher>& fetcher) = 0;
  virtual void fetcherDidStop(const std::shared_ptr<NFKHTTPFetcher>& fetcher) = 0;
};

using NFKHTTPFetcherCompletionHandler = std::function<void(NFKData data, std::optional<platform::Error> error)>;
using NFKHTTPFetcherSentDataBlock =
    std::function<void(std::int64_t bytesSent, std::int64_t totalBytesSent, std::int64_t totalBytesExpectedToSend)>;
using NFKHTTPFetcherReceivedDataBlock = std::function<void(NFKData dataReceivedSoFar)>;
using NFKHTTPFetcherRetryBlock = std::function<bool(bool suggestedWillRetry, std::optional<platform::Error> error)>;

// Delegate operations ("selectors"): called with the delegate (held as a shared object) and the fetcher.
using NFKHTTPFetcherFinishedSelector = std::function<void(const std::shared_ptr<void>& delegate, NFKHTTPFetcher& fetcher,
                                                          NFKData data, std::optional<platform::Error> error)>;
using NFKHTTPFetcherSentDataSelector = std::function<void(const std::shared_ptr<void>& delegate, NFKHTTPFetcher& fetcher,
                                                          std::int64_t bytesSent, std::int64_t totalBytesSent,
                                                          std::int64_t totalBytesExpectedToSend)>;
using NFKHTTPFetcherReceivedDataSelector =
    std::function<void(const std::shared_ptr<void>& delegate, NFKHTTPFetcher& fetcher, NFKData dataReceivedSoFar)>;
using NFKHTTPFetcherRetrySelector = std::function<bool(const std::shared_ptr<void>& delegate, NFKHTTPFetcher& fetcher,
                                                       bool suggestedWillRetry, std::optional<platform::Error> error)>;
// Makes connections; the override of setConnectionClass.
using NFKHTTPFetcherConnectionFactory = std::function<std::shared_ptr<platform::UrlConnection>(
    platform::UrlRequest request, std::shared_ptr<platform::UrlConnectionDelegate> delegate)>;

class NFKHTTPFetcher : public platform::UrlConnectionDelegate, public std::enable_shared_from_this<NFKHTTPFetcher> {
  struct Passkey {};

 public:
  // ---- Creation
  static std::shared_ptr<NFKHTTPFetcher> fetcherWithRequest(std::optional<platform::UrlRequest> request);
  static std::shared_ptr<NFKHTTPFetcher> fetcherWithURL(const platform::Url& url);
  static std::shared_ptr<NFKHTTPFetcher> fetcherWithURLString(std::string_view urlString);
  // initWithRequest:; a mutable copy of the request is kept.
  static std::shared_ptr<NFKHTTPFetcher> make(std::optional<platform::UrlRequest> request = std::nullopt);
  NFKHTTPFetcher(Passkey, std::optional<platform::UrlRequest> request);
  ~NFKHTTPFetcher() override;
  NFKHTTPFetcher(const NFKHTTPFetcher&) = delete;  // copying a fetcher is refused
  NFKHTTPFetcher& operator=(const NFKHTTPFetcher&) = delete;
  // Makes this class creatable by the name "NFKHTTPFetcher", as the shared fetcher operations.
  static void registerClass();
  // This fetcher behind the operations it shares with the session fetcher.
  std::shared_ptr<NFKFetcherSharedOperations> sharedOperations();

  // ---- Class operations
  // No static store exists in this system: always nothing.
  static std::shared_ptr<NFKCookieStorageProtocol> staticCookieStorage();
  static bool doesSupportSentDataCallback() { return true; }
  static NFKHTTPFetcherConnectionFactory connectionClass();
  // Process-wide; nothing restores the platform's connection.
  static void setConnectionClass(NFKHTTPFetcherConnectionFactory factory);

  // ---- Beginning and stopping
  // The finished operation receives (fetcher, data, error); the delegate is held until released.
  template <class Target>
  bool beginFetchWithDelegate(std::shared_ptr<Target> delegate,
                              void (Target::*didFinishSelector)(NFKHTTPFetcher&, NFKData, std::optional<platform::Error>)) {
    return beginFetchWithDelegate(std::shared_ptr<void>(std::move(delegate)), selector(didFinishSelector));
  }
  bool beginFetchWithDelegate(std::shared_ptr<void> delegate, NFKHTTPFetcherFinishedSelector didFinishSelector);
  bool beginFetchWithCompletionHandler(NFKHTTPFetcherCompletionHandler handler);
  bool beginFetchMayDelay(bool mayDelay, bool mayAuthorize);
  // No callback is made for a stopped fetch.
  void stopFetching();
  void stopFetchReleasingCallbacks(bool shouldReleaseCallbacks);
  void retryFetch();
  // Returns when the fetch has ended and its callbacks were released, or when the time is up.
  void waitForCompletionWithTimeout(double timeoutInSeconds);

  // Turns a member operation of a delegate class into a stored delegate operation.
  template <class Target, class R, class... Args>
  static std::function<R(const std::shared_ptr<void>&, NFKHTTPFetcher&, Args...)> selector(
      R (Target::*operation)(NFKHTTPFetcher&, Args...)) {
    if (!operation) return nullptr;
    return [operation](const std::shared_ptr<void>& delegate, NFKHTTPFetcher& fetcher, Args... args) -> R {
      return (static_cast<Target*>(delegate.get())->*operation)(fetcher, std::move(args)...);
    };
  }

  // ---- State
  bool isFetching() const;
  std::int64_t statusCode() const;
  std::optional<platform::HttpHeaderFields> responseHeaders() const;
  std::uint64_t retryCount() const;
  double nextRetryInterval() const;
  std::uint64_t downloadedLength() const;
  std::shared_ptr<const platform::UrlResponse> response() const;
  NFKData downloadedData() const;
  std::optional<platform::Date> initialRequestDate() const;
  // "NFKHTTPFetcher 0x... (<URL>)".
  std::string description() const;

  // ---- Configuration
  std::optional<platform::UrlRequest> mutableRequest() const;
  void setMutableRequest(std::optional<platform::UrlRequest> request);
  // Sets a header of the request (nothing removes it).
  void setRequestValue(std::optional<std::string> value, std::string_view field);
  std::optional<std::vector<std::string>> allowedInsecureSchemes() const;
  void setAllowedInsecureSchemes(std::optional<std::vector<std::string>> schemes);
  bool allowLocalhostRequest() const;
  void setAllowLocalhostRequest(bool value);
  std::optional<platform::UrlCredential> credential() const;
  void setCredential(std::optional<platform::UrlCredential> credential);
  std::optional<platform::UrlCredential> proxyCredential() const;
  void setProxyCredential(std::optional<platform::UrlCredential> credential);
  NFKData bodyData() const;
  void setBodyData(NFKData data);
  NFKData postData() const { return bodyData(); }
  void setPostData(NFKData data) { setBodyData(std::move(data)); }
  std::shared_ptr<platform::InputStream> postStream() const;
  void setPostStream(std::shared_ptr<platform::InputStream> stream);
  std::int64_t cookieStorageMethod() const;
  void setCookieStorageMethod(std::int64_t method);
  std::shared_ptr<NFKCookieStorageProtocol> cookieStorage() const;
  void setCookieStorage(std::shared_ptr<NFKCookieStorageProtocol> storage);
  std::shared_ptr<NFKHTTPFetchHistoryProtocol> fetchHistory() const;
  void setFetchHistory(std::shared_ptr<NFKHTTPFetchHistoryProtocol> history);
  std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer() const;
  void setAuthorizer(std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer);
  std::shared_ptr<NFKHTTPFetcherServiceProtocol> service() const;
  void setService(std::shared_ptr<NFKHTTPFetcherServiceProtocol> service);
  std::optional<std::string> serviceHost() const;
  void setServiceHost(std::optional<std::string> host);
  std::int64_t servicePriority() const;
  void setServicePriority(std::int64_t priority);
  std::any thread() const;
  void setThread(std::any thread);
  std::shared_ptr<void> delegate() const;
  template <class Target>
  void setDelegate(std::shared_ptr<Target> delegate) {
    setDelegateObject(std::shared_ptr<void>(std::move(delegate)));
  }
  void setDelegateObject(std::shared_ptr<void> delegate);
  std::shared_ptr<platform::Executor> delegateQueue() const;
  void setDelegateQueue(std::shared_ptr<platform::Executor> queue);
  std::optional<std::vector<std::string>> runLoopModes() const;
  void setRunLoopModes(std::optional<std::vector<std::string>> modes);
  bool shouldFetchInBackground() const;
  void setShouldFetchInBackground(bool value);
  void setSentDataSelector(NFKHTTPFetcherSentDataSelector selector);
  void setReceivedDataSelector(NFKHTTPFetcherReceivedDataSelector selector);
  void setRetrySelector(NFKHTTPFetcherRetrySelector selector);
  NFKHTTPFetcherCompletionHandler completionBlock() const;
  void setCompletionBlock(NFKHTTPFetcherCompletionHandler block);
  void setSentDataBlock(NFKHTTPFetcherSentDataBlock block);
  void setReceivedDataBlock(NFKHTTPFetcherReceivedDataBlock block);
  NFKHTTPFetcherRetryBlock retryBlock() const;
  void setRetryBlock(NFKHTTPFetcherRetryBlock block);
  bool isRetryEnabled() const;
  // Enabling resets the back-off: a random minimum of 1 to 2 s, no maximum, factor 2.
  void setRetryEnabled(bool enabled);
  double maxRetryInterval() const;
  // 0 or less: unset (-1).
  void setMaxRetryInterval(double seconds);
  double minRetryInterval() const;
  // 0 or less: a random value from 1 to 2 s.
  void setMinRetryInterval(double seconds);
  double retryFactor() const;
  void setRetryFactor(double factor);
  std::optional<std::string> downloadPath() const;
  void setDownloadPath(std::optional<std::string> path);
  std::optional<std::string> temporaryDownloadPath() const;
  std::optional<std::string> comment() const;
  void setComment(std::optional<std::string> comment);
  // setCommentWithFormat: the text is formatted by the caller; an empty text clears the comment.
  void setCommentWithFormat(std::optional<std::string> text);
  std::optional<std::string> log() const;
  void setLog(std::optional<std::string> log);
  std::any userData() const;
  void setUserData(std::any data);
  std::optional<platform::InfoDictionary> properties() const;
  void setProperties(std::optional<platform::InfoDictionary> properties);
  // An empty value removes the key.
  void setProperty(std::any value, const std::string& key);
  std::any propertyForKey(const std::string& key) const;
  void addPropertiesFromDictionary(const platform::InfoDictionary& dictionary);

  // ---- Logging (developers' log of each fetch; off by default, separate from the session fetcher's)
  static bool isLoggingEnabled();
  static void setLoggingEnabled(bool enabled);
  static bool isLoggingToFileEnabled();
  static void setLoggingToFileEnabled(bool enabled);
  static std::optional<std::filesystem::path> loggingDirectory();
  static void setLoggingDirectory(std::optional<std::filesystem::path> path);
  static std::optional<std::filesystem::path> logDirectoryForCurrentRun();
  static std::string loggingProcessName();
  static void setLoggingProcessName(std::optional<std::string> name);
  static std::string loggingDateStamp();
  static void setLoggingDateStamp(std::optional<std::string> stamp);
  static std::string processNameLogPrefix();
  static std::string symlinkNameSuffix();
  static std::string htmlFileName();
  static std::optional<std::string> snipSubstringOfString(const std::optional<std::string>& text,
                                                          std::string_view betweenStartString, std::string_view endString);
  static std::string headersStringForDictionary(const platform::HttpHeaderFields& headers);
  static bool fileOrDirExistsAtPath(const std::filesystem::path& path);
  // Creates the folder and its missing parents (owner-only access); true when it exists afterwards.
  static bool makeDirectoryUpToPath(const std::filesystem::path& path);
  static bool removeItemAtPath(const std::filesystem::path& path);
  static bool createSymbolicLinkAtPath(const std::filesystem::path& path, const std::filesystem::path& withDestinationPath);
  void setupStreamLogging();
  bool logCapturePostStream();
  void inputStream(NFKReadMonitorInputStream& stream, const std::uint8_t* readIntoBuffer, std::size_t length);
  void logFetchWithError(const std::optional<platform::Error>& error);
  std::optional<std::string> formattedStringFromData(const platform::Bytes* data, std::string_view contentType,
                                                     std::optional<platform::json::Value>* JSON = nullptr) const;
  std::optional<std::string> stringFromStreamData(const platform::Bytes* data, std::string_view contentType) const;
  std::optional<std::string> logRequestBody() const;
  void setLogRequestBody(std::optional<std::string> text);
  std::optional<std::string> logResponseBody() const;
  void setLogResponseBody(std::optional<std::string> text);
  bool shouldDeferResponseBodyLogging() const;
  // From true to false, an entry not yet written is written on the main thread.
  void setShouldDeferResponseBodyLogging(bool value);
  NFKData loggedStreamData() const;

  // ---- Connection events
  std::optional<platform::UrlRequest> willSendRequest(platform::UrlConnection& connection, platform::UrlRequest request,
                                                      const std::shared_ptr<const platform::HttpUrlResponse>& redirectResponse) override;
  void didReceiveResponse(platform::UrlConnection& connection,
                          const std::shared_ptr<const platform::UrlResponse>& response) override;
  void didReceiveAuthenticationChallenge(platform::UrlConnection& connection,
                                         const platform::UrlAuthenticationChallenge& challenge,
                                         const std::shared_ptr<platform::UrlAuthenticationChallengeSender>& sender) override;
  void didSendBodyData(platform::UrlConnection& connection, std::int64_t bytesWritten, std::int64_t totalBytesWritten,
                       std::int64_t totalBytesExpectedToWrite) override;
  void didReceiveData(platform::UrlConnection& connection, const platform::Bytes& data) override;
  void didFinishLoading(platform::UrlConnection& connection) override;
  void didFailWithError(platform::UrlConnection& connection, const platform::Error& error) override;

 private:
  using Lock = std::unique_lock<std::recursive_mutex>;

  void logNowWithError(const std::optional<platform::Error>& error) {
    if (isLoggingEnabled()) logFetchWithError(error);
  }
  bool authorizeRequest();
  void authorizerFinished(platform::UrlRequest request, std::optional<platform::Error> error);
  bool failToBeginFetchDeferWithError(std::optional<platform::Error> error);
  void failToBeginFetchWithError(std::optional<platform::Error> error);
  void connectionFailed(const platform::Error& error);
  void releaseCallbacksLocked();
  void addCookiesToRequest(platform::UrlRequest& request);
  void handleCookiesForResponse(const std::shared_ptr<const platform::UrlResponse>& response);
  void backgroundFetchExpired();
  void endBackgroundTask();
  void postNotification(std::string_view name, platform::InfoDictionary userInfo = {});
  void sendStopNotificationIfNeeded();
  // Retry.
  bool shouldRetryNowForStatus(std::int64_t status, std::optional<platform::Error> error);
  static bool isRetryError(const platform::Error& error);
  double nextRetryIntervalLocked() const;
  void beginRetryTimer();
  void primeRetryTimerWithNewTimeInterval(double seconds);
  void retryTimerFired();
  void destroyRetryTimer();
  // Callbacks.
  void invokeFetchCallbacksWithData(NFKData data, std::optional<platform::Error> error);
  void invokeFetchCallbacksOnDelegateQueueWithData(NFKData data, std::optional<platform::Error> error);
  struct Callbacks {
    std::shared_ptr<void> delegate;
    NFKHTTPFetcherFinishedSelector finishedSelector;
    NFKHTTPFetcherCompletionHandler completion;
  };
  void invokeCallbacks(const Callbacks& callbacks, NFKData data, std::optional<platform::Error> error);
  platform::Error statusError(std::int64_t status) const;
  void deleteTemporaryDownloadFile();

  mutable std::recursive_mutex lock_;
  std::optional<platform::UrlRequest> request_;
  std::shared_ptr<platform::UrlConnection> connection_;
  std::shared_ptr<platform::Bytes> downloadedData_;
  std::optional<std::string> downloadPath_;
  std::optional<std::string> temporaryDownloadPath_;
  int downloadFile_ = -1;
  std::uint64_t downloadedLength_ = 0;
  std::optional<std::vector<std::string>> allowedInsecureSchemes_;
  bool allowLocalhostRequest_ = false;
  std::optional<platform::UrlCredential> credential_;
  std::optional<platform::UrlCredential> proxyCredential_;
  NFKData bodyData_;
  std::shared_ptr<platform::InputStream> postStream_;
  std::shared_ptr<platform::Bytes> loggedStreamData_;
  std::shared_ptr<const platform::UrlResponse> response_;
  std::shared_ptr<void> delegate_;
  NFKHTTPFetcherFinishedSelector finishedSelector_;
  NFKHTTPFetcherSentDataSelector sentDataSelector_;
  NFKHTTPFetcherReceivedDataSelector receivedDataSelector_;
  NFKHTTPFetcherRetrySelector retrySelector_;
  NFKHTTPFetcherCompletionHandler completionBlock_;
  NFKHTTPFetcherSentDataBlock sentDataBlock_;
  NFKHTTPFetcherReceivedDataBlock receivedDataBlock_;
  NFKHTTPFetcherRetryBlock retryBlock_;
  bool connectionEnded_ = false;
  bool cancellingChallenge_ = false;
  bool stopNotificationNeeded_ = false;
  bool shouldFetchInBackground_ = false;
  std::uint64_t backgroundTaskIdentifier_ = 0;
  // Where the background task was begun, and is ended.
  std::shared_ptr<platform::Application> backgroundTaskApplication_;
  std::any userData_;
  std::optional<platform::InfoDictionary> properties_;
  std::optional<std::vector<std::string>> runLoopModes_;
  std::shared_ptr<platform::Executor> delegateQueue_;
  // The run loop of the thread that began the fetch: failures to begin and expiry run there.
  std::shared_ptr<platform::RunLoop> beginRunLoop_;
  std::shared_ptr<NFKHTTPFetchHistoryProtocol> fetchHistory_;
  std::int64_t cookieStorageMethod_ = kNFKHTTPFetcherCookieStorageMethodSystemDefault;
  std::shared_ptr<NFKCookieStorageProtocol> cookieStorage_;
  std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer_;
  bool isAuthorizing_ = false;
  std::shared_ptr<NFKHTTPFetcherServiceProtocol> service_;
  std::optional<std::string> serviceHost_;
  std::int64_t servicePriority_ = 0;
  std::any thread_;
  bool retryEnabled_ = false;
  std::shared_ptr<platform::Timer> retryTimer_;
  std::uint64_t retryCount_ = 0;
  double maxRetryInterval_ = -1;
  double minRetryInterval_ = 0;
  double retryFactor_ = 2.0;
  double lastRetryInterval_ = 0;
  std::optional<platform::Date> initialRequestDate_;
  bool hasAttemptedAuthRefresh_ = false;
  // A redirect took the request to another origin: it is not authorised again.
  bool redirectedToOtherOrigin_ = false;
  std::optional<std::string> comment_ = "(No fetcher comment set)";
  std::optional<std::string> log_;
  std::optional<platform::Url> redirectedFromURL_;
  std::optional<std::string> logRequestBody_;
  std::optional<std::string> logResponseBody_;
  bool hasLoggedError_ = false;
  bool shouldDeferResponseBodyLogging_ = false;
  // The fetch reached its successful finish while logging was deferred and is not logged yet.
  bool deferredLogPending_ = false;
};

// The User-Agent helpers under their older names (the same rules as the session fetcher's).
std::string NFKCleanedUserAgentString(const std::optional<std::string>& str);
std::string NFKSystemVersionString();
std::string NFKApplicationIdentifier(const std::shared_ptr<platform::Bundle>& bundle);
