/*
 * Acts as the delegate of a fetcher service's shared URL session. It keeps a map from each running
 * task to its fetcher under one mutex and forwards every session event to the fetcher found there.
 * When a task has no fetcher, any completion handler gets a refusing answer. When the map empties,
 * a one-shot discard timer is armed on the main run loop; when it fires after a full idle
 * interval, the parent service is asked to reset its session. Once the service replaces this
 * dispatcher, abandon() lets the old session finish and stops the timer for good. Calls into the
 * service and the per-task forwarding to fetchers happen outside the lock, because the service
 * takes its own lock before this one.
 */
#include "fetcher/NFKSessionFetcherSessionDelegateDispatcher.h"

#include <algorithm>
#include <cstdio>

#include "fetcher/NFKSessionFetcher.h"
#include "fetcher/NFKSessionFetcherService.h"
#include "platform/base/notification_center.h"
#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/timer.h"
#include "platform/net/url_error.h"

using platform::Date;
using platform::UrlSession;

// The constructor is private so every instance is owned by a shared_ptr; armTimerLocked relies on
// weak_from_this, which yields an empty pointer for an object not owned that way.
std::shared_ptr<NFKSessionFetcherSessionDelegateDispatcher> NFKSessionFetcherSessionDelegateDispatcher::make(
    std::weak_ptr<NFKSessionFetcherService> parentService, double sessionDiscardInterval) {
  return std::shared_ptr<NFKSessionFetcherSessionDelegateDispatcher>(
      new NFKSessionFetcherSessionDelegateDispatcher(std::move(parentService), sessionDiscardInterval));
}

// The idle time starts at construction, so a timer armed before any task measures from here.
NFKSessionFetcherSessionDelegateDispatcher::NFKSessionFetcherSessionDelegateDispatcher(
    std::weak_ptr<NFKSessionFetcherService> parentService, double discardInterval)
    : parentService_(std::move(parentService)), discardInterval_(discardInterval), idleSince_(Date::now()) {}

NFKSessionFetcherSessionDelegateDispatcher::~NFKSessionFetcherSessionDelegateDispatcher() {
  // Stops a pending discard timer; its block holds only a weak pointer, so it could not reach this
  // object afterwards anyway.
  if (discardTimer_) discardTimer_->invalidate();
}

std::shared_ptr<UrlSession> NFKSessionFetcherSessionDelegateDispatcher::session() const {
  std::lock_guard lock(lock_);
  return session_;
}

void NFKSessionFetcherSessionDelegateDispatcher::setSession(std::shared_ptr<UrlSession> session) {
  std::lock_guard lock(lock_);
  session_ = std::move(session);
}

std::shared_ptr<UrlSession> NFKSessionFetcherSessionDelegateDispatcher::adoptSession(
    const std::shared_ptr<UrlSession>& candidate) {
  std::lock_guard lock(lock_);
  // The existing session wins unless it is the candidate itself or is already invalidating.
  // Example: fetchers A and B each make a session, SA and SB; A adopts first and gets SA, then B's
  // call also returns SA, leaving SB surplus.
  if (session_ && session_ != candidate && !session_->isInvalidating()) return session_;
  session_ = candidate;
  // A newly adopted session counts as just used, so a timer firing soon after does not discard it.
  idleSince_ = Date::now();
  return candidate;
}

double NFKSessionFetcherSessionDelegateDispatcher::discardInterval() const {
  std::lock_guard lock(lock_);
  return discardInterval_;
}

void NFKSessionFetcherSessionDelegateDispatcher::setDiscardInterval(double seconds) {
  std::lock_guard lock(lock_);
  discardInterval_ = seconds;
}

bool NFKSessionFetcherSessionDelegateDispatcher::isAbandoned() const {
  std::lock_guard lock(lock_);
  return abandoned_;
}

// ---- The map

void NFKSessionFetcherSessionDelegateDispatcher::setFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher,
                                                            const std::shared_ptr<platform::UrlSessionTask>& task) {
  std::lock_guard lock(lock_);
  // A task already in the map is re-pointed to the new fetcher; the session is busy again, so any
  // pending discard is cancelled.
  taskToFetcher_[task] = fetcher;
  destroyTimerLocked();
}

