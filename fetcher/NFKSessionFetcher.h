// The session fetcher: runs one HTTP request over a URL session and hands the caller the body or an
// error exactly once, on a callback queue, in the fetcher's callback group; never after
// stopFetching. Around the request it refuses non-https URLs unless allowed, authorises the request,
// retries with back-off, rebuilds redirects, answers challenges and keeps cookies.
#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fetcher/NFKFetcherAuthorizationProtocol.h"
#include "fetcher/NFKFetcherSharedOperations.h"
#include "fetcher/NFKSessionFetcherServiceProtocol.h"
#include "fetcher/NFKSessionFetcherTypes.h"
#include "platform/base/bytes.h"
#include "platform/base/date.h"
#include "platform/base/error.h"
#include "platform/base/executor.h"
#include "platform/base/info_dictionary.h"
#include "platform/base/json_value.h"
#include "platform/base/url.h"
#include "platform/net/http_cookie_storage.h"
#include "platform/net/url_session.h"

namespace platform {
class DispatchGroup;
class Timer;
class Bundle;
class UserDefaults;
class Application;
}  // namespace platform

class NFKSessionFetcher : public platform::UrlSessionDelegate,
                          public NFKFetcherSharedOperations,
                          public std::enable_shared_from_this<NFKSessionFetcher> {
 public:
  // ---- Creation
  // initWithRequest:configuration: (either may be absent).
  static std::shared_ptr<NFKSessionFetcher> make(std::optional<platform::UrlRequest> request = std::nullopt,
                                                 std::optional<platform::UrlSessionConfiguration> configuration = std::nullopt);
  static std::shared_ptr<NFKSessionFetcher> fetcherWithRequest(std::optional<platform::UrlRequest> request);
  static std::shared_ptr<NFKSessionFetcher> fetcherWithURL(const platform::Url& url);
  // A fetcher without request when the text is not a URL.
  static std::shared_ptr<NFKSessionFetcher> fetcherWithURLString(std::string_view urlString);
  static std::shared_ptr<NFKSessionFetcher> fetcherWithDownloadResumeData(NFKData resumeData);
  // make() where the platform may lack URL sessions: then, with a request and the class
  // "NFKHTTPFetcher" registered, an older connection-based fetcher for the request (the
  // configuration is dropped), else nothing. Callers use only the shared operations.
  static std::shared_ptr<NFKFetcherSharedOperations> makeFetcher(
      std::optional<platform::UrlRequest> request = std::nullopt,
      std::optional<platform::UrlSessionConfiguration> configuration = std::nullopt);
  ~NFKSessionFetcher() override;
  NFKSessionFetcher(const NFKSessionFetcher&) = delete;  // copying a fetcher is refused
  NFKSessionFetcher& operator=(const NFKSessionFetcher&) = delete;

  // ---- Class operations
  // The jar every fetcher uses when given none.
  static const std::shared_ptr<platform::HttpCookieStorage>& staticCookieStorage();
  // NSAllowsArbitraryLoads of the main bundle's NSAppTransportSecurity; read once.
  static bool appAllowsInsecureRequests();
  // The platform's trust evaluation on a global queue, one at a time in the process; `handler`
  // gets (trust, allowed) there. The request is not consulted.
  static void evaluateServerTrust(std::shared_ptr<platform::ServerTrust> serverTrust, const platform::UrlRequest& request,
                                  std::function<void(std::shared_ptr<platform::ServerTrust>, bool)> handler);
  // A test block for every fetch that has none of its own; nothing removes it.
  static void setGlobalTestBlock(NFKSessionFetcherTestBlock block);
  // An application object set by the application to stand in for the platform's shared application
  // in background-task calls; nothing (the default) removes it. Held strongly; any thread.
  static void setSubstituteUIApplication(std::shared_ptr<platform::Application> application);
  static std::shared_ptr<platform::Application> substituteUIApplication();
  // The substitute when set, else the platform's shared application: each attempt of a fetch begins
  // its background task there, and the task is ended on the application it was begun on.
  static std::shared_ptr<platform::Application> fetcherUIApplication();

  // ---- Background sessions
  // The live fetcher of a background session identifier; else, for an identifier of ours, a new
  // fetcher without request that re-attaches to that session when begun; else nothing.
  static std::shared_ptr<NFKSessionFetcher> fetcherWithSessionIdentifier(const std::string& sessionIdentifier);
  // A fetcher for every persisted identifier: the live one, or a new one begun at once without a
  // completion handler. Identifiers that give no fetcher are skipped.
  static std::vector<std::shared_ptr<NFKSessionFetcher>> fetchersForBackgroundSessions();
  // The persisted identifiers that have a live fetcher; nothing when there is none.
  static std::optional<std::vector<std::string>> activePersistedBackgroundSessions();
  // Background session identifier to its live fetcher (held weakly).
  static std::map<std::string, std::weak_ptr<NFKSessionFetcher>> sessionIdentifierToFetcherMap();
  // The application's background-session event: the identifier's fetcher keeps `completionHandler`
  // until the session's events end.
  static void application(const std::shared_ptr<platform::Application>& application,
                          const std::string& handleEventsForBackgroundURLSession,
                          NFKSessionFetcherSystemCompletionHandler completionHandler);
  // Stores (nothing removes) the platform's callback for a session; a missing identifier is logged.
  static void setSystemCompletionHandler(NFKSessionFetcherSystemCompletionHandler handler,
                                         const std::optional<std::string>& forSessionIdentifier);
  static NFKSessionFetcherSystemCompletionHandler systemCompletionHandlerForSessionIdentifier(
      const std::optional<std::string>& sessionIdentifier);
  // Where the identifiers of running background fetches are persisted: the standard user defaults.
  static std::shared_ptr<platform::UserDefaults> fetcherUserDefaults();
  // Re-attaches, once per process, the background fetches of an earlier run. Registered as the
  // class's load function (platform::ClassRegistry), which the program's host runs at its start.
  static void load();

  // ---- Beginning and stopping
  void beginFetchWithCompletionHandler(NFKSessionFetcherCompletionHandler handler) override;
  // The completion calls `target`'s finishing operation with (fetcher, data, error); the callback
  // holds the target until it is released.
  template <class Target>
  void beginFetchWithDelegate(std::shared_ptr<Target> target,
                              void (Target::*didFinishSelector)(const std::shared_ptr<NFKSessionFetcher>&, NFKData,
                                                                std::optional<platform::Error>)) {
    beginFetchWithCompletionHandler(completionHandlerWithTarget(std::move(target), didFinishSelector));
  }
  // A completion that calls the target's operation; it does nothing without target or operation.
  template <class Target>
  NFKSessionFetcherCompletionHandler completionHandlerWithTarget(
      std::shared_ptr<Target> target,
      void (Target::*selector)(const std::shared_ptr<NFKSessionFetcher>&, NFKData, std::optional<platform::Error>)) {
    std::weak_ptr<NFKSessionFetcher> weak = weak_from_this();
    return [weak, target, selector](NFKData data, std::optional<platform::Error> error) {
      if (!target || !selector) return;
      ((*target).*selector)(weak.lock(), std::move(data), std::move(error));
    };
  }
  void stopFetching() override;
  // Waits until the fetch has ended and its callbacks ran (the main run loop turns meanwhile when
  // called on the main thread with main-queue callbacks); false when the timeout passed first.
  bool waitForCompletionWithTimeout(double timeoutInSeconds) override;

  // ---- Request and body
  std::optional<platform::UrlRequest> request() const;
  // Ignored while fetching.
  void setRequest(std::optional<platform::UrlRequest> request) override;
  // Sets (nothing removes) a header of the request; ignored while fetching.
  void setRequestValue(std::optional<std::string> value, std::string_view field);
  NFKData bodyData() const;
  void setBodyData(NFKData data) override;
  std::optional<platform::Url> bodyFileURL() const;
  void setBodyFileURL(std::optional<platform::Url> url);
  NFKSessionFetcherBodyStreamProvider bodyStreamProvider() const;
  void setBodyStreamProvider(NFKSessionFetcherBodyStreamProvider provider);
  // The body's size, or -1 when unknown.
  std::int64_t bodyLength() const;
  bool useUploadTask() const;
  void setUseUploadTask(bool value);
  NFKData downloadResumeData() const;
  void setDownloadResumeData(NFKData data);
  std::optional<platform::Url> destinationFileURL() const;
  void setDestinationFileURL(std::optional<platform::Url> url);
  // The most bytes of response body the fetch keeps in memory or writes to its destination file;
  // past it the transfer is cancelled, what was received is freed and the fetch fails with the URL
  // error -1103. Bodies handed to an accumulate block are not counted. Ignored while fetching.
  std::int64_t maximumDownloadSize() const;
  void setMaximumDownloadSize(std::int64_t bytes);

  // ---- Session
  std::optional<platform::UrlSessionConfiguration> configuration() const;
  void setConfiguration(std::optional<platform::UrlSessionConfiguration> configuration);
  NFKSessionFetcherConfigurationBlock configurationBlock() const;
  void setConfigurationBlock(NFKSessionFetcherConfigurationBlock block);
  std::shared_ptr<platform::UrlSession> session() const;
  void setSession(std::shared_ptr<platform::UrlSession> session);
  std::shared_ptr<platform::UrlSessionTask> sessionTask() const;
  std::optional<std::string> sessionIdentifier() const;
  bool wasCreatedFromBackgroundSession() const;
  std::optional<std::string> taskDescription() const;
  void setTaskDescription(std::optional<std::string> description);
  float taskPriority() const;
  void setTaskPriority(float priority);
  virtual bool useBackgroundSession() const;
  virtual void setUseBackgroundSession(bool value);
  bool isUsingBackgroundSession() const;
  bool canShareSession() const;
  virtual bool canFetchWithBackgroundSession() const { return true; }
  // Sets the identifier of a background session to run in, restoring the destination and body
  // file from its metadata; the fetch then uses a background session of its own.
  void setSessionIdentifier(std::string sessionIdentifier);
  // Stores the identifier only.
  void setSessionIdentifierInternal(std::optional<std::string> sessionIdentifier);
  // The JSON object carried in the identifier, or nothing.
  std::optional<platform::json::Object> sessionIdentifierMetadata() const;
  // The caller's metadata for a background session's identifier; when none was set, the
  // identifier's metadata without the fetcher's own keys (those beginning with "_").
  std::optional<platform::json::Object> sessionUserInfo() const;
  void setSessionUserInfo(std::optional<platform::json::Object> userInfo);
  // A new identifier: "com.zantor.NFKSessionFetcher_<UUID>", followed by "_<compact JSON>" when
  // the user info, `metadata` and the fetcher's destination and body file give any metadata.
  std::string createSessionIdentifierWithMetadata(const std::optional<platform::json::Object>& metadata);
  void addPersistedBackgroundSessionToDefaults();
  void removePersistedBackgroundSessionFromDefaults();
  // The class-wide entry for this fetcher's identifier.
  NFKSessionFetcherSystemCompletionHandler systemCompletionHandler() const;
  void setSystemCompletionHandler(NFKSessionFetcherSystemCompletionHandler handler);
  // Drops the identifier (and its map entry when it is this fetcher's).
  void forgetSessionIdentifierForFetcher();
  void forgetSessionIdentifierForFetcherWithoutSyncCheck();

  // ---- Security, cookies, authorisation
  std::optional<std::vector<std::string>> allowedInsecureSchemes() const;
  void setAllowedInsecureSchemes(std::optional<std::vector<std::string>> schemes) override;
  bool allowLocalhostRequest() const;
  void setAllowLocalhostRequest(bool value) override;
  bool allowInvalidServerCertificates() const;
  void setAllowInvalidServerCertificates(bool value);
  std::shared_ptr<platform::HttpCookieStorage> cookieStorage() const;
  void setCookieStorage(std::shared_ptr<platform::HttpCookieStorage> storage);
  // 0: the static jar at begin; 1: unchanged; 2: the platform's shared storage; 3: a jar of this
  // fetcher alone; other numbers act as 0.
  void setCookieStorageMethod(std::int64_t method);
  std::optional<platform::UrlCredential> credential() const;
  void setCredential(std::optional<platform::UrlCredential> credential);
  std::optional<platform::UrlCredential> proxyCredential() const;
  void setProxyCredential(std::optional<platform::UrlCredential> credential);
  std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer() const;
  // Ignored while fetching.
  void setAuthorizer(std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer) override;

  // ---- Service
  std::shared_ptr<NFKSessionFetcherServiceProtocol> service() const;
  void setService(std::shared_ptr<NFKSessionFetcherServiceProtocol> service);
  std::optional<std::string> serviceHost() const;
  void setServiceHost(std::optional<std::string> host);
  // The most negative value exempts the fetcher from the service's per-host delay.
  std::int64_t servicePriority() const;
  void setServicePriority(std::int64_t priority);

  // ---- Callbacks
  NFKSessionFetcherCompletionHandler completionHandler() const;
  virtual void setCompletionHandler(NFKSessionFetcherCompletionHandler handler);
  void setDidReceiveResponseBlock(NFKSessionFetcherDidReceiveResponseBlock block);
  void setChallengeBlock(NFKSessionFetcherChallengeBlock block);
  void setWillRedirectBlock(NFKSessionFetcherWillRedirectBlock block);
  NFKSessionFetcherSendProgressBlock sendProgressBlock() const;
  void setSendProgressBlock(NFKSessionFetcherSendProgressBlock block);
  void setReceivedProgressBlock(NFKSessionFetcherReceivedProgressBlock block);
  void setDownloadProgressBlock(NFKSessionFetcherDownloadProgressBlock block);
  void setAccumulateDataBlock(NFKSessionFetcherAccumulateDataBlock block);
  void setWillCacheURLResponseBlock(NFKSessionFetcherWillCacheURLResponseBlock block);
  void setResumeDataBlock(NFKSessionFetcherResumeDataBlock block);
  NFKSessionFetcherRetryBlock retryBlock() const;
  void setRetryBlock(NFKSessionFetcherRetryBlock block);
  NFKSessionFetcherTestBlock testBlock() const;
  void setTestBlock(NFKSessionFetcherTestBlock block);
  // Answers the fetch with the test block in place of the network.
  void simulateFetchForTestBlock();
  // Plays the caller's callbacks of a fetch answered with `response`, `responseData` and `error`
  // after sending `bodyData`, then finishes the fetch through the retry decision.
  void simulateDataCallbacksForTestBlockWithBodyData(NFKData bodyData,
                                                     std::shared_ptr<const platform::UrlResponse> response,
                                                     NFKData responseData, std::optional<platform::Error> error);
  // Progress reports over `length` bytes in steps of length / 3 + 1, on the callback queue unless
  // stopped; nothing for a length below 1.
  void simulateByteTransferReportWithDataLength(std::int64_t length, NFKSessionFetcherByteTransferReportBlock block);

  // ---- Retry (back-off from a random minimum, capped in count through the maximum and in time)
  bool isRetryEnabled() const;
  void setRetryEnabled(bool enabled) override;
  double minRetryInterval() const;
  // A value not above 0 draws a new random minimum in [1, 2).
  void setMinRetryInterval(double seconds) override;
  double maxRetryInterval() const;
  // A value not above 0 stores -1 (unset).
  void setMaxRetryInterval(double seconds) override;
  double retryFactor() const;
  void setRetryFactor(double factor);
  std::uint64_t retryCount() const override;
  double nextRetryInterval() const;
  std::shared_ptr<platform::Timer> retryTimer() const;

  // ---- State
  // When set, the fetch asks for no background running time; a fetch in a background session never does.
  bool skipBackgroundTask() const;
  void setSkipBackgroundTask(bool value);
  bool isFetching() const override;
  // The HTTP status; 0 without an HTTP response.
  std::int64_t statusCode() const override;
  std::optional<platform::HttpHeaderFields> responseHeaders() const override;
  std::shared_ptr<const platform::UrlResponse> response() const;
  std::int64_t downloadedLength() const;
  NFKData downloadedData() const override;
  void setDownloadedData(NFKData data);
  std::optional<platform::Date> initialBeginFetchDate() const;
  std::any userData() const;
  void setUserData(std::any data);
  std::optional<platform::InfoDictionary> properties() const;
  void setProperties(std::optional<platform::InfoDictionary> properties);
  // Setting nothing (an empty any) removes the key.
  void setProperty(std::any value, const std::string& key);
  std::any propertyForKey(const std::string& key) const;
  void addPropertiesFromDictionary(const platform::InfoDictionary& dictionary);
  std::optional<std::string> comment() const override;
  void setComment(std::optional<std::string> comment) override;
  // setCommentWithFormat: the text is formatted by the caller.
  void setCommentWithFormat(std::optional<std::string> text) { setComment(std::move(text)); }
  std::optional<std::string> log() const override;
  void setLog(std::optional<std::string> log);
  std::shared_ptr<platform::Executor> callbackQueue() const;
  // Nothing sets the main queue.
  void setCallbackQueue(std::shared_ptr<platform::Executor> queue);
  std::shared_ptr<platform::Executor> sessionDelegateQueue() const;
  // Ignored while fetching; nothing sets the main queue.
  void setSessionDelegateQueue(std::shared_ptr<platform::Executor> queue);
  const std::shared_ptr<platform::DispatchGroup>& callbackGroup() const { return callbackGroup_; }
  bool deferResponseBodyLogging() const;
  void setDeferResponseBodyLogging(bool value);
  bool hasLoggedError() const;
  std::optional<platform::Url> redirectedFromURL() const;
  // The application background task held from the start of an attempt until the fetcher stops (or
  // the task expires); kNFKInvalidBackgroundTaskIdentifier when none.
  std::uint64_t backgroundTaskIdentifier() const;

  // "NFKSessionFetcher 0x... (<URL>)".
  std::string description() const override;

  // ---- Fetch logging (developers' HTML and text log of every finished fetch; off by default)
  // Process-wide settings; each setter copies its value.
  static bool isLoggingEnabled();
  static void setLoggingEnabled(bool enabled);
  static bool isLoggingToFileEnabled();
  static void setLoggingToFileEnabled(bool enabled);
  // Root of all runs: "NFKHTTPDebugLogs" in the documents folder unless set; created when missing.
  static std::optional<std::filesystem::path> loggingDirectory();
  static void setLoggingDirectory(std::optional<std::filesystem::path> path);
  // This run's folder in the root; nothing when it cannot be made (logging is then off for the run).
  static std::optional<std::filesystem::path> logDirectoryForCurrentRun();
  static void setLogDirectoryForCurrentRun(std::optional<std::filesystem::path> path);
  static std::string loggingProcessName();
  static void setLoggingProcessName(std::optional<std::string> name);
  static std::string loggingDateStamp();
  static void setLoggingDateStamp(std::optional<std::string> stamp);
  static std::string processNameLogPrefix();
  static std::string symlinkNameSuffix();
  static std::string htmlFileName();
  static std::optional<std::string> snipSubstringOfString(const std::optional<std::string>& text,
                                                          std::string_view betweenStartString,
                                                          std::string_view endString);
  // One "  name: value\n" line per header; credentials and cookies are cut.
  static std::string headersStringForDictionary(const platform::HttpHeaderFields& headers);
  static void deleteLogDirectoriesOlderThanDate(platform::Date date);
  // Writes this fetch to the log (when logging is on); the record also goes to `log`.
  void logFetchWithError(const std::optional<platform::Error>& error);
  // With logging on, a stream whose bytes are collected into loggedStreamData as they are read.
  std::shared_ptr<platform::InputStream> loggedInputStreamForInputStream(std::shared_ptr<platform::InputStream> stream);
  NFKSessionFetcherBodyStreamProvider loggedStreamProviderForStreamProvider(NFKSessionFetcherBodyStreamProvider provider);
  // The read monitor's report of bytes read for the upload.
  void inputStream(NFKReadMonitorInputStream& stream, const std::uint8_t* readIntoBuffer, std::size_t length);
  std::optional<std::string> formattedStringFromData(const platform::Bytes* data, std::string_view contentType,
                                                     std::optional<platform::json::Value>* JSON = nullptr) const;
  std::optional<std::string> stringFromStreamData(const platform::Bytes* data, std::string_view contentType) const;
  // Texts that replace the logged bodies once.
  std::optional<std::string> logRequestBody() const;
  void setLogRequestBody(std::optional<std::string> text);
  std::optional<std::string> logResponseBody() const;
  void setLogResponseBody(std::optional<std::string> text);
  NFKData loggedStreamData() const;
  void appendLoggedStreamData(const std::uint8_t* bytes, std::size_t length);
  void clearLoggedStreamData();

  // ---- For the service, subclasses and the other parts of the fetcher
  virtual void beginFetchMayDelay(bool mayDelay, bool mayAuthorize);
  void failToBeginFetchWithError(std::optional<platform::Error> error);
  void authorizeRequest();
  void authorizer(const std::shared_ptr<NFKFetcherAuthorizationProtocol>& auth, platform::UrlRequest request,
                  std::optional<platform::Error> error);
  void finishWithError(std::optional<platform::Error> error, bool shouldRetry);
  virtual void stopFetchReleasingCallbacks(bool shouldReleaseCallbacks);
  void releaseCallbacks();
  void invokeOnCallbackQueue(std::shared_ptr<platform::Executor> callbackQueue, bool afterUserStopped,
                             std::function<void()> block);
  // invokeOnCallbackQueue for a block of any type: it is wrapped once, in the queued closure.
  template <class Block>
  void invokeOnCallbackQueueWith(const std::shared_ptr<platform::Executor>& callbackQueue, bool afterUserStopped,
                                 Block block);
  void invokeOnCallbackQueueAfterUserStopped(bool afterUserStopped, std::function<void()> block);
  void invokeOnCallbackUnsynchronizedQueueAfterUserStopped(bool afterUserStopped, std::function<void()> block);
  void invokeOnCallbackQueueUnlessStopped(std::function<void()> block);
  void invokeFetchCallbacksOnCallbackQueueWithData(NFKData data, std::optional<platform::Error> error);
  // Runs `handler` with the fetch's result and posts the completion notification.
  void runCompletionHandler(const NFKSessionFetcherCompletionHandler& handler, const NFKData& data,
                            const std::optional<platform::Error>& error);
  // The queued closure of pendingCompletion_, on the callback queue inside the callback group.
  void runPendingCompletion();
  // Whether the service stopped all its fetchers after a fetch that began at `began`.
  static bool stoppedByService(const std::shared_ptr<NFKSessionFetcherServiceProtocol>& service,
                               const std::optional<platform::Date>& began);
  void postNotificationOnMainThreadWithName(std::string_view name, platform::InfoDictionary userInfo,
                                            bool requireAsync);
  // True on the main thread when no observer of `name` is registered: a notification posted there
  // now reaches no one, so its user info need not be built.
  static bool isNotificationUnobservedOnMainThread(std::string_view name);
  void setStopNotificationNeeded(bool needed);
  void sendStopNotificationIfNeeded();
  bool userStoppedFetching() const;
  void setSessionTask(std::shared_ptr<platform::UrlSessionTask> task);
  void setResponse(std::shared_ptr<const platform::UrlResponse> response);
  std::shared_ptr<const platform::UrlResponse> responseUnsynchronized() const;
  virtual std::int64_t statusCodeUnsynchronized() const;
  std::optional<platform::HttpHeaderFields> responseHeadersUnsynchronized() const;
  bool isFetchingUnsynchronized() const;
  void updateMutableRequest(std::optional<platform::UrlRequest> request);
  void updateRequestValue(std::optional<std::string> value, std::string_view field);
  void setCanShareSession(bool value);
  void setUsingBackgroundSession(bool value);
  std::shared_ptr<platform::UrlSession> sessionNeedingInvalidation() const;
  void setSessionNeedingInvalidation(std::shared_ptr<platform::UrlSession> session);
  // Ends the background task the fetcher holds, when it holds one.
  void endBackgroundTask();
  // logFetchWithError when logging is on; returns at once otherwise.
  void logNowWithError(const std::optional<platform::Error>& error) {
    if (isLoggingEnabled()) logFetchWithError(error);
  }
  virtual bool shouldReleaseCallbacksUponCompletion() const { return true; }
  std::optional<platform::UrlRequest> mutableRequestForTesting() const { return request_; }

  // Retry decision and timer.
  void shouldRetryNowForStatus(std::int64_t status, std::optional<platform::Error> error, bool forceAssumeRetry,
                               NFKSessionFetcherRetryResponse response);
  static bool isRetryError(const platform::Error& error);
  bool hasRetryAfterInterval() const;
  double retryAfterInterval() const;
  double nextRetryIntervalUnsynchronized() const;
  bool isRetryEnabledUnsynchronized() const { return retryEnabled_; }
  void beginRetryTimer();
  void retryTimerFired();
  void destroyRetryTimer();
  void retryFetch();

  // Redirects and challenges.
  void respondToChallenge(const platform::UrlAuthenticationChallenge& challenge,
                          NFKSessionFetcherChallengeDispositionBlock completionHandler);

  // ---- URL session delegate operations
  void didReceiveResponse(const SessionPtr& session, const TaskPtr& task,
                          const std::shared_ptr<const platform::UrlResponse>& response,
                          std::function<void(platform::UrlSessionResponseDisposition)> completionHandler) override;
  void didReceiveData(const SessionPtr& session, const TaskPtr& task, const platform::Bytes& data) override;
  void didReceiveSharedData(const SessionPtr& session, const TaskPtr& task,
                            const std::shared_ptr<const platform::Bytes>& chunk) override;
  void willCacheResponse(const SessionPtr& session, const TaskPtr& task, const platform::CachedUrlResponse& proposed,
                         std::function<void(std::optional<platform::CachedUrlResponse>)> completionHandler) override;
  void didSendBodyData(const SessionPtr& session, const TaskPtr& task, std::int64_t bytesSent,
                       std::int64_t totalBytesSent, std::int64_t totalBytesExpectedToSend) override;
  void didCompleteWithError(const SessionPtr& session, const TaskPtr& task,
                            const std::optional<platform::Error>& error) override;
  void didBecomeInvalid(const SessionPtr& session, const std::optional<platform::Error>& error) override;
  void willPerformHttpRedirection(const SessionPtr& session, const TaskPtr& task,
                                  const std::shared_ptr<const platform::HttpUrlResponse>& redirectResponse,
                                  platform::UrlRequest newRequest,
                                  std::function<void(std::optional<platform::UrlRequest>)> completionHandler) override;
  void didReceiveChallenge(const SessionPtr& session, const TaskPtr& task,
                           const platform::UrlAuthenticationChallenge& challenge,
                           platform::ChallengeCompletion completionHandler) override;
  // True without a challenge block and without leave to accept invalid certificates: server trust
  // is then the platform's evaluation, as respondToChallenge would answer it.
  bool answersServerTrustByDefault(const SessionPtr& session, const TaskPtr& task) override;
  void needNewBodyStream(const SessionPtr& session, const TaskPtr& task,
                         std::function<void(std::shared_ptr<platform::InputStream>)> completionHandler) override;
  void didWriteData(const SessionPtr& session, const DownloadTaskPtr& task, std::int64_t bytesWritten,
                    std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) override;
  void didResumeAtOffset(const SessionPtr& session, const DownloadTaskPtr& task, std::int64_t fileOffset,
                         std::int64_t expectedTotalBytes) override;
  void didFinishDownloadingToURL(const SessionPtr& session, const DownloadTaskPtr& task,
                                 const std::filesystem::path& location) override;
  void didFinishEventsForBackgroundSession(const SessionPtr& session) override;

 protected:
  NFKSessionFetcher(std::optional<platform::UrlRequest> request,
                    std::optional<platform::UrlSessionConfiguration> configuration);

 private:
  // Records the task of a session event as the fetcher's task; false for a task of an attempt
  // that has ended (a cancelled task's late events), which the fetcher then ignores.
  bool recordTask(const TaskPtr& task);
  // A background task and the application it was begun on, where it is ended whatever the
  // substitute is by then (identifiers are the application's own).
  struct HeldBackgroundTask {
    std::uint64_t identifier = kNFKInvalidBackgroundTaskIdentifier;
    std::shared_ptr<platform::Application> application;
    // Ends the task when there is one; called without the fetcher's lock.
    void end() const;
  };
  // Begins the attempt's background task on fetcherUIApplication(); the caller holds the lock.
  void beginBackgroundTaskUnsynchronized();
  // finishWithError in two steps: what the end of the fetch decides under the lock (the caller
  // holds it and passes the status it read), then what it does after the lock.
  struct Finish {
    NFKData data;
    std::optional<platform::Error> error;
    std::optional<std::string> identifier;
    // Set when the completion was parked: the queue that runs it.
    std::shared_ptr<platform::Executor> parkedQueue;
    bool shouldRetry = false;
    bool handOn = false;
    bool stopNotificationOwed = false;
  };
  // Fills `finish`, a default one (in place: a Finish is large to move).
  void finishUnsynchronized(std::optional<platform::Error> error, bool shouldRetry, std::int64_t status,
                            Finish& finish);
  // What stopFetchReleasingCallbacks does under the lock, and what it leaves for after the lock.
  struct Stop {
    std::shared_ptr<NFKSessionFetcherServiceProtocol> service;
    std::optional<platform::UrlRequest> request;
    std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer;
    std::shared_ptr<platform::UrlSession> toInvalidate;
    // Taken from the fetcher: ended after the service was told.
    HeldBackgroundTask backgroundTask;
    bool shouldReleaseCallbacks = false;
    bool stopNotificationOwed = false;
    bool released = false;
  };
  void stopUnsynchronized(bool shouldReleaseCallbacks, bool systemHandlerWaits, Stop& stop);
  void completeStop(Stop& stop, const std::shared_ptr<NFKSessionFetcher>& self);
  // With `stop` (made in the finish's lock), the fetch is stopped with it instead of again.
  void completeFinish(Finish& finish, Stop* stop = nullptr);
  // The stop that a completion of a plain fetcher makes in its own lock, into `stop`; false when
  // the stop needs work outside the lock first, or a subclass adds to it. Called with the lock held.
  // A stop notification nobody observes is then dropped from `finish`.
  bool stopInFinishUnsynchronized(Finish& finish, Stop& stop);
  // beginFetchMayDelay; a given completion handler is stored first, in the same lock.
  void beginFetch(bool mayDelay, bool mayAuthorize, NFKSessionFetcherCompletionHandler* handler);
  // recordTask for a caller that holds the lock.
  bool recordTaskUnsynchronized(const TaskPtr& task);
  // Adds or removes `identifier` in the persisted list; nothing without an identifier.
  static void addPersistedBackgroundSession(const std::optional<std::string>& identifier);
  static void removePersistedBackgroundSession(const std::optional<std::string>& identifier);
  // Invalidates a retry timer taken from the fetcher and announces that the retry delay stopped.
  void invalidateRetryTimer(const std::shared_ptr<platform::Timer>& timer);
  // Drops the callbacks; the caller holds the lock.
  void releaseCallbacksUnsynchronized();
  // Enters `fetcher` in the session-identifier map under `identifier`.
  static void registerSessionIdentifier(const std::string& identifier, const std::shared_ptr<NFKSessionFetcher>& fetcher);
  // The metadata of `identifier`, storing its UUID part when the identifier has all its parts.
  std::optional<platform::json::Object> metadataOfIdentifierUnsynchronized(const std::string& identifier) const;
  // Restores the destination and body file from the identifier's metadata; the caller holds the lock.
  void restoreFromSessionIdentifierUnsynchronized();
  // Reads the body of a test-block fetch from its provider or file, then simulates the callbacks.
  void simulateWithResponse(std::shared_ptr<const platform::UrlResponse> response, NFKData data,
                            std::optional<platform::Error> error);
  bool isStoppedOrServiceStopped() const;
  // Empties the body for a new response and tells an accumulate block so unless the response is
  // cancelled; the caller holds the lock.
  void restartBodyUnsynchronized(platform::UrlSessionResponseDisposition disposition);
  // Adds a received chunk to the body: the first chunk becomes the body as it is, later ones go
  // into a buffer of the fetcher's own.
  void appendDownloadedDataUnsynchronized(const NFKData& chunk);
  // Whether `total` bytes of body pass maximumDownloadSize_; when they do, the first time, frees the
  // body, records the error the fetch ends with and returns the task to cancel (once the lock is
  // released). The caller holds the lock.
  bool exceedsDownloadLimitUnsynchronized(std::int64_t total, TaskPtr& taskToCancel);
  // The empty body every data task starts with, shared by all fetchers.
  static const NFKData& emptyDownloadedData();
  void enterCallbackGroup();
  void leaveCallbackGroup();
  static double randomMinRetryInterval();
  // The minimum retry interval, drawn at random on first use when none is set; the caller holds the lock.
  double minRetryIntervalUnsynchronized() const;

  mutable std::recursive_mutex lock_;
  std::optional<platform::UrlRequest> request_;
  NFKData bodyData_;
  std::int64_t bodyLength_ = -1;
  bool useUploadTask_ = false;
  std::shared_ptr<platform::UrlSession> session_;
  std::shared_ptr<platform::UrlSessionTask> sessionTask_;
  bool wasCreatedFromBackgroundSession_ = false;
  float taskPriority_ = -1.0f;
  bool useBackgroundSession_ = false;
  bool usingBackgroundSession_ = false;
  bool canShareSession_ = false;
  // Atomic: set once per fetch by most callers, so its accessors take no lock.
  std::atomic<bool> allowLocalhostRequest_{false};
  bool allowInvalidServerCertificates_ = false;
  std::shared_ptr<platform::HttpCookieStorage> cookieStorage_;
  std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer_;
  std::shared_ptr<NFKSessionFetcherServiceProtocol> service_;
  std::int64_t servicePriority_ = 0;

  NFKSessionFetcherCompletionHandler completionHandler_;
  // A completion queued on the callback queue and not yet run. Held here, with the reference that
  // keeps the fetcher alive until it has run, so that the queued closure is a bare pointer that
  // std::function stores without allocating; a second completion queued meanwhile carries its own.
  struct PendingCompletion {
    std::shared_ptr<NFKSessionFetcher> self;
    NFKSessionFetcherCompletionHandler handler;
    NFKData data;
    std::optional<platform::Error> error;
  };
  std::optional<PendingCompletion> pendingCompletion_;

  bool retryEnabled_ = false;
  std::optional<platform::Date> initialRequestDate_;

  bool skipBackgroundTask_ = false;
  HeldBackgroundTask backgroundTask_;
  std::optional<platform::Date> initialBeginFetchDate_;
  std::shared_ptr<const platform::UrlResponse> response_;
  std::int64_t downloadedLength_ = 0;
  std::int64_t maximumDownloadSize_ = kNFKSessionFetcherDefaultMaximumDownloadSize;
  // Set when the body passed maximumDownloadSize_: the fetch fails with it, whatever the task reports.
  std::optional<platform::Error> bodyLimitError_;
  // The body as callers see it. Either a chunk shared with the session (or the shared empty body),
  // never written to, or the fetcher's own buffer, which is then also in downloadedBuffer_.
  NFKData downloadedData_;
  std::shared_ptr<platform::Bytes> downloadedBuffer_;
  std::shared_ptr<platform::Executor> callbackQueue_;
  std::shared_ptr<platform::Executor> sessionDelegateQueue_;
  std::shared_ptr<platform::DispatchGroup> callbackGroup_;
  bool deferResponseBodyLogging_ = false;
  bool hasLoggedError_ = false;

  bool shouldInvalidateSession_ = false;
  std::shared_ptr<platform::UrlSession> sessionNeedingInvalidation_;
  bool stopNotificationNeeded_ = false;
  bool userStoppedFetching_ = false;
  bool hasStoppedFetching_ = false;
  bool isUsingTestBlock_ = false;
  // Set by make(): stopFetchReleasingCallbacks is this class's own, so a completion may stop the
  // fetch within its own lock.
  bool stopIsOwn_ = false;
  // A redirect took the request to another origin: it is not authorised again.
  bool redirectedToOtherOrigin_ = false;

  // State that a plain fetch never sets (background sessions, uploads, downloads to a file, retry,
  // optional callbacks, test blocks, credentials, caller's annotations): held apart so that the
  // fetcher stays small, made on the first write and read as its defaults until then. Guarded by lock_.
  struct Extras {
    std::optional<platform::Url> bodyFileURL;
    NFKSessionFetcherBodyStreamProvider bodyStreamProvider;
    NFKData downloadResumeData;
    std::optional<platform::Url> destinationFileURL;
    std::optional<platform::UrlSessionConfiguration> configuration;
    NFKSessionFetcherConfigurationBlock configurationBlock;
    std::optional<std::string> sessionIdentifier;
    std::optional<std::string> taskDescription;
    std::optional<std::vector<std::string>> allowedInsecureSchemes;
    std::optional<std::string> serviceHost;
    NFKSessionFetcherDidReceiveResponseBlock didReceiveResponseBlock;
    NFKSessionFetcherChallengeBlock challengeBlock;
    NFKSessionFetcherWillRedirectBlock willRedirectBlock;
    NFKSessionFetcherSendProgressBlock sendProgressBlock;
    NFKSessionFetcherReceivedProgressBlock receivedProgressBlock;
    NFKSessionFetcherDownloadProgressBlock downloadProgressBlock;
    NFKSessionFetcherAccumulateDataBlock accumulateDataBlock;
    NFKSessionFetcherWillCacheURLResponseBlock willCacheURLResponseBlock;
    NFKSessionFetcherResumeDataBlock resumeDataBlock;
    NFKSessionFetcherRetryBlock retryBlock;
    NFKSessionFetcherTestBlock testBlock;
    // 0 until drawn: most fetches never retry, so the random draw waits for the first use.
    double minRetryInterval = 0;
    double maxRetryInterval = -1.0;
    double retryFactor = 0;
    std::uint64_t retryCount = 0;
    double lastRetryInterval = 0;
    std::shared_ptr<platform::Timer> retryTimer;
    bool hasAttemptedAuthRefresh = false;
    std::any userData;
    std::optional<platform::InfoDictionary> properties;
    std::optional<std::string> comment = "(No fetcher comment set)";
    std::optional<std::string> log;
    std::optional<platform::Url> redirectedFromURL;
    std::optional<std::string> logRequestBody;
    std::optional<std::string> logResponseBody;
    std::shared_ptr<platform::Bytes> loggedStreamData;
    std::optional<platform::Error> downloadFinishedError;
    bool didCreateSessionIdentifier = false;
    std::optional<std::string> sessionIdentifierUUID;
    std::optional<platform::json::Object> sessionUserInfo;
    std::optional<platform::UrlCredential> credential;
    std::optional<platform::UrlCredential> proxyCredential;
  };
  mutable std::unique_ptr<Extras> extras_;
  // The extra state, or the defaults when none was made; the caller holds the lock. Inlined: a
  // begin reads it a dozen times.
  [[gnu::always_inline]] const Extras& extras() const {
    if (extras_) return *extras_;
    // Never destroyed: a fetcher may go on a thread still running while the program exits.
    static const Extras* const defaults = new Extras;
    return *defaults;
  }
  // The extra state, made when first needed; the caller holds the lock.
  Extras& mutableExtras() const;
};

