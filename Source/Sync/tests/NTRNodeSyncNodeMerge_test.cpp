// The merge of the answer's nodes: the conflict rule, clean marking, deletion, creation, the change
// report, the order of newly shared notes, and how a server node's fields are written.
#include <filesystem>
#include <fstream>

#include "Source/Model/NTRNodeLabel.h"
#include "Source/Model/NTRSharee.h"
#include "Source/Store/NTRLabelStore.h"
#include "Source/Store/NTRShareeStore.h"
#include "Source/Sync/tests/NTRSyncTestSupport.h"
#include "Source/Util/NTRDate.h"
#include "platform/base/json_reader.h"

namespace {

using ntr_sync_test::kAccountId;

// Turns test JSON into a server node. A text that is not a JSON object fails the test here.
std::shared_ptr<JRCRNotes_Node> wire(const std::string& json) {
  auto parsed = platform::json::parse(json);
  EXPECT_TRUE(parsed && parsed->object()) << json;
  return JRCRNotes_Node::objectWithJSON(parsed->object());
}

// Short form for a date given in seconds since 1970.
platform::Date at(double seconds) { return platform::Date::fromSecondsSince1970(seconds); }

class NTRNodeSyncNodeMergeTest : public ntr_sync_test::NTRSyncTest {
 protected:
  void SetUp() override {
    makeAccount();
    save();
  }
  // Merges the server nodes into the main context's stores.
  bool merge(const std::vector<std::shared_ptr<JRCRNotes_Node>>& nodes, const NTRNodeClientVersions& versions = {}) {
    // The report is cleared first, so each merge's report holds only its own nodes. The tests
    // check the result of updateNodesFromServerNodes: false for a merge that only creates nodes,
    // true when newly shared notes were given a new order.
    report_ = {};
    return manager_->updateNodesFromServerNodes(nodes, kAccountId, *store_->nodeStore(), *store_->blobStore(),
                                                *store_->labelStore(), *store_->shareeStore(), versions, report_);
  }
  // Returns a copy of one set. Indexing the map adds an empty set for a key the merge never
  // filled.
  std::set<std::string> reported(NTRDownsyncedNodeKey key) { return report_[key]; }
  // A saved, clean note as an earlier sync left it.
  std::shared_ptr<NTRTopLevelNode> syncedNote(const std::string& clientId, std::int64_t version = 3) {
    auto note = addNote(clientId, "Local");
    note->setServerId("srv-" + clientId);
    note->setLocalClientVersion(version);
    note->setIsDirty(false);
    return note;
  }
  // Null unless the store holds exactly one top-level node with this client id.
  std::shared_ptr<NTRTopLevelNode> note(const std::string& clientId) {
    auto nodes = store_->nodeStore()->nodesForIds(std::vector<std::string>{clientId}, kAccountId);
    return nodes && nodes->size() == 1 ? nodes->front() : nullptr;
  }
  // A NOTE copy with the server id "srv-<clientId>", title "From the server", base version "7" and
  // parent "root". Any extra fields are spliced into the same object.
  static std::string noteJSON(const std::string& clientId, const std::string& extra = "") {
    return R"({"id": ")" + clientId + R"(", "serverId": "srv-)" + clientId +
           R"(", "type": "NOTE", "title": "From the server", "baseVersion": "7", "parentServerId": "root")" +
           (extra.empty() ? "" : ", " + extra) + "}";
  }

  NTRDownsyncedNodeIds report_;
};

