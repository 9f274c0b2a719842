/*
 * Tests how `NTRStoreManager` sets up its stack and saves changes. `setupStore` reports failure
 * through an out-parameter; the tests cover a missing model, a missing container, a missing or
 * empty store file, a store moved from the documents folder into the container, migration from the
 * older model, and a corrupt file. `performChangesAsynchronously` runs its change block on a
 * private-queue child of the main-queue parent context, then saves the child and the parent and
 * calls the completion on the main thread. Failed saves are logged and reported, and after a
 * failed parent save none of the child's changes are kept. Most read-backs go through a second
 * manager on the same file, so they see only what was written.
 */
#include "Source/Store/NTRStoreManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/base/file_manager.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/store/store_error.h"
#include "Source/Model/NTRTopLevelNode.h"
#include "Source/Model/tests/NTRTestSupport.h"
#include "Source/Store/NTRNodeStore.h"
#include "Source/Util/NTRError.h"

namespace {

using platform::ManagedObjectContext;

class NTRStoreManagerTest : public ntr_test::NTRStoreTest {
 protected:
  // Sets up a store manager and returns its error.
  std::optional<platform::Error> setUp(NTRStoreManager& manager, bool shouldAutoCreate) {
    std::optional<platform::Error> error;
    // The error stays nullopt on success, which is why the tests write `ASSERT_FALSE(setUp(...))`
    // to mean that setup worked.
    manager.setupStore(shouldAutoCreate, error);
    return error;
  }

  static std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Writes a store at `path` with the given version of the model ("VellModel" is the older one,
  // "VellModel 2" the current one) holding one account and one note.
  void writeStore(const std::filesystem::path& path, const std::string& version) {
    // The model is read from "<version>.mom" in `modelFolder()` and takes the version string as
    // its name.
    auto model = platform::ManagedObjectModel::parse(readText(modelFolder() / (version + ".mom")), version);
    ASSERT_TRUE(model) << model.error().description();
    auto coordinator = platform::PersistentStoreCoordinator::make(*model);
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(coordinator->addSqliteStore(path));
    auto context = ManagedObjectContext::make(ManagedObjectContext::ConcurrencyType::PrivateQueue, coordinator);
    // `performAndWait` runs the inserts and the save on the context's private queue and returns
    // only when they are done. An `ASSERT` inside the lambda returns from the lambda only.
    context->performAndWait([&] {
      auto account = context->insertNewObject("Account");
      account->setValue("accountId", "u1");
      auto note = context->insertNewObject("TopLevelNode");
      note->setValue("title", "Kept");
      // The value 42 is checked again after migration, to show that the attribute survived.
      note->setValue("sortValue", std::int64_t{42});
      ASSERT_TRUE(context->save());
    });
  }

  // The titles of the notes a new store manager (creation not allowed) finds.
  std::vector<std::string> titlesInStore() {
    NTRStoreManager manager;
    // Creation is not allowed here, so a missing store is recorded as a test failure and gives an
    // empty list rather than a new empty store.
    if (auto error = setUp(manager, false)) {
      ADD_FAILURE() << error->description();
      return {};
    }
    std::vector<std::string> titles;
    auto notes = manager.parentContext()->executeFetchRequestAs<NTRTopLevelNode>(platform::FetchRequest("TopLevelNode"));
    // A null title becomes "<nil>" so that it still shows up in a comparison.
    for (const auto& note : *notes) titles.push_back(note->title().value_or("<nil>"));
    return titles;
  }

  // The account's lastSyncVersion as the store file holds it.
  std::optional<std::string> syncVersionInStore(const std::string& accountId) {
    auto other = makeStore(false);
    auto account = other->accountStore()->getAccountById(accountId);
    // "<no account>" tells a missing row apart from an account whose `lastSyncVersion` is unset,
    // which returns nullopt.
    return account ? account->lastSyncVersion() : std::optional<std::string>("<no account>");
  }
};

TEST_F(NTRStoreManagerTest, AMissingModelIsAnInvalidModel) {
  // Points the bundle at the empty home folder, so no model can be found.
  ntr_test::ScopedEnv emptyBundle("VELL_MAIN_BUNDLE", home().string());
  std::filesystem::create_directories(home());
  NTRStoreManager manager;
  auto error = setUp(manager, true);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), "com.zantor.Vell");
  EXPECT_EQ(error->code(), -9004);
  EXPECT_EQ(error->localizedDescription(), "Invalid CoreData model.");
  EXPECT_EQ(error->userInfo().size(), 1u);
  // Setup stops before any coordinator, parent context or account store is made.
  EXPECT_FALSE(manager.coreDataManager()->coordinator());
  EXPECT_FALSE(manager.parentContext());
  EXPECT_FALSE(manager.accountStore());
}

