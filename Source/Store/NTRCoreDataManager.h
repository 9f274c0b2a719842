// Builds the object-store stack of the notes store: the compiled model "VellModel" from the main
// bundle, a coordinator over it, and the SQLite store "VellStore.sqlite" in the app-group
// container, migrated from the documents folder where an older version left it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/base/error.h"
#include "platform/store/managed_object_context.h"
#include "platform/store/model.h"
#include "platform/store/persistent_store_coordinator.h"

// The store file's name, in the app-group container (and in the documents folder of old versions).
inline constexpr const char* kNTRStoreFileName = "VellStore.sqlite";
// The compiled model: a resource folder of the main bundle.
inline constexpr const char* kNTRModelName = "VellModel";
inline constexpr const char* kNTRModelExtension = "momd";

class NTRCoreDataManager {
 public:
  // The coordinator over the model, with the store added once set-up succeeded.
  const std::shared_ptr<platform::PersistentStoreCoordinator>& coordinator() const { return coordinator_; }

  // Loads the model (error -9004 when it cannot be), makes the coordinator, resolves the app-group
  // container (error -9001 when there is none) and sets up the store file in it. Success leaves
  // `error` as it was.
  void setupStore(bool shouldAutoCreate, std::optional<platform::Error>& error);

  // Adds the SQLite store at `storeUrl` with the options getStoreOptionsForStoreURL gives, chosen
  // from the metadata that the store's own connection reads as it opens. A missing or empty file
  // is an error (-9002), and is left as it is, unless `shouldAutoCreate`; then a store left in the
  // documents folder is moved here first, and failing that an empty store is made. Errors of the
  // object store are passed on as they are.
  void setupStoreAtUrl(const std::filesystem::path& storeUrl, const std::shared_ptr<const platform::ManagedObjectModel>& model,
                       bool shouldAutoCreate, std::optional<platform::Error>& error);

  // Lightweight migration when the store at `storeUrl` was written with a model incompatible with
  // `model`; no options for a compatible store, a missing file or unreadable metadata.
  platform::StoreOptions getStoreOptionsForStoreURL(const std::filesystem::path& storeUrl,
                                                    const std::shared_ptr<const platform::ManagedObjectModel>& model) const;
  // The same for metadata already read (nothing: no metadata could be read).
  static platform::StoreOptions optionsFor(const std::optional<platform::StoreMetadata>& metadata,
                                           const platform::ManagedObjectModel& model);

  // A main-queue context on the coordinator.
  std::shared_ptr<platform::ManagedObjectContext> createNewContext() const;
  // A private-queue context whose parent is `parent`.
  std::shared_ptr<platform::ManagedObjectContext> createChildContextWithParent(
      const std::shared_ptr<platform::ManagedObjectContext>& parent) const;

 private:
  // Moves the store in the documents folder to `storeUrl`; whether that worked.
  bool migrateOldStore(const std::filesystem::path& storeUrl, const std::shared_ptr<const platform::ManagedObjectModel>& model);

  std::shared_ptr<platform::PersistentStoreCoordinator> coordinator_;
};