TEST_F(NTRNodeSyncNodeMergeTest, TheConflictRuleDecidesWhoseCopyStays) {
  struct Case {
    const char* name;
    bool dirty;
    // The client id is put into the versions map only when set; the merge compares that sent
    // version with the node's current local version.
    std::optional<std::int64_t> sentVersion;  // nothing: not in the request
    std::int64_t localVersion;
    bool overwritten;
    std::optional<std::string> localBase = std::nullopt;  // the server copy's base version is "7"
    bool idsCopied = true;
  };
  // The rule these cases trace: a local base version later than the copy's "7" keeps the local
  // node untouched, ids included. Otherwise the ids are always written. The content is overwritten
  // only when the node was sent and is unchanged since, or when the node is clean. "Edited to 4
  // meanwhile" and "dirty and not sent" keep their content.
  for (const auto& c : {Case{"sent at 3, still 3", true, 3, 3, true},
                        Case{"sent at 3, edited to 4 meanwhile", true, 3, 4, false},
                        // Another program merged a server copy meanwhile: nothing local to keep.
                        Case{"sent at 3, clean at 4 from another program's merge", false, 3, 4, true, "6"},
                        Case{"clean and not sent", false, std::nullopt, 3, true},
                        Case{"dirty and not sent (over the cap)", true, std::nullopt, 3, false},
                        // An answer built before another program stored a later copy.
                        Case{"clean at a later version than the copy", false, std::nullopt, 3, false, "8", false},
                        Case{"sent at 3, clean at 4 and later than the copy", false, 3, 4, false, "8", false},
                        Case{"dirty at a later version than the copy", true, 3, 3, false, "8", false}}) {
    SCOPED_TRACE(c.name);
    auto local = syncedNote("n");
    // The server id is cleared first, so the check below shows whether the merge wrote the copy's
    // ids.
    local->setServerId(std::nullopt);
    local->setIsDirty(c.dirty);
    local->setLocalClientVersion(c.localVersion);
    local->setBaseVersion(c.localBase);
    save();
    NTRNodeClientVersions versions;
    if (c.sentVersion) versions["n"] = *c.sentVersion;
    merge({wire(noteJSON("n"))}, versions);

    EXPECT_EQ(local->serverId(), c.idsCopied ? std::optional<std::string>("srv-n") : std::nullopt);
    EXPECT_EQ(local->baseVersion(), c.idsCopied ? std::optional<std::string>("7") : c.localBase);
    EXPECT_EQ(local->parentServerId(), c.idsCopied ? std::optional<std::string>("root") : std::nullopt);
    EXPECT_EQ(local->title(), c.overwritten ? "From the server" : "Local");
    // A node kept over the server's copy stays due to be sent; one the copy is older than keeps
    // its own state.
    EXPECT_EQ(local->isDirty(), c.overwritten ? false : c.idsCopied || c.dirty);
    EXPECT_EQ(reported(NTRDownsyncedNodesUpdated), c.overwritten ? std::set<std::string>{"n"} : std::set<std::string>{});
    // The node is deleted and saved so the next case can create "n" afresh.
    store_->nodeStore()->deleteNode(local);
    save();
  }
}

// Another program sent the entry as it read it before its media was uploaded: the server's copy
// lacks the media id the store holds. The entry keeps it and stays due to be sent.
TEST_F(NTRNodeSyncNodeMergeTest, AMediaIdTheServersCopyLacksIsKeptAndSentAgain) {
  struct Case {
    const char* name;
    const char* copy;
    bool dirtyAfter;
  };
  for (const auto& c : {Case{"no media description", R"({"id": "b", "type": "BLOB", "baseVersion": "9"})", true},
                        Case{"a description without a media id",
                             R"({"id": "b", "type": "BLOB", "baseVersion": "9", "blob": {"type": "IMAGE"}})", true},
                        Case{"the same media id",
                             R"({"id": "b", "type": "BLOB", "baseVersion": "9", "blob": {"media_id": "m1"}})", false}}) {
    SCOPED_TRACE(c.name);
    // An uploaded, clean blob holding media id m1 at base version 5. Each copy below is at base
    // version 9.
    auto blob = addBlob("b", "p", kBlobTypeImage);
    blob->setMediaId("m1");
    blob->setUploadState(NTRBlobUploadStateUploaded);
    blob->setBaseVersion("5");
    blob->setIsDirty(false);
    save();
    merge({wire(c.copy)});
    // Whatever the copy says about media, the stored id m1 stays. Only when the copy lacks it does
    // the blob become dirty, so the id is sent again.
    EXPECT_EQ(blob->mediaId(), "m1");
    EXPECT_EQ(blob->baseVersion(), "9");
    EXPECT_EQ(blob->isDirty(), c.dirtyAfter);
    store_->blobStore()->deleteBlob(blob);
    save();
  }
}

