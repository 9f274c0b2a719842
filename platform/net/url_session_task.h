// The tasks of a URL session: a data task (body in memory, handed out as it arrives), an upload task
// (a data task whose body comes from data, a file or a stream) and a download task (body in a file).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/bytes.h"
#include "platform/base/error.h"
#include "platform/net/url_request.h"
#include "platform/net/url_response.h"

namespace platform {

class UrlSession;
namespace detail {
struct TaskRuntime;
class Engine;
class SessionAccess;
}  // namespace detail

enum class UrlSessionTaskState { Running = 0, Suspended = 1, Canceling = 2, Completed = 3 };

inline constexpr float kUrlSessionTaskPriorityDefault = 0.5f;
inline constexpr float kUrlSessionTaskPriorityLow = 0.25f;
inline constexpr float kUrlSessionTaskPriorityHigh = 0.75f;
inline constexpr std::int64_t kUrlSessionTransferSizeUnknown = -1;

class UrlSessionTask : public std::enable_shared_from_this<UrlSessionTask> {
 public:
  enum class Kind { Data, Upload, Download };

  virtual ~UrlSessionTask();
  UrlSessionTask(const UrlSessionTask&) = delete;
  UrlSessionTask& operator=(const UrlSessionTask&) = delete;

  Kind kind() const { return kind_; }
  // Unique within its session.
  std::uint64_t taskIdentifier() const { return identifier_; }
  // The request the task was made with, and the one it runs now (after redirects).
  std::optional<UrlRequest> originalRequest() const;
  std::optional<UrlRequest> currentRequest() const;
  std::shared_ptr<const UrlResponse> response() const;
  UrlSessionTaskState state() const;
  std::optional<Error> error() const;

  std::optional<std::string> taskDescription() const;
  void setTaskDescription(std::optional<std::string> description);
  // 0.0 to 1.0; a hint for the order of transfers.
  float priority() const;
  void setPriority(float priority);

  std::int64_t countOfBytesSent() const;
  std::int64_t countOfBytesExpectedToSend() const;
  std::int64_t countOfBytesReceived() const;
  std::int64_t countOfBytesExpectedToReceive() const;

  // Starts a new task, or continues a suspended one.
  void resume();
  // Holds the transfer until resume().
  void suspend();
  // Ends the task; it completes with the URL error -999 (cancelled).
  void cancel();

  // "<kind task <id>> { URL: ... }"
  std::string description() const;

 protected:
  // `runtime` lives in the same allocation as the task (the session makes both at once) and as
  // long as it.
  UrlSessionTask(Kind kind, std::uint64_t identifier, std::weak_ptr<UrlSession> session,
                 std::optional<UrlRequest> request, detail::TaskRuntime& runtime);

  detail::TaskRuntime* const runtime_;

 private:
  friend class detail::Engine;
  friend class detail::SessionAccess;

  const Kind kind_;
  const std::uint64_t identifier_;
  const std::weak_ptr<UrlSession> session_;
  mutable std::mutex mutex_;
  // Held in the task, never changed: the current request is this one until a redirect changes it.
  const std::optional<UrlRequest> originalRequest_;
  // Single values that readers on any thread load without the lock. The state changes only under
  // the lock, so that a check and its change (resume, suspend, cancel) stay one step.
  // The current request once it is not the original (empty until then); shared, never changed in
  // place, so that readers inside the session take a reference instead of a copy.
  std::atomic<std::shared_ptr<const UrlRequest>> currentRequest_;
  // Whether currentRequest_ holds a request: lets readers of a task that was never redirected (the
  // usual case) skip the shared pointer's load, which takes a lock. Stored after it.
  std::atomic<bool> hasCurrentRequest_{false};
  // The current request when a redirect set one; null while it is the original.
  std::shared_ptr<const UrlRequest> redirectedRequest() const {
    return hasCurrentRequest_.load(std::memory_order_acquire) ? currentRequest_.load(std::memory_order_acquire)
                                                              : nullptr;
  }
  std::atomic<std::shared_ptr<const UrlResponse>> response_;
  std::atomic<UrlSessionTaskState> state_{UrlSessionTaskState::Suspended};
  std::optional<Error> error_;
  std::optional<std::string> description_;
  float priority_ = kUrlSessionTaskPriorityDefault;
  std::atomic<std::int64_t> bytesSent_{0}, bytesExpectedToSend_{0}, bytesReceived_{0},
      bytesExpectedToReceive_{kUrlSessionTransferSizeUnknown};
};

class UrlSessionDataTask : public UrlSessionTask {
 protected:
  using UrlSessionTask::UrlSessionTask;
  friend class detail::SessionAccess;
};

class UrlSessionUploadTask : public UrlSessionDataTask {
 protected:
  using UrlSessionDataTask::UrlSessionDataTask;
  friend class detail::SessionAccess;
};

class UrlSessionDownloadTask : public UrlSessionTask {
 public:
  // Cancels the task; `completion` gets data from which a later download task resumes the
  // transfer, or nothing when it cannot be resumed. It runs on the session's delegate queue.
  void cancelByProducingResumeData(std::function<void(std::optional<Bytes>)> completion);

 protected:
  using UrlSessionTask::UrlSessionTask;
  friend class detail::SessionAccess;
};

}  // namespace platform
