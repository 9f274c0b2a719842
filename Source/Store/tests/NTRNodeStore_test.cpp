/*
 * Tests the node store's queries, its filling of child arrays, its normalisation, deletion and
 * refresh, each against a fresh store built by the fixture. The fixture pins the clock, makes a
 * store manager and creates account "u1". Its node, item and blob helpers insert objects into the
 * parent context, with empty trashed and deleted dates so that they count as active. Most tests
 * build objects and save them; saveChanges must yield nothing for success. They then make unsaved
 * changes, to show that queries see those changes as well. ids and sorted turn results into lists
 * of client ids, which the tests compare with the expected lists.
 */
#include "Source/Store/NTRNodeStore.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"
#include "Source/Model/NTRModelConstants.h"
#include "Source/Model/NTRNodeLabel.h"
#include "Source/Model/tests/NTRTestSupport.h"
#include "Source/Util/NTRDate.h"

namespace {

using platform::Date;
using Strings = std::vector<std::string>;

// Maps each node to its client id, writing "?" for an absent id. An absent result maps to an empty
// list, so here a nullopt result and an empty one compare alike.
template <class T>
Strings ids(const std::optional<std::vector<std::shared_ptr<T>>>& nodes) {
  Strings out;
  if (nodes)
    for (const auto& node : *nodes) {
      // Types not derived from NTRNode have no clientId() accessor, so their id is read by key
      // through stringValue.
      if constexpr (std::is_base_of_v<NTRNode, T>)
        out.push_back(node->clientId().value_or("?"));
      else
        out.push_back(node->stringValue("clientId").value_or("?"));
    }
  return out;
}

// Wraps a plain vector, such as a populated listItems() array, so the same mapping applies.
template <class T>
Strings ids(const std::vector<std::shared_ptr<T>>& nodes) {
  return ids(std::optional<std::vector<std::shared_ptr<T>>>(nodes));
}

// Used wherever a query's order is not part of what is checked.
Strings sorted(Strings list) {
  std::sort(list.begin(), list.end());
  return list;
}

// kNow is the fixed time the clock is pinned to, in seconds since 1970; kDay is seconds per day.
// So daysAgo(2) is kNow - 172800.
constexpr double kNow = 1.7e9;
constexpr double kDay = 86400;

class NTRNodeStoreTest : public ntr_test::NTRStoreTest {
 protected:
  void SetUp() override {
    // Pinned before the store exists, so the trash-age rule and the timeUpdated stamps written
    // during normalisation are reproducible.
    fixClock(kNow);
    manager_ = makeStore();
    store_ = manager_->nodeStore();
    ASSERT_TRUE(store_);
    // The node store shares the manager's account and blob stores rather than holding its own.
    ASSERT_EQ(store_->accountStore(), manager_->accountStore());
    ASSERT_EQ(store_->blobStore(), manager_->blobStore());
    account_ = manager_->accountStore()->createAccountWithId("u1", "a@example.com").value();
  }

