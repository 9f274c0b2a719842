/*
 * Tests the object context against an SQLite store file in a scratch folder, one fresh folder,
 * coordinator and main-queue context per test from the fixture's SetUp. Each test builds Note,
 * Label, Account and similar objects, saves some, and checks fetches, object identity,
 * child-to-parent saves, optimistic-locking conflicts, dropping changes, refresh, delete rules and
 * request errors. Results are read both through contexts and straight from the file with
 * sqliteCli, so a test can tell what a context holds from what reached the disk. Child contexts
 * run their blocks on a private queue while the test turns the main run loop until a flag set at
 * the block's end is seen.
 */
#include "platform/dispatch/dispatch_queue.h"

#include "platform/store/tests/test_support.h"

namespace platform::store_test {
namespace {

using Type = ManagedObjectContext::ConcurrencyType;

class ObjectContextTest : public ::testing::Test {
 protected:
  // Runs after the members are built, so folder_ already exists when path_ is made from it.
  void SetUp() override {
    path_ = folder_ / "Notes.sqlite";
    coordinator_ = openStore(path_);
    // Tests call main_ directly; children made from it by onChild send their saves into it, not to
    // the file.
    main_ = ManagedObjectContext::make(Type::MainQueue, coordinator_);
  }

  // The note is only inserted, not saved; the three values set here are the ones notesOf filters
  // and sorts on.
  std::shared_ptr<ManagedObject> addNote(ManagedObjectContext& context, const std::string& clientId,
                                         const std::string& account, std::int64_t sortValue) {
    auto note = context.insertNewObject("Note");
    note->setValue("clientId", clientId);
    note->setValue("accountId", account);
    note->setValue("sortValue", sortValue);
    return note;
  }

  // Returns the clientIds of one account's notes, sorted by sortValue with the largest first; a
  // limit of 0 returns every match, as the first test shows. Example: sortValues 10, 30, 20 and 25
  // give n30, the 25 note, n20, n10.
  std::vector<std::string> notesOf(ManagedObjectContext& context, const std::string& account, std::size_t limit = 0) {
    auto fetch = request("Note", parsed("accountId == %@", {account}), {{"sortValue", false}});
    fetch.fetchLimit = limit;
    return strings(fetchAll(context, fetch), "clientId");
  }

  // Runs `work` on a child of the main context and turns the main run loop until it is done.
  void onChild(const std::function<void(ManagedObjectContext&)>& work) {
    // A new child per call, so its changes reach main_ only if `work` saves them.
    auto child = ManagedObjectContext::makeChild(Type::PrivateQueue, main_);
    bool done = false;
    // `done` is set only after `work` returns, so the wait below cannot end partway through the
    // work.
    child->perform([&] {
      work(*child);
      done = true;
    });
    // ASSERT in a void helper returns only from onChild, yet a timeout still fails the test.
    ASSERT_TRUE(runMainLoopUntil([&] { return done; }));
  }

