// Finishing and stopping a fetch, and waiting for its completion.
#include "fetcher/NFKSessionFetcher.h"

#include <thread>
#include <utility>

#include "platform/base/file_io.h"
#include "platform/base/notification_center.h"
#include "platform/dispatch/dispatch_group.h"
#include "platform/dispatch/current_thread.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/monotonic_time.h"
#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/timer.h"
#include "platform/net/url_error.h"

using platform::Bytes;
using platform::Date;
using platform::DispatchQueue;
using platform::Error;
using platform::InfoDictionary;

// ---- Finishing and stopping

void NFKSessionFetcher::finishWithError(std::optional<Error> error, bool shouldRetry) {
  Finish finish;
  {
    std::lock_guard lock(lock_);
    finishUnsynchronized(std::move(error), shouldRetry, statusCodeUnsynchronized(), finish);
  }
  completeFinish(finish);
}

void NFKSessionFetcher::finishUnsynchronized(std::optional<Error> error, bool shouldRetry, std::int64_t status,
                                             Finish& finish) {
  NFKData& data = finish.data;
  bool& handOn = finish.handOn;
  {
    finish.identifier = extras().sessionIdentifier;
    bool succeeded = !error && status >= 0 && status < 300;
    if (!succeeded && !hasLoggedError_) {
      logNowWithError(error);
      hasLoggedError_ = true;
    } else if (succeeded && !deferResponseBodyLogging_) {
      logNowWithError(std::nullopt);
    }
    if (succeeded) {
      if (extras().destinationFileURL && downloadedData_ && !downloadedData_->empty()) {
        // A body that a data task fetched for a file (a "data" URL) is written there now.
        auto path = extras().destinationFileURL->filePath();
        std::error_code ec;
        if (path) std::filesystem::create_directories(path->parent_path(), ec);
        auto written = path ? platform::writeFileAtomically(*path, *downloadedData_, 0644)
                            : platform::Expected<void>(Error(platform::kPosixErrorDomain, EINVAL));
        if (written) {
          downloadedData_.reset();
          downloadedBuffer_.reset();
        } else {
          error = written.error();
          mutableExtras().downloadFinishedError = error;
        }
      }
      data = downloadedData_;
      handOn = true;
    } else if (!shouldRetry) {
      if (error) {
        auto resumeBlock = std::move(mutableExtras().resumeDataBlock);
        mutableExtras().resumeDataBlock = nullptr;
        auto* resumeData = platform::infoValue<Bytes>(error->userInfo(), platform::kURLSessionDownloadTaskResumeDataKey);
        if (resumeBlock && resumeData) {
          NFKData copy = std::make_shared<const Bytes>(*resumeData);
          invokeOnCallbackQueueAfterUserStopped(true, [resumeBlock, copy] { resumeBlock(copy); });
        }
      } else {
        InfoDictionary info;
        if (downloadedData_ && !downloadedData_->empty())
          info[kNFKSessionFetcherStatusDataKey] = NFKData(downloadedData_);
        error = Error(kNFKSessionFetcherStatusDomain, status, std::move(info));
      }
      if (downloadedData_ && !downloadedData_->empty()) data = downloadedData_;
      if (extras().retryCount > 0) {
        InfoDictionary info = error->userInfo();
        info[kNFKSessionFetcherElapsedIntervalWithRetriesKey] =
            initialRequestDate_ ? Date::now().secondsSince(*initialRequestDate_) : 0.0;
        info[kNFKSessionFetcherNumberOfRetriesDoneKey] = extras().retryCount;
        error = Error(error->domain(), error->code(), std::move(info));
      }
      handOn = true;
    }
  }
  finish.shouldRetry = shouldRetry;
  finish.stopNotificationOwed = std::exchange(stopNotificationNeeded_, false);
  // The usual completion is parked in this same lock (see invokeFetchCallbacksOnCallbackQueueWithData),
  // inside the callback group at once so that no waiter sees the fetch ended before its callback.
  // Its body and error go there directly.
  if (handOn && completionHandler_ && callbackQueue_ && !pendingCompletion_) {
    pendingCompletion_.emplace(PendingCompletion{shared_from_this(), std::exchange(completionHandler_, nullptr),
                                                 std::move(finish.data), std::move(error)});
    enterCallbackGroup();
    finish.parkedQueue = callbackQueue_;
  } else {
    finish.error = std::move(error);
  }
}

