/*
 * Makes fetchers that carry copies of the service's default settings, and limits how many
 * non-background fetchers run against one host at a time. Admission in fetcherShouldBeginFetching
 * either records a fetcher as running or parks it in a delayed map ordered by priority, then
 * arrival. fetcherDidStop removes it and promotes waiting fetchers up to the limit, starting them
 * only after the lock is released. Session sharing goes through a delegate dispatcher that adopts
 * the first session a fetcher reports and registers tasks against it. Every list and most settings
 * are guarded by one recursive mutex, and methods that take it may call each other.
 */
#include "fetcher/NFKSessionFetcherService.h"

#include <algorithm>
#include <deque>

#include "platform/dispatch/dispatch_queue.h"

using platform::Url;
using platform::UrlRequest;
using platform::UrlSession;

// The mutex is recursive, so methods that nest under it (numberOfFetchers, setReuseSession calling
// abandonDispatcher) do not deadlock on the same thread.
#define NFK_SERVICE_LOCKED std::lock_guard lock(lock_)

// ---- Creation

NFKSessionFetcherService::NFKSessionFetcherService()
    : callbackQueue_(platform::DispatchQueue::main()),
      sessionDelegateQueue_(platform::DispatchQueue::main()),
      userAgent_(NFKFetcherStandardUserAgentString(nullptr)) {}

// The constructor is private, so the object is built with new and wrapped at once. Without shared
// ownership, shared_from_this in fetcherWithRequest and setAuthorizer would throw
// std::bad_weak_ptr.
std::shared_ptr<NFKSessionFetcherService> NFKSessionFetcherService::make() {
  auto service = std::shared_ptr<NFKSessionFetcherService>(new NFKSessionFetcherService());
  // The dispatcher is built here rather than in the constructor because it is handed the owning
  // pointer, which exists only after wrapping.
  service->dispatcher_ = NFKSessionFetcherSessionDelegateDispatcher::make(service, service->unusedSessionTimeout_);
  return service;
}

// The authoriser is detached by comparing raw addresses, which still works while the object is
// being destroyed and shared_from_this no longer can.
NFKSessionFetcherService::~NFKSessionFetcherService() {
  detachAuthorizer();
  abandonDispatcher();
}

// Lock-guarded settings are copied under a single hold of the lock, so one fetcher never mixes old
// and new values from a concurrent setter. The atomic flags and intervals are read directly.
std::shared_ptr<NFKSessionFetcher> NFKSessionFetcherService::fetcherWithRequest(const UrlRequest& request,
                                                                                const NFKSessionFetcherClass& fetcherClass) {
  std::optional<platform::UrlSessionConfiguration> configuration;
  std::shared_ptr<platform::Executor> callbackQueue, sessionDelegateQueue;
  NFKSessionFetcherChallengeBlock challengeBlock;
  std::optional<platform::UrlCredential> credential, proxyCredential;
  std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer;
  std::shared_ptr<platform::HttpCookieStorage> cookieStorage;
  std::optional<std::vector<std::string>> allowedInsecureSchemes;
  NFKSessionFetcherConfigurationBlock configurationBlock;
  NFKSessionFetcherRetryBlock retryBlock;
  std::optional<platform::InfoDictionary> properties;
  std::optional<std::string> userAgent;
  NFKSessionFetcherTestBlock testBlock;
  std::int64_t cookieStorageMethod;
  {
    NFK_SERVICE_LOCKED;
    configuration = configuration_;
    callbackQueue = callbackQueue_;
    sessionDelegateQueue = sessionDelegateQueue_;
    challengeBlock = challengeBlock_;
    credential = credential_;
    proxyCredential = proxyCredential_;
    authorizer = authorizer_;
    cookieStorage = cookieStorage_;
    allowedInsecureSchemes = allowedInsecureSchemes_;
    configurationBlock = configurationBlock_;
    retryBlock = retryBlock_;
    properties = properties_;
    userAgent = userAgent_;
    testBlock = testBlock_;
    cookieStorageMethod = cookieStorageMethod_;
  }
  // An empty fetcherClass falls back to the standard maker; a maker that returns null yields null
  // with no settings applied.
  auto fetcher = (fetcherClass ? fetcherClass : NFKSessionFetcherClass(&NFKSessionFetcher::make))(request, configuration);
  if (!fetcher) return nullptr;
  fetcher->setCallbackQueue(callbackQueue);
  fetcher->setSessionDelegateQueue(sessionDelegateQueue);
  fetcher->setChallengeBlock(challengeBlock);
  fetcher->setCredential(credential);
  fetcher->setProxyCredential(proxyCredential);
  fetcher->setAuthorizer(authorizer);
  fetcher->setCookieStorage(cookieStorage);
  fetcher->setAllowedInsecureSchemes(allowedInsecureSchemes);
  fetcher->setAllowLocalhostRequest(allowLocalhostRequest_);
  fetcher->setAllowInvalidServerCertificates(allowInvalidServerCertificates_);
  fetcher->setConfigurationBlock(configurationBlock);
  fetcher->setRetryEnabled(retryEnabled_);
  fetcher->setRetryBlock(retryBlock);
  fetcher->setMaxRetryInterval(maxRetryInterval_);
  fetcher->setMinRetryInterval(minRetryInterval_);
  fetcher->setProperties(properties);
  // Requires the service to be owned through a shared_ptr, as make() ensures.
  fetcher->setService(shared_from_this());
  // The default of -1 leaves the fetcher's own cookie method in place; only 0 or greater overrides
  // it.
  if (cookieStorageMethod >= 0) fetcher->setCookieStorageMethod(cookieStorageMethod);
  fetcher->setSkipBackgroundTask(skipBackgroundTask_);
  // A User-Agent already on the request wins. With userAgent "App/1" and no header the fetcher
  // gets "App/1"; with an empty string or none, nothing is added.
  if (userAgent && !userAgent->empty() && !request.valueForHttpHeaderField("User-Agent"))
    fetcher->setRequestValue(*userAgent, "User-Agent");
  fetcher->setTestBlock(testBlock);
  return fetcher;
}

