// The context of one extension request: the input items the host delivered, and the calls with
// which the extension ends the request (complete, returning items; cancel, with an error) or asks
// the host to open a URL. The host watches the context through its observer and records what it
// received, so that it can report it.
//
// Threads: the extension calls it on the main thread, as the host does; the recorded state may be
// read from any thread. The completion handlers given to completeRequest and openURL run later on
// the main queue, never within the call.
//
// Ownership: the host and the principal controller share the context; handlers are released once
// they have run.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/url.h"
#include "platform/ext/host/extension_item.h"

namespace platform {

// Where a request stands: open until the first completion or cancellation, which is final.
enum class RequestState { Open, Completed, Cancelled };

// What the host hears, as it happens, on the thread of the call.
struct ExtensionContextObserver {
  std::function<void(const std::vector<ExtensionItem>& returnedItems)> requestCompleted;
  std::function<void(const Error& error)> requestCancelled;
  std::function<void(const Url& url)> urlOpened;
};

class ExtensionContext : public std::enable_shared_from_this<ExtensionContext> {
 public:
  explicit ExtensionContext(std::vector<ExtensionItem> inputItems = {});
  ExtensionContext(const ExtensionContext&) = delete;
  ExtensionContext& operator=(const ExtensionContext&) = delete;

  const std::vector<ExtensionItem>& inputItems() const { return inputItems_; }

  // Ends the request successfully with `items`. `completionHandler` (may be empty) runs later on the
  // main queue with `expired` false. Only the first completion or cancellation of a request counts:
  // a later one changes nothing and its handler never runs. Returns whether this call ended it.
  bool completeRequestReturningItems(std::vector<ExtensionItem> items,
                                     std::function<void(bool expired)> completionHandler = nullptr);
  // Ends the request as cancelled, with `error` as the reason. Only the first end counts, as above.
  bool cancelRequestWithError(Error error);

  // Asks the host to open `url` (in the app it belongs to). The host records it; `completionHandler`
  // (may be empty) runs later on the main queue with whether it was opened. Any number per request.
  void openURL(const Url& url, std::function<void(bool success)> completionHandler = nullptr);

  // --- Host side.
  void setObserver(ExtensionContextObserver observer);
  RequestState requestState() const;
  bool isRequestFinished() const { return requestState() != RequestState::Open; }
  std::vector<ExtensionItem> returnedItems() const;
  std::optional<Error> cancellationError() const;
  // The URLs asked for, oldest first.
  std::vector<Url> openedURLs() const;

 private:
  const std::vector<ExtensionItem> inputItems_;
  mutable std::mutex mutex_;
  RequestState state_ = RequestState::Open;
  std::vector<ExtensionItem> returnedItems_;
  std::optional<Error> cancellationError_;
  std::vector<Url> openedURLs_;
  ExtensionContextObserver observer_;
};

}  // namespace platform
