// Pausing, resuming and stopping an upload, its state, and the metadata that restores it.
#include "fetcher/NFKSessionUploadFetcher.h"

#include "fetcher/internal/NFKSessionUploadFetcherInternal.h"
#include "platform/dispatch/monotonic_time.h"
#include "platform/dispatch/run_loop.h"

using platform::HttpHeaderFields;
using nfk_upload_internal::ChunkParent;

// ---- Pause, resume, stop, state

void NFKSessionUploadFetcher::pauseFetching() {
  {
    std::lock_guard lock(uploadLock_);
    isPaused_ = true;
  }
  // The teardown runs only after the lock is released, so destroyChunkFetcher and
  // dropPrefetchedChunk never run while uploadLock_ is held; isPaused_ is already true when they
  // start.
  destroyChunkFetcher();
  dropPrefetchedChunk();
}

void NFKSessionUploadFetcher::resumeFetching() {
  bool wasPaused;
  {
    std::lock_guard lock(uploadLock_);
    wasPaused = isPaused_;
    isPaused_ = false;
  }
  // Only a change from paused to running sends anything, so a second resume or a resume without a
  // pause does nothing; resuming begins by asking the server for the upload offset rather than
  // trusting currentOffset_.
  if (wasPaused) sendQueryForUploadOffsetWithFetcherProperties(properties());
}

bool NFKSessionUploadFetcher::isPaused() const {
  std::lock_guard lock(uploadLock_);
  return isPaused_;
}

void NFKSessionUploadFetcher::stopFetching() {
  destroyChunkFetcher();
  // Only an upload with a location URL gets a cancel request; clearing the location afterwards
  // drops _upLocURL from later uploadSessionIdentifierMetadata.
  if (uploadLocationURL()) {
    sendCancelUploadWithFetcherProperties(properties());
    std::lock_guard lock(uploadLock_);
    uploadLocationURL_.reset();
  }
  NFKSessionFetcher::stopFetching();
}

void NFKSessionUploadFetcher::stopFetchReleasingCallbacks(bool shouldReleaseCallbacks) {
  {
    std::lock_guard lock(uploadLock_);
    // The in-flight reference is cleared only when it points at this fetcher itself, so an
    // auxiliary fetcher recorded there stays.
    if (fetcherInFlight_.get() == this) fetcherInFlight_.reset();
  }
  NFKSessionFetcher::stopFetchReleasingCallbacks(shouldReleaseCallbacks);
  // The upload's own callbacks are released after the base stop, and only when the caller asks for
  // it.
  if (shouldReleaseCallbacks) releaseUploadAndBaseCallbacks();
}

bool NFKSessionUploadFetcher::isFetching() const {
  {
    std::lock_guard lock(uploadLock_);
    // Any recorded in-flight fetcher counts as fetching, even when the base fetcher has finished.
    if (fetcherInFlight_) return true;
  }
  return NFKSessionFetcher::isFetching();
}

bool NFKSessionUploadFetcher::waitForCompletionWithTimeout(double timeoutInSeconds) {
  const auto giveUp = platform::deadlineAfter(timeoutInSeconds);  // monotonic, not the injected clock
  for (;;) {
    auto inFlight = fetcherInFlight();
    // Completion needs both conditions: no fetcher in flight and no subdata being generated.
    if (!inFlight && !subdataGenerating_) return true;
    if (platform::MonotonicClock::now() >= giveUp) return false;
    // With nothing in flight or subdata still being generated, the run loop turns for 1 ms and the
    // loop checks again; otherwise it blocks on whichever fetcher is in flight.
    if (subdataGenerating_ || !inFlight) {
      platform::RunLoop::current()->runInMode(platform::kRunLoopDefaultMode, 0.001);
    } else if (inFlight.get() == this) {
      // Each inner wait is given the whole timeoutInSeconds, not what remains before giveUp;
      // giveUp is checked again once it returns.
      if (!NFKSessionFetcher::waitForCompletionWithTimeout(timeoutInSeconds)) return false;
    } else if (!inFlight->waitForCompletionWithTimeout(timeoutInSeconds)) {
      return false;
    }
  }
}

std::optional<HttpHeaderFields> NFKSessionUploadFetcher::responseHeaders() const {
  std::shared_ptr<NFKSessionFetcher> chunk;
  std::optional<HttpHeaderFields> last;
  {
    std::lock_guard lock(uploadLock_);
    // Both values are copied under the lock so the chunk fetcher's own responseHeaders runs
    // without uploadLock_ held.
    chunk = chunkFetcher_;
    last = lastChunkResponseHeaders_;
  }
  // Precedence: the live chunk fetcher's headers, then the last finished chunk's saved headers,
  // then the base fetcher's.
  if (chunk) {
    if (auto headers = chunk->responseHeaders()) return headers;
  }
  if (last) return last;
  return NFKSessionFetcher::responseHeaders();
}

std::int64_t NFKSessionUploadFetcher::statusCodeUnsynchronized() const {
  std::lock_guard lock(uploadLock_);
  // -1 means no chunk has recorded a status yet, so the base fetcher's status is used.
  if (lastChunkStatusCode_ != -1) return lastChunkStatusCode_;
  return NFKSessionFetcher::statusCodeUnsynchronized();
}

bool NFKSessionUploadFetcher::useBackgroundSession() const {
  std::lock_guard lock(uploadLock_);
  return useBackgroundSession_;
}

platform::json::Object NFKSessionUploadFetcher::uploadSessionIdentifierMetadata() const {
  platform::json::Object metadata;
  // _upChunk is always true; the file URL, location and MIME type appear only when set, while
  // length, chunk size and offset are always written.
  metadata.set("_upChunk", true);
  if (auto url = uploadFileURL()) metadata.set("_upFileURL", url->absoluteString());
  metadata.set("_upFileLen", fullUploadLength());
  if (auto url = uploadLocationURL()) metadata.set("_upLocURL", url->absoluteString());
  if (auto mime = uploadMIMEType()) metadata.set("_uploadMIME", *mime);
  metadata.set("_upChSize", chunkSize());
  metadata.set("_upOffset", static_cast<std::int64_t>(currentOffset_));
  return metadata;
}

std::shared_ptr<NFKSessionUploadFetcher> parentUploadFetcher(const NFKSessionFetcher& fetcher) {
  std::any value = fetcher.propertyForKey(kNFKSessionUploadFetcherChunkParentKey);
  // The pointer form of any_cast gives null when the property is missing or holds another type,
  // and lock() gives null once the parent is gone.
  const auto* parent = std::any_cast<ChunkParent>(&value);
  return parent ? parent->parent.lock() : nullptr;
}
