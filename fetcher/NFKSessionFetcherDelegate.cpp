// The session fetcher as the delegate of its URL session: response, data, completion, redirects,
// challenges, body streams and downloads.
#include <mutex>

#include "fetcher/NFKSessionFetcher.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/base/file_io.h"
#include "platform/net/url_error.h"
#include "platform/net/url_parts.h"

using platform::Bytes;
using platform::Error;
using platform::Url;
using platform::UrlRequest;

namespace {

// One trust evaluation at a time in the process (the fetcher class's lock).
std::mutex& classLock() {
  // Function-local static, so it is built on first use and shared by every fetcher in the process;
  // being in an unnamed namespace, it is reachable only from this file, where evaluateServerTrust
  // takes it.
  static std::mutex mutex;
  return mutex;
}

}  // namespace

// Locking wrapper for callers that do not already hold lock_; the result is the same as
// recordTaskUnsynchronized's.
bool NFKSessionFetcher::recordTask(const TaskPtr& task) {
  std::lock_guard lock(lock_);
  return recordTaskUnsynchronized(task);
}

// Caller holds lock_. Returns true when task is the one already recorded, or when nothing is
// recorded yet and the fetch has not stopped, in which case task becomes sessionTask_. It returns
// false for a second, different task, or for any task arriving after a stop.
bool NFKSessionFetcher::recordTaskUnsynchronized(const TaskPtr& task) {
  // A task recorded already is not assigned again: that would take and drop a reference per event.
  if (sessionTask_) {
    if (sessionTask_ != task) return false;
  } else {
    if (hasStoppedFetching_) return false;
    sessionTask_ = task;
  }
  // The task's original request is taken only when request_ is empty, so a request already
  // rewritten by a redirect is kept.
  if (!request_) request_ = task->originalRequest();
  return true;
}

void NFKSessionFetcher::didReceiveResponse(const SessionPtr&, const TaskPtr& task,
                                           const std::shared_ptr<const platform::UrlResponse>& response,
                                           std::function<void(platform::UrlSessionResponseDisposition)> completionHandler) {
  bool recorded;
  NFKSessionFetcherDidReceiveResponseBlock block;
  {
    std::lock_guard lock(lock_);
    recorded = recordTaskUnsynchronized(task);
    // The caller's block is copied under lock_ so it can be called after the lock is released.
    if (recorded) block = extras().didReceiveResponseBlock;
    // Without a block of the caller's the response is allowed at once, in this same lock.
    if (recorded && !block) restartBodyUnsynchronized(platform::UrlSessionResponseDisposition::Allow);
  }
  // A task that is not this fetcher's has its response cancelled, and no body is reset.
  if (!recorded) {
    completionHandler(platform::UrlSessionResponseDisposition::Cancel);
    return;
  }
  if (!block) {
    completionHandler(platform::UrlSessionResponseDisposition::Allow);
    return;
  }
  // Whatever the caller's block chooses resets the stored body under lock_ before the session
  // hears the choice, so no data for the new response can land in the old body.
  auto dispositionHandler = [self = shared_from_this(), completionHandler = std::move(completionHandler)](
                                platform::UrlSessionResponseDisposition disposition) {
    {
      std::lock_guard lock(self->lock_);
      self->restartBodyUnsynchronized(disposition);
    }
    completionHandler(disposition);
  };
  invokeOnCallbackQueueAfterUserStopped(
      true, [block = std::move(block), response, dispositionHandler = std::move(dispositionHandler)] {
        block(response, dispositionHandler);
      });
}

