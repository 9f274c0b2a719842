// Test blocks: a fetch answered without the network. The fetcher plays the caller's callbacks as
// the network would have called them, puts the body in memory or in the destination file, and
// finishes through the usual retry decision and completion.
#include <atomic>

#include "fetcher/NFKSessionFetcher.h"
#include "platform/base/file_io.h"
#include "platform/dispatch/dispatch_group.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/net/url_authentication.h"

using platform::Bytes;
using platform::DispatchQueue;
using platform::Error;
using platform::UrlRequest;
using platform::UrlResponse;

namespace {

// A protection space for the request's URL with the HTTP Basic method and no realm.
platform::UrlAuthenticationChallenge madeUpChallenge(const std::optional<UrlRequest>& request) {
  // Host and scheme stay empty and the port stays 0 when there is no request or the request has no
  // URL.
  std::string host, scheme;
  int port = 0;
  if (request && request->url()) {
    const auto& url = *request->url();
    host = url.host().value_or("");
    scheme = url.scheme().value_or("");
    // An explicit port in the URL is used as is. Otherwise the scheme "http", matched in any case,
    // gives 80, and every other scheme gives 443.
    port = url.port() ? *url.port() : (platform::equalsIgnoringCase(scheme, "http") ? 80 : 443);
  }
  platform::UrlProtectionSpace space(host, port, scheme, std::nullopt, platform::kAuthenticationMethodHTTPBasic);
  // The challenge carries only the protection space. Every other argument is left empty, null or
  // zero.
  return platform::UrlAuthenticationChallenge(std::move(space), std::nullopt, 0, nullptr, std::nullopt);
}

}  // namespace

// Reads the whole stream into memory, 512 bytes at a time. A null stream gives nullptr and leaves
// `error` untouched. A stream error gives nullptr and fills `error` when it is given.
NFKData NFKDataFromInputStream(const std::shared_ptr<platform::InputStream>& stream, std::optional<Error>* error) {
  if (!stream) return nullptr;
  Bytes bytes;
  stream->open();
  while (stream->hasBytesAvailable()) {
    std::uint8_t chunk[512];
    ssize_t count = stream->read(chunk, sizeof chunk);
    // A zero or negative read ends the loop. Whether that was a failure is decided below from
    // streamError().
    if (count <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + count);
  }
  stream->close();
  // Checked after close, so bytes read before a failure are dropped along with the body.
  if (auto streamError = stream->streamError()) {
    if (error) *error = std::move(streamError);
    return nullptr;
  }
  // A stream with no bytes still yields a non-null, empty body. This differs from the nullptr
  // returned for a missing stream.
  return std::make_shared<const Bytes>(std::move(bytes));
}

// The test block is copied under lock_ and called after the lock is released. The block may answer
// at once or later, from any thread.
void NFKSessionFetcher::simulateFetchForTestBlock() {
  NFKSessionFetcherTestBlock block;
  {
    std::lock_guard lock(lock_);
    block = extras().testBlock;
  }
  // Without a test block nothing is simulated, and the fetch is left as the caller set it up.
  if (!block) return;
  auto self = shared_from_this();
  // Shared by every copy of the answer callback. exchange() makes only the first answer count,
  // even when calls race from different threads.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  block(self, [self, answered](std::shared_ptr<const UrlResponse> response, NFKData data, std::optional<Error> error) {
    if (answered->exchange(true)) return;  // one answer per fetch
    // An answer with no response, no data and no error declines the test. The block is cleared so
    // a later pass does not come back here, and the held session task is resumed if there is one.
    if (!response && !data && !error) {
      // Declined: the fetch goes to the network after all.
      std::shared_ptr<platform::UrlSessionTask> task;
      {
        std::lock_guard lock(self->lock_);
        self->mutableExtras().testBlock = nullptr;
        self->isUsingTestBlock_ = false;
        task = self->sessionTask_;
      }
      if (task) task->resume();
      return;
    }
    // Any non-empty part counts as an answer. For example, an error alone, with no response and no
    // data, is simulated as a failed fetch.
    self->simulateWithResponse(std::move(response), std::move(data), std::move(error));
  });
}

