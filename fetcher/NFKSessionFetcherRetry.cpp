// Retries of the session fetcher: which failures are worth repeating, the back-off intervals with
// Retry-After, the retry timer on the main run loop and the restart.
#include <cctype>
#include <climits>

#include "fetcher/NFKSessionFetcher.h"
#include "platform/base/process_info.h"
#include "platform/dispatch/dispatch_group.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/timer.h"
#include "platform/net/http_cookie.h"
#include "platform/net/url_error.h"

using platform::Date;
using platform::Error;
using platform::InfoDictionary;

namespace {

// However a server answers, a fetch is not retried more often than this.
constexpr std::uint64_t kMaxRetryCount = 10;

}  // namespace

bool NFKSessionFetcher::isRetryError(const Error& error) {
  if (error.domain() == kNFKSessionFetcherStatusDomain) {
    auto code = error.code();
    return code == 408 || code == 502 || code == 503 || code == 504;
  }
  if (error.domain() == platform::kURLErrorDomain) {
    return error.code() == platform::url_error::kTimedOut || error.code() == platform::url_error::kNetworkConnectionLost;
  }
  return false;
}

bool NFKSessionFetcher::hasRetryAfterInterval() const {
  std::lock_guard lock(lock_);
  auto headers = responseHeadersUnsynchronized();
  return headers && headers->contains("Retry-After");
}

double NFKSessionFetcher::retryAfterInterval() const {
  std::optional<std::string> value;
  {
    std::lock_guard lock(lock_);
    auto headers = responseHeadersUnsynchronized();
    if (headers) value = headers->value("Retry-After");
  }
  if (!value) return 0;
  std::string_view text(*value);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  double seconds = 0;
  bool hasLetters = false;
  for (char c : text)
    if (std::isalpha(static_cast<unsigned char>(c))) hasLetters = true;
  if (hasLetters) {
    // An HTTP date: the time from now until then.
    if (auto date = platform::parseCookieDate(text)) seconds = date->secondsSince(Date::now());
  } else {
    // Whole seconds, as a 32-bit number read from the leading digits.
    bool negative = !text.empty() && text.front() == '-';
    if (negative || (!text.empty() && text.front() == '+')) text.remove_prefix(1);
    long long number = 0;
    for (char c : text) {
      if (!std::isdigit(static_cast<unsigned char>(c))) break;
      number = number * 10 + (c - '0');
      if (number > INT_MAX) {
        number = INT_MAX;
        break;
      }
    }
    seconds = static_cast<double>(negative ? -number : number);
  }
  return seconds < 0 ? 0 : seconds;
}

double NFKSessionFetcher::nextRetryIntervalUnsynchronized() const {
  if (statusCodeUnsynchronized() == 503) {
    auto headers = responseHeadersUnsynchronized();
    if (headers && headers->contains("Retry-After")) return retryAfterInterval();
  }
  double seconds = extras().lastRetryInterval * extras().retryFactor;
  if (extras().maxRetryInterval > 0 && seconds >= extras().maxRetryInterval) seconds = extras().maxRetryInterval;
  double minimum = minRetryIntervalUnsynchronized();
  if (seconds < minimum) seconds = minimum;
  return seconds;
}

