// The merge of an answer: the account's settings, times and labels, and the rule that decides
// whether a server copy may overwrite a local node.
#include "Source/Model/NTRLabel.h"
#include "Source/Store/NTRLabelStore.h"
#include "Source/Sync/tests/NTRSyncTestSupport.h"
#include "Source/Util/NTRDate.h"
#include "platform/base/json_reader.h"

namespace {

using ntr_sync_test::kAccountId;

// The same instant as the "created" text "2024-05-01T10:20:30Z" used in the answers below. That is
// why a label's or the account's created time compares equal to it after a merge. It is also
// SetUp's update time for the account and the default time that apply remembers.
const platform::Date kBefore = platform::Date::fromSecondsSince1970(1714558830);

// Turns test JSON into the server's user-info object. A text that is not a JSON object fails the
// test here.
std::shared_ptr<JRCRNotes_UserInfo> userInfo(const std::string& json) {
  auto parsed = platform::json::parse(json);
  EXPECT_TRUE(parsed && parsed->object()) << json;
  return JRCRNotes_UserInfo::objectWithJSON(parsed->object());
}

class NTRNodeSyncMergeTest : public ntr_sync_test::NTRSyncTest {
 protected:
  // Starts each test with known list settings, an update time of kBefore, a dirty account and two
  // labels, so a test can see exactly which of these a merge changes.
  void SetUp() override {
    account_ = makeAccount();
    account_->setListSettingsCheckedItemsPolicy("DEFAULT");
    account_->setListSettingsNewItemPlacement("BOTTOM");
    account_->setTimeUpdated(kBefore);
    account_->setIsDirty(true);
    kept_ = addLabel("keep", "Kept");
    dropped_ = addLabel("drop", "Dropped");
    save();
  }
  std::shared_ptr<NTRLabel> addLabel(const std::string& id, const std::string& name) {
    auto label = store_->labelStore()->createNewLabel();
    label->setLabelId(id);
    label->setName(name);
    label->setAccount(account_);
    return label;
  }
  // `remembered` is the account's update time as it stood when the request was built.
  // updateAccount compares it with the stored time and returns false, changing nothing, when they
  // differ. The default kBefore matches SetUp, so the merge goes ahead.
  bool apply(const std::string& json, std::optional<platform::Date> remembered = kBefore) {
    return manager_->updateAccount(account_, userInfo(json), *store_->labelStore(), remembered);
  }
  // Only labels that are not deleted count. A label without an id is filed under the empty key.
  std::map<std::string, std::shared_ptr<NTRLabel>> labels() {
    std::map<std::string, std::shared_ptr<NTRLabel>> byId;
    for (const auto& label : account_->labels())
      if (!label->isDeleted()) byId[label->labelId().value_or("")] = label;
    return byId;
  }

  std::shared_ptr<NTRAccount> account_;
  std::shared_ptr<NTRLabel> kept_;
  std::shared_ptr<NTRLabel> dropped_;
};

TEST_F(NTRNodeSyncMergeTest, TheServerLabelSetReplacesTheLocalOne) {
  // "keep" is on both sides and is updated in place, "drop" is missing from the answer and gets
  // deleted, and "new" is created, which leaves two live labels.
  ASSERT_TRUE(apply(R"({"labels": [
      {"mainId": "keep", "name": "Renamed", "revision": 3, "mergedIds": ["a", "b"],
       "timestamps": {"created": "2024-05-01T10:20:30Z", "updated": "2024-05-02T00:00:00Z"}},
      {"mainId": "new", "name": "Fresh"}]})"));
  auto now = labels();
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(now["keep"], kept_) << "updated in place";
  EXPECT_EQ(kept_->name(), "Renamed");
  EXPECT_EQ(kept_->baseVersion(), 3);
  // The answer's mergedIds list ["a", "b"] is stored joined with colons.
  EXPECT_EQ(kept_->mergedLabelIds(), "a:b");
  EXPECT_EQ(kept_->timeCreated(), kBefore);
  // The label's last-used time comes from the server's "updated" timestamp, while its created time
  // comes from "created".
  EXPECT_EQ(kept_->timeLastUsed(), platform::Date::fromSecondsSince1970(1714608000));
  EXPECT_EQ(kept_->timeDeleted(), NTRDate::emptyDate());
  EXPECT_TRUE(dropped_->isDeleted());
  EXPECT_EQ(now["new"]->name(), "Fresh");
  EXPECT_FALSE(now["new"]->mergedLabelIds());
  EXPECT_EQ(now["new"]->timeCreated(), NTRDate::emptyDate());
  // A merge that goes through clears the account's dirty flag.
  EXPECT_EQ(account_->isDirty(), false);

  // No label list at all deletes every label.
  ASSERT_TRUE(apply("{}", account_->timeUpdated()));
  EXPECT_TRUE(labels().empty());
}