// Caller holds lock_. hadData is read before the length is cleared. Example: 500 bytes passed to
// the accumulate block, then a new response allowed: the length goes to 0 and block(nullptr) is
// queued to tell the caller to drop what it gathered.
void NFKSessionFetcher::restartBodyUnsynchronized(platform::UrlSessionResponseDisposition disposition) {
  bool hadData = downloadedLength_ > 0;
  // The body starts again: a response after a response replaces what came before. Callers that
  // hold the old body keep it as it was.
  if (downloadedData_) downloadedData_ = emptyDownloadedData();
  downloadedBuffer_.reset();
  downloadedLength_ = 0;
  // The restart signal is skipped for Cancel, since no more data will follow, and when nothing had
  // been delivered yet.
  if (disposition != platform::UrlSessionResponseDisposition::Cancel && hadData && extras().accumulateDataBlock) {
    auto block = extras().accumulateDataBlock;
    invokeOnCallbackQueueUnlessStopped([block] { block(nullptr); });
  }
}

// The bytes are copied once into an immutable shared chunk; appendDownloadedDataUnsynchronized can
// then keep a lone chunk as the body without copying it again.
void NFKSessionFetcher::didReceiveData(const SessionPtr& session, const TaskPtr& task, const Bytes& data) {
  didReceiveSharedData(session, task, std::make_shared<const Bytes>(data));
}

void NFKSessionFetcher::didReceiveSharedData(const SessionPtr&, const TaskPtr& task, const NFKData& chunk) {
  TaskPtr taskToCancel;
  {
    std::lock_guard lock(lock_);
    // Data for a foreign task is dropped, and so are null or empty chunks, so they never start a
    // body or fire progress.
    if (!recordTaskUnsynchronized(task) || !chunk || chunk->empty()) return;
    auto length = static_cast<std::int64_t>(chunk->size());
    // With an accumulate block, the fetcher stores nothing: it only counts the length and forwards
    // the chunk. No download limit is checked on this path.
    if (extras().accumulateDataBlock) {
      downloadedLength_ += length;
      auto block = extras().accumulateDataBlock;
      invokeOnCallbackQueueUnlessStopped([block, chunk] { block(chunk); });
      return;
    }
    // After a user stop, or once the size limit has tripped, further chunks are dropped without
    // progress.
    if (userStoppedFetching_ || bodyLimitError_) return;
    // The limit is tested on the size after this chunk. Example: maximum 1000, 900 held, chunk of
    // 200 gives 1100 > 1000, so the chunk is not stored, the body is dropped and the task is
    // handed out to be cancelled.
    if (!exceedsDownloadLimitUnsynchronized(downloadedLength_ + length, taskToCancel)) {
      appendDownloadedDataUnsynchronized(chunk);
      if (extras().receivedProgressBlock) {
        auto block = extras().receivedProgressBlock;
        auto total = downloadedLength_;
        invokeOnCallbackQueueUnlessStopped([block, length, total] { block(length, total); });
      }
    }
  }
  // Cancelling happens after lock_ is released; taskToCancel is set only on the first overflow.
  if (taskToCancel) taskToCancel->cancel();
}

// Caller holds lock_. A total equal to maximumDownloadSize_ still passes. On the first overflow,
// an error carrying the request URL is recorded, the body is discarded and the task is returned.
// Later overflows only return true and leave taskToCancel untouched.
bool NFKSessionFetcher::exceedsDownloadLimitUnsynchronized(std::int64_t total, TaskPtr& taskToCancel) {
  if (total <= maximumDownloadSize_) return false;
  if (bodyLimitError_) return true;
  auto url = request_ && request_->url() ? request_->url()->absoluteString() : std::string();
  bodyLimitError_ = platform::makeURLError(platform::url_error::kDataLengthExceedsMaximum, url);
  downloadedData_.reset();
  downloadedBuffer_.reset();
  downloadedLength_ = 0;
  taskToCancel = sessionTask_;
  return true;
}

