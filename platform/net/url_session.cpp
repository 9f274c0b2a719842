/*
 * Runs URL session tasks and the sessions that make them. Task accessors read atomics or take the
 * task mutex, and resume, suspend and cancel change the task state and then hand the task to the
 * shared Engine. The engine reports back through the SessionAccess setters. runGatedHeld and
 * openGate hold a task's delegate events behind a gate until it opens or is cancelled. A session
 * counts the tasks it starts and takes a count back as each completion is delivered, and it calls
 * didBecomeInvalid once, when it is invalidating and that count reaches zero.
 */
#include "platform/net/url_session.h"

#include "platform/base/assert.h"
#include "platform/net/url_error.h"
#include "platform/net/internal/engine.h"
#include "platform/net/internal/url_session_internal.h"

namespace platform {

using detail::Engine;
using detail::TaskRuntime;

// ---- Tasks

UrlSessionTask::UrlSessionTask(Kind kind, std::uint64_t identifier, std::weak_ptr<UrlSession> session,
                               std::optional<UrlRequest> request, TaskRuntime& runtime)
    : runtime_(&runtime),
      kind_(kind),
      identifier_(identifier),
      session_(std::move(session)),
      originalRequest_(std::move(request)) {}

UrlSessionTask::~UrlSessionTask() = default;

// Returns a copy, which costs little: a UrlRequest copy shares its state until one side changes
// it.
std::optional<UrlRequest> UrlSessionTask::originalRequest() const { return originalRequest_; }

// A current request stored by the engine takes precedence. Otherwise the original stands, since
// setCurrentRequest stores nothing in place of the original itself.
std::optional<UrlRequest> UrlSessionTask::currentRequest() const {
  if (auto request = redirectedRequest()) return *request;
  return originalRequest_;
}

// The acquire load pairs with the release store in setResponse, so a reader that sees a new
// response also sees its reset counts.
std::shared_ptr<const UrlResponse> UrlSessionTask::response() const { return response_.load(std::memory_order_acquire); }

UrlSessionTaskState UrlSessionTask::state() const { return state_.load(std::memory_order_acquire); }

std::optional<Error> UrlSessionTask::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

std::optional<std::string> UrlSessionTask::taskDescription() const {
  std::lock_guard lock(mutex_);
  return description_;
}

void UrlSessionTask::setTaskDescription(std::optional<std::string> description) {
  std::lock_guard lock(mutex_);
  description_ = std::move(description);
}

float UrlSessionTask::priority() const {
  std::lock_guard lock(mutex_);
  return priority_;
}

void UrlSessionTask::setPriority(float priority) {
  std::lock_guard lock(mutex_);
  // Clamps to the range 0 to 1: 1.5 becomes 1 and -0.2 becomes 0.
  priority_ = priority < 0 ? 0 : priority > 1 ? 1 : priority;
}

// The four counts are loaded separately with relaxed order, so a sent count and its expected count
// read one after the other may come from different updates.
std::int64_t UrlSessionTask::countOfBytesSent() const { return bytesSent_.load(std::memory_order_relaxed); }

std::int64_t UrlSessionTask::countOfBytesExpectedToSend() const { return bytesExpectedToSend_.load(std::memory_order_relaxed); }

std::int64_t UrlSessionTask::countOfBytesReceived() const { return bytesReceived_.load(std::memory_order_relaxed); }

std::int64_t UrlSessionTask::countOfBytesExpectedToReceive() const { return bytesExpectedToReceive_.load(std::memory_order_relaxed); }

// Only a Suspended task moves to Running. The first transition that finds the runtime uncounted
// starts the task in the engine and counts it with the session. Later resumes only lift the
// engine's suspension. The session is locked before the mutex and the engine is called after the
// mutex is released.
void UrlSessionTask::resume() {
  auto session = session_.lock();
  bool start = false;
  {
    std::lock_guard lock(mutex_);
    if (state_.load(std::memory_order_relaxed) != UrlSessionTaskState::Suspended) return;
    state_.store(UrlSessionTaskState::Running, std::memory_order_release);
    if (!runtime_->counted) {
      runtime_->counted = true;
      start = true;
    }
  }
  if (start) {
    // With the session gone, the state still becomes Running and counted is set, but nothing
    // starts.
    if (!session) return;
    session->taskStarted();
    Engine::shared().startTask(std::move(session), shared_from_this());
  } else if (session) {
    Engine::shared().setTaskSuspended(session, shared_from_this(), false);
  }
}

// Only a Running task becomes Suspended. The engine hears of it only while the session still
// exists.
void UrlSessionTask::suspend() {
  {
    std::lock_guard lock(mutex_);
    if (state_.load(std::memory_order_relaxed) != UrlSessionTaskState::Running) return;
    state_.store(UrlSessionTaskState::Suspended, std::memory_order_release);
  }
  if (auto session = session_.lock()) Engine::shared().setTaskSuspended(session, shared_from_this(), true);
}

// Any task not yet Completed or Canceling becomes Canceling, including one never resumed. The task
// mutex is taken before the runtime mutex.
void UrlSessionTask::cancel() {
  auto session = session_.lock();
  bool count = false;
  {
    std::lock_guard lock(mutex_);
    auto state = state_.load(std::memory_order_relaxed);
    if (state == UrlSessionTaskState::Completed || state == UrlSessionTaskState::Canceling) return;
    state_.store(UrlSessionTaskState::Canceling, std::memory_order_release);
    std::lock_guard runtimeLock(runtime_->mutex);
    runtime_->cancelRequested = true;
    // A task cancelled before it ever started is counted here, so that its completion delivery,
    // which takes a count back, has one to take.
    if (!runtime_->counted) {
      runtime_->counted = true;
      count = true;
    }
    // Wakes any thread waiting on challengeCondition, so that it sees cancelRequested.
    runtime_->challengeCondition.notify_all();
  }
  if (!session) return;
  if (count) session->taskStarted();
  Engine::shared().cancelTask(session, shared_from_this());
}

// Example: a data task with identifier 3 and no URL gives "<DataTask 3> { URL: (none) }".
std::string UrlSessionTask::description() const {
  const char* kindName = kind_ == Kind::Data ? "DataTask" : kind_ == Kind::Upload ? "UploadTask" : "DownloadTask";
  auto request = currentRequest();
  std::string url = request && request->url() ? request->url()->absoluteString() : "(none)";
  return "<" + std::string(kindName) + " " + std::to_string(identifier_) + "> { URL: " + url + " }";
}

// The completion is stored under the runtime mutex before cancel runs, so the cancel path in the
// engine can find it.
void UrlSessionDownloadTask::cancelByProducingResumeData(std::function<void(std::optional<Bytes>)> completion) {
  {
    std::lock_guard lock(runtime_->mutex);
    runtime_->resumeDataCompletion = std::move(completion);
  }
  cancel();
}

namespace detail {

// The result is an aliasing pointer that shares ownership of the task when the task is held by a
// shared_ptr. A task without an owner gives a separate copy of its original request.
std::shared_ptr<const UrlRequest> SessionAccess::currentRequest(const UrlSessionTask& task) {
  if (auto current = task.redirectedRequest()) return current;
  if (!task.originalRequest_) return nullptr;
  // The original request lives in the task: a reference to it shares the task.
  if (auto owner = task.weak_from_this().lock()) return std::shared_ptr<const UrlRequest>(owner, &*task.originalRequest_);
  return std::make_shared<const UrlRequest>(*task.originalRequest_);
}

void SessionAccess::setCurrentRequest(UrlSessionTask& task, std::shared_ptr<const UrlRequest> request) {
  // A reference to the original request shares the task: kept in the task, it would keep the task
  // alive for ever. The original is what an empty current request stands for.
  if (task.originalRequest_ && request.get() == &*task.originalRequest_) request.reset();
  // The flag is stored after the pointer, both with release order, so a reader that sees the flag
  // set also sees the pointer stored before it.
  const bool has = request != nullptr;
  task.currentRequest_.store(std::move(request), std::memory_order_release);
  task.hasCurrentRequest_.store(has, std::memory_order_release);
}

// The counts first: a reader that sees the new response sees them reset.
void SessionAccess::setResponse(UrlSessionTask& task, std::shared_ptr<const UrlResponse> response,
                                std::int64_t expectedBytes) {
  task.bytesReceived_.store(0, std::memory_order_relaxed);
  task.bytesExpectedToReceive_.store(expectedBytes, std::memory_order_relaxed);
  task.response_.store(std::move(response), std::memory_order_release);
}

// The error is written under the mutex before the state turns Completed, so error(), which takes
// the same mutex, returns it once the task reads as Completed.
void SessionAccess::setCompleted(UrlSessionTask& task, std::optional<Error> error) {
  std::lock_guard lock(task.mutex_);
  task.error_ = std::move(error);
  task.state_.store(UrlSessionTaskState::Completed, std::memory_order_release);
}

void SessionAccess::setState(UrlSessionTask& task, UrlSessionTaskState state) {
  std::lock_guard lock(task.mutex_);
  task.state_.store(state, std::memory_order_release);
}

// The counts are read one at a time, so they are stored one at a time too, without the lock.
void SessionAccess::addBytesSent(UrlSessionTask& task, std::int64_t total, std::int64_t expected) {
  // total and expected are running totals from the caller. They replace the stored values rather
  // than adding to them.
  task.bytesSent_.store(total, std::memory_order_relaxed);
  task.bytesExpectedToSend_.store(expected, std::memory_order_relaxed);
}

void SessionAccess::addBytesReceived(UrlSessionTask& task, std::int64_t total, std::int64_t expected) {
  task.bytesReceived_.store(total, std::memory_order_relaxed);
  task.bytesExpectedToReceive_.store(expected, std::memory_order_relaxed);
}

// Runs event now while the gate is Open, queues it while the gate is Waiting or Flushing, and
// after a cancel runs it only if passCancelled is set, running onDrop in its place otherwise.
// Events queued during Flushing land behind those still being drained, so the order of arrival
// holds. The lock is released before anything runs, so an event may take the runtime mutex itself.
void runGatedHeld(const std::shared_ptr<TaskRuntime>& runtime, std::function<void()> event, bool passCancelled,
                  std::function<void()> onDrop) {
  std::unique_lock lock(runtime->mutex);
  switch (runtime->gate.state()) {
    case TaskRuntime::Gate::Open:
      lock.unlock();
      event();
      return;
    case TaskRuntime::Gate::Waiting:
    case TaskRuntime::Gate::Flushing:
      if (passCancelled) {
        runtime->held.push_back(std::move(event));
      } else {
        // A held event that a cancel drops must still run its drop action.
        runtime->held.push_back([runtime, event = std::move(event), onDrop = std::move(onDrop)] {
          // A wrapped event checks the cancel at run time, because the gate may be cancelled after
          // it was queued.
          if (!runtime->dispositionCancelled.isRaised()) {
            event();
          } else if (onDrop) {
            onDrop();
          }
        });
      }
      return;
    case TaskRuntime::Gate::Cancelled:
      lock.unlock();
      if (passCancelled) {
        event();
      } else if (onDrop) {
        onDrop();
      }
      return;
  }
}

// Moves a Waiting gate to Cancelled, to Open, or to Flushing, draining the held events on the
// delegate queue in that last case. Example: with A and B held, openGate(false) sets Flushing and
// runs A then B. An event C that arrives during A is appended and runs after B, and only then does
// the gate become Open.
void openGate(const std::shared_ptr<TaskRuntime>& runtime, bool cancelled) {
  // Only a waiting gate opens; an open one was answered before.
  if (runtime->gate.isOpenWithoutLock()) return;
  std::unique_lock lock(runtime->mutex);
  if (runtime->gate.state() != TaskRuntime::Gate::Waiting) return;  // answered before
  if (cancelled) {
    runtime->gate.set(TaskRuntime::Gate::Cancelled);
    // Raising dispositionCancelled makes every wrapped held event run its onDrop while the queue
    // drains.
    runtime->dispositionCancelled.raise();
  } else if (runtime->held.empty()) {
    // With nothing held, the gate opens at once and no drain is queued.
    runtime->gate.set(TaskRuntime::Gate::Open);
    return;
  } else {
    runtime->gate.set(TaskRuntime::Gate::Flushing);
  }
  lock.unlock();
  runtime->delegateQueue->async([runtime] {
    for (;;) {
      std::function<void()> next;
      {
        // Each event is taken under the lock and run outside it. The gate turns Open only under
        // the lock, after the queue is found empty, so no event can run ahead of one still held. A
        // Cancelled gate stays Cancelled after the drain.
        std::lock_guard inner(runtime->mutex);
        if (runtime->held.empty()) {
          if (runtime->gate.state() == TaskRuntime::Gate::Flushing) runtime->gate.set(TaskRuntime::Gate::Open);
          return;
        }
        next = std::move(runtime->held.front());
        runtime->held.erase(runtime->held.begin());
      }
      next();
    }
  });
}

}  // namespace detail

// ---- Session

std::shared_ptr<UrlSession> UrlSession::make(UrlSessionConfiguration configuration,
                                             std::shared_ptr<UrlSessionDelegate> delegate,
                                             std::shared_ptr<Executor> delegateQueue) {
  // Every delegate event and task listing goes through delegateQueue, so a session without one is
  // refused.
  PLATFORM_ASSERT(delegateQueue != nullptr, "A URL session needs a delegate queue.");
  // When cookies are to be set and no storage is configured, the session gets its own new storage.
  if (!configuration.httpCookieStorage() && configuration.httpShouldSetCookies())
    configuration.setHttpCookieStorage(std::make_shared<HttpCookieStorage>());
  return std::shared_ptr<UrlSession>(
      new UrlSession(std::move(configuration), std::move(delegate), std::move(delegateQueue)));
}

UrlSession::UrlSession(UrlSessionConfiguration configuration, std::shared_ptr<UrlSessionDelegate> delegate,
                       std::shared_ptr<Executor> delegateQueue)
    : configuration_(std::move(configuration)),
      delegateQueue_(std::move(delegateQueue)),
      runsOnMainLoop_(!configuration_.runsOffMainLoop() && Engine::runsOnMainLoop(delegateQueue_)),
      delegate_(std::move(delegate)) {}

namespace {
// A process-wide flag, shared by every session. In this file, isAvailable is the only reader.
std::atomic<bool> sessionsAvailable{true};
}  // namespace

bool UrlSession::isAvailable() { return sessionsAvailable.load(std::memory_order_relaxed); }
void UrlSession::setAvailableForTesting(bool available) { sessionsAvailable = available; }

UrlSession::~UrlSession() {
  // The engine resources are released with runsOnMainLoop_, the value fixed at construction.
  if (share_) Engine::shared().releaseShare(runsOnMainLoop_, share_);
  if (usesSharedPool_.load(std::memory_order_acquire)) Engine::shared().releaseSharedPool(runsOnMainLoop_);
}

std::shared_ptr<UrlSessionDelegate> UrlSession::delegate() const { return delegate_.load(std::memory_order_acquire); }

std::optional<std::string> UrlSession::sessionDescription() const {
  std::lock_guard lock(mutex_);
  return description_;
}

void UrlSession::setSessionDescription(std::optional<std::string> description) {
  std::lock_guard lock(mutex_);
  description_ = std::move(description);
}

// Refuses new tasks once the session is invalidating. Identifiers come from nextTaskIdentifier_
// under the session mutex, so each task of a session gets a distinct, increasing one.
template <class T>
std::shared_ptr<T> UrlSession::makeTask(UrlSessionTask::Kind kind, std::optional<UrlRequest> request) {
  std::lock_guard lock(mutex_);
  if (invalidating_.load(std::memory_order_relaxed)) return nullptr;
  // The task's runtime state comes first in the same allocation, made before the task and gone
  // after it.
  struct RuntimeHolder {
    TaskRuntime runtime;
  };
  // RuntimeHolder is the first base, so runtime is built before T takes a reference to it and
  // destroyed after T. make_shared places both in one allocation.
  struct Made : RuntimeHolder, T {
    Made(UrlSessionTask::Kind kind, std::uint64_t id, std::weak_ptr<UrlSession> session,
         std::optional<UrlRequest> request)
        : RuntimeHolder(), T(kind, id, std::move(session), std::move(request), this->runtime) {}
  };
  auto task = std::make_shared<Made>(kind, nextTaskIdentifier_++, weak_from_this(), std::move(request));
  task->runtime.delegateQueue = delegateQueue_;
  // Tasks that are gone drop out here; completed ones still held elsewhere stay until they go
  // (liveTasks skips them), so that no task is locked just to look at it.
  std::erase_if(tasks_, [](const std::weak_ptr<UrlSessionTask>& weak) { return weak.expired(); });
  // tasks_ holds weak pointers only, so the session never keeps a task alive.
  tasks_.push_back(task);
  return task;
}

std::shared_ptr<UrlSessionDataTask> UrlSession::dataTaskWithRequest(UrlRequest request) {
  return makeTask<UrlSessionDataTask>(UrlSessionTask::Kind::Data, std::move(request));
}

std::shared_ptr<UrlSessionUploadTask> UrlSession::uploadTaskWithRequest(UrlRequest request,
                                                                        std::filesystem::path fromFile) {
  // The body source is set before the task is returned to the caller, so it is in place before the
  // caller can resume the task.
  auto task = makeTask<UrlSessionUploadTask>(UrlSessionTask::Kind::Upload, std::move(request));
  if (task) {
    auto runtime = detail::SessionAccess::runtime(task);
    runtime->body.kind = detail::BodySource::Kind::File;
    runtime->body.file = std::move(fromFile);
  }
  return task;
}

std::shared_ptr<UrlSessionUploadTask> UrlSession::uploadTaskWithRequest(UrlRequest request, Bytes fromData) {
  auto task = makeTask<UrlSessionUploadTask>(UrlSessionTask::Kind::Upload, std::move(request));
  if (task) {
    auto runtime = detail::SessionAccess::runtime(task);
    runtime->body.kind = detail::BodySource::Kind::Data;
    runtime->body.data = std::make_shared<const Bytes>(std::move(fromData));
  }
  return task;
}

std::shared_ptr<UrlSessionUploadTask> UrlSession::uploadTaskWithStreamedRequest(UrlRequest request) {
  auto task = makeTask<UrlSessionUploadTask>(UrlSessionTask::Kind::Upload, std::move(request));
  if (task) detail::SessionAccess::runtime(task)->body.kind = detail::BodySource::Kind::DelegateStream;
  return task;
}

std::shared_ptr<UrlSessionDownloadTask> UrlSession::downloadTaskWithRequest(UrlRequest request) {
  return makeTask<UrlSessionDownloadTask>(UrlSessionTask::Kind::Download, std::move(request));
}

// Returns null when the resume data or its URL does not parse. The rebuilt request carries only
// the URL and the stored headers; the method, cache policy and timeout keep their defaults.
std::shared_ptr<UrlSessionDownloadTask> UrlSession::downloadTaskWithResumeData(const Bytes& resumeData) {
  auto info = detail::parseResumeData(resumeData);
  if (!info) return nullptr;
  auto url = Url::parse(info->url);
  if (!url) return nullptr;
  UrlRequest request(*url);
  request.setAllHttpHeaderFields(info->headers);
  auto task = makeTask<UrlSessionDownloadTask>(UrlSessionTask::Kind::Download, std::move(request));
  // The parsed information stays with the task's runtime.
  if (task) detail::SessionAccess::runtime(task)->resume = std::move(*info);
  return task;
}

// Skips tasks that are gone or Completed. The state is read by an acquire load, without the task
// mutex.
UrlSession::TaskList UrlSession::liveTasks() {
  std::lock_guard lock(mutex_);
  TaskList result;
  for (const auto& weak : tasks_)
    if (auto task = weak.lock(); task && task->state() != UrlSessionTaskState::Completed) result.push_back(task);
  return result;
}

// The list is taken on the delegate queue, so it follows every block queued before it. The tasks
// are sorted by kind.
void UrlSession::getTasks(std::function<void(TaskList, TaskList, TaskList)> completion) {
  auto self = shared_from_this();
  delegateQueue_->async([self, completion = std::move(completion)] {
    TaskList data, upload, download;
    for (auto& task : self->liveTasks()) {
      switch (task->kind()) {
        case UrlSessionTask::Kind::Data: data.push_back(task); break;
        case UrlSessionTask::Kind::Upload: upload.push_back(task); break;
        case UrlSessionTask::Kind::Download: download.push_back(task); break;
      }
    }
    if (completion) completion(std::move(data), std::move(upload), std::move(download));
  });
}

void UrlSession::getAllTasks(std::function<void(TaskList)> completion) {
  auto self = shared_from_this();
  delegateQueue_->async([self, completion = std::move(completion)] {
    if (completion) completion(self->liveTasks());
  });
}

bool UrlSession::isInvalidating() const { return invalidating_.load(std::memory_order_acquire); }

// Only the first call acts, and from then on makeTask returns null.
void UrlSession::finishTasksAndInvalidate() {
  {
    std::lock_guard lock(mutex_);
    if (invalidating_.load(std::memory_order_relaxed)) return;
    invalidating_.store(true, std::memory_order_release);
  }
  // Through the delegate queue, so that it follows every event already queued.
  auto self = shared_from_this();
  delegateQueue_->async([self] { self->deliverInvalidationIfDone(); });
}

void UrlSession::invalidateAndCancel() {
  // Each live task is cancelled before invalidation begins.
  for (auto& task : liveTasks()) task->cancel();
  finishTasksAndInvalidate();
}

// Paired with taskCompletionDelivered, which takes a count back. Invalidation waits for the count
// to reach zero.
void UrlSession::taskStarted() { outstanding_.fetch_add(1, std::memory_order_acq_rel); }

// Runs on the delegate queue. Until the session is being invalidated there is nothing to deliver;
// an invalidation that begins later checks the count itself, in a block queued behind this one.
void UrlSession::taskCompletionDelivered() {
  // The compare-exchange loop takes one off but never goes below zero: a count of 0 stays 0.
  auto count = outstanding_.load(std::memory_order_acquire);
  while (count > 0 && !outstanding_.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel)) {
  }
  if (!invalidating_.load(std::memory_order_acquire)) return;
  std::unique_lock lock(mutex_);
  deliverInvalidationIfDone(lock);
}

// Runs on the delegate queue.
void UrlSession::deliverInvalidationIfDone() {
  std::unique_lock lock(mutex_);
  deliverInvalidationIfDone(lock);
}

// Delivers at most once, and only while invalidating with no outstanding tasks. The flag and the
// delegate swap happen under the mutex, so a second caller returns early. The delegate is taken
// out of the session, so delegate() returns null from then on. The callback runs outside the lock
// with no error.
void UrlSession::deliverInvalidationIfDone(std::unique_lock<std::mutex>& lock) {
  if (!invalidating_.load(std::memory_order_relaxed) || invalidationDelivered_ ||
      outstanding_.load(std::memory_order_acquire) > 0)
    return;
  invalidationDelivered_ = true;
  std::shared_ptr<UrlSessionDelegate> delegate = delegate_.exchange(nullptr, std::memory_order_acq_rel);
  lock.unlock();
  auto self = shared_from_this();
  if (delegate) delegate->didBecomeInvalid(self, std::nullopt);
}

}  // namespace platform