TEST_F(NTRNodeSyncMergeTest, OnlyTheSettingsAndTimesTheAnswerCarriesChange) {
  ASSERT_TRUE(apply(R"({"settings": {"singleSettings": [
      {"type": "GLOBAL_NEW_LIST_ITEM_PLACEMENT", "globalNewListItemPlacementValue": "BOTTOM"},
      {"type": "OTHER", "globalCheckedListItemsPolicyValue": "GRAVEYARD"},
      {"type": "GLOBAL_NEW_LIST_ITEM_PLACEMENT", "globalNewListItemPlacementValue": "TOP"}]},
      "labels": [{"mainId": "keep"}, {"mainId": "drop"}]})"));
  EXPECT_EQ(account_->listSettingsNewItemPlacement(), "TOP") << "the last item of a type wins";
  // The "OTHER" item carries a checked-items value, but only an item of the matching type sets the
  // policy.
  EXPECT_EQ(account_->listSettingsCheckedItemsPolicy(), "DEFAULT");
  EXPECT_EQ(account_->timeUpdated(), kBefore) << "no timestamps leave the times";

  // Unlike an answer with no timestamps object, one that carries it writes every time: "updated"
  // is absent here, so timeUpdated becomes the empty date.
  ASSERT_TRUE(apply(R"({"timestamps": {"created": "2024-05-01T10:20:30Z"}, "labels": []})"));
  EXPECT_EQ(account_->timeCreated(), kBefore);
  EXPECT_EQ(account_->timeUpdated(), NTRDate::emptyDate());
}

TEST_F(NTRNodeSyncMergeTest, ALocalChangeDuringTheRequestWins) {
  struct Case {
    const char* name;
    std::optional<platform::Date> remembered;
  };
  // The two cases are a remembered time one second before the stored kBefore, and no remembered
  // time while the store holds one. Both count as a local change since the request, so
  // updateAccount refuses the whole answer.
  for (const auto& c : {Case{"changed one second later", kBefore.addingSeconds(-1)},
                        Case{"updated after having no time", std::nullopt}}) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(apply(R"({"settings": {"singleSettings": [
        {"type": "GLOBAL_CHECKED_LIST_ITEMS_POLICY", "globalCheckedListItemsPolicyValue": "GRAVEYARD"}]}})",
                       c.remembered));
    EXPECT_EQ(account_->listSettingsCheckedItemsPolicy(), "DEFAULT");
    // The answer names no labels, which would otherwise delete both, so two labels still left
    // shows the refusal covered the labels too.
    EXPECT_EQ(labels().size(), 2u);
    EXPECT_EQ(account_->isDirty(), true);
  }
}

// The server's user info reaches the account through a pass, which reports it.
TEST_F(NTRNodeSyncMergeTest, APassAppliesTheServersUserInfoAndReportsIt) {
  // A clean account at version "0" on protocol 2 makes this an ordinary pass, so the only reports
  // are the node report, the account report and the finish.
  account_->setLastSyncVersion("0");
  account_->setSyncProtocolVersion(2);
  account_->setIsDirty(false);
  save();
  auto parsed = platform::json::parse(R"({"labels": [{"mainId": "keep", "name": "From the web"}]})");
  server_->setUserInfo(kAccountId, parsed->object());
  syncAndWait();
  EXPECT_EQ(delegate_->events, (std::vector<std::string>{"nodes ||", "account", "finish"}));
  EXPECT_EQ(kept_->name(), "From the web");
  // "drop" is missing from the server's label list, so the pass deletes it just as a direct
  // updateAccount would.
  EXPECT_TRUE(labels().count("drop") == 0);
}

TEST_F(NTRNodeSyncMergeTest, ANodeChangedDuringTheRequestStaysDirtyAndLearnsItsServerId) {
  account_->setLastSyncVersion("0");
  account_->setSyncProtocolVersion(2);
  save();
  auto sent = addNote("sent", "Sent as is");
  auto edited = addNote("edited", "Before");
  save();
  // The user edits one note once the request was built and before its answer is merged.
  auto hold = server_->holdNextSync(notesserver::SyncHold::Point::beforeApplying);
  manager_->syncNodes();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return hold->isHeld(); }, 20));
  // The edit raises the note above the version the request sent, so the conflict rule keeps the
  // local copy. The merge still writes the server id it learned.
  edited->setTitle("After");
  edited->markDirty(true);
  save();
  hold->release();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return delegate_->finishes == 1 && !manager_->isSyncing(); }, 30));
  EXPECT_EQ(sent->isDirty(), false);
  EXPECT_EQ(edited->isDirty(), true) << "its newer change is sent by the next pass";
  EXPECT_EQ(edited->title(), "After");
  EXPECT_TRUE(edited->serverId().has_value());
  EXPECT_EQ(edited->serverId(), server_->account(kAccountId).findNode("edited")->serverId);
}

TEST(NTRNodeSyncRuleTest, ADeletionNeedsATimeAfterTheEpoch) {
  auto node = [](const std::string& deleted) {
    auto parsed = platform::json::parse(R"({"timestamps": {"deleted": ")" + deleted + R"("}})");
    return JRCRNotes_Node::objectWithJSON(parsed->object());
  };
  // A deletion time exactly at the epoch does not count as deleted, one second later does, and a
  // node with no timestamps is not deleted.
  EXPECT_FALSE(NTRNodeSyncManager::isServerNodeDeleted(*node("1970-01-01T00:00:00Z")));
  EXPECT_TRUE(NTRNodeSyncManager::isServerNodeDeleted(*node("1970-01-01T00:00:01Z")));
  EXPECT_FALSE(NTRNodeSyncManager::isServerNodeDeleted(*JRCRNotes_Node::object()));
}

}  // namespace
