// Asking the server for the upload's offset, cancelling the upload, and dropping the chunk fetcher.
#include "fetcher/NFKSessionUploadFetcher.h"

#include <algorithm>

#include "fetcher/NFKLogger.h"
#include "fetcher/internal/NFKSessionUploadFetcherInternal.h"
#include "platform/dispatch/dispatch_queue.h"

using platform::Error;
using platform::InfoDictionary;
using nfk_upload_internal::kCommandHeader;
using nfk_upload_internal::kSizeReceivedHeader;
using nfk_upload_internal::integerField;
using nfk_upload_internal::ChunkParent;
using nfk_upload_internal::removeTemporaryChunkFile;

void NFKSessionUploadFetcher::sendQueryForUploadOffsetWithFetcherProperties(std::optional<InfoDictionary> properties) {
  auto fetcher = uploadFetcherWithProperties(std::move(properties), true);
  fetcher->setBodyData(std::make_shared<const platform::Bytes>());
  fetcher->setComment(comment().value_or("upload") + " (query offset)");
  fetcher->setRequestValue("query", kCommandHeader);
  {
    std::lock_guard lock(uploadLock_);
    fetcherInFlight_ = fetcher;
  }
  std::weak_ptr<NFKSessionUploadFetcher> weak = self();
  std::weak_ptr<NFKSessionFetcher> weakQuery = fetcher;
  fetcher->beginFetchWithCompletionHandler([weak, weakQuery](NFKData data, std::optional<Error> error) {
    auto strong = weak.lock();
    auto query = weakQuery.lock();
    if (strong && query) strong->queryFetcherFinished(query, std::move(data), std::move(error));
  });
}

void NFKSessionUploadFetcher::queryFetcherFinished(const std::shared_ptr<NFKSessionFetcher>& fetcher, NFKData data,
                                                   std::optional<Error> error) {
  {
    std::lock_guard lock(uploadLock_);
    if (fetcherInFlight_ == fetcher) fetcherInFlight_.reset();
  }
  auto headers = fetcher->responseHeaders();
  auto status = uploadStatusFromResponseHeaders(headers);
  if (error && error->domain() == kNFKSessionFetcherStatusDomain && error->code() >= 400 && error->code() <= 499) {
    // The server refused the query itself (it does not know the upload, or no longer takes it):
    // asking again gets the same answer. The upload ends with it, its URL kept as after a 404 chunk.
    invokeFinalCallbackWithData(data, error, false);
    return;
  }
  if (error) {
    chunkFetcherFinished(fetcher, std::move(data), std::move(error));
    return;
  }
  auto received = integerField(headers, kSizeReceivedHeader);
  if (status == NFKUploadFetcherStatus::Cancelled || (status == NFKUploadFetcherStatus::Active && !received)) {
    chunkFetcherFinished(fetcher, data, prematureFailureErrorWithData(data));
    return;
  }
  std::int64_t size = std::max<std::int64_t>(received.value_or(0), 0);
  const std::int64_t fullLength = fullUploadLength();
  if (status == NFKUploadFetcherStatus::Final || fullLength < 0) {
    chunkFetcherFinished(fetcher, std::move(data), std::nullopt);
    return;
  }
  auto offset = checkReportedOffset(size, data);
  if (!offset) {
    // Going on would leave a hole or send bytes twice at the wrong place: the upload is over.
    invokeFinalCallbackWithData(nullptr, offset.error(), true);
    return;
  }
  // The upload goes on at the reported size. At the full length every byte is there but the
  // upload is still open (the connection dropped after the last bytes arrived, before the
  // answer): the next chunk is then the bare "finalize".
  retrieveUploadChunkGranularityFromResponseHeaders(headers);
  uploadNextChunkWithOffset(*offset, properties());
}

platform::Expected<std::int64_t> NFKSessionUploadFetcher::checkReportedOffset(std::int64_t received,
                                                                              const NFKData& answer) const {
  const std::int64_t fullLength = fullUploadLength();
  std::int64_t confirmed, sent;
  {
    std::lock_guard lock(uploadLock_);
    confirmed = confirmedOffset_;
    sent = std::min(sentOffset_, fullLength);
  }
  if (received > sent) {
    return prematureFailureErrorWithData(answer, "The upload server reports " + std::to_string(received) +
                                                     " bytes received, but only " + std::to_string(sent) +
                                                     " were sent.");
  }
  if (received < confirmed) {
    return prematureFailureErrorWithData(answer, "The upload server reports " + std::to_string(received) +
                                                     " bytes received, fewer than the " + std::to_string(confirmed) +
                                                     " it had confirmed.");
  }
  return received;
}

