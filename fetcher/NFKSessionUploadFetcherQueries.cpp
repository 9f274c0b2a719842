// Asking the server for the upload's offset, cancelling the upload, and dropping the chunk fetcher.
#include "fetcher/NFKSessionUploadFetcher.h"

#include <algorithm>

#include "fetcher/internal/NFKSessionUploadFetcherInternal.h"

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
  if (status == NFKUploadFetcherStatus::Final || size >= fullUploadLength()) {
    chunkFetcherFinished(fetcher, std::move(data), std::nullopt);
    return;
  }
  retrieveUploadChunkGranularityFromResponseHeaders(headers);
  uploadNextChunkWithOffset(size, properties());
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
