// Send progress and the upload's final callback, and the errors it reports.
#include "fetcher/NFKSessionUploadFetcher.h"

#include <algorithm>

using platform::Error;
using platform::InfoDictionary;

// ---- Progress and the final callback

void NFKSessionUploadFetcher::attachSendProgressBlockToChunkFetcher(const std::shared_ptr<NFKSessionFetcher>& fetcher) {
  // The closure holds only a weak reference, so a chunk fetcher that outlives the upload fetcher
  // does not keep it alive; once the upload fetcher is gone, the chunk's progress is dropped.
  std::weak_ptr<NFKSessionUploadFetcher> weak = self();
  fetcher->setSendProgressBlock([weak](std::int64_t bytesSent, std::int64_t totalBytesSent, std::int64_t) {
    auto strong = weak.lock();
    if (!strong) return;
    // Chunk progress is turned into whole-upload progress. The sent count is the chunk's bytes,
    // plus currentOffset_ and the fetcher's own body length (negative counts as 0). For example,
    // with a full length of 1000, no own body, and 150 bytes sent of a chunk at offset 400, this
    // reports 550 of 1000.
    std::int64_t own = std::max<std::int64_t>(strong->bodyLength(), 0);
    strong->invokeDelegateWithDidSendBytes(bytesSent, own + totalBytesSent + strong->currentOffset_,
                                           strong->fullUploadLength() + own);
  });
}

void NFKSessionUploadFetcher::didSendBodyData(const SessionPtr& session, const TaskPtr& task, std::int64_t bytesSent,
                                              std::int64_t totalBytesSent, std::int64_t totalBytesExpectedToSend) {
  // The start request's own progress, against the whole upload.
  invokeDelegateWithDidSendBytes(bytesSent, totalBytesSent, fullUploadLength() + totalBytesExpectedToSend);
  (void)session;
  (void)task;
}

// Nothing is reported when no send progress block or no delegate queue is set, as after
// releaseUploadAndBaseCallbacks.
void NFKSessionUploadFetcher::invokeDelegateWithDidSendBytes(std::int64_t bytesSent, std::int64_t totalBytesSent,
                                                             std::int64_t totalBytesExpectedToSend) {
  auto block = sendProgressBlock();
  std::shared_ptr<platform::Executor> queue;
  std::shared_ptr<NFKSessionFetcher> chunk;
  {
    // The queue and chunk fetcher are read under uploadLock_ because the release and
    // chunk-switching code changes them under the same lock.
    std::lock_guard lock(uploadLock_);
    queue = delegateCallbackQueue_;
    chunk = chunkFetcher_;
  }
  if (!block || !queue) return;
  // Capturing chunk keeps the current chunk fetcher alive until the queued block has run.
  invokeOnCallbackQueue(queue, false, [block, chunk, bytesSent, totalBytesSent, totalBytesExpectedToSend] {
    block(bytesSent, totalBytesSent, totalBytesExpectedToSend);
  });
}

void NFKSessionUploadFetcher::invokeFinalCallbackWithData(NFKData data, std::optional<Error> error,
                                                          bool shouldInvalidateLocation) {
  {
    std::lock_guard lock(uploadLock_);
    // Callers pass false when the upload ends with an error after which the location URL is to be
    // kept, such as a refused query.
    if (shouldInvalidateLocation) uploadLocationURL_.reset();
    if (delegateCallbackQueue_ && delegateCompletionHandler_) {
      auto handler = delegateCompletionHandler_;
      invokeOnCallbackQueue(delegateCallbackQueue_, false, [handler, data, error] { handler(data, error); });
    }
  }
  // This runs after the lock scope has closed, because the release takes uploadLock_ itself. It
  // clears the handler, so a later call here queues nothing.
  releaseUploadAndBaseCallbacks();
}

void NFKSessionUploadFetcher::releaseUploadAndBaseCallbacks() {
  {
    std::lock_guard lock(uploadLock_);
    delegateCallbackQueue_.reset();
    delegateCompletionHandler_ = nullptr;
    uploadDataProvider_ = nullptr;
    chunkBuffers_.reset();  // spare buffers go; buffers still in use are freed by their last holder
  }
  // dropPrefetchedChunk also locks uploadLock_, so it runs outside the block above.
  dropPrefetchedChunk();
  releaseCallbacks();
  releaseRebuiltHold();
}

// The description is stored under both a plain "description" key and the localized description
// key.
Error NFKSessionUploadFetcher::uploadChunkUnavailableErrorWithDescription(const std::string& description) {
  InfoDictionary info;
  info["description"] = description;
  info[platform::kLocalizedDescriptionKey] = description;
  return Error(kNFKSessionFetcherErrorDomain, NFKSessionFetcherErrorUploadChunkUnavailable, std::move(info));
}

// This builds a status-domain error with code 501. The response body is attached only when it is
// non-empty, and a reason only when one is given.
Error NFKSessionUploadFetcher::prematureFailureErrorWithData(NFKData data, std::optional<std::string> why) {
  InfoDictionary info;
  if (data && !data->empty()) info[kNFKSessionFetcherStatusDataKey] = data;
  if (why) info[platform::kLocalizedDescriptionKey] = std::move(*why);
  return Error(kNFKSessionFetcherStatusDomain, 501, std::move(info));
}