  // Declared first, so it is destroyed last, after the coordinator and contexts that use the store
  // file inside it.
  ScratchFolder folder_;
  std::filesystem::path path_;
  std::shared_ptr<PersistentStoreCoordinator> coordinator_;
  std::shared_ptr<ManagedObjectContext> main_;
};

TEST_F(ObjectContextTest, UnsavedInsertsUpdatesAndDeletesAppearInFetchesSortsAndCounts) {
  addNote(*main_, "n10", "a", 10);
  auto n30 = addNote(*main_, "n30", "a", 30);
  addNote(*main_, "n20", "a", 20);
  // From here on the three notes are stored rows, so the fetches below have to merge unsaved
  // changes with rows read from SQLite.
  ASSERT_TRUE(main_->save());

  addNote(*main_, "new", "a", 25);
  // This note belongs to account b, so it must not show up in account a's results.
  addNote(*main_, "other", "b", 100);
  EXPECT_EQ(notesOf(*main_, "a"), (std::vector<std::string>{"n30", "new", "n20", "n10"}));
  // The limit is applied after the merge: the unsaved 25 note takes second place ahead of the
  // stored n20.
  EXPECT_EQ(notesOf(*main_, "a", 2), (std::vector<std::string>{"n30", "new"}));

  auto n10 = fetchAll(*main_, request("Note", parsed("clientId == 'n10'"))).at(0);
  // Raising n10 from 10 to 40 moves it from last place to first, before it has been saved.
  n10->setValue("sortValue", 40);
  main_->deleteObject(n30);
  EXPECT_EQ(notesOf(*main_, "a"), (std::vector<std::string>{"n10", "new", "n20"}));
  EXPECT_EQ(notesOf(*main_, "a", 1), (std::vector<std::string>{"n10"}));
  // Counts go through the unsaved changes too: n10, the new note and n20 make 3, because n30 is
  // deleted and the other note is in account b.
  auto count = main_->countForFetchRequest(request("Note", parsed("accountId == 'a'")));
  ASSERT_TRUE(count);
  EXPECT_EQ(*count, 3u);
  // An update that moves an object out of the predicate takes it out of the results.
  n10->setValue("accountId", "b");
  EXPECT_EQ(notesOf(*main_, "a"), (std::vector<std::string>{"new", "n20"}));
}

// A limited fetch in a context with changes of its own merges them into the first rows of its
// source: the source's order (SQLite's ORDER BY) must be the context's own sort for every kind of
// value (absent first, numbers of mixed kinds, strings byte by byte, data, ties broken by key).
TEST_F(ObjectContextTest, LimitedFetchesWithUnsavedChangesAgreeWithTheUnlimitedOrder) {
  // A nullopt field is set as an absent value, which is stored as NULL in the column.
  struct Seed {
    const char* clientId;
    std::optional<std::string> title;
    std::optional<std::int64_t> sortValue;
    std::optional<double> score;
  };
  // Rows a and f tie on title, sortValue and score, so only the key separates them; other seeds
  // set 0.0 against -0.0, an empty title against an absent one, titles that differ only in case,
  // and a very large score.
  const Seed seeds[] = {
      {"a", "b", 3, 1.5},         {"b", std::nullopt, 3, std::nullopt}, {"c", "B", std::nullopt, 2.0},
      {"d", "\xc3\xa9", 1, -1.0}, {"e", "", 2, 2.0},                   {"f", "b", 3, 1.5},
      {"g", "ba", -5, 0.0},       {"h", std::nullopt, std::nullopt, 2.0}, {"i", "a", 3, 1e300},
      {"j", "b", 9, -0.0},
  };
  for (const Seed& seed : seeds) {
    // The sortValue of 0 is overwritten just below; addNote is reused only for clientId and
    // accountId.
    auto note = addNote(*main_, seed.clientId, "acc", 0);
    note->setValue("title", seed.title ? Value(*seed.title) : Value());
    note->setValue("sortValue", seed.sortValue ? Value(*seed.sortValue) : Value());
    note->setValue("score", seed.score ? Value(*seed.score) : Value());
  }
  // Saving first makes the seeds the stored source, so the child's fetches below must merge its
  // own changes into rows read from the file.
  ASSERT_TRUE(main_->save());

  // The empty order at the end checks the fetch with no sort descriptors as well.
  const std::vector<std::vector<SortDescriptor>> orders = {
      {{"title", true}}, {{"title", false}}, {{"sortValue", true}, {"title", false}}, {{"score", false}},
      {{"score", true}, {"sortValue", false}}, {}};
  onChild([&](ManagedObjectContext& child) {
    // Changes of the child's own: one row moves, one leaves, one is new.
    auto moved = fetchAll(child, request("Note", parsed("clientId == 'c'"))).at(0);
    moved->setValue("title", "aa");
    moved->setValue("sortValue", 4);
    child.deleteObject(fetchAll(child, request("Note", parsed("clientId == 'f'"))).at(0));
    auto added = addNote(child, "new", "acc", 3);
    added->setValue("title", "b");
    added->setValue("score", 1.5);
    for (const auto& order : orders) {
      auto fetch = request("Note", parsed("accountId == 'acc'"), order);
      // The unlimited fetch is the reference that every limited fetch below must match as a
      // prefix.
      const auto all = strings(fetchAll(child, fetch), "clientId");
      // Ten seeds, minus the deleted f, plus the new note, is again 10.
      ASSERT_EQ(all.size(), 10u);
      for (std::size_t limit : {1, 2, 4, 7, 12}) {
        fetch.fetchLimit = limit;
        // std::min clamps the prefix, so a limit of 12 expects all 10 rows rather than reading
        // past the end.
        const std::vector<std::string> expected(all.begin(), all.begin() + std::min(limit, all.size()));
        EXPECT_EQ(strings(fetchAll(child, fetch), "clientId"), expected) << "limit " << limit << ", order #"
                                                                         << (&order - orders.data());
      }
    }
  });
}

TEST_F(ObjectContextTest, ARowIsAlwaysTheSameObjectWithItsUnstoredMembers) {
  addNote(*main_, "n1", "a", 1);
  ASSERT_TRUE(main_->save());
  // The cast only works because the Note entity is built as a TestNote; scratch is a plain member
  // of that class, not a stored attribute.
  auto first = std::dynamic_pointer_cast<TestNote>(fetchAll(*main_, request("Note")).at(0));
  ASSERT_NE(first, nullptr);
  first->scratch = {"kept"};
  auto again = fetchAll(*main_, request("Note", parsed("clientId == 'n1'"))).at(0);
  // A second fetch with another predicate must return the same object, not a fresh copy of the
  // row.
  EXPECT_EQ(again.get(), first.get());
  EXPECT_EQ(main_->objectWithId(first->objectId()).get(), first.get());
  // The member set on the first object is still there, which holds only if the object itself is
  // reused.
  EXPECT_EQ(std::dynamic_pointer_cast<TestNote>(again)->scratch, std::vector<std::string>{"kept"});
  // Another context has its own object for the row.
  auto other = ManagedObjectContext::make(Type::MainQueue, coordinator_);
  EXPECT_NE(fetchAll(*other, request("Note")).at(0).get(), first.get());
}

TEST_F(ObjectContextTest, ChildSaveReachesTheParentOnlyAndTheParentSaveReachesTheFile) {
  // The stored title "before" lets the test tell whether the child's edit has reached the file
  // yet.
  addNote(*main_, "saved", "a", 1)->setValue("title", "before");
  ASSERT_TRUE(main_->save());

  ObjectId insertedId;
  onChild([&](ManagedObjectContext& child) {
    auto note = child.insertNewObject("Note");
    note->setValue("clientId", "fromChild");
    note->setValue("accountId", "a");
    note->setValue("title", "child title");
    auto saved = fetchAll(child, request("Note", parsed("clientId == 'saved'"))).at(0);
    saved->setValue("title", "after");
    // The id is copied while the insert still has a temporary id; the test expects this copy to be
    // permanent after the parent's save.
    insertedId = note->objectId();
    auto result = child.save();
    EXPECT_TRUE(result) << result.error().description();
  });

  // The child's save made main_ dirty instead of writing the file.
  EXPECT_TRUE(main_->hasChanges());
  // fromChild never got a sortValue; absent values sort lowest, so in this largest-first order it
  // comes after the saved note with 1.
  EXPECT_EQ(notesOf(*main_, "a"), (std::vector<std::string>{"saved", "fromChild"}));
  // The file still holds "before": the child's save went no further than main_.
  EXPECT_EQ(sqliteCli(path_, "SELECT title FROM Note ORDER BY _pk"), "before\n");

  ASSERT_TRUE(main_->save());
  EXPECT_FALSE(main_->hasChanges());
  EXPECT_EQ(sqliteCli(path_, "SELECT clientId || '=' || title FROM Note ORDER BY _pk"), "saved=after\nfromChild=child title\n");
  // The child's id now names the saved row, in any context.
  EXPECT_FALSE(insertedId.isTemporary());
  auto fresh = ManagedObjectContext::make(Type::MainQueue, coordinator_);
  // A context that never saw the insert resolves the id, so the id names the stored row and not an
  // object held in memory.
  auto found = fresh->existingObjectWithId(insertedId);
  ASSERT_TRUE(found);
  EXPECT_EQ((*found)->stringValue("title"), "child title");
}

TEST_F(ObjectContextTest, ChildFetchesSeeTheParentsUnsavedChanges) {
  addNote(*main_, "parentNew", "a", 5);
  onChild([&](ManagedObjectContext& child) {
    // The child sees the parent's unsaved insert.
    EXPECT_EQ(notesOf(child, "a"), std::vector<std::string>{"parentNew"});
    auto note = fetchAll(child, request("Note")).at(0);
    note->setValue("title", "edited in child");
    EXPECT_TRUE(child.save());
  });
  auto note = fetchAll(*main_, request("Note")).at(0);
  // After the child's save the note is still only inserted in the parent, because nothing has been
  // written to the file.
  EXPECT_TRUE(note->isInserted());
  EXPECT_EQ(note->stringValue("title"), "edited in child");
}

TEST_F(ObjectContextTest, ConflictingSaveFromASecondContextFailsAndLeavesTheFileUnchanged) {
  addNote(*main_, "x", "a", 1)->setValue("title", "original");
  ASSERT_TRUE(main_->save());
  auto second = ManagedObjectContext::make(Type::MainQueue, coordinator_);
  // Both contexts read the same row version before either one writes.
  auto mine = fetchAll(*main_, request("Note")).at(0);
  auto theirs = fetchAll(*second, request("Note")).at(0);

  mine->setValue("title", "first writer");
  ASSERT_TRUE(main_->save());
  // A full dump of the file, used to check that the failed save below writes nothing at all.
  const auto before = sqliteCli(path_, ".dump");

  theirs->setValue("title", "second writer");
  // The unrelated insert must fail along with the conflicting update, since a save is all or
  // nothing.
  addNote(*second, "alsoNew", "a", 2);
  auto result = second->save();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().is(kStoreErrorDomain, static_cast<std::int64_t>(StoreErrorCode::SaveConflict)));
  // ASSERT_NE below stops the test before a null pointer would be dereferenced.
  const auto* conflicting = infoValue<std::vector<ObjectId>>(result.error().userInfo(), kConflictingObjectsKey);
  ASSERT_NE(conflicting, nullptr);
  // Only the updated object is listed; the insert caused no conflict.
  EXPECT_EQ(*conflicting, std::vector<ObjectId>{theirs->objectId()});
  EXPECT_EQ(sqliteCli(path_, ".dump"), before);
  // The failed save keeps the context's changes so they can be retried.
  EXPECT_TRUE(second->hasChanges());