bool NFKSessionFetcher::stopInFinishUnsynchronized(Finish& finish, Stop& stop) {
  // Only when nothing between here and completeFinish's own stop could look at the fetcher: no
  // observed notification, no retry, no background session, no retry timer, a parked completion.
  if (!stopIsOwn_ || !finish.handOn || !finish.parkedQueue || finish.shouldRetry || finish.identifier ||
      (extras_ && (extras_->sessionIdentifier || extras_->retryTimer)))
    return false;
  if (finish.stopNotificationOwed) {
    if (!isNotificationUnobservedOnMainThread(kNFKSessionFetcherStoppedNotification)) return false;
    finish.stopNotificationOwed = false;  // posted now, it would reach nobody
  }
  stopUnsynchronized(shouldReleaseCallbacksUponCompletion(), false, stop);
  return true;
}

void NFKSessionFetcher::completeFinish(Finish& finish, Stop* stop) {
  removePersistedBackgroundSession(finish.identifier);
  if (finish.shouldRetry) beginRetryTimer();
  if (finish.stopNotificationOwed)
    postNotificationOnMainThreadWithName(kNFKSessionFetcherStoppedNotification, {}, false);
  if (finish.handOn) {
    if (finish.parkedQueue) {
      finish.parkedQueue->async([this] { runPendingCompletion(); });
    } else {
      invokeFetchCallbacksOnCallbackQueueWithData(std::move(finish.data), std::move(finish.error));
    }
    if (stop) {
      // The fetcher's reference is taken only for a service to be told; with the callbacks released
      // in the lock, nothing left here can drop the last other reference.
      if (stop->service || !stop->released || stop->toInvalidate || stop->authorizer) {
        completeStop(*stop, shared_from_this());
      } else {
        if (stop->stopNotificationOwed)
          postNotificationOnMainThreadWithName(kNFKSessionFetcherStoppedNotification, {}, false);
        stop->backgroundTask.end();
      }
    } else {
      stopFetchReleasingCallbacks(shouldReleaseCallbacksUponCompletion());
    }
  }
}

void NFKSessionFetcher::stopFetching() {
  {
    std::lock_guard lock(lock_);
    userStoppedFetching_ = true;
  }
  stopFetchReleasingCallbacks(true);
}

void NFKSessionFetcher::stopFetchReleasingCallbacks(bool shouldReleaseCallbacks) {
  // Held to the end: a released callback may hold the last other reference to this fetcher.
  auto self = shared_from_this();
  std::unique_lock lock(lock_);
  bool systemHandlerWaits = false;
  if (extras_ && (extras_->sessionIdentifier || extras_->retryTimer)) {
    // A background identifier or a retry timer is dealt with outside the lock first.
    std::optional<std::string> identifier = extras_->sessionIdentifier;
    std::shared_ptr<platform::Timer> retryTimer = std::move(extras_->retryTimer);
    lock.unlock();
    removePersistedBackgroundSession(identifier);
    invalidateRetryTimer(retryTimer);
    // A background session whose events the platform is still delivering stays until they end.
    systemHandlerWaits = systemCompletionHandlerForSessionIdentifier(identifier) != nullptr;
    lock.lock();
  }
  Stop stop;
  stopUnsynchronized(shouldReleaseCallbacks, systemHandlerWaits, stop);
  lock.unlock();
  completeStop(stop, self);
}

