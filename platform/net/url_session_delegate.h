// The events of a URL session, delivered in order on the session's delegate queue. Each method has
// the platform's default behaviour, so a delegate implements only what it wants to decide.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/base/bytes.h"
#include "platform/base/error.h"
#include "platform/net/input_stream.h"
#include "platform/net/url_authentication.h"
#include "platform/net/url_request.h"
#include "platform/net/url_response.h"

namespace platform {

class UrlSession;
class UrlSessionTask;
class UrlSessionDownloadTask;

enum class UrlSessionResponseDisposition { Cancel = 0, Allow = 1 };

using ChallengeCompletion = std::function<void(UrlSessionAuthChallengeDisposition, std::optional<UrlCredential>)>;

class UrlSessionDelegate {
 public:
  virtual ~UrlSessionDelegate() = default;

  using SessionPtr = std::shared_ptr<UrlSession>;
  using TaskPtr = std::shared_ptr<UrlSessionTask>;
  using DownloadTaskPtr = std::shared_ptr<UrlSessionDownloadTask>;

  // Session events. After didBecomeInvalid the session lets go of its delegate.
  virtual void didBecomeInvalid(const SessionPtr&, const std::optional<Error>&) {}
  virtual void didFinishEventsForBackgroundSession(const SessionPtr&) {}

  // Task events.
  // A redirect: answer the request to follow, or nothing to stop and complete with the redirect
  // response. The session never follows a redirect by itself. Default: follow `newRequest`.
  virtual void willPerformHttpRedirection(const SessionPtr&, const TaskPtr&,
                                          const std::shared_ptr<const HttpUrlResponse>&, UrlRequest newRequest,
                                          std::function<void(std::optional<UrlRequest>)> completion) {
    completion(std::move(newRequest));
  }
  // Server trust, HTTP Basic and other challenges. Default: default handling (server trust as the
  // platform's evaluation says; other challenges unanswered, so the 401 response arrives).
  virtual void didReceiveChallenge(const SessionPtr&, const TaskPtr&, const UrlAuthenticationChallenge&,
                                   ChallengeCompletion completion) {
    completion(UrlSessionAuthChallengeDisposition::PerformDefaultHandling, std::nullopt);
  }
  // Whether every server-trust challenge of `task` would get the platform's default answer: the
  // evaluation alone decides, no certificate it refuses is accepted and no sound one refused. Such
  // a task is not asked about server trust; it runs on connections (and resumes TLS sessions) that
  // it shares with every other such task to the same server, in any session. A delegate that
  // answers server trust its own way keeps the default, false: its tasks use only connections their
  // own session made. Asked as each attempt starts, on the engine's thread: it must not block.
  virtual bool answersServerTrustByDefault(const SessionPtr&, const TaskPtr&) { return false; }
  // A fresh body stream for a streamed upload (at its start and whenever it must be sent again).
  virtual void needNewBodyStream(const SessionPtr&, const TaskPtr&,
                                 std::function<void(std::shared_ptr<InputStream>)> completion) {
    completion(nullptr);
  }
  virtual void didSendBodyData(const SessionPtr&, const TaskPtr&, std::int64_t /*bytesSent*/,
                               std::int64_t /*totalBytesSent*/, std::int64_t /*totalBytesExpectedToSend*/) {}
  // The last event of every task, exactly once.
  virtual void didCompleteWithError(const SessionPtr&, const TaskPtr&, const std::optional<Error>&) {}

  // Data and upload task events.
  // No data arrives until the completion allows it; cancel ends the task with -999.
  virtual void didReceiveResponse(const SessionPtr&, const TaskPtr&, const std::shared_ptr<const UrlResponse>&,
                                  std::function<void(UrlSessionResponseDisposition)> completion) {
    completion(UrlSessionResponseDisposition::Allow);
  }
  virtual void didReceiveData(const SessionPtr&, const TaskPtr&, const Bytes&) {}
  // The same event with the chunk as the session holds it, so a delegate can keep it without a
  // copy (the chunk never changes). The session calls this one; by default it calls didReceiveData.
  virtual void didReceiveSharedData(const SessionPtr& session, const TaskPtr& task,
                                    const std::shared_ptr<const Bytes>& chunk) {
    didReceiveData(session, task, *chunk);
  }
  // The session keeps no response cache: what the completion answers is not stored.
  virtual void willCacheResponse(const SessionPtr&, const TaskPtr&, const CachedUrlResponse& proposed,
                                 std::function<void(std::optional<CachedUrlResponse>)> completion) {
    completion(proposed);
  }

  // Download task events.
  virtual void didWriteData(const SessionPtr&, const DownloadTaskPtr&, std::int64_t /*bytesWritten*/,
                            std::int64_t /*totalBytesWritten*/, std::int64_t /*totalBytesExpectedToWrite*/) {}
  virtual void didResumeAtOffset(const SessionPtr&, const DownloadTaskPtr&, std::int64_t /*fileOffset*/,
                                 std::int64_t /*expectedTotalBytes*/) {}
  // The finished body is in `location`, which is removed when this returns: move it to keep it.
  virtual void didFinishDownloadingToURL(const SessionPtr&, const DownloadTaskPtr&,
                                         const std::filesystem::path& /*location*/) {}
};

}  // namespace platform
