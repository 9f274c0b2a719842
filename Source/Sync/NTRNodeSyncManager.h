// The node sync of one signed-in account: a pass sends the account's changed notes, list items and
// media entries (and, when the account itself changed, its settings and labels) in one up-sync
// request, the "changes" call of the notes API, and merges the down-sync answer into the notes
// store on a private child context. Truncated answers, answers that leave work behind and calls made
// during a pass lead straight to the next pass, up to a bound on the passes one chain may run.
//
// The programs sharing the container (the main app and the extensions) sync an account one pass at a
// time: a pass waits for the account's sync turn (NTRWorkClaim::waitForSyncTurn) before it reads
// what to send, and holds it until the server's answer was merged or the request failed. So every
// request is built after the answer to the one before it was merged, and no program sends a copy of
// a node older than one another program already sent: a change saved meanwhile is never lost to an
// older copy the server took last. A pass whose turn does not come within syncTurnWaitSeconds fails
// with NTRNodeSyncErrorTurnNotTaken, and sends nothing; one whose turn cannot be claimed at all (its
// place in the container cannot be used) fails at once with NTRNodeSyncErrorTurnPlaceUnusable.
//
// Threads: syncNodes, the request completion and the merge completion run on the main thread, and so
// do the reports, except nodeSyncManagerDidRequireVersionUpdate, which arrives on the queue of the
// store's child context while the answer is merged. The flags are read and written on the main
// thread only.
// Ownership: made by make() and held by its owner; it holds its notes service and shares the store
// manager and the authoriser. A pass in flight holds the manager until its merge completion ran. The
// delegate is held weakly.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Source/Service/Notes/JRCRNotesObjects.h"
#include "Source/Service/Notes/JRCRNotesService.h"
#include "platform/base/date.h"
#include "platform/base/error.h"

class NTRAccount;
class NTRAccountStore;
class NTRBlob;
class NTRBlobStore;
class NTRLabel;
class NTRLabelStore;
class NTRListItem;
class NTRNode;
class NTRNodeStore;
class NTRSharee;
class NTRShareeStore;
class NTRStoreManager;
class NTRTopLevelNode;
class NTRWorkClaim;
class SSOAuthorization;
namespace platform {
class DispatchQueue;
}

// The node sync's own failures.
inline constexpr const char* kNTRNodeSyncErrorDomain = "com.zantor.Vell.NTRNodeSyncManager";
enum NTRNodeSyncError : std::int64_t {
  // A successful answer held no down-sync object.
  NTRNodeSyncErrorNoDownSync = -1,
  // The chain of passes reached its bound while work was left.
  NTRNodeSyncErrorTooManyPasses = -2,
  // The answer's version is not a text: nothing of it is merged.
  NTRNodeSyncErrorMalformedVersion = -3,
  // A truncated answer brought no node and no new version: asking again would get the same.
  NTRNodeSyncErrorNoProgress = -4,
  // Another program kept the account's sync turn past the wait: nothing was sent.
  NTRNodeSyncErrorTurnNotTaken = -5,
  // The account's sync turn cannot be claimed, however long the pass would wait: what stands where
  // its claim belongs cannot be used (a link, a FIFO or a folder where the claim file goes, a file
  // or a link where the account's claims folder goes), or the account id is no safe file name.
  // Nothing was sent. The description names the place and why; the claim's refusal
  // (kNTRWorkClaimErrorDomain) is under the underlying-error key.
  NTRNodeSyncErrorTurnPlaceUnusable = -6,
};

// In the user info of a failure reported after the server took the pass's request but its answer
// could not be merged (the store's turn did not come, the save failed): the client ids the request
// carried (std::set<std::string>). The server holds those nodes as sent; the next pass sends them
// again and takes in the server's copies.
inline constexpr const char* kNTRNodeSyncSentClientIdsKey = "NTRNodeSyncSentClientIds";

// The change report of one pass: top-level client ids updated (1), deleted (2) and inserted (3).
enum NTRDownsyncedNodeKey : int {
  NTRDownsyncedNodesUpdated = 1,
  NTRDownsyncedNodesDeleted = 2,
  NTRDownsyncedNodesInserted = 3,
};
using NTRDownsyncedNodeIds = std::map<int, std::set<std::string>>;

// Client id to the local client version that the request carried.
using NTRNodeClientVersions = std::map<std::string, std::int64_t>;

