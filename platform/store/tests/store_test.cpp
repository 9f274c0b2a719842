/*
 * Tests the lifecycle of the store file. This covers creating it in WAL mode with model metadata,
 * two connections creating one file at once, and refusing missing, corrupt or foreign files
 * without touching them. It also covers refused, lightweight and failed migrations, moving a store
 * together with its -wal and -shm files, IN lists beyond SQLite's parameter limit, and primary
 * keys that are never reused. Results are checked both through the store API and with sqliteCli,
 * which reads the file directly.
 */
#include <thread>

#include "platform/base/file_io.h"
#include "platform/store/tests/test_support.h"

namespace platform::store_test {
namespace {

using Type = ManagedObjectContext::ConcurrencyType;

// This turns an error enum into the integer that error().code() returns, so the two can be
// compared.
std::int64_t code(StoreErrorCode value) { return static_cast<std::int64_t>(value); }

class StoreFileTest : public ::testing::Test {
 protected:
  ScratchFolder folder_;
};

TEST_F(StoreFileTest, AddingAStoreCreatesItInWalModeWithTheModelsMetadata) {
  const auto path = folder_ / "New.sqlite";
  auto coordinator = openStore(path);
  ASSERT_TRUE(std::filesystem::exists(path));
  // sqliteCli returns each result row followed by a newline.
  EXPECT_EQ(sqliteCli(path, "PRAGMA journal_mode"), "wal\n");
  auto metadata = PersistentStoreCoordinator::metadataForStore(path);
  ASSERT_TRUE(metadata) << metadata.error().description();
  EXPECT_EQ(metadata->storeType, "SQLite");
  EXPECT_EQ(metadata->modelVersionHash, coordinator->model()->versionHash());
  EXPECT_EQ(metadata->storeIdentifier, coordinator->store()->identifier());
  EXPECT_TRUE(coordinator->model()->isCompatibleWithStoreMetadata(*metadata));
  // The model version 2 has a different version hash, so the same metadata must count as
  // incompatible with it.
  EXPECT_FALSE(loadModel(modelV2())->isCompatibleWithStoreMetadata(*metadata));
  // One store per coordinator.
  EXPECT_FALSE(coordinator->addSqliteStore(folder_ / "Second.sqlite"));
}

TEST_F(StoreFileTest, TwoConnectionsCreatingOneStoreAtOnceAgreeOnIt) {
  const auto path = folder_ / "Raced.sqlite";
  std::shared_ptr<PersistentStoreCoordinator> first, second;
  // Both threads create the same new file at once; afterwards both must report one identifier, and
  // the file must hold exactly one identifier row.
  std::thread a([&] { first = openStore(path); });
  std::thread b([&] { second = openStore(path); });
  a.join();
  b.join();
  ASSERT_TRUE(first->store() && second->store());
  EXPECT_EQ(first->store()->identifier(), second->store()->identifier());
  EXPECT_EQ(sqliteCli(path, "SELECT count(*) FROM _vell_metadata WHERE key = 'storeIdentifier'"), "1\n");
}

TEST_F(StoreFileTest, MetadataOfAMissingFileIsAnErrorAndCreatesNothing) {
  const auto path = folder_ / "Missing.sqlite";
  auto metadata = PersistentStoreCoordinator::metadataForStore(path);
  ASSERT_FALSE(metadata);
  EXPECT_EQ(metadata.error().code(), code(StoreErrorCode::StoreMissing));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(StoreFileTest, ACorruptOrForeignFileIsAnErrorAndIsLeftAlone) {
  const auto garbage = folder_ / "Garbage.sqlite";
  // These are 4096 bytes that are not a SQLite file; the add must fail as StoreCorrupt and leave
  // the bytes exactly as written.
  ASSERT_TRUE(writeFileAtomically(garbage, bytesFromString(std::string(4096, 'x'))));
  auto coordinator = PersistentStoreCoordinator::make(loadModel());
  auto added = coordinator->addSqliteStore(garbage);
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error().code(), code(StoreErrorCode::StoreCorrupt));
  EXPECT_EQ(stringFromBytes(*readFile(garbage)), std::string(4096, 'x'));
  EXPECT_FALSE(PersistentStoreCoordinator::metadataForStore(garbage));

  const auto foreign = folder_ / "Foreign.sqlite";
  // This file is a valid SQLite database without the store's metadata; the "delete" journal mode
  // shows the add never switched it to WAL.
  sqliteCli(foreign, "CREATE TABLE t(x); INSERT INTO t VALUES (1);");
  added = coordinator->addSqliteStore(foreign);
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error().code(), code(StoreErrorCode::ForeignStore));
  EXPECT_EQ(sqliteCli(foreign, "PRAGMA journal_mode; SELECT x FROM t;"), "delete\n1\n");
  auto metadata = PersistentStoreCoordinator::metadataForStore(foreign);
  ASSERT_FALSE(metadata);
  EXPECT_EQ(metadata.error().code(), code(StoreErrorCode::ForeignStore));
  // After failed adds the coordinator has no store.
  EXPECT_EQ(coordinator->store(), nullptr);
}

class StoreMigrationTest : public StoreFileTest {
 protected:
  void SetUp() override {
    path_ = folder_ / "Old.sqlite";
    auto coordinator = openStore(path_);
    auto context = ManagedObjectContext::make(Type::PrivateQueue, coordinator);
    context->performAndWait([&] {
      for (const char* title : {"one", "two"}) context->insertNewObject("Note")->setValue("title", title);
      ASSERT_TRUE(context->save());
    });
  }
  std::filesystem::path path_;
};

TEST_F(StoreMigrationTest, AnIncompatibleModelIsRefusedWithoutTheMigrationOptions) {
  auto coordinator = PersistentStoreCoordinator::make(loadModel(modelV2()));
  const auto before = sqliteCli(path_, ".dump");
  // The `.dump` taken before and after shows that the refused add wrote nothing to the file.
  auto added = coordinator->addSqliteStore(path_, StoreOptions{true, false});
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error().code(), code(StoreErrorCode::IncompatibleModel));
  EXPECT_EQ(sqliteCli(path_, ".dump"), before);
}