std::shared_ptr<NFKSessionFetcher> NFKSessionFetcherService::fetcherWithRequest(const UrlRequest& request) {
  return fetcherWithRequest(request, &NFKSessionFetcher::make);
}

std::shared_ptr<NFKSessionFetcher> NFKSessionFetcherService::fetcherWithURL(const Url& url) {
  return fetcherWithRequest(UrlRequest(url));
}

std::shared_ptr<NFKSessionFetcher> NFKSessionFetcherService::fetcherWithURLString(std::string_view urlString) {
  // A string that does not parse falls through to a request without URL.
  if (auto url = Url::parse(urlString)) return fetcherWithURL(*url);
  // Carries the service's settings all the same; it fails to begin for want of a URL.
  return fetcherWithRequest(UrlRequest());
}

// ---- Per-host lists

std::string NFKSessionFetcherService::hostForFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher) {
  // An empty result means "not limited" to fetcherShouldBeginFetching. It arises when there is no
  // request, no URL, or no host on a non-file URL.
  auto request = fetcher->request();
  if (!request || !request->url()) return {};
  std::string host = request->url()->host().value_or("");
  // Host-less file URLs are all counted under one "localhost" entry, so they share a single limit.
  if (host.empty() && request->url()->isFileUrl()) host = "localhost";
  return host;
}

// The caller must hold lock_. A duplicate add is ignored so runningNonBackground is never
// incremented twice. runningIndex keeps list iterators, which stay valid when other elements are
// erased, so removal needs no search.
void NFKSessionFetcherService::addRunningLocked(HostFetchers& lists, std::shared_ptr<NFKSessionFetcher> fetcher,
                                                bool background) {
  const NFKSessionFetcher* key = fetcher.get();
  if (lists.runningIndex.contains(key)) return;
  lists.running.push_back(Entry{std::move(fetcher), background});
  lists.runningIndex[key] = std::prev(lists.running.end());
  if (!background) ++lists.runningNonBackground;
}

// nextArrival_ is one counter shared by all hosts and only grows, so equal priorities keep
// insertion order. The priority is captured now, and a later change to the fetcher's
// servicePriority does not re-sort it.
void NFKSessionFetcherService::addDelayedLocked(HostFetchers& lists, std::shared_ptr<NFKSessionFetcher> fetcher,
                                                bool background, std::int64_t priority) {
  const NFKSessionFetcher* key = fetcher.get();
  if (lists.delayedIndex.contains(key)) return;  // begun again while waiting: it keeps its place
  DelayedKey order{priority, nextArrival_++};
  lists.delayed.emplace(order, Entry{std::move(fetcher), background});
  lists.delayedIndex[key] = order;
}