TEST_F(NTRStoreManagerTest, AMissingContainerIsAnError) {
  ntr_test::ScopedEnv noContainer("VELL_APP_GROUP_CONTAINER", std::nullopt);
  ntr_test::ScopedEnv noGroups("VELL_APP_GROUPS_DIR", std::nullopt);
  NTRStoreManager manager;
  auto error = setUp(manager, true);
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->is(kNTRErrorDomain, -9001));
  EXPECT_EQ(error->localizedDescription(), "App group URL missing.");
  // A coordinator exists but has no store, so the model is loaded before the container is looked
  // up.
  ASSERT_TRUE(manager.coreDataManager()->coordinator());
  EXPECT_FALSE(manager.coreDataManager()->coordinator()->store());
  EXPECT_FALSE(manager.parentContext());
  EXPECT_FALSE(manager.accountStore());
}

TEST_F(NTRStoreManagerTest, WithoutAStoreFileAndWithoutCreationNothingIsMade) {
  // A store left in the documents folder is only moved when creation is allowed. Here setup fails
  // with -9002 and the old file stays where it is.
  writeStore(documents() / "VellStore.sqlite", "VellModel 2");  // not looked at without creation
  NTRStoreManager manager;
  auto error = setUp(manager, false);
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->is("com.zantor.Vell", -9002));
  EXPECT_EQ(error->localizedDescription(), "Store URL missing.");
  EXPECT_FALSE(platform::itemExists(storePath()));
  EXPECT_TRUE(platform::itemExists(documents() / "VellStore.sqlite"));
  EXPECT_FALSE(manager.coreDataManager()->coordinator()->store());
  EXPECT_FALSE(manager.parentContext());
}

TEST_F(NTRStoreManagerTest, AnEmptyStoreFileCountsAsMissingAndIsLeftAlone) {
  std::filesystem::create_directories(storePath().parent_path());
  // A zero-byte file counts as missing when creation is not allowed. It is not opened, so no
  // "-wal" file appears, and its size stays 0.
  std::ofstream(storePath()).close();
  NTRStoreManager manager;
  auto error = setUp(manager, false);
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->is("com.zantor.Vell", -9002));
  EXPECT_EQ(error->localizedDescription(), "Store URL missing.");
  EXPECT_EQ(std::filesystem::file_size(storePath()), 0u);
  EXPECT_FALSE(platform::itemExists(storePath().string() + "-wal"));
  EXPECT_FALSE(manager.parentContext());

  // The main app, which may create the store, makes one in its place.
  NTRStoreManager creator;
  // With creation allowed, a real store replaces the empty file at the same path.
  ASSERT_FALSE(setUp(creator, true));
  EXPECT_GT(std::filesystem::file_size(storePath()), 0u);
}

TEST_F(NTRStoreManagerTest, CreatingMakesAnEmptyStoreAndItsStack) {
  NTRStoreManager manager;
  ASSERT_FALSE(setUp(manager, true));
  EXPECT_TRUE(platform::itemExists(storePath()));
  ASSERT_TRUE(manager.parentContext());
  // The parent context runs on the main queue and shares the manager's coordinator, and the
  // account store is bound to that same context.
  EXPECT_EQ(manager.parentContext()->concurrencyType(), ManagedObjectContext::ConcurrencyType::MainQueue);
  EXPECT_EQ(manager.parentContext()->coordinator(), manager.coreDataManager()->coordinator());
  ASSERT_TRUE(manager.accountStore());
  EXPECT_EQ(manager.accountStore()->context(), manager.parentContext());
  EXPECT_TRUE(manager.accountStore()->getAccounts()->empty());
  EXPECT_FALSE(platform::itemExists(documents() / "VellStore.sqlite"));
}

