/*
 * Tests NTRTopLevelNode in a fresh store per test. They cover how it orders and adopts list items
 * and blobs, and how trash, delete, dirty and weft-sync changes reach its children. They also
 * cover how it reads list settings, merge conflicts, sharees and recent shared edits, and when a
 * note counts as empty. SetUp inserts one note with client, server and account ids and
 * needsWeftSync set. The item and blob helpers only insert, while the sharee and nodeLabel helpers
 * also attach their object to that note.
 */
#include "Source/Model/NTRTopLevelNode.h"

#include <gtest/gtest.h>

#include "Source/Model/NTRModelConstants.h"
#include "Source/Model/NTRNodeLabel.h"
#include "Source/Model/NTRSharee.h"
#include "Source/Model/tests/NTRTestSupport.h"
#include "Source/Util/NTRDate.h"

namespace {

using platform::Date;

class NTRTopLevelNodeTest : public ntr_test::NTRStoreTest {
 protected:
  void SetUp() override {
    store_ = makeStore();
    context_ = store_->parentContext();
    note_ = context_->insertNewObject<NTRTopLevelNode>("TopLevelNode");
    note_->setClientId("c1");
    note_->setServerId("s1");
    note_->setAccountId("u1");
    note_->setNeedsWeftSync(true);
  }
  std::shared_ptr<NTRListItem> item(std::optional<std::int64_t> sortValue, std::optional<std::string> text = {}) {
    auto out = context_->insertNewObject<NTRListItem>("ListItem");
    out->setSortValue(sortValue);
    out->setText(std::move(text));
    return out;
  }
  std::shared_ptr<NTRBlob> blob(std::optional<double> created, std::optional<std::int64_t> sortValue) {
    auto out = context_->insertNewObject<NTRBlob>("Blob");
    if (created) out->setTimeCreated(Date::fromSecondsSince1970(*created));
    out->setSortValue(sortValue);
    return out;
  }
  std::shared_ptr<NTRSharee> sharee(std::optional<std::string> role, std::optional<std::string> request = {},
                                    std::optional<std::string> email = {}) {
    auto out = context_->insertNewObject<NTRSharee>("Sharee");
    out->setRole(std::move(role));
    out->setRequestType(std::move(request));
    out->setEmail(std::move(email));
    out->setNode(note_);
    return out;
  }
  std::shared_ptr<NTRNodeLabel> nodeLabel(std::string labelId) {
    auto out = context_->insertNewObject<NTRNodeLabel>("NodeLabel");
    out->setLabelId(std::move(labelId));
    out->setNode(note_);
    return out;
  }
  // Collects the sort values in array order, so that a whole order can be compared in one
  // expectation.
  static std::vector<std::optional<std::int64_t>> sortValues(const std::vector<std::shared_ptr<NTRListItem>>& items) {
    std::vector<std::optional<std::int64_t>> out;
    for (const auto& i : items) out.push_back(i->sortValue());
    return out;
  }