  // Saved at once: whether the account's sync is complete changes what node queries return and
  // whether they normalise.
  void setSyncComplete(bool complete) {
    account_->setIsSyncComplete(complete);
    ASSERT_FALSE(manager_->saveChanges());
  }
  // Makes a list in "u1" by default. Empty dates mean neither trashed nor deleted, whereas an
  // absent date (as for "noTimes") matches no query rule.
  std::shared_ptr<NTRTopLevelNode> node(std::string clientId, std::int64_t sortValue,
                                        std::optional<std::string> type = std::string(kNodeTypeList),
                                        std::string account = "u1") {
    auto out = store_->createNewNode();
    out->setClientId(std::move(clientId));
    out->setAccountId(std::move(account));
    out->setType(std::move(type));
    out->setSortValue(sortValue);
    out->setTimeTrashed(NTRDate::emptyDate());
    out->setTimeDeleted(NTRDate::emptyDate());
    return out;
  }
  // Copies the parent's client and account ids, which is all that links an item to its node. Both
  // must match for the item to be filled into that node.
  std::shared_ptr<NTRListItem> item(const std::shared_ptr<NTRTopLevelNode>& parent, std::string clientId,
                                    std::optional<std::int64_t> sortValue) {
    auto out = store_->createNewListItem();
    out->setClientId(std::move(clientId));
    out->setParentId(parent->clientId());
    out->setAccountId(parent->accountId());
    out->setSortValue(sortValue);
    out->setTimeDeleted(NTRDate::emptyDate());
    return out;
  }
  // Makes an image blob whose creation time, in seconds since 1970, decides its place among a
  // node's blobs: newest first.
  std::shared_ptr<NTRBlob> blob(const std::shared_ptr<NTRTopLevelNode>& parent, std::string clientId, double created) {
    auto out = manager_->blobStore()->createNewBlob();
    out->setClientId(std::move(clientId));
    out->setParentId(parent->clientId());
    out->setAccountId(parent->accountId());
    out->setBlobType(std::string(kBlobTypeImage));
    out->setTimeCreated(Date::fromSecondsSince1970(created));
    out->setTimeDeleted(NTRDate::emptyDate());
    return out;
  }
  static Date daysAgo(double days) { return Date::fromSecondsSince1970(kNow - days * kDay); }

