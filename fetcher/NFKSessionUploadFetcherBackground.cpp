// Uploads whose chunks run in background sessions: the class-wide list of them, and the rebuild of
// the uploads an earlier process left in such sessions.
#include <algorithm>
#include <mutex>

#include "fetcher/NFKSessionFetcherLog.h"
#include "fetcher/NFKSessionUploadFetcher.h"
#include "fetcher/internal/NFKSessionUploadFetcherInternal.h"
#include "platform/base/class_registry.h"
#include "platform/dispatch/dispatch_queue.h"

using nfk_upload_internal::ChunkParent;

namespace {

// The class-wide list (weak) and the rebuilt uploads held until they end (strong). Its lock is
// never held while an upload's lock is taken.
struct BackgroundUploads {
  std::mutex mutex;
  std::vector<std::weak_ptr<NFKSessionUploadFetcher>> list;
  std::vector<std::shared_ptr<NFKSessionUploadFetcher>> rebuilt;
};

BackgroundUploads& backgroundUploads() {
  static auto* uploads = new BackgroundUploads;  // used until the process ends
  return *uploads;
}

bool isUploadChunkMetadata(const std::optional<platform::json::Object>& metadata) {
  if (!metadata) return false;
  const auto* marker = metadata->find("_upChunk");
  return marker && marker->isBool() && marker->boolValue() == true;
}

}  // namespace

void NFKSessionUploadFetcher::setUseBackgroundSession(bool value) {
  {
    std::lock_guard lock(uploadLock_);
    if (useBackgroundSession_ == value) return;
    useBackgroundSession_ = value;
  }
  auto& uploads = backgroundUploads();
  std::lock_guard lock(uploads.mutex);
  std::erase_if(uploads.list, [this](const std::weak_ptr<NFKSessionUploadFetcher>& entry) {
    auto live = entry.lock();
    return !live || live.get() == this;
  });
  auto me = std::static_pointer_cast<NFKSessionUploadFetcher>(weak_from_this().lock());
  if (value && me) uploads.list.push_back(std::move(me));
}

std::vector<std::shared_ptr<NFKSessionUploadFetcher>> NFKSessionUploadFetcher::uploadFetcherPointerArrayForBackgroundSessions() {
  auto& uploads = backgroundUploads();
  std::lock_guard lock(uploads.mutex);
  std::erase_if(uploads.list, [](const std::weak_ptr<NFKSessionUploadFetcher>& entry) { return entry.expired(); });
  std::vector<std::shared_ptr<NFKSessionUploadFetcher>> live;
  for (const auto& entry : uploads.list)
    if (auto upload = entry.lock()) live.push_back(std::move(upload));
  return live;
}

std::vector<std::shared_ptr<NFKSessionUploadFetcher>> NFKSessionUploadFetcher::uploadFetchersForBackgroundSessions() {
  std::vector<std::shared_ptr<NFKSessionUploadFetcher>> result;
  std::vector<std::string> owned;
  for (auto& upload : uploadFetcherPointerArrayForBackgroundSessions()) {
    auto chunk = upload->chunkFetcher();
    auto identifier = chunk ? chunk->sessionIdentifier() : std::nullopt;
    if (!identifier) continue;
    owned.push_back(*identifier);
    result.push_back(std::move(upload));
  }
  for (const auto& restored : fetchersForBackgroundSessions()) {
    auto identifier = restored->sessionIdentifier();
    if (!identifier || std::find(owned.begin(), owned.end(), *identifier) != owned.end()) continue;
    auto metadata = restored->sessionIdentifierMetadata();
    if (!isUploadChunkMetadata(metadata)) continue;
    auto upload = uploadFetcherForSessionIdentifierMetadata(*metadata);
    if (!upload) {
      NFKSessionFetcherConsoleLog("Stopping a background upload chunk that cannot be rebuilt: " + *identifier);
      restored->stopFetching();
      continue;
    }
    upload->adoptRestoredChunkFetcher(restored);
    owned.push_back(*identifier);
    result.push_back(std::move(upload));
  }
  return result;
}

std::shared_ptr<NFKSessionUploadFetcher> NFKSessionUploadFetcher::uploadFetcherForSessionIdentifier(
    const std::string& identifier) {
  for (auto& upload : uploadFetchersForBackgroundSessions()) {
    auto chunk = upload->chunkFetcher();
    if (chunk && chunk->sessionIdentifier() == identifier) return upload;
  }
  return nullptr;
}

void NFKSessionUploadFetcher::load() {
  static std::once_flag once;
  std::call_once(once, [] { uploadFetchersForBackgroundSessions(); });
}

namespace {
// The class's load, run by the program's host at its start: uploads whose chunks an earlier
// process left in background sessions are rebuilt before any client code runs.
[[maybe_unused]] const bool uploadFetcherLoadRegistered = [] {
  platform::ClassRegistry::shared().registerLoadFunction("NFKSessionUploadFetcher",
                                                         [] { NFKSessionUploadFetcher::load(); });
  return true;
}();
}  // namespace

void NFKSessionUploadFetcher::adoptRestoredChunkFetcher(const std::shared_ptr<NFKSessionFetcher>& restored) {
  {
    std::lock_guard lock(uploadLock_);
    // A client that asks for the upload later and sets a completion handler is called back here.
    delegateCallbackQueue_ = callbackQueue();
    chunkFetcher_ = restored;
    fetcherInFlight_ = restored;
  }
  {
    auto& uploads = backgroundUploads();
    std::lock_guard lock(uploads.mutex);
    uploads.rebuilt.push_back(self());
  }
  platform::InfoDictionary properties = restored->properties().value_or(platform::InfoDictionary{});
  properties[kNFKSessionUploadFetcherChunkParentKey] = ChunkParent{self()};
  restored->setProperties(std::move(properties));
  attachSendProgressBlockToChunkFetcher(restored);
  restored->setCompletionHandler(chunkCompletionHandler(restored));
}

void NFKSessionUploadFetcher::releaseRebuiltHold() {
  std::shared_ptr<NFKSessionUploadFetcher> released;
  {
    auto& uploads = backgroundUploads();
    std::lock_guard lock(uploads.mutex);
    auto found = std::find_if(uploads.rebuilt.begin(), uploads.rebuilt.end(),
                              [this](const std::shared_ptr<NFKSessionUploadFetcher>& held) { return held.get() == this; });
    if (found == uploads.rebuilt.end()) return;
    released = std::move(*found);
    uploads.rebuilt.erase(found);
  }
  // The caller still runs on this upload: the last reference goes once it has returned.
  platform::DispatchQueue::main()->async([released = std::move(released)] {});
}
