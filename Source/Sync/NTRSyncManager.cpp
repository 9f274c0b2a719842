// The sync coordinator's loop, its end-of-sync step and its relays.
#include "Source/Sync/NTRSyncManager.h"

#include <algorithm>

#include "SSOAuth/SSOAuthorization.h"
#include "SSOAuth/SSOIdentity.h"
#include "platform/base/assert.h"
#include "platform/base/optional_text.h"
#include "platform/base/reachability.h"
#include "platform/base/user_defaults.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/timer.h"

std::shared_ptr<NTRSyncManager> NTRSyncManager::make(std::shared_ptr<NTRStoreManager> storeManager) {
  PLATFORM_ASSERT(storeManager != nullptr, "The storeManager must not be nil.");
  auto manager = std::make_shared<NTRSyncManager>(Passkey{}, std::move(storeManager));
  manager->nodeSyncManager_->setDelegate(manager);
  manager->blobSyncManager_->setDelegate(manager);
  return manager;
}

NTRSyncManager::NTRSyncManager(Passkey, std::shared_ptr<NTRStoreManager> storeManager)
    : storeManager_(std::move(storeManager)),
      nodeSyncManager_(NTRNodeSyncManager::make(storeManager_)),
      blobSyncManager_(NTRBlobSyncManager::make(storeManager_)) {}

NTRSyncManager::~NTRSyncManager() {
  if (syncTimer_) syncTimer_->invalidate();
}

NTRSyncManager::NodeSyncState NTRSyncManager::nodeSyncState(const std::string& userId) const {
  auto found = pendingNodeSyncsForAccount_.find(userId);
  return found == pendingNodeSyncsForAccount_.end() ? kNodeSyncIdle : found->second;
}

bool NTRSyncManager::syncRequested(const std::string& userId) const {
  auto found = pendingSyncRequestsForAccount_.find(userId);
  return found != pendingSyncRequestsForAccount_.end() && found->second;
}

void NTRSyncManager::addListener(const std::shared_ptr<NTRSyncManagerListener>& listener) {
  if (!listener) return;
  std::erase_if(listeners_, [](const auto& weak) { return weak.expired(); });
  for (const auto& weak : listeners_)
    if (weak.lock() == listener) return;
  listeners_.push_back(listener);
}

void NTRSyncManager::removeListener(const std::shared_ptr<NTRSyncManagerListener>& listener) {
  std::erase_if(listeners_, [&](const auto& weak) {
    auto held = weak.lock();
    return !held || held == listener;
  });
}

std::vector<std::shared_ptr<NTRSyncManagerListener>> NTRSyncManager::listenersSnapshot() {
  std::vector<std::shared_ptr<NTRSyncManagerListener>> live;
  for (const auto& weak : listeners_)
    if (auto listener = weak.lock()) live.push_back(std::move(listener));
  return live;
}

std::optional<std::string> NTRSyncManager::userId() const {
  auto identity = authorizer_ ? authorizer_->identity() : nullptr;
  auto id = identity ? identity->userID() : std::nullopt;
  return platform::hasText(id) ? id : std::nullopt;
}

void NTRSyncManager::setAuthorizer(std::shared_ptr<SSOAuthorization> authorizer) {
  authorizer_ = std::move(authorizer);
  if (auto id = userId()) {
    pendingNodeSyncsForAccount_[*id] = kNodeSyncIdle;
    pendingSyncRequestsForAccount_[*id] = false;
  }
  nodeSyncManager_->setAuthorizer(authorizer_);
  blobSyncManager_->setAuthorizer(authorizer_);
}

bool NTRSyncManager::isSyncAllowed() {
  // Only a recorded version blocks; a value of another kind counts as none.
  const auto version =
      platform::UserDefaults::standardUserDefaults()->stringForKey(NTRNodeSyncManager::kDeprecatedClientVersionKey);
  return !platform::hasText(version);
}

