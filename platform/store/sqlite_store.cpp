/*
 * Keeps managed objects in one SQLite database: one table per entity with a `_pk` key, an `_opt`
 * version counter and one column per stored property, plus a metadata table and a table of
 * handed-out keys. `open` sets up the connection and chooses options, then `prepareSchema` reads
 * the metadata, switches to WAL, and creates or migrates the schema inside a write transaction
 * before writing the metadata. The constructor builds the SQL text for each entity, indexed by
 * entity index, and `fetch`, `count`, `row` and `save` reuse that text under `mutex_`. Once
 * `close` drops the connection, these methods return `closedError`. Saves use optimistic
 * versioning: an update or delete whose version no longer matches counts as a conflict, and the
 * whole save is rolled back.
 */
#include "platform/store/internal/sqlite_store.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <set>
#include <thread>
#include <unordered_map>

#include "platform/base/uuid.h"
#include "platform/store/persistent_store_coordinator.h"
#include "platform/store/internal/predicate_sql.h"
#include "platform/store/internal/schema_text.h"
#include "platform/store/internal/text_folding.h"

namespace platform {

namespace {

// Written into the metadata on creation and migration; on reading, metadata with any other value
// marks the store as foreign.
constexpr const char* kStoreType = "SQLite";
// Arrays longer than this go to temporary tables rather than into the statement.
constexpr std::size_t kInlineListLimit = 500;
// Values per INSERT when filling a temporary list table.
constexpr std::size_t kListChunk = 500;

// To-one relationships store the destination row's `_pk`, Bool is stored as 0/1, and Date is
// stored as REAL seconds since 1970 (`readColumn` reads it back the same way). A type outside the
// switch falls through to BLOB.
const char* columnType(const PropertyDescription& property) {
  if (property.isToOne()) return "INTEGER";
  switch (property.attributeType) {
    case AttributeType::String: return "TEXT";
    case AttributeType::Bool:
    case AttributeType::Integer:
    case AttributeType::Integer64: return "INTEGER";
    case AttributeType::Double:
    case AttributeType::Date: return "REAL";
    case AttributeType::Binary: return "BLOB";
  }
  return "BLOB";
}

// The indexes a table carries: the model's, and one per to-one relationship (for to-many
// lookups and SUBQUERY), as lists of column names.
std::set<std::vector<std::string>> wantedIndexes(const schema_text::StoredEntity& entity) {
  // A set removes duplicates, so a model index on a single to-one column and the automatic index
  // for it become one entry. Because the set is ordered, `migrate` can compare the old and new
  // sets element by element.
  std::set<std::vector<std::string>> out(entity.indexes.begin(), entity.indexes.end());
  for (const auto& [name, property] : entity.properties)
    if (property.kind == "toOne") out.insert({name});
  return out;
}

// The name is built only from the entity and its columns, so `migrate` can drop an old index by
// rebuilding its name from the old schema's column list. For example, entity Item with columns a
// and b gives the quoted name `_vell_idx_Item(a,b)`.
std::string indexName(const std::string& entity, const std::vector<std::string>& columns) {
  std::string name = "_vell_idx_" + entity + "(";
  for (std::size_t i = 0; i < columns.size(); ++i) name += (i ? "," : "") + columns[i];
  return quoteIdentifier(name + ")");
}

std::string createIndexSql(const std::string& entity, const std::vector<std::string>& columns) {
  std::string sql = "CREATE INDEX " + indexName(entity, columns) + " ON " + quoteIdentifier(entity) + " (";
  for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + quoteIdentifier(columns[i]);
  return sql + ")";
}

std::string createTableSql(const EntityDescription& entity) {
  // `_pk` is the integer primary key, and `_opt` is the row's version, set to 1 on insert and
  // raised by each update. Property columns follow `storedProperties()` order, which
  // `selectPrefixes_` and `insertSql_` also use, so stored property i is always at select column
  // i+2.
  std::string sql = "CREATE TABLE " + quoteIdentifier(entity.name()) + " (_pk INTEGER PRIMARY KEY, _opt INTEGER NOT NULL";
  for (const auto* property : entity.storedProperties())
    sql += ", " + quoteIdentifier(property->name) + " " + columnType(*property);
  return sql + ")";
}

// `std::map` iterates in key order, so the JSON object lists entities sorted by name.
std::string entityHashesJson(const std::map<std::string, std::string>& hashes) {
  boost::json::object object;
  for (const auto& [entity, hash] : hashes) object[entity] = hash;
  return boost::json::serialize(object);
}

// Reads every key/value row into a map. Keys that are absent read as empty strings through
// `operator[]`, and the validation that follows rejects them.
Expected<StoreMetadata> readMetadataFrom(SqliteConnection& connection) {
  auto statement = connection.prepare("SELECT key, value FROM _vell_metadata", false);
  if (!statement) {
    // A database whose header SQLite cannot read reports that here; one without our table is foreign.
    const int code = sqlite3_extended_errcode(connection.handle()) & 0xff;
    // The `& 0xff` mask turns the extended error code into its primary code so that it can be
    // compared with SQLITE_NOTADB and SQLITE_CORRUPT.
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) return statement.error();
    return storeError(StoreErrorCode::ForeignStore,
                      "The SQLite file at " + connection.path().string() + " is not an object store");
  }
  std::map<std::string, std::string> values;
  int result;
  while ((result = statement->step()) == SQLITE_ROW) values[statement->textColumn(0)] = statement->textColumn(1);
  if (result != SQLITE_DONE) return connection.error(StoreErrorCode::StoreFailed, "Cannot read the store's metadata", result);
  StoreMetadata metadata;
  metadata.storeType = values["storeType"];
  metadata.storeIdentifier = values["storeIdentifier"];
  metadata.modelVersionHash = values["modelVersionHash"];
  metadata.schema = values["schema"];
  boost::system::error_code ec;
  // A missing `entityVersionHashes` entry is an empty string, which fails to parse, so `ec` is set
  // and the store is reported as foreign.
  const auto hashes = boost::json::parse(values["entityVersionHashes"], ec);
  if (ec || !hashes.is_object() || metadata.storeType != kStoreType || metadata.storeIdentifier.empty() ||
      metadata.modelVersionHash.empty())
    return storeError(StoreErrorCode::ForeignStore,
                      "The store at " + connection.path().string() + " has unreadable metadata");
  // Every value in the hash object must be a string; a single non-string value rejects the whole
  // metadata.
  for (const auto& [entity, hash] : hashes.get_object()) {
    if (!hash.is_string())
      return storeError(StoreErrorCode::ForeignStore, "The store at " + connection.path().string() + " has unreadable metadata");
    metadata.entityVersionHashes.emplace(std::string(entity), std::string(hash.get_string()));
  }
  return metadata;
}

// Returns the first column of the first row, or 0 when the statement yields no row. Any other step
// result becomes a StoreFailed error.
Expected<std::int64_t> singleInteger(SqliteConnection& connection, const std::string& sql, bool cache = false) {
  auto statement = connection.prepare(sql, cache);
  if (!statement) return statement.error();
  const int result = statement->step();
  if (result != SQLITE_ROW && result != SQLITE_DONE)
    return connection.error(StoreErrorCode::StoreFailed, "SQLite failed", result);
  return result == SQLITE_ROW ? statement->integerColumn(0) : 0;
}

// Rolls back an open transaction unless committed.
class Transaction {
 public:
  // Scoped guard: the destructor rolls back unless `commit` succeeded, so every early `return` in
  // `prepareSchema` and `save` discards partial writes.
  explicit Transaction(SqliteConnection& connection) : connection_(connection) {}
  ~Transaction() {
    if (open_) (void)connection_.exec("ROLLBACK");
  }
  Expected<void> begin() {
    // IMMEDIATE takes the write lock at once, so a competing writer waits here under the busy
    // timeout instead of failing later in the middle of the work.
    auto result = connection_.exec("BEGIN IMMEDIATE");
    // `open_` is set only after a successful BEGIN, so the destructor never rolls back a
    // transaction this object did not start.
    open_ = result.ok();
    return result;
  }
  Expected<void> commit() {
    auto result = connection_.exec("COMMIT");
    // After a failed COMMIT, `open_` stays true and the destructor rolls back.
    if (result) open_ = false;
    return result;
  }