void NFKSessionUploadFetcher::queryAfterFailedRound(const std::shared_ptr<NFKSessionFetcher>& failed, NFKData data,
                                                    std::optional<Error> error) {
  auto props = failed->properties();
  destroyChunkFetcher();
  int attempt;
  {
    std::lock_guard lock(uploadLock_);
    attempt = ++queriesWithoutProgress_;
  }
  if (attempt > kMaximumQueriesWithoutProgress) {
    NFKLogger::sharedLogger()->logFuncError(
        "-[NFKSessionUploadFetcher chunkFetcher:finishedWithData:error:]",
        "Giving up the upload after %@ offset queries without progress", std::to_string(attempt - 1));
    invokeFinalCallbackWithData(data, error ? error : prematureFailureErrorWithData(data), false);
    return;
  }
  if (attempt == 1) {
    sendQueryForUploadOffsetWithFetcherProperties(props);
    return;
  }
  {
    std::lock_guard lock(uploadLock_);
    fetcherInFlight_ = failed;  // the upload still counts as fetching while it waits
  }
  std::weak_ptr<NFKSessionUploadFetcher> weak = self();
  platform::DispatchQueue::main()->asyncAfter(queryBackOffInterval(attempt), [weak, props, failed] {
    auto strong = weak.lock();
    if (!strong) return;
    {
      std::lock_guard lock(strong->uploadLock_);
      if (strong->fetcherInFlight_ != failed) return;  // stopped meanwhile
      strong->fetcherInFlight_.reset();
    }
    strong->sendQueryForUploadOffsetWithFetcherProperties(props);
  });
}

double NFKSessionUploadFetcher::queryBackOffInterval(int attempt) const {
  if (attempt <= 1) return 0;
  const double factor = retryFactor() > 1 ? retryFactor() : 2.0;
  const double ceiling = maxRetryInterval() > 0 ? maxRetryInterval() : kMaximumQueryBackOffSeconds;
  double interval = minRetryInterval();
  for (int i = 2; i < attempt && interval < ceiling; ++i) interval *= factor;
  return std::min(interval, ceiling);
}

void NFKSessionUploadFetcher::sendCancelUploadWithFetcherProperties(std::optional<InfoDictionary> properties) {
  auto fetcher = uploadFetcherWithProperties(std::move(properties), true);
  fetcher->setBodyData(std::make_shared<const platform::Bytes>());
  fetcher->setComment(comment().value_or("upload") + " (cancel)");
  fetcher->setRequestValue("cancel", kCommandHeader);
  {
    std::lock_guard lock(uploadLock_);
    fetcherInFlight_ = fetcher;
  }
  // The cancel outlives a stop: the completion holds the upload fetcher until it has run.
  auto strong = self();
  fetcher->beginFetchWithCompletionHandler([strong, fetcher](NFKData, std::optional<Error>) {
    std::lock_guard lock(strong->uploadLock_);
    if (strong->fetcherInFlight_ == fetcher) strong->fetcherInFlight_.reset();
  });
}

void NFKSessionUploadFetcher::destroyChunkFetcher() {
  std::lock_guard lock(uploadLock_);
  if (!chunkFetcher_) return;
  auto fetcher = std::move(chunkFetcher_);
  chunkFetcher_.reset();
  if (fetcherInFlight_ == fetcher) fetcherInFlight_.reset();
  fetcher->stopFetching();
  removeTemporaryChunkFile(fetcher->bodyFileURL(), uploadFileURL_);
  lastChunkResponseHeaders_ = fetcher->responseHeaders();
  InfoDictionary props;
  props[kNFKSessionUploadFetcherChunkParentKey] = ChunkParent{self()};
  fetcher->setProperties(std::move(props));
  fetcher->setRetryBlock(nullptr);
  fetcher->setSendProgressBlock(nullptr);
  fetcher->setBodyStreamProvider(nullptr);  // lets the chunk's buffer go with its transfer
}