// Enters the callback group and queues one closure that runs `block` (unless the fetch was stopped
// and `afterUserStopped` is false) and then leaves the group, also when the block throws.
template <class Block>
void NFKSessionFetcher::invokeOnCallbackQueueWith(const std::shared_ptr<platform::Executor>& callbackQueue,
                                                  bool afterUserStopped, Block block) {
  if (!callbackQueue) return;
  enterCallbackGroup();
  callbackQueue->async([self = shared_from_this(), afterUserStopped, block = std::move(block)] {
    struct Leave {
      NFKSessionFetcher& fetcher;
      ~Leave() { fetcher.leaveCallbackGroup(); }
    } leave{*self};
    if (!afterUserStopped && self->isStoppedOrServiceStopped()) return;
    block();
  });
}


// ---- User-Agent strings

// Blanks and commas become "_"; whitespace and the separators ()<>[]{}@;:\"/?= are deleted.
std::string NFKFetcherCleanedUserAgentString(const std::optional<std::string>& str);
// "<device model>/<system version> hw/<machine>", cleaned; made once per process.
std::string NFKFetcherSystemVersionString();
// The bundle's "NFKUserAgentID", else its identifier, else "proc_<process name>", cleaned, with
// "/<version>" when the bundle has one; nullptr means the main bundle. Cached per bundle identifier.
std::string NFKFetcherApplicationIdentifier(const std::shared_ptr<platform::Bundle>& bundle);
// "<application identifier> <system version string>".
std::string NFKFetcherStandardUserAgentString(const std::shared_ptr<platform::Bundle>& bundle);

// The request a fetcher sends for a redirect: `current` (method, body and headers) at the proposed
// URL with the current scheme kept (http may become https, never the reverse) and the proposed
// headers set. Across origins the credential and cookie headers are dropped and `crossOrigin` set:
// such a request is not authorised again.
platform::UrlRequest NFKFetcherRedirectedRequest(const platform::UrlRequest& current, const platform::UrlRequest& proposed,
                                                 bool& crossOrigin);

// True for "localhost" (any case), "::1" and "127.0.0.1".
bool IsLocalhost(const std::optional<std::string>& host);

// Reads `stream` to its end in reads of up to 512 bytes while it reports bytes available. Nothing
// when the stream then reports an error, which goes to `error` when given.
NFKData NFKDataFromInputStream(const std::shared_ptr<platform::InputStream>& stream,
                               std::optional<platform::Error>* error = nullptr);