 private:
  SqliteConnection& connection_;
  bool open_ = false;
};

// Reads a column as a value of a stored property. Values of another storage class than the
// property's (written by some other program) read as absent.
template <class MakeId>
Value readColumn(sqlite3_stmt* statement, int column, const PropertyDescription& property, const MakeId& makeId) {
  // A NULL value, or a value stored with another storage class than the property's, is returned as
  // an empty `Value`.
  const int type = sqlite3_column_type(statement, column);
  if (type == SQLITE_NULL) return Value();
  if (property.isToOne()) {
    if (type != SQLITE_INTEGER) return Value();
    const auto key = sqlite3_column_int64(statement, column);
    // Keys that are zero or negative read as no object; keys assigned by `save` start at 1.
    return key > 0 ? Value(makeId(property, key)) : Value();
  }
  switch (property.attributeType) {
    case AttributeType::String: {
      if (type != SQLITE_TEXT) return Value();
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      return Value(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))));
    }
    case AttributeType::Bool:
      if (type != SQLITE_INTEGER) return Value();
      return Value(sqlite3_column_int64(statement, column) != 0);
    case AttributeType::Integer:
    case AttributeType::Integer64:
      if (type != SQLITE_INTEGER) return Value();
      return Value(sqlite3_column_int64(statement, column));
    case AttributeType::Double:
      // Integer-stored numbers are accepted and converted to double, so values written as whole
      // numbers still read back.
      if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return Value();
      return Value(sqlite3_column_double(statement, column));
    case AttributeType::Date:
      if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return Value();
      return Value(Date::fromSecondsSince1970(sqlite3_column_double(statement, column)));
    case AttributeType::Binary: {
      if (type != SQLITE_BLOB) return Value();
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      // SQLite may return a null pointer for a zero-length blob; that case becomes empty `Bytes`
      // rather than an absent value.
      return Value(data ? Bytes(data, data + size) : Bytes());
    }
  }
  return Value();
}

}  // namespace