  // Having read the row again, keeping its own change, the second context saves.
  ASSERT_TRUE(second->refreshObject(theirs, true));
  EXPECT_EQ(theirs->stringValue("title"), "second writer");
  ASSERT_TRUE(second->save());
  // The second line is empty because alsoNew has no title and its NULL prints as an empty line.
  EXPECT_EQ(sqliteCli(path_, "SELECT title FROM Note ORDER BY _pk"), "second writer\n\n");
}

TEST_F(ObjectContextTest, DeletingARowAnotherContextChangedConflicts) {
  addNote(*main_, "x", "a", 1);
  ASSERT_TRUE(main_->save());
  auto second = ManagedObjectContext::make(Type::MainQueue, coordinator_);
  auto theirs = fetchAll(*second, request("Note")).at(0);
  fetchAll(*main_, request("Note")).at(0)->setValue("title", "changed");
  ASSERT_TRUE(main_->save());
  // A delete is checked against the row version too: the row changed after this context read it.
  second->deleteObject(theirs);
  auto result = second->save();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code(), static_cast<std::int64_t>(StoreErrorCode::SaveConflict));
  // The row is still there after the refused delete.
  EXPECT_EQ(sqliteCli(path_, "SELECT count(*) FROM Note"), "1\n");
}

// After a conflict the conflicting objects' changes can be dropped, whatever they were (an update,
// a delete, an update of a row that is gone), and the context's other changes then save.
TEST_F(ObjectContextTest, DroppingConflictingChangesLetsTheOtherChangesSave) {
  for (const char* n : {"updated", "deleted", "gone"}) addNote(*main_, n, "a", 1)->setValue("title", "saved");
  ASSERT_TRUE(main_->save());
  auto second = ManagedObjectContext::make(Type::MainQueue, coordinator_);
  // Finds a note by its clientId; each context gets its own object for the same row.
  const auto byId = [](ManagedObjectContext& context, const std::string& clientId) {
    return fetchAll(context, request("Note", parsed("clientId == %@", {clientId}))).at(0);
  };
  auto updated = byId(*second, "updated");
  auto deleted = byId(*second, "deleted");
  auto gone = byId(*second, "gone");
  // The main context writes underneath all three.
  byId(*main_, "updated")->setValue("title", "theirs");
  byId(*main_, "deleted")->setValue("title", "theirs");
  main_->deleteObject(byId(*main_, "gone"));
  ASSERT_TRUE(main_->save());

  // The three kinds of conflict: an update, a delete of a changed row, and an update of a deleted
  // row. The insert on its own would not conflict.
  updated->setValue("title", "mine");
  second->deleteObject(deleted);
  gone->setValue("title", "mine");
  addNote(*second, "new", "a", 2);
  auto result = second->save();
  ASSERT_FALSE(result);

  // Returns the ids of the objects whose changes were dropped. Their order is not fixed, so both
  // lists are sorted by description before they are compared.
  auto dropped = second->discardConflictingChanges(result.error());
  std::sort(dropped.begin(), dropped.end(), [](const ObjectId& a, const ObjectId& b) { return a.description() < b.description(); });
  std::vector<ObjectId> expected = {updated->objectId(), deleted->objectId(), gone->objectId()};
  std::sort(expected.begin(), expected.end(), [](const ObjectId& a, const ObjectId& b) { return a.description() < b.description(); });
  EXPECT_EQ(dropped, expected);
  // A dropped update leaves the object with the other writer's stored value.
  EXPECT_EQ(updated->stringValue("title"), "theirs");
  EXPECT_FALSE(updated->hasChanges());
  EXPECT_FALSE(deleted->isDeleted());
  EXPECT_EQ(deleted->stringValue("title"), "theirs");
  // The object whose row is gone leaves the context.
  EXPECT_EQ(gone->managedObjectContext(), nullptr);
  // Only the new note's insert is still pending.
  EXPECT_EQ(second->insertedObjects().size(), 1u);
  EXPECT_TRUE(second->updatedObjects().empty());
  EXPECT_TRUE(second->deletedObjects().empty());

  ASSERT_TRUE(second->save());
  // The conflicted rows keep the other writer's titles, new has no title and prints empty, and the
  // deleted row gone is missing.
  EXPECT_EQ(sqliteCli(path_, "SELECT clientId, title FROM Note ORDER BY clientId"), "deleted|theirs\nnew|\nupdated|theirs\n");
  // Deleting again after the drop is one delete, not two.
  second->deleteObject(deleted);
  ASSERT_TRUE(second->save());
  // The two rows left are new and updated.
  EXPECT_EQ(sqliteCli(path_, "SELECT count(*) FROM Note"), "2\n");
  // Any other error drops nothing.
  EXPECT_TRUE(second->discardConflictingChanges(storeError(StoreErrorCode::StoreFailed, "x")).empty());
}