// Caller holds lock_. For chunks A of 10 bytes and B of 5: A becomes the body as is. On B, a new
// buffer reserves 15, copies A, becomes both downloadedData_ and downloadedBuffer_, and then gets
// B appended. Further chunks append to that buffer in place.
void NFKSessionFetcher::appendDownloadedDataUnsynchronized(const NFKData& chunk) {
  if (!downloadedData_ || downloadedData_->empty()) {
    // Chunks never change, so the first one is the body until a second one arrives.
    downloadedData_ = chunk;
    downloadedBuffer_.reset();
  } else {
    // A buffer a caller took (held beyond downloadedData_ and downloadedBuffer_) stays as it was
    // taken: the body goes on in a new one. Copies are only handed out under this lock.
    if (downloadedBuffer_ && downloadedBuffer_.use_count() > 2) downloadedBuffer_.reset();
    // A missing buffer (the second chunk, or one reset because a caller still shares it) is
    // rebuilt from the current body, so the caller's copy never sees later chunks.
    if (!downloadedBuffer_) {
      auto buffer = std::make_shared<Bytes>();
      buffer->reserve(downloadedData_->size() + chunk->size());
      buffer->insert(buffer->end(), downloadedData_->begin(), downloadedData_->end());
      downloadedData_ = buffer;
      downloadedBuffer_ = std::move(buffer);
    }
    downloadedBuffer_->insert(downloadedBuffer_->end(), chunk->begin(), chunk->end());
  }
  // The length always follows the stored body, which also resets any count left from the
  // accumulate path.
  downloadedLength_ = static_cast<std::int64_t>(downloadedData_->size());
}

// Lets the caller's block replace or refuse the response about to be cached. A foreign task gets
// nullopt, meaning nothing is cached, and without a block the proposed response is cached
// unchanged.
void NFKSessionFetcher::willCacheResponse(const SessionPtr&, const TaskPtr& task,
                                          const platform::CachedUrlResponse& proposed,
                                          std::function<void(std::optional<platform::CachedUrlResponse>)> completionHandler) {
  bool recorded;
  NFKSessionFetcherWillCacheURLResponseBlock block;
  {
    std::lock_guard lock(lock_);
    recorded = recordTaskUnsynchronized(task);
    if (recorded) block = extras().willCacheURLResponseBlock;
  }
  if (!recorded) {
    completionHandler(std::nullopt);
    return;
  }
  if (block) {
    invokeOnCallbackQueueAfterUserStopped(true, [block, proposed, completionHandler] { block(proposed, completionHandler); });
  } else {
    completionHandler(proposed);
  }
}

// The task is recorded and the block is read under two separate acquisitions of lock_. Progress
// figures go to the block exactly as the session reports them.
void NFKSessionFetcher::didSendBodyData(const SessionPtr&, const TaskPtr& task, std::int64_t bytesSent,
                                        std::int64_t totalBytesSent, std::int64_t totalBytesExpectedToSend) {
  if (!recordTask(task)) return;
  NFKSessionFetcherSendProgressBlock block;
  {
    std::lock_guard lock(lock_);
    block = extras().sendProgressBlock;
  }
  if (block) {
    invokeOnCallbackQueueUnlessStopped(
        [block, bytesSent, totalBytesSent, totalBytesExpectedToSend] { block(bytesSent, totalBytesSent, totalBytesExpectedToSend); });
  }
}

