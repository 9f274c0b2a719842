// The connection API as a thin layer over a URL session of its own: one task, events handed to the
// connection's delegate through a run loop in the scheduled modes or through the delegate queue.
#include "platform/net/url_connection.h"

#include <utility>

#include "platform/dispatch/run_loop.h"
#include "platform/net/url_session.h"
#include "platform/net/url_session_configuration.h"

namespace platform {

namespace {

// Runs the session's events on one run loop, in the given modes, in the order they were queued.
class RunLoopExecutor : public Executor {
 public:
  // Every block is queued on `loop` in all of `modes`, so it runs only while the loop runs in one
  // of them.
  RunLoopExecutor(std::shared_ptr<RunLoop> loop, std::vector<std::string> modes)
      : loop_(std::move(loop)), modes_(std::move(modes)) {}
  // The loop is given its own copy of the mode list with each block.
  void async(std::function<void()> block) override { loop_->perform(std::move(block), modes_); }

 private:
  std::shared_ptr<RunLoop> loop_;
  std::vector<std::string> modes_;
};

}  // namespace

// ---- Challenge sender

UrlAuthenticationChallengeSender::~UrlAuthenticationChallengeSender() {
  // A sender destroyed before any answer still completes its challenge with default handling, so
  // the task never waits forever.
  if (completion_) completion_(UrlSessionAuthChallengeDisposition::PerformDefaultHandling, std::nullopt);
}

// The completion is taken out under the lock and set to null, so of several answers, even on
// different threads, only the first reaches the session. A later answer, or the destructor, finds
// it empty and does nothing. The completion itself runs outside the lock, so it may reach back
// into this sender without deadlock.
void UrlAuthenticationChallengeSender::answer(UrlSessionAuthChallengeDisposition disposition,
                                              std::optional<UrlCredential> credential) {
  ChallengeCompletion completion;
  {
    std::lock_guard lock(mutex_);
    completion = std::exchange(completion_, nullptr);
  }
  if (completion) completion(disposition, std::move(credential));
}

void UrlAuthenticationChallengeSender::useCredential(UrlCredential credential) {
  answer(UrlSessionAuthChallengeDisposition::UseCredential, std::move(credential));
}
void UrlAuthenticationChallengeSender::continueWithoutCredential() {
  // Also answers UseCredential, but with no credential attached.
  answer(UrlSessionAuthChallengeDisposition::UseCredential, std::nullopt);
}
void UrlAuthenticationChallengeSender::cancelAuthenticationChallenge() {
  answer(UrlSessionAuthChallengeDisposition::CancelAuthenticationChallenge, std::nullopt);
}
void UrlAuthenticationChallengeSender::performDefaultHandling() {
  answer(UrlSessionAuthChallengeDisposition::PerformDefaultHandling, std::nullopt);
}

// ---- The session's events, handed on to the connection's delegate

class UrlConnection::SessionDelegate : public UrlSessionDelegate {
 public:
  explicit SessionDelegate(std::weak_ptr<UrlConnection> connection) : connection_(std::move(connection)) {}

  // With no connection or delegate left, the redirect is refused with nothing. Otherwise the
  // delegate's choice is sent, and when it chose a request, that request becomes the connection's
  // current one under its lock.
  void willPerformHttpRedirection(const SessionPtr&, const TaskPtr&,
                                  const std::shared_ptr<const HttpUrlResponse>& response, UrlRequest newRequest,
                                  std::function<void(std::optional<UrlRequest>)> completion) override {
    auto [connection, delegate] = live();
    if (!delegate) return completion(std::nullopt);
    auto chosen = delegate->willSendRequest(*connection, std::move(newRequest), response);
    if (chosen) {
      std::lock_guard lock(connection->mutex_);
      connection->currentRequest_ = *chosen;
    }
    completion(std::move(chosen));
  }

