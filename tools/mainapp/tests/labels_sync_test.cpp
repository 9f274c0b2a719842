// The stand-in main app's labels reach the notes server as the notes app's own do: a labelled note
// and an account with a new label are due to be sent, a sync in flight keeps them, and a change whose
// save keeps losing to another program's is reported as a failure.
#include <algorithm>

#include "Source/Model/NTRLabel.h"
#include "Source/Model/NTRNodeLabel.h"
#include "Source/Store/NTRLabelStore.h"
#include "Source/Store/NTRNodeStore.h"
#include "Source/Sync/NTRNodeSyncManager.h"
#include "Source/Sync/tests/NTRSyncTestSupport.h"
#include "Source/Util/NTRDate.h"
#include "platform/base/json_reader.h"
#include "platform/dispatch/run_main_loop.h"
#include "rest_client/JRCRDateTime.h"
#include "tools/mainapp/tests/mainapp_fixture.h"

namespace {

using platform::json::Object;

// The label ids of a note's or a user info's list: "labelId" of each link still alive, or
// "mainId" of each label.
std::vector<std::string> idsIn(const Object& owner, const char* list, const char* key) {
  std::vector<std::string> ids;
  const auto* items = owner.find(list);
  if (!items || !items->array()) return ids;
  for (const auto& item : *items->array()) {
    if (!item.object()) continue;
    if (const auto* deleted = item.object()->find("deleted");
        deleted && deleted->string() && *deleted->string() != "1970-01-01T00:00:00Z")
      continue;
    const auto* id = item.object()->find(key);
    ids.push_back(id && id->string() ? *id->string() : "?");
  }
  return ids;
}

// Seconds since 1970 of a stored time; 0 for none.
double seconds(const std::optional<platform::Date>& date) { return date ? date->secondsSince1970() : 0; }

class LabelsAreSentTest : public mainapp_test::MainAppFixture {
 protected:
  // An account u1 with label L1 and note n1, made by the main app.
  void SetUp() override {
    auto run = mainApp("add-account u1 a@example.com add-label u1 L1 Work add-note u1 n1 One");
    ASSERT_EQ(run.status, 0) << run.output;
  }

  // Puts the account and the note in the state a finished sync leaves them: clean, the note with a
  // server id, the account updated at `accountUpdated`.
  void markSynced(platform::Date accountUpdated) {
    auto manager = openStore();
    auto account = manager->accountStore()->getAccountById("u1");
    account->setIsDirty(false);
    account->setTimeUpdated(accountUpdated);
    auto note = this->note(*manager);
    ASSERT_TRUE(note);
    note->setIsDirty(false);
    note->setServerId(std::string("server-n1"));
    note->setBaseVersion(std::string("1"));
    auto items = manager->nodeStore()->dirtyListItemsForAccount("u1");
    ASSERT_TRUE(items);
    for (const auto& item : *items) item->setIsDirty(false);
    ASSERT_FALSE(manager->saveChanges());
    clientVersion_ = note->localClientVersion().value_or(0);
  }

  static std::shared_ptr<NTRTopLevelNode> note(NTRStoreManager& manager) {
    return manager.nodeStore()->nodeWithClientId(std::string_view("n1"), std::nullopt, std::string_view("u1"));
  }

  std::int64_t clientVersion_ = 0;
};

TEST_F(LabelsAreSentTest, LabellingASyncedNoteMakesItDueToBeSentWithTheLink) {
  const auto before = platform::Date::now().addingSeconds(-60);
  markSynced(before);
  {
    auto manager = openStore();
    auto body = JRCRNotes_UpSync::object();
    NTRNodeSyncManager::make(manager)->populateDirtyNodesToUpsync(*body, "u1");
    ASSERT_TRUE(body->nodes().value()->empty()) << "nothing waits to be sent before the label";
  }

  auto run = mainApp("label-note u1 n1 L1");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "Labelled note n1 with L1\n");

