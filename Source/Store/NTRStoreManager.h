// The single entry to the notes store: sets up the store stack, owns the main-queue context and the
// stores bound to it, saves, and runs changes off the main thread on a private child context.
//
// The stores and every object fetched through them belong to the main thread. Changes made
// elsewhere go through performChangesAsynchronously, whose stores belong to the child context's
// queue and may be used only inside the changes callback.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/base/error.h"
#include "platform/store/managed_object_context.h"
#include "Source/Store/NTRAccountStore.h"
#include "Source/Store/NTRCoreDataManager.h"

class NTRBlobStore;
class NTRLabelStore;
class NTRNodeStore;
class NTRShareeStore;

class NTRStoreManager {
 public:
  // The stores of one context, in this order.
  using Changes = std::function<void(const std::shared_ptr<NTRAccountStore>& accountStore,
                                     const std::shared_ptr<NTRBlobStore>& blobStore,
                                     const std::shared_ptr<NTRLabelStore>& labelStore,
                                     const std::shared_ptr<NTRShareeStore>& shareeStore,
                                     const std::shared_ptr<NTRNodeStore>& nodeStore)>;
  // Told whether the changes reached the store file: nothing when both saves succeeded, else the
  // error of the save that failed.
  using Completion = std::function<void(const std::optional<platform::Error>& error)>;
  using IndexingCompletion = std::function<void(const std::shared_ptr<NTRAccountStore>& accountStore,
                                                const std::shared_ptr<NTRLabelStore>& labelStore,
                                                const std::shared_ptr<NTRNodeStore>& nodeStore)>;

  // Makes a new store stack (see NTRCoreDataManager::setupStore). On success, and only then, the
  // main-queue context and the stores are made; `error` stays as it was. Both extensions pass
  // false: the main app creates the store.
  void setupStore(bool shouldAutoCreate, std::optional<platform::Error>& error);

  // Saves the main-queue context, on the main thread. A failure is logged and returned. After a
  // conflict with changes made elsewhere, the conflicting objects hold the stored values again and
  // the error names them (see NTRSaveContext): later saves of other changes go through.
  std::optional<platform::Error> saveChanges();

  // Calls `changes` on the queue of a new private child context with stores bound to it, saves the
  // child, then (on the main queue, while the child's queue waits) the main-queue context. The
  // completion, when given, runs on the main thread in every outcome: with nothing when both saves
  // succeeded, else with the error (also logged).
  //
  // The changes reach the store whole or not at all. After a failed child save the main context is
  // not saved and the child's changes are lost with it. After a failed save of the main context
  // (a conflict with another program's save, a full disk), every change the child made is dropped
  // from the main context too, so that no later save stores part of them; the conflicting objects
  // hold the stored values, as after saveChanges, and the main context's own other changes stay.
  //
  // Programs sharing the container run such changes one at a time (NTRWorkClaim::
  // waitForStoreChanges, held from the first read to the save): what `changes` reads is what the
  // store holds until it is saved, whatever the other programs' changes do. When the turn does not
  // come within kStoreChangesWaitSeconds, `changes` is not called and the completion gets the error
  // kNTRErrorStoreChangesNotStarted. Saves of the main context alone (saveChanges) take no turn.
  //
  // When the completion runs, the child's queue has let go of the child context and of the store,
  // so the caller may tear the store down. Returns at once; the main run loop must keep turning.
  // Call only after a successful setupStore.
  void performChangesAsynchronously(Changes changes, Completion completion = nullptr);
  // How long performChangesAsynchronously waits for another program's changes to end.
  static constexpr double kStoreChangesWaitSeconds = 30.0;

  // Runs `completion` synchronously on the queue of a new private child context with an account,
  // label and node store bound to it. Nothing is saved.
  void createPrivateStoresForIndexingWithCompletion(const IndexingCompletion& completion);

  const std::shared_ptr<NTRCoreDataManager>& coreDataManager() const { return coreDataManager_; }
  void setCoreDataManager(std::shared_ptr<NTRCoreDataManager> manager) { coreDataManager_ = std::move(manager); }
  const std::shared_ptr<platform::ManagedObjectContext>& parentContext() const { return parentContext_; }
  void setParentContext(std::shared_ptr<platform::ManagedObjectContext> context) { parentContext_ = std::move(context); }

  // Bound to parentContext; empty until setupStore succeeds. A store whose kind is not built yet
  // stays empty.
  const std::shared_ptr<NTRAccountStore>& accountStore() const { return stores_.accountStore; }
  const std::shared_ptr<NTRBlobStore>& blobStore() const { return stores_.blobStore; }
  const std::shared_ptr<NTRLabelStore>& labelStore() const { return stores_.labelStore; }
  const std::shared_ptr<NTRShareeStore>& shareeStore() const { return stores_.shareeStore; }
  const std::shared_ptr<NTRNodeStore>& nodeStore() const { return stores_.nodeStore; }

  // The five stores of one context.
  struct Stores {
    std::shared_ptr<NTRAccountStore> accountStore;
    std::shared_ptr<NTRBlobStore> blobStore;
    std::shared_ptr<NTRLabelStore> labelStore;
    std::shared_ptr<NTRShareeStore> shareeStore;
    std::shared_ptr<NTRNodeStore> nodeStore;
  };
  // Makes the stores bound to `context`: account, blob, label and sharee store, then the node store
  // with the account and blob stores.
  static Stores makeStores(const std::shared_ptr<platform::ManagedObjectContext>& context);

 private:
  // Saves the child into the parent, then the parent; on the child's queue. See
  // performChangesAsynchronously for what a failure leaves.
  static std::optional<platform::Error> saveThroughParent(platform::ManagedObjectContext& child,
                                                          platform::ManagedObjectContext& parent, const char* function);

  std::shared_ptr<NTRCoreDataManager> coreDataManager_;
  std::shared_ptr<platform::ManagedObjectContext> parentContext_;
  Stores stores_;
};
