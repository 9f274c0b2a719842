// Delegate events: gathered per session in batches during a step, then run on the delegate queue.
#include "platform/dispatch/main_queue.h"
#include "platform/net/internal/engine_host.h"
#include "platform/net/url_error.h"

namespace platform::detail {

EventBatch& Engine::Impl::batchFor(const SessionPtr& session) {
  for (std::size_t i = 0; i < batchCount; ++i)
    if (batches[i].session == session) return batches[i];
  EventBatch& batch = batchCount < batches.size() ? batches[batchCount] : batches.emplace_back();
  ++batchCount;
  batch.engine = this;
  batch.session = session;
  return batch;
}

bool Engine::Impl::flush(bool runNow) {
  if (batchCount == 0) return false;
  // The emptied batches go back for the next step. A batch run at once may start another step,
  // which flushes its own list meanwhile. Lists are swapped: a swap frees nothing.
  std::vector<EventBatch> ready;
  ready.swap(batches);
  const std::size_t readyCount = std::exchange(batchCount, 0);
  if (auto spare = spareBatches.take()) batches.swap(*spare);
  // Only a lone batch runs at once: with two, a delegate of the first that turns the loop would
  // see the second session's later events before these.
  const auto& main = MainQueue::instance();
  if (runNow && readyCount == 1 && ready.front().session->delegateQueue().get() == main.get()) {
    main->runNowOrAsync(std::move(ready.front()));
  } else {
    for (std::size_t i = 0; i < readyCount; ++i) ready[i].session->delegateQueue()->async(std::move(ready[i]));
  }
  for (std::size_t i = 0; i < readyCount; ++i) ready[i].clear();
  spareBatches.keep(std::move(ready));
  return true;
}

void EventBatch::operator()() {
  for (std::size_t i = 0; i < count; ++i) run(first[i]);
  for (auto& event : more) run(event);
}

void EventBatch::run(Event& event) {
  if (auto* closure = std::get_if<std::function<void()>>(&event)) {
    (*closure)();
    return;
  }
  auto& taskEvent = std::get<TaskEvent>(event);
  switch (taskEvent.kind) {
    case TaskEvent::Kind::Response: engine->deliverResponseEvent(session, taskEvent); return;
    case TaskEvent::Kind::Data: engine->deliverDataEvent(session, taskEvent); return;
    case TaskEvent::Kind::Complete: Engine::Impl::deliverCompleteEvent(session, taskEvent); return;
  }
}

void Engine::Impl::emitResponse(Transfer& t) {
  TaskEvent& event = batchFor(t.session).addTaskEvent(TaskEvent::Kind::Response);
  event.task = t.task;
  event.runtime = t.runtime;
  event.response = t.response;
}

void Engine::Impl::deliverResponseEvent(const SessionPtr& session, TaskEvent& event) {
  const auto& runtime = event.runtime;
  {
    std::lock_guard lock(runtime->mutex);
    if (runtime->gate.state() == TaskRuntime::Gate::Open) runtime->gate.set(TaskRuntime::Gate::Waiting);
  }
  // A task delivers one response (redirects and challenges are not); its first answer counts. The
  // closure holds only the task: its runtime and delegate queue are reached through it.
  auto completion = [task = event.task](UrlSessionResponseDisposition disposition) {
    auto runtime = SessionAccess::runtime(task);
    if (!runtime->responseAnswered.raise()) return;
    bool cancel = disposition == UrlSessionResponseDisposition::Cancel;
    openGate(runtime, cancel);
    if (cancel) task->cancel();
  };
  if (auto delegate = session->delegate()) {
    delegate->didReceiveResponse(session, event.task, event.response, std::move(completion));
  } else {
    completion(UrlSessionResponseDisposition::Allow);
  }
}

void Engine::Impl::emitData(Transfer& t, std::shared_ptr<const Bytes> chunk) {
  t.runtime->backpressure.queued(static_cast<std::int64_t>(chunk->size()));
  TaskEvent& event = batchFor(t.session).addTaskEvent(TaskEvent::Kind::Data);
  event.task = t.task;
  event.runtime = t.runtime;
  event.chunk = std::move(chunk);
}

void Engine::Impl::dataDelivered(const TaskPtr& task, TaskRuntime& runtime, std::int64_t size) {
  if (runtime.backpressure.delivered(size))
    post([this, task] { unpause(task.get()); });
}

void Engine::Impl::deliverDataEvent(const SessionPtr& session, TaskEvent& event) {
  auto size = static_cast<std::int64_t>(event.chunk->size());
  if (event.runtime->gate.isOpenWithoutLock()) {
    // An open gate (the usual case) runs the delivery at once, from the event itself: nothing is
    // copied for it.
    if (auto delegate = session->delegate()) delegate->didReceiveSharedData(session, event.task, event.chunk);
    dataDelivered(event.task, *event.runtime, size);
    return;
  }
  // The delivery may have to wait: it holds what it needs. The event is not read again, so its
  // task and chunk move into it.
  auto delivered = [this, task = event.task, runtime = event.runtime, size] { dataDelivered(task, *runtime, size); };
  runGatedHeld(
      event.runtime,
      [session, task = std::move(event.task), chunk = std::move(event.chunk), delivered] {
        if (auto delegate = session->delegate()) delegate->didReceiveSharedData(session, task, chunk);
        delivered();
      },
      false, delivered);
}

namespace {

// Reports the task's end to `delegate`, the session's.
void deliverCompletion(const SessionPtr& session, const TaskPtr& task, const TaskRuntime& runtime,
                       const std::optional<Error>& error, const std::shared_ptr<UrlSessionDelegate>& delegate) {
  auto result = error;
  if (runtime.dispositionCancelled.isRaised() && (!result || result->code() != url_error::kCancelled)) {
    // The transfer's URL: the task's current request's, which every attempt takes.
    auto request = SessionAccess::currentRequest(*task);
    result = makeURLError(url_error::kCancelled,
                          request && request->url() ? request->url()->absoluteString() : std::string());
  }
  SessionAccess::setCompleted(*task, result);
  if (delegate) delegate->didCompleteWithError(session, task, result);
  SessionAccess::taskCompletionDelivered(*session);
}

// Offers the response and its body for caching; nothing is kept whatever the delegate answers.
void offerForCaching(const SessionPtr& session, const TaskPtr& task, const CachedUrlResponse& proposed,
                     const std::shared_ptr<UrlSessionDelegate>& delegate) {
  if (delegate) delegate->willCacheResponse(session, task, proposed, [](std::optional<CachedUrlResponse>) {});
}

}  // namespace

void Engine::Impl::deliverCompleteEvent(const SessionPtr& session, TaskEvent& event) {
  const auto& runtime = event.runtime;  // the event lives until its batch is done
  const auto& task = event.task;
  if (runtime->gate.isOpenWithoutLock()) {
    // An open gate (the usual case) runs both at once, from the event itself. Only a response event
    // closes the gate, so it stays open between them; the delegate, let go of only after the
    // session's last completion, is the same for both.
    auto delegate = session->delegate();
    if (event.proposed) offerForCaching(session, task, *event.proposed, delegate);
    deliverCompletion(session, task, *runtime, event.error, delegate);
    return;
  }
  // Either may have to wait: each holds what it needs.
  if (event.proposed) {
    // Gated like the data: a cancelled disposition drops it.
    runGatedHeld(
        runtime,
        [session, task, proposed = std::move(*event.proposed)] {
          offerForCaching(session, task, proposed, session->delegate());
        },
        false, nullptr);
  }
  runGatedHeld(
      runtime,
      [session, task, runtime, error = std::move(event.error)] {
        deliverCompletion(session, task, *runtime, error, session->delegate());
      },
      true, nullptr);
}

}  // namespace platform::detail