  auto manager = openStore();
  auto labelled = note(*manager);
  EXPECT_EQ(labelled->isDirty(), true);
  EXPECT_GT(labelled->localClientVersion().value_or(0), clientVersion_);
  EXPECT_GT(seconds(labelled->timeUpdated()), before.secondsSince1970());
  EXPECT_GT(seconds(labelled->timeUserEdited()), before.secondsSince1970()) << "labelling is the user's edit of the note";
  auto body = JRCRNotes_UpSync::object();
  const auto versions = NTRNodeSyncManager::make(manager)->populateDirtyNodesToUpsync(*body, "u1");
  const auto wire = JRCRNotesElements<JRCRNotes_Node>(body->nodes());
  ASSERT_EQ(wire.size(), 1u) << "the note alone: its items did not change";
  EXPECT_EQ(wire[0]->identifier().value_or(""), "n1");
  EXPECT_EQ(idsIn(*wire[0]->JSONObject(), "labelIds", "labelId"), std::vector<std::string>{"L1"});
  EXPECT_EQ(versions.at("n1"), labelled->localClientVersion());

  // Labelled again: nothing changes.
  run = mainApp("label-note u1 n1 L1");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "Note n1 already has label L1\n");
  EXPECT_EQ(note(*openStore())->localClientVersion(), labelled->localClientVersion());
}

TEST_F(LabelsAreSentTest, AddingALabelMakesTheAccountDueToBeSentWithItsLabels) {
  struct Case {
    const char* labelId;
    double storedUpdateFromNow;  // seconds
  };
  // A stored time ahead of the clock was given by another device whose clock runs ahead. The
  // account's time must move on all the same, or a sync in flight would take the server's labels
  // over the new one.
  for (const Case c : {Case{"L2", -60}, Case{"L3", 600}}) {
    SCOPED_TRACE(c.labelId);
    const auto stored = platform::Date::now().addingSeconds(c.storedUpdateFromNow);
    markSynced(stored);

    auto run = mainApp(std::string("add-label u1 ") + c.labelId + " Errands");
    ASSERT_EQ(run.status, 0) << run.output;
    auto manager = openStore();
    auto account = manager->accountStore()->getAccountById("u1");
    EXPECT_EQ(account->isDirty(), true);
    EXPECT_GT(seconds(account->timeUpdated()), stored.secondsSince1970());
    auto userInfo = NTRNodeSyncManager::serverUserInfoFromAccount(*account)->JSONObject();
    const auto labels = idsIn(*userInfo, "labels", "mainId");
    EXPECT_NE(std::find(labels.begin(), labels.end(), c.labelId), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "L1"), labels.end());
  }
}

// Another program saves the same row while each save of the stand-in is under way, as a sync of
// the account beside it could: the stand-in tries a few times, then fails, and says so.
TEST_F(LabelsAreSentTest, AChangeWhoseSaveKeepsLosingIsAFailureAndSavesNothing) {
  struct Case {
    const char* command;
    const char* trigger;  // bumps the version of the row the command changes, as another save would
    const char* printed;
  };
  const Case cases[] = {
      {"label-note u1 n1 L1",
       "CREATE TRIGGER other_save AFTER INSERT ON NodeLabel "
       "BEGIN UPDATE TopLevelNode SET _opt = _opt + 1 WHERE _pk = NEW.node; END",
       "Labelled"},
      {"add-label u1 L2 Errands",
       "CREATE TRIGGER other_save AFTER INSERT ON Label "
       "BEGIN UPDATE Account SET _opt = _opt + 1 WHERE _pk = NEW.account; END",
       "Added label"},
  };
  markSynced(platform::Date::now().addingSeconds(-60));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    runSqlOnStore(c.trigger);
    auto run = mainApp(c.command);
    runSqlOnStore("DROP TRIGGER other_save");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.output.find(c.printed), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("other programs saved the same notes store rows first, 3 times in a row"),
              std::string::npos)
        << run.output;

    auto manager = openStore();
    auto account = manager->accountStore()->getAccountById("u1");
    EXPECT_EQ(account->isDirty(), false);
    EXPECT_EQ(manager->labelStore()->labelsForAccount(account).size(), 1u);
    auto stored = note(*manager);
    EXPECT_TRUE(stored->nodeLabels().empty());
    EXPECT_EQ(stored->isDirty(), false);
  }
}

