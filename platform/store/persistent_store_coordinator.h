// The coordinator joins a model to the store file its contexts read and write. It holds at most
// one SQLite store; contexts made on it reach the file through it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/error.h"
#include "platform/store/model.h"

namespace platform {

class SqliteStore;

struct StoreOptions {
  // Together they allow lightweight migration: new entities, new attributes and to-one
  // relationships (absent in existing rows), new and dropped indexes. Anything else is an error.
  bool migratePersistentStoresAutomatically = false;
  bool inferMappingModelAutomatically = false;
  // How long a write waits while another connection (of this or another process) writes.
  double busyTimeoutSeconds = 10;
};

// Chooses the options of a store from its metadata, as the store's own connection reads it when
// it opens the file: nothing for a file that holds no store yet (it is about to be created). It is
// asked again when what it was told changes (first nothing, then the metadata read); the last
// answer holds, so it must depend on the metadata alone.
using StoreOptionsForMetadata = std::function<StoreOptions(const std::optional<StoreMetadata>& metadata)>;

class PersistentStore {
 public:
  ~PersistentStore();
  PersistentStore(const PersistentStore&) = delete;
  PersistentStore& operator=(const PersistentStore&) = delete;

  const std::filesystem::path& path() const { return path_; }
  const StoreOptions& options() const { return options_; }
  const StoreMetadata& metadata() const;
  // The store's UUID, recorded in its file when it was created.
  const std::string& identifier() const;

 private:
  friend class PersistentStoreCoordinator;
  friend class ManagedObjectContext;
  PersistentStore(std::filesystem::path path, StoreOptions options, std::unique_ptr<SqliteStore> impl);

  std::filesystem::path path_;
  StoreOptions options_;
  std::unique_ptr<SqliteStore> impl_;
};

class PersistentStoreCoordinator : public std::enable_shared_from_this<PersistentStoreCoordinator> {
  struct Passkey {};

 public:
  static std::shared_ptr<PersistentStoreCoordinator> make(std::shared_ptr<const ManagedObjectModel> model);
  PersistentStoreCoordinator(Passkey, std::shared_ptr<const ManagedObjectModel> model);

  const std::shared_ptr<const ManagedObjectModel>& model() const { return model_; }

  // Adds the SQLite store at `path`, creating the file (and its schema) when it is missing; callers
  // that must not create check for the file first. WAL mode, a busy timeout. A file that is not an
  // SQLite database or not a store of ours is an error, as is a store written with another model
  // unless both migration options are set (then it is migrated in one transaction, or left as it
  // was when that fails). An error too when the coordinator already has a store.
  Expected<std::shared_ptr<PersistentStore>> addSqliteStore(const std::filesystem::path& path,
                                                            const StoreOptions& options = {});
  // The same, with options chosen from the store's metadata, read once, on the store's own
  // connection: a caller that picks the migration options by the metadata needs no second
  // connection to the file to read it first.
  Expected<std::shared_ptr<PersistentStore>> addSqliteStore(const std::filesystem::path& path,
                                                            const StoreOptionsForMetadata& optionsFor);

  // Reads the metadata of the store at `path` without changing the file; nothing is created.
  static Expected<StoreMetadata> metadataForStore(const std::filesystem::path& path);

  // Moves `store` (which must not be open elsewhere) to `newPath` with its "-wal" and "-shm"
  // companions and opens it there in its place. `newPath` must not exist. On failure the store
  // stays where and as it was.
  Expected<std::shared_ptr<PersistentStore>> migratePersistentStore(const std::shared_ptr<PersistentStore>& store,
                                                                    const std::filesystem::path& newPath);

  // Removes the store from the coordinator and closes it.
  void removePersistentStore(const std::shared_ptr<PersistentStore>& store);

  // The coordinator's store, or nullptr.
  std::shared_ptr<PersistentStore> store() const;

 private:
  std::shared_ptr<const ManagedObjectModel> model_;
  mutable std::mutex mutex_;
  std::shared_ptr<PersistentStore> store_;
};

}  // namespace platform