// Builds SQL text for each entity in model order, so the vectors are indexed by
// `EntityDescription::index()`, which every later lookup relies on.
SqliteStore::SqliteStore(std::filesystem::path path, std::shared_ptr<const ManagedObjectModel> model,
                         std::unique_ptr<SqliteConnection> connection)
    : path_(std::move(path)), model_(std::move(model)), connection_(std::move(connection)) {
  for (const auto* entity : model_->entities()) {
    entityHandles_.push_back(model_->entityHandle(*entity));
    std::string select = "SELECT t0._pk, t0._opt";
    for (const auto* property : entity->storedProperties()) select += ", t0." + quoteIdentifier(property->name);
    const std::string from = " FROM " + quoteIdentifier(entity->name()) + " AS t0";
    selectPrefixes_.push_back(select + from);
    countPrefixes_.push_back("SELECT count(*)" + from);

    const auto table = quoteIdentifier(entity->name());
    // New rows start at version 1; the `_opt` value is a literal, so insert parameters are ?1 for
    // `_pk` and then one per stored property.
    std::string insert = "INSERT INTO " + table + " (_pk, _opt", values = "?, 1";
    std::string update = "UPDATE " + table + " SET ";
    for (const auto* property : entity->storedProperties()) {
      insert += ", " + quoteIdentifier(property->name);
      values += ", ?";
      update += quoteIdentifier(property->name) + " = ?, ";
    }
    insertSql_.push_back(insert + ") VALUES (" + values + ")");
    // Parameters are the n property values, then `_pk`, then the expected version; with 3
    // properties the key is ?4 and the version ?5, which matches `save` binding `count + 1` and
    // `count + 2`. If the row's version has moved on, nothing changes.
    updateSql_.push_back(update + "_opt = _opt + 1 WHERE _pk = ? AND _opt = ?");
    deleteSql_.push_back("DELETE FROM " + table + " WHERE _pk = ? AND _opt = ?");
  }
}

Expected<std::unique_ptr<SqliteStore>> SqliteStore::open(const std::filesystem::path& path,
                                                        std::shared_ptr<const ManagedObjectModel> model,
                                                        const StoreOptionsForMetadata& optionsFor) {
  // With NOMUTEX, SQLite does not serialize use of this connection; `mutex_` in the public methods
  // does that instead.
  auto connection = SqliteConnection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
  if (!connection) return connection.error();
  // The folding function must exist on the connection before any predicate SQL that calls it is
  // prepared.
  if (!text_folding::registerSqlFunction((*connection)->handle()))
    return (*connection)->error(StoreErrorCode::StoreFailed, "Cannot set up the store's SQL functions");
  std::unique_ptr<SqliteStore> store(new SqliteStore(path, std::move(model), std::move(*connection)));
  // The first reads wait as long as the options for a new store say; the choice is made again
  // once the metadata is read.
  store->choose(optionsFor, std::nullopt);
  if (auto prepared = store->prepareSchema(optionsFor); !prepared) return prepared.error();
  // Set only after `prepareSchema`, which fixes the identifier for a new store; every id made by
  // `readRow` and `makeId` shares this one string.
  store->identifierHandle_ = std::make_shared<const std::string>(store->metadata_.storeIdentifier);
  return store;
}

// Opens read-only and never creates or changes the file, so metadata can be inspected without
// opening a store.
Expected<StoreMetadata> SqliteStore::readMetadata(const std::filesystem::path& path) {
  auto connection = SqliteConnection::open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  if (!connection) return connection.error();
  // A file that is not a database fails here, and its SQLite error is returned before metadata is
  // read.
  auto tables = singleInteger(**connection, "SELECT count(*) FROM sqlite_master");
  if (!tables) return tables.error();
  return readMetadataFrom(**connection);
}

void SqliteStore::choose(const StoreOptionsForMetadata& optionsFor, const std::optional<StoreMetadata>& metadata) {
  // The callback receives `std::nullopt` for a new store, or the stored metadata. The busy timeout
  // is clamped to 0–3600 s and set in milliseconds: 2.5 s becomes 2500 ms, and a negative value
  // becomes 0.
  options_ = optionsFor(metadata);
  const double timeout = std::clamp(options_.busyTimeoutSeconds, 0.0, 3600.0);
  sqlite3_busy_timeout(connection_->handle(), static_cast<int>(std::lround(timeout * 1000)));
}

