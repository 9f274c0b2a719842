// The request's context: the first end of a request is final, and the host hears of every call.
#include "platform/ext/host/extension_context.h"

#include <utility>

#include "platform/dispatch/dispatch_queue.h"

namespace platform {

ExtensionContext::ExtensionContext(std::vector<ExtensionItem> inputItems) : inputItems_(std::move(inputItems)) {}

// The observer's callback is copied under the lock and called only after the lock is released. A
// callback that calls back into the context, such as requestState(), therefore does not block on
// the mutex this call holds.
bool ExtensionContext::completeRequestReturningItems(std::vector<ExtensionItem> items,
                                                     std::function<void(bool expired)> completionHandler) {
  std::function<void(const std::vector<ExtensionItem>&)> tell;
  {
    std::lock_guard lock(mutex_);
    // A second end, whether a completion or a cancellation, stops here and returns false. It
    // leaves the stored items alone and notifies no one, so its handler is dropped without
    // running.
    if (state_ != RequestState::Open) return false;
    state_ = RequestState::Completed;
    returnedItems_ = std::move(items);
    tell = observer_.requestCompleted;
  }
  if (tell) tell(returnedItems_);  // final from here on: no lock needed to read it
  if (completionHandler) {
    // The handler is posted, never run inside this call; `expired` is always false here.
    DispatchQueue::main()->async([handler = std::move(completionHandler)] { handler(false); });
  }
  return true;
}

bool ExtensionContext::cancelRequestWithError(Error error) {
  std::function<void(const Error&)> tell;
  {
    std::lock_guard lock(mutex_);
    if (state_ != RequestState::Open) return false;
    state_ = RequestState::Cancelled;
    cancellationError_ = std::move(error);
    tell = observer_.requestCancelled;
  }
  if (tell) tell(*cancellationError_);
  return true;
}

void ExtensionContext::openURL(const Url& url, std::function<void(bool success)> completionHandler) {
  std::function<void(const Url&)> tell;
  {
    std::lock_guard lock(mutex_);
    // URLs are recorded and reported whatever the request's state, including after it has ended.
    openedURLs_.push_back(url);
    tell = observer_.urlOpened;
  }
  if (tell) tell(url);
  if (completionHandler) {
    // The handler always receives true.
    DispatchQueue::main()->async([handler = std::move(completionHandler)] { handler(true); });
  }
}

void ExtensionContext::setObserver(ExtensionContextObserver observer) {
  std::lock_guard lock(mutex_);
  // Installing an empty observer silences later calls. A call already past its locked section
  // still uses the copy it took.
  observer_ = std::move(observer);
}

RequestState ExtensionContext::requestState() const {
  std::lock_guard lock(mutex_);
  return state_;
}

std::vector<ExtensionItem> ExtensionContext::returnedItems() const {
  std::lock_guard lock(mutex_);
  return returnedItems_;
}

std::optional<Error> ExtensionContext::cancellationError() const {
  std::lock_guard lock(mutex_);
  return cancellationError_;
}

std::vector<Url> ExtensionContext::openedURLs() const {
  std::lock_guard lock(mutex_);
  return openedURLs_;
}

}  // namespace platform