void NFKSessionFetcher::didCompleteWithError(const SessionPtr& session, const TaskPtr& task,
                                             const std::optional<Error>& platformError) {
  // Everything is decided under lock_ into the locals below; session invalidation, finishing and
  // retry decisions run after it is released.
  std::int64_t status = 0;
  std::optional<Error> error = platformError;
  bool forceRetry = false;
  bool recorded;
  std::shared_ptr<platform::UrlSession> waiting;
  Finish finish;
  bool finished = false;
  Stop stop;
  bool stopped = false;
  {
    std::lock_guard lock(lock_);
    recorded = recordTaskUnsynchronized(task);
    // An unrecorded task is one cancelled by stopUnsynchronized. The session parked for it is
    // finished only if it is the session reporting now, and the parked pointer is cleared either
    // way.
    if (!recorded) {
      // The late completion of a task cancelled by a stop: only the session is finished with.
      if (sessionNeedingInvalidation_ == session) waiting = std::move(sessionNeedingInvalidation_);
      sessionNeedingInvalidation_.reset();
    } else {
      status = statusCodeUnsynchronized();
      // While a test block serves the fetch, the real task's completion is ignored entirely.
      if (isUsingTestBlock_) return;
      // A size-limit error replaces whatever the platform reported, and a failed move of a
      // downloaded file counts as an error when the platform reported none.
      if (bodyLimitError_) error = bodyLimitError_;
      if (!error) error = extras().downloadFinishedError;
      // Status 0, as with a non-HTTP response, passes this test too, and so does any 1xx or 2xx.
      if (!error && status <= 299) {
        bodyLength_ = task->countOfBytesSent();
        // Finished in this same lock, with the status just read.
        finishUnsynchronized(std::nullopt, false, status, finish);
        finished = true;
        // The stop may be folded into the same lock; stopInFinishUnsynchronized returns false when
        // anything could still observe the fetcher in between.
        stopped = stopInFinishUnsynchronized(finish, stop);
      } else {
        // A background session that followed a redirect by itself and then got 403 retries the
        // request with its authorisation at the new location, but only within the same origin:
        // authorisation never travels to another one, so there the 403 stands.
        auto response = task->response();
        if (usingBackgroundSession_ && status == 403 && response && request_ && request_->url() &&
            !(response->url() == *request_->url()) && request_->valueForHttpHeaderField("Authorization") &&
            platform::isSameOrigin(request_->url()->absoluteString(), response->url().absoluteString())) {
          request_->setUrl(response->url());
          // The fetcher's own session reference is dropped along with the retargeted URL.
          session_.reset();
          forceRetry = true;
        }
        // On failure, any session parked by a stop is taken to be finished outside the lock.
        waiting = std::move(sessionNeedingInvalidation_);
        sessionNeedingInvalidation_.reset();
      }
    }
  }
  if (!recorded) {
    if (waiting) waiting->finishTasksAndInvalidate();
    return;
  }
  if (finished) {
    // The stop is passed only when it was already done in the lock above; otherwise completeFinish
    // stops on its own.
    completeFinish(finish, stopped ? &stop : nullptr);
    return;
  }
  if (waiting) waiting->finishTasksAndInvalidate();
  // Holding self keeps the fetcher alive until the retry decision arrives, possibly
  // asynchronously, and finishWithError runs.
  auto self = shared_from_this();
  shouldRetryNowForStatus(status, error, forceRetry,
                          [self, error](bool shouldRetry) { self->finishWithError(error, shouldRetry); });
}

void NFKSessionFetcher::didBecomeInvalid(const SessionPtr& session, const std::optional<Error>&) {
  std::lock_guard lock(lock_);
  // Only the current session is cleared, so a notice about an older session cannot drop a newer
  // one.
  if (session == session_) session_.reset();
}

// ---- Redirects