// The caller must hold lock_. It removes the fetcher from whichever lists hold it; a fetcher in
// neither is a no-op.
void NFKSessionFetcherService::removeLocked(HostFetchers& lists, const NFKSessionFetcher* fetcher) {
  if (auto it = lists.runningIndex.find(fetcher); it != lists.runningIndex.end()) {
    // Decrements only for non-background entries, mirroring addRunningLocked, so the counter
    // matches what the admission test compares.
    if (!it->second->background) --lists.runningNonBackground;
    lists.running.erase(it->second);
    lists.runningIndex.erase(it);
  }
  if (auto it = lists.delayedIndex.find(fetcher); it != lists.delayedIndex.end()) {
    lists.delayed.erase(it->second);
    lists.delayedIndex.erase(it);
  }
}

void NFKSessionFetcherService::addRunningFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher,
                                                 const std::string& forHost) {
  // Read before locking, following the rule noted in fetcherShouldBeginFetching. operator[]
  // creates the host's entry when it is absent.
  bool background = fetcher->isUsingBackgroundSession();
  NFK_SERVICE_LOCKED;
  addRunningLocked(hosts_[forHost], fetcher, background);
}

void NFKSessionFetcherService::addDelayedFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher,
                                                 const std::string& forHost) {
  bool background = fetcher->isUsingBackgroundSession();
  std::int64_t priority = fetcher->servicePriority();
  NFK_SERVICE_LOCKED;
  addDelayedLocked(hosts_[forHost], fetcher, background, priority);
}

// ---- Admission, stop and promotion

bool NFKSessionFetcherService::fetcherShouldBeginFetching(const std::shared_ptr<NFKSessionFetcher>& fetcher) {
  std::string host = hostForFetcher(fetcher);
  if (host.empty()) return true;  // a data URL, say: never limited
  // Read before the service's lock: a fetcher's lock is never taken under it needlessly.
  bool background = fetcher->isUsingBackgroundSession();
  std::int64_t priority = fetcher->servicePriority();
  bool admitted;
  {
    NFK_SERVICE_LOCKED;
    HostFetchers& lists = hosts_[host];
    // A fetcher already running is admitted again without being counted twice or having its host
    // reset.
    if (lists.runningIndex.contains(fetcher.get())) return true;
    std::uint64_t limit = maxRunningFetchersPerHost_;
    // Background fetchers always pass. With limit 10, 9 running non-background fetchers admit one
    // more (10 > 9), while 10 send it to the delayed map. A limit of 0 admits everything.
    admitted = background || limit == 0 || limit > lists.runningNonBackground;
    if (admitted) {
      // A fetcher that was waiting and is now admitted leaves the delayed map first, so it never
      // sits in both.
      if (auto it = lists.delayedIndex.find(fetcher.get()); it != lists.delayedIndex.end()) {
        lists.delayed.erase(it->second);
        lists.delayedIndex.erase(it);
      }
      addRunningLocked(lists, fetcher, background);
    } else {
      addDelayedLocked(lists, fetcher, background, priority);
    }
  }
  // Set for delayed fetchers too, so fetcherDidStop can later find the host whose lists hold them.
  fetcher->setServiceHost(host);
  return admitted;
}

