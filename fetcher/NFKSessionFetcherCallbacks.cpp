// Running the fetch's callbacks and completion on the callback queue, and its notifications.
#include "fetcher/NFKSessionFetcher.h"

#include <utility>

#include "platform/base/notification_center.h"
#include "platform/dispatch/dispatch_group.h"
#include "platform/dispatch/current_thread.h"
#include "platform/dispatch/dispatch_queue.h"

using platform::Bytes;
using platform::Date;
using platform::DispatchQueue;
using platform::Error;
using platform::InfoDictionary;

// ---- Callbacks

bool NFKSessionFetcher::isStoppedOrServiceStopped() const {
  std::shared_ptr<NFKSessionFetcherServiceProtocol> service;
  std::optional<Date> began;
  {
    std::lock_guard lock(lock_);
    if (userStoppedFetching_) return true;
    service = service_;
    began = initialBeginFetchDate_;
  }
  return stoppedByService(service, began);
}

bool NFKSessionFetcher::stoppedByService(const std::shared_ptr<NFKSessionFetcherServiceProtocol>& service,
                                         const std::optional<Date>& began) {
  // The service is asked without the fetcher's lock: the service takes its own lock first.
  if (!service) return false;
  auto stoppedAll = service->stoppedAllFetchersDate();
  return stoppedAll && began && *began <= *stoppedAll;
}

void NFKSessionFetcher::invokeOnCallbackQueue(std::shared_ptr<platform::Executor> callbackQueue, bool afterUserStopped,
                                              std::function<void()> block) {
  invokeOnCallbackQueueWith(callbackQueue, afterUserStopped, std::move(block));
}

void NFKSessionFetcher::enterCallbackGroup() { callbackGroup_->enter(); }

void NFKSessionFetcher::leaveCallbackGroup() { callbackGroup_->leave(); }

void NFKSessionFetcher::invokeOnCallbackQueueAfterUserStopped(bool afterUserStopped, std::function<void()> block) {
  std::shared_ptr<platform::Executor> queue;
  {
    std::lock_guard lock(lock_);
    queue = callbackQueue_;
  }
  invokeOnCallbackQueue(std::move(queue), afterUserStopped, std::move(block));
}

void NFKSessionFetcher::invokeOnCallbackUnsynchronizedQueueAfterUserStopped(bool afterUserStopped,
                                                                           std::function<void()> block) {
  invokeOnCallbackQueue(callbackQueue_, afterUserStopped, std::move(block));
}

void NFKSessionFetcher::invokeOnCallbackQueueUnlessStopped(std::function<void()> block) {
  invokeOnCallbackQueueAfterUserStopped(false, std::move(block));
}

void NFKSessionFetcher::invokeFetchCallbacksOnCallbackQueueWithData(NFKData data, std::optional<Error> error) {
  NFKSessionFetcherCompletionHandler handler;
  std::shared_ptr<platform::Executor> queue;
  bool parked = false;
  {
    std::lock_guard lock(lock_);
    handler = std::move(completionHandler_);  // taken, so that it can run only once
    completionHandler_ = nullptr;
    queue = callbackQueue_;
    if (handler && queue && !pendingCompletion_) {
      pendingCompletion_.emplace(PendingCompletion{shared_from_this(), std::move(handler), std::move(data), std::move(error)});
      parked = true;
    }
  }
  if (parked) {
    enterCallbackGroup();
    queue->async([this] { runPendingCompletion(); });
    return;
  }
  if (!handler) return;
  // The queued closure holds the fetcher while it runs; this one needs only the address.
  invokeOnCallbackQueueWith(queue, false, [this, handler = std::move(handler), data = std::move(data), error = std::move(error)] {
    runCompletionHandler(handler, data, error);
  });
}

void NFKSessionFetcher::runPendingCompletion() {
  // Destroyed last: it may hold the last reference to this fetcher.
  std::optional<PendingCompletion> completion;
  // Leaves also when the handler throws, so that waiters are not left hanging.
  struct Leave {
    NFKSessionFetcher& fetcher;
    ~Leave() { fetcher.leaveCallbackGroup(); }
  } leave{*this};
  bool stopped;
  std::shared_ptr<NFKSessionFetcherServiceProtocol> service;
  std::optional<Date> began;
  {  // isStoppedOrServiceStopped's reads, in the same lock
    std::lock_guard lock(lock_);
    completion.swap(pendingCompletion_);
    stopped = userStoppedFetching_;
    service = service_;
    began = initialBeginFetchDate_;
  }
  if (!completion || stopped || stoppedByService(service, began)) return;
  runCompletionHandler(completion->handler, completion->data, completion->error);
}

void NFKSessionFetcher::runCompletionHandler(const NFKSessionFetcherCompletionHandler& handler, const NFKData& data,
                                             const std::optional<Error>& error) {
  handler(data, error);
  if (!platform::NotificationCenter::defaultCenter().hasObservers(kNFKSessionFetcherCompletionInvokedNotification))
    return;
  InfoDictionary info;
  if (data) info[kNFKSessionFetcherCompletionDataKey] = data;
  if (error) info[kNFKSessionFetcherCompletionErrorKey] = *error;
  postNotificationOnMainThreadWithName(kNFKSessionFetcherCompletionInvokedNotification, std::move(info), false);
}

bool NFKSessionFetcher::isNotificationUnobservedOnMainThread(std::string_view name) {
  return platform::cachedIsMainThread() && !platform::NotificationCenter::defaultCenter().hasObservers(name);
}

void NFKSessionFetcher::postNotificationOnMainThreadWithName(std::string_view name, InfoDictionary userInfo,
                                                             bool requireAsync) {
  // With no observer of the name nothing would receive it. Off the main thread this also spares
  // the main thread a wake-up: an observer added after this check is added after the event too,
  // and gets the later ones.
  auto& center = platform::NotificationCenter::defaultCenter();
  if (!center.hasObservers(name)) return;
  if (platform::cachedIsMainThread() && !requireAsync) {
    center.post(std::string(name), shared_from_this(), std::move(userInfo));
    return;
  }
  // Delivered later, to the observers registered when it is posted on the main thread.
  DispatchQueue::main()->async(
      [name = std::string(name), object = std::shared_ptr<const void>(shared_from_this()),
       userInfo = std::move(userInfo)]() mutable {
        platform::NotificationCenter::defaultCenter().post(std::move(name), std::move(object), std::move(userInfo));
      });
}

void NFKSessionFetcher::setStopNotificationNeeded(bool needed) {
  std::lock_guard lock(lock_);
  stopNotificationNeeded_ = needed;
}

void NFKSessionFetcher::sendStopNotificationIfNeeded() {
  bool needed;
  {
    std::lock_guard lock(lock_);
    needed = stopNotificationNeeded_;
    stopNotificationNeeded_ = false;
  }
  if (needed) postNotificationOnMainThreadWithName(kNFKSessionFetcherStoppedNotification, {}, false);
}

const NFKData& NFKSessionFetcher::emptyDownloadedData() {
  // Never destroyed: fetches finish on any thread, also while the program exits.
  static const auto* empty = new NFKData(std::make_shared<const Bytes>());
  return *empty;
}