class NTRNodeSyncManager;

class NTRNodeSyncManagerDelegate {
 public:
  virtual ~NTRNodeSyncManagerDelegate() = default;
  // Before the request of a pass whose account was just created or has no sync version.
  virtual void nodeSyncManagerDidStartInitialSyncForAccount(NTRNodeSyncManager& manager,
                                                            const std::string& accountId) = 0;
  // After every merged answer, also with empty sets.
  virtual void nodeSyncManagerDidUpdateNodes(NTRNodeSyncManager& manager, const std::set<std::string>& updateNodes,
                                             const std::set<std::string>& deleteNodes,
                                             const std::set<std::string>& insertNodes, const std::string& accountId) = 0;
  // After the merge, when the answer's account settings and labels were applied.
  virtual void nodeSyncManagerDidUpdateAccount(NTRNodeSyncManager& manager, const std::string& accountId) = 0;
  // When a pass failed (with its error) or a chain of passes ended (without).
  virtual void nodeSyncManagerDidFinishSyncForAccount(NTRNodeSyncManager& manager, const std::string& accountId,
                                                      const std::optional<platform::Error>& error) = 0;
  // When the answer recommends an upgrade; on the child context's queue.
  virtual void nodeSyncManagerDidRequireVersionUpdate(NTRNodeSyncManager& manager) = 0;
};

class NTRNodeSyncManager : public std::enable_shared_from_this<NTRNodeSyncManager> {
  struct Passkey {};

 public:
  // At most this many wire nodes go in one request.
  static constexpr std::size_t kMaxNodesPerUpsync = 100;
  // The passes one chain may run before it stops with NTRNodeSyncErrorTooManyPasses.
  static constexpr int kDefaultMaxChainedPasses = 1000;
  // Passes started again in a row because their merge's save conflicted with another program's save.
  static constexpr int kMaxMergeConflictsInARow = 5;
  // How long a pass waits, by default, for another program's pass of the account to end.
  static constexpr double kDefaultSyncTurnWaitSeconds = 30.0;
  // The standard user-defaults key the bundle version is stored under when an upgrade is recommended.
  static constexpr const char* kDeprecatedClientVersionKey = "deprecatedClientVersion";

  // initWithStoreManager: a notes service of its own with retries on, the client version from the
  // bundle's "CFBundleVersion" and the capabilities. There is no construction without a store manager.
  static std::shared_ptr<NTRNodeSyncManager> make(std::shared_ptr<NTRStoreManager> storeManager);
  NTRNodeSyncManager(Passkey, std::shared_ptr<NTRStoreManager> storeManager);
  NTRNodeSyncManager(const NTRNodeSyncManager&) = delete;
  NTRNodeSyncManager& operator=(const NTRNodeSyncManager&) = delete;