bool NTRSyncManager::sync() {
  if (!isSyncAllowed()) return false;
  syncWithDelay(kSyncInterval);

  const auto id = userId();
  auto identity = authorizer_ ? authorizer_->identity() : nullptr;
  const auto email = identity ? identity->userEmail() : std::nullopt;
  if (!id || !platform::hasText(email) || !platform::isInternetReachable()) return false;
  if (nodeSyncState(*id) == kNodeSyncRunning) {
    pendingSyncRequestsForAccount_[*id] = true;
    return false;
  }
  pendingSyncRequestsForAccount_[*id] = false;
  pendingNodeSyncsForAccount_[*id] = kNodeSyncRunning;
  nodeSyncManager_->syncNodes();
  return true;
}

void NTRSyncManager::syncWithDelay(double seconds) {
  if (syncTimer_) syncTimer_->invalidate();
  std::weak_ptr<NTRSyncManager> weak = weak_from_this();
  syncTimer_ = platform::Timer::scheduled(seconds, false, [weak](platform::Timer&) {
    if (auto self = weak.lock()) self->sync();
  });
}

void NTRSyncManager::startSyncRunLoop() {
  if (!syncTimer_) sync();
}

void NTRSyncManager::stopSyncRunLoop() {
  if (!syncTimer_) return;
  syncTimer_->invalidate();
  syncTimer_.reset();
}

bool NTRSyncManager::uploadBlobsForAccount(const std::string& accountId) {
  if (!isSyncAllowed() || !platform::isInternetReachable()) return false;
  blobSyncManager_->uploadBlobsForAccount(accountId);
  return true;
}

void NTRSyncManager::handleSync(const std::string& accountId) {
  const auto state = nodeSyncState(accountId);
  if (state == kNodeSyncRunning) return;
  for (const auto& listener : listenersSnapshot())
    listener->syncManagerDidFinishSyncForAccount(*this, accountId, state == kNodeSyncFailed);
  const bool requested = syncRequested(accountId);
  pendingSyncRequestsForAccount_[accountId] = false;
  if (requested) sync();
}

// ---- Relays

void NTRSyncManager::nodeSyncManagerDidStartInitialSyncForAccount(NTRNodeSyncManager&, const std::string& accountId) {
  for (const auto& listener : listenersSnapshot()) listener->syncManagerDidStartInitialSync(*this, accountId);
}

void NTRSyncManager::nodeSyncManagerDidUpdateNodes(NTRNodeSyncManager&, const std::set<std::string>& updateNodes,
                                                   const std::set<std::string>& deleteNodes,
                                                   const std::set<std::string>& insertNodes,
                                                   const std::string& accountId) {
  for (const auto& listener : listenersSnapshot())
    listener->syncManagerDidUpdateNodes(*this, updateNodes, deleteNodes, insertNodes, accountId);
}

void NTRSyncManager::nodeSyncManagerDidUpdateAccount(NTRNodeSyncManager&, const std::string& accountId) {
  for (const auto& listener : listenersSnapshot()) listener->syncManagerDidUpdateAccount(*this, accountId);
}

void NTRSyncManager::nodeSyncManagerDidFinishSyncForAccount(NTRNodeSyncManager&, const std::string& accountId,
                                                            const std::optional<platform::Error>& error) {
  if (accountId.empty()) return;
  blobSyncManager_->downloadBlobsForAccount(accountId);
  blobSyncManager_->uploadBlobsForAccount(accountId);
  pendingNodeSyncsForAccount_[accountId] = error ? kNodeSyncFailed : kNodeSyncIdle;
  handleSync(accountId);
}

void NTRSyncManager::nodeSyncManagerDidRequireVersionUpdate(NTRNodeSyncManager&) {
  // Reported from the merge's queue; the listener table belongs to the main thread.
  std::weak_ptr<NTRSyncManager> weak = weak_from_this();
  platform::DispatchQueue::main()->async([weak] {
    auto self = weak.lock();
    if (!self) return;
    for (const auto& listener : self->listenersSnapshot()) listener->syncManagerDidRequireVersionUpdate(*self);
  });
}

void NTRSyncManager::blobSyncManagerDidDownloadBlob(const std::shared_ptr<NTRBlob>& blob) {
  for (const auto& listener : listenersSnapshot()) listener->syncManagerDidDownloadContentsForBlob(*this, blob);
}

void NTRSyncManager::blobSyncManagerDidUploadBlob(const std::shared_ptr<NTRBlob>&) {
  // The new media id goes up at once, outside the loop's own rules.
  nodeSyncManager_->syncNodes();
}