  // HTTP challenges go to the delegate through a sender that owns the completion. If no delegate
  // is left, the challenge is cancelled.
  void didReceiveChallenge(const SessionPtr&, const TaskPtr&, const UrlAuthenticationChallenge& challenge,
                           ChallengeCompletion completion) override {
    // Server trust is the platform's to judge, as for every session.
    if (challenge.protectionSpace().authenticationMethod() == kAuthenticationMethodServerTrust)
      return completion(UrlSessionAuthChallengeDisposition::PerformDefaultHandling, std::nullopt);
    auto [connection, delegate] = live();
    if (!delegate) return completion(UrlSessionAuthChallengeDisposition::CancelAuthenticationChallenge, std::nullopt);
    auto sender = std::make_shared<UrlAuthenticationChallengeSender>(std::move(completion));
    delegate->didReceiveAuthenticationChallenge(*connection, challenge, sender);
  }

  // The first call hands over the original request's body stream; every later call, or any call
  // once the connection is gone, hands over null.
  void needNewBodyStream(const SessionPtr&, const TaskPtr&,
                         std::function<void(std::shared_ptr<InputStream>)> completion) override {
    auto connection = connection_.lock();
    std::shared_ptr<InputStream> stream;
    if (connection && !bodyStreamGiven_) {
      // A stream is read once: a body that must be sent again cannot be, and the task fails.
      bodyStreamGiven_ = true;
      stream = connection->originalRequest_.httpBodyStream();
    }
    completion(std::move(stream));
  }

  void didSendBodyData(const SessionPtr&, const TaskPtr&, std::int64_t sent, std::int64_t total,
                       std::int64_t expected) override {
    auto [connection, delegate] = live();
    if (delegate) delegate->didSendBodyData(*connection, sent, total, expected);
  }

  // The delegate only hears of the response; the load always goes on with Allow, whatever the
  // delegate does.
  void didReceiveResponse(const SessionPtr&, const TaskPtr&, const std::shared_ptr<const UrlResponse>& response,
                          std::function<void(UrlSessionResponseDisposition)> completion) override {
    auto [connection, delegate] = live();
    if (delegate) delegate->didReceiveResponse(*connection, response);
    completion(UrlSessionResponseDisposition::Allow);
  }

  void didReceiveData(const SessionPtr&, const TaskPtr&, const Bytes& data) override {
    auto [connection, delegate] = live();
    if (delegate) delegate->didReceiveData(*connection, data);
  }

  // end() runs before the delegate is told. The delegate comes from live() beforehand, so it still
  // receives didFinishLoading or didFailWithError once, and after end() no other event can reach
  // it.
  void didCompleteWithError(const SessionPtr&, const TaskPtr&, const std::optional<Error>& error) override {
    auto [connection, delegate] = live();
    if (!connection) return;
    // Held to the end of the call: end() lets go of the connection's own reference.
    auto keep = connection;
    connection->end();
    if (!delegate) return;
    if (error)
      delegate->didFailWithError(*connection, *error);
    else
      delegate->didFinishLoading(*connection);
  }

 private:
  // Both pointers are null once the connection is gone. The delegate alone is null after the
  // connection has ended or been cancelled.
  std::pair<std::shared_ptr<UrlConnection>, std::shared_ptr<UrlConnectionDelegate>> live() const {
    auto connection = connection_.lock();
    if (!connection) return {};
    auto delegate = connection->liveDelegate();
    return {std::move(connection), std::move(delegate)};
  }