TEST_F(NTRNodeSyncNodeMergeTest, ANoteWaitingForWeftSyncAndItsChildrenAreLeftAlone) {
  auto local = syncedNote("w");
  // A note waiting for weft sync is skipped whole. Its child item below is skipped with it, even
  // though the item's copy names no parent and is matched by its own id.
  local->setNeedsWeftSync(true);
  auto item = addListItem("w-item", std::string("w"));
  item->setIsDirty(false);
  save();
  merge({wire(noteJSON("w")), wire(R"({"id": "w-item", "type": "LIST_ITEM", "text": "server", "serverId": "s2"})")});
  EXPECT_EQ(local->title(), "Local");
  EXPECT_EQ(local->baseVersion(), std::nullopt) << "not even the ids";
  // The item keeps the text addListItem gave it and does not learn the copy's server id "s2".
  EXPECT_EQ(item->text(), "item w-item");
  EXPECT_EQ(item->serverId(), std::nullopt);
  EXPECT_TRUE(reported(NTRDownsyncedNodesUpdated).empty());
}

TEST_F(NTRNodeSyncNodeMergeTest, ADeletionTimeAfterTheEpochDeletesTheNoteWithItsItemsAndMedia) {
  for (const char* deleted : {"1970-01-01T00:00:00Z", "1970-01-01T00:00:01Z"}) {
    SCOPED_TRACE(deleted);
    // Exactly the epoch is not a deletion, so that copy updates the note instead. One second later
    // deletes it.
    const bool deletes = std::string(deleted) != "1970-01-01T00:00:00Z";
    auto local = syncedNote("d");
    auto item = addListItem("d-item", std::string("d"));
    auto blob = addBlob("d-blob", "d", kBlobTypeImage);
    item->setIsDirty(false);
    blob->setIsDirty(false);
    save();
    merge({wire(noteJSON("d", R"("timestamps": {"deleted": ")" + std::string(deleted) + R"("})"))});
    EXPECT_EQ(local->isDeleted(), deletes);
    EXPECT_EQ(item->isDeleted(), deletes);
    EXPECT_EQ(blob->isDeleted(), deletes);
    // The note's id goes into the deleted set or the updated set, never both.
    EXPECT_EQ(reported(NTRDownsyncedNodesDeleted).count("d"), deletes ? 1u : 0u);
    EXPECT_EQ(reported(NTRDownsyncedNodesUpdated).count("d"), deletes ? 0u : 1u);
    save();
    // The note that was merely updated is deleted by hand, so the next round can add "d" again.
    if (!deletes) {
      store_->nodeStore()->deleteNode(local);
      save();
    }
  }
}

TEST_F(NTRNodeSyncNodeMergeTest, AnUpdatedChildReportsItsParent) {
  syncedNote("p");
  auto item = addListItem("p-item", std::string("p"));
  item->setIsDirty(true);
  item->setLocalClientVersion(2);
  save();
  // The item was sent at version 2 and is still at 2, so the copy overwrites it. The report then
  // names the note "p" that holds the item, not the item itself.
  merge({wire(R"({"id": "p-item", "type": "LIST_ITEM", "parentId": "p", "text": "Done", "checked": "true"})")},
        {{"p-item", 2}});
  EXPECT_EQ(reported(NTRDownsyncedNodesUpdated), std::set<std::string>{"p"});
  EXPECT_EQ(item->text(), "Done");
  EXPECT_EQ(item->checked(), true);
  EXPECT_EQ(item->isDirty(), false);
  EXPECT_EQ(item->localClientVersion(), 3) << "written from the server: one higher";
}

