#include "Source/Store/NTRCoreDataManager.h"

#include "platform/base/bundle.h"
#include "platform/base/file_manager.h"
#include "Source/Model/NTRModelClasses.h"
#include "Source/Util/NTRError.h"

void NTRCoreDataManager::setupStore(bool shouldAutoCreate, std::optional<platform::Error>& error) {
  NTRRegisterModelClasses();
  std::shared_ptr<const platform::ManagedObjectModel> model;
  if (auto bundle = platform::Bundle::mainBundle()) {
    auto loaded = platform::ManagedObjectModel::loadFromBundle(*bundle, kNTRModelName, kNTRModelExtension);
    if (loaded) model = *loaded;
  }
  if (!model) {
    error = NTRError(kNTRErrorInvalidCoreDataModel, "Invalid CoreData model.");
    return;
  }
  coordinator_ = platform::PersistentStoreCoordinator::make(model);

  const auto container = platform::appGroupContainer(platform::kVellAppGroupIdentifier);
  if (!container) {
    error = NTRError(kNTRErrorAppGroupURLMissing, "App group URL missing.");
    return;
  }
  setupStoreAtUrl(*container / kNTRStoreFileName, model, shouldAutoCreate, error);
}

namespace {

// Whether a store file is there. An empty file counts as none: it holds no store (a program that
// was stopped while creating one, or a file made by mistake), and opening it would write a fresh
// schema into it, which is for the main app to do, not for a program that may not create the store.
// getStoreOptionsForStoreURL's choice, made on the metadata the store's connection reads.
platform::StoreOptionsForMetadata storeOptionsFor(const std::shared_ptr<const platform::ManagedObjectModel>& model) {
  return [model](const std::optional<platform::StoreMetadata>& metadata) {
    return NTRCoreDataManager::optionsFor(metadata, *model);
  };
}

bool storeFileExists(const std::filesystem::path& storeUrl) {
  const auto size = platform::fileSize(storeUrl);
  return size && *size > 0;
}

}  // namespace

void NTRCoreDataManager::setupStoreAtUrl(const std::filesystem::path& storeUrl,
                                         const std::shared_ptr<const platform::ManagedObjectModel>& model,
                                         bool shouldAutoCreate, std::optional<platform::Error>& error) {
  if (!storeFileExists(storeUrl)) {
    if (!shouldAutoCreate) {
      error = NTRError(kNTRErrorStoreURLMissing, "Store URL missing.");
      return;
    }
    if (migrateOldStore(storeUrl, model)) return;
  }
  // The metadata is read once, by the store's own connection, not first through a second one.
  auto added = coordinator_->addSqliteStore(storeUrl, storeOptionsFor(model));
  if (!added) error = added.error();
}

bool NTRCoreDataManager::migrateOldStore(const std::filesystem::path& storeUrl,
                                         const std::shared_ptr<const platform::ManagedObjectModel>& model) {
  // The documents folder is looked at, not made.
  const auto oldUrl = platform::programHomeDirectory() / "Documents" / kNTRStoreFileName;
  if (!platform::itemExists(oldUrl)) return false;
  auto oldStore = coordinator_->addSqliteStore(oldUrl, storeOptionsFor(model));
  if (!oldStore) return false;
  auto moved = coordinator_->migratePersistentStore(*oldStore, storeUrl);
  if (!moved) {
    // The old files stay where they are; the coordinator lets go of them so that the new store
    // can be added in their place.
    coordinator_->removePersistentStore(*oldStore);
    return false;
  }
  for (const char* suffix : {"", "-wal", "-shm"}) {
    auto old = oldUrl;
    old += suffix;
    if (platform::itemExists(old)) (void)platform::removeItem(old);
  }
  return true;
}

platform::StoreOptions NTRCoreDataManager::getStoreOptionsForStoreURL(
    const std::filesystem::path& storeUrl, const std::shared_ptr<const platform::ManagedObjectModel>& model) const {
  auto metadata = platform::PersistentStoreCoordinator::metadataForStore(storeUrl);
  return optionsFor(metadata ? std::optional(std::move(*metadata)) : std::nullopt, *model);
}

platform::StoreOptions NTRCoreDataManager::optionsFor(const std::optional<platform::StoreMetadata>& metadata,
                                                      const platform::ManagedObjectModel& model) {
  platform::StoreOptions options;
  if (metadata && !model.isCompatibleWithStoreMetadata(*metadata)) {
    options.migratePersistentStoresAutomatically = true;
    options.inferMappingModelAutomatically = true;
  }
  return options;
}

std::shared_ptr<platform::ManagedObjectContext> NTRCoreDataManager::createNewContext() const {
  return platform::ManagedObjectContext::make(platform::ManagedObjectContext::ConcurrencyType::MainQueue, coordinator_);
}

std::shared_ptr<platform::ManagedObjectContext> NTRCoreDataManager::createChildContextWithParent(
    const std::shared_ptr<platform::ManagedObjectContext>& parent) const {
  return platform::ManagedObjectContext::makeChild(platform::ManagedObjectContext::ConcurrencyType::PrivateQueue, parent);
}
