// A URL session: runs HTTP(S) and file loads over libcurl's multi interface on one network thread
// of the process, and delivers every event to its delegate on its delegate queue.
//
// The session holds its delegate strongly until it has been invalidated (finishTasksAndInvalidate
// or invalidateAndCancel) and didBecomeInvalid has been delivered. A running task keeps its
// session alive. TLS is 1.2 or later; server certificates are checked against the system's CA store
// and the trusted CA file, always with the host name, and the delegate may decide on each
// server-trust challenge. Redirects are never followed without asking the delegate.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/executor.h"
#include "platform/net/url_session_configuration.h"
#include "platform/net/url_session_delegate.h"
#include "platform/net/url_session_task.h"

namespace platform {

namespace detail {
class Engine;
class SessionAccess;
}  // namespace detail

class UrlSession : public std::enable_shared_from_this<UrlSession> {
 public:
  // Whether the platform offers URL sessions: always, unless a test says it does not, to exercise
  // callers that fall back to the older connection API.
  static bool isAvailable();
  static void setAvailableForTesting(bool available);

  // `delegateQueue` must run blocks one at a time, in order (a serial queue).
  static std::shared_ptr<UrlSession> make(UrlSessionConfiguration configuration,
                                          std::shared_ptr<UrlSessionDelegate> delegate,
                                          std::shared_ptr<Executor> delegateQueue);
  ~UrlSession();
  UrlSession(const UrlSession&) = delete;
  UrlSession& operator=(const UrlSession&) = delete;

  const UrlSessionConfiguration& configuration() const { return configuration_; }
  // Nothing once the session has been invalidated.
  std::shared_ptr<UrlSessionDelegate> delegate() const;
  const std::shared_ptr<Executor>& delegateQueue() const { return delegateQueue_; }
  // Whether its transfers run on the main run loop (decided once, when the session is made)
  // rather than on the network thread.
  bool runsOnMainLoop() const { return runsOnMainLoop_; }
  std::optional<std::string> sessionDescription() const;
  void setSessionDescription(std::optional<std::string> description);

  // New tasks, suspended until resumed; nothing once the session is being invalidated.
  std::shared_ptr<UrlSessionDataTask> dataTaskWithRequest(UrlRequest request);
  std::shared_ptr<UrlSessionUploadTask> uploadTaskWithRequest(UrlRequest request, std::filesystem::path fromFile);
  std::shared_ptr<UrlSessionUploadTask> uploadTaskWithRequest(UrlRequest request, Bytes fromData);
  // The body comes from the delegate's needNewBodyStream.
  std::shared_ptr<UrlSessionUploadTask> uploadTaskWithStreamedRequest(UrlRequest request);
  std::shared_ptr<UrlSessionDownloadTask> downloadTaskWithRequest(UrlRequest request);
  // Nothing when the resume data cannot be read.
  std::shared_ptr<UrlSessionDownloadTask> downloadTaskWithResumeData(const Bytes& resumeData);

  using TaskList = std::vector<std::shared_ptr<UrlSessionTask>>;
  // The tasks not yet completed, by kind, on the delegate queue.
  void getTasks(std::function<void(TaskList data, TaskList upload, TaskList download)> completion);
  void getAllTasks(std::function<void(TaskList tasks)> completion);

  // No new tasks; once the running ones have completed, didBecomeInvalid arrives.
  void finishTasksAndInvalidate();
  // As above, cancelling the running tasks.
  void invalidateAndCancel();
  bool isInvalidating() const;

 private:
  friend class detail::Engine;
  friend class detail::SessionAccess;
  friend class UrlSessionTask;

  UrlSession(UrlSessionConfiguration configuration, std::shared_ptr<UrlSessionDelegate> delegate,
             std::shared_ptr<Executor> delegateQueue);
  template <class T>
  std::shared_ptr<T> makeTask(UrlSessionTask::Kind kind, std::optional<UrlRequest> request);
  void taskStarted();
  void taskCompletionDelivered();
  void deliverInvalidationIfDone();
  // The same with mutex_ held by `lock`, which it releases before it calls the delegate.
  void deliverInvalidationIfDone(std::unique_lock<std::mutex>& lock);
  TaskList liveTasks();

  UrlSessionConfiguration configuration_;
  std::shared_ptr<Executor> delegateQueue_;
  const bool runsOnMainLoop_;
  mutable std::mutex mutex_;
  // Read for every event, from any thread, without mutex_; cleared once, under mutex_.
  std::atomic<std::shared_ptr<UrlSessionDelegate>> delegate_;
  std::optional<std::string> description_;
  std::atomic<std::uint64_t> nextTaskIdentifier_{1};
  std::vector<std::weak_ptr<UrlSessionTask>> tasks_;
  // Set once, under mutex_; read without it too.
  std::atomic<bool> invalidating_{false};
  bool invalidationDelivered_ = false;
  // Started tasks whose completion has not been delivered; lowered on the delegate queue only.
  std::atomic<std::size_t> outstanding_{0};
  void* share_ = nullptr;        // CURLSH*: this session's connection pool, used on its host's thread
  // Set on its host's thread once a task of it used the host's pool shared between sessions (see
  // UrlSessionDelegate::answersServerTrustByDefault); the pool lives as long as such a session.
  std::atomic<bool> usesSharedPool_{false};
};

}  // namespace platform
