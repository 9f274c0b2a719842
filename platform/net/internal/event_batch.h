// The delegate events of one session from one engine step, handed to its delegate queue as one
// block. Made and filled on the host's thread; run on the session's delegate queue.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "platform/net/internal/transfer.h"

namespace platform::detail {

// The events every response brings (its response, its data, its completion), held as data rather
// than as closures: a batch keeps them in place, so that they cost no allocation of their own.
struct TaskEvent {
  enum class Kind { Response, Data, Complete };
  Kind kind = Kind::Response;
  TaskPtr task;
  std::shared_ptr<TaskRuntime> runtime;
  std::shared_ptr<const UrlResponse> response;  // Response
  std::shared_ptr<const Bytes> chunk;           // Data
  std::optional<Error> error;                   // Complete
  std::optional<CachedUrlResponse> proposed;    // Complete: a body offered for caching
};

// The events of one session from one step, run in order on its delegate queue as one block. The
// first few are held in place: a response usually brings its headers, data and completion in one
// step, and the batch then costs only the block's own allocation.
struct EventBatch {
  using Event = std::variant<std::function<void()>, TaskEvent>;
  static constexpr std::size_t kInline = 4;

  Engine::Impl* engine = nullptr;
  SessionPtr session;
  std::array<Event, kInline> first;
  std::size_t count = 0;
  std::vector<Event> more;

  // A closure event at the end.
  void add(std::function<void()> event) { nextSlot() = std::move(event); }
  // A new task event at the end, filled in place by the caller: no event is made and moved in.
  TaskEvent& addTaskEvent(TaskEvent::Kind kind) {
    TaskEvent& event = nextSlot().emplace<TaskEvent>();
    event.kind = kind;
    return event;
  }
  Event& nextSlot() { return count < kInline ? first[count++] : more.emplace_back(); }
  void operator()();
  void run(Event& event);
  // Lets go of the events and the session; the batch is kept for a later step.
  void clear() {
    for (std::size_t i = 0; i < count; ++i) first[i] = std::function<void()>();
    count = 0;
    more.clear();
    session.reset();
  }
};

}  // namespace platform::detail