TEST_F(StoreMigrationTest, LightweightMigrationAddsAnAttributeAnIndexAndAnEntityAndKeepsTheRows) {
  // With both options set, the older store is migrated to the model version 2 while it is being
  // added.
  auto coordinator = openStore(path_, loadModel(modelV2()), StoreOptions{true, true});
  ASSERT_NE(coordinator->store(), nullptr);
  auto metadata = PersistentStoreCoordinator::metadataForStore(path_);
  ASSERT_TRUE(metadata);
  EXPECT_EQ(metadata->modelVersionHash, coordinator->model()->versionHash());
  EXPECT_EQ(sqliteCli(path_, "SELECT count(*) FROM sqlite_master WHERE name = '_vell_idx_Note(color)'"), "1\n");

  auto context = ManagedObjectContext::make(Type::PrivateQueue, coordinator);
  context->performAndWait([&] {
    auto notes = fetchAll(*context, request("Note", std::nullopt, {{"title", true}}));
    ASSERT_EQ(strings(notes, "title"), (std::vector<std::string>{"one", "two"}));
    // Rows from before the migration have no value for the new attribute.
    EXPECT_TRUE(notes[0]->value("color").isAbsent());
    notes[0]->setValue("color", "red");
    context->insertNewObject("Sharee")->setValue("email", "a@b");
    ASSERT_TRUE(context->save());
  });
  // Ordering by _pk keeps insertion order, giving "one=red\ntwo=nil\na@b\n".
  EXPECT_EQ(sqliteCli(path_, "SELECT title || '=' || ifnull(color, 'nil') FROM Note ORDER BY _pk; SELECT email FROM Sharee"),
            "one=red\ntwo=nil\na@b\n");
}

// Options chosen from the metadata are chosen from what the store's own connection read: nothing
// for a new file, the stored metadata for an existing one; the choice holds for the store.
TEST_F(StoreMigrationTest, OptionsChosenFromTheMetadataTheStoreReads) {
  std::vector<std::optional<std::string>> seen;
  // This builds a callback that records the version hash of the metadata it is given (nullopt for
  // a new file) and asks for migration only when that metadata is incompatible with the
  // coordinator's model.
  const auto migrateWhenOlder = [&](PersistentStoreCoordinator& coordinator) {
    return [&seen, &coordinator](const std::optional<StoreMetadata>& metadata) {
      seen.push_back(metadata ? std::optional(metadata->modelVersionHash) : std::nullopt);
      const bool older = metadata && !coordinator.model()->isCompatibleWithStoreMetadata(*metadata);
      return StoreOptions{older, older, 5};
    };
  };
  const auto oldHash = PersistentStoreCoordinator::metadataForStore(path_)->modelVersionHash;
  auto coordinator = PersistentStoreCoordinator::make(loadModel(modelV2()));
  auto added = coordinator->addSqliteStore(path_, migrateWhenOlder(*coordinator));
  ASSERT_TRUE(added) << added.error().description();
  ASSERT_FALSE(seen.empty());
  // Only the last call is checked here, because the existing store must have passed its own stored
  // metadata.
  EXPECT_EQ(seen.back(), oldHash);
  EXPECT_TRUE((*added)->options().migratePersistentStoresAutomatically);
  EXPECT_EQ((*added)->options().busyTimeoutSeconds, 5);
  // After the migration, the file's metadata carries the hash of the model version 2.
  EXPECT_EQ(PersistentStoreCoordinator::metadataForStore(path_)->modelVersionHash, coordinator->model()->versionHash());

  seen.clear();
  auto fresh = PersistentStoreCoordinator::make(loadModel(modelV2()));
  ASSERT_TRUE(fresh->addSqliteStore(folder_ / "New.sqlite", migrateWhenOlder(*fresh)));
  // A new file has no metadata, so the callback runs once with nullopt and chooses no migration.
  EXPECT_EQ(seen, std::vector<std::optional<std::string>>{std::nullopt});
  EXPECT_FALSE(fresh->store()->options().migratePersistentStoresAutomatically);
}

