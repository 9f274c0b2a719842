// The fetcher service: makes session fetchers with its default settings, runs at most
// maxRunningFetchersPerHost of them against one host at a time (the others wait and start by
// priority, stable by arrival, as running ones stop), shares one URL session among them that is
// discarded after unusedSessionTimeout seconds without tasks, and stops them all at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "fetcher/NFKSessionFetcher.h"
#include "fetcher/NFKSessionFetcherServiceProtocol.h"
#include "fetcher/NFKSessionFetcherSessionDelegateDispatcher.h"

// Posted when the shared session becomes invalid; the object is the service and the user info
// holds the session (std::shared_ptr<platform::UrlSession>) under kNFKSessionFetcherServiceSessionKey.
inline constexpr const char* kNFKSessionFetcherServiceSessionBecameInvalidNotification =
    "kNFKSessionFetcherServiceSessionBecameInvalidNotification";
inline constexpr const char* kNFKSessionFetcherServiceSessionKey = "kNFKSessionFetcherServiceSessionKey";

// The class of fetcher a service makes: NFKSessionFetcher::make or a subclass's maker.
using NFKSessionFetcherClass = std::function<std::shared_ptr<NFKSessionFetcher>(
    std::optional<platform::UrlRequest> request, std::optional<platform::UrlSessionConfiguration> configuration)>;

