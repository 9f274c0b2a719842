// The older fetcher's connection events: redirects, responses, challenges, body progress and data,
// the finish and the failure.
#include "fetcher/NFKHTTPFetcher.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"

using platform::Error;
using platform::UrlRequest;

namespace {

// Writes all of `data` at the file's position; false (errno set) when the write fails.
bool writeAll(int fd, const std::uint8_t* data, std::size_t length) {
  // A short write loops to write the rest, and an interrupted write (EINTR) is retried. Any other
  // failure stops with errno left as the write set it.
  while (length > 0) {
    ssize_t written = ::write(fd, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

std::optional<UrlRequest> NFKHTTPFetcher::willSendRequest(platform::UrlConnection&, UrlRequest proposed,
                                                          const std::shared_ptr<const platform::HttpUrlResponse>& redirectResponse) {
  // With no redirect response this is a plain send, not a redirect, so the proposed request goes
  // out unchanged, and so does any request when the fetcher holds no request URL.
  if (!redirectResponse || !proposed.url()) return proposed;
  Lock lock(lock_);
  if (!request_ || !request_->url()) return proposed;
  // Cookies set by the redirect response are stored before addCookiesToRequest runs, so the next
  // hop can already carry them.
  handleCookiesForResponse(redirectResponse);
  bool crossOrigin = false;
  UrlRequest newRequest = NFKFetcherRedirectedRequest(*request_, proposed, crossOrigin);
  // A request taken to another origin is not authorised there again.
  if (crossOrigin) redirectedToOtherOrigin_ = true;
  addCookiesToRequest(newRequest);
  // The hop is logged with the old request and the redirect response, and only then does request_
  // move on to the request that is returned.
  response_ = redirectResponse;
  logNowWithError(std::nullopt);
  request_ = newRequest;
  return newRequest;
}

void NFKHTTPFetcher::didReceiveResponse(platform::UrlConnection&, const std::shared_ptr<const platform::UrlResponse>& response) {
  Lock lock(lock_);
  // Only the last response's body is kept.
  if (downloadedData_) downloadedData_->clear();
  if (downloadFile_ >= 0) {
    // Truncating does not move the write position, so the seek back to 0 is also needed. On
    // failure the lock is released before connectionFailed, which takes lock_ itself.
    if (::ftruncate(downloadFile_, 0) != 0 || ::lseek(downloadFile_, 0, SEEK_SET) < 0) {
      Error error = Error::withDescription(kNFKHTTPFetcherStatusDomain, kNFKHTTPFetcherStatusDownloadWriteFailed,
                                           std::strerror(errno));
      lock.unlock();
      connectionFailed(error);
      return;
    }
  }
  // The length restarts at 0 for the new body, whether it goes to memory or to the file.
  downloadedLength_ = 0;
  response_ = response;
  handleCookiesForResponse(response);
}

void NFKHTTPFetcher::didReceiveAuthenticationChallenge(platform::UrlConnection&, const platform::UrlAuthenticationChallenge& challenge,
                                                       const std::shared_ptr<platform::UrlAuthenticationChallengeSender>& sender) {
  Lock lock(lock_);
  // A stored credential is offered while previousFailureCount is 0, 1 or 2, which allows three
  // attempts. After that, or with no credential, the challenge is cancelled.
  if (challenge.previousFailureCount() <= 2) {
    std::optional<platform::UrlCredential> credential =
        challenge.protectionSpace().isProxy() && proxyCredential_ ? proxyCredential_ : credential_;
    if (credential) {
      sender->useCredential(*credential);
      return;
    }
  }
  platform::InfoDictionary info;
  info[kNFKHTTPFetcherErrorChallengeKey] = challenge;
  Error error(kNFKHTTPFetcherErrorDomain, NFKHTTPFetcherErrorAuthenticationChallengeFailed, std::move(info));
  // While the flag is set, didFailWithError returns early. So the failure that cancelling may
  // bring is not reported, and only this challenge error is.
  cancellingChallenge_ = true;
  sender->cancelAuthenticationChallenge();
  cancellingChallenge_ = false;
  connectionFailed(error);
}

void NFKHTTPFetcher::didSendBodyData(platform::UrlConnection&, std::int64_t bytesWritten, std::int64_t totalBytesWritten,
                                     std::int64_t totalBytesExpectedToWrite) {
  Lock lock(lock_);
  // Upload progress goes to the delegate selector only when a delegate is set, and then to the
  // block. Either, both or neither may run.
  if (sentDataSelector_ && delegate_)
    sentDataSelector_(delegate_, *this, bytesWritten, totalBytesWritten, totalBytesExpectedToWrite);
  if (sentDataBlock_) sentDataBlock_(bytesWritten, totalBytesWritten, totalBytesExpectedToWrite);
}

void NFKHTTPFetcher::didReceiveData(platform::UrlConnection&, const platform::Bytes& data) {
  Lock lock(lock_);
  // Data that arrives after the connection has ended, or with no connection, is dropped.
  if (connectionEnded_ || !connection_) return;
  // When the body goes to a file, soFar stays null, so the progress callbacks receive no data.
  NFKData soFar;
  if (downloadFile_ >= 0) {
    if (!writeAll(downloadFile_, data.data(), data.size())) {
      Error error = Error::withDescription(kNFKHTTPFetcherStatusDomain, kNFKHTTPFetcherStatusDownloadWriteFailed,
                                           std::strerror(errno));
      lock.unlock();
      connectionFailed(error);
      return;
    }
    off_t offset = ::lseek(downloadFile_, 0, SEEK_CUR);
    // The length comes from the file position after the write. If lseek fails, the chunk size is
    // added instead: 1000 bytes so far plus a 500-byte chunk gives 1500.
    downloadedLength_ = offset < 0 ? downloadedLength_ + data.size() : static_cast<std::uint64_t>(offset);
  } else {
    if (!downloadedData_) downloadedData_ = std::make_shared<platform::Bytes>();
    downloadedData_->insert(downloadedData_->end(), data.begin(), data.end());
    downloadedLength_ = downloadedData_->size();
    // The body so far, shared with the fetcher: it grows as more data arrives.
    soFar = downloadedData_;
  }
  if (receivedDataSelector_ && delegate_) receivedDataSelector_(delegate_, *this, soFar);
  if (receivedDataBlock_) receivedDataBlock_(soFar);
}

void NFKHTTPFetcher::didFinishLoading(platform::UrlConnection&) {
  // The fetcher is kept alive here because the callbacks below may release the last outside
  // reference to it.
  auto self = shared_from_this();
  Lock lock(lock_);
  if (!connection_) return;
  connectionEnded_ = true;
  // For a download to a path, any cached data for the request is removed. Otherwise the fetch
  // history records the response and the body kept in memory.
  if (fetchHistory_ && request_) {
    if (downloadPath_)
      fetchHistory_->removeCachedDataForRequest(*request_);
    else
      fetchHistory_->updateFetchHistoryWithRequest(*request_, response_, downloadedData_);
  }
  std::int64_t status = platform::statusCodeOf(response_);
  std::optional<Error> error;
  bool retry = false;

  // A 304 answered from the fetch history becomes a 200 with the cached body.
  NFKData cached;
  // A cached body is substituted only for a 304, and only when the fetch history caches ETagged
  // data.
  if (status == 304 && fetchHistory_ && fetchHistory_->shouldCacheETaggedData() && request_)
    cached = fetchHistory_->cachedDataForRequest(*request_);
  if (cached) {
    // The 304 is logged before status becomes 200. hasLoggedError_ keeps the later log calls from
    // logging this fetch again.
    logNowWithError(std::nullopt);
    hasLoggedError_ = true;
    status = 200;
    if (downloadFile_ >= 0) {
      // The file is rewritten from the start with the cached body. Both the truncate and the seek
      // back to 0 must succeed before the write is tried.
      bool written = ::ftruncate(downloadFile_, 0) == 0 && ::lseek(downloadFile_, 0, SEEK_SET) == 0 &&
                     writeAll(downloadFile_, cached->data(), cached->size());
      if (written) {
        downloadedLength_ = cached->size();
      } else {
        // The status becomes the write-failed code, which the status check below then judges.
        status = kNFKHTTPFetcherStatusDownloadWriteFailed;
        // The cached body is carried as the error's data.
        downloadedData_ = std::make_shared<platform::Bytes>(*cached);
      }
    } else {
      downloadedData_ = std::make_shared<platform::Bytes>(*cached);
      downloadedLength_ = cached->size();
    }
  }

  // A negative status or one above 299 is logged once and then offered for a retry. The lock is
  // released around shouldRetryNowForStatus because that method takes lock_ itself and calls out
  // to the authorizer and the callbacks.
  if (status < 0 || status > 299) {
    if (!hasLoggedError_) {
      logNowWithError(std::nullopt);
      hasLoggedError_ = true;
    }
    lock.unlock();
    retry = shouldRetryNowForStatus(status, std::nullopt);
    lock.lock();
    if (!retry) error = statusError(status);
  } else if (downloadPath_ && temporaryDownloadPath_) {
    // The file is closed before the rename, so that every write is finished and the descriptor is
    // no longer in use.
    if (downloadFile_ >= 0) {
      ::close(downloadFile_);
      downloadFile_ = -1;
    }
    // The finished file replaces any earlier one only now, so a failed download leaves it in place.
    if (::rename(temporaryDownloadPath_->c_str(), downloadPath_->c_str()) == 0) {
      temporaryDownloadPath_.reset();
    } else {
      error = platform::posixError(errno, "move", *downloadPath_);
    }
  }
  // The callbacks receive a copy, so a later change to downloadedData_ does not reach them.
  NFKData data = downloadedData_ ? NFKData(std::make_shared<const platform::Bytes>(*downloadedData_)) : nullptr;
  const bool defer = shouldDeferResponseBodyLogging_;
  lock.unlock();
  // On a retry only the timer is started. The callbacks and the stop are left to a later attempt,
  // while the stop notification is sent either way.
  if (retry) beginRetryTimer();
  sendStopNotificationIfNeeded();
  if (!retry) {
    invokeFetchCallbacksWithData(std::move(data), std::move(error));
    stopFetchReleasingCallbacks(true);
  }
  lock.lock();
  // While deferred, a log that has not been written yet is only marked pending, so
  // setShouldDeferResponseBodyLogging(false) writes it later.
  if (defer) {
    if (!hasLoggedError_) deferredLogPending_ = true;
  } else if (!hasLoggedError_) {
    logNowWithError(std::nullopt);
  }
}

void NFKHTTPFetcher::didFailWithError(platform::UrlConnection&, const Error& error) {
  {
    std::lock_guard lock(lock_);
    if (cancellingChallenge_) return;
  }
  connectionFailed(error);
}

// connectionEnded_ lets only the first end of a connection be reported. A later failure, or one
// arriving after didFinishLoading, returns here.
void NFKHTTPFetcher::connectionFailed(const Error& error) {
  auto self = shared_from_this();
  {
    std::lock_guard lock(lock_);
    if (!connection_ || connectionEnded_) return;
    connectionEnded_ = true;
    logNowWithError(error);
  }
  sendStopNotificationIfNeeded();
  // A failure is offered for a retry as status 0 together with its error. If a retry is taken, no
  // callbacks run yet.
  if (shouldRetryNowForStatus(0, error)) {
    beginRetryTimer();
    return;
  }
  invokeFetchCallbacksWithData(nullptr, error);
  stopFetchReleasingCallbacks(true);
}
