// Starting an upload: the request that opens the upload session, then the first chunk.
#include "fetcher/NFKSessionUploadFetcher.h"

#include <algorithm>

#include "fetcher/internal/NFKSessionUploadFetcherInternal.h"
#include "platform/base/notification_center.h"

using platform::Error;
using platform::HttpHeaderFields;
using platform::Url;
using nfk_upload_internal::kURLHeader;
using nfk_upload_internal::kGranularityHeader;
using nfk_upload_internal::integerField;

// ---- Beginning

void NFKSessionUploadFetcher::setCompletionHandler(NFKSessionFetcherCompletionHandler handler) {
  // The handler is stored on the upload, not passed to the base fetcher, whose own completion
  // drives the start request and then the chunks.
  std::lock_guard lock(uploadLock_);
  delegateCompletionHandler_ = std::move(handler);
}

void NFKSessionUploadFetcher::beginFetchWithCompletionHandler(NFKSessionFetcherCompletionHandler handler) {
  bool restarted;
  {
    std::lock_guard lock(uploadLock_);
    // Later callbacks to the client go to the queue current when the fetch begins.
    delegateCallbackQueue_ = callbackQueue();
    delegateCompletionHandler_ = std::move(handler);
    restarted = isRestartedUpload_;
    // An upload continued from its URL has no start request, so only a fresh upload counts itself
    // as the fetcher in flight.
    if (!restarted) fetcherInFlight_ = shared_from_this();
  }
  if (restarted) {
    // A restarted upload asks the server for its offset instead of sending a start request; while
    // paused, nothing is sent.
    if (!isPaused()) sendQueryForUploadOffsetWithFetcherProperties(properties());
    return;
  }
  // A weak capture keeps the base fetcher's stored completion from holding the upload alive.
  std::weak_ptr<NFKSessionUploadFetcher> weak = self();
  NFKSessionFetcher::beginFetchWithCompletionHandler([weak](NFKData data, std::optional<Error> error) {
    auto strong = weak.lock();
    if (!strong) return;
    {
      std::lock_guard lock(strong->uploadLock_);
      // Cleared only while it still names the upload itself, so another fetcher set in flight
      // meanwhile is kept.
      if (strong->fetcherInFlight_.get() == strong.get()) strong->fetcherInFlight_.reset();
    }
    if (strong->testBlock()) {
      // A start answered without the network: the body is still produced once, then the start's
      // own answer ends the upload.
      strong->generateChunkSubdataWithOffset(0, strong->fullUploadLength(),
                                             [weak, data, error](NFKData, std::optional<Error>) {
                                               if (auto s = weak.lock()) s->invokeFinalCallbackWithData(data, error, true);
                                             });
      return;
    }
    if (error) {
      // While a retry timer runs, this answer is not final, so the client is not called.
      if (strong->retryTimer()) return;  // the base class retries the start request
      strong->invokeFinalCallbackWithData(nullptr, error, true);
      return;
    }
    strong->beginChunkFetches(data, std::nullopt);
  });
}

void NFKSessionUploadFetcher::beginChunkFetches(NFKData data, std::optional<Error>) {
  auto headers = NFKSessionFetcher::responseHeaders();
  retrieveUploadChunkGranularityFromResponseHeaders(headers);
  auto status = uploadStatusFromResponseHeaders(headers);
  auto urlText = headers ? headers->value(kURLHeader) : std::nullopt;
  std::optional<Url> location = urlText && !urlText->empty() ? Url::parse(*urlText) : std::nullopt;
  // A Final or Cancelled status, or no usable upload URL, ends the upload before any chunk with a
  // 501 error carrying the answer's body.
  if (status == NFKUploadFetcherStatus::Final || status == NFKUploadFetcherStatus::Cancelled || !location) {
    invokeFinalCallbackWithData(nullptr, prematureFailureErrorWithData(data), true);
    return;
  }
  {
    std::lock_guard lock(uploadLock_);
    uploadLocationURL_ = location;
  }
  // Posted after the URL is stored, so observers reading uploadLocationURL see it.
  postNotificationOnMainThreadWithName(kNFKSessionFetcherUploadLocationObtainedNotification, {}, false);
  if (!isPaused()) uploadNextChunkWithOffset(0, properties());
}

void NFKSessionUploadFetcher::retrieveUploadChunkGranularityFromResponseHeaders(
    const std::optional<HttpHeaderFields>& headers) {
  // Without a granularity field, or with a negative one, this is 0; for example, -5 becomes 0.
  uploadGranularity_ = std::max<std::int64_t>(integerField(headers, kGranularityHeader).value_or(0), 0);
}