// Finds the request body to report in the send progress. A body stream provider comes first, then
// a body file, and otherwise the body already held.
void NFKSessionFetcher::simulateWithResponse(std::shared_ptr<const UrlResponse> response, NFKData data,
                                             std::optional<Error> error) {
  auto self = shared_from_this();
  NFKSessionFetcherBodyStreamProvider provider;
  std::optional<platform::Url> bodyFile;
  {
    std::lock_guard lock(lock_);
    provider = extras().bodyStreamProvider;
    bodyFile = extras().bodyFileURL;
  }
  // A provider takes precedence over bodyFileURL. Its stream is read on a global user-initiated
  // queue inside callbackGroup_, and the callbacks are then played on the main queue.
  if (provider) {
    provider([self, response, data, error](std::shared_ptr<platform::InputStream> stream) {
      self->callbackGroup_->async(DispatchQueue::global(platform::QualityOfService::UserInitiated),
                                  [self, stream, response, data, error] {
                                    // A fetch stopped before the stream is read goes no further on
                                    // this path.
                                    if (self->userStoppedFetching()) return;
                                    std::optional<Error> streamError;
                                    NFKData body = NFKDataFromInputStream(stream, &streamError);
                                    DispatchQueue::main()->async([self, body, response, data, error, streamError] {
                                      // A failure reading the stream replaces the error the test
                                      // block gave.
                                      self->simulateDataCallbacksForTestBlockWithBodyData(
                                          body, response, data, streamError ? streamError : error);
                                    });
                                  });
    });
    // The provider path continues asynchronously in the lambda above, so the file and memory steps
    // below must not run as well.
    return;
  }
  if (bodyFile) {
    auto path = bodyFile->filePath();
    // A URL with no file path is reported as a POSIX EINVAL error.
    auto read = path ? platform::readFile(*path) : platform::Expected<Bytes>(Error(platform::kPosixErrorDomain, EINVAL));
    if (read) {
      std::lock_guard lock(lock_);
      // Stored in bodyData_ so that bodyData() below returns the file's bytes.
      bodyData_ = std::make_shared<const Bytes>(std::move(*read));
    } else {
      // A read failure becomes the answer's error even if the test block gave none. That sends the
      // final step down the retry and failure path.
      error = read.error();
    }
  }
  // Without a body file, this is whatever body the fetcher already holds, possibly nullptr.
  NFKData body = bodyData();
  DispatchQueue::main()->async([self, body, response, data, error] {
    self->simulateDataCallbacksForTestBlockWithBodyData(body, response, data, error);
  });
}