TEST_F(NTRNodeSyncNodeMergeTest, ServerNodesTheStoreLacksAreCreated) {
  // An unknown type ("odd") and a node with no id sit among the three real nodes. The note's sort
  // value arrives as text. Creating nodes alone makes the merge return false.
  EXPECT_FALSE(merge({wire(noteJSON("new", R"("sortValue": "5000")")),
                      wire(R"({"id": "new-item", "type": "LIST_ITEM", "parentId": "new", "text": "one"})"),
                      wire(R"({"id": "new-blob", "type": "BLOB", "parentId": "new",
                               "blob": {"media_id": "m1", "type": "IMAGE", "width": 10}})"),
                      wire(R"({"id": "odd", "type": "SOMETHING"})"), wire(R"({"type": "NOTE"})")}));
  EXPECT_EQ(reported(NTRDownsyncedNodesInserted), std::set<std::string>{"new"}) << "children add nothing";
  auto created = note("new");
  ASSERT_TRUE(created);
  EXPECT_EQ(created->title(), "From the server");
  EXPECT_EQ(created->sortValue(), 5000) << "a sort value sent as text";
  EXPECT_EQ(created->accountId(), kAccountId);
  auto items = store_->nodeStore()->listItemsForIds(std::vector<std::string>{"new-item"}, kAccountId);
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ(items->front()->text(), "one");
  auto blobs = store_->blobStore()->blobsForIds(std::vector<std::string>{"new-blob"}, kAccountId);
  ASSERT_EQ(blobs->size(), 1u);
  // A blob created from the server counts as uploaded and has no local file until it is
  // downloaded.
  EXPECT_EQ(blobs->front()->uploadState(), NTRBlobUploadStateUploaded);
  EXPECT_EQ(blobs->front()->mediaId(), "m1");
  EXPECT_EQ(blobs->front()->localPath(), std::nullopt) << "to be downloaded";
  EXPECT_TRUE(store_->nodeStore()->listItemsForIds(std::vector<std::string>{"odd"}, kAccountId)->empty());
}

// A parent chain that loops (an item that is its own parent, two new items that are each other's)
// is refused: the local item stays with its note as it was, the loop is not created, and the rest
// of the answer is merged.
TEST_F(NTRNodeSyncNodeMergeTest, NodesWhoseParentChainLoopsAreRefusedAndTheRestMerged) {
  syncedNote("c");
  auto item = addListItem("c-item", std::string("c"));
  item->setIsDirty(false);
  auto other = addListItem("c-other", std::string("c"));
  other->setIsDirty(false);
  save();
  // Three copies are refused: "c-item" names itself as parent, and "loop-1" and "loop-2" name each
  // other. "c-other" is an ordinary copy and goes through in the same merge.
  merge({wire(R"({"id": "c-item", "type": "LIST_ITEM", "parentId": "c-item", "text": "Loose"})"),
         wire(R"({"id": "loop-1", "type": "LIST_ITEM", "parentId": "loop-2", "text": "one"})"),
         wire(R"({"id": "loop-2", "type": "LIST_ITEM", "parentId": "loop-1", "text": "two"})"),
         wire(R"({"id": "c-other", "type": "LIST_ITEM", "parentId": "c", "text": "Taken"})")});
  // The refused copy writes nothing: the item stays under "c" and keeps its own text.
  EXPECT_EQ(item->parentId(), "c");
  EXPECT_NE(item->text(), "Loose");
  EXPECT_EQ(other->text(), "Taken");
  EXPECT_TRUE(store_->nodeStore()->listItemsForIds(std::vector<std::string>{"loop-1", "loop-2"}, kAccountId)->empty());
}

// A server copy of another kind than the local node (a note coming back as a list item or media)
// is refused: the note stays as it was, undeleted, and is not reported as changed.
TEST_F(NTRNodeSyncNodeMergeTest, AServerCopyOfAnotherKindIsRefused) {
  for (const char* type : {"LIST_ITEM", "BLOB", "SOMETHING"}) {
    SCOPED_TRACE(type);
    const std::string id = std::string("kind-") + type;
    syncedNote(id);
    save();
    // Each copy names a different parent, but because its kind differs from the local note,
    // neither the parent nor the text is taken.
    merge({wire(R"({"id": ")" + id + R"(", "type": ")" + type + R"(", "parentId": "elsewhere", "text": "x"})")});
    auto kept = note(id);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->isDeleted());
    EXPECT_EQ(kept->title(), "Local");
    EXPECT_EQ(kept->type(), "NOTE");
    // The note had no parent before and still has none, which shows the copy's "parentId" was not
    // written.
    EXPECT_EQ(kept->parentId(), std::nullopt);
    EXPECT_TRUE(reported(NTRDownsyncedNodesUpdated).empty());
    save();
  }
}