void NFKSessionFetcherSessionDelegateDispatcher::removeFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher) {
  std::shared_ptr<UrlSession> finished;
  {
    std::lock_guard lock(lock_);
    // A linear scan, since one fetcher may own several tasks and the map is keyed by task.
    for (auto it = taskToFetcher_.begin(); it != taskToFetcher_.end();)
      it = it->second == fetcher ? taskToFetcher_.erase(it) : std::next(it);
    // Idle time starts only when the last task is gone and there is a session to discard.
    if (!taskToFetcher_.empty() || !session_) return;
    if (abandoned_) {
      // A session adopted after the service replaced this dispatcher ends with its last task.
      finished = std::move(session_);
      session_.reset();
    } else {
      idleSince_ = Date::now();
      // Arms nothing if the interval is 0 or less.
      armTimerLocked(discardInterval_);
    }
  }
  // Invalidated after the lock is released, so session callbacks that re-enter this dispatcher
  // cannot block on it.
  if (finished) finished->finishTasksAndInvalidate();
}

std::shared_ptr<NFKSessionFetcher> NFKSessionFetcherSessionDelegateDispatcher::fetcherForTask(
    const std::shared_ptr<platform::UrlSessionTask>& task) const {
  std::lock_guard lock(lock_);
  auto it = taskToFetcher_.find(task);
  return it == taskToFetcher_.end() ? nullptr : it->second;
}

std::shared_ptr<NFKSessionFetcher> NFKSessionFetcherSessionDelegateDispatcher::removeTaskFromMap(
    const std::shared_ptr<platform::UrlSessionTask>& task) {
  // Because the entry is erased here, a task's completion reaches its fetcher at most once; a
  // second call finds nothing and returns null.
  std::lock_guard lock(lock_);
  auto it = taskToFetcher_.find(task);
  if (it == taskToFetcher_.end()) return nullptr;
  auto fetcher = std::move(it->second);
  taskToFetcher_.erase(it);
  return fetcher;
}

// ---- Session life

void NFKSessionFetcherSessionDelegateDispatcher::startSessionUsage() {
  std::lock_guard lock(lock_);
  // Unlike removeFetcher, this does not arm a new timer; the next empty map does that.
  destroyTimerLocked();
  idleSince_ = Date::now();
}

void NFKSessionFetcherSessionDelegateDispatcher::startDiscardTimer() {
  std::lock_guard lock(lock_);
  armTimerLocked(discardInterval_);
}

void NFKSessionFetcherSessionDelegateDispatcher::armTimerLocked(double seconds) {
  destroyTimerLocked();
  // The check uses the full interval, not `seconds`, which may be only the remainder of an
  // interval already partly idle.
  if (discardInterval_ <= 0 || abandoned_) return;
  std::weak_ptr<NFKSessionFetcherSessionDelegateDispatcher> weak = weak_from_this();
  // The block captures a weak pointer, so an armed timer never keeps the dispatcher alive.
  discardTimer_ = platform::Timer::make(seconds, false, [weak](platform::Timer&) {
    if (auto dispatcher = weak.lock()) dispatcher->discardTimerFired();
  });
  // The tolerance is a tenth of the whole interval: with a 60 s interval the timer may fire up to
  // 6 s late.
  discardTimer_->setTolerance(discardInterval_ / 10);
  // Common modes let the timer fire while the main run loop runs in other modes too.
  platform::RunLoop::main()->addTimer(discardTimer_, platform::kRunLoopCommonModes);
}

void NFKSessionFetcherSessionDelegateDispatcher::destroyDiscardTimer() {
  std::lock_guard lock(lock_);
  destroyTimerLocked();
}

void NFKSessionFetcherSessionDelegateDispatcher::destroyTimerLocked() {
  if (!discardTimer_) return;
  discardTimer_->invalidate();
  discardTimer_.reset();
}

std::shared_ptr<platform::Timer> NFKSessionFetcherSessionDelegateDispatcher::discardTimer() const {
  std::lock_guard lock(lock_);
  return discardTimer_;
}

void NFKSessionFetcherSessionDelegateDispatcher::discardTimerFired() {
  std::shared_ptr<NFKSessionFetcherService> service;
  {
    std::lock_guard lock(lock_);
    // The fired one-shot timer is dropped first, so discardTimer() reports nothing unless this
    // call re-arms it.
    discardTimer_.reset();
    // With tasks running the session is in use; removeFetcher arms a fresh timer once they end.
    if (!taskToFetcher_.empty() || abandoned_) return;
    // Idle time is measured on the process clock; a clock set back restarts it.
    Date now = Date::now();
    if (idleSince_ > now) idleSince_ = now;
    double idle = now.secondsSince(idleSince_);
    // Usage may have restarted the idle time after arming. Example: with a 60 s interval and 45 s
    // idle, the timer is re-armed for 15 s.
    if (idle < discardInterval_) {
      armTimerLocked(discardInterval_ - idle);
      return;
    }
    // The service is held weakly; if it is gone, the session is not reset.
    service = parentService_.lock();
  }
  // Never calls the service while holding the dispatcher's lock: the service locks first.
  if (service) service->resetSession();
}

