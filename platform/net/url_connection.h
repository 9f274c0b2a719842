// The older connection API: one request, its events sent to a delegate on the run loop of the
// thread that scheduled the connection (in the run-loop modes it was scheduled in) or on a delegate
// queue. It runs on the URL session's engine, so TLS (1.2 or later, host name always checked),
// server trust, redirects (never followed without asking the delegate) and cookies follow the same
// rules as every URL session.
//
// Threads: create, schedule, start and cancel on one thread; the delegate's events arrive as said
// above, one at a time, in order. Ownership: a started connection holds itself and its delegate
// until it finishes, fails or is cancelled; after cancel no event reaches the delegate.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/base/error.h"
#include "platform/base/executor.h"
#include "platform/net/url_authentication.h"
#include "platform/net/url_request.h"
#include "platform/net/url_response.h"
#include "platform/net/url_session_delegate.h"

namespace platform {

class RunLoop;
class UrlConnection;
class UrlSession;
class UrlSessionTask;

// Answers one authentication challenge, once; a sender dropped unanswered performs the default
// handling, so a connection never hangs on a forgotten challenge.
class UrlAuthenticationChallengeSender {
 public:
  explicit UrlAuthenticationChallengeSender(ChallengeCompletion completion) : completion_(std::move(completion)) {}
  ~UrlAuthenticationChallengeSender();
  UrlAuthenticationChallengeSender(const UrlAuthenticationChallengeSender&) = delete;
  UrlAuthenticationChallengeSender& operator=(const UrlAuthenticationChallengeSender&) = delete;

  void useCredential(UrlCredential credential);
  void continueWithoutCredential();
  // The connection then fails with the cancelled error.
  void cancelAuthenticationChallenge();
  void performDefaultHandling();

 private:
  void answer(UrlSessionAuthChallengeDisposition disposition, std::optional<UrlCredential> credential);
  std::mutex mutex_;
  ChallengeCompletion completion_;
};

class UrlConnectionDelegate {
 public:
  virtual ~UrlConnectionDelegate() = default;
  // A redirect (with its response) or the first request (no response): the request to send, or
  // nothing to stop following, which finishes the connection with the redirect response.
  virtual std::optional<UrlRequest> willSendRequest(UrlConnection&, UrlRequest request,
                                                    const std::shared_ptr<const HttpUrlResponse>& /*redirectResponse*/) {
    return request;
  }
  virtual void didReceiveResponse(UrlConnection&, const std::shared_ptr<const UrlResponse>&) {}
  // An HTTP authentication challenge (server trust is judged by the platform, never here).
  // Default: default handling, so the 401 response arrives.
  virtual void didReceiveAuthenticationChallenge(UrlConnection&, const UrlAuthenticationChallenge&,
                                                 const std::shared_ptr<UrlAuthenticationChallengeSender>& sender) {
    sender->performDefaultHandling();
  }
  virtual void didSendBodyData(UrlConnection&, std::int64_t /*bytesWritten*/, std::int64_t /*totalBytesWritten*/,
                               std::int64_t /*totalBytesExpectedToWrite*/) {}
  virtual void didReceiveData(UrlConnection&, const Bytes&) {}
  virtual void didFinishLoading(UrlConnection&) {}
  virtual void didFailWithError(UrlConnection&, const Error&) {}
};

class UrlConnection : public std::enable_shared_from_this<UrlConnection> {
  struct Passkey {};

 public:
  // A connection that starts at once, scheduled in the default mode of the calling thread's run
  // loop; nothing when the request has no URL.
  static std::shared_ptr<UrlConnection> connectionWithRequest(UrlRequest request,
                                                              std::shared_ptr<UrlConnectionDelegate> delegate);
  // With startImmediately false, the caller schedules (or sets a delegate queue) and starts.
  static std::shared_ptr<UrlConnection> make(UrlRequest request, std::shared_ptr<UrlConnectionDelegate> delegate,
                                             bool startImmediately);

  UrlConnection(Passkey, UrlRequest request, std::shared_ptr<UrlConnectionDelegate> delegate);
  ~UrlConnection();
  UrlConnection(const UrlConnection&) = delete;
  UrlConnection& operator=(const UrlConnection&) = delete;

  // Before start: adds a run-loop mode of `runLoop` in which events are delivered. All modes
  // given must be on one run loop; a later loop replaces the earlier one.
  void scheduleInRunLoop(const std::shared_ptr<RunLoop>& runLoop, const std::string& mode);
  // Before start: events run on `queue` (a serial queue) instead of a run loop.
  void setDelegateQueue(std::shared_ptr<Executor> queue);
  // Sends the request; a second start does nothing.
  void start();
  // Stops the transfer; no event reaches the delegate afterwards.
  void cancel();

  const UrlRequest& originalRequest() const { return originalRequest_; }
  UrlRequest currentRequest() const;

 private:
  class SessionDelegate;
  friend class SessionDelegate;
  // The delegate while events may still reach it; nothing after the end or a cancel.
  std::shared_ptr<UrlConnectionDelegate> liveDelegate() const;
  void end();

  const UrlRequest originalRequest_;
  mutable std::mutex mutex_;
  UrlRequest currentRequest_;
  std::shared_ptr<UrlConnectionDelegate> delegate_;
  std::shared_ptr<RunLoop> runLoop_;
  std::vector<std::string> modes_;
  std::shared_ptr<Executor> delegateQueue_;
  std::shared_ptr<UrlSession> session_;
  std::shared_ptr<UrlSessionTask> task_;
  // Held from start to the end, so that the caller need not keep the connection.
  std::shared_ptr<UrlConnection> self_;
  bool started_ = false;
  std::atomic<bool> ended_{false};
};

}  // namespace platform