Expected<void> SqliteStore::prepareSchema(const StoreOptionsForMetadata& optionsFor) {
  auto& connection = *connection_;
  // Reading the schema table also finds files that are not databases at all.
  auto tables = singleInteger(connection, "SELECT count(*) FROM sqlite_master");
  if (!tables) return tables.error();
  std::optional<StoreMetadata> stored;
  // A database with no schema objects counts as new and gets no stored metadata.
  if (*tables > 0) {
    // Checked before anything is written: a foreign database is left exactly as it was.
    auto metadata = readMetadataFrom(connection);
    if (!metadata) return metadata.error();
    stored = std::move(*metadata);
  }
  if (stored) choose(optionsFor, stored);  // `open` chose for nothing already
  // This is a reference to `options_`, so the re-choice further down is also seen through it.
  const auto& options = options_;

  // WAL is switched on before any schema is written, so creation and migration already commit
  // through the log.
  if (auto wal = switchToWal(); !wal) return wal.error();
  // A save that reports success is on disk: the log is synced at every commit.
  if (auto synchronous = connection.exec("PRAGMA synchronous=FULL"); !synchronous) return synchronous.error();
  // Lists bound for IN are written to temporary tables at each fetch: they stay in memory.
  if (auto temp = connection.exec("PRAGMA temp_store=MEMORY"); !temp) return temp.error();

  // Fast path: a compatible store needs no write transaction and no metadata write.
  if (stored && model_->isCompatibleWithStoreMetadata(*stored)) {
    metadata_ = std::move(*stored);
    return {};
  }
  // Migration needs both options; a store with different metadata is refused otherwise, and
  // nothing has been written to it.
  if (stored && !(options.migratePersistentStoresAutomatically && options.inferMappingModelAutomatically))
    return storeError(StoreErrorCode::IncompatibleModel,
                      "The model is not compatible with the store at " + path_.string() + " (model " +
                          model_->versionHash() + ", store " + stored->modelVersionHash + ")");

  // Creating or migrating: under the write lock, after reading again what another process may have
  // done meanwhile.
  Transaction transaction(connection);
  if (auto begun = transaction.begin(); !begun) return begun.error();
  // Counted again under the write lock, because another process may have created or migrated the
  // store since the first read.
  tables = singleInteger(connection, "SELECT count(*) FROM sqlite_master");
  if (!tables) return tables.error();
  if (*tables == 0) {
    if (auto created = createSchema(); !created) return created.error();
  } else {
    auto metadata = readMetadataFrom(connection);
    if (!metadata) return metadata.error();
    if (model_->isCompatibleWithStoreMetadata(*metadata)) {
      metadata_ = std::move(*metadata);
      // Another process already brought the store to this model; the commit only releases the
      // lock.
      return transaction.commit();
    }
    // Another process made the store meanwhile: its metadata decides.
    if (!stored) choose(optionsFor, *metadata);
    if (!(options.migratePersistentStoresAutomatically && options.inferMappingModelAutomatically))
      return storeError(StoreErrorCode::IncompatibleModel, "The model is not compatible with the store at " + path_.string());
    if (auto migrated = migrate(*metadata); !migrated) return migrated.error();
  }
  // Metadata is written in the same transaction as the tables, so a crash leaves either both or
  // neither.
  if (auto written = writeMetadata(); !written) return written.error();
  return transaction.commit();
}