TEST_F(NTRStoreManagerTest, AStoreLeftInTheDocumentsFolderMovesIntoTheContainer) {
  // Both model versions are tried, so the move also works for an older store, and `titlesInStore`
  // then reads it through migration.
  for (const std::string version : {"VellModel 2", "VellModel"}) {
    SCOPED_TRACE(version);
    writeStore(documents() / "VellStore.sqlite", version);
    {
      NTRStoreManager manager;
      ASSERT_FALSE(setUp(manager, true));
      ASSERT_TRUE(manager.coreDataManager()->coordinator()->store());
      EXPECT_EQ(manager.coreDataManager()->coordinator()->store()->path(), storePath());
    }
    // All three SQLite files (main, "-wal" and "-shm") are gone from the documents folder.
    for (const char* name : {"VellStore.sqlite", "VellStore.sqlite-wal", "VellStore.sqlite-shm"})
      EXPECT_FALSE(platform::itemExists(documents() / name)) << name;
    EXPECT_EQ(titlesInStore(), std::vector<std::string>{"Kept"});
    // Removing the container makes the next iteration start without a store there.
    std::filesystem::remove_all(container());
  }
}

TEST_F(NTRStoreManagerTest, AFailedMoveLeavesTheOldFileAndMakesANewStore) {
  std::filesystem::create_directories(documents());
  // This file cannot be opened as a database, so moving it fails. The file is left untouched and a
  // new, empty store is made in the container instead.
  std::ofstream(documents() / "VellStore.sqlite") << "not a database";
  NTRStoreManager manager;
  ASSERT_FALSE(setUp(manager, true));
  EXPECT_EQ(manager.coreDataManager()->coordinator()->store()->path(), storePath());
  EXPECT_EQ(readText(documents() / "VellStore.sqlite"), "not a database");
  EXPECT_TRUE(titlesInStore().empty());
}

TEST_F(NTRStoreManagerTest, AnOlderStoreIsMigratedAndACurrentOneOpenedAsItIs) {
  // An older-model file at the store path gets automatic migration and mapping inference, and a
  // path with no file gets neither.
  writeStore(storePath(), "VellModel");
  NTRCoreDataManager coreData;
  auto model = platform::ManagedObjectModel::loadFromFolder(modelFolder());
  ASSERT_TRUE(model);
  auto older = coreData.getStoreOptionsForStoreURL(storePath(), *model);
  EXPECT_TRUE(older.migratePersistentStoresAutomatically);
  EXPECT_TRUE(older.inferMappingModelAutomatically);
  auto missing = coreData.getStoreOptionsForStoreURL(container() / "none.sqlite", *model);
  EXPECT_FALSE(missing.migratePersistentStoresAutomatically || missing.inferMappingModelAutomatically);

  // Opening through the manager migrates the file, so the same options call at the end returns
  // both flags false.
  auto manager = makeStore(false);
  auto notes = manager->parentContext()->executeFetchRequestAs<NTRTopLevelNode>(platform::FetchRequest("TopLevelNode"));
  ASSERT_EQ(notes->size(), 1u);
  EXPECT_EQ((*notes)[0]->title(), "Kept");
  EXPECT_EQ((*notes)[0]->sortValue(), 42);
  // What the newer version added can be stored.
  (*notes)[0]->setTimeRecentSharedChangesSeen(platform::Date::fromSecondsSince1970(5));
  manager->accountStore()->getAccountById("u1")->setWebEmbedsEnabled(true);
  manager->parentContext()->insertNewObject("Annotation")->setToOne("node", (*notes)[0]);
  // `saveChanges` returns nullopt on success.
  EXPECT_FALSE(manager->saveChanges());

  auto current = coreData.getStoreOptionsForStoreURL(storePath(), *model);
  EXPECT_FALSE(current.migratePersistentStoresAutomatically || current.inferMappingModelAutomatically);
}