// A deletion that names another kind of node than the local one (a note, a list item or media sent
// back as a deleted image) is refused like any other change of kind: the local node stays. A
// deletion of the same kind, or one that names no type, deletes it.
TEST_F(NTRNodeSyncNodeMergeTest, ADeletionNamingAnotherKindIsRefusedAndTheLocalNodeKept) {
  // The parent of the local list items and blobs made below.
  syncedNote("owner");
  save();
  struct Case {
    const char* local;    // "NOTE", "LIST_ITEM" or "BLOB"
    const char* deleted;  // the type the deletion names; "" for none
    bool deletes;
  };
  int n = 0;
  for (const auto& c : {Case{"NOTE", "BLOB", false}, Case{"NOTE", "LIST_ITEM", false}, Case{"LIST_ITEM", "BLOB", false},
                        Case{"LIST_ITEM", "NOTE", false}, Case{"BLOB", "NOTE", false}, Case{"BLOB", "SOMETHING", false},
                        Case{"NOTE", "LIST", true}, Case{"LIST_ITEM", "LIST_ITEM", true}, Case{"BLOB", "BLOB", true},
                        Case{"NOTE", "", true}}) {
    const std::string id = "del-" + std::to_string(n++);
    SCOPED_TRACE(id + ": local " + c.local + ", deleted as " + (*c.deleted ? c.deleted : "(no type)"));
    std::shared_ptr<NTRNode> local;
    if (std::string(c.local) == "NOTE") {
      local = syncedNote(id);
    } else if (std::string(c.local) == "LIST_ITEM") {
      local = addListItem(id, std::string("owner"));
    } else {
      local = addBlob(id, "owner", kBlobTypeImage);
    }
    // The local version 4 equals the version the request sent, so the conflict rule would allow
    // the deletion. Only the kind check is left to refuse it.
    local->setLocalClientVersion(4);
    save();
    const std::string type = *c.deleted ? R"("type": ")" + std::string(c.deleted) + R"(", )" : "";
    merge({wire(R"({"id": ")" + id + R"(", )" + type + R"("parentId": "owner",
                  "timestamps": {"deleted": "2024-05-01T10:00:00Z"}})")},
          {{id, 4}});
    EXPECT_EQ(local->isDeleted(), c.deletes);
    if (!c.deletes) {
      EXPECT_EQ(local->localClientVersion(), 4) << "nothing of the deletion is written";
      EXPECT_TRUE(reported(NTRDownsyncedNodesDeleted).empty());
    }
    save();
  }
  // No refused or accepted deletion of a child removes the note the children belong to.
  EXPECT_TRUE(note("owner")) << "the note of the refused children stays";
}