void NFKSessionFetcherSessionDelegateDispatcher::abandon() {
  std::lock_guard lock(lock_);
  // From now on armTimerLocked arms nothing, so no later discard can reach the service.
  abandoned_ = true;
  // Remembered weakly so didBecomeInvalid still recognizes this session and posts the notification
  // after session_ is cleared.
  abandonedSession_ = session_;
  destroyTimerLocked();
  if (session_) session_->finishTasksAndInvalidate();
  session_.reset();
}

void NFKSessionFetcherSessionDelegateDispatcher::destroySessionAndTimer() {
  // Unlike abandon(), the dispatcher stays usable: a later session may be adopted and the timer
  // armed again. The dropped session is not recorded, so its invalidation is not reported as this
  // dispatcher's.
  std::lock_guard lock(lock_);
  destroyTimerLocked();
  if (session_) session_->finishTasksAndInvalidate();
  session_.reset();
}

std::string NFKSessionFetcherSessionDelegateDispatcher::description() const {
  char address[32];
  // The address is formatted before the lock is taken; 32 bytes hold any "%p" text of a pointer.
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  std::lock_guard lock(lock_);
  std::string text = std::string("NFKSessionFetcherSessionDelegateDispatcher ") + address + " ";
  if (session_) {
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(session_.get()));
    text += std::string("<UrlSession ") + address + ">";
  } else {
    text += "<no session>";
  }
  text += " ";
  if (taskToFetcher_.empty()) {
    text += "<no tasks>";
  } else {
    text += "{";
    bool first = true;
    for (const auto& [task, fetcher] : taskToFetcher_) {
      if (!first) text += ", ";
      first = false;
      text += task->description() + " = " + fetcher->description();
    }
    text += "}";
  }
  return text;
}

// ---- Events

void NFKSessionFetcherSessionDelegateDispatcher::didBecomeInvalid(const SessionPtr& session,
                                                                  const std::optional<platform::Error>&) {
  bool ours;
  TaskMap tasks;
  {
    std::lock_guard lock(lock_);
    // A session counts as this dispatcher's if it is the current one or the one dropped by
    // abandon().
    bool abandonedOne = session == abandonedSession_.lock();
    ours = session == session_ || abandonedOne;
    if (session == session_) session_.reset();
    if (abandonedOne) abandonedSession_.reset();
    // The map is copied under the lock and walked outside it, because didCompleteWithError locks
    // again through removeTaskFromMap.
    tasks = taskToFetcher_;
  }
  // Fetchers still waiting in the invalid session get the cancellation error.
  for (const auto& [task, fetcher] : tasks) {
    // Only tasks whose fetcher uses the invalid session are completed; a task already completed
    // has left the map and is skipped by removeTaskFromMap.
    if (fetcher->session() == session)
      didCompleteWithError(session, task, platform::Error(platform::kURLErrorDomain, platform::url_error::kCancelled));
  }
  if (!ours) return;  // a surplus session made by a fetcher that lost the race to share its own
  auto service = parentService_.lock();
  platform::InfoDictionary info;
  // The notification's object is the service, which may be null if it is gone; the session travels
  // in the info dictionary.
  info[kNFKSessionFetcherServiceSessionKey] = session;
  platform::NotificationCenter::defaultCenter().post(kNFKSessionFetcherServiceSessionBecameInvalidNotification,
                                                     std::shared_ptr<const void>(service), std::move(info));
}

void NFKSessionFetcherSessionDelegateDispatcher::willPerformHttpRedirection(
    const SessionPtr& session, const TaskPtr& task, const std::shared_ptr<const platform::HttpUrlResponse>& redirectResponse,
    platform::UrlRequest newRequest, std::function<void(std::optional<platform::UrlRequest>)> completion) {
  // Each forwarding method looks the fetcher up without removing it, since a task has many events
  // before its completion.
  if (auto fetcher = fetcherForTask(task)) {
    fetcher->willPerformHttpRedirection(session, task, redirectResponse, std::move(newRequest), std::move(completion));
  } else {
    completion(std::nullopt);  // the owner has gone: the redirect is not followed
  }
}

void NFKSessionFetcherSessionDelegateDispatcher::didReceiveChallenge(const SessionPtr& session, const TaskPtr& task,
                                                                     const platform::UrlAuthenticationChallenge& challenge,
                                                                     platform::ChallengeCompletion completion) {
  if (auto fetcher = fetcherForTask(task)) {
    fetcher->didReceiveChallenge(session, task, challenge, std::move(completion));
  } else {
    // Without a fetcher no credential is offered and the challenge is cancelled.
    completion(platform::UrlSessionAuthChallengeDisposition::CancelAuthenticationChallenge, std::nullopt);
  }
}