void NFKSessionFetcherService::fetcherDidStop(const std::shared_ptr<NFKSessionFetcher>& fetcher) {
  auto host = fetcher->serviceHost();
  // No service host means the fetcher was never counted, for example because it has an empty host,
  // so there is nothing to undo.
  if (!host) return;
  if (auto dispatcher = delegateDispatcherForFetcher(fetcher)) dispatcher->removeFetcher(fetcher);
  FetcherList promoted;
  {
    NFK_SERVICE_LOCKED;
    // While a stopped-fetcher list is present, every stop is appended to it.
    if (stoppedFetchersToWaitFor_) stoppedFetchersToWaitFor_->push_back(fetcher);
    auto hostIt = hosts_.find(*host);
    if (hostIt != hosts_.end()) {
      HostFetchers& lists = hostIt->second;
      removeLocked(lists, fetcher.get());
      std::uint64_t limit = maxRunningFetchersPerHost_;
      // Lowest priority first, equal priorities in order of arrival (the map's order).
      while (!lists.delayed.empty() && (limit == 0 || lists.runningNonBackground < limit)) {
        // Example: limit 2, one non-background fetcher still running, three waiting: one is
        // promoted and the loop ends at 2. A promoted background entry leaves the count unchanged,
        // so the loop keeps going.
        auto first = lists.delayed.begin();
        Entry entry = std::move(first->second);
        lists.delayedIndex.erase(entry.fetcher.get());
        lists.delayed.erase(first);
        promoted.push_back(entry.fetcher);
        addRunningLocked(lists, std::move(entry.fetcher), entry.background);
      }
      // Hosts with no fetchers left are dropped, so hosts_ holds only hosts that are in use.
      if (lists.empty()) hosts_.erase(hostIt);
    }
  }
  // Promoted fetchers start outside the lock; starting calls back into the fetchers and may
  // re-enter this service.
  startPromotedFetchers(std::move(promoted));
  fetcher->setServiceHost(std::nullopt);
}

namespace {
// The promotions waiting to start on this thread while an outer promotion loop runs.
thread_local std::deque<std::shared_ptr<NFKSessionFetcher>>* pendingPromotions = nullptr;
}  // namespace

void NFKSessionFetcherService::startPromotedFetchers(FetcherList fetchers) {
  if (fetchers.empty()) return;
  // A nested call on the same thread (a start that stops another fetcher at once) appends to the
  // outer loop's queue, so stack depth stays flat however long the chain.
  if (pendingPromotions) {
    for (auto& fetcher : fetchers) pendingPromotions->push_back(std::move(fetcher));
    return;
  }
  std::deque<std::shared_ptr<NFKSessionFetcher>> queue(fetchers.begin(), fetchers.end());
  // The thread-local pointer refers to this stack queue only while the loop runs. Reset clears it
  // on every exit, including an exception from beginFetchMayDelay.
  pendingPromotions = &queue;
  struct Reset {
    ~Reset() { pendingPromotions = nullptr; }
  } reset;
  while (!queue.empty()) {
    auto fetcher = std::move(queue.front());
    queue.pop_front();
    // Begun without asking for admission again; its service may be another one's.
    fetcher->beginFetchMayDelay(false, true);
  }
}

// True only when the fetcher sits in the delayed map under its URL's host; a missing request, URL
// or host gives false.
bool NFKSessionFetcherService::isDelayingFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher) {
  auto request = fetcher->request();
  if (!request || !request->url()) return false;
  auto host = request->url()->host();
  if (!host || host->empty()) return false;
  NFK_SERVICE_LOCKED;
  auto it = hosts_.find(*host);
  return it != hosts_.end() && it->second.delayedIndex.contains(fetcher.get());
}

// Same call the promotion loop uses, so it skips the per-host limit.
void NFKSessionFetcherService::startFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher) {
  fetcher->beginFetchMayDelay(false, true);
}

void NFKSessionFetcherService::stopFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher) { fetcher->stopFetching(); }

void NFKSessionFetcherService::stopAllFetchers() {
  FetcherList delayed, running;
  {
    NFK_SERVICE_LOCKED;
    // Recorded under the same lock that empties the lists, so a reader that sees the date also
    // sees the lists cleared.
    stoppedAllFetchersDate_ = platform::Date::now();
    for (auto& [host, lists] : hosts_) {
      for (auto& [key, entry] : lists.delayed) delayed.push_back(entry.fetcher);
      for (auto& entry : lists.running) running.push_back(entry.fetcher);
    }
    hosts_.clear();
  }
  // The lists are empty already, so these stops promote nothing.
  for (auto& fetcher : delayed) stopFetcher(fetcher);
  // The fetchers are collected under the lock but stopped after it is released, keeping to the
  // rule that a fetcher's own lock is not taken under the service's.
  for (auto& fetcher : running) stopFetcher(fetcher);
}

std::optional<platform::Date> NFKSessionFetcherService::stoppedAllFetchersDate() {
  NFK_SERVICE_LOCKED;
  return stoppedAllFetchersDate_;
}

// ---- Counts and lists

std::size_t NFKSessionFetcherService::numberOfRunningFetchers() {
  // Counts background fetchers too, unlike runningNonBackground, which only the admission test
  // uses.
  NFK_SERVICE_LOCKED;
  std::size_t count = 0;
  for (const auto& [host, lists] : hosts_) count += lists.running.size();
  return count;
}