TEST_F(NTRNodeSyncNodeMergeTest, NewlySharedNotesGoOnTopNewestShareFirst) {
  auto top = syncedNote("top");
  // "top" has the highest sort value among the notes already active. The newly shared notes must
  // end above it.
  top->setSortValue(9000000);
  auto lower = syncedNote("lower");
  lower->setSortValue(100);
  save();
  auto shared = [](const std::string& id, const std::string& when) {
    // Both shared copies are marked NEW, send sort value 1 and list this account as a writer.
    // Their share times differ, and that difference orders them.
    return wire(noteJSON(id, R"("shareState": "NEW", "sortValue": 1,
        "roleInfo": [{"email": "owner@x.test", "role": "O"}, {"email": "me@x.test", "role": "W"}],
        "timestamps": {"shareRequestProcessed": ")" + when + R"("})"));
  };
  // The merge returns true here. The reordered shared notes are dirty and due to be sent.
  EXPECT_TRUE(merge({shared("older", "2024-01-01T00:00:00Z"), shared("newer", "2024-06-01T00:00:00Z"),
                     wire(noteJSON("plain", R"("sortValue": 50)"))}));
  EXPECT_EQ(reported(NTRDownsyncedNodesInserted), (std::set<std::string>{"newer", "older", "plain"}));
  const auto newer = note("newer");
  const auto older = note("older");
  // The newest share gets the highest sort value, and the older share still ranks above "top". The
  // server's value 1 is replaced for both.
  EXPECT_GT(*newer->sortValue(), *older->sortValue());
  EXPECT_GT(*older->sortValue(), *top->sortValue());
  EXPECT_EQ(newer->isDirty(), true) << "the new order goes to the server";
  EXPECT_EQ(note("plain")->sortValue(), 50) << "a note that is not newly shared keeps the server's place";
}

TEST_F(NTRNodeSyncNodeMergeTest, ASingleNewlySharedNoteWithoutActiveNotesKeepsItsSortValue) {
  // With no other active note and only one newly shared note, the server's sort value 77 is kept
  // unchanged.
  EXPECT_TRUE(merge({wire(noteJSON("only", R"("shareState": "NEW", "sortValue": 77,
      "roleInfo": [{"email": "me@x.test", "role": "W"}])"))}));
  EXPECT_EQ(note("only")->sortValue(), 77);
}

// ---- Writing a server node into a local node

TEST_F(NTRNodeSyncNodeMergeTest, ANoteWaitingForWeftKeepsItsContentButTakesTheRest) {
  auto local = syncedNote("weft");
  local->setNeedsWeftSync(true);
  local->setText("local text");
  local->setListSettingsCheckedItemsPolicy("DEFAULT");
  local->setRealtimeModelVersion(5);
  local->setRealtimeDataServerVersion("12");
  // A node label that the copy's label list does not name.
  auto label = store_->labelStore()->createNewNodeLabel();
  label->setLabelId("gone");
  label->setNode(local);
  save();
  // Called directly on a note waiting for weft. Its title, type, text and list settings stay
  // local. The color, the archived flag, the sharees and the labels come from the copy.
  NTRNodeSyncManager::updateTopLevelNode(
      local, wire(noteJSON("weft", R"("type": "LIST", "text": "server text", "color": "red", "isArchived": "true",
          "realtimeModelVersion": 4, "realtimeDataServerVersion": "",
          "nodeSettings": {"checkedListItemsPolicy": "GRAVEYARD"},
          "roleInfo": [{"email": "Friend@X.test", "role": "W"}], "labelIds": [{"labelId": "kept"}])")),
      kAccountId, *store_->labelStore(), *store_->shareeStore());
  EXPECT_EQ(local->title(), "Local");
  EXPECT_EQ(local->type(), kNodeTypeNote);
  EXPECT_EQ(local->text(), "local text");
  EXPECT_EQ(local->listSettingsCheckedItemsPolicy(), "DEFAULT");
  EXPECT_EQ(local->color(), "red");
  EXPECT_EQ(local->isArchived(), true);
  EXPECT_EQ(local->realtimeModelVersion(), 5) << "versions only move forward";
  EXPECT_EQ(local->realtimeDataServerVersion(), "12") << "an empty server version is ignored";
  ASSERT_EQ(local->sharees().size(), 1u);
  EXPECT_EQ(local->sharees()[0]->email(), "friend@x.test") << "stored lower-cased";
  // The node's labels become the copy's list: "kept" is the only live one, and "gone" no longer
  // appears.
  ASSERT_EQ(local->nodeLabels().size(), 1u);
  EXPECT_EQ(local->nodeLabels()[0]->labelId(), "kept");
  EXPECT_EQ(local->nodeLabels()[0]->timeDeleted(), NTRDate::emptyDate());
}

TEST_F(NTRNodeSyncNodeMergeTest, ShareesAreMatchedIgnoringCaseAndPendingRequestsSurvive) {
  auto local = syncedNote("s");
  auto make = [&](const std::string& email, std::optional<std::string> request) {
    auto sharee = store_->shareeStore()->createNewSharee();
    sharee->setEmail(email);
    sharee->setRequestType(std::move(request));
    sharee->setNode(local);
    return sharee;
  };
  // Four sharees: Ann is already sent and differs only in case from the server's entry. Bob is
  // waiting to be removed, Cid is waiting to be added, and Dan has no request and is missing from
  // the server's list.
  auto listed = make("Ann@X.test", std::string(kShareeRequestWriteUpsynced));
  auto removing = make("bob@x.test", std::string(kShareeRequestRemovePendingUpsync));
  auto adding = make("cid@x.test", std::string(kShareeRequestWritePendingUpsync));
  auto dropped = make("dan@x.test", std::nullopt);
  save();
  NTRNodeSyncManager::updateShareesFromDownsync(
      JRCRNotesElements<JRCRNotes_NodeRoleInfoItem>(
          wire(R"({"roleInfo": [{"email": "ann@x.test", "role": "W"}, {"email": "BOB@x.test", "role": "W"}]})")
              ->roleInfo()),
      local, *store_->shareeStore());
  // A case-blind match finds Ann. Her sent request is cleared and she takes the server's role.
  EXPECT_FALSE(listed->isDeleted());
  EXPECT_EQ(listed->requestType(), std::nullopt);
  EXPECT_EQ(listed->role(), "W");
  // Bob is on the server's list, but his pending removal still survives the merge.
  EXPECT_EQ(removing->requestType(), kShareeRequestRemovePendingUpsync);
  EXPECT_FALSE(adding->isDeleted()) << "an addition not yet sent";
  // Dan is deleted because he is missing from the list with nothing pending. That leaves three in
  // sharees().
  EXPECT_TRUE(dropped->isDeleted());
  EXPECT_EQ(local->sharees().size(), 3u);
}

TEST_F(NTRNodeSyncNodeMergeTest, AListItemInAMergeConflictTakesTheServersTextAsTheConflictText) {
  auto item = addListItem("c", std::string("p"));
  item->setText("mine");
  item->setTimeUpdated(at(100));
  save();
  // The copy carries a merge-conflict token, so its text and updated time go into the conflict
  // fields while the item's own text and time stay.
  NTRNodeSyncManager::updateListItem(item, wire(R"({"id": "c", "text": "theirs", "mergeConflict": {"token": "t1"},
      "timestamps": {"updated": "2024-05-01T00:00:00Z"}})"), kAccountId);
  EXPECT_EQ(item->mergeConflictToken(), "t1");
  EXPECT_EQ(item->text(), "mine");
  EXPECT_EQ(item->mergeConflictText(), "theirs");
  EXPECT_EQ(item->timeUpdated(), at(100));
  // at(1714521600) is the same instant as the copy's "updated" text "2024-05-01T00:00:00Z".
  EXPECT_EQ(item->mergeConflictTimeUpdated(), at(1714521600));
  EXPECT_EQ(item->timeTrashed(), NTRDate::emptyDate()) << "timestamps without trashed: not trashed";
}

TEST_F(NTRNodeSyncNodeMergeTest, ServerTimestampsAreWrittenOnlyWhenSent) {
  auto local = syncedNote("t");
  local->setTimeUpdated(at(100));
  local->setTimeShared(at(50));
  // A copy with no timestamps object leaves all of the note's times as they were.
  NTRNodeSyncManager::updateTopLevelNode(local, wire(noteJSON("t")), kAccountId, *store_->labelStore(),
                                         *store_->shareeStore());
  EXPECT_EQ(local->timeUpdated(), at(100));
  // This copy has a timestamps object that holds only "trashed". The trashed time is set and the
  // missing "updated" becomes the empty date.
  NTRNodeSyncManager::updateTopLevelNode(local, wire(noteJSON("t", R"("timestamps": {"trashed": "2024-05-01T00:00:00Z"})")),
                                         kAccountId, *store_->labelStore(), *store_->shareeStore());
  EXPECT_EQ(local->timeTrashed(), at(1714521600));
  EXPECT_EQ(local->timeUpdated(), NTRDate::emptyDate());
  EXPECT_EQ(local->timeShared(), at(50)) << "a note's further times only when sent";
}

TEST_F(NTRNodeSyncNodeMergeTest, OtherMediaOrMeasuresDropTheLocalFileOnlyAfterTheSave) {
  struct Case {
    const char* name;
    const char* media;
    std::optional<std::int64_t> localWidth;
    bool drops;
    // How the local file came: downloaded (media m1), made here and not uploaded yet (no media),
    // or uploaded from here as m1 (3 bytes).
    enum { Downloaded, MadeHere, UploadedHere } origin = Downloaded;
  };
  // The file is dropped when the media id changes or a known width differs. It is kept when the
  // blob was made here or uploaded here with the same byte size. Only "other content" has a
  // different size.
  for (const auto& c : {Case{"same media, no widths", R"({"media_id": "m1"})", std::nullopt, false},
                        Case{"same media, other width", R"({"media_id": "m1", "width": 20})", 10, true},
                        Case{"other media", R"({"media_id": "m2"})", std::nullopt, true},
                        // Another program's upload of the same file: the file stays.
                        Case{"media of a file made here", R"({"media_id": "m2", "byte_size": 3})", std::nullopt, false,
                             Case::MadeHere},
                        Case{"second upload of a file uploaded here", R"({"media_id": "m2", "byte_size": 3})",
                             std::nullopt, false, Case::UploadedHere},
                        Case{"other content than uploaded here", R"({"media_id": "m2", "byte_size": 9})", std::nullopt,
                             true, Case::UploadedHere}}) {
    SCOPED_TRACE(c.name);
    auto blob = addBlob("b", "p", kBlobTypeImage);
    if (c.origin != Case::MadeHere) blob->setMediaId("m1");
    if (c.origin == Case::UploadedHere) {
      blob->setUploadState(NTRBlobUploadStateUploaded);
      blob->setByteSize(3);
    }
    blob->setWidth(c.localWidth);
    // Writes the local file and sets localPath, which the file check below needs.
    ASSERT_TRUE(store_->blobStore()->saveContents(platform::Bytes{1, 2, 3}, blob));
    const auto file = container() / *blob->localPath();
    save();
    // Deferred removal makes updateBlob record the path instead of deleting the file. The test
    // then removes the recorded path itself, as a save would.
    store_->blobStore()->setDefersContentRemoval(true);
    NTRNodeSyncManager::updateBlob(blob, wire(std::string(R"({"id": "b", "blob": )") + c.media + "}"), kAccountId,
                                   *store_->blobStore());
    store_->blobStore()->setDefersContentRemoval(false);
    EXPECT_EQ(blob->localPath().has_value(), !c.drops);
    // The blob takes the copy's media id whenever it names m2, even where the file is kept.
    EXPECT_EQ(blob->mediaId(), std::string(c.media).find("m2") != std::string::npos ? "m2" : "m1");
    EXPECT_TRUE(std::filesystem::exists(file)) << "still there until the save";
    const auto removals = store_->blobStore()->takeDeferredContentRemovals();
    EXPECT_EQ(removals.size(), c.drops ? 1u : 0u);
    for (const auto& path : removals) store_->blobStore()->removeContentsAtLocalPath(path);
    EXPECT_EQ(std::filesystem::exists(file), !c.drops);
    store_->blobStore()->deleteBlob(blob);
    save();
  }
}

// Through a pass: a note deleted on another device loses its media file once the merge is saved.
TEST_F(NTRNodeSyncNodeMergeTest, APassRemovesTheFilesOfDeletedMediaAfterItsSave) {
  auto local = addNote("gone");
  auto blob = addBlob("gone-blob", "gone", kBlobTypeAudio);
  ASSERT_TRUE(store_->blobStore()->saveContents(platform::Bytes{1, 2, 3}, blob));
  const auto file = container() / *blob->localPath();
  save();
  syncAndWait();
  // The first pass must leave the note clean, which shows the server now holds the note and its
  // media.
  ASSERT_EQ(local->isDirty(), false) << eventsText();
  local->setNodeDeleted(true);
  save();
  bool existedBeforeSave = false;
  // The hook runs after the merge and before its save. A file still there at that point, and gone
  // once the pass ends, shows the removal waits for the save.
  manager_->setAfterMergeHookForTesting([&] { existedBeforeSave = std::filesystem::exists(file); });
  syncAndWait();
  EXPECT_TRUE(existedBeforeSave);
  EXPECT_TRUE(local->isDeleted()) << eventsText();
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