void NFKSessionFetcher::stopUnsynchronized(bool shouldReleaseCallbacks, bool systemHandlerWaits, Stop& stop) {
  stop.shouldReleaseCallbacks = shouldReleaseCallbacks;
  hasStoppedFetching_ = true;
  stop.service = service_;
  stop.authorizer = authorizer_;
  if (stop.authorizer) stop.request = request_;  // only an authorizer needs it
  bool cancelledTask = false;
  if (sessionTask_) {
    auto task = std::move(sessionTask_);
    sessionTask_.reset();
    if (!isUsingTestBlock_) {
      if (auto response = task->response()) response_ = std::move(response);
    }
    if (task->state() != platform::UrlSessionTaskState::Completed) {
      auto download = std::dynamic_pointer_cast<platform::UrlSessionDownloadTask>(task);
      if (download && extras().resumeDataBlock) {
        auto block = std::move(mutableExtras().resumeDataBlock);
        mutableExtras().resumeDataBlock = nullptr;
        auto queue = callbackQueue_;
        auto group = callbackGroup_;
        group->enter();
        download->cancelByProducingResumeData([block, queue, group](std::optional<Bytes> resumeData) {
          NFKData data = resumeData ? std::make_shared<const Bytes>(std::move(*resumeData)) : nullptr;
          if (!queue) {
            group->leave();
            return;
          }
          queue->async([block, data, group] {
            block(data);
            group->leave();
          });
        });
      } else {
        task->cancel();
      }
      cancelledTask = true;
    }
  }
  if (shouldInvalidateSession_ && session_ && !systemHandlerWaits) {
    auto session = std::move(session_);
    session_.reset();
    shouldInvalidateSession_ = false;
    if (cancelledTask) {
      sessionNeedingInvalidation_ = session;
    } else {
      stop.toInvalidate = session;
    }
  }
  stop.stopNotificationOwed = std::exchange(stopNotificationNeeded_, false);
  stop.backgroundTask = std::exchange(backgroundTask_, {});
  // With nothing to do between here and the release (no session to finish, no notification, no
  // authoriser to tell), the callbacks go in this same lock.
  if (shouldReleaseCallbacks && !stop.toInvalidate && !stop.stopNotificationOwed && !stop.authorizer) {
    releaseCallbacksUnsynchronized();
    stop.released = true;
  }
}

void NFKSessionFetcher::completeStop(Stop& stop, const std::shared_ptr<NFKSessionFetcher>& self) {
  if (stop.toInvalidate) stop.toInvalidate->finishTasksAndInvalidate();
  if (stop.stopNotificationOwed) postNotificationOnMainThreadWithName(kNFKSessionFetcherStoppedNotification, {}, false);
  if (stop.authorizer && stop.request) stop.authorizer->stopAuthorizationForRequest(*stop.request);
  if (stop.shouldReleaseCallbacks && !stop.released) {
    std::lock_guard relock(lock_);
    releaseCallbacksUnsynchronized();
    authorizer_.reset();
  }
  if (stop.service) stop.service->fetcherDidStop(self);
  stop.backgroundTask.end();
}

void NFKSessionFetcher::releaseCallbacks() {
  std::lock_guard lock(lock_);
  releaseCallbacksUnsynchronized();
}

void NFKSessionFetcher::releaseCallbacksUnsynchronized() {
  callbackQueue_.reset();
  completionHandler_ = nullptr;
  if (!extras_) return;
  extras_->configurationBlock = nullptr;
  extras_->didReceiveResponseBlock = nullptr;
  extras_->challengeBlock = nullptr;
  extras_->willRedirectBlock = nullptr;
  extras_->sendProgressBlock = nullptr;
  extras_->receivedProgressBlock = nullptr;
  extras_->downloadProgressBlock = nullptr;
  extras_->accumulateDataBlock = nullptr;
  extras_->willCacheURLResponseBlock = nullptr;
  extras_->retryBlock = nullptr;
  extras_->testBlock = nullptr;
  extras_->resumeDataBlock = nullptr;
}

bool NFKSessionFetcher::waitForCompletionWithTimeout(double timeoutInSeconds) {
  // Measured on the monotonic clock: an injected wall clock that stands still must not stretch the wait.
  const auto deadline = platform::deadlineAfter(timeoutInSeconds);
  bool spinRunLoop;
  {
    std::lock_guard lock(lock_);
    auto main = DispatchQueue::main();
    spinRunLoop = platform::cachedIsMainThread() && (!callbackQueue_ || callbackQueue_ == main);
  }
  for (;;) {
    bool ended;
    {
      std::lock_guard lock(lock_);
      ended = (!sessionTask_ || sessionTask_->state() == platform::UrlSessionTaskState::Completed) &&
              !completionHandler_;
    }
    if (ended && callbackGroup_->wait(spinRunLoop ? 0 : 0.1)) return true;
    if (platform::MonotonicClock::now() >= deadline) return false;
    if (spinRunLoop) {
      platform::RunLoop::current()->runInMode(platform::kRunLoopDefaultMode, 0.001);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}