// Plays the callbacks in network order. The order is redirect, challenge, response, send progress,
// then either the download file or the in-memory body, and finally the finish on the session
// delegate queue.
void NFKSessionFetcher::simulateDataCallbacksForTestBlockWithBodyData(NFKData bodyData,
                                                                      std::shared_ptr<const UrlResponse> response,
                                                                      NFKData responseData, std::optional<Error> error) {
  auto self = shared_from_this();
  NFKSessionFetcherWillRedirectBlock willRedirect;
  NFKSessionFetcherDidReceiveResponseBlock didReceiveResponse;
  NFKSessionFetcherSendProgressBlock sendProgress;
  NFKSessionFetcherDownloadProgressBlock downloadProgress;
  NFKSessionFetcherAccumulateDataBlock accumulate;
  NFKSessionFetcherReceivedProgressBlock receivedProgress;
  NFKSessionFetcherWillCacheURLResponseBlock willCache;
  std::optional<platform::Url> destination;
  std::optional<UrlRequest> request;
  // Only presence is captured here. The challenge block is read again when it runs, so a block
  // cleared in between is skipped.
  bool hasChallengeBlock;
  {
    std::lock_guard lock(lock_);
    willRedirect = extras().willRedirectBlock;
    didReceiveResponse = extras().didReceiveResponseBlock;
    sendProgress = extras().sendProgressBlock;
    downloadProgress = extras().downloadProgressBlock;
    accumulate = extras().accumulateDataBlock;
    receivedProgress = extras().receivedProgressBlock;
    willCache = extras().willCacheURLResponseBlock;
    destination = extras().destinationFileURL;
    request = request_;
    hasChallengeBlock = extras().challengeBlock != nullptr;
  }

  // The redirect "target" is the fetcher's own request. The response is cast to an HTTP response
  // and is null when it is not one. The block's reply is ignored.
  if (willRedirect) {
    auto httpResponse = std::dynamic_pointer_cast<const platform::HttpUrlResponse>(response);
    UrlRequest redirectRequest = request.value_or(UrlRequest());
    invokeOnCallbackQueueAfterUserStopped(true, [willRedirect, httpResponse, redirectRequest] {
      willRedirect(httpResponse, redirectRequest, [](std::optional<UrlRequest>) {});
    });
  }
  if (hasChallengeBlock) {
    auto challenge = madeUpChallenge(request);
    invokeOnCallbackQueueAfterUserStopped(true, [self, challenge] {
      NFKSessionFetcherChallengeBlock block;
      {
        std::lock_guard lock(self->lock_);
        block = self->extras().challengeBlock;
      }
      if (block) block(self, challenge, [](platform::UrlSessionAuthChallengeDisposition, std::optional<platform::UrlCredential>) {});
    });
  }
  if (didReceiveResponse) {
    invokeOnCallbackQueueAfterUserStopped(true, [didReceiveResponse, response] {
      // The disposition the block chooses is ignored, so the simulation goes on whatever it
      // returns.
      didReceiveResponse(response, [](platform::UrlSessionResponseDisposition) {});
    });
  }
  // Send progress reflects the request body's size. A missing or empty body produces no reports.
  if (sendProgress) simulateByteTransferReportWithDataLength(bodyData ? static_cast<std::int64_t>(bodyData->size()) : 0, sendProgress);

  // What the final step decides, so that a destination file is written only for a success.
  std::int64_t answerStatus = error ? error->code() : 200;
  // With an error, its code acts as the status. For example, an error with code 404 fails, and no
  // error counts as 200.
  bool answerSucceeds = answerStatus >= 200 && answerStatus <= 399;
  std::int64_t responseStatus = platform::statusCodeOf(response);
  std::int64_t responseLength = responseData ? static_cast<std::int64_t>(responseData->size()) : 0;

  if (destination) {
    if (downloadProgress) simulateByteTransferReportWithDataLength(responseLength, downloadProgress);
    // A file is written only when the answer succeeds and the response's own status is below 300.
    // For example, a 404 response with no error writes no file, yet the final step still finishes
    // without error.
    if (answerSucceeds && responseStatus < 300) {
      // Replaces an earlier file in one step; a failed fetch leaves it in place.
      auto path = destination->filePath();
      // Starts as EINVAL so a destination with no file path fails the same way a failed write
      // does.
      platform::Expected<void> written(Error(platform::kPosixErrorDomain, EINVAL));
      if (path) {
        std::error_code ec;
        // A failure to create the folders is not reported here; it surfaces through the write that
        // follows.
        std::filesystem::create_directories(path->parent_path(), ec);
        // Missing response data writes an empty file, with mode 0644.
        written = platform::writeFileAtomically(*path, responseData ? *responseData : Bytes(), 0644);
      }
      // A failed write becomes the error, which turns the final step into a failure.
      if (!written) error = written.error();
    }
  } else {
    {
      std::lock_guard lock(lock_);
      // The length is recorded even when an accumulate block receives the data instead of the
      // buffer.
      downloadedLength_ = responseLength;
      if (!accumulate) {
        // The response data is copied into a new mutable buffer, and downloadedData_ shares that
        // buffer.
        downloadedBuffer_ = std::make_shared<Bytes>(responseData ? *responseData : Bytes());
        downloadedData_ = downloadedBuffer_;
      }
    }
    // The accumulate block receives the whole body in a single call.
    if (accumulate && responseData) invokeOnCallbackQueueUnlessStopped([accumulate, responseData] { accumulate(responseData); });
    if (receivedProgress) {
      // Adapts the three-argument report to the two-argument block by dropping the length.
      simulateByteTransferReportWithDataLength(
          responseLength, [receivedProgress](std::int64_t bytes, std::int64_t total, std::int64_t) { receivedProgress(bytes, total); });
    }
    if (willCache) {
      // A missing body is offered to the cache block as an empty one. The block's reply is
      // ignored.
      platform::CachedUrlResponse cached{response, responseData ? responseData : std::make_shared<const Bytes>()};
      invokeOnCallbackQueueAfterUserStopped(true, [willCache, cached] {
        willCache(cached, [](std::optional<platform::CachedUrlResponse>) {});
      });
    }
  }
  std::shared_ptr<platform::Executor> delegateQueue;
  {
    std::lock_guard lock(lock_);
    // response_ is set before the finish is queued, so the completion sees the simulated response.
    response_ = response;
    delegateQueue = sessionDelegateQueue_;
  }
  delegateQueue->async([self, error] {
    if (self->userStoppedFetching()) return;  // nothing finishes a stopped fetch
    // The same success rule as answerSucceeds: 200–399, with an error's code standing in for the
    // status.
    std::int64_t status = error ? error->code() : 200;
    if (status >= 200 && status <= 399) {
      self->finishWithError(std::nullopt, false);
      return;
    }
    // Failures ask the retry decision first, then finish with the error and its answer.
    self->shouldRetryNowForStatus(status, error, false,
                                  [self, error](bool shouldRetry) { self->finishWithError(error, shouldRetry); });
  });
}

// Splits `length` into steps of length/3+1 bytes, which gives at most three reports. For example,
// 10 becomes 4, 4 and 2, with running totals of 4, 8 and 10. A length of 1 gives one report.
void NFKSessionFetcher::simulateByteTransferReportWithDataLength(std::int64_t length,
                                                                 NFKSessionFetcherByteTransferReportBlock block) {
  // A zero or negative length, or no block, reports nothing.
  if (length < 1 || !block) return;
  std::int64_t step = length / 3 + 1;
  for (std::int64_t sent = 0; sent < length;) {
    std::int64_t bytes = std::min(step, length - sent);
    sent += bytes;
    // Each report is queued separately, with its own bytes, running total and whole length.
    invokeOnCallbackQueueUnlessStopped([block, bytes, sent, length] { block(bytes, sent, length); });
  }
}