TEST_F(NTRStoreManagerTest, ErrorsOfTheObjectStoreArePassedOn) {
  std::filesystem::create_directories(container());
  // A corrupt file's error keeps the store's own domain and code and is not wrapped in the app's
  // domain.
  std::ofstream(storePath()) << "not a database";
  NTRStoreManager manager;
  auto error = setUp(manager, false);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), platform::kStoreErrorDomain);
  EXPECT_EQ(error->code(), static_cast<std::int64_t>(platform::StoreErrorCode::StoreCorrupt));
  EXPECT_FALSE(manager.parentContext());
}

TEST_F(NTRStoreManagerTest, ChangesRunOnAChildContextAndReachTheFile) {
  auto manager = makeStore();
  bool changesOnMainThread = true;
  std::shared_ptr<ManagedObjectContext> childContext;
  // The outer optional is set when the completion runs and the inner one holds its error, so
  // `result.has_value()` means the completion has finished.
  std::optional<std::optional<platform::Error>> result;
  bool completionOnMainThread = false;
  manager->performChangesAsynchronously(
      [&](const std::shared_ptr<NTRAccountStore>& accountStore, const auto&, const auto&, const auto&, const auto&) {
        changesOnMainThread = platform::DispatchQueue::main()->isCurrent();
        childContext = accountStore->context();
        accountStore->createAccountWithId("u1", "Ada@Example.com").value();
      },
      [&](const std::optional<platform::Error>& error) {
        completionOnMainThread = platform::DispatchQueue::main()->isCurrent();
        result = error;
      });
  // `performChangesAsynchronously` returns before anything runs. The main loop has to spin for the
  // completion, which runs on the main thread.
  EXPECT_FALSE(result.has_value());  // returns at once
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return result.has_value(); }));
  EXPECT_FALSE(result->has_value());
  EXPECT_TRUE(completionOnMainThread);
  EXPECT_FALSE(changesOnMainThread);
  ASSERT_TRUE(childContext);
  EXPECT_EQ(childContext->concurrencyType(), ManagedObjectContext::ConcurrencyType::PrivateQueue);
  // The change block gets stores bound to a private-queue child whose parent is the manager's main
  // context.
  EXPECT_EQ(childContext->parent(), manager->parentContext());
  // By the time the completion runs, the parent has been saved too: it has no pending changes, and
  // a new manager finds the account in the file.
  EXPECT_FALSE(manager->parentContext()->hasChanges());
  EXPECT_EQ(syncVersionInStore("u1"), std::nullopt);  // the account is in the file
  EXPECT_EQ(manager->accountStore()->getAccountById("u1")->accountName(), "ada@example.com");
}

// A caller may tear the store down as soon as it is told the outcome: by then the child's queue
// holds nothing of it, whether the saves succeeded or the child's save failed.
TEST_F(NTRStoreManagerTest, WhenTheCompletionRunsTheChildHasLetGoOfTheStore) {
  // Runs once with saves that succeed and once with a child save that conflicts.
  for (const bool childSaveFails : {false, true}) {
    SCOPED_TRACE(childSaveFails ? "failed child save" : "saved");
    auto manager = makeStore();
    auto parentAccount = manager->accountStore()->createAccountWithId("u1", "ada@example.com").value();
    ASSERT_FALSE(manager->saveChanges());
    // Weak pointers let the test see whether anything still holds the coordinator or the child
    // context after the caller lets go.
    std::weak_ptr<platform::PersistentStoreCoordinator> coordinator = manager->coreDataManager()->coordinator();
    std::weak_ptr<ManagedObjectContext> child;
    std::optional<std::optional<platform::Error>> result;
    bool childGoneAtCompletion = false;
    manager->performChangesAsynchronously(
        [&](const auto& accountStore, const auto&, const auto&, const auto&, const auto&) {
          child = accountStore->context();
          auto childAccount = accountStore->getAccountById("u1");
          if (childSaveFails)  // the main context changes the row after the child read it
            platform::DispatchQueue::main()->sync([&] { parentAccount->setLastSyncVersion("main"); });
          childAccount->setLastSyncVersion("child");
        },
        [&](const std::optional<platform::Error>& error) {
          childGoneAtCompletion = child.expired();
          parentAccount.reset();
          // The manager is dropped inside the completion, which the test then expects to close the
          // store.
          manager.reset();  // the caller's last hold on the store
          result = error;
        });
    ASSERT_TRUE(platform::runMainLoopUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->has_value(), childSaveFails);
    EXPECT_TRUE(childGoneAtCompletion);
    // Nothing else held the store: it was closed on this thread, its write-ahead log folded in.
    EXPECT_TRUE(coordinator.expired());
    EXPECT_FALSE(platform::itemExists(container() / "VellStore.sqlite-wal"));
    // After a failed child save, neither "main" nor "child" reaches the file.
    EXPECT_EQ(syncVersionInStore("u1"), childSaveFails ? std::nullopt : std::optional<std::string>("child"));
    std::filesystem::remove_all(container());
  }
}