// A sync against the stand-in notes server while the stand-in main app labels a note and adds a
// label: the request is on its way when the main app saves, and its answer is merged after.
class LabelsDuringASyncTest : public ntr_sync_test::NTRSyncTest {
 protected:
  mainapp_test::Outcome mainApp(const std::string& arguments) {
    return mainapp_test::runCommand(std::string("'") + VELL_MAINAPP + "' --container '" + container().string() + "' " +
                                    arguments);
  }
  // The user info another device sends: no labels, updated by its clock, ten minutes ahead.
  void otherDeviceSendsUserInfo() {
    const auto updated = JRCRDateTime::dateTimeWithDate(platform::Date::now().addingSeconds(600))->RFC3339String();
    auto parsed = platform::json::parse(R"({"labels": [], "timestamps": {"updated": ")" + updated + R"("}})");
    ASSERT_TRUE(parsed);
    server_->setUserInfo(ntr_sync_test::kAccountId, parsed->object());
  }
};

TEST_F(LabelsDuringASyncTest, ALabelAndALinkSavedWhileTheRequestIsOnItsWayAreKeptAndSent) {
  makeAccount();
  save();
  auto run = mainApp("add-note u1 n1 One");
  ASSERT_EQ(run.status, 0) << run.output;
  otherDeviceSendsUserInfo();
  syncAndWait();
  ASSERT_EQ(delegate_->events.back(), "finish") << eventsText();

  // The user edits the note; another device changes the user info again.
  auto note = store_->nodeStore()->nodeWithClientId(std::string_view("n1"), std::nullopt, std::string_view("u1"));
  ASSERT_TRUE(note && note->isDirty() == false);
  note->setTitle("One, edited");
  note->markDirty(true, true);
  save();
  otherDeviceSendsUserInfo();

  // The request, built at once, carries the note and the account as they were; the answer is
  // merged on the main thread, after the main app's save.
  const int finishes = delegate_->finishes;
  manager_->syncNodes();
  ASSERT_TRUE(manager_->isSyncing());
  run = mainApp("add-label u1 L1 Work label-note u1 n1 L1");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return delegate_->finishes > finishes && !manager_->isSyncing(); }, 60));
  // Whatever the chain left dirty goes now.
  syncAndWait();
  for (const auto& event : delegate_->events) EXPECT_EQ(event.rfind("finish ", 0), std::string::npos) << eventsText();

  const auto state = server_->account(ntr_sync_test::kAccountId);
  const auto* sent = state.findNode("n1");
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(idsIn(*sent->json, "labelIds", "labelId"), std::vector<std::string>{"L1"});
  ASSERT_TRUE(state.userInfo());
  EXPECT_EQ(idsIn(*state.userInfo(), "labels", "mainId"), std::vector<std::string>{"L1"});

  // The store as another program opens it now: both kept, nothing left to send.
  auto fresh = makeStore(false);
  auto account = fresh->accountStore()->getAccountById(ntr_sync_test::kAccountId);
  ASSERT_TRUE(account);
  ASSERT_TRUE(fresh->labelStore()->labelWithId("L1", account));
  auto labelled = fresh->nodeStore()->nodeWithClientId(std::string_view("n1"), std::nullopt, std::string_view("u1"));
  ASSERT_TRUE(labelled);
  EXPECT_EQ(fresh->labelStore()->nodeLabelNamesForNode(labelled, fresh->labelStore()->labelsByIds(account)),
            std::vector<std::string>{"Work"});
  EXPECT_EQ(labelled->isDirty(), false);
  EXPECT_EQ(account->isDirty(), false);
}

}  // namespace