class NFKSessionFetcherService : public NFKSessionFetcherServiceProtocol,
                                 public std::enable_shared_from_this<NFKSessionFetcherService> {
 public:
  using FetcherList = std::vector<std::shared_ptr<NFKSessionFetcher>>;
  using FetchersByHost = std::map<std::string, FetcherList>;

  // init: reuse on, a dispatcher with the 60-second discard interval, callbacks on the main queue.
  static std::shared_ptr<NFKSessionFetcherService> make();
  ~NFKSessionFetcherService() override;
  NFKSessionFetcherService(const NFKSessionFetcherService&) = delete;
  NFKSessionFetcherService& operator=(const NFKSessionFetcherService&) = delete;

  // ---- Making fetchers (unstarted, carrying the service's settings)
  std::shared_ptr<NFKSessionFetcher> fetcherWithRequest(const platform::UrlRequest& request,
                                                        const NFKSessionFetcherClass& fetcherClass);
  std::shared_ptr<NFKSessionFetcher> fetcherWithRequest(const platform::UrlRequest& request) override;
  std::shared_ptr<NFKSessionFetcher> fetcherWithURL(const platform::Url& url);
  // A fetcher without request when the text is not a URL.
  std::shared_ptr<NFKSessionFetcher> fetcherWithURLString(std::string_view urlString);

  // ---- The service's side of its fetchers
  bool fetcherShouldBeginFetching(const std::shared_ptr<NFKSessionFetcher>& fetcher) override;
  void fetcherDidCreateSession(const std::shared_ptr<NFKSessionFetcher>& fetcher) override;
  void fetcherDidBeginFetching(const std::shared_ptr<NFKSessionFetcher>& fetcher) override;
  void fetcherDidStop(const std::shared_ptr<NFKSessionFetcher>& fetcher) override;
  bool isDelayingFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher) override;
  std::shared_ptr<platform::UrlSession> session() override;
  // The shared session, or nothing when the asking fetcher is to make it. Never waits.
  std::shared_ptr<platform::UrlSession> sessionForFetcherCreation() override;
  std::shared_ptr<platform::UrlSessionDelegate> sessionDelegate() override;
  std::optional<platform::Date> stoppedAllFetchersDate() override;
  std::shared_ptr<platform::Executor> callbackQueue() override;
  // Nothing restores the main queue.
  void setCallbackQueue(std::shared_ptr<platform::Executor> queue) override;
  bool reuseSession() override;
  void setReuseSession(bool reuse) override;
  // Always nothing.
  std::shared_ptr<platform::Executor> delegateQueue() override { return nullptr; }

  // ---- Settings copied onto each new fetcher
  std::uint64_t maxRunningFetchersPerHost() const { return maxRunningFetchersPerHost_; }
  // 0 means no limit.
  void setMaxRunningFetchersPerHost(std::uint64_t count) { maxRunningFetchersPerHost_ = count; }
  std::optional<platform::UrlSessionConfiguration> configuration() const;
  void setConfiguration(std::optional<platform::UrlSessionConfiguration> configuration);
  NFKSessionFetcherConfigurationBlock configurationBlock() const;
  void setConfigurationBlock(NFKSessionFetcherConfigurationBlock block);
  std::shared_ptr<platform::HttpCookieStorage> cookieStorage() const;
  void setCookieStorage(std::shared_ptr<platform::HttpCookieStorage> storage);
  std::shared_ptr<platform::Executor> sessionDelegateQueue() const;
  // Nothing restores the main queue.
  void setSessionDelegateQueue(std::shared_ptr<platform::Executor> queue);
  NFKSessionFetcherChallengeBlock challengeBlock() const;
  void setChallengeBlock(NFKSessionFetcherChallengeBlock block);
  std::optional<platform::UrlCredential> credential() const;
  void setCredential(std::optional<platform::UrlCredential> credential);
  std::optional<platform::UrlCredential> proxyCredential() const;
  void setProxyCredential(std::optional<platform::UrlCredential> credential);
  std::optional<std::vector<std::string>> allowedInsecureSchemes() const;
  void setAllowedInsecureSchemes(std::optional<std::vector<std::string>> schemes);
  bool allowLocalhostRequest() const { return allowLocalhostRequest_; }
  void setAllowLocalhostRequest(bool value) { allowLocalhostRequest_ = value; }
  bool allowInvalidServerCertificates() const { return allowInvalidServerCertificates_; }
  void setAllowInvalidServerCertificates(bool value) { allowInvalidServerCertificates_ = value; }
  bool isRetryEnabled() const { return retryEnabled_; }
  void setRetryEnabled(bool value) { retryEnabled_ = value; }
  NFKSessionFetcherRetryBlock retryBlock() const;
  void setRetryBlock(NFKSessionFetcherRetryBlock block);
  // 0 (unset) leaves the fetcher's default.
  double maxRetryInterval() const { return maxRetryInterval_; }
  void setMaxRetryInterval(double seconds) { maxRetryInterval_ = seconds; }
  double minRetryInterval() const { return minRetryInterval_; }
  void setMinRetryInterval(double seconds) { minRetryInterval_ = seconds; }
  std::optional<platform::InfoDictionary> properties() const;
  void setProperties(std::optional<platform::InfoDictionary> properties);
  bool skipBackgroundTask() const { return skipBackgroundTask_; }
  void setSkipBackgroundTask(bool value) { skipBackgroundTask_ = value; }
  // Put into each new request that has no "User-Agent"; empty or nothing adds none.
  std::optional<std::string> userAgent() const;
  void setUserAgent(std::optional<std::string> userAgent);
  NFKSessionFetcherTestBlock testBlock() const;
  void setTestBlock(NFKSessionFetcherTestBlock block);
  std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer() const;
  // A different authoriser is detached from this service first; the new one is given this service
  // to make its own fetchers from, when it takes one.
  void setAuthorizer(std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer);
  double unusedSessionTimeout() const;
  // 0 or less: the shared session is never discarded for idleness. Takes effect at the next arming.
  void setUnusedSessionTimeout(double seconds);
  // Copied to each new fetcher only when 0 or greater; -1 by default.
  std::int64_t cookieStorageMethod() const;
  void setCookieStorageMethod(std::int64_t method);

  // ---- Control and inspection
  // Begins a fetcher without asking for admission again, authorising it.
  void startFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher);
  void stopFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher);
  // Records the date, empties both lists and stops the delayed fetchers, then the running ones.
  void stopAllFetchers();
  // Replaces the dispatcher, so that the next fetcher makes a fresh shared session.
  void resetSession();
  std::size_t numberOfFetchers();
  std::size_t numberOfRunningFetchers();
  std::size_t numberOfDelayedFetchers();
  // Running fetchers host by host, then delayed ones; nothing when there is none.
  std::optional<FetcherList> issuedFetchers();
  // The issued fetchers whose request URL equals `requestURL`; nothing when there is none or the
  // URL has no host.
  std::optional<FetcherList> issuedFetchersWithRequestURL(const platform::Url& requestURL);
  // Running fetchers in order of admission; delayed ones in order of arrival.
  FetchersByHost runningFetchersByHost();
  FetchersByHost delayedFetchersByHost();
  void setRunningFetchersByHost(const FetchersByHost& fetchers);
  void setDelayedFetchersByHost(const FetchersByHost& fetchers);
  static std::size_t numberOfNonBackgroundSessionFetchers(const FetcherList& fetchers);
  // The delegate of the fetcher's session when that is a dispatcher, not the fetcher itself.
  std::shared_ptr<NFKSessionFetcherSessionDelegateDispatcher> delegateDispatcherForFetcher(
      const std::shared_ptr<NFKSessionFetcher>& fetcher);
  void addRunningFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher, const std::string& forHost);
  void addDelayedFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher, const std::string& forHost);
  void abandonDispatcher();
  // Takes this service back from the authoriser when it holds it.
  void detachAuthorizer();
  // The current dispatcher, or nothing while sessions are not shared.
  std::shared_ptr<NFKSessionFetcherSessionDelegateDispatcher> delegateDispatcher();

  // ---- Testing support
  // A service whose fetchers never touch the network: each fetch is answered with `fakedData` and a
  // response of status 500 with `fakedError`, else 200, from a host that never resolves.
  static std::shared_ptr<NFKSessionFetcherService> mockFetcherServiceWithFakedData(
      NFKData fakedData, std::optional<platform::Error> fakedError);
  // Waits until every fetcher has finished and delivered its callbacks (turning the main run loop
  // on the main thread); false when the time ran out first.
  bool waitForCompletionOfAllFetchersWithTimeout(double timeoutInSeconds);

 private:
  NFKSessionFetcherService();

  // One host's fetchers. Running ones in order of admission; delayed ones keyed by
  // (priority when delayed, arrival), so that promotion takes the first key.
  struct DelayedKey {
    std::int64_t priority;
    std::uint64_t arrival;
    bool operator<(const DelayedKey& other) const {
      return priority != other.priority ? priority < other.priority : arrival < other.arrival;
    }
  };
  struct Entry {
    std::shared_ptr<NFKSessionFetcher> fetcher;
    bool background;
  };
  struct HostFetchers {
    std::list<Entry> running;
    std::unordered_map<const NFKSessionFetcher*, std::list<Entry>::iterator> runningIndex;
    std::size_t runningNonBackground = 0;
    std::map<DelayedKey, Entry> delayed;
    std::unordered_map<const NFKSessionFetcher*, DelayedKey> delayedIndex;
    bool empty() const { return running.empty() && delayed.empty(); }
  };

  // The host a fetcher is counted under: its request URL's, "localhost" for a file URL without one.
  static std::string hostForFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher);
  void addRunningLocked(HostFetchers& lists, std::shared_ptr<NFKSessionFetcher> fetcher, bool background);
  void addDelayedLocked(HostFetchers& lists, std::shared_ptr<NFKSessionFetcher> fetcher, bool background,
                        std::int64_t priority);
  void removeLocked(HostFetchers& lists, const NFKSessionFetcher* fetcher);
  // Starts promoted fetchers in order; a start that stops another fetcher at once queues that
  // one's promotions behind, instead of nesting.
  void startPromotedFetchers(FetcherList fetchers);

  mutable std::recursive_mutex lock_;
  std::map<std::string, HostFetchers> hosts_;
  std::uint64_t nextArrival_ = 0;
  std::shared_ptr<NFKSessionFetcherSessionDelegateDispatcher> dispatcher_;
  std::optional<FetcherList> stoppedFetchersToWaitFor_;
  std::optional<platform::Date> stoppedAllFetchersDate_;

  std::atomic<std::uint64_t> maxRunningFetchersPerHost_{10};
  std::atomic<bool> allowLocalhostRequest_{false};
  std::atomic<bool> allowInvalidServerCertificates_{false};
  std::atomic<bool> retryEnabled_{false};
  std::atomic<bool> skipBackgroundTask_{false};
  std::atomic<double> maxRetryInterval_{0};
  std::atomic<double> minRetryInterval_{0};
  std::optional<platform::UrlSessionConfiguration> configuration_;
  NFKSessionFetcherConfigurationBlock configurationBlock_;
  std::shared_ptr<platform::HttpCookieStorage> cookieStorage_;
  std::shared_ptr<platform::Executor> callbackQueue_;
  std::shared_ptr<platform::Executor> sessionDelegateQueue_;
  NFKSessionFetcherChallengeBlock challengeBlock_;
  std::optional<platform::UrlCredential> credential_, proxyCredential_;
  std::optional<std::vector<std::string>> allowedInsecureSchemes_;
  NFKSessionFetcherRetryBlock retryBlock_;
  std::optional<platform::InfoDictionary> properties_;
  std::optional<std::string> userAgent_;
  NFKSessionFetcherTestBlock testBlock_;
  std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer_;
  double unusedSessionTimeout_ = 60.0;
  std::int64_t cookieStorageMethod_ = -1;
};