  std::shared_ptr<NTRStoreManager> manager_;
  std::shared_ptr<NTRNodeStore> store_;
  std::shared_ptr<NTRAccount> account_;
};

// Results are ordered by descending sortValue. The active list is unsaved 40, active 30,
// notArchived 20. archived (25) is left out of the active list but kept among the non-trashed.
TEST_F(NTRNodeStoreTest, EachQueryReturnsExactlyTheNodesItsRuleNames) {
  node("active", 30);
  node("notArchived", 20)->setIsArchived(false);
  node("archived", 25)->setIsArchived(true);
  node("trashed", 50)->setTimeTrashed(daysAgo(2));
  node("trashedLongAgo", 60)->setTimeTrashed(daysAgo(10));
  node("deleted", 70)->setTimeDeleted(daysAgo(1));
  auto trashedAndDeleted = node("trashedAndDeleted", 80);
  trashedAndDeleted->setTimeTrashed(daysAgo(1));
  trashedAndDeleted->setTimeDeleted(daysAgo(1));
  // This node's trashed time is absent rather than empty, so it shows in no query.
  node("noTimes", 90)->setTimeTrashed(std::nullopt);  // an absent time matches no rule
  node("otherAccount", 100, std::string(kNodeTypeList), "u2");
  auto movesToTrash = node("movesToTrash", 35);
  // Saved first, so the two changes below test that queries merge unsaved state with saved state.
  ASSERT_FALSE(manager_->saveChanges());
  // Unsaved changes count: a new node, and a saved one trashed now.
  node("unsaved", 40);
  movesToTrash->setTimeTrashed(daysAgo(0));

  struct Case {
    const char* query;
    std::optional<NTRNodeStore::Nodes> result;
    Strings expected;
  };
  // Trashed results run from the most recently trashed: movesToTrash (now), trashed (2 days), then
  // trashedLongAgo (10 days), which only appears with the second argument true. The deleted node
  // and trashedAndDeleted never appear. A limit of 0 in topActiveNodes means no limit.
  const Case cases[] = {
      {"active", store_->activeNodesForAccount("u1", false), {"unsaved", "active", "notArchived"}},
      {"active, populated", store_->activeNodesForAccount("u1"), {"unsaved", "active", "notArchived"}},
      {"non-trashed", store_->nonTrashedNodesForAccount("u1", false), {"unsaved", "active", "archived", "notArchived"}},
      {"non-trashed, populated", store_->nonTrashedNodesForAccount("u1"), {"unsaved", "active", "archived", "notArchived"}},
      {"archived", store_->archivedNodesForAccount("u1", false), {"archived"}},
      {"archived, populated", store_->archivedNodesForAccount("u1"), {"archived"}},
      {"trashed this week", store_->trashedNodesForAccount("u1", false), {"movesToTrash", "trashed"}},
      {"trashed ever", store_->trashedNodesForAccount("u1", true), {"movesToTrash", "trashed", "trashedLongAgo"}},
      {"top two", store_->topActiveNodes(2, "u1"), {"unsaved", "active"}},
      {"top, no limit", store_->topActiveNodes(0, "u1"), {"unsaved", "active", "notArchived"}},
      {"active, empty account", store_->activeNodesForAccount(""), {}},
      {"top, absent account", store_->topActiveNodes(3, std::nullopt), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids(c.result), c.expected) << c.query;

  // An absent account, or absent ids, yields nullopt rather than an empty list for every one of
  // these queries.
  for (auto result : {store_->activeNodesForAccount(std::nullopt), store_->activeNodesForAccount(std::nullopt, false),
                      store_->nonTrashedNodesForAccount(std::nullopt), store_->archivedNodesForAccount(std::nullopt),
                      store_->trashedNodesForAccount(std::nullopt, true), store_->nodesWithLabel(nullptr, std::nullopt),
                      store_->dirtyTopLevelNodesForAccount(std::nullopt),
                      store_->nodesNeedingWeftSyncForAccount(std::nullopt),
                      store_->nodesForIds(Strings{"active"}, std::nullopt), store_->nodesForIds(std::nullopt, "u1")})
    EXPECT_EQ(result, std::nullopt);
}

TEST_F(NTRNodeStoreTest, TopActiveNodesAreTheThreeLargestPopulated) {
  setSyncComplete(true);
  // Nodes n1 to n6 have sort values 10 to 60, each with one item, so the three largest active ones
  // are n6, n5 and n4.
  for (int i = 1; i <= 6; ++i) item(node("n" + std::to_string(i), i * 10), "i" + std::to_string(i), 1);
  // These three nodes outrank all the others by sort value but are archived, trashed or deleted,
  // so they must not take a place in the top three.
  node("archived", 1000)->setIsArchived(true);
  node("trashed", 1001)->setTimeTrashed(daysAgo(1));
  node("deleted", 1002)->setTimeDeleted(daysAgo(1));
  ASSERT_FALSE(manager_->saveChanges());

  auto top = store_->topActiveNodes(3, "u1");
  ASSERT_EQ(ids(top), (Strings{"n6", "n5", "n4"}));
  EXPECT_EQ(ids(top->at(0)->listItems()), Strings{"i6"});
  EXPECT_EQ(ids(top->at(2)->listItems()), Strings{"i4"});
  // Filling the items of the result makes no change to the parent context.
  EXPECT_FALSE(manager_->parentContext()->hasChanges());

  // Before the account's sync is complete, notes without items drop out of the three.
  setSyncComplete(false);
  // With the limit of 3, this note (sort value 2000) takes the first place. It is then dropped for
  // having no items, leaving only n6 and n5: the filter runs after the limit.
  node("emptyNote", 2000, std::string(kNodeTypeNote));
  EXPECT_EQ(ids(store_->topActiveNodes(3, "u1")), (Strings{"n6", "n5"}));
}

TEST_F(NTRNodeStoreTest, PopulationFillsItemsAndBlobsInTheirOrder) {
  auto list = node("list", 10);
  auto plain = node("plain", 20);
  // Items are filled by descending sortValue, with an absent value last. The result is high 9,
  // unsavedItem 7, stale 3, low 1, then noValue. gone is left out for being deleted, and foreign
  // for its other account.
  item(list, "low", 1);
  item(list, "high", 9);
  item(list, "noValue", std::nullopt);
  item(list, "gone", 5)->setTimeDeleted(daysAgo(1));
  auto foreign = item(list, "foreign", 7);
  foreign->setAccountId(std::string("u2"));
  // Blobs come newest first (newer 200, older 100), and the deleted blob is left out.
  blob(list, "older", 100);
  blob(list, "newer", 200);
  blob(list, "deletedBlob", 300)->setTimeDeleted(daysAgo(1));
  ASSERT_FALSE(manager_->saveChanges());
  item(list, "unsavedItem", 7);
  // Arrays left from earlier are replaced, also by nothing.
  plain->updateListItems(NTRNodeStore::ListItems{item(list, "stale", 3)});

  auto nodes = store_->activeNodesForAccount("u1");
  ASSERT_EQ(ids(nodes), (Strings{"plain", "list"}));
  EXPECT_TRUE(nodes->at(0)->listItems().empty());
  EXPECT_TRUE(nodes->at(0)->blobs().empty());
  EXPECT_EQ(ids(nodes->at(1)->listItems()), (Strings{"high", "unsavedItem", "stale", "low", "noValue"}));
  EXPECT_EQ(ids(nodes->at(1)->blobs()), (Strings{"newer", "older"}));

  // Not populated: the arrays are left as they were.
  list->updateListItems(std::nullopt);
  EXPECT_EQ(ids(store_->activeNodesForAccount("u1", false)), (Strings{"plain", "list"}));
  EXPECT_TRUE(list->listItems().empty());
}

TEST_F(NTRNodeStoreTest, NormalisationOnceTheSyncIsComplete) {
  // Each node starts at version 1 and clean, so the dirty flags and version bumps seen later come
  // from normalisation alone.
  auto emptyNote = node("emptyNote", 60, std::string(kNodeTypeNote));
  emptyNote->setText(std::string("body text"));
  auto emptyNoText = node("emptyNoText", 50, std::string(kNodeTypeNote));
  auto twoItems = node("twoItems", 40, std::string(kNodeTypeNote));
  item(twoItems, "t1", 2);
  item(twoItems, "t2", 1);
  auto oneItem = node("oneItem", 30, std::string(kNodeTypeNote));
  item(oneItem, "o1", 1);
  auto emptyList = node("emptyList", 20);
  auto untyped = node("untyped", 10, std::nullopt);
  for (const auto& n : {emptyNote, emptyNoText, twoItems, oneItem, emptyList, untyped}) {
    n->setLocalClientVersion(1);
    n->setIsDirty(false);
  }
  ASSERT_FALSE(manager_->saveChanges());

  // Not complete: nothing changes, and notes without items and untyped nodes are left out.
  setSyncComplete(false);
  // Before sync completes, notes without items and the untyped node are left out, and nodes are
  // not rewritten. twoItems stays a note.
  EXPECT_EQ(ids(store_->activeNodesForAccount("u1")), (Strings{"twoItems", "oneItem", "emptyList"}));
  EXPECT_EQ(twoItems->type(), kNodeTypeNote);
  EXPECT_FALSE(manager_->parentContext()->hasChanges());
  // No such account: the same.
  EXPECT_EQ(ids(store_->normalizeTopLevelNodes({emptyNote, twoItems, untyped}, "nobody")), Strings{"twoItems"});

  setSyncComplete(true);
  auto nodes = store_->activeNodesForAccount("u1");
  // Once sync is complete, all six are returned in sortValue order from 60 down to 10.
  EXPECT_EQ(ids(nodes), (Strings{"emptyNote", "emptyNoText", "twoItems", "oneItem", "emptyList", "untyped"}));

  struct Case {
    std::shared_ptr<NTRTopLevelNode> node;
    const char* type;
    bool dirty;
    std::int64_t version;
    std::size_t items;
  };
  // Normalisation rules shown here: a note with no items gets one body item, and a note with two
  // items becomes a list. Each changed node is made dirty and its version goes from 1 to 2. A note
  // with one item and an empty list are untouched.
  for (const Case& c : {Case{emptyNote, kNodeTypeNote, true, 2, 1}, Case{emptyNoText, kNodeTypeNote, true, 2, 1},
                        Case{twoItems, kNodeTypeList, true, 2, 2}, Case{oneItem, kNodeTypeNote, false, 1, 1},
                        Case{emptyList, kNodeTypeList, false, 1, 0}}) {
    SCOPED_TRACE(*c.node->clientId());
    EXPECT_EQ(c.node->type(), c.type);
    EXPECT_EQ(c.node->isDirty(), c.dirty);
    EXPECT_EQ(c.node->localClientVersion(), c.version);
    EXPECT_EQ(c.node->listItems().size(), c.items);
  }
  // The changed note's timeUpdated takes the pinned clock, while timeUserEdited stays absent.
  EXPECT_EQ(emptyNote->timeUpdated(), Date::fromSecondsSince1970(kNow));
  EXPECT_FALSE(emptyNote->timeUserEdited());

  // The new body item carries the note's text and ids, dirty, and is found by the next query.
  const auto body = emptyNote->listItems().at(0);
  // The body item takes the note's text. For emptyNoText the body's text stays absent.
  EXPECT_EQ(body->text(), "body text");
  EXPECT_EQ(body->parentId(), "emptyNote");
  EXPECT_EQ(body->accountId(), "u1");
  EXPECT_TRUE(body->isInserted());
  EXPECT_EQ(body->isDirty(), true);
  EXPECT_EQ(body->localClientVersion(), 2);
  EXPECT_FALSE(emptyNoText->listItems().at(0)->text());
  // After saving, the next query finds the saved body by its parent id and adds no second one.
  ASSERT_FALSE(manager_->saveChanges());
  store_->activeNodesForAccount("u1");
  EXPECT_EQ(emptyNote->listItems(), NTRNodeStore::ListItems{body});
  EXPECT_FALSE(manager_->parentContext()->hasChanges());
}

// Client ids start with "c" and server ids with "s". b's server id is empty, and c is deleted but
// still found by id queries.
TEST_F(NTRNodeStoreTest, IdQueriesFindByClientOrServerId) {
  auto a = node("ca", 1);
  a->setServerId(std::string("sa"));
  auto b = node("cb", 2);
  b->setServerId(std::string(""));
  auto c = node("cc", 3);
  c->setTimeDeleted(daysAgo(1));  // id queries take deleted nodes too
  node("cd", 4, std::string(kNodeTypeList), "u2")->setServerId(std::string("sd"));
  ASSERT_FALSE(manager_->saveChanges());

  // Either kind of id matches within the account: "sa" finds ca and "cc" finds cc. "sd" belongs to
  // u2 and is not found.
  EXPECT_EQ(sorted(ids(store_->nodesWithClientOrServerIds({"sa", "cc", "sd"}, "u1"))), (Strings{"ca", "cc"}));
  // b (and c) have no server id yet: an empty id must not find them.
  EXPECT_EQ(ids(store_->nodesWithClientOrServerIds({""}, "u1")), Strings{});
  EXPECT_EQ(sorted(ids(store_->nodesWithClientOrServerIds({"", "sa"}, "u1"))), Strings{"ca"});
  // nodesForIds matches client ids only: "sa" finds nothing, and cd is in another account.
  EXPECT_EQ(sorted(ids(store_->nodesForIds(Strings{"ca", "sa", "cc", "cd"}, "u1"))), (Strings{"ca", "cc"}));

  struct Case {
    std::optional<std::string_view> clientId, serverId, account;
    const char* expected;  // nullptr: none
  };
  // In nodeWithClientId, an empty or absent account searches every account, and an empty id in
  // either place matches nothing.
  const Case cases[] = {
      {"cb", std::nullopt, "u1", "cb"},
      {std::nullopt, "sa", "u1", "ca"},
      {"", "sd", std::nullopt, "cd"},  // any account
      {"", "sd", "", "cd"},
      {"ca", "", "u1", "ca"},          // an empty server id must not match b's empty one
      {"cx", "", "u1", nullptr},
      {"cd", std::nullopt, "u1", nullptr},
      {"", "", "u1", nullptr},
      {std::nullopt, std::nullopt, std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    auto found = store_->nodeWithClientId(c.clientId, c.serverId, c.account);
    EXPECT_EQ(found ? found->clientId() : std::nullopt, c.expected ? std::optional<std::string>(c.expected) : std::nullopt)
        << c.clientId.value_or("(absent)") << " " << c.serverId.value_or("(absent)");
  }

  // By object ids: in the order given, populated, ids of nothing skipped.
  item(b, "bi", 1);
  // The default ObjectId names no object and is skipped. The rest come back in the order given,
  // populated, so b now carries its unsaved item.
  auto byIds = store_->nodesWithManagedObjectIds({c->objectId(), platform::ObjectId(), b->objectId()}, "u1");
  EXPECT_EQ(ids(byIds), (Strings{"cc", "cb"}));
  EXPECT_EQ(ids(b->listItems()), Strings{"bi"});
}

TEST_F(NTRNodeStoreTest, DirtyQueriesLeaveOutWeftNodesThatTheServerKnows) {
  struct Row {
    const char* id;
    bool dirty;
    std::optional<bool> weft;
    std::optional<std::string> serverId;
  };
  // Each row sets the same dirty, weft and server-id values on a node and on its item, so both
  // dirty queries are checked against one table.
  const Row rows[] = {{"plain", true, std::nullopt, std::nullopt}, {"clean", false, std::nullopt, std::nullopt},
                      {"weftNew", true, true, std::nullopt},         {"weftEmptyId", true, true, ""},
                      {"weftKnown", true, true, "s1"},               {"noWeft", true, false, "s2"},
                      {"weftCleanKnown", false, true, "s3"}};
  for (const auto& row : rows) {
    auto n = node(row.id, 1);
    n->setIsDirty(row.dirty);
    n->setNeedsWeftSync(row.weft);
    n->setServerId(row.serverId);
    auto i = item(n, std::string("item-") + row.id, 1);
    i->setIsDirty(row.dirty);
    i->setNeedsWeftSync(row.weft);
    i->setParentServerId(row.serverId);
  }
  node("trashedDirty", 1)->setTimeTrashed(daysAgo(1));
  // The unsaved trashed node is fetched and made dirty, showing that the dirty query also takes
  // trashed nodes.
  store_->nodesForIds(Strings{"trashedDirty"}, "u1")->at(0)->setIsDirty(true);

  // A dirty node is left out only when its weft flag is true and it has a non-empty server id.
  // weftEmptyId stays in, since an empty id counts as none.
  EXPECT_EQ(sorted(ids(store_->dirtyTopLevelNodesForAccount("u1"))),
            (Strings{"noWeft", "plain", "trashedDirty", "weftEmptyId", "weftNew"}));
  // Items follow the same rule, using the parent's server id in place of their own.
  EXPECT_EQ(sorted(ids(store_->dirtyListItemsForAccount("u1"))),
            (Strings{"item-noWeft", "item-plain", "item-weftEmptyId", "item-weftNew"}));
  // The weft query wants the weft flag and a non-empty server id, whether or not the node is
  // dirty.
  EXPECT_EQ(sorted(ids(store_->nodesNeedingWeftSyncForAccount("u1"))), (Strings{"weftCleanKnown", "weftKnown"}));
  // Id lookups of items ignore the dirty flag and skip unknown ids such as "x".
  EXPECT_EQ(sorted(ids(store_->listItemsForIds(Strings{"item-plain", "item-clean", "x"}, "u1"))),
            (Strings{"item-clean", "item-plain"}));
  EXPECT_EQ(store_->dirtyListItemsForAccount(std::nullopt), std::nullopt);
  EXPECT_EQ(store_->listItemsForIds(Strings{"item-plain"}, std::nullopt), std::nullopt);
}

TEST_F(NTRNodeStoreTest, NodesWithALabelOrALabelMergedIntoIt) {
  // Links a node to a label id through a NodeLabel object, optionally deleted.
  const auto link = [&](const std::shared_ptr<NTRTopLevelNode>& n, const char* labelId, bool deleted = false) {
    auto nodeLabel = manager_->parentContext()->insertNewObject<NTRNodeLabel>("NodeLabel");
    nodeLabel->setLabelId(std::string(labelId));
    nodeLabel->setTimeDeleted(deleted ? daysAgo(1) : NTRDate::emptyDate());
    nodeLabel->setNode(n);
  };
  link(node("direct", 10), "L");
  link(node("merged", 20), "M2");
  link(node("unlinked", 30), "L", true);
  auto trashed = node("trashed", 40);
  trashed->setTimeTrashed(daysAgo(1));
  link(trashed, "L");
  link(node("otherLabel", 50), "X");
  auto label = manager_->parentContext()->insertNewObject<NTRLabel>("Label");
  label->setLabelId(std::string("L"));
  // Merged label ids are a colon-separated list, so nodes linked to "M1" or "M2" count as linked
  // to L.
  label->setMergedLabelIds(std::string("M1:M2"));
  ASSERT_FALSE(manager_->saveChanges());

  // The deleted link, the trashed node and the label X are left out. Results are in sortValue
  // order: merged 20, then direct 10.
  EXPECT_EQ(ids(store_->nodesWithLabel(label, "u1")), (Strings{"merged", "direct"}));
  label->setMergedLabelIds(std::nullopt);
  EXPECT_EQ(ids(store_->nodesWithLabel(label, "u1")), Strings{"direct"});
  // An empty label id matches nothing, even with direct links to "L" present.
  label->setLabelId(std::string(""));
  EXPECT_EQ(ids(store_->nodesWithLabel(label, "u1")), Strings{});
}

TEST_F(NTRNodeStoreTest, DeletingANodeTakesItsItemsAndBlobsWithTheirFiles) {
  auto doomed = node("doomed", 10);
  item(doomed, "d1", 1);
  item(doomed, "d2", 2);
  auto picture = blob(doomed, "pic", 1);
  // Stores the blob's bytes under the container at u1/pic, so deleting the node can be seen to
  // remove the file.
  ASSERT_TRUE(manager_->blobStore()->saveContents(platform::Bytes{1, 2, 3}, picture));
  auto kept = node("kept", 20);
  item(kept, "k1", 1);
  blob(kept, "keptPic", 1);
  auto otherAccountItem = item(doomed, "elsewhere", 1);
  otherAccountItem->setAccountId(std::string("u2"));
  auto orphan = store_->createNewListItem();
  orphan->setClientId(std::string("orphan"));
  orphan->setAccountId(std::string("u1"));
  ASSERT_FALSE(manager_->saveChanges());

  // Deletes the node's items and blobs by parent id and account. elsewhere (other account) and
  // orphan (no parent id) stay, and the blob's file goes at once.
  store_->deleteNode(doomed);
  EXPECT_FALSE(platform::itemExists(container() / "u1" / "pic"));
  EXPECT_EQ(sorted(ids(store_->fetchNodesWithName("ListItem", std::nullopt, {}).value())),
            (Strings{"elsewhere", "k1", "orphan"}));
  EXPECT_EQ(ids(manager_->blobStore()->fetchBlobsWithPredicate(std::nullopt, {})), Strings{"keptPic"});
  EXPECT_EQ(ids(store_->activeNodesForAccount("u1", false)), Strings{"kept"});
  // A second store reading the same files still finds two active nodes, since deletions only reach
  // disk on save.
  EXPECT_EQ(makeStore(false)->nodeStore()->activeNodesForAccount("u1", false)->size(), 2u);  // not saved yet
  ASSERT_FALSE(manager_->saveChanges());
  EXPECT_EQ(ids(makeStore(false)->nodeStore()->activeNodesForAccount("u1", false)), Strings{"kept"});

  // A node without a client id has no children by id: items without a parent stay.
  auto anonymous = node("x", 30);
  anonymous->setClientId(std::nullopt);
  store_->deleteNode(anonymous);
  EXPECT_EQ(ids(store_->listItemsForIds(Strings{"orphan"}, "u1")), Strings{"orphan"});

  // Deleting the nodes of an account also removes their blobs, and deleting its items leaves only
  // elsewhere, from account u2.
  store_->deleteNodesForAccount("u1");
  store_->deleteListItemsForAccount("u1");
  EXPECT_EQ(ids(store_->fetchNodesWithName("TopLevelNode", std::nullopt, {}).value()), Strings{});
  EXPECT_EQ(ids(store_->fetchNodesWithName("ListItem", std::nullopt, {}).value()), Strings{"elsewhere"});
  EXPECT_EQ(ids(manager_->blobStore()->fetchBlobsWithPredicate(std::nullopt, {})), Strings{});
}

TEST_F(NTRNodeStoreTest, RefreshingReadsTheNodeAgainAndRefillsItsChildren) {
  auto list = node("list", 10);
  item(list, "first", 1);
  ASSERT_FALSE(manager_->saveChanges());
  {
    // A second manager writes a new title and a new item to disk, as another context would.
    auto other = makeStore(false);
    auto theirs = other->nodeStore()->nodesForIds(Strings{"list"}, "u1")->at(0);
    theirs->setTitle(std::string("their title"));
    auto added = other->nodeStore()->createNewListItem();
    added->setClientId(std::string("second"));
    added->setTimeDeleted(NTRDate::emptyDate());
    added->setSortValue(5);
    theirs->addListItem(added);
    ASSERT_FALSE(other->saveChanges());
  }
  // An unsaved local change survives the refresh, while the saved title is read again. Items are
  // refilled by sortValue: second 5, then first 1.
  list->setColor(std::string("red"));
  EXPECT_TRUE(store_->refreshNode(list));
  EXPECT_EQ(list->title(), "their title");
  EXPECT_EQ(list->color(), "red");
  EXPECT_EQ(ids(list->listItems()), (Strings{"second", "first"}));

  // Refreshing fails for a null node, and for a node another store has since deleted.
  EXPECT_FALSE(store_->refreshNode(nullptr));
  {
    auto other = makeStore(false);
    other->nodeStore()->deleteNode(other->nodeStore()->nodesForIds(Strings{"list"}, "u1")->at(0));
    ASSERT_FALSE(other->saveChanges());
  }
  EXPECT_FALSE(store_->refreshNode(list));
}

TEST_F(NTRNodeStoreTest, AFailedFetchIsLoggedAndGivesNothing) {
  // An unknown entity name yields nullopt and logs the failure under the method's full name.
  EXPECT_EQ(store_->fetchNodesWithName("NoSuchEntity", std::nullopt, {}), std::nullopt);
  EXPECT_TRUE(log().contains("-[NTRNodeStore fetchNodesWithName:withPredicate:withSortDescriptors:withFetchLimit:]",
                             "Failed to fetch entities with error"));
  // A sort key the entity lacks also fails the fetch.
  EXPECT_EQ(store_->fetchNodesWithName("TopLevelNode", std::nullopt, {{"noSuchKey", true}}), std::nullopt);
}

TEST_F(NTRNodeStoreTest, ChangesOnAChildContextGetStoresOfTheirOwn) {
  std::optional<std::optional<platform::Error>> done;
  // The change block receives stores bound to a child context. The node store shares that block's
  // blob store but not the parent context, and its saved changes reach the parent.
  manager_->performChangesAsynchronously(
      [&](const auto&, const std::shared_ptr<NTRBlobStore>& blobStore, const auto&, const auto&,
          const std::shared_ptr<NTRNodeStore>& nodeStore) {
        EXPECT_EQ(nodeStore->blobStore(), blobStore);
        EXPECT_NE(nodeStore->context(), manager_->parentContext());
        auto n = nodeStore->createNewNode();
        n->setClientId(std::string("fromChild"));
        n->setAccountId(std::string("u1"));
        n->setType(std::string(kNodeTypeList));
        n->setTimeTrashed(NTRDate::emptyDate());
        n->setTimeDeleted(NTRDate::emptyDate());
      },
      [&](const std::optional<platform::Error>& error) { done = error; });
  // Runs the main loop until the completion handler stores its result; an empty error there means
  // success.
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return done.has_value(); }));
  EXPECT_FALSE(*done);
  EXPECT_EQ(ids(store_->activeNodesForAccount("u1")), Strings{"fromChild"});
}

}  // namespace