Expected<void> SqliteStore::switchToWal() {
  auto& connection = *connection_;
  const auto& options = options_;
  // SQLite does not call the busy handler for this switch when another connection holds a lock
  // it waits on (it would deadlock), so a busy answer is retried here, with back-off, for as long
  // as the busy timeout allows. Two processes opening a new store at once meet this.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(std::lround(std::clamp(options.busyTimeoutSeconds, 0.0, 3600.0) * 1000));
  // Back-off doubles on each retry, 1, 2, 4 … 32 ms, and is then capped at 50 ms.
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    auto mode = connection.prepare("PRAGMA journal_mode=WAL", false);
    if (!mode) return mode.error();
    const int step = mode->step();
    if (step == SQLITE_ROW && mode->textColumn(0) == "wal") return {};
    const bool busy = step == SQLITE_BUSY || step == SQLITE_LOCKED;
    // Gives up when the next pause would pass the deadline, so a zero timeout makes a single
    // attempt.
    if (!busy || std::chrono::steady_clock::now() + pause > deadline)
      return connection.error(StoreErrorCode::StoreFailed, "Cannot switch the store to WAL mode");
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

Expected<void> SqliteStore::createSchema() {
  auto& connection = *connection_;
  // `_vell_keys` records, per entity name, the highest primary key ever handed out; `save` reads
  // and raises it.
  for (const char* sql : {"CREATE TABLE _vell_metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
                          "CREATE TABLE _vell_keys (entity TEXT PRIMARY KEY, max INTEGER NOT NULL)"})
    if (auto done = connection.exec(sql); !done) return done.error();
  for (const auto* entity : model_->entities()) {
    if (auto done = connection.exec(createTableSql(*entity)); !done) return done.error();
    for (const auto& index : wantedIndexes(schema_text::describe(*entity)))
      if (auto done = connection.exec(createIndexSql(entity->name(), index)); !done) return done.error();
  }
  // Only the type and a fresh identifier are set here; `writeMetadata` fills the hashes and schema
  // text afterwards.
  metadata_.storeType = kStoreType;
  metadata_.storeIdentifier = makeUUIDString();
  return {};
}

Expected<void> SqliteStore::migrate(const StoreMetadata& stored) {
  auto& connection = *connection_;
  const auto fail = [&](const std::string& what) {
    return storeError(StoreErrorCode::MigrationFailed,
                      "The store at " + path_.string() + " cannot be migrated to the model: " + what);
  };
  // Migration is additive only. New entities and new stored properties are allowed, and indexes
  // are added or dropped; a removed entity, a removed property or a property whose description
  // changed stops it.
  auto old = schema_text::parse(stored.schema);
  if (!old) return old.error();
  for (const auto& [name, entity] : *old)
    if (!model_->entity(name)) return fail("entity \"" + name + "\" was removed");

  for (const auto* entity : model_->entities()) {
    const auto described = schema_text::describe(*entity);
    auto it = old->find(entity->name());
    if (it == old->end()) {
      // An entity absent from the old schema gets its full table and indexes, as in
      // `createSchema`.
      if (auto done = connection.exec(createTableSql(*entity)); !done) return done.error();
      for (const auto& index : wantedIndexes(described))
        if (auto done = connection.exec(createIndexSql(entity->name(), index)); !done) return done.error();
      continue;
    }
    const auto& before = it->second;
    for (const auto& [name, property] : before.properties) {
      auto now = described.properties.find(name);
      if (now == described.properties.end()) return fail("\"" + entity->name() + "." + name + "\" was removed");
      if (!(now->second == property)) return fail("\"" + entity->name() + "." + name + "\" changed its kind or type");
    }
    // New properties become columns added to existing rows as NULL, which `readColumn` returns as
    // absent.
    for (const auto* property : entity->storedProperties()) {
      if (before.properties.count(property->name)) continue;
      const auto sql = "ALTER TABLE " + quoteIdentifier(entity->name()) + " ADD COLUMN " +
                       quoteIdentifier(property->name) + " " + columnType(*property);
      if (auto done = connection.exec(sql); !done) return done.error();
    }
    // Indexes are compared as column lists, and old ones are dropped by the name `indexName`
    // rebuilds from them.
    const auto had = wantedIndexes(before);
    const auto wanted = wantedIndexes(described);
    for (const auto& index : had)
      if (!wanted.count(index))
        if (auto done = connection.exec("DROP INDEX IF EXISTS " + indexName(entity->name(), index)); !done)
          return done.error();
    for (const auto& index : wanted)
      if (!had.count(index))
        if (auto done = connection.exec(createIndexSql(entity->name(), index)); !done) return done.error();
  }
  metadata_.storeType = kStoreType;
  // The identifier is kept so that object ids taken from the store before migration still name the
  // same rows.
  metadata_.storeIdentifier = stored.storeIdentifier;
  return {};
}

Expected<void> SqliteStore::writeMetadata() {
  auto& connection = *connection_;
  // The model's hashes and schema text are stored as the store's own, so the next open finds them
  // compatible.
  metadata_.modelVersionHash = model_->versionHash();
  metadata_.entityVersionHashes = model_->entityVersionHashes();
  metadata_.schema = model_->schemaDescription();
  const std::pair<const char*, std::string> entries[] = {
      {"storeType", metadata_.storeType},
      {"storeIdentifier", metadata_.storeIdentifier},
      {"modelVersionHash", metadata_.modelVersionHash},
      {"entityVersionHashes", entityHashesJson(metadata_.entityVersionHashes)},
      {"schema", metadata_.schema},
  };
  for (const auto& [key, value] : entries) {
    // INSERT OR REPLACE overwrites the existing value for each key, which a migrated store already
    // has.
    auto statement = connection.prepare("INSERT OR REPLACE INTO _vell_metadata (key, value) VALUES (?, ?)", false);
    if (!statement) return statement.error();
    statement->bindText(1, key);
    statement->bindText(2, value);
    if (auto done = connection.run(*statement); !done) return done.error();
  }
  return {};
}

Error SqliteStore::closedError() const {
  return storeError(StoreErrorCode::NoStore, "The store at " + path_.string() + " is closed");
}

// The id uses the handle of the relationship's destination entity, not the entity of the row being
// read.
ObjectId SqliteStore::makeId(const PropertyDescription& property, std::int64_t key) const {
  return detail::ObjectIdAccess::makePermanent(entityHandles_[property.destination->index()], identifierHandle_, key);
}

Row SqliteStore::readRow(sqlite3_stmt* statement, const EntityDescription& entity) const {
  Row row;
  // Column 0 is `_pk` and column 1 is `_opt`; property values start at column 2, in the layout of
  // `selectPrefixes_`.
  row.id = detail::ObjectIdAccess::makePermanent(entityHandles_[entity.index()], identifierHandle_,
                                                 sqlite3_column_int64(statement, 0));
  row.version = sqlite3_column_int64(statement, 1);
  const auto& stored = entity.storedProperties();
  row.values.reserve(stored.size());
  const auto ids = [this](const PropertyDescription& property, std::int64_t key) { return makeId(property, key); };
  for (std::size_t i = 0; i < stored.size(); ++i)
    row.values.push_back(readColumn(statement, static_cast<int>(i) + 2, *stored[i], ids));
  return row;
}

Expected<std::string> SqliteStore::selectSql(const FetchPlan& plan, bool counting, SqlText& sql) {
  std::string text = (counting ? countPrefixes_ : selectPrefixes_)[plan.entity->index()];
  if (plan.predicate) {
    // Passing -1 to `sqlite3_limit` only reads the limit on bound variables without changing it.
    const auto limit = static_cast<std::size_t>(sqlite3_limit(connection_->handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1));
    // Arrays up to `kInlineListLimit` values become bound parameters, and longer ones go into
    // `sql.lists` for temporary tables.
    compilePredicateSql(*plan.predicate, sql, kInlineListLimit);
    if (sql.parameters.size() > limit) {
      // Many arrays together: move them all to temporary tables.
      sql = SqlText{};
      // A limit of 0 sends every array to a temporary table; only scalar arguments remain as
      // parameters.
      compilePredicateSql(*plan.predicate, sql, 0);
      if (sql.parameters.size() > limit)
        return storeError(StoreErrorCode::InvalidPredicate, "The predicate has more arguments than SQLite takes");
    }
    text += " WHERE " + sql.text;
  }
  if (!counting) {
    // Rows equal under the sort keys keep their primary keys' order; without sort keys the order
    // is SQLite's, unless the plan asks for the keys' order.
    if (!plan.sorts.empty() || plan.keyOrder) {
      text += " ORDER BY ";
      for (const auto& sort : plan.sorts)
        text += "t0." + quoteIdentifier(sort.property->name) + (sort.ascending ? " ASC, " : " DESC, ");
      // `_pk` as the final sort key makes the order fully determined, whatever the sort keys are.
      text += "t0._pk";
    }
    // A limit of 0 means no limit. Counts get neither ORDER BY nor LIMIT; `count` applies the
    // limit itself.
    if (plan.limit > 0) text += " LIMIT " + std::to_string(plan.limit);
  }
  return text;
}

// SQLite refuses statements nested beyond its parser's depth: for a fetch that is the predicate's
// fault, not the store's.
Error SqliteStore::prepareError() const {
  // SQLite's error message is checked for the depth and size errors, which turn into
  // InvalidPredicate; any other prepare failure stays StoreFailed.
  auto error = connection_->error(StoreErrorCode::StoreFailed, "SQLite could not prepare the fetch");
  const auto* message = infoValue<std::string>(error.userInfo(), kSQLiteErrorMessageKey);
  if (message && (message->find("stack overflow") != std::string::npos || message->find("too large") != std::string::npos ||
                  message->find("too deep") != std::string::npos))
    return storeError(StoreErrorCode::InvalidPredicate, "The predicate nests too deeply for SQLite: " + *message);
  return error;
}

Expected<void> SqliteStore::bindList(std::size_t index, const std::vector<Value>& values) {
  auto& connection = *connection_;
  const std::string table = temporaryListTable(index);
  // The table is created on first use and kept for the connection's life.
  if (auto done = connection.exec("CREATE TEMP TABLE IF NOT EXISTS \"_vell_in_" + std::to_string(index) + "\" (v)"); !done)
    return done.error();
  // Emptied before filling, so rows left behind by a fetch that failed before `clearLists` never
  // reach this one.
  if (auto done = connection.exec("DELETE FROM " + table); !done) return done.error();
  // Values are inserted in chunks: 1200 values become inserts of 500, 500 and 200 rows, each chunk
  // with its own statement text.
  for (std::size_t start = 0; start < values.size(); start += kListChunk) {
    const std::size_t n = std::min(kListChunk, values.size() - start);
    std::string sql = "INSERT INTO " + table + " (v) VALUES (?)";
    for (std::size_t i = 1; i < n; ++i) sql += ",(?)";
    auto statement = connection.prepare(sql);
    if (!statement) return statement.error();
    for (std::size_t i = 0; i < n; ++i) statement->bind(static_cast<int>(i) + 1, values[start + i]);
    if (auto done = connection.run(*statement); !done) return done.error();
  }
  return {};
}

Expected<void> SqliteStore::clearLists(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (auto done = connection_->exec("DELETE FROM " + temporaryListTable(i)); !done) return done.error();
  return {};
}

Expected<std::vector<Row>> SqliteStore::fetch(const FetchPlan& plan) {
  std::lock_guard lock(mutex_);
  if (!connection_) return closedError();
  SqlText sql;
  auto text = selectSql(plan, false, sql);
  if (!text) return text.error();
  for (std::size_t i = 0; i < sql.lists.size(); ++i)
    if (auto bound = bindList(i, *sql.lists[i]); !bound) return bound.error();
  std::vector<Row> rows;
  {
    // The statement is cached only when the fetch uses no temporary lists. The block closes the
    // statement before the lists are cleared.
    auto statement = connection_->prepare(*text, sql.lists.empty());
    if (!statement) return prepareError();
    for (std::size_t i = 0; i < sql.parameters.size(); ++i) statement->bind(static_cast<int>(i) + 1, sql.parameters[i]);
    int result;
    while ((result = statement->step()) == SQLITE_ROW) rows.push_back(readRow(statement->handle(), *plan.entity));
    // Any step result other than a row or done aborts the fetch; the rows read so far are
    // discarded.
    if (result != SQLITE_DONE) return connection_->error(StoreErrorCode::StoreFailed, "The fetch failed", result);
  }
  if (auto cleared = clearLists(sql.lists.size()); !cleared) return cleared.error();
  return rows;
}

Expected<std::size_t> SqliteStore::count(const FetchPlan& plan) {
  std::lock_guard lock(mutex_);
  if (!connection_) return closedError();
  SqlText sql;
  auto text = selectSql(plan, true, sql);
  if (!text) return text.error();
  for (std::size_t i = 0; i < sql.lists.size(); ++i)
    if (auto bound = bindList(i, *sql.lists[i]); !bound) return bound.error();
  std::int64_t count = 0;
  {
    auto statement = connection_->prepare(*text, sql.lists.empty());
    if (!statement) return prepareError();
    for (std::size_t i = 0; i < sql.parameters.size(); ++i) statement->bind(static_cast<int>(i) + 1, sql.parameters[i]);
    const int result = statement->step();
    if (result != SQLITE_ROW) return connection_->error(StoreErrorCode::StoreFailed, "The count failed", result);
    count = statement->integerColumn(0);
  }
  if (auto cleared = clearLists(sql.lists.size()); !cleared) return cleared.error();
  // A negative count is clamped to 0, then the plan's limit is applied: 120 matches with limit 50
  // gives 50.
  std::size_t out = static_cast<std::size_t>(std::max<std::int64_t>(count, 0));
  return plan.limit > 0 ? std::min(out, plan.limit) : out;
}

Expected<std::optional<Row>> SqliteStore::row(const ObjectId& id) {
  std::lock_guard lock(mutex_);
  if (!connection_) return closedError();
  const auto key = detail::ObjectIdAccess::key(id);
  // An id with key 0, or an id from another store, finds no row instead of an error.
  if (key == 0 || id.storeIdentifier() != metadata_.storeIdentifier) return std::optional<Row>();
  const auto& entity = id.entity();
  // The entity must belong to this store's model; this is a pointer comparison, so an equal but
  // separate model does not match.
  if (&entity.model() != model_.get()) return std::optional<Row>();
  auto statement = connection_->prepare(selectPrefixes_[entity.index()] + " WHERE t0._pk = ?");
  if (!statement) return statement.error();
  statement->bindInteger(1, key);
  const int result = statement->step();
  if (result == SQLITE_DONE) return std::optional<Row>();
  if (result != SQLITE_ROW) return connection_->error(StoreErrorCode::StoreFailed, "Reading a row failed", result);
  return std::optional<Row>(readRow(statement->handle(), entity));
}

Expected<std::vector<std::int64_t>> SqliteStore::save(const SaveBatch& batch) {
  std::lock_guard lock(mutex_);
  if (!connection_) return closedError();
  auto& connection = *connection_;
  Transaction transaction(connection);
  if (auto begun = transaction.begin(); !begun)
    return connection.error(StoreErrorCode::StoreFailed, "The save could not start a write transaction");

  // Primary keys for the inserts: above every key the table ever had (never reused, so an old id
  // cannot name a new row).
  // The entity of each insert, read once (the ids lie apart in memory).
  std::vector<std::size_t> entityOf;
  entityOf.reserve(batch.inserts.size());
  for (const auto& item : batch.inserts) entityOf.push_back(item.id->entity().index());
  // Insert counts per entity decide how many keys are reserved for each table.
  std::vector<std::size_t> perEntity(model_->entities().size(), 0);
  for (const std::size_t entity : entityOf) ++perEntity[entity];
  std::vector<std::int64_t> nextKey(perEntity.size(), 0);
  for (std::size_t e = 0; e < perEntity.size(); ++e) {
    if (perEntity[e] == 0) continue;
    const auto& name = model_->entities()[e]->name();
    auto keys = connection.prepare("SELECT max FROM _vell_keys WHERE entity = ?");
    if (!keys) return keys.error();
    keys->bindText(1, name);
    const int stepped = keys->step();
    if (stepped != SQLITE_ROW && stepped != SQLITE_DONE)
      return connection.error(StoreErrorCode::StoreFailed, "The save failed", stepped);
    std::int64_t last = stepped == SQLITE_ROW ? keys->integerColumn(0) : 0;
    auto highest = singleInteger(connection, "SELECT max(_pk) FROM " + quoteIdentifier(name), true);
    if (!highest) return highest.error();
    // The next key lies above both the recorded maximum and the table's current maximum: with 40
    // recorded, a table maximum of 37 and 3 inserts, the keys are 41, 42 and 43, and 43 is
    // recorded.
    last = std::max(last, *highest);
    nextKey[e] = last + 1;
    auto update = connection.prepare("INSERT OR REPLACE INTO _vell_keys (entity, max) VALUES (?, ?)");
    if (!update) return update.error();
    update->bindText(1, name);
    // The reservation is written inside the save's transaction, so a save that fails hands out no
    // keys.
    update->bindInteger(2, last + static_cast<std::int64_t>(perEntity[e]));
    if (auto done = connection.run(*update); !done) return done.error();
  }
  std::vector<std::int64_t> assigned;
  assigned.reserve(batch.inserts.size());
  // Keys follow `batch.inserts` order, and each entity's counter advances on its own; the returned
  // vector has the same order.
  for (const std::size_t entity : entityOf) assigned.push_back(nextKey[entity]++);

  // Binds a stored value; relationships to objects of this save bind their new keys (looked up in a
  // map made when the first such relationship comes).
  std::unordered_map<const detail::ObjectIdState*, std::int64_t> keyOfTemporary;
  std::optional<Error> failure;
  // The lambda cannot return an error, so it records one in `failure`; each caller checks
  // `failure` after binding a row and before running the statement.
  const auto bindValue = [&](SqliteStatement& statement, int index, const Value& value) {
    if (const auto* object = value.object(); object && object->isTemporary()) {
      if (keyOfTemporary.empty())
        for (std::size_t i = 0; i < batch.inserts.size(); ++i)
          keyOfTemporary.emplace(detail::ObjectIdAccess::state(*batch.inserts[i].id), assigned[i]);
      auto it = keyOfTemporary.find(detail::ObjectIdAccess::state(*object));
      if (it == keyOfTemporary.end()) {
        failure = storeError(StoreErrorCode::ValidationFailed,
                             "An object refers to " + object->description() + ", which is not saved with it");
        return;
      }
      statement.bindInteger(index, it->second);
      return;
    }
    statement.bind(index, value);
  };

  {
    // One insert statement per entity serves all of its rows; each row binds every column anew.
    // They are this save's own (not from the cache, whose clearing would finalize them in use).
    std::vector<std::optional<SqliteStatement>> inserters(perEntity.size());
    for (std::size_t i = 0; i < batch.inserts.size(); ++i) {
      const auto& item = batch.inserts[i];
      auto& statement = inserters[entityOf[i]];
      if (statement) {
        // Reset before rebinding; every column is bound again, so no value carries over from the
        // previous row.
        statement->reset();
      } else {
        auto prepared = connection.prepare(insertSql_[entityOf[i]], false);
        if (!prepared) return prepared.error();
        statement.emplace(std::move(*prepared));
      }
      // ?1 is the new `_pk`, and property values start at ?2, matching `insertSql_`.
      statement->bindInteger(1, assigned[i]);
      for (std::size_t slot = 0; slot < item.values->size(); ++slot)
        bindValue(*statement, static_cast<int>(slot) + 2, (*item.values)[slot]);
      if (failure) return *failure;
      if (auto done = connection.run(*statement); !done) return done.error();
    }
  }

  std::vector<ObjectId> conflicts;
  for (const auto& item : batch.updates) {
    auto statement = connection.prepare(updateSql_[item.id->entity().index()]);
    if (!statement) return statement.error();
    const int count = static_cast<int>(item.values->size());
    for (int slot = 0; slot < count; ++slot) bindValue(*statement, slot + 1, (*item.values)[static_cast<std::size_t>(slot)]);
    if (failure) return *failure;
    statement->bindInteger(count + 1, detail::ObjectIdAccess::key(*item.id));
    statement->bindInteger(count + 2, item.version);
    if (auto done = connection.run(*statement); !done) return done.error();
    // No changed row means the stored version differed or the row is gone. Every update and delete
    // still runs, so the error lists all conflicts.
    if (sqlite3_changes(connection.handle()) == 0) conflicts.push_back(*item.id);
  }
  for (const auto& item : batch.deletes) {
    auto statement = connection.prepare(deleteSql_[item.id->entity().index()]);
    if (!statement) return statement.error();
    statement->bindInteger(1, detail::ObjectIdAccess::key(*item.id));
    statement->bindInteger(2, item.version);
    if (auto done = connection.run(*statement); !done) return done.error();
    if (sqlite3_changes(connection.handle()) == 0) conflicts.push_back(*item.id);
  }
  if (!conflicts.empty()) {
    std::string list;
    // The message names at most ten objects; the full list goes into the error's user info.
    for (std::size_t i = 0; i < conflicts.size() && i < 10; ++i) list += (i ? ", " : "") + conflicts[i].description();
    auto error = storeError(StoreErrorCode::SaveConflict,
                            "The save failed: " + std::to_string(conflicts.size()) +
                                " object(s) changed or were deleted since they were read (" + list + ")");
    error.mutableUserInfo()[kConflictingObjectsKey] = std::move(conflicts);
    // Returning here leaves the transaction open, so its destructor rolls back the inserts and key
    // reservations as well.
    return error;
  }
  if (auto committed = transaction.commit(); !committed) return committed.error();
  return assigned;
}

void SqliteStore::close() {
  std::lock_guard lock(mutex_);
  if (!connection_) return;
  (void)connection_->exec("PRAGMA wal_checkpoint(TRUNCATE)");
  // From here on, every public method finds no connection and returns `closedError`.
  connection_.reset();
}

}  // namespace platform