  std::weak_ptr<UrlConnection> connection_;
  // Read and set without a lock: the session's events run one at a time.
  bool bodyStreamGiven_ = false;  // delegate queue only
};

// ---- The connection

std::shared_ptr<UrlConnection> UrlConnection::connectionWithRequest(UrlRequest request,
                                                                    std::shared_ptr<UrlConnectionDelegate> delegate) {
  return make(std::move(request), std::move(delegate), true);
}

// Returns null for a request without a URL; a valid one starts only if startImmediately is true.
std::shared_ptr<UrlConnection> UrlConnection::make(UrlRequest request, std::shared_ptr<UrlConnectionDelegate> delegate,
                                                   bool startImmediately) {
  if (!request.url()) return nullptr;
  // The Passkey argument can be made only inside this class, so outsiders cannot call the public
  // constructor and every connection is owned by a shared_ptr.
  auto connection = std::make_shared<UrlConnection>(Passkey{}, std::move(request), std::move(delegate));
  if (startImmediately) connection->start();
  return connection;
}

// The original request is copied before the same value is moved into the current request, so both
// start out equal.
UrlConnection::UrlConnection(Passkey, UrlRequest request, std::shared_ptr<UrlConnectionDelegate> delegate)
    : originalRequest_(request), currentRequest_(std::move(request)), delegate_(std::move(delegate)) {}

// Only a task that has not ended is cancelled.
UrlConnection::~UrlConnection() {
  if (task_ && !ended_) task_->cancel();
}

// Ignored after start and for a null loop. A different loop drops the modes gathered so far:
// scheduling on A in "x" and then on B in "y" leaves B with {"y"}. The same mode given twice is
// stored twice.
void UrlConnection::scheduleInRunLoop(const std::shared_ptr<RunLoop>& runLoop, const std::string& mode) {
  std::lock_guard lock(mutex_);
  if (started_ || !runLoop) return;
  if (runLoop_ != runLoop) modes_.clear();
  runLoop_ = runLoop;
  modes_.push_back(mode);
}

void UrlConnection::setDelegateQueue(std::shared_ptr<Executor> queue) {
  std::lock_guard lock(mutex_);
  if (!started_) delegateQueue_ = std::move(queue);
}

void UrlConnection::start() {
  std::unique_lock lock(mutex_);
  if (started_ || ended_) return;
  started_ = true;
  // A delegate queue wins over any run loop. Without one, the scheduled loop is used, else the
  // current thread's loop, in the modes given, else the default mode alone.
  std::shared_ptr<Executor> queue = delegateQueue_;
  if (!queue) {
    auto loop = runLoop_ ? runLoop_ : RunLoop::current();
    auto modes = modes_.empty() ? std::vector<std::string>{kRunLoopDefaultMode} : modes_;
    queue = std::make_shared<RunLoopExecutor>(std::move(loop), std::move(modes));
  }
  // The process's shared cookie storage; the request's own flag says whether it is used.
  session_ = UrlSession::make(UrlSessionConfiguration::defaultSessionConfiguration(),
                              std::make_shared<SessionDelegate>(weak_from_this()), std::move(queue));
  // A request with a body stream becomes a streamed upload task; any other becomes a data task.
  if (originalRequest_.httpBodyStream())
    task_ = session_->uploadTaskWithStreamedRequest(originalRequest_);
  else
    task_ = session_->dataTaskWithRequest(originalRequest_);
  // Called as soon as the connection's one task has been made, so no other task is ever added to
  // this session.
  session_->finishTasksAndInvalidate();
  // When no task could be made, the connection ends without holding itself and without any event
  // being delivered.
  if (!task_) {
    ended_ = true;
    return;
  }
  // The self reference keeps the connection alive until end() drops it, even if the caller lets
  // go.
  self_ = shared_from_this();
  auto task = task_;
  // resume() is called outside the lock, so events on other threads that take mutex_ are not held
  // up by it.
  lock.unlock();
  task->resume();
}

// The task is read under the lock but cancelled only after end(). Then live() returns no delegate,
// and the task's final event is dropped.
void UrlConnection::cancel() {
  std::shared_ptr<UrlSessionTask> task;
  {
    std::lock_guard lock(mutex_);
    task = task_;
  }
  // The delegate is let go first, so the cancelled task's last event reaches nobody.
  end();
  if (task) task->cancel();
}

UrlRequest UrlConnection::currentRequest() const {
  std::lock_guard lock(mutex_);
  return currentRequest_;
}

// ended_ is atomic, so it is checked before the lock is taken; a null result means no further
// events.
std::shared_ptr<UrlConnectionDelegate> UrlConnection::liveDelegate() const {
  if (ended_) return nullptr;
  std::lock_guard lock(mutex_);
  return delegate_;
}

// Marks the end, then moves the delegate and the self reference out under the lock; the locals
// drop them on return.
void UrlConnection::end() {
  std::shared_ptr<UrlConnectionDelegate> delegate;
  std::shared_ptr<UrlConnection> self;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    delegate = std::move(delegate_);
    self = std::move(self_);
  }
  // Both are released here, outside the lock: either may hold the last reference to the other.
}

}  // namespace platform
