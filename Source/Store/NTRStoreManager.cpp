#include "Source/Store/NTRStoreManager.h"

#include "fetcher/NFKLogger.h"
#include "platform/base/assert.h"
#include "platform/dispatch/dispatch_queue.h"
#include "Source/Store/NTRBlobStore.h"
#include "Source/Store/NTRNodeStore.h"
#include "Source/Store/NTRLabelStore.h"
#include "Source/Store/NTRShareeStore.h"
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
}

std::optional<platform::Error> NTRStoreManager::saveChanges() {
  PLATFORM_ASSERT(parentContext_ != nullptr, "The store is not set up.");
  auto saved = parentContext_->save();
  if (saved) return std::nullopt;
  logSaveFailure("-[NTRStoreManager saveChanges]", saved.error());
  return saved.error();
}

void NTRStoreManager::performChangesAsynchronously(Changes changes, Completion completion) {
  PLATFORM_ASSERT(parentContext_ != nullptr && coreDataManager_ != nullptr, "The store is not set up.");
  PLATFORM_ASSERT(changes != nullptr, "Changes are required.");
  auto child = coreDataManager_->createChildContextWithParent(parentContext_);
  auto parent = parentContext_;
  child->perform([child, parent, changes = std::move(changes), completion = std::move(completion)] {
    constexpr const char* kFunction = "-[NTRStoreManager performChangesAsynchronously:withCompletion:]";
    {
      const auto stores = makeStores(child);
      changes(stores.accountStore, stores.blobStore, stores.labelStore, stores.shareeStore, stores.nodeStore);
    }
    auto childSaved = child->save();
    if (!childSaved) {
      logSaveFailure(kFunction, childSaved.error());
      if (completion)
        platform::DispatchQueue::main()->async([completion, error = childSaved.error()] { completion(error); });
      return;
    }
    parent->performAndWait([&] {
      std::optional<platform::Error> failure;
      auto parentSaved = parent->save();
      if (!parentSaved) {
        logSaveFailure(kFunction, parentSaved.error());
        failure = parentSaved.error();
      }
      if (completion) completion(failure);
    });
  });
}

void NTRStoreManager::createPrivateStoresForIndexingWithCompletion(const IndexingCompletion& completion) {
  PLATFORM_ASSERT(parentContext_ != nullptr && coreDataManager_ != nullptr, "The store is not set up.");
  auto child = coreDataManager_->createChildContextWithParent(parentContext_);
  child->performAndWait([&] {
    const auto stores = makeStores(child);
    completion(stores.accountStore, stores.labelStore, stores.nodeStore);
  });
}