std::size_t NFKSessionFetcherService::numberOfDelayedFetchers() {
  NFK_SERVICE_LOCKED;
  std::size_t count = 0;
  for (const auto& [host, lists] : hosts_) count += lists.delayed.size();
  return count;
}

std::size_t NFKSessionFetcherService::numberOfFetchers() {
  NFK_SERVICE_LOCKED;
  // Holding the lock across both calls (allowed by the recursive mutex) makes the sum one
  // consistent snapshot.
  return numberOfRunningFetchers() + numberOfDelayedFetchers();
}

// Hosts with no running fetchers are left out; each list keeps order of admission.
NFKSessionFetcherService::FetchersByHost NFKSessionFetcherService::runningFetchersByHost() {
  NFK_SERVICE_LOCKED;
  FetchersByHost result;
  for (const auto& [host, lists] : hosts_) {
    if (lists.running.empty()) continue;
    auto& list = result[host];
    for (const auto& entry : lists.running) list.push_back(entry.fetcher);
  }
  return result;
}

NFKSessionFetcherService::FetchersByHost NFKSessionFetcherService::delayedFetchersByHost() {
  NFK_SERVICE_LOCKED;
  FetchersByHost result;
  for (const auto& [host, lists] : hosts_) {
    if (lists.delayed.empty()) continue;
    // The map's order puts priority first. Re-sorting by arrival alone means priority 5 with
    // arrival 0 comes before priority -1 with arrival 1.
    std::vector<std::pair<std::uint64_t, std::shared_ptr<NFKSessionFetcher>>> byArrival;
    for (const auto& [key, entry] : lists.delayed) byArrival.emplace_back(key.arrival, entry.fetcher);
    std::sort(byArrival.begin(), byArrival.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    auto& list = result[host];
    for (auto& [arrival, fetcher] : byArrival) list.push_back(std::move(fetcher));
  }
  return result;
}

// Clears the running lists of every host, even hosts absent from `fetchers`, and leaves delayed
// entries as they are. Background status is read again from each fetcher while it is re-added.
void NFKSessionFetcherService::setRunningFetchersByHost(const FetchersByHost& fetchers) {
  NFK_SERVICE_LOCKED;
  for (auto it = hosts_.begin(); it != hosts_.end();) {
    auto& lists = it->second;
    lists.running.clear();
    lists.runningIndex.clear();
    lists.runningNonBackground = 0;
    it = lists.empty() ? hosts_.erase(it) : std::next(it);
  }
  for (const auto& [host, list] : fetchers)
    for (const auto& fetcher : list) addRunningLocked(hosts_[host], fetcher, fetcher->isUsingBackgroundSession());
}

// Delayed entries are replaced everywhere. Re-adding assigns fresh arrival numbers in the given
// order, and priorities are read again from the fetchers.
void NFKSessionFetcherService::setDelayedFetchersByHost(const FetchersByHost& fetchers) {
  NFK_SERVICE_LOCKED;
  for (auto it = hosts_.begin(); it != hosts_.end();) {
    auto& lists = it->second;
    lists.delayed.clear();
    lists.delayedIndex.clear();
    it = lists.empty() ? hosts_.erase(it) : std::next(it);
  }
  for (const auto& [host, list] : fetchers)
    for (const auto& fetcher : list)
      addDelayedLocked(hosts_[host], fetcher, fetcher->isUsingBackgroundSession(), fetcher->servicePriority());
}

// Running fetchers come first, then each host's delayed ones in arrival order; an empty result
// becomes nullopt rather than an empty list.
std::optional<NFKSessionFetcherService::FetcherList> NFKSessionFetcherService::issuedFetchers() {
  FetcherList all;
  {
    NFK_SERVICE_LOCKED;
    for (const auto& [host, lists] : hosts_)
      for (const auto& entry : lists.running) all.push_back(entry.fetcher);
  }
  for (auto& [host, list] : delayedFetchersByHost())
    for (auto& fetcher : list) all.push_back(std::move(fetcher));
  if (all.empty()) return std::nullopt;
  return all;
}

std::optional<NFKSessionFetcherService::FetcherList> NFKSessionFetcherService::issuedFetchersWithRequestURL(
    const Url& requestURL) {
  auto host = requestURL.host();
  // A URL without host returns at once without scanning. Matches otherwise require whole-URL
  // equality, not just the same host.
  if (!host || host->empty()) return std::nullopt;
  auto issued = issuedFetchers();
  if (!issued) return std::nullopt;
  FetcherList matches;
  for (const auto& fetcher : *issued) {
    auto request = fetcher->request();
    if (request && request->url() && *request->url() == requestURL) matches.push_back(fetcher);
  }
  if (matches.empty()) return std::nullopt;
  return matches;
}

std::size_t NFKSessionFetcherService::numberOfNonBackgroundSessionFetchers(const FetcherList& fetchers) {
  return static_cast<std::size_t>(std::count_if(fetchers.begin(), fetchers.end(), [](const auto& fetcher) {
    return !fetcher->isUsingBackgroundSession();
  }));
}

// ---- The shared session

std::shared_ptr<NFKSessionFetcherSessionDelegateDispatcher> NFKSessionFetcherService::delegateDispatcher() {
  NFK_SERVICE_LOCKED;
  return dispatcher_;
}

std::shared_ptr<NFKSessionFetcherSessionDelegateDispatcher> NFKSessionFetcherService::delegateDispatcherForFetcher(
    const std::shared_ptr<NFKSessionFetcher>& fetcher) {
  // Reads only the fetcher's state, so no service lock is taken. dynamic_pointer_cast gives null
  // when the session's delegate is not a dispatcher.
  auto session = fetcher->session();
  if (!session) return nullptr;
  return std::dynamic_pointer_cast<NFKSessionFetcherSessionDelegateDispatcher>(session->delegate());
}

std::shared_ptr<UrlSession> NFKSessionFetcherService::sessionForFetcherCreation() {
  NFK_SERVICE_LOCKED;
  // Null while sessions are not shared; the fetcher then makes and keeps its own session.
  if (!dispatcher_) return nullptr;
  dispatcher_->startSessionUsage();
  // Nothing: the asking fetcher makes the session. A second fetcher asking meanwhile makes one too
  // and is moved into the first one's session when it reports it; no one ever waits here.
  return dispatcher_->session();
}

void NFKSessionFetcherService::fetcherDidCreateSession(const std::shared_ptr<NFKSessionFetcher>& fetcher) {
  // Fetchers that cannot share keep their own session untouched.
  if (!fetcher->canShareSession()) return;
  auto session = fetcher->session();
  auto dispatcher = delegateDispatcherForFetcher(fetcher);
  if (!session || !dispatcher) return;
  std::shared_ptr<UrlSession> shared;
  {
    NFK_SERVICE_LOCKED;
    // adoptSession returns the session to use. When it differs from the fetcher's own, another
    // session was adopted first, so this fetcher moves to that one and its own is invalidated.
    shared = dispatcher->adoptSession(session);
  }
  if (shared != session) {
    fetcher->setSession(shared);
    session->finishTasksAndInvalidate();  // never used
  }
}

void NFKSessionFetcherService::fetcherDidBeginFetching(const std::shared_ptr<NFKSessionFetcher>& fetcher) {
  auto dispatcher = delegateDispatcherForFetcher(fetcher);
  if (!dispatcher) return;
  auto session = fetcher->session();
  auto task = fetcher->sessionTask();
  // The task is registered only when the fetcher runs on the dispatcher's current session; a
  // fetcher on a session from before resetSession is not mapped.
  if (task && session && dispatcher->session() == session) dispatcher->setFetcher(fetcher, task);
}

std::shared_ptr<UrlSession> NFKSessionFetcherService::session() {
  NFK_SERVICE_LOCKED;
  return dispatcher_ ? dispatcher_->session() : nullptr;
}

std::shared_ptr<platform::UrlSessionDelegate> NFKSessionFetcherService::sessionDelegate() {
  NFK_SERVICE_LOCKED;
  return dispatcher_;
}

bool NFKSessionFetcherService::reuseSession() {
  NFK_SERVICE_LOCKED;
  // Reuse is defined by having a dispatcher; there is no separate flag.
  return dispatcher_ != nullptr;
}

void NFKSessionFetcherService::setReuseSession(bool reuse) {
  NFK_SERVICE_LOCKED;
  // No-op when the state already matches. Turning reuse on builds a dispatcher with the current
  // timeout, and turning it off abandons the existing one.
  if (reuse == (dispatcher_ != nullptr)) return;
  abandonDispatcher();
  if (reuse) dispatcher_ = NFKSessionFetcherSessionDelegateDispatcher::make(weak_from_this(), unusedSessionTimeout_);
}

void NFKSessionFetcherService::resetSession() {
  NFK_SERVICE_LOCKED;
  // With reuse off there is nothing to reset, and reuse stays off.
  if (!dispatcher_) return;
  abandonDispatcher();
  dispatcher_ = NFKSessionFetcherSessionDelegateDispatcher::make(weak_from_this(), unusedSessionTimeout_);
}

// Called from setReuseSession and resetSession while they already hold lock_, which the recursive
// mutex allows.
void NFKSessionFetcherService::abandonDispatcher() {
  NFK_SERVICE_LOCKED;
  if (!dispatcher_) return;
  dispatcher_->abandon();
  dispatcher_.reset();
}

double NFKSessionFetcherService::unusedSessionTimeout() const {
  NFK_SERVICE_LOCKED;
  return unusedSessionTimeout_;
}

void NFKSessionFetcherService::setUnusedSessionTimeout(double seconds) {
  NFK_SERVICE_LOCKED;
  unusedSessionTimeout_ = seconds;
  // The live dispatcher is updated too; a later dispatcher gets the value when it is built.
  if (dispatcher_) dispatcher_->setDiscardInterval(seconds);
}

// ---- Authoriser

std::shared_ptr<NFKFetcherAuthorizationProtocol> NFKSessionFetcherService::authorizer() const {
  NFK_SERVICE_LOCKED;
  return authorizer_;
}

namespace {
// Takes `service` back from `authorizer` when the authoriser holds it; the authoriser is called
// without the service's lock.
void detachAuthorizerFromService(const std::shared_ptr<NFKFetcherAuthorizationProtocol>& authorizer,
                                 const NFKSessionFetcherServiceProtocol* service) {
  // Runs without the service's lock. The comparison is by raw address, so it works from the
  // destructor and leaves an authoriser that holds another service untouched.
  if (!authorizer) return;
  auto held = authorizer->fetcherService();
  if (held && *held && held->get() == service) authorizer->setFetcherService(nullptr);
}
}  // namespace

void NFKSessionFetcherService::setAuthorizer(std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer) {
  std::shared_ptr<NFKFetcherAuthorizationProtocol> previous;
  {
    NFK_SERVICE_LOCKED;
    // previous stays empty when the same authoriser is set again, so it is not detached before
    // being handed this service once more.
    if (authorizer != authorizer_) previous = authorizer_;
    authorizer_ = authorizer;
  }
  // The authoriser is called after the lock is released.
  detachAuthorizerFromService(previous, this);
  if (authorizer) authorizer->setFetcherService(shared_from_this());
}

// Only tells the authoriser to let go; authorizer_ itself is kept.
void NFKSessionFetcherService::detachAuthorizer() {
  std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer;
  {
    NFK_SERVICE_LOCKED;
    authorizer = authorizer_;
  }
  detachAuthorizerFromService(authorizer, this);
}

// ---- Settings

std::optional<platform::UrlSessionConfiguration> NFKSessionFetcherService::configuration() const {
  NFK_SERVICE_LOCKED;
  return configuration_;
}
void NFKSessionFetcherService::setConfiguration(std::optional<platform::UrlSessionConfiguration> configuration) {
  NFK_SERVICE_LOCKED;
  configuration_ = std::move(configuration);
}
NFKSessionFetcherConfigurationBlock NFKSessionFetcherService::configurationBlock() const {
  NFK_SERVICE_LOCKED;
  return configurationBlock_;
}
void NFKSessionFetcherService::setConfigurationBlock(NFKSessionFetcherConfigurationBlock block) {
  NFK_SERVICE_LOCKED;
  configurationBlock_ = std::move(block);
}
std::shared_ptr<platform::HttpCookieStorage> NFKSessionFetcherService::cookieStorage() const {
  NFK_SERVICE_LOCKED;
  return cookieStorage_;
}
void NFKSessionFetcherService::setCookieStorage(std::shared_ptr<platform::HttpCookieStorage> storage) {
  NFK_SERVICE_LOCKED;
  cookieStorage_ = std::move(storage);
}
std::shared_ptr<platform::Executor> NFKSessionFetcherService::callbackQueue() {
  NFK_SERVICE_LOCKED;
  return callbackQueue_;
}
void NFKSessionFetcherService::setCallbackQueue(std::shared_ptr<platform::Executor> queue) {
  NFK_SERVICE_LOCKED;
  // Passing null restores the main queue instead of storing null.
  callbackQueue_ = queue ? std::move(queue) : platform::DispatchQueue::main();
}
std::shared_ptr<platform::Executor> NFKSessionFetcherService::sessionDelegateQueue() const {
  NFK_SERVICE_LOCKED;
  return sessionDelegateQueue_;
}
void NFKSessionFetcherService::setSessionDelegateQueue(std::shared_ptr<platform::Executor> queue) {
  NFK_SERVICE_LOCKED;
  // Null restores the main queue, as for the callback queue.
  sessionDelegateQueue_ = queue ? std::move(queue) : platform::DispatchQueue::main();
}
NFKSessionFetcherChallengeBlock NFKSessionFetcherService::challengeBlock() const {
  NFK_SERVICE_LOCKED;
  return challengeBlock_;
}
void NFKSessionFetcherService::setChallengeBlock(NFKSessionFetcherChallengeBlock block) {
  NFK_SERVICE_LOCKED;
  challengeBlock_ = std::move(block);
}
std::optional<platform::UrlCredential> NFKSessionFetcherService::credential() const {
  NFK_SERVICE_LOCKED;
  return credential_;
}
void NFKSessionFetcherService::setCredential(std::optional<platform::UrlCredential> credential) {
  NFK_SERVICE_LOCKED;
  credential_ = std::move(credential);
}
std::optional<platform::UrlCredential> NFKSessionFetcherService::proxyCredential() const {
  NFK_SERVICE_LOCKED;
  return proxyCredential_;
}
void NFKSessionFetcherService::setProxyCredential(std::optional<platform::UrlCredential> credential) {
  NFK_SERVICE_LOCKED;
  proxyCredential_ = std::move(credential);
}
std::optional<std::vector<std::string>> NFKSessionFetcherService::allowedInsecureSchemes() const {
  NFK_SERVICE_LOCKED;
  return allowedInsecureSchemes_;
}
void NFKSessionFetcherService::setAllowedInsecureSchemes(std::optional<std::vector<std::string>> schemes) {
  NFK_SERVICE_LOCKED;
  allowedInsecureSchemes_ = std::move(schemes);
}
NFKSessionFetcherRetryBlock NFKSessionFetcherService::retryBlock() const {
  NFK_SERVICE_LOCKED;
  return retryBlock_;
}
void NFKSessionFetcherService::setRetryBlock(NFKSessionFetcherRetryBlock block) {
  NFK_SERVICE_LOCKED;
  retryBlock_ = std::move(block);
}
std::optional<platform::InfoDictionary> NFKSessionFetcherService::properties() const {
  NFK_SERVICE_LOCKED;
  return properties_;
}
void NFKSessionFetcherService::setProperties(std::optional<platform::InfoDictionary> properties) {
  NFK_SERVICE_LOCKED;
  properties_ = std::move(properties);
}
std::optional<std::string> NFKSessionFetcherService::userAgent() const {
  NFK_SERVICE_LOCKED;
  return userAgent_;
}
void NFKSessionFetcherService::setUserAgent(std::optional<std::string> userAgent) {
  NFK_SERVICE_LOCKED;
  userAgent_ = std::move(userAgent);
}
NFKSessionFetcherTestBlock NFKSessionFetcherService::testBlock() const {
  NFK_SERVICE_LOCKED;
  return testBlock_;
}
void NFKSessionFetcherService::setTestBlock(NFKSessionFetcherTestBlock block) {
  NFK_SERVICE_LOCKED;
  testBlock_ = std::move(block);
}
std::int64_t NFKSessionFetcherService::cookieStorageMethod() const {
  NFK_SERVICE_LOCKED;
  return cookieStorageMethod_;
}
void NFKSessionFetcherService::setCookieStorageMethod(std::int64_t method) {
  NFK_SERVICE_LOCKED;
  // A negative value stops fetcherWithRequest from overriding the fetcher's own cookie method.
  cookieStorageMethod_ = method;
}