TEST_F(NTRStoreManagerTest, ChangesWithoutACompletionAreSavedAllTheSame) {
  auto manager = makeStore();
  // No completion is passed, so the test polls the file until the change appears.
  manager->performChangesAsynchronously([](const auto& accountStore, const auto&, const auto&, const auto&, const auto&) {
    auto account = accountStore->context()->template insertNewObject<NTRAccount>("Account");
    account->setAccountId("u2");
    account->setLastSyncVersion("v1");
  });
  // Each poll opens a new manager, so the check only passes once the parent save has reached the
  // file.
  EXPECT_TRUE(platform::runMainLoopUntil([&] { return syncVersionInStore("u2") == "v1"; }));
  EXPECT_FALSE(manager->parentContext()->hasChanges());
}

TEST_F(NTRStoreManagerTest, AFailedChildSaveIsReportedAndTheMainContextIsNotSaved) {
  auto manager = makeStore();
  auto parentAccount = manager->accountStore()->createAccountWithId("u1", "ada@example.com").value();
  std::optional<std::optional<platform::Error>> result;
  bool completionOnMainThread = false;
  manager->performChangesAsynchronously(
      [&](const auto& accountStore, const auto&, const auto&, const auto&, const auto&) {
        auto childAccount = accountStore->getAccountById("u1");
        // The main context changes the row after the child read it: the child's save conflicts.
        platform::DispatchQueue::main()->sync([&] { parentAccount->setLastSyncVersion("main"); });
        childAccount->setLastSyncVersion("child");
      },
      [&](const std::optional<platform::Error>& error) {
        completionOnMainThread = platform::DispatchQueue::main()->isCurrent();
        result = error;
      });
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return result.has_value(); }));
  ASSERT_TRUE(result->has_value());
  // The completion receives the error of the child's save into the parent.
  EXPECT_EQ((*result)->code(), static_cast<std::int64_t>(platform::StoreErrorCode::SaveConflict));
  EXPECT_TRUE(completionOnMainThread);
  // The failure is logged under the method's name.
  EXPECT_TRUE(log().contains("-[NTRStoreManager performChangesAsynchronously:withCompletion:]", "Failed to save with error"));
  // Neither the child's change nor the main context's unsaved one reached the file.
  EXPECT_EQ(parentAccount->lastSyncVersion(), "main");
  // The main context's own unsaved "main" is still pending, so it was not saved along with the
  // failed attempt.
  EXPECT_TRUE(manager->parentContext()->hasChanges());
  EXPECT_EQ(syncVersionInStore("u1"), std::nullopt);
}