bool NFKSessionFetcherSessionDelegateDispatcher::answersServerTrustByDefault(const SessionPtr& session,
                                                                             const TaskPtr& task) {
  // A task without its fetcher has its challenges cancelled.
  auto fetcher = fetcherForTask(task);
  return fetcher && fetcher->answersServerTrustByDefault(session, task);
}

void NFKSessionFetcherSessionDelegateDispatcher::needNewBodyStream(
    const SessionPtr& session, const TaskPtr& task, std::function<void(std::shared_ptr<platform::InputStream>)> completion) {
  if (auto fetcher = fetcherForTask(task)) {
    fetcher->needNewBodyStream(session, task, std::move(completion));
  } else {
    // A null stream gives the session no new body for a task whose fetcher is gone.
    completion(nullptr);
  }
}

void NFKSessionFetcherSessionDelegateDispatcher::didSendBodyData(const SessionPtr& session, const TaskPtr& task,
                                                                 std::int64_t bytesSent, std::int64_t totalBytesSent,
                                                                 std::int64_t totalBytesExpectedToSend) {
  // Events without a completion handler are simply dropped when the task has no fetcher.
  if (auto fetcher = fetcherForTask(task))
    fetcher->didSendBodyData(session, task, bytesSent, totalBytesSent, totalBytesExpectedToSend);
}

void NFKSessionFetcherSessionDelegateDispatcher::didCompleteWithError(const SessionPtr& session, const TaskPtr& task,
                                                                      const std::optional<platform::Error>& error) {
  // The only event that takes the task out of the map, ending its forwarding.
  if (auto fetcher = removeTaskFromMap(task)) fetcher->didCompleteWithError(session, task, error);
}

void NFKSessionFetcherSessionDelegateDispatcher::didReceiveResponse(
    const SessionPtr& session, const TaskPtr& task, const std::shared_ptr<const platform::UrlResponse>& response,
    std::function<void(platform::UrlSessionResponseDisposition)> completion) {
  if (auto fetcher = fetcherForTask(task)) {
    fetcher->didReceiveResponse(session, task, response, std::move(completion));
  } else {
    // Without a fetcher the response is refused, which cancels the task.
    completion(platform::UrlSessionResponseDisposition::Cancel);
  }
}

void NFKSessionFetcherSessionDelegateDispatcher::didReceiveData(const SessionPtr& session, const TaskPtr& task,
                                                                const platform::Bytes& data) {
  if (auto fetcher = fetcherForTask(task)) fetcher->didReceiveData(session, task, data);
}

void NFKSessionFetcherSessionDelegateDispatcher::didReceiveSharedData(const SessionPtr& session, const TaskPtr& task,
                                                                      const std::shared_ptr<const platform::Bytes>& chunk) {
  if (auto fetcher = fetcherForTask(task)) fetcher->didReceiveSharedData(session, task, chunk);
}

void NFKSessionFetcherSessionDelegateDispatcher::willCacheResponse(
    const SessionPtr& session, const TaskPtr& task, const platform::CachedUrlResponse& proposed,
    std::function<void(std::optional<platform::CachedUrlResponse>)> completion) {
  if (auto fetcher = fetcherForTask(task)) {
    fetcher->willCacheResponse(session, task, proposed, std::move(completion));
  } else {
    // Nothing is cached for a task without its fetcher.
    completion(std::nullopt);
  }
}

void NFKSessionFetcherSessionDelegateDispatcher::didWriteData(const SessionPtr& session, const DownloadTaskPtr& task,
                                                              std::int64_t bytesWritten, std::int64_t totalBytesWritten,
                                                              std::int64_t totalBytesExpectedToWrite) {
  // Download progress goes only to a fetcher still mapped to the task.
  if (auto fetcher = fetcherForTask(task))
    fetcher->didWriteData(session, task, bytesWritten, totalBytesWritten, totalBytesExpectedToWrite);
}

void NFKSessionFetcherSessionDelegateDispatcher::didResumeAtOffset(const SessionPtr& session, const DownloadTaskPtr& task,
                                                                   std::int64_t fileOffset, std::int64_t expectedTotalBytes) {
  if (auto fetcher = fetcherForTask(task)) fetcher->didResumeAtOffset(session, task, fileOffset, expectedTotalBytes);
}

void NFKSessionFetcherSessionDelegateDispatcher::didFinishDownloadingToURL(const SessionPtr& session,
                                                                           const DownloadTaskPtr& task,
                                                                           const std::filesystem::path& location) {
  // The file location is passed as the session gives it; without a fetcher the downloaded file is
  // left unhandled.
  if (auto fetcher = fetcherForTask(task)) fetcher->didFinishDownloadingToURL(session, task, location);
}
