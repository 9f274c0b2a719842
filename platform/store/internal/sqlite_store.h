// One SQLite store file: its schema, metadata, migration, reads and transactional writes. Safe to
// use from any thread: one mutex guards the connection. Internal to the store; callers use
// PersistentStoreCoordinator and PersistentStore.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/store/internal/fetch_plan.h"
#include "platform/store/model.h"
#include "platform/store/persistent_store_coordinator.h"
#include "platform/store/internal/predicate_sql.h"
#include "platform/store/internal/row.h"
#include "platform/store/internal/sqlite_connection.h"

namespace platform {


// One object's part in a save; the pointers stay valid for the call.
struct SaveItem {
  const ObjectId* id;
  std::int64_t version;              // updates and deletes: the version the change rests on
  const std::vector<Value>* values;  // inserts and updates
};

struct SaveBatch {
  std::vector<SaveItem> inserts;
  std::vector<SaveItem> updates;
  std::vector<SaveItem> deletes;
};

class SqliteStore {
 public:
  // Opens the store, taking its options from `optionsFor` given the metadata this connection
  // reads (nothing for a file without a store yet).
  static Expected<std::unique_ptr<SqliteStore>> open(const std::filesystem::path& path,
                                                     std::shared_ptr<const ManagedObjectModel> model,
                                                     const StoreOptionsForMetadata& optionsFor);
  static Expected<StoreMetadata> readMetadata(const std::filesystem::path& path);

  const std::filesystem::path& path() const { return path_; }
  // The options chosen when the store was opened.
  const StoreOptions& options() const { return options_; }
  const StoreMetadata& metadata() const { return metadata_; }
  const std::string& identifier() const { return metadata_.storeIdentifier; }
  // The identifier as the ids of this store's rows share it.
  const std::shared_ptr<const std::string>& identifierHandle() const { return identifierHandle_; }

  Expected<std::vector<Row>> fetch(const FetchPlan& plan);
  Expected<std::size_t> count(const FetchPlan& plan);
  // The row of a saved object of this store; nothing when there is none.
  Expected<std::optional<Row>> row(const ObjectId& id);
  // Writes a batch in one transaction: all of it, or (on any failure or conflict) nothing. Returns
  // the primary keys given to the inserts, in their order.
  Expected<std::vector<std::int64_t>> save(const SaveBatch& batch);

  // Checkpoints the write-ahead log into the file and closes the connection; later calls fail.
  void close();

 private:
  SqliteStore(std::filesystem::path path, std::shared_ptr<const ManagedObjectModel> model,
              std::unique_ptr<SqliteConnection> connection);

  Expected<void> prepareSchema(const StoreOptionsForMetadata& optionsFor);
  // Takes the options chosen for the metadata read (the busy timeout among them).
  void choose(const StoreOptionsForMetadata& optionsFor, const std::optional<StoreMetadata>& metadata);
  Expected<void> switchToWal();
  Expected<void> createSchema();
  Expected<void> migrate(const StoreMetadata& stored);
  Expected<void> writeMetadata();
  Expected<void> bindList(std::size_t index, const std::vector<Value>& values);
  Expected<void> clearLists(std::size_t count);
  Expected<std::string> selectSql(const FetchPlan& plan, bool counting, SqlText& sql);
  ObjectId makeId(const PropertyDescription& property, std::int64_t key) const;
  Row readRow(sqlite3_stmt* statement, const EntityDescription& entity) const;
  Error closedError() const;
  Error prepareError() const;

  std::filesystem::path path_;
  std::shared_ptr<const ManagedObjectModel> model_;
  std::vector<std::shared_ptr<const EntityDescription>> entityHandles_;
  std::vector<std::string> selectPrefixes_;  // per entity: SELECT t0._pk, t0._opt, t0."a", ... FROM "E" AS t0
  std::vector<std::string> countPrefixes_;   // per entity: SELECT count(*) FROM "E" AS t0
  std::vector<std::string> insertSql_, updateSql_, deleteSql_;  // per entity
  StoreOptions options_;
  StoreMetadata metadata_;
  std::shared_ptr<const std::string> identifierHandle_;
  std::mutex mutex_;
  std::unique_ptr<SqliteConnection> connection_;
};

}  // namespace platform
