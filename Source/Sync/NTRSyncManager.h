// The sync coordinator: runs the node sync and the media sync of the signed-in account as one loop.
// It syncs every 30 seconds, never runs two node syncs of one user at a time (a request made during
// one is served after it), moves media after every node sync, stops while the server's upgrade
// request is recorded, and relays the progress of both syncs to its listeners. It owns its node
// and media sync managers and is their delegate.
//
// Threads: the main thread only; its timer runs on the main run loop. The node sync reports the
// upgrade request on its merge queue; the coordinator brings that relay to the main thread, where
// the listener table lives.
// Ownership: made by make() and held by its owner; it owns both managers and shares the store
// manager and the authoriser. Listeners are held weakly and drop out when they go away. The timer
// holds the coordinator weakly.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Source/Sync/NTRBlobSyncManager.h"
#include "Source/Sync/NTRNodeSyncManager.h"

namespace platform {
class Timer;
}

class NTRSyncManager;

// Every operation is optional: the defaults do nothing.
class NTRSyncManagerListener {
 public:
  virtual ~NTRSyncManagerListener() = default;
  // The node sync starts the first sync of the account.
  virtual void syncManagerDidStartInitialSync(NTRSyncManager&, const std::string& /*accountId*/) {}
  // The node sync applied server changes.
  virtual void syncManagerDidUpdateNodes(NTRSyncManager&, const std::set<std::string>& /*updateNodes*/,
                                         const std::set<std::string>& /*deleteNodes*/,
                                         const std::set<std::string>& /*insertNodes*/,
                                         const std::string& /*accountId*/) {}
  // The node sync applied the account's settings or labels.
  virtual void syncManagerDidUpdateAccount(NTRSyncManager&, const std::string& /*accountId*/) {}
  // The server asked for a client upgrade.
  virtual void syncManagerDidRequireVersionUpdate(NTRSyncManager&) {}
  // A node sync of the account ended; `withNodeSyncError` when it failed.
  virtual void syncManagerDidFinishSyncForAccount(NTRSyncManager&, const std::string& /*accountId*/,
                                                  bool /*withNodeSyncError*/) {}
  // A blob's media was downloaded and filed.
  virtual void syncManagerDidDownloadContentsForBlob(NTRSyncManager&, const std::shared_ptr<NTRBlob>& /*blob*/) {}
};

class NTRSyncManager : public NTRNodeSyncManagerDelegate,
                       public NTRBlobSyncManagerDelegate,
                       public std::enable_shared_from_this<NTRSyncManager> {
  struct Passkey {};

 public:
  // Node sync states of a user.
  enum NodeSyncState : int { kNodeSyncIdle = 0, kNodeSyncRunning = 1, kNodeSyncFailed = 2 };
  // Seconds between two steps of the loop.
  static constexpr double kSyncInterval = 30.0;

  // initWithStoreManager: both managers on the store, with the coordinator as their delegate; no
  // timer yet.
  static std::shared_ptr<NTRSyncManager> make(std::shared_ptr<NTRStoreManager> storeManager);
  NTRSyncManager(Passkey, std::shared_ptr<NTRStoreManager> storeManager);
  NTRSyncManager(const NTRSyncManager&) = delete;
  NTRSyncManager& operator=(const NTRSyncManager&) = delete;
  ~NTRSyncManager() override;

  const std::shared_ptr<NTRStoreManager>& storeManager() const { return storeManager_; }
  const std::shared_ptr<NTRNodeSyncManager>& nodeSyncManager() const { return nodeSyncManager_; }
  const std::shared_ptr<NTRBlobSyncManager>& blobSyncManager() const { return blobSyncManager_; }
  const std::shared_ptr<SSOAuthorization>& authorizer() const { return authorizer_; }
  const std::shared_ptr<platform::Timer>& syncTimer() const { return syncTimer_; }
  // A user's node sync state and request flag; a user without an entry is idle with no request.
  NodeSyncState nodeSyncState(const std::string& userId) const;
  bool syncRequested(const std::string& userId) const;

  void addListener(const std::shared_ptr<NTRSyncManagerListener>& listener);
  void removeListener(const std::shared_ptr<NTRSyncManagerListener>& listener);

  // Holds the authoriser, puts its user back to idle with no request and hands it to both managers.
  void setAuthorizer(std::shared_ptr<SSOAuthorization> authorizer);

  // One step of the loop: re-arms the 30-second timer (unless syncing is not allowed) and starts a
  // node sync for the authoriser's user, or remembers the request while one runs. True when a node
  // sync was started.
  bool sync();
  // Replaces the timer with a one-shot timer that calls sync after `seconds`.
  void syncWithDelay(double seconds);
  // Calls sync when no timer is held.
  void startSyncRunLoop();
  // Invalidates and forgets the held timer.
  void stopSyncRunLoop();
  // Starts an upload pass of the media sync when syncing is allowed and the device is online.
  bool uploadBlobsForAccount(const std::string& accountId);
  // No upgrade request is recorded under "deprecatedClientVersion" in the standard user defaults.
  static bool isSyncAllowed();
  // The end of a node sync: listeners hear of it, and a request made meanwhile is served.
  void handleSync(const std::string& accountId);

  // ---- Relays of the managers' reports
  void nodeSyncManagerDidStartInitialSyncForAccount(NTRNodeSyncManager& manager, const std::string& accountId) override;
  void nodeSyncManagerDidUpdateNodes(NTRNodeSyncManager& manager, const std::set<std::string>& updateNodes,
                                     const std::set<std::string>& deleteNodes,
                                     const std::set<std::string>& insertNodes, const std::string& accountId) override;
  void nodeSyncManagerDidUpdateAccount(NTRNodeSyncManager& manager, const std::string& accountId) override;
  void nodeSyncManagerDidFinishSyncForAccount(NTRNodeSyncManager& manager, const std::string& accountId,
                                              const std::optional<platform::Error>& error) override;
  void nodeSyncManagerDidRequireVersionUpdate(NTRNodeSyncManager& manager) override;
  void blobSyncManagerDidDownloadBlob(const std::shared_ptr<NTRBlob>& blob) override;
  void blobSyncManagerDidUploadBlob(const std::shared_ptr<NTRBlob>& blob) override;

 private:
  // The live listeners, in the order they were added.
  std::vector<std::shared_ptr<NTRSyncManagerListener>> listenersSnapshot();
  std::optional<std::string> userId() const;

  std::shared_ptr<NTRStoreManager> storeManager_;
  std::shared_ptr<NTRNodeSyncManager> nodeSyncManager_;
  std::shared_ptr<NTRBlobSyncManager> blobSyncManager_;
  std::vector<std::weak_ptr<NTRSyncManagerListener>> listeners_;
  std::shared_ptr<SSOAuthorization> authorizer_;
  std::map<std::string, NodeSyncState> pendingNodeSyncsForAccount_;
  std::map<std::string, bool> pendingSyncRequestsForAccount_;
  std::shared_ptr<platform::Timer> syncTimer_;
};