// Chosen changes can be dropped whatever they are (an update, a delete, an insert), with no error:
// updated and deleted objects read the stored values again, an inserted one leaves the context, and
// the context's other changes stay for its next save.
TEST_F(ObjectContextTest, DroppingChosenChangesLeavesTheOthersToSave) {
  for (const char* n : {"updated", "deleted", "kept"}) addNote(*main_, n, "a", 1)->setValue("title", "saved");
  ASSERT_TRUE(main_->save());
  // Captures main_ by reference, so every lookup here goes through main_.
  const auto byId = [&](const std::string& clientId) {
    return fetchAll(*main_, request("Note", parsed("clientId == %@", {clientId}))).at(0);
  };
  auto updated = byId("updated");
  auto deleted = byId("deleted");
  auto kept = byId("kept");
  updated->setValue("title", "dropped");
  main_->deleteObject(deleted);
  auto inserted = addNote(*main_, "inserted", "a", 2);
  kept->setValue("title", "kept");
  // An id from another context, where nothing is changed, is passed in too; the expected result
  // shows it adds nothing to the list of dropped ids.
  auto unchanged = ManagedObjectContext::make(Type::MainQueue, coordinator_);

  auto dropped = main_->discardChanges({updated->objectId(), deleted->objectId(), inserted->objectId(),
                                        fetchAll(*unchanged, request("Note")).at(0)->objectId()});
  // The dropped ids come back in the order they were passed, which is why this list is compared
  // without sorting.
  EXPECT_EQ(dropped, (std::vector<ObjectId>{updated->objectId(), deleted->objectId(), inserted->objectId()}));
  EXPECT_EQ(updated->stringValue("title"), "saved");
  EXPECT_FALSE(deleted->isDeleted());
  EXPECT_EQ(inserted->managedObjectContext(), nullptr);
  // Only kept's update is left, so the save below writes just that one row.
  EXPECT_EQ(main_->updatedObjects(), std::vector<std::shared_ptr<ManagedObject>>{kept});
  EXPECT_TRUE(main_->insertedObjects().empty());
  EXPECT_TRUE(main_->deletedObjects().empty());
  ASSERT_TRUE(main_->save());
  EXPECT_EQ(sqliteCli(path_, "SELECT clientId, title FROM Note ORDER BY clientId"),
            "deleted|saved\nkept|kept\nupdated|saved\n");
}

