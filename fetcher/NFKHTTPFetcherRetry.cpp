// The older fetcher's retry decision and timer, callback delivery and notifications.
#include "fetcher/NFKHTTPFetcher.h"

#include <algorithm>
#include <utility>

#include "platform/base/notification_center.h"
#include "platform/base/process_info.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/timer.h"
#include "platform/net/url_error.h"

using platform::Error;

// ---- Retry decision

bool NFKHTTPFetcher::isRetryError(const Error& error) {
  // The status codes 408, 503 and 504, and two codes in the URL error domain, count as retryable.
  // Every other domain and code does not.
  if (error.domain() == kNFKHTTPFetcherStatusDomain)
    return error.code() == 408 || error.code() == 503 || error.code() == 504;
  if (error.domain() == platform::kURLErrorDomain) return error.code() == -1001 || error.code() == -1005;
  return false;
}

double NFKHTTPFetcher::nextRetryIntervalLocked() const {
  // The last wait is multiplied by the factor, capped at the maximum and floored at the minimum.
  // With min 1, factor 2 and max 60, a last wait of 2 gives 4 and one of 40 gives 60. When the
  // maximum is below the minimum, the minimum wins.
  return std::max(minRetryInterval_, std::min(lastRetryInterval_ * retryFactor_, maxRetryInterval_));
}

double NFKHTTPFetcher::nextRetryInterval() const {
  std::lock_guard lock(lock_);
  return nextRetryIntervalLocked();
}

bool NFKHTTPFetcher::shouldRetryNowForStatus(std::int64_t status, std::optional<Error> error) {
  std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer;
  {
    std::lock_guard lock(lock_);
    // hasAttemptedAuthRefresh_ limits this to one 401 per fetch, and primeForRefresh is called
    // without the lock held.
    if (status == 401 && !hasAttemptedAuthRefresh_) authorizer = authorizer_;
  }
  // A 401 may be retried once, whatever the retry settings, when the authoriser can refresh.
  bool forced = false;
  if (authorizer) {
    auto primed = authorizer->primeForRefresh();
    if (primed && *primed) forced = true;
  }
  std::shared_ptr<void> delegate;
  NFKHTTPFetcherRetrySelector selector;
  NFKHTTPFetcherRetryBlock block;
  {
    std::lock_guard lock(lock_);
    if (forced) {
      hasAttemptedAuthRefresh_ = true;
      // The Authorization header is removed so the retried request does not resend the credential
      // that was rejected.
      if (request_) request_->setValueForHttpHeaderField(std::nullopt, "Authorization");
    } else {
      // Retries end once the next wait would reach the maximum. With max 60, a next wait of 60
      // gives no retry, and so does a maximum of 0.
      if (!retryEnabled_ || !(nextRetryIntervalLocked() < maxRetryInterval_)) return false;
      // Nothing is retried once three times the longest wait has passed since the first request.
      if (maxRetryInterval_ > 0 && initialRequestDate_ &&
          platform::Date::now().secondsSince(*initialRequestDate_) > 3 * maxRetryInterval_)
        return false;
    }
    // When no error is given, one is built from the status.
    if (!error) error = statusError(status);
    delegate = delegate_;
    selector = retrySelector_;
    block = retryBlock_;
  }
  bool answer = forced || isRetryError(*error);
  // The selector and then the block may each override the answer, and each sees the answer before
  // it.
  if (selector && delegate) answer = selector(delegate, *this, answer, error);
  if (block) answer = block(answer, error);
  return answer;
}

Error NFKHTTPFetcher::statusError(std::int64_t status) const {
  std::lock_guard lock(lock_);
  platform::InfoDictionary info;
  if (downloadedData_ && !downloadedData_->empty())
    info[kNFKHTTPFetcherStatusDataKey] = NFKData(std::make_shared<const platform::Bytes>(*downloadedData_));
  return Error(kNFKHTTPFetcherStatusDomain, status, std::move(info));
}

// ---- Retry timer

void NFKHTTPFetcher::beginRetryTimer() {
  std::shared_ptr<platform::Executor> queue;
  double interval;
  {
    std::lock_guard lock(lock_);
    queue = delegateQueue_;
    // The wait is clamped to the maximum when that is positive, a maximum of 0 means no cap, and
    // the wait is never below 0.
    interval = std::max(0.0, std::min(nextRetryIntervalLocked(), maxRetryInterval_ > 0 ? maxRetryInterval_ : nextRetryIntervalLocked()));
  }
  // With a delegate queue, the timer must be started on the main thread, since it then runs on the
  // main run loop, so the call is reposted there.
  if (queue && !platform::isMainThread()) {
    auto self = shared_from_this();
    platform::RunLoop::main()->perform([self] { self->beginRetryTimer(); });
    return;
  }
  primeRetryTimerWithNewTimeInterval(interval);
  postNotification(kNFKHTTPFetcherRetryDelayStartedNotification);
}

