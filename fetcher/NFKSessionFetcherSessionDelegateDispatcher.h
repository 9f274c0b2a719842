// The delegate of a fetcher service's shared URL session: it maps each running task to the fetcher
// that owns it and hands every task event to that fetcher, and it discards the session once it has
// been idle for the discard interval.
#pragma once

#include <boost/container/flat_map.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/date.h"
#include "platform/net/url_session.h"

class NFKSessionFetcher;
class NFKSessionFetcherService;
namespace platform {
class Timer;
}

class NFKSessionFetcherSessionDelegateDispatcher
    : public platform::UrlSessionDelegate,
      public std::enable_shared_from_this<NFKSessionFetcherSessionDelegateDispatcher> {
 public:
  // initWithParentService:sessionDiscardInterval:, the only way to make one. The service is held
  // weakly.
  static std::shared_ptr<NFKSessionFetcherSessionDelegateDispatcher> make(std::weak_ptr<NFKSessionFetcherService> parentService,
                                                                         double sessionDiscardInterval);
  ~NFKSessionFetcherSessionDelegateDispatcher() override;
  NFKSessionFetcherSessionDelegateDispatcher(const NFKSessionFetcherSessionDelegateDispatcher&) = delete;
  NFKSessionFetcherSessionDelegateDispatcher& operator=(const NFKSessionFetcherSessionDelegateDispatcher&) = delete;

  std::shared_ptr<platform::UrlSession> session() const;
  void setSession(std::shared_ptr<platform::UrlSession> session);
  // Makes `candidate` the shared session unless there is one already; returns the shared session.
  // Two fetchers that made a session at the same time thus end up in the same one.
  std::shared_ptr<platform::UrlSession> adoptSession(const std::shared_ptr<platform::UrlSession>& candidate);
  double discardInterval() const;
  void setDiscardInterval(double seconds);
  // True once the service has replaced this dispatcher.
  bool isAbandoned() const;

  // ---- The task-to-fetcher map
  void setFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher, const std::shared_ptr<platform::UrlSessionTask>& task);
  // Removes every task of the fetcher; an empty map starts the idle time.
  void removeFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher);
  std::shared_ptr<NFKSessionFetcher> fetcherForTask(const std::shared_ptr<platform::UrlSessionTask>& task) const;
  // Removes the task's entry and returns its fetcher.
  std::shared_ptr<NFKSessionFetcher> removeTaskFromMap(const std::shared_ptr<platform::UrlSessionTask>& task);

  // ---- Session life
  // The session is about to be used: a pending discard is cancelled and the idle time restarts.
  void startSessionUsage();
  // Arms the one-shot discard timer on the main run loop (none when the interval is 0 or less).
  void startDiscardTimer();
  void destroyDiscardTimer();
  // The timer's block: when the session has been idle for the whole interval on the process
  // clock, the parent service resets its session; otherwise the timer is armed for the rest.
  void discardTimerFired();
  // Replaced by a new dispatcher: the timer goes, the session finishes its tasks and is dropped.
  void abandon();
  void destroySessionAndTimer();
  // The armed discard timer, or nothing.
  std::shared_ptr<platform::Timer> discardTimer() const;

  // "<class> <address> <session or <no session>> <task map or <no tasks>>".
  std::string description() const;

  // ---- Events of the shared session, each handed to the fetcher of its task
  void didBecomeInvalid(const SessionPtr& session, const std::optional<platform::Error>& error) override;
  void willPerformHttpRedirection(const SessionPtr& session, const TaskPtr& task,
                                  const std::shared_ptr<const platform::HttpUrlResponse>& redirectResponse,
                                  platform::UrlRequest newRequest,
                                  std::function<void(std::optional<platform::UrlRequest>)> completion) override;
  void didReceiveChallenge(const SessionPtr& session, const TaskPtr& task,
                           const platform::UrlAuthenticationChallenge& challenge,
                           platform::ChallengeCompletion completion) override;
  bool answersServerTrustByDefault(const SessionPtr& session, const TaskPtr& task) override;
  void needNewBodyStream(const SessionPtr& session, const TaskPtr& task,
                         std::function<void(std::shared_ptr<platform::InputStream>)> completion) override;
  void didSendBodyData(const SessionPtr& session, const TaskPtr& task, std::int64_t bytesSent,
                       std::int64_t totalBytesSent, std::int64_t totalBytesExpectedToSend) override;
  void didCompleteWithError(const SessionPtr& session, const TaskPtr& task,
                            const std::optional<platform::Error>& error) override;
  void didReceiveResponse(const SessionPtr& session, const TaskPtr& task,
                          const std::shared_ptr<const platform::UrlResponse>& response,
                          std::function<void(platform::UrlSessionResponseDisposition)> completion) override;
  void didReceiveData(const SessionPtr& session, const TaskPtr& task, const platform::Bytes& data) override;
  void didReceiveSharedData(const SessionPtr& session, const TaskPtr& task,
                            const std::shared_ptr<const platform::Bytes>& chunk) override;
  void willCacheResponse(const SessionPtr& session, const TaskPtr& task, const platform::CachedUrlResponse& proposed,
                         std::function<void(std::optional<platform::CachedUrlResponse>)> completion) override;
  void didWriteData(const SessionPtr& session, const DownloadTaskPtr& task, std::int64_t bytesWritten,
                    std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) override;
  void didResumeAtOffset(const SessionPtr& session, const DownloadTaskPtr& task, std::int64_t fileOffset,
                         std::int64_t expectedTotalBytes) override;
  void didFinishDownloadingToURL(const SessionPtr& session, const DownloadTaskPtr& task,
                                 const std::filesystem::path& location) override;

 private:
  NFKSessionFetcherSessionDelegateDispatcher(std::weak_ptr<NFKSessionFetcherService> parentService, double discardInterval);
  // Arms the timer to fire `seconds` from now; the caller holds the lock.
  void armTimerLocked(double seconds);
  void destroyTimerLocked();

  using TaskMap = boost::container::flat_map<std::shared_ptr<platform::UrlSessionTask>, std::shared_ptr<NFKSessionFetcher>>;

  const std::weak_ptr<NFKSessionFetcherService> parentService_;
  mutable std::mutex lock_;
  std::shared_ptr<platform::UrlSession> session_;
  // The session dropped by abandon(), whose invalidation is still reported to observers.
  std::weak_ptr<platform::UrlSession> abandonedSession_;
  // A sorted vector: a task's entry comes and goes with every fetch, and keeps no node of its own.
  TaskMap taskToFetcher_;
  std::shared_ptr<platform::Timer> discardTimer_;
  double discardInterval_;
  // When the session last became idle or was last asked for, on the process clock.
  platform::Date idleSince_;
  bool abandoned_ = false;
};
