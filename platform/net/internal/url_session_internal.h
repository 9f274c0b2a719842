// Internals of the URL session shared by the session, its tasks and the network engine. Not for
// use outside platform/net.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/internal/delivery_backpressure.h"
#include "platform/net/internal/one_way_flag.h"
#include "platform/net/internal/response_gate.h"
#include "platform/net/url_session.h"

namespace platform::detail {

// Where an upload task's body comes from.
struct BodySource {
  enum class Kind { None, Data, File, DelegateStream };
  Kind kind = Kind::None;
  std::shared_ptr<const Bytes> data;
  std::filesystem::path file;
};

// What a download needs to continue where it stopped. Request headers that carry secrets are not
// kept in it.
struct ResumeInfo {
  std::string url;
  std::string fileName;  // a file of downloadDirectory()
  std::int64_t offset = 0;
  std::optional<std::string> entityTag;
  std::optional<std::string> lastModified;
  HttpHeaderFields headers;
};

std::optional<ResumeInfo> parseResumeData(const Bytes& data);

// What is known of a download when it stops, failed or cancelled.
struct StoppedDownload {
  std::string_view url;
  std::string_view fileName;  // empty when no file is kept for it
  std::int64_t written = 0;   // bytes in that file
  int status = 0;             // of the response being written; 0 before one
  const HttpHeaderFields* responseHeaders = nullptr;
  const HttpHeaderFields* requestHeaders = nullptr;
};
// How the download can continue, or nullopt when it cannot: resume data is only of use when bytes
// were written to a kept file from a whole (200) or partial (206) answer whose server accepts ranges
// ("Accept-Ranges: bytes", or a validator to send in If-Range). Failures and cancellations both
// decide by this rule.
std::optional<ResumeInfo> resumeInfoForStoppedDownload(const StoppedDownload& stopped);
Bytes makeResumeData(const ResumeInfo& info);
// The folder (mode 0700) that holds downloads in progress.
std::filesystem::path downloadDirectory();
// A new file name in that folder.
std::string newDownloadFileName();

// State of one task shared between the task object, the network thread and the delegate queue.
struct TaskRuntime {
  BodySource body;
  std::optional<ResumeInfo> resume;

  // The session's delegate queue, where held events run once the gate opens.
  std::shared_ptr<Executor> delegateQueue;

  std::mutex mutex;
  // Events after a response wait for the delegate's disposition.
  using Gate = ResponseGate::State;
  ResponseGate gate;
  std::vector<std::function<void()>> held;
  // Set under `mutex` with the gate; read without it by events that run after the gate let them.
  OneWayFlag dispositionCancelled;
  OneWayFlag responseAnswered;  // the delegate answered didReceiveResponse

  DeliveryBackpressure backpressure;

  // A server-trust challenge the network thread waits for.
  std::condition_variable challengeCondition;
  std::optional<std::pair<UrlSessionAuthChallengeDisposition, std::optional<UrlCredential>>> challengeAnswer;
  bool cancelRequested = false;
  std::function<void(std::optional<Bytes>)> resumeDataCompletion;

  bool counted = false;            // counted among the session's outstanding tasks; under the task's lock
  bool completionEmitted = false;  // network thread only
};

// Access to the private parts of sessions and tasks for the engine.
class SessionAccess {
 public:
  // Shares the task's ownership: the runtime lives in the task's allocation.
  static std::shared_ptr<TaskRuntime> runtime(const std::shared_ptr<UrlSessionTask>& task) {
    return std::shared_ptr<TaskRuntime>(task, task->runtime_);
  }
  // The task's current request without a copy of it (the original one shares the task).
  static std::shared_ptr<const UrlRequest> currentRequest(const UrlSessionTask& task);
  // `request` is not null.
  static void setCurrentRequest(UrlSessionTask& task, std::shared_ptr<const UrlRequest> request);
  // Sets the response and resets the received count to 0 of `expectedBytes`.
  static void setResponse(UrlSessionTask& task, std::shared_ptr<const UrlResponse> response,
                          std::int64_t expectedBytes);
  static void setCompleted(UrlSessionTask& task, std::optional<Error> error);
  static void setState(UrlSessionTask& task, UrlSessionTaskState state);
  static void addBytesSent(UrlSessionTask& task, std::int64_t total, std::int64_t expected);
  static void addBytesReceived(UrlSessionTask& task, std::int64_t total, std::int64_t expected);
  static void taskCompletionDelivered(UrlSession& session) { session.taskCompletionDelivered(); }
  static void*& share(UrlSession& session) { return session.share_; }
  static std::atomic<bool>& usesSharedPool(UrlSession& session) { return session.usesSharedPool_; }
  static std::shared_ptr<UrlSession> session(UrlSessionTask& task) { return task.session_.lock(); }
};

// Runs `event` now, holds it while the gate waits, or drops it (calling `onDrop`) after a cancel.
// Completion events pass a cancelled gate.
void runGatedHeld(const std::shared_ptr<TaskRuntime>& runtime, std::function<void()> event, bool passCancelled,
                  std::function<void()> onDrop);

// Opens the gate after the delegate's disposition; held events then run in order on the runtime's
// delegate queue.
void openGate(const std::shared_ptr<TaskRuntime>& runtime, bool cancelled);

}  // namespace platform::detail