TEST_F(ObjectContextTest, AChildSaveConflictsWithAParentThatChangedTheRowAndWritesNothingIntoIt) {
  addNote(*main_, "x", "a", 1)->setValue("title", "saved");
  ASSERT_TRUE(main_->save());
  auto child = ManagedObjectContext::makeChild(Type::PrivateQueue, main_);
  std::shared_ptr<ManagedObject> childNote;
  bool read = false;
  child->perform([&] {
    // The child takes its own object for the row before the parent edits it.
    childNote = fetchAll(*child, request("Note")).at(0);
    read = true;
  });
  ASSERT_TRUE(runMainLoopUntil([&] { return read; }));
  // The parent's edit is unsaved, so the child's save conflicts with a change that exists only in
  // the parent's memory.
  fetchAll(*main_, request("Note")).at(0)->setValue("title", "parent edit");

  std::optional<Expected<void>> result;
  child->perform([&] {
    childNote->setValue("title", "child edit");
    // An unrelated insert, which must be refused along with the conflicting update.
    child->insertNewObject("Note")->setValue("clientId", "childNew");
    result = child->save();
  });
  ASSERT_TRUE(runMainLoopUntil([&] { return result.has_value(); }));
  ASSERT_FALSE(*result);
  EXPECT_EQ(result->error().code(), static_cast<std::int64_t>(StoreErrorCode::SaveConflict));
  // The parent keeps its own edit, and the child's insert did not reach it either.
  EXPECT_EQ(fetchAll(*main_, request("Note")).at(0)->stringValue("title"), "parent edit");
  EXPECT_EQ(fetchAll(*main_, request("Note")).size(), 1u);
}