void NFKSessionFetcher::willPerformHttpRedirection(const SessionPtr&, const TaskPtr& task,
                                                   const std::shared_ptr<const platform::HttpUrlResponse>& redirectResponse,
                                                   UrlRequest proposedRequest,
                                                   std::function<void(std::optional<UrlRequest>)> completionHandler) {
  // A foreign task's redirect is refused: nullopt tells the session not to follow it.
  if (!recordTask(task)) {
    completionHandler(std::nullopt);
    return;
  }
  NFKSessionFetcherWillRedirectBlock block;
  UrlRequest newRequest = proposedRequest;
  {
    std::lock_guard lock(lock_);
    // After a user stop the redirect is refused, and completionHandler is called while lock_ is
    // held.
    if (userStoppedFetching_) {
      completionHandler(std::nullopt);
      return;
    }
    // Without both URLs, the proposed request is used unchanged.
    if (request_ && request_->url() && proposedRequest.url()) {
      const Url current = *request_->url();
      bool crossOrigin = false;
      newRequest = NFKFetcherRedirectedRequest(*request_, proposedRequest, crossOrigin);
      if (crossOrigin) redirectedToOtherOrigin_ = true;
      // The URL before this redirect is kept for the caller; redirectedToOtherOrigin_ stays set
      // once any hop crosses origins.
      mutableExtras().redirectedFromURL = current;
    }
    // The redirect response becomes the fetcher's current response before logging.
    response_ = redirectResponse;
    block = extras().willRedirectBlock;
  }
  logNowWithError(std::nullopt);
  if (block) {
    auto self = shared_from_this();
    // Whatever the block chooses, including nullopt, becomes request_ under lock_ before the
    // session gets it.
    invokeOnCallbackQueueAfterUserStopped(true, [self, block, redirectResponse, newRequest, completionHandler] {
      block(redirectResponse, newRequest, [self, completionHandler](std::optional<UrlRequest> chosen) {
        {
          std::lock_guard lock(self->lock_);
          self->request_ = chosen;
        }
        completionHandler(std::move(chosen));
      });
    });
    return;
  }
  {
    std::lock_guard lock(lock_);
    // With no block, the rebuilt request is stored and followed as is.
    request_ = newRequest;
  }
  completionHandler(std::move(newRequest));
}

// ---- Challenges

void NFKSessionFetcher::didReceiveChallenge(const SessionPtr&, const TaskPtr& task,
                                            const platform::UrlAuthenticationChallenge& challenge,
                                            platform::ChallengeCompletion completionHandler) {
  // A foreign task's challenge is cancelled without consulting the caller.
  if (!recordTask(task)) {
    completionHandler(platform::UrlSessionAuthChallengeDisposition::CancelAuthenticationChallenge, std::nullopt);
    return;
  }
  NFKSessionFetcherChallengeBlock block;
  {
    std::lock_guard lock(lock_);
    block = extras().challengeBlock;
  }
  if (block) {
    auto self = shared_from_this();
    // The caller's block gets the fetcher, the challenge and the session's own completion handler,
    // so it answers the session directly.
    invokeOnCallbackQueueAfterUserStopped(true, [self, block, challenge, completionHandler] {
      block(self, challenge, completionHandler);
    });
    return;
  }
  respondToChallenge(challenge, std::move(completionHandler));
}

// Returns true only when respondToChallenge would be reached for this task and would evaluate
// server trust itself: the task is or would become ours, invalid certificates are not allowed, and
// no challenge block is set.
bool NFKSessionFetcher::answersServerTrustByDefault(const SessionPtr&, const TaskPtr& task) {
  std::lock_guard lock(lock_);
  // A task that is not this fetcher's, or one that starts after the fetch stopped, has its
  // challenges cancelled (see didReceiveChallenge): that is not the default answer.
  const bool ours = sessionTask_ ? sessionTask_ == task : !hasStoppedFetching_;
  return ours && !allowInvalidServerCertificates_ && !extras().challengeBlock;
}