TEST_F(NTRStoreManagerTest, AFailedMainSaveIsReportedToo) {
  auto manager = makeStore();
  auto account = manager->accountStore()->createAccountWithId("u1", "ada@example.com").value();
  // An unsaved change in the main context that will conflict once another manager saves the same
  // row.
  account->setLastSyncVersion("main");
  {
    // Another program changes the row underneath.
    auto other = makeStore(false);
    other->accountStore()->getAccountById("u1")->setLastSyncVersion("other");
    ASSERT_FALSE(other->saveChanges());
  }
  std::optional<std::optional<platform::Error>> result;
  manager->performChangesAsynchronously(
      [](const auto& accountStore, const auto&, const auto&, const auto&, const auto&) {
        accountStore->context()->template insertNewObject<NTRAccount>("Account")->setAccountId("u2");
      },
      [&](const std::optional<platform::Error>& error) { result = error; });
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return result.has_value(); }));
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ((*result)->code(), static_cast<std::int64_t>(platform::StoreErrorCode::SaveConflict));
  EXPECT_TRUE(log().contains("-[NTRStoreManager performChangesAsynchronously:withCompletion:]", "Failed to save with error"));
  // The parent save failed, so neither the main context's "main" nor the child's inserted "u2" was
  // stored.
  EXPECT_EQ(syncVersionInStore("u1"), "other");
  EXPECT_EQ(syncVersionInStore("u2"), "<no account>");
  // The error names the object whose unsaved change was dropped; it now holds the stored value.
  const auto* conflicting =
      platform::infoValue<std::vector<platform::ObjectId>>((*result)->userInfo(), platform::kConflictingObjectsKey);
  ASSERT_NE(conflicting, nullptr);
  EXPECT_EQ(*conflicting, std::vector<platform::ObjectId>{account->objectId()});
  EXPECT_NE((*result)->localizedDescription().find(account->objectId().description()), std::string::npos);
  // The main context's object was refreshed to the stored value, dropping its own "main".
  EXPECT_EQ(account->lastSyncVersion(), "other");
  // Nothing of the failed changes stays behind in the main context for a later save to store.
  EXPECT_FALSE(manager->parentContext()->hasChanges());
  // A later save stores nothing of the failed attempt, so "u2" still does not exist.
  ASSERT_FALSE(manager->saveChanges());
  EXPECT_EQ(syncVersionInStore("u2"), "<no account>");
}

// The changes reach the store whole or not at all: after a failed save of the main context, what
// the child changed there (a row it updated, one it inserted, one it deleted) is dropped, while the
// main context's own unsaved changes stay for its next save.
TEST_F(NTRStoreManagerTest, AFailedMainSaveDropsAllOfTheChildsChangesAndKeepsTheMainContextsOwn) {
  auto manager = makeStore();
  manager->accountStore()->createAccountWithId("u1", "ada@example.com").value()->setLastSyncVersion("1");
  // Held, so that the main context keeps the values it read: the conflict is the store's.
  auto heldAccount = manager->accountStore()->createAccountWithId("u3", "cy@example.com");
  ASSERT_TRUE(heldAccount);
  ASSERT_FALSE(manager->saveChanges());
  // A node added before the child runs and left unsaved. It must survive the failed parent save
  // and be written by the next one.
  auto own = manager->nodeStore()->createNewNode();
  own->initializeNewNode();
  own->setAccountId(std::string("u1"));
  own->setTitle(std::string("The main context's own"));

  std::optional<std::optional<platform::Error>> result;
  manager->performChangesAsynchronously(
      [&](const auto& accountStore, const auto&, const auto&, const auto&, const auto&) {
        // Three kinds of child change: an update to u1, an insert of u2, and a delete of u3.
        accountStore->getAccountById("u1")->setLastSyncVersion("2");
        accountStore->context()->template insertNewObject<NTRAccount>("Account")->setAccountId("u2");
        accountStore->context()->deleteObject(accountStore->getAccountById("u3"));
        // Another program saves "u3" after the child read it: the main context's save conflicts.
        platform::DispatchQueue::main()->sync([&] {
          auto other = makeStore(false);
          other->accountStore()->getAccountById("u3")->setLastSyncVersion("other");
          EXPECT_FALSE(other->saveChanges());
        });
      },
      [&](const std::optional<platform::Error>& error) { result = error; });
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return result.has_value(); }));
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ((*result)->code(), static_cast<std::int64_t>(platform::StoreErrorCode::SaveConflict));

  // The next save writes only the main context's own node. The child's update, insert and delete
  // are all gone, and u3 keeps the other program's "other".
  ASSERT_FALSE(manager->saveChanges());
  EXPECT_EQ(syncVersionInStore("u1"), "1") << "the child's update went with the rest";
  EXPECT_EQ(syncVersionInStore("u2"), "<no account>");
  EXPECT_EQ(syncVersionInStore("u3"), "other");
  EXPECT_EQ(manager->accountStore()->getAccountById("u1")->lastSyncVersion(), "1");
  EXPECT_EQ(titlesInStore(), std::vector<std::string>{"The main context's own"});
}