void NFKHTTPFetcher::primeRetryTimerWithNewTimeInterval(double seconds) {
  // The old timer is destroyed before the lock is taken because destroyRetryTimer takes lock_
  // itself. lastRetryInterval_ keeps this wait, so the next interval is built on it.
  destroyRetryTimer();
  std::lock_guard lock(lock_);
  lastRetryInterval_ = seconds;
  auto loop = delegateQueue_ ? platform::RunLoop::main() : platform::RunLoop::current();
  // The timer holds the fetcher while it waits, as a scheduled timer holds its target.
  auto self = shared_from_this();
  retryTimer_ = loop->performAfterDelay(seconds, [self] { self->retryTimerFired(); });
}

void NFKHTTPFetcher::retryTimerFired() {
  destroyRetryTimer();
  std::lock_guard lock(lock_);
  // The count goes up before the fetch restarts, so it counts each retry that has begun.
  ++retryCount_;
  retryFetch();
}

void NFKHTTPFetcher::destroyRetryTimer() {
  std::shared_ptr<platform::Timer> timer;
  {
    std::lock_guard lock(lock_);
    // The timer is taken out under the lock and invalidated outside it. The stopped notification
    // is posted only when a timer existed.
    timer = std::move(retryTimer_);
    retryTimer_.reset();
  }
  if (!timer) return;
  timer->invalidate();
  postNotification(kNFKHTTPFetcherRetryDelayStoppedNotification);
}

// ---- Callbacks and notifications

void NFKHTTPFetcher::invokeFetchCallbacksWithData(NFKData data, std::optional<Error> error) {
  Callbacks callbacks;
  {
    std::lock_guard lock(lock_);
    // The callbacks are read under the lock and run outside it.
    callbacks = {delegate_, finishedSelector_, completionBlock_};
  }
  invokeCallbacks(callbacks, std::move(data), std::move(error));
}

void NFKHTTPFetcher::invokeFetchCallbacksOnDelegateQueueWithData(NFKData data, std::optional<Error> error) {
  std::shared_ptr<platform::Executor> queue;
  Callbacks callbacks;
  {
    std::lock_guard lock(lock_);
    queue = delegateQueue_;
    callbacks = {delegate_, finishedSelector_, completionBlock_};
  }
  if (!queue) {
    // Without a delegate queue, the callbacks run on the calling thread.
    invokeCallbacks(callbacks, std::move(data), std::move(error));
    return;
  }
  // The callbacks are captured now, so a later release does not lose them.
  queue->async([self = shared_from_this(), callbacks = std::move(callbacks), data = std::move(data),
                error = std::move(error)] { self->invokeCallbacks(callbacks, data, error); });
}

void NFKHTTPFetcher::invokeCallbacks(const Callbacks& callbacks, NFKData data, std::optional<Error> error) {
  // The delegate selector runs first, then the completion. The completion-invoked notification
  // follows on the main queue, carrying the data and error present, and its object keeps the
  // fetcher alive until it is posted.
  if (callbacks.finishedSelector && callbacks.delegate) callbacks.finishedSelector(callbacks.delegate, *this, data, error);
  if (callbacks.completion) callbacks.completion(data, error);
  platform::InfoDictionary info;
  if (data) info[kNFKHTTPFetcherCompletionDataKey] = data;
  if (error) info[kNFKHTTPFetcherCompletionErrorKey] = *error;
  platform::DispatchQueue::main()->async(
      [object = std::shared_ptr<const void>(shared_from_this()), info = std::move(info)]() mutable {
        platform::NotificationCenter::defaultCenter().post(kNFKHTTPFetcherCompletionInvokedNotification, std::move(object),
                                                           std::move(info));
      });
}

void NFKHTTPFetcher::postNotification(std::string_view name, platform::InfoDictionary userInfo) {
  platform::NotificationCenter::defaultCenter().post(std::string(name), shared_from_this(), std::move(userInfo));
}

void NFKHTTPFetcher::sendStopNotificationIfNeeded() {
  bool needed;
  {
    std::lock_guard lock(lock_);
    // Clearing the flag while reading it lets each request for a stop notification post it only
    // once.
    needed = std::exchange(stopNotificationNeeded_, false);
  }
  if (needed) postNotification(kNFKHTTPFetcherStoppedNotification);
}