void NFKSessionFetcher::respondToChallenge(const platform::UrlAuthenticationChallenge& challenge,
                                           NFKSessionFetcherChallengeDispositionBlock completionHandler) {
  using Disposition = platform::UrlSessionAuthChallengeDisposition;
  // lock_ is held through every synchronous answer below, so completionHandler runs under it on
  // those paths.
  std::lock_guard lock(lock_);
  // Failure counts 0, 1 and 2 are answered; from the fourth challenge on (count 3) it is
  // cancelled.
  if (challenge.previousFailureCount() > 2) {
    completionHandler(Disposition::CancelAuthenticationChallenge, std::nullopt);
    return;
  }
  const auto& space = challenge.protectionSpace();
  if (space.authenticationMethod() == platform::kAuthenticationMethodServerTrust) {
    auto trust = space.serverTrust();
    // A server-trust challenge without a trust object falls back to the platform's default
    // handling.
    if (!trust) {
      completionHandler(Disposition::PerformDefaultHandling, std::nullopt);
      return;
    }
    // Maps the trust verdict to the session's answer: a credential built from the trust when
    // allowed, otherwise cancellation.
    auto answer = [completionHandler](std::shared_ptr<platform::ServerTrust> trust, bool allow) {
      if (allow) {
        completionHandler(Disposition::UseCredential, platform::UrlCredential::forTrust(std::move(trust)));
      } else {
        completionHandler(Disposition::CancelAuthenticationChallenge, std::nullopt);
      }
    };
    // With invalid certificates allowed, the trust is accepted without evaluation.
    if (allowInvalidServerCertificates_) {
      answer(trust, true);
    } else {
      // The verdict arrives asynchronously on a global queue, after lock_ has been released.
      evaluateServerTrust(trust, request_.value_or(UrlRequest()), answer);
    }
    return;
  }
  // A proxy credential wins only for a proxy space and only when set; otherwise the general
  // credential is used, even for a proxy.
  std::optional<platform::UrlCredential> credential = extras().credential;
  if (space.isProxy() && extras().proxyCredential) credential = extras().proxyCredential;
  if (credential) {
    completionHandler(Disposition::UseCredential, credential);
  } else {
    completionHandler(Disposition::PerformDefaultHandling, std::nullopt);
  }
}

void NFKSessionFetcher::evaluateServerTrust(std::shared_ptr<platform::ServerTrust> serverTrust, const UrlRequest&,
                                            std::function<void(std::shared_ptr<platform::ServerTrust>, bool)> handler) {
  // Evaluation runs off the caller's thread; classLock keeps evaluations from overlapping across
  // all fetchers, and handler is called after that lock is released.
  platform::DispatchQueue::global()->async([serverTrust, handler] {
    bool allowed;
    {
      std::lock_guard lock(classLock());
      allowed = platform::evaluateServerTrust(*serverTrust).isTrusted();
    }
    handler(serverTrust, allowed);
  });
}

// ---- Bodies and downloads

void NFKSessionFetcher::needNewBodyStream(const SessionPtr&, const TaskPtr& task,
                                          std::function<void(std::shared_ptr<platform::InputStream>)> completionHandler) {
  // A nullptr stream goes back to the session for a foreign task or when no provider is set.
  if (!recordTask(task)) {
    completionHandler(nullptr);
    return;
  }
  std::unique_lock lock(lock_);
  auto provider = extras().bodyStreamProvider;
  if (!provider) {
    completionHandler(nullptr);
    return;
  }
  // The lock is dropped before wrapping the provider and queueing it, so neither runs under lock_.
  lock.unlock();
  provider = loggedStreamProviderForStreamProvider(std::move(provider));
  invokeOnCallbackQueueUnlessStopped([provider, completionHandler] { provider(completionHandler); });
}

void NFKSessionFetcher::didWriteData(const SessionPtr&, const DownloadTaskPtr& task, std::int64_t bytesWritten,
                                     std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) {
  // The download's own running total is checked against the same limit as data tasks; exceeding it
  // cancels the task and suppresses this progress report.
  if (!recordTask(task)) return;
  NFKSessionFetcherDownloadProgressBlock block;
  TaskPtr taskToCancel;
  {
    std::lock_guard lock(lock_);
    if (exceedsDownloadLimitUnsynchronized(totalBytesWritten, taskToCancel)) {
      block = nullptr;
    } else {
      block = extras().downloadProgressBlock;
    }
  }
  if (taskToCancel) taskToCancel->cancel();
  if (!block) return;
  // An expected size below the bytes written is reported as -1. Example: 5000 written against an
  // expected 4000 gives -1.
  std::int64_t expected = totalBytesExpectedToWrite < totalBytesWritten ? -1 : totalBytesExpectedToWrite;
  invokeOnCallbackQueueUnlessStopped(
      [block, bytesWritten, totalBytesWritten, expected] { block(bytesWritten, totalBytesWritten, expected); });
}