  std::shared_ptr<NTRNodeSyncManagerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NTRNodeSyncManagerDelegate>& delegate) { delegate_ = delegate; }
  const std::shared_ptr<SSOAuthorization>& authorizer() const { return authorizer_; }
  // Also gives the authoriser to the notes service.
  void setAuthorizer(std::shared_ptr<SSOAuthorization> authorizer);
  const std::shared_ptr<JRCRNotesService>& notesService() const { return notesService_; }
  const std::shared_ptr<NTRStoreManager>& storeManager() const { return storeManager_; }
  const std::shared_ptr<JRCRNotes_UpSyncRequestHeaderClientVersion>& clientVersion() const { return clientVersion_; }
  const std::shared_ptr<JRCRArray>& capabilities() const { return capabilities_; }
  bool isSyncing() const { return isSyncing_; }
  bool syncRequested() const { return syncRequested_; }
  bool hasPendingBatch() const { return hasPendingBatch_; }
  int maxChainedPasses() const { return maxChainedPasses_; }
  void setMaxChainedPasses(int passes) { maxChainedPasses_ = passes < 1 ? 1 : passes; }
  double syncTurnWaitSeconds() const { return syncTurnWaitSeconds_; }
  void setSyncTurnWaitSeconds(double seconds) { syncTurnWaitSeconds_ = seconds < 0 ? 0 : seconds; }

  // Test hook, in the manner of a fault injector: runs on the merge's queue after an answer was
  // merged and before the store saves it.
  void setAfterMergeHookForTesting(std::function<void()> hook) { afterMergeHook_ = std::move(hook); }

  // Starts a pass for the authoriser's account, or remembers the wish while a pass is in flight.
  // Without an authoriser, identity or user id nothing happens. The outcome arrives through the
  // delegate.
  void syncNodes();

  // ---- The up-sync request (NTRNodeSyncUpsync.cpp)

  // One sharee whose pending share request went into a request, and the state it takes once the
  // server has taken the request.
  struct SentShareRequest {
    std::shared_ptr<NTRSharee> sharee;
    std::string sentType;
  };
  // Fills `upSync`'s nodes with at most kMaxNodesPerUpsync of the account's dirty nodes and sets
  // hasPendingBatch when the cap was reached; returns the versions sent. Share requests that went
  // into the request are added to `sentShareRequests` when given.
  NTRNodeClientVersions populateDirtyNodesToUpsync(JRCRNotes_UpSync& upSync, const std::string& accountId,
                                                   std::vector<SentShareRequest>* sentShareRequests = nullptr);
  static std::shared_ptr<JRCRNotes_Node> serverNodeFromLocalNode(const NTRNode& node);
  static std::shared_ptr<JRCRNotes_Node> serverNodeFromLocalTopLevelNode(
      const std::shared_ptr<NTRTopLevelNode>& node, std::vector<SentShareRequest>* sentShareRequests = nullptr);
  static std::shared_ptr<JRCRNotes_Node> serverNodeFromLocalListItem(const std::shared_ptr<NTRListItem>& listItem);
  static std::shared_ptr<JRCRNotes_Node> serverNodeFromLocalBlob(const std::shared_ptr<NTRBlob>& blob);
  // The note's pending share requests (when it has a server id and a realtime data version).
  static void updateShareesForUpsync(JRCRNotes_Node& serverNode, const NTRTopLevelNode& node,
                                     std::vector<SentShareRequest>* sentShareRequests);
  static void updateNodeLabelsForUpsync(JRCRNotes_Node& serverNode, const NTRTopLevelNode& node);
  static void updateTimestampsForUpsync(JRCRNotes_Node& serverNode, const NTRTopLevelNode& node);
  static void updateTimestampsForUpsync(JRCRNotes_Node& serverNode, const NTRNode& node);
  // "true" when the value is true, else "false" (absent included).
  static std::string toServerBooleanValue(std::optional<bool> value);
  static std::shared_ptr<JRCRNotes_UserInfo> serverUserInfoFromAccount(const NTRAccount& account);
  static std::shared_ptr<JRCRNotes_UserInfoLabelsItem> userInfoLabelItemFromLocalLabel(const NTRLabel& label);
  static void updateServerUserInfoLabelTimestamps(JRCRNotes_UserInfoLabelsItem& item, const NTRLabel& label);

  // ---- The merge of the account and labels (NTRNodeSyncAccountMerge.cpp); on the merge's queue

  // Applies the user info unless the account changed after the request was built (its timeUpdated
  // is later than `accountTimeUpdatedDuringUpsync`); returns whether it did.
  bool updateAccount(const std::shared_ptr<NTRAccount>& account, const std::shared_ptr<JRCRNotes_UserInfo>& userInfo,
                     NTRLabelStore& labelStore, std::optional<platform::Date> accountTimeUpdatedDuringUpsync);
  // Makes the account's labels those of the list (all deleted for no list).
  static void updateLabelsFromDownsync(const std::optional<std::vector<std::shared_ptr<JRCRNotes_UserInfoLabelsItem>>>& labels,
                                       const std::shared_ptr<NTRAccount>& account, NTRLabelStore& labelStore);
  static void updateLabel(NTRLabel& label, const JRCRNotes_UserInfoLabelsItem& serverLabel);

  // ---- The merge of nodes (NTRNodeSyncNodeMerge.cpp); on the merge's queue

  // Matches the server nodes with the account's local nodes by client id. A local node the server
  // copy may overwrite takes its fields and becomes clean (a deleted server copy deletes it); one
  // changed after its request keeps its changes and takes only the ids. Server nodes the store does
  // not hold are created; notes newly shared with the user are placed above the active notes.
  // Fills the change report (updated and deleted top-level client ids, inserted notes). Returns
  // whether newly shared notes took new sort values, which asks for another pass at once.
  bool updateNodesFromServerNodes(const std::vector<std::shared_ptr<JRCRNotes_Node>>& serverNodes,
                                  const std::string& accountId, NTRNodeStore& nodeStore, NTRBlobStore& blobStore,
                                  NTRLabelStore& labelStore, NTRShareeStore& shareeStore,
                                  const NTRNodeClientVersions& nodeClientVersionsDuringUpsync,
                                  NTRDownsyncedNodeIds& downsyncedNodeIds);
  // Whether the server copy may overwrite the local node (may copy its ids as a side effect).
  static bool canUpdateNode(NTRNode& node, const std::shared_ptr<JRCRNotes_Node>& serverNode,
                            const NTRNodeClientVersions& nodeClientVersionsDuringUpsync,
                            const std::set<std::string>& nodeIdsNeedingWeftSync);
  // An existing note, list item or media entry the server copy may overwrite: a deleted copy
  // deletes it, one of the same kind is written into it. The first answers whether it deleted.
  static bool syncTopLevelNode(const std::shared_ptr<NTRTopLevelNode>& node, const std::shared_ptr<JRCRNotes_Node>& serverNode,
                               const std::string& accountId, NTRNodeStore& nodeStore, NTRLabelStore& labelStore,
                               NTRShareeStore& shareeStore);
  static void syncListItem(const std::shared_ptr<NTRListItem>& listItem, const std::shared_ptr<JRCRNotes_Node>& serverNode,
                           const std::string& accountId, NTRNodeStore& nodeStore);
  static void syncBlob(const std::shared_ptr<NTRBlob>& blob, const std::shared_ptr<JRCRNotes_Node>& serverNode,
                       const std::string& accountId, NTRBlobStore& blobStore);
  // Its timestamps carry a deletion time after 1970-01-01T00:00:00Z.
  static bool isServerNodeDeleted(const JRCRNotes_Node& serverNode);
  // The kinds of server nodes by their type: "NOTE" or "LIST", "LIST_ITEM", "BLOB".
  static bool isTopLevelNode(const JRCRNotes_Node& serverNode);
  static bool isListItem(const JRCRNotes_Node& serverNode);
  static bool isBlob(const JRCRNotes_Node& serverNode);
  // Gives the newly shared notes, most recently shared first, sort values above the active notes;
  // false (and nothing changes) when there are none. Renumbered notes are marked dirty.
  static bool setSortValuesForNewlySharedNodes(const std::vector<std::shared_ptr<NTRTopLevelNode>>& newlySharedNodes,
                                               std::vector<std::shared_ptr<NTRTopLevelNode>>& activeNodes);
  // Most recent timeShared first; notes without one after those with one. less-than: comes first.
  using ShareDateComparator = std::function<std::weak_ordering(const std::shared_ptr<NTRTopLevelNode>&,
                                                               const std::shared_ptr<NTRTopLevelNode>&)>;
  static const ShareDateComparator& compareByShareDate();

  // ---- Writing a server node into a local node (NTRNodeSyncNodeWrite.cpp); on the merge's queue

  // The fields every kind shares: account, ids, base version, sort value (a list item waiting for
  // Weft sync keeps its own), the merge-conflict token when the server sends one, and the local
  // client version one higher.
  static void updateNode(NTRNode& node, const JRCRNotes_Node& serverNode, const std::string& accountId);
  // A note or list: content unless it waits for Weft sync, archive state, colour, realtime versions
  // (forward only), sharing fields, timestamps, sharees and labels.
  static void updateTopLevelNode(const std::shared_ptr<NTRTopLevelNode>& node,
                                 const std::shared_ptr<JRCRNotes_Node>& serverNode, const std::string& accountId,
                                 NTRLabelStore& labelStore, NTRShareeStore& shareeStore);
  // A list item: checked and text unless it waits for Weft sync; in a merge conflict the server's
  // text and update time go to the conflict fields.
  static void updateListItem(const std::shared_ptr<NTRListItem>& listItem,
                             const std::shared_ptr<JRCRNotes_Node>& serverNode, const std::string& accountId);
  // A media entry: the media description fields the server sends. A changed media id or measure
  // drops the local files (through `blobStore`) and the local path, so that the media is fetched
  // again.
  static void updateBlob(const std::shared_ptr<NTRBlob>& blob, const std::shared_ptr<JRCRNotes_Node>& serverNode,
                         const std::string& accountId, NTRBlobStore& blobStore);
  // Created, trashed, deleted and updated times (absent ones become the empty date; the update time
  // goes to mergeConflictTimeUpdated in a merge conflict); nothing without server timestamps.
  static void updateTimestampsFromDownsync(const std::shared_ptr<JRCRNotes_NodeTimestamps>& timestamps, NTRNode& node);
  // A note's further times, each only when the server sends it.
  static void updateTimestampsFromDownsync(const std::shared_ptr<JRCRNotes_NodeTimestamps>& timestamps,
                                           NTRTopLevelNode& node);
  // Makes the note's sharees those of the server's role list (e-mail compared lower-cased); pending
  // additions stay, a pending removal keeps its state.
  static void updateShareesFromDownsync(const std::vector<std::shared_ptr<JRCRNotes_NodeRoleInfoItem>>& roleInfo,
                                        const std::shared_ptr<NTRTopLevelNode>& node, NTRShareeStore& shareeStore);
  // Makes the note's label links those of the server's list (none for an empty list).
  static void updateNodeLabelsFromDownsync(const std::vector<std::shared_ptr<JRCRNotes_NodeLabelIdsItem>>& labelIds,
                                           const std::shared_ptr<NTRTopLevelNode>& node, NTRLabelStore& labelStore);

 private:
  struct Pass;
  struct MergeOutcome;

  // Waits off the main thread for the account's sync turn, then sends the pass (sendPass).
  void startPass();
  // With the turn (or why there is none, which fails the pass): reads the account, builds the
  // request and sends it.
  void sendPass(const std::string& accountId, const platform::Expected<std::shared_ptr<NTRWorkClaim>>& turn);
  std::shared_ptr<JRCRNotes_UpSync> buildRequest(const std::shared_ptr<NTRAccount>& account, Pass& pass);
  void requestFinished(const std::shared_ptr<Pass>& pass, const std::shared_ptr<JRCRObject>& object,
                       const std::optional<platform::Error>& error);
  // What makes a down-sync answer fail its pass before anything is merged: a version that is not a
  // text, or a truncated answer that brings neither a node nor a new version.
  static std::optional<platform::Error> checkAnswer(const Pass& pass, const JRCRNotes_DownSync& answer);
  // Drops the answer's nodes whose parent chain within the answer loops back to them; each node is
  // visited once, so a long chain costs what as many separate nodes cost.
  static void refuseParentCycles(std::map<std::string, std::shared_ptr<JRCRNotes_Node>>& byId);
  void merge(const std::shared_ptr<Pass>& pass, const std::shared_ptr<JRCRNotes_DownSync>& answer,
             const std::shared_ptr<MergeOutcome>& outcome, NTRAccountStore& accountStore, NTRBlobStore& blobStore,
             NTRLabelStore& labelStore, NTRShareeStore& shareeStore, NTRNodeStore& nodeStore);
  void mergeFinished(const std::shared_ptr<Pass>& pass, const std::shared_ptr<JRCRNotes_DownSync>& answer,
                     const std::shared_ptr<MergeOutcome>& outcome, const std::optional<platform::Error>& saveError);
  // Starts the next pass of the chain, or ends the chain with an error when it reached its bound.
  void continueChain(const std::string& accountId);
  void reportFinish(const std::string& accountId, const std::optional<platform::Error>& error);

  std::weak_ptr<NTRNodeSyncManagerDelegate> delegate_;
  std::shared_ptr<SSOAuthorization> authorizer_;
  std::shared_ptr<JRCRNotesService> notesService_;
  std::shared_ptr<NTRStoreManager> storeManager_;
  std::shared_ptr<JRCRNotes_UpSyncRequestHeaderClientVersion> clientVersion_;
  std::shared_ptr<JRCRArray> capabilities_;
  bool isSyncing_ = false;
  bool syncRequested_ = false;
  bool hasPendingBatch_ = false;
  int maxChainedPasses_ = kDefaultMaxChainedPasses;
  double syncTurnWaitSeconds_ = kDefaultSyncTurnWaitSeconds;
  // Where a pass waits for its sync turn.
  std::shared_ptr<platform::DispatchQueue> turnQueue_;
  int mergeConflictsInARow_ = 0;
  // Passes run in the current chain, the first included.
  int chainedPasses_ = 0;
  std::function<void()> afterMergeHook_;
};
