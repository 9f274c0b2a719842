// The merge of a down-sync answer into the store, and what the pass does once it was saved: the
// reports and the next pass of the chain.
#include "Source/Model/NTRAccount.h"
#include "Source/Store/NTRAccountStore.h"
#include "Source/Store/NTRBlobStore.h"
#include "Source/Store/NTRStoreManager.h"
#include "Source/Sync/NTRNodeSyncManager.h"

#include "Source/Store/NTRContextSave.h"
#include "Source/Sync/internal/NTRNodeSyncPass.h"
#include "platform/base/bundle.h"
#include "platform/base/user_defaults.h"

void NTRNodeSyncManager::merge(const std::shared_ptr<Pass>& pass, const std::shared_ptr<JRCRNotes_DownSync>& answer,
                               const std::shared_ptr<MergeOutcome>& outcome, NTRAccountStore& accountStore,
                               NTRBlobStore& blobStore, NTRLabelStore& labelStore, NTRShareeStore& shareeStore,
                               NTRNodeStore& nodeStore) {
  auto account = accountStore.getAccountById(pass->accountId);

  if (JRCRNotesBoolean(*answer, "upgradeRecommended")) {
    // Nothing of an answer for an outdated client is merged.
    if (auto version = platform::Bundle::mainBundle()->version())
      (void)platform::UserDefaults::standardUserDefaults()->setObject(platform::PropertyList(*version),
                                                                       kDeprecatedClientVersionKey);
    if (auto delegate = this->delegate()) delegate->nodeSyncManagerDidRequireVersionUpdate(*this);
    return;
  }

  if (account) {
    if (auto userInfo = answer->userInfo()) {
      outcome->accountUpdated = updateAccount(account, userInfo.value(), labelStore, pass->accountTimeUpdated);
      outcome->resyncNeeded = !outcome->accountUpdated;
    }
    auto toVersion = answer->toVersion();
    account->setLastSyncVersion(toVersion ? std::optional<std::string>(toVersion.value()) : std::nullopt);
    account->setSyncProtocolVersion(2);
    account->setIsSyncComplete(!JRCRNotesBoolean(*answer, "truncated"));
  }
  if (answer->nodes()) {
    const auto serverNodes = JRCRNotesElements<JRCRNotes_Node>(answer->nodes());
    // Files of media the merge drops stay until the rows that point at them are gone from the file.
    blobStore.setDefersContentRemoval(true);
    if (updateNodesFromServerNodes(serverNodes, pass->accountId, nodeStore, blobStore, labelStore, shareeStore,
                                   pass->versions, outcome->report))
      outcome->resyncNeeded = true;
    outcome->removedContents = blobStore.takeDeferredContentRemovals();
  }
  if (afterMergeHook_) afterMergeHook_();
}

void NTRNodeSyncManager::mergeFinished(const std::shared_ptr<Pass>& pass,
                                       const std::shared_ptr<JRCRNotes_DownSync>& answer,
                                       const std::shared_ptr<MergeOutcome>& outcome,
                                       const std::optional<platform::Error>& saveError) {
  // The answer is merged (or never will be): the next pass, of any program, may build its request.
  pass->turn.reset();
  isSyncing_ = false;
  if (saveError && NTRIsSaveConflict(*saveError) && mergeConflictsInARow_ < kMaxMergeConflictsInARow &&
      chainedPasses_ < maxChainedPasses_) {
    // Another program saved the same rows first (its own sync of the account, a share beside this
    // one): they hold the stored values again, and a new pass merges onto them.
    ++mergeConflictsInARow_;
    continueChain(pass->accountId);
    return;
  }
  mergeConflictsInARow_ = 0;
  if (saveError) {
    // Nothing of the answer reached the store: the pass failed, and the next one asks again from
    // the version the store still holds. The server did take what the request carried.
    chainedPasses_ = 0;
    auto failure = *saveError;
    failure.mutableUserInfo().insert_or_assign(kNTRNodeSyncSentClientIdsKey, pass->sentClientIds);
    reportFinish(pass->accountId, failure);
    return;
  }
  if (auto blobStore = storeManager_->blobStore())
    for (const auto& localPath : outcome->removedContents) blobStore->removeContentsAtLocalPath(localPath);

  auto delegate = this->delegate();
  if (delegate) {
    delegate->nodeSyncManagerDidUpdateNodes(*this, outcome->report[NTRDownsyncedNodesUpdated],
                                            outcome->report[NTRDownsyncedNodesDeleted],
                                            outcome->report[NTRDownsyncedNodesInserted], pass->accountId);
  }
  if (outcome->accountUpdated) {
    outcome->accountUpdated = false;
    if (delegate) delegate->nodeSyncManagerDidUpdateAccount(*this, pass->accountId);
  }

  if (JRCRNotesBoolean(*answer, "truncated")) {
    outcome->resyncNeeded = false;
    continueChain(pass->accountId);
  } else if (outcome->resyncNeeded) {
    outcome->resyncNeeded = false;
    continueChain(pass->accountId);
  } else {
    reportFinish(pass->accountId, std::nullopt);
    if (syncRequested_ || hasPendingBatch_) continueChain(pass->accountId);
  }
}

void NTRNodeSyncManager::continueChain(const std::string& accountId) {
  if (isSyncing_) {
    // A delegate started a pass from inside a report.
    return;
  }
  if (chainedPasses_ >= maxChainedPasses_) {
    chainedPasses_ = 0;
    reportFinish(accountId, platform::Error(kNTRNodeSyncErrorDomain, NTRNodeSyncErrorTooManyPasses,
                                            {{platform::kLocalizedDescriptionKey,
                                              std::string("The sync stopped after its most passes; changes are left "
                                                          "for the next sync.")}}));
    return;
  }
  startPass();
}