void NFKSessionFetcher::didResumeAtOffset(const SessionPtr&, const DownloadTaskPtr& task, std::int64_t, std::int64_t) {
  // Resuming only binds the task to the fetcher; offsets are not stored.
  recordTask(task);
}

void NFKSessionFetcher::didFinishDownloadingToURL(const SessionPtr&, const DownloadTaskPtr& task,
                                                  const std::filesystem::path& location) {
  if (!recordTask(task)) return;
  std::lock_guard lock(lock_);
  std::error_code ec;
  auto size = std::filesystem::file_size(location, ec);
  // A file whose size cannot be read counts as 0 bytes.
  downloadedLength_ = ec ? 0 : static_cast<std::int64_t>(size);
  auto destination = extras().destinationFileURL ? extras().destinationFileURL->filePath() : std::nullopt;
  if (!destination) return;
  int status = platform::statusCodeOf(task->response());
  // Statuses outside 200–399 leave the temporary file unmoved.
  if (status < 200 || status > 399) return;  // a failed download leaves the previous file in place
  std::filesystem::create_directories(destination->parent_path(), ec);
  if (ec) {
    // This error is the one didCompleteWithError picks up when the platform reported none.
    mutableExtras().downloadFinishedError = Error(platform::kPosixErrorDomain, ec.value());
    return;
  }
  // Replaces the old file in one step; across file systems, a copy is made and renamed into place.
  std::filesystem::rename(location, *destination, ec);
  if (ec) {
    // Example: a destination of /d/f.zip is copied first to /d/f.zip.download and then renamed
    // over /d/f.zip.
    auto temporary = destination->parent_path() / (destination->filename().string() + ".download");
    std::error_code copyError;
    std::filesystem::copy_file(location, temporary, std::filesystem::copy_options::overwrite_existing, copyError);
    // The rename runs only if the copy succeeded, so copyError holds whichever step failed.
    if (!copyError) std::filesystem::rename(temporary, *destination, copyError);
    if (copyError) {
      // The error of the step that failed, before the clean-up below can change it.
      mutableExtras().downloadFinishedError = platform::posixError(copyError.value(), "move", *destination);
      // A leftover temporary is removed, and any error from that removal is ignored.
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
    }
  }
}

UrlRequest NFKFetcherRedirectedRequest(const UrlRequest& current, const UrlRequest& proposed, bool& crossOrigin) {
  // Rebuilt from the fetcher's own request, so method, body and headers survive; the scheme stays,
  // except that http may become https.
  UrlRequest redirected = current;
  // crossOrigin is cleared first so it reads false on every early return.
  crossOrigin = false;
  // Without both URLs, the current request comes back unchanged.
  if (!current.url() || !proposed.url()) return redirected;
  const Url& from = *current.url();
  Url target = *proposed.url();
  auto currentScheme = from.scheme();
  auto proposedScheme = target.scheme();
  // The only scheme change allowed is http to https, compared without case.
  bool upgrade = currentScheme && proposedScheme && platform::equalsIgnoringCase(*currentScheme, "http") &&
                 platform::equalsIgnoringCase(*proposedScheme, "https");
  if (currentScheme && !upgrade) {
    if (auto replaced = platform::replacingUrlScheme(target.absoluteString(), *currentScheme)) {
      if (auto parsed = Url::parse(*replaced)) target = *parsed;
    }
  }
  redirected.setUrl(target);
  // Headers from the proposed request overwrite same-named ones from the current request, and the
  // current request's other headers stay.
  for (const auto& [name, value] : proposed.allHttpHeaderFields().all()) redirected.setValueForHttpHeaderField(value, name);
  // Credentials and cookies never travel to another origin.
  if (!platform::isSameOrigin(from.absoluteString(), target.absoluteString())) {
    // crossOrigin lets the caller mark redirectedToOtherOrigin_.
    redirected.removeCredentialHeaderFields();
    crossOrigin = true;
  }
  return redirected;
}
