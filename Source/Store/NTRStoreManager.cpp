#include "Source/Store/NTRStoreManager.h"

#include "fetcher/NFKLogger.h"
#include "platform/base/assert.h"
#include "platform/dispatch/dispatch_queue.h"
#include "Source/Store/NTRBlobOrphanSweep.h"
#include "Source/Store/NTRBlobStore.h"
#include "Source/Store/NTRContextSave.h"
#include "Source/Store/NTRNodeStore.h"
#include "Source/Store/NTRLabelStore.h"
#include "Source/Store/NTRShareeStore.h"
#include "Source/Store/NTRWorkClaim.h"
#include "Source/Util/NTRError.h"

namespace {

void logSaveFailure(const char* function, const platform::Error& error) {
  NFKLogger::sharedLogger()->logFuncError(function, "Failed to save with error %@, %@.", error,
                                          NTRUserInfoDescription(error));
}

}  // namespace

NTRStoreManager::Stores NTRStoreManager::makeStores(const std::shared_ptr<platform::ManagedObjectContext>& context) {
  Stores stores;
  stores.accountStore = std::make_shared<NTRAccountStore>(context);
  stores.blobStore = std::make_shared<NTRBlobStore>(context);
  stores.nodeStore = std::make_shared<NTRNodeStore>(context, stores.accountStore, stores.blobStore);
  stores.labelStore = std::make_shared<NTRLabelStore>(context);
  stores.shareeStore = std::make_shared<NTRShareeStore>(context);
  return stores;
}

void NTRStoreManager::setupStore(bool shouldAutoCreate, std::optional<platform::Error>& error) {
  coreDataManager_ = std::make_shared<NTRCoreDataManager>();
  std::optional<platform::Error> failure;
  coreDataManager_->setupStore(shouldAutoCreate, failure);
  if (failure) {
    error = std::move(failure);
    return;
  }
  parentContext_ = coreDataManager_->createNewContext();
  stores_ = makeStores(parentContext_);
  // Files left by a program that was killed or whose save failed.
  NTRBlobOrphanSweep::removeOrphanFiles(*parentContext_, *stores_.blobStore);
}

std::optional<platform::Error> NTRStoreManager::saveChanges() {
  PLATFORM_ASSERT(parentContext_ != nullptr, "The store is not set up.");
  auto failure = NTRSaveContext(*parentContext_);
  if (failure) logSaveFailure("-[NTRStoreManager saveChanges]", *failure);
  return failure;
}

void NTRStoreManager::performChangesAsynchronously(Changes changes, Completion completion) {
  PLATFORM_ASSERT(parentContext_ != nullptr && coreDataManager_ != nullptr, "The store is not set up.");
  PLATFORM_ASSERT(changes != nullptr, "Changes are required.");
  auto child = coreDataManager_->createChildContextWithParent(parentContext_);
  auto parent = parentContext_;
  auto queue = child->queue();
  // The block owns the child context (not perform(), whose hold would outlast the block) so that the
  // child and everything it holds are gone before the completion is reported: a caller may tear the
  // store down as soon as it is told, and must not find the child's queue still holding it.
  queue->async([child = std::move(child), parent = std::move(parent), changes = std::move(changes),
                completion = std::move(completion)]() mutable {
    constexpr const char* kFunction = "-[NTRStoreManager performChangesAsynchronously:withCompletion:]";
    std::optional<platform::Error> failure;
    if (auto turn = NTRWorkClaim::waitForStoreChanges(kStoreChangesWaitSeconds)) {
      {
        const auto stores = makeStores(child);
        changes(stores.accountStore, stores.blobStore, stores.labelStore, stores.shareeStore, stores.nodeStore);
      }
      failure = saveThroughParent(*child, *parent, kFunction);
    } else {
      failure = NTRError(kNTRErrorStoreChangesNotStarted,
                         "The notes store could not be changed: another program kept changing it, or its turn "
                         "could not be claimed.");
      logSaveFailure(kFunction, *failure);
    }
    // The child's work ends here, on its own queue. The main context (perhaps the last hold on the
    // store) goes back to the main thread with the completion, and is let go there after it.
    changes = nullptr;
    child.reset();
    platform::DispatchQueue::main()->async(
        [parent = std::move(parent), completion = std::move(completion), failure = std::move(failure)] {
          if (completion) completion(failure);
        });
  });
}

std::optional<platform::Error> NTRStoreManager::saveThroughParent(platform::ManagedObjectContext& child,
                                                                  platform::ManagedObjectContext& parent,
                                                                  const char* function) {
  // Taken before the child's save, which forgets them.
  std::vector<platform::ObjectId> changed;
  for (const auto& list : {child.insertedObjects(), child.updatedObjects(), child.deletedObjects()})
    for (const auto& object : list) changed.push_back(object->objectId());
  auto failure = NTRSaveContext(child);
  if (failure) {
    // The main context is not saved: the child's changes are lost with it.
    logSaveFailure(function, *failure);
    return failure;
  }
  parent.performAndWait([&] {
    failure = NTRSaveContext(parent);
    if (!failure) return;
    logSaveFailure(function, *failure);
    // None of the child's changes may reach the store later with another save.
    (void)parent.discardChanges(changed);
  });
  return failure;
}

void NTRStoreManager::createPrivateStoresForIndexingWithCompletion(const IndexingCompletion& completion) {
  PLATFORM_ASSERT(parentContext_ != nullptr && coreDataManager_ != nullptr, "The store is not set up.");
  auto child = coreDataManager_->createChildContextWithParent(parentContext_);
  child->performAndWait([&] {
    const auto stores = makeStores(child);
    completion(stores.accountStore, stores.labelStore, stores.nodeStore);
  });
}