TEST_F(ObjectContextTest, ExistingObjectIsAnErrorWhenGoneWhileObjectWithIdGivesNothing) {
  auto note = addNote(*main_, "x", "a", 1);
  ASSERT_TRUE(main_->save());
  const auto id = note->objectId();
  auto other = ManagedObjectContext::make(Type::MainQueue, coordinator_);
  // other now has an object registered for the row.
  auto found = other->existingObjectWithId(id);
  ASSERT_TRUE(found);

  main_->deleteObject(note);
  // A delete in this context counts as gone even before it is saved.
  EXPECT_FALSE(main_->existingObjectWithId(id));  // deleted in this context
  ASSERT_TRUE(main_->save());
  // Registered in `other`, but its row is gone.
  auto gone = other->existingObjectWithId(id);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().code(), static_cast<std::int64_t>(StoreErrorCode::ObjectNotFound));
  auto fresh = ManagedObjectContext::make(Type::MainQueue, coordinator_);
  // objectWithId gives null for a row that is gone, where existingObjectWithId gives an error.
  EXPECT_EQ(fresh->objectWithId(id), nullptr);
  // Refreshing the gone object fails as well.
  EXPECT_FALSE(other->refreshObject(*found, true));
}

TEST_F(ObjectContextTest, RefreshMergesUnsavedChangesOverTheNewRow) {
  auto note = addNote(*main_, "x", "a", 1);
  note->setValue("title", "t0");
  note->setValue("text", "body0");
  ASSERT_TRUE(main_->save());
  note->setValue("title", "my title");

  auto other = ManagedObjectContext::make(Type::MainQueue, coordinator_);
  // Another context changes a different attribute than the one main_ has unsaved.
  fetchAll(*other, request("Note")).at(0)->setValue("text", "their body");
  ASSERT_TRUE(other->save());

  // Merging keeps main_'s unsaved title over the freshly read row, which brings in the other
  // context's text.
  ASSERT_TRUE(main_->refreshObject(note, true));
  EXPECT_EQ(note->stringValue("title"), "my title");
  EXPECT_EQ(note->stringValue("text"), "their body");
  // The merged object still counts as updated, so the save writes the title.
  EXPECT_TRUE(note->isUpdated());
  ASSERT_TRUE(main_->save());
  EXPECT_EQ(sqliteCli(path_, "SELECT title || '/' || text FROM Note"), "my title/their body\n");

  // Without merging, changes are dropped.
  note->setValue("title", "dropped");
  // Refreshing without merging brings back the stored "my title" and drops the edit.
  ASSERT_TRUE(main_->refreshObject(note, false));
  EXPECT_EQ(note->stringValue("title"), "my title");
  EXPECT_FALSE(main_->hasChanges());
}

TEST_F(ObjectContextTest, DeleteRulesCascadeNullifyAndDeny) {
  auto note = addNote(*main_, "x", "a", 1);
  auto link = main_->insertNewObject("NodeLabel");
  // The inverse of this link is Note's nodeLabels, whose delete rule is cascade.
  link->setToOne("node", note);
  auto account = main_->insertNewObject("Account");
  auto label = main_->insertNewObject("Label");
  account->addToMany("labels", label);
  auto folder = main_->insertNewObject("Folder");
  auto item = main_->insertNewObject("Item");
  // Deleting a folder while it still has this item is the denied case at the end of the test.
  item->setToOne("folder", folder);
  ASSERT_TRUE(main_->save());
  // After the save the inverse sides are filled in from the links that were set.
  EXPECT_EQ(note->toMany("nodeLabels").size(), 1u);
  EXPECT_EQ(label->toOne("account"), account);

  main_->deleteObject(note);
  // The cascade happens at deleteObject, before any save.
  EXPECT_TRUE(link->isDeleted());  // cascade
  main_->deleteObject(account);
  // Nullify clears the label's account but keeps the label.
  EXPECT_TRUE(label->value("account").isAbsent());  // nullify
  EXPECT_FALSE(label->isDeleted());
  ASSERT_TRUE(main_->save());
  // Three counts joined as text: 0 notes, 0 links, and 1 label with no account give "001".
  EXPECT_EQ(sqliteCli(path_, "SELECT (SELECT count(*) FROM Note) || (SELECT count(*) FROM NodeLabel) || "
                             "(SELECT count(*) FROM Label WHERE account IS NULL)"),
            "001\n");

  const auto before = sqliteCli(path_, ".dump");
  main_->deleteObject(folder);
  auto denied = main_->save();
  ASSERT_FALSE(denied);
  // A deny rule refuses the whole save, and the dump below shows that nothing was written.
  EXPECT_EQ(denied.error().code(), static_cast<std::int64_t>(StoreErrorCode::ValidationFailed));
  EXPECT_EQ(sqliteCli(path_, ".dump"), before);
}