void NFKSessionFetcher::shouldRetryNowForStatus(std::int64_t status, std::optional<Error> error, bool forceAssumeRetry,
                                                NFKSessionFetcherRetryResponse response) {
  bool forced = forceAssumeRetry;
  // A 401 with an authoriser that can fetch a new token: one retry without the old token.
  std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer;
  {
    std::lock_guard lock(lock_);
    if (status == 401 && !extras().hasAttemptedAuthRefresh && !redirectedToOtherOrigin_) authorizer = authorizer_;
  }
  if (authorizer) {
    auto primed = authorizer->primeForRefresh();
    if (primed && *primed) {
      forced = true;
      std::lock_guard lock(lock_);
      mutableExtras().hasAttemptedAuthRefresh = true;
      if (request_) request_->setValueForHttpHeaderField(std::nullopt, "Authorization");
    }
  }

  bool consult = false;
  bool suggested = false;
  NFKSessionFetcherRetryBlock block;
  {
    std::lock_guard lock(lock_);
    bool allowed = false;
    if (retryEnabled_ && extras().retryCount < kMaxRetryCount) {
      // Capped in time as well: never past three times the maximum interval since the first
      // request, Retry-After included.
      double elapsed = initialRequestDate_ ? Date::now().secondsSince(*initialRequestDate_) : 0;
      bool withinTime = extras().maxRetryInterval <= 0 || elapsed <= 3 * extras().maxRetryInterval;
      auto headers = responseHeadersUnsynchronized();
      bool retryAfter = headers && headers->contains("Retry-After");
      allowed = withinTime && (retryAfter || nextRetryIntervalUnsynchronized() < extras().maxRetryInterval);
    }
    if (allowed || forced) {
      consult = true;
      InfoDictionary info;
      if (downloadedData_ && !downloadedData_->empty()) info[kNFKSessionFetcherStatusDataKey] = NFKData(downloadedData_);
      Error statusError(kNFKSessionFetcherStatusDomain, status, std::move(info));
      bool errorWasGiven = error.has_value();
      if (!error) error = statusError;
      suggested = forced || isRetryError(*error) || (errorWasGiven && isRetryError(statusError));
      block = extras().retryBlock;
    }
  }
  if (!consult) {
    response(false);
    return;
  }
  if (block) {
    invokeOnCallbackQueueUnlessStopped([block, suggested, error, response] { block(suggested, error, response); });
    return;
  }
  response(suggested);
}

void NFKSessionFetcher::beginRetryTimer() {
  auto self = shared_from_this();
  if (!platform::isMainThread()) {
    callbackGroup_->async(platform::DispatchQueue::main(), [self] { self->beginRetryTimer(); });
    return;
  }
  destroyRetryTimer();
  {
    std::lock_guard lock(lock_);
    double interval = nextRetryIntervalUnsynchronized();
    if (extras().maxRetryInterval > 0 && interval > extras().maxRetryInterval) interval = extras().maxRetryInterval;
    mutableExtras().lastRetryInterval = interval;
    // The timer holds the fetcher until it fires or is destroyed.
    mutableExtras().retryTimer = platform::Timer::make(interval, false, [self](platform::Timer&) { self->retryTimerFired(); });
    platform::RunLoop::main()->addTimer(extras().retryTimer, platform::kRunLoopDefaultMode);
  }
  postNotificationOnMainThreadWithName(kNFKSessionFetcherRetryDelayStartedNotification, {}, false);
}

void NFKSessionFetcher::retryTimerFired() {
  destroyRetryTimer();
  std::shared_ptr<platform::Executor> queue;
  {
    std::lock_guard lock(lock_);
    ++mutableExtras().retryCount;
    queue = sessionDelegateQueue_;
  }
  auto self = shared_from_this();
  queue->async([self] { self->retryFetch(); });
}

void NFKSessionFetcher::retryFetch() {
  stopFetchReleasingCallbacks(false);
  bool forgetIdentifier;
  {
    std::lock_guard lock(lock_);
    forgetIdentifier = extras().sessionIdentifier && extras().didCreateSessionIdentifier;
  }
  // A retry gets a new background session, with a new identifier, of its own.
  if (forgetIdentifier) forgetSessionIdentifierForFetcher();
  NFKSessionFetcherCompletionHandler handler;
  {
    std::lock_guard lock(lock_);
    if (canShareSession_) session_.reset();
    handler = completionHandler_;
  }
  // The base class's own begin, never a subclass's: the handler taken is the one the fetch already
  // runs with (for an upload fetcher, its internal start completion, not the caller's callback).
  NFKSessionFetcher::beginFetchWithCompletionHandler(std::move(handler));
}

void NFKSessionFetcher::destroyRetryTimer() {
  std::shared_ptr<platform::Timer> timer;
  {
    std::lock_guard lock(lock_);
    if (!extras_) return;
    timer = std::move(extras_->retryTimer);
  }
  invalidateRetryTimer(timer);
}

void NFKSessionFetcher::invalidateRetryTimer(const std::shared_ptr<platform::Timer>& timer) {
  if (!timer) return;
  timer->invalidate();
  postNotificationOnMainThreadWithName(kNFKSessionFetcherRetryDelayStoppedNotification, {}, false);
}