  std::shared_ptr<NTRStoreManager> store_;
  std::shared_ptr<platform::ManagedObjectContext> context_;
  std::shared_ptr<NTRTopLevelNode> note_;
};

TEST_F(NTRTopLevelNodeTest, ListItemsGoInOrderOfSortValueAndTakeTheNodesIds) {
  auto unsorted = item(std::nullopt);
  // Larger sort values come first, two equal values are both kept, and an absent value goes last.
  for (auto& i : {item(5), unsorted, item(9), item(7), item(7)}) note_->addListItem(i);
  EXPECT_EQ(sortValues(note_->listItems()),
            (std::vector<std::optional<std::int64_t>>{9, 7, 7, 5, std::nullopt}));
  EXPECT_EQ(note_->listItems().back(), unsorted);
  // Each adopted item copies the note's client id as parentId, along with its server id, account
  // id and needsWeftSync. Adding marks neither the items nor the note dirty.
  for (const auto& i : note_->listItems()) {
    EXPECT_EQ(i->parentId(), "c1");
    EXPECT_EQ(i->parentServerId(), "s1");
    EXPECT_EQ(i->accountId(), "u1");
    EXPECT_EQ(i->needsWeftSync(), true);
    EXPECT_FALSE(i->isDirty());
  }
  EXPECT_FALSE(note_->isDirty());
}

TEST_F(NTRTopLevelNodeTest, BlobsGoNewestFirstThenByLargerSortValue) {
  auto older = blob(100, 50), newer = blob(101, 1);
  auto sameTimeLow = blob(200, 1), sameTimeHigh = blob(200, 9), noValue = blob(200, std::nullopt);
  for (auto& b : {older, sameTimeLow, noValue, newer, sameTimeHigh}) note_->addBlob(b);
  // The newest timeCreated comes first. At one time the larger sort value comes first, and an
  // absent value follows both set ones.
  EXPECT_EQ(note_->blobs(), (std::vector<std::shared_ptr<NTRBlob>>{sameTimeHigh, sameTimeLow, noValue, newer, older}));
  EXPECT_EQ(older->parentId(), "c1");
  EXPECT_EQ(older->parentServerId(), "s1");
  EXPECT_EQ(older->accountId(), "u1");
  // Blobs take the note's ids but not needsWeftSync, which stays absent.
  EXPECT_FALSE(older->needsWeftSync());

  // The comparator returns a signed int, negative when the first blob goes earlier. Two blobs with
  // no time and equal values compare 0, and an absent value sorts after 3.
  const auto comparator = NTRTopLevelNode::blobsComparator();
  EXPECT_TRUE(comparator(newer, older) < 0);
  EXPECT_TRUE(comparator(older, newer) > 0);
  EXPECT_TRUE(comparator(blob(std::nullopt, 3), blob(std::nullopt, 3)) == 0);
  EXPECT_TRUE(comparator(blob(std::nullopt, std::nullopt), blob(std::nullopt, 3)) > 0);

  // deleteBlob only drops the blob from the array; the object itself is not deleted from the
  // context.
  note_->deleteBlob(sameTimeLow);
  EXPECT_EQ(note_->blobs().size(), 4u);
  EXPECT_FALSE(sameTimeLow->isDeleted());
}

TEST_F(NTRTopLevelNodeTest, UpdatingTheArraysReplacesCopies) {
  note_->addListItem(item(1));
  // listItems() hands out a copy, so `before` keeps its one item after the array is cleared;
  // likewise updateBlobs keeps its own copy of the vector passed in.
  const auto before = note_->listItems();
  note_->updateListItems(std::nullopt);
  EXPECT_TRUE(note_->listItems().empty());
  EXPECT_EQ(before.size(), 1u);
  std::vector<std::shared_ptr<NTRBlob>> blobs{blob(1, 1)};
  note_->updateBlobs(blobs);
  blobs.clear();
  EXPECT_EQ(note_->blobs().size(), 1u);
  note_->updateBlobs(std::nullopt);
  EXPECT_TRUE(note_->blobs().empty());
}

TEST_F(NTRTopLevelNodeTest, TrashAndRestoreReachThePopulatedChildren) {
  auto clock = fixClock(5000);
  auto first = item(2), second = item(1);
  auto picture = blob(1, 1);
  note_->addListItem(first);
  note_->addListItem(second);
  note_->addBlob(picture);
  note_->setLocalClientVersion(3);
  first->setLocalClientVersion(1);

  // Trashing stamps the clock reading on the note and on every list item and blob added to it.
  note_->setNodeTrashed(true);
  for (const auto& node : std::vector<std::shared_ptr<NTRNode>>{note_, first, second, picture})
    EXPECT_EQ(node->timeTrashed(), Date::fromSecondsSince1970(5000));
  EXPECT_TRUE(note_->isNodeTrashed());
  clock->advance(10);
  note_->setNodeTrashed(false);
  for (const auto& node : std::vector<std::shared_ptr<NTRNode>>{note_, first, second, picture}) {
    EXPECT_EQ(node->timeTrashed(), NTRDate::emptyDate());
    EXPECT_FALSE(node->isNodeTrashed());
  }
  // Version 3 rose by one per setNodeTrashed call, to 5, and timeUpdated took the restore time,
  // 5010. The children are not dirtied, so first stays at version 1.
  EXPECT_EQ(note_->localClientVersion(), 5);
  EXPECT_EQ(note_->timeUpdated(), Date::fromSecondsSince1970(5010));
  EXPECT_FALSE(note_->timeUserEdited());
  EXPECT_EQ(first->localClientVersion(), 1);
  EXPECT_FALSE(second->isDirty());
  EXPECT_FALSE(picture->isDirty());

  // Deleting reaches the children too.
  note_->setNodeDeleted(true);
  EXPECT_TRUE(picture->isNodeDeleted());
  EXPECT_TRUE(first->isNodeDeleted());
}

TEST_F(NTRTopLevelNodeTest, DeletingAllItemsMarksThemAndEmptiesTheArray) {
  fixClock(700);
  auto a = item(2), b = item(1);
  note_->addListItem(a);
  note_->addListItem(b);
  // Each item gets the clock time as both timeDeleted and timeUpdated and is marked dirty, while
  // the note is not.
  note_->deleteAllItems();
  EXPECT_TRUE(note_->listItems().empty());
  for (const auto& i : {a, b}) {
    EXPECT_EQ(i->timeDeleted(), Date::fromSecondsSince1970(700));
    EXPECT_EQ(i->isDirty(), true);
    EXPECT_EQ(i->timeUpdated(), Date::fromSecondsSince1970(700));
  }
  EXPECT_FALSE(note_->isDirty());
}

TEST_F(NTRTopLevelNodeTest, MarkDirtyWithTheUserEditTime) {
  fixClock(800);
  // The second argument stamps timeUserEdited and the first stamps timeUpdated; each call raises
  // the version by one.
  note_->markDirty(false, true);
  EXPECT_EQ(note_->timeUserEdited(), Date::fromSecondsSince1970(800));
  EXPECT_FALSE(note_->timeUpdated());
  EXPECT_EQ(note_->localClientVersion(), 1);
  note_->markDirty(true, false);
  EXPECT_EQ(note_->timeUpdated(), Date::fromSecondsSince1970(800));
  EXPECT_EQ(note_->localClientVersion(), 2);
}

TEST_F(NTRTopLevelNodeTest, WeftSyncReachesListItemsButNotBlobs) {
  auto i = item(1);
  auto b = blob(1, 1);
  note_->addListItem(i);
  note_->addBlob(b);
  // The flag propagates to list items only; the blob's flag was never set and stays absent.
  note_->setNeedsWeftSyncForNodeAndChildren(false);
  EXPECT_EQ(note_->needsWeftSync(), false);
  EXPECT_EQ(i->needsWeftSync(), false);
  EXPECT_FALSE(b->needsWeftSync());
}

TEST_F(NTRTopLevelNodeTest, ListSettingsSwitches) {
  EXPECT_TRUE(note_->isListGraveyardOn());  // absent counts as on
  EXPECT_FALSE(note_->shouldAddListItemsToTop());
  // The graveyard switch writes the policy as "GRAVEYARD" or "DEFAULT", and the placement switch
  // writes "TOP" or "BOTTOM".
  note_->setIsListGraveyardOn(false);
  EXPECT_EQ(note_->listSettingsCheckedItemsPolicy(), "DEFAULT");
  EXPECT_FALSE(note_->isListGraveyardOn());
  note_->setIsListGraveyardOn(true);
  EXPECT_EQ(note_->listSettingsCheckedItemsPolicy(), "GRAVEYARD");
  note_->setShouldAddListItemsToTop(true);
  EXPECT_EQ(note_->listSettingsNewItemPlacement(), "TOP");
  EXPECT_TRUE(note_->shouldAddListItemsToTop());
  note_->setShouldAddListItemsToTop(false);
  EXPECT_EQ(note_->listSettingsNewItemPlacement(), "BOTTOM");
}

TEST_F(NTRTopLevelNodeTest, MergeConflictsOfTheNodeAndItsItems) {
  EXPECT_FALSE(note_->hasMergeConflict());
  EXPECT_FALSE(note_->globalMergeConflictTimeUpdated());
  auto a = item(2), b = item(1);
  note_->addListItem(a);
  note_->addListItem(b);
  // The note has its own time of 10 but no token; the token on item b is what makes a conflict.
  note_->setMergeConflictTimeUpdated(Date::fromSecondsSince1970(10));
  b->setMergeConflictToken("t");
  b->setMergeConflictTimeUpdated(Date::fromSecondsSince1970(30));
  a->setMergeConflictTimeUpdated(Date::fromSecondsSince1970(20));
  EXPECT_TRUE(note_->hasMergeConflict());
  // The global time is the latest one found, 30 from item b.
  EXPECT_EQ(note_->globalMergeConflictTimeUpdated(), Date::fromSecondsSince1970(30));
}

TEST_F(NTRTopLevelNodeTest, ShareesThatCount) {
  // The owner sharee stays through every case below and counts for neither query.
  sharee(kShareeRoleOwner);
  EXPECT_FALSE(note_->hasSharees(false));
  EXPECT_FALSE(note_->hasSharees(true));

  struct Case {
    std::optional<std::string> role;
    std::optional<std::string> request;
    bool counts;        // hasSharees(false)
    bool countsActive;  // hasSharees(true)
  };
  // Writers and sharees with no role count. The active count drops those with a pending write
  // request, "WR" or "WR_P", while removal requests still count.
  const Case cases[] = {
      {"W", std::nullopt, true, true}, {"W", "", true, true},     {"W", "RM", true, true},
      {"W", "RM_P", true, true},       {"W", "WR", true, false},  {"W", "WR_P", true, false},
      {std::nullopt, std::nullopt, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.value_or("<absent>"));
    auto added = sharee(c.role, c.request);
    EXPECT_EQ(note_->hasSharees(false), c.counts);
    EXPECT_EQ(note_->hasSharees(true), c.countsActive);
    // Deleting the added sharee leaves just one non-owner for each case.
    context_->deleteObject(added);
  }
}

TEST_F(NTRTopLevelNodeTest, NewlySharedForASharee) {
  auto writer = sharee(kShareeRoleWriter, std::nullopt, "bo@example.com");
  // With no share state, a writer with an email is newly shared. "NONE" and "NEW" keep it so,
  // while "ACCEPTED" and "IGNORED" end it.
  EXPECT_TRUE(note_->isNewlySharedForSharee(writer));
  for (const char* state : {"NONE", "NEW"}) {
    note_->setShareState(state);
    EXPECT_TRUE(note_->isNewlySharedForSharee(writer));
  }
  for (const char* state : {"ACCEPTED", "IGNORED"}) {
    note_->setShareState(state);
    EXPECT_FALSE(note_->isNewlySharedForSharee(writer));
  }
  note_->setShareState(std::nullopt);
  // An owner, an empty email and nullptr each give false.
  EXPECT_FALSE(note_->isNewlySharedForSharee(sharee(kShareeRoleOwner, std::nullopt, "o@example.com")));
  EXPECT_FALSE(note_->isNewlySharedForSharee(sharee(kShareeRoleWriter, std::nullopt, "")));
  EXPECT_FALSE(note_->isNewlySharedForSharee(nullptr));
  // Lookup by account name ignores case, and an unknown name yields nullptr.
  EXPECT_EQ(note_->shareeForAccountName("BO@Example.COM"), writer);
  EXPECT_EQ(note_->shareeForAccountName("nobody@example.com"), nullptr);
}

TEST_F(NTRTopLevelNodeTest, RecentlyModifiedByAnotherUser) {
  auto clock = fixClock(10000);
  note_->setLastModifierEmail("Bo@Example.com");
  note_->setTimeUserEdited(Date::fromSecondsSince1970(9000));
  note_->setTimeRecentSharedChangesSeen(Date::fromSecondsSince1970(9099));
  // The last modifier is matched to the account without regard to case, so Bo's own edit does not
  // count.
  EXPECT_FALSE(note_->wasRecentlyModifiedByAnotherUser("bo@example.com"));  // the user's own edit
  EXPECT_FALSE(note_->wasRecentlyModifiedByAnotherUser("ada@example.com"));  // seen after the edit
  note_->setTimeRecentSharedChangesSeen(Date::fromSecondsSince1970(8000));
  EXPECT_TRUE(note_->wasRecentlyModifiedByAnotherUser("ada@example.com"));
  note_->setTimeRecentSharedChangesSeen(Date::fromSecondsSince1970(8999));
  // With the edit at 9000 and the changes seen at 8999, the answer is false at 9899 and turns true
  // at 9900.
  clock->set(Date::fromSecondsSince1970(8999 + 900));
  EXPECT_FALSE(note_->wasRecentlyModifiedByAnotherUser("ada@example.com"));  // not more than 900 s
  clock->advance(1);
  EXPECT_TRUE(note_->wasRecentlyModifiedByAnotherUser("ada@example.com"));
  // Without an edit time, or without a last modifier, the answer is false.
  note_->setTimeUserEdited(std::nullopt);
  EXPECT_FALSE(note_->wasRecentlyModifiedByAnotherUser("ada@example.com"));
  note_->setTimeUserEdited(Date::fromSecondsSince1970(9000));
  note_->setLastModifierEmail(std::nullopt);
  EXPECT_FALSE(note_->wasRecentlyModifiedByAnotherUser("ada@example.com"));
}

TEST_F(NTRTopLevelNodeTest, EmptyNotes) {
  // With no title, a DEFAULT colour and one item of empty text, the note still counts as empty.
  EXPECT_TRUE(note_->isEmpty(""));
  note_->setColor("DEFAULT");
  EXPECT_TRUE(note_->isEmpty(""));
  note_->addListItem(item(1, ""));
  EXPECT_TRUE(note_->isEmpty(""));

  // A note that carries just the label it was made under still counts as empty.
  nodeLabel("L");
  EXPECT_TRUE(note_->isEmpty("L"));
  EXPECT_FALSE(note_->isEmpty("M"));
  EXPECT_FALSE(note_->isEmpty(""));

  struct Change {
    const char* what;
    std::function<void()> apply;
    std::function<void()> undo;
  };
  std::shared_ptr<NTRSharee> owner;
  // Each change alone makes a note with label L non-empty, and its undo returns the note to empty
  // before the next change. The second label comes last and is left in place.
  const Change changes[] = {
      {"title", [&] { note_->setTitle("T"); }, [&] { note_->setTitle(""); }},
      {"colour", [&] { note_->setColor(kTopLevelNodeColorRed); }, [&] { note_->setColor(std::nullopt); }},
      {"reminder", [&] { note_->setReminder(std::make_shared<WPTTask>()); }, [&] { note_->setReminder(nullptr); }},
      {"owner", [&] { owner = sharee(kShareeRoleOwner); }, [&] { context_->deleteObject(owner); }},
      {"text", [&] { note_->updateListItems(std::vector{item(1, "x")}); }, [&] { note_->updateListItems(std::vector{item(1)}); }},
      {"blob", [&] { note_->addBlob(blob(1, 1)); }, [&] { note_->updateBlobs(std::nullopt); }},
      {"second label", [&] { nodeLabel("L2"); }, [] {}},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    change.apply();
    EXPECT_FALSE(note_->isEmpty("L"));
    change.undo();
  }

  // For a list, items count even when their text is absent; the same items in a note do not.
  auto list = context_->insertNewObject<NTRTopLevelNode>("TopLevelNode");
  list->setType(kNodeTypeList);
  list->updateListItems(std::vector{item(2), item(1)});
  EXPECT_FALSE(list->isEmpty(""));
  list->setType(kNodeTypeNote);
  EXPECT_TRUE(list->isEmpty(""));
}

}  // namespace