TEST_F(ObjectContextTest, ToManyRelationshipsSeeUnsavedLinks) {
  auto note = addNote(*main_, "x", "a", 1);
  ASSERT_TRUE(main_->save());
  auto link = main_->insertNewObject("NodeLabel");
  // Adding to the to-many side sets the inverse to-one on the link straight away.
  note->addToMany("nodeLabels", link);
  EXPECT_EQ(link->toOne("node"), note);
  EXPECT_EQ(note->toMany("nodeLabels"), std::vector<std::shared_ptr<ManagedObject>>{link});
  note->removeFromMany("nodeLabels", link);
  EXPECT_TRUE(note->toMany("nodeLabels").empty());
}

// An object inserted in a context is linked only from that context's changes; one a child sees
// unsaved in its parent keeps the parent's links.
TEST_F(ObjectContextTest, ToManyRelationshipsOfInsertedObjectsComeFromTheirOwnContext) {
  auto note = addNote(*main_, "new", "a", 1);
  auto link = main_->insertNewObject("NodeLabel");
  note->addToMany("nodeLabels", link);
  EXPECT_EQ(note->toMany("nodeLabels"), std::vector<std::shared_ptr<ManagedObject>>{link});
  // A new note with no links of its own has an empty to-many, even while another insert has links.
  EXPECT_TRUE(addNote(*main_, "bare", "a", 2)->toMany("nodeLabels").empty());
  onChild([&](ManagedObjectContext& child) {
    auto seen = fetchAll(child, request("Note", parsed("clientId == 'new'"))).at(0);
    EXPECT_EQ(seen->toMany("nodeLabels").size(), 1u) << "the parent's unsaved link";
    auto added = addNote(child, "childNew", "a", 3);
    added->addToMany("nodeLabels", child.insertNewObject("NodeLabel"));
    // A note inserted in the child gets its link from the child's own changes.
    EXPECT_EQ(added->toMany("nodeLabels").size(), 1u);
    EXPECT_TRUE(child.save());
  });
  ASSERT_TRUE(main_->save());
  auto saved = fetchAll(*main_, request("Note", parsed("clientId == 'childNew'"))).at(0);
  // After both saves the link is read back from the stored rows.
  EXPECT_EQ(saved->toMany("nodeLabels").size(), 1u) << "after the saves, read from the store";
}

TEST_F(ObjectContextTest, ObjectsOfNoContextAreNeverSaved) {
  // The model builds an object that belongs to no context; such an object is never inserted or
  // saved.
  auto loose = coordinator_->model()->makeObject("Label");
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->managedObjectContext(), nullptr);
  loose->setValue("name", "temporary");
  EXPECT_EQ(loose->stringValue("name"), "temporary");
  EXPECT_FALSE(loose->isInserted());
  main_->insertNewObject("Label")->setValue("name", "kept");
  ASSERT_TRUE(main_->save());
  EXPECT_EQ(sqliteCli(path_, "SELECT name FROM Label"), "kept\n");
  // An unknown entity name gives null rather than an object.
  EXPECT_EQ(coordinator_->model()->makeObject("NoSuchEntity"), nullptr);
}

TEST_F(ObjectContextTest, ASaveReferringToAnUnsavableObjectWritesNothing) {
  auto loose = coordinator_->model()->makeObject("Account");
  auto label = main_->insertNewObject("Label");
  label->setValue("name", "orphan");
  // The label points at an object with no context, so the whole save fails, including the other
  // valid label.
  label->setValue("account", loose->objectId());
  main_->insertNewObject("Label")->setValue("name", "innocent");
  auto result = main_->save();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code(), static_cast<std::int64_t>(StoreErrorCode::ValidationFailed));
  EXPECT_EQ(sqliteCli(path_, "SELECT count(*) FROM Label"), "0\n");
  // The failed save keeps both inserts pending.
  EXPECT_TRUE(main_->hasChanges());
}

TEST_F(ObjectContextTest, ASaveOfObjectsOfSeveralEntitiesInTurnsWritesEachRowsOwnValues) {
  // Rows of one entity share one statement in a save: a value a row leaves absent must not keep
  // the value of the row before it.
  auto account = main_->insertNewObject("Account");
  account->setValue("accountId", "a1");
  for (int i = 0; i < 6; ++i) {
    auto note = addNote(*main_, "n" + std::to_string(i), "a1", i);
    if (i % 2 == 0) note->setValue("title", "title " + std::to_string(i));
    if (i == 4) note->setValue("payload", Bytes{1, 2, 3});
    auto label = main_->insertNewObject("Label");
    if (i % 3 == 0) label->setValue("name", "label " + std::to_string(i));
    label->setValue("account", account->objectId());
  }
  ASSERT_TRUE(main_->save());
  EXPECT_EQ(sqliteCli(path_, "SELECT clientId, sortValue, coalesce(title, '-'), quote(payload) FROM Note "
                             "ORDER BY sortValue"),
            "n0|0|title 0|NULL\nn1|1|-|NULL\nn2|2|title 2|NULL\nn3|3|-|NULL\nn4|4|title 4|X'010203'\nn5|5|-|NULL\n");
  EXPECT_EQ(sqliteCli(path_, "SELECT coalesce(name, '-'), account IS NOT NULL FROM Label ORDER BY _pk"),
            "label 0|1\n-|1\n-|1\nlabel 3|1\n-|1\n-|1\n");
}