// One conflict must not block every later save: both ways of saving go on working, and the
// changes that did not conflict are not lost.
TEST_F(NTRStoreManagerTest, AfterAConflictANewNoteIsSaved) {
  // The same conflict is followed once by a synchronous save and once by an asynchronous one.
  for (const bool asynchronously : {false, true}) {
    SCOPED_TRACE(asynchronously ? "performChangesAsynchronously" : "saveChanges");
    auto manager = makeStore();
    auto account = manager->accountStore()->createAccountWithId("u1", "ada@example.com").value();
    account->setLastSyncVersion("main");
    auto kept = manager->nodeStore()->createNewNode();
    kept->initializeNewNode();
    kept->setAccountId(std::string("u1"));
    kept->setTitle(std::string("Unsaved before the conflict"));
    {
      auto other = makeStore(false);
      other->accountStore()->getAccountById("u1")->setLastSyncVersion("other");
      ASSERT_FALSE(other->saveChanges());
    }
    // The first synchronous save conflicts on u1 because the other manager already stored "other".
    const auto conflict = manager->saveChanges();
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->code(), static_cast<std::int64_t>(platform::StoreErrorCode::SaveConflict));

    const auto addNote = [](const std::shared_ptr<NTRNodeStore>& nodes) {
      auto note = nodes->createNewNode();
      note->initializeNewNode();
      note->setAccountId(std::string("u1"));
      note->setTitle(std::string("New"));
      note->markDirty(true);
    };
    if (asynchronously) {
      std::optional<std::optional<platform::Error>> result;
      manager->performChangesAsynchronously(
          [&](const auto&, const auto&, const auto&, const auto&, const auto& nodeStore) { addNote(nodeStore); },
          [&](const std::optional<platform::Error>& error) { result = error; });
      ASSERT_TRUE(platform::runMainLoopUntil([&] { return result.has_value(); }));
      EXPECT_FALSE(result->has_value()) << (*result)->description();
    } else {
      addNote(manager->nodeStore());
      const auto saved = manager->saveChanges();
      EXPECT_FALSE(saved) << saved->description();
    }
    // Every hold on the first manager is released before the file is read back through a new one.
    manager.reset();
    account.reset();
    kept.reset();
    auto titles = titlesInStore();
    std::sort(titles.begin(), titles.end());
    // Both notes were stored: the one pending when the conflict happened and the one added
    // afterwards. The conflicting u1 change is not tried again, so u1 keeps "other".
    EXPECT_EQ(titles, (std::vector<std::string>{"New", "Unsaved before the conflict"}));
    EXPECT_EQ(syncVersionInStore("u1"), "other");
    std::filesystem::remove_all(container());
  }
}

TEST_F(NTRStoreManagerTest, PrivateStoresForIndexingRunAtOnceAndSaveNothing) {
  auto manager = makeStore();
  manager->accountStore()->createAccountWithId("u1", "ada@example.com").value();
  bool ran = false;
  // The completion runs before this call returns (`ran` is already true below) on a private-queue
  // child of the parent context. Nothing it changes is saved to the parent or to the file.
  manager->createPrivateStoresForIndexingWithCompletion(
      [&](const std::shared_ptr<NTRAccountStore>& accountStore, const auto&, const auto&) {
        ran = true;
        EXPECT_EQ(accountStore->context()->concurrencyType(), ManagedObjectContext::ConcurrencyType::PrivateQueue);
        EXPECT_EQ(accountStore->context()->parent(), manager->parentContext());
        accountStore->getAccountById("u1")->setLastSyncVersion("indexing");
      });
  EXPECT_TRUE(ran);
  EXPECT_FALSE(manager->parentContext()->hasChanges());
  EXPECT_EQ(syncVersionInStore("u1"), std::nullopt);
}

}  // namespace