TEST_F(StoreMigrationTest, AChangeLightweightMigrationCannotMakeFailsAndLeavesTheStore) {
  // Changing title from string to integer is a change that lightweight migration cannot make, so
  // the add must fail as MigrationFailed with the file unchanged.
  std::string changed = kModelV1;
  const std::string from = R"({"name": "title", "type": "string"})";
  changed.replace(changed.find(from), from.size(), R"({"name": "title", "type": "integer"})");
  const auto before = sqliteCli(path_, ".dump");
  auto coordinator = PersistentStoreCoordinator::make(loadModel(changed));
  auto added = coordinator->addSqliteStore(path_, StoreOptions{true, true});
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error().code(), code(StoreErrorCode::MigrationFailed));
  EXPECT_EQ(sqliteCli(path_, ".dump"), before);
}

TEST_F(StoreMigrationTest, MigratingAStoreMovesItAndItsCompanionsToTheNewPath) {
  auto coordinator = openStore(path_);
  auto reader = ManagedObjectContext::make(Type::PrivateQueue, coordinator);
  // A second connection keeps the companions in place while the store moves (as a store left
  // behind by a program that ended without closing it would have them).
  auto keeper = openStore(path_);
  ASSERT_TRUE(std::filesystem::exists(path_.string() + "-wal"));

  const auto target = folder_ / "moved" / "New.sqlite";
  std::filesystem::create_directories(target.parent_path());
  // The returned store replaces the coordinator's store.
  auto moved = coordinator->migratePersistentStore(coordinator->store(), target);
  ASSERT_TRUE(moved) << moved.error().description();
  EXPECT_EQ(coordinator->store(), *moved);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    EXPECT_FALSE(std::filesystem::exists(path_.string() + suffix)) << suffix;
    EXPECT_TRUE(std::filesystem::exists(target.string() + suffix)) << suffix;
  }
  // Once the keeper connection is closed, the reader created before the move still fetches both
  // notes.
  keeper.reset();
  reader->performAndWait([&] { EXPECT_EQ(fetchAll(*reader, request("Note")).size(), 2u); });
  EXPECT_EQ(sqliteCli(target, "SELECT count(*) FROM Note"), "2\n");

  // A path that is taken is refused and the store stays where it is.
  const auto taken = folder_ / "Taken.sqlite";
  ASSERT_TRUE(writeFileAtomically(taken, bytesFromString("x")));
  // Moving onto an existing file is refused, and the store keeps its path.
  EXPECT_FALSE(coordinator->migratePersistentStore(coordinator->store(), taken));
  EXPECT_EQ(coordinator->store()->path(), target);
}

TEST_F(StoreFileTest, InListsLongerThanSqlitesParameterLimitWork) {
  auto coordinator = openStore(folder_ / "Big.sqlite");
  auto context = ManagedObjectContext::make(Type::PrivateQueue, coordinator);
  context->performAndWait([&] {
    // This creates 50 notes with client ids id0, id1000, …, id49000.
    for (int i = 0; i < 50; ++i) context->insertNewObject("Note")->setValue("clientId", "id" + std::to_string(i * 1000));
    ASSERT_TRUE(context->save());
    std::vector<std::string> ids;
    for (int i = 0; i < 40000; ++i) ids.push_back("id" + std::to_string(i));  // above SQLite's 32766
    // The list holds id0 to id39999, which covers i * 1000 for i from 0 to 39, so 40 notes match
    // and the other 10 are counted by the NOT query.
    auto found = fetchAll(*context, request("Note", parsed("clientId IN %@", {ids})));
    EXPECT_EQ(found.size(), 40u);
    auto count = context->countForFetchRequest(request("Note", parsed("NOT (clientId IN %@)", {ids})));
    ASSERT_TRUE(count);
    EXPECT_EQ(*count, 10u);
    // Twice in one predicate, and again (the temporary lists are refilled).
    found = fetchAll(*context, request("Note", parsed("clientId IN %@ AND NOT clientId IN %@", {ids, ids})));
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(fetchAll(*context, request("Note", parsed("clientId IN %@", {ids}))).size(), 40u);
  });
}

TEST_F(StoreFileTest, PrimaryKeysAreNeverReusedSoOldIdsFindNothing) {
  auto coordinator = openStore(folder_ / "Keys.sqlite");
  auto context = ManagedObjectContext::make(Type::PrivateQueue, coordinator);
  context->performAndWait([&] {
    auto first = context->insertNewObject("Note");
    ASSERT_TRUE(context->save());
    const auto oldId = first->objectId();
    context->deleteObject(first);
    ASSERT_TRUE(context->save());
    auto second = context->insertNewObject("Note");
    ASSERT_TRUE(context->save());
    // The new object gets a key that differs from the deleted one, and looking up the old id finds
    // nothing.
    EXPECT_NE(second->objectId(), oldId);
    EXPECT_EQ(context->objectWithId(oldId), nullptr);
  });
}

}  // namespace
}  // namespace platform::store_test