TEST_F(ObjectContextTest, DictionaryResultsWithDistinctValues) {
  // Two labels share "b@x", and "A@x" differs from "a@x" only in case.
  for (const char* name : {"b@x", "a@x", "b@x", "A@x"}) main_->insertNewObject("Label")->setValue("name", name);
  main_->insertNewObject("Label");  // no name
  ASSERT_TRUE(main_->save());
  main_->insertNewObject("Label")->setValue("name", "c@x");  // unsaved rows count too

  auto fetch = request("Label", std::nullopt, {{"name", true}});
  fetch.propertiesToFetch = {"name"};
  fetch.returnsDistinctResults = true;
  // Each row is a map from property name to value; the unsaved c@x row is included.
  auto rows = main_->executeDictionaryFetchRequest(fetch);
  ASSERT_TRUE(rows);
  std::vector<std::string> names;
  for (const auto& row : *rows) names.push_back(row.count("name") ? *row.at("name").string() : "<none>");
  // Absent sorts first and uppercase before lowercase; the duplicate b@x appears once.
  EXPECT_EQ(names, (std::vector<std::string>{"<none>", "A@x", "a@x", "b@x", "c@x"}));

  fetch.returnsDistinctResults = false;
  // Without distinct, five saved rows and one unsaved give 6.
  EXPECT_EQ(main_->executeDictionaryFetchRequest(fetch)->size(), 6u);
  fetch.propertiesToFetch = {"nope"};
  // An unknown property to fetch is an error, not an empty result.
  EXPECT_FALSE(main_->executeDictionaryFetchRequest(fetch));
}

TEST_F(ObjectContextTest, BadRequestsAreErrors) {
  // An unknown entity is refused, and so is a sort on a to-many relationship on the next line.
  EXPECT_FALSE(main_->executeFetchRequest(request("Nothing")));
  EXPECT_FALSE(main_->executeFetchRequest(request("Note", std::nullopt, {{"nodeLabels", true}})));
  for (const char* format : {"title == 5", "nope == 1", "sortValue contains 'x'", "title ==[c] 5", "clientId IN 'x'",
                             "nodeLabels == nil", "SUBQUERY(title, $x, TRUEPREDICATE).@count > 0",
                             "SUBQUERY(nodeLabels, $x, $y.labelId == 'a').@count > 0", "title < nodeLabels",
                             "timeTrashed > 5", "SUBQUERY(nodeLabels, $x, TRUEPREDICATE).@count > 'a'"}) {
    // Each format parses, but the fetch must refuse it because it does not fit the Note entity.
    auto result = main_->executeFetchRequest(request("Note", parsed(format)));
    ASSERT_FALSE(result) << format;
    EXPECT_EQ(result.error().code(), static_cast<std::int64_t>(StoreErrorCode::InvalidPredicate)) << format;
  }
}

TEST_F(ObjectContextTest, PredicatesTooDeepForSqliteAreFetchErrors) {
  std::string format = "title == 'x'";
  // Nests 40 levels deep: each pass wraps the previous format as NOT (sortValue == i OR previous).
  for (int i = 0; i < 40; ++i) format = "NOT (sortValue == " + std::to_string(i) + " OR " + format + ")";
  auto predicate = parsed(format);
  auto result = main_->executeFetchRequest(request("Note", predicate));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code(), static_cast<std::int64_t>(StoreErrorCode::InvalidPredicate));
  // Unsaved objects go through the same fetch, so the answer stays an error rather than a guess.
  addNote(*main_, "n", "a", 1);
  EXPECT_FALSE(main_->executeFetchRequest(request("Note", predicate)));
}

TEST_F(ObjectContextTest, PrivateContextsRunTheirBlocksOnTheirQueue) {
  auto privateContext = ManagedObjectContext::make(Type::PrivateQueue, coordinator_);
  bool onQueue = false;
  privateContext->performAndWait([&] {
    // Records whether the block is running on the private context's own queue.
    onQueue = privateContext->queue()->isCurrent();
    addNote(*privateContext, "p", "a", 1);
    EXPECT_TRUE(privateContext->save());
  });
  EXPECT_TRUE(onQueue);
  // The private context saved straight to the store, so main_'s fetch reads the row from the file.
  EXPECT_EQ(notesOf(*main_, "a"), std::vector<std::string>{"p"});
}

}  // namespace
}  // namespace platform::store_test
