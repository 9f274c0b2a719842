// The sync pass against the stand-in notes server: the first pass of a new account, passes that send
// nothing already in sync, the chain of passes, failed requests and answers, and upgrades.
#include "Source/Model/NTRSharee.h"
#include "Source/Store/NTRShareeStore.h"
#include "Source/Sync/tests/NTRSyncTestSupport.h"
#include "platform/base/user_defaults.h"
#include "platform/dispatch/dispatch_queue.h"

namespace {

using ntr_sync_test::kAccountId;
using platform::json::Object;

class NTRNodeSyncManagerTest : public ntr_sync_test::NTRSyncTest {
 protected:
  std::shared_ptr<NTRAccount> account() { return store_->accountStore()->getAccountById(kAccountId); }
  // An account that synced before (version "0" of the current protocol).
  std::shared_ptr<NTRAccount> makeSyncedAccount() {
    auto made = makeAccount();
    made->setLastSyncVersion("0");
    made->setSyncProtocolVersion(2);
    return made;
  }
  // The body the server received in sync `index`.
  const Object& received(std::size_t index) {
    syncs_ = server_->syncs();
    EXPECT_GT(syncs_.size(), index);
    return *syncs_.at(index).body;
  }
  std::size_t sentNodes(std::size_t index) {
    const auto* nodes = received(index).find("nodes");
    return nodes && nodes->array() ? nodes->array()->size() : 0;
  }
  std::vector<notesserver::ReceivedSync> syncs_;
};

TEST_F(NTRNodeSyncManagerTest, WithoutAnAccountIdNothingHappens) {
  for (auto authorizer : {std::shared_ptr<SSOAuthorization>(),
                          std::shared_ptr<SSOAuthorization>(std::make_shared<ntr_sync_test::TokenAuthorization>(
                              ntr_sync_test::kToken, ntr_sync_test::makeIdentity(std::nullopt, "a@b.test")))}) {
    manager_->setAuthorizer(authorizer);
    manager_->syncNodes();
    EXPECT_FALSE(manager_->isSyncing());
  }
  platform::runMainLoopUntil([] { return false; }, 0.2);
  EXPECT_TRUE(server_->syncs().empty());
  EXPECT_TRUE(delegate_->events.empty());
}

TEST_F(NTRNodeSyncManagerTest, AFirstPassCreatesTheAccountSendsMergesAndReports) {
  addNote("note-1");
  addListItem("item-1", "note-1");
  save();
  syncAndWait();

  EXPECT_EQ(delegate_->events, (std::vector<std::string>{"start", "nodes note-1||", "finish"}));
  const auto& body = received(0);
  EXPECT_FALSE(body.contains("targetVersion")) << "a new account names no version";
  EXPECT_FALSE(body.contains("kind"));
  EXPECT_EQ(sentNodes(0), 2u);
  const auto& header = *body.find("requestHeader")->object();
  EXPECT_EQ(*header.find("clientPlatform")->string(), "IOS");
  const auto& version = *header.find("clientVersion")->object();
  EXPECT_EQ(*version.find("major")->string(), "1");
  EXPECT_EQ(*version.find("minor")->string(), "2");
  EXPECT_EQ(*version.find("build")->string(), "3");
  EXPECT_FALSE(version.contains("revision"));
  std::vector<std::string> capabilities;
  for (const auto& item : *header.find("capabilities")->array()) capabilities.push_back(*item.object()->find("type")->string());
  EXPECT_EQ(capabilities, (std::vector<std::string>{"TR", "EC", "SH", "LB", "RB", "AN"}));

  auto stored = account();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->accountName(), "ada@example.com");
  EXPECT_EQ(*header.find("clientSessionId")->string(), stored->clientSessionId());
  EXPECT_EQ(stored->lastSyncVersion(), "2");
  EXPECT_EQ(stored->syncProtocolVersion(), 2);
  EXPECT_EQ(stored->isSyncComplete(), true);
  auto note = store_->nodeStore()->nodeWithClientId("note-1", std::nullopt, kAccountId);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->isDirty(), false);
  EXPECT_EQ(note->serverId(), server_->account(kAccountId).findNode("note-1")->serverId);
  auto items = store_->nodeStore()->listItemsForIds(std::vector<std::string>{"item-1"}, kAccountId);
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ(items->front()->isDirty(), false);
  EXPECT_EQ(items->front()->parentServerId(), note->serverId());

  // The second pass sends nothing that is already in sync.
  syncAndWait();
  EXPECT_EQ(sentNodes(1), 0u);
  EXPECT_EQ(*received(1).find("targetVersion")->string(), "2");
  EXPECT_EQ(delegate_->events.back(), "finish");
  EXPECT_EQ(delegate_->events.size(), 5u) << "no initial-sync report for a known account";
}

TEST_F(NTRNodeSyncManagerTest, ACallDuringAPassLeadsToOneMorePassAfterIt) {
  makeAccount();
  addNote("note-1");
  save();
  manager_->syncNodes();
  manager_->syncNodes();
  EXPECT_TRUE(manager_->syncRequested());
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return delegate_->finishes == 2 && !manager_->isSyncing(); }, 30));
  EXPECT_EQ(server_->syncs().size(), 2u);
  EXPECT_EQ(sentNodes(0), 1u);
  EXPECT_EQ(sentNodes(1), 0u);
  EXPECT_FALSE(manager_->syncRequested());
}

TEST_F(NTRNodeSyncManagerTest, AnOldProtocolVersionRestartsFromVersionZero) {
  auto stored = makeAccount();
  stored->setLastSyncVersion("5");
  save();
  syncAndWait();
  EXPECT_EQ(*received(0).find("targetVersion")->string(), "0");
  EXPECT_EQ(delegate_->events.front(), "nodes ||") << "a known version reports no initial sync";
  EXPECT_EQ(account()->syncProtocolVersion(), 2);
}

TEST_F(NTRNodeSyncManagerTest, LeftOverNodesLeadToTheNextPassAfterEachFinish) {
  for (int i = 0; i < 230; ++i) addNote(std::string("n").append(std::to_string(i)));
  save();
  syncAndWait(3);  // a pass that leaves dirty nodes behind reports its finish and starts the next
  EXPECT_FALSE(manager_->hasPendingBatch());
  EXPECT_EQ(server_->syncs().size(), 3u);
  EXPECT_EQ(sentNodes(0), 100u);
  EXPECT_EQ(sentNodes(2), 30u);
  EXPECT_EQ(store_->nodeStore()->dirtyTopLevelNodesForAccount(kAccountId)->size(), 0u);
  EXPECT_EQ(server_->account(kAccountId).nodes().size(), 230u);
  EXPECT_EQ(account()->lastSyncVersion(), "230");
}

TEST_F(NTRNodeSyncManagerTest, TruncatedAnswersChainPassesWithOneFinish) {
  for (int i = 0; i < 90; ++i) addNote(std::string("n").append(std::to_string(i)));
  save();
  syncAndWait();
  // The device starts over from version "0" while the server cuts its answers after 40 nodes.
  account()->setLastSyncVersion("0");
  save();
  notesserver::AnswerOptions options;
  options.maxNodesPerAnswer = 40;
  server_->setAnswerOptions(options);
  delegate_->events.clear();
  syncAndWait();
  EXPECT_EQ(server_->syncs().size(), 4u);
  ASSERT_EQ(delegate_->events.size(), 4u) << eventsText();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(delegate_->events[i].rfind("nodes ", 0), 0u) << delegate_->events[i];
  EXPECT_EQ(delegate_->events[3], "finish");
  EXPECT_EQ(account()->lastSyncVersion(), "90");
  EXPECT_EQ(account()->isSyncComplete(), true);
}

TEST_F(NTRNodeSyncManagerTest, AChainStopsAtItsBoundWithWorkLeft) {
  for (int i = 0; i < 250; ++i) addNote(std::string("n").append(std::to_string(i)));
  save();
  manager_->setMaxChainedPasses(2);
  delegate_->onFinish = [](NTRNodeSyncManager&, const std::optional<platform::Error>&) {};
  manager_->syncNodes();
  ASSERT_TRUE(platform::runMainLoopUntil(
      [&] {
        return !manager_->isSyncing() && !delegate_->events.empty() &&
               delegate_->events.back() == "finish " + std::string(kNTRNodeSyncErrorDomain) + " -2";
      },
      60));
  EXPECT_EQ(server_->syncs().size(), 2u);
  EXPECT_EQ(store_->nodeStore()->dirtyTopLevelNodesForAccount(kAccountId)->size(), 50u);
}

TEST_F(NTRNodeSyncManagerTest, AFailedRequestReportsOnceAndChangesNothing) {
  makeSyncedAccount();
  auto note = addNote("note-1");
  auto sharee = store_->shareeStore()->createNewSharee();
  sharee->setEmail("b@x.test");
  sharee->setRequestType(std::string(kShareeRequestWritePendingUpsync));
  sharee->setNode(note);
  note->setServerId("srv-known");
  note->setRealtimeDataServerVersion("r1");
  save();
  server_->queueStatuses({400});
  bool startedFromReport = false;
  delegate_->onFinish = [&](NTRNodeSyncManager& manager, const std::optional<platform::Error>& error) {
    if (!error) return;
    manager.syncNodes();  // still syncing: this only asks for another pass later
    startedFromReport = manager.isSyncing() && manager.syncRequested();
  };
  syncAndWait();

  ASSERT_EQ(delegate_->events.size(), 1u);
  EXPECT_EQ(delegate_->events[0].rfind("finish ", 0), 0u);
  EXPECT_TRUE(startedFromReport);
  EXPECT_FALSE(manager_->isSyncing());
  EXPECT_EQ(server_->syncs().size(), 1u) << "a failed pass starts none by itself";
  EXPECT_EQ(note->isDirty(), true);
  EXPECT_EQ(sharee->requestType(), kShareeRequestWritePendingUpsync) << "the server did not take the request";
  EXPECT_EQ(account()->lastSyncVersion(), "0");

  // The next call starts a pass, which now goes through and resends the share request.
  delegate_->onFinish = nullptr;
  syncAndWait();
  EXPECT_EQ(server_->syncs().size(), 2u) << eventsText();
  EXPECT_TRUE(received(1).find("nodes")->array()->at(0).object()->contains("shareRequests"));
  // The answer lists the person as a writer: the request went through and no state is left.
  EXPECT_EQ(sharee->requestType(), std::nullopt);
  EXPECT_EQ(sharee->role(), kShareeRoleWriter);
}

TEST_F(NTRNodeSyncManagerTest, AnEmptyOrUnreadableAnswerIsAFailedPass) {
  struct Case {
    const char* name;
    std::string body;
  };
  for (const auto& c : {Case{"empty", ""}, Case{"not JSON", "<html>busy</html>"}, Case{"a JSON array", "[]"}}) {
    SCOPED_TRACE(c.name);
    auto stored = account() ? account() : makeSyncedAccount();
    stored->setLastSyncVersion("0");
    addNote(std::string("note-") + c.name);
    save();
    server_->queueRawAnswers({c.body});
    delegate_->events.clear();
    syncAndWait();
    ASSERT_EQ(delegate_->events.size(), 1u) << eventsText();
    EXPECT_NE(delegate_->events[0], "finish") << "the pass must fail";
    EXPECT_EQ(account()->lastSyncVersion(), "0") << "the stored version stays";
    EXPECT_EQ(store_->nodeStore()->dirtyTopLevelNodesForAccount(kAccountId)->size(), 1u);
    syncAndWait();  // the next pass sends the note
    EXPECT_EQ(delegate_->events.back(), "finish");
  }
}

// Answers the server controls but that cannot be merged fail their pass with a reason, before
// anything is merged: a version that is not a text (merging it would clear the stored version), and
// a truncated answer with nothing new (asking again would bring the same, up to the chain's bound).
TEST_F(NTRNodeSyncManagerTest, AMalformedVersionOrATruncatedAnswerWithoutProgressFailsThePass) {
  struct Case {
    const char* name;
    std::string body;
    NTRNodeSyncError code;
  };
  const Case cases[] = {
      {"numeric version", R"({"kind": "notes#downSync", "toVersion": 17, "nodes": []})", NTRNodeSyncErrorMalformedVersion},
      {"object version", R"({"kind": "notes#downSync", "toVersion": {"v": "17"}})", NTRNodeSyncErrorMalformedVersion},
      {"truncated, same version", R"({"kind": "notes#downSync", "toVersion": "0", "truncated": true, "nodes": []})",
       NTRNodeSyncErrorNoProgress},
      {"truncated, no version", R"({"kind": "notes#downSync", "truncated": true})", NTRNodeSyncErrorNoProgress},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stored = account() ? account() : makeSyncedAccount();
    stored->setLastSyncVersion("0");
    save();
    const auto before = server_->syncs().size();
    server_->queueRawAnswers({c.body});
    delegate_->events.clear();
    syncAndWait();
    ASSERT_EQ(delegate_->events.size(), 1u) << eventsText();
    EXPECT_EQ(delegate_->events[0], "finish " + std::string(kNTRNodeSyncErrorDomain) + " " + std::to_string(c.code));
    EXPECT_EQ(server_->syncs().size(), before + 1) << "no further pass of the chain";
    EXPECT_EQ(account()->lastSyncVersion(), "0") << "the stored version stays";
  }
}

TEST_F(NTRNodeSyncManagerTest, AnUpgradeRecommendationMergesNothing) {
  makeSyncedAccount();
  addNote("note-1");
  save();
  notesserver::AnswerOptions options;
  options.upgradeRecommended = true;
  server_->setAnswerOptions(options);
  syncAndWait();
  EXPECT_EQ(delegate_->events, (std::vector<std::string>{"upgrade", "nodes ||", "finish"}));
  EXPECT_FALSE(delegate_->upgradeOnMainThread) << "it arrives on the merge's queue";
  EXPECT_EQ(account()->lastSyncVersion(), "0");
  EXPECT_EQ(store_->nodeStore()->dirtyTopLevelNodesForAccount(kAccountId)->size(), 1u);
  EXPECT_EQ(platform::UserDefaults::standardUserDefaults()->stringForKey(NTRNodeSyncManager::kDeprecatedClientVersionKey),
            "1.2.3");
}

// The main context changes the account while the answer is merged: the merge's save conflicts, and
// the pass fails instead of reporting a merge that never reached the store.
TEST_F(NTRNodeSyncManagerTest, AMergeSaveThatConflictsIsMergedAgainAndFailsThePassOnlyWhenNoPassIsLeft) {
  auto mine = makeSyncedAccount();
  addNote("note-1");
  save();
  // Another change of the account is saved while the merge runs: the merge's save conflicts. With
  // no pass left in the chain, the pass fails.
  manager_->setMaxChainedPasses(1);
  manager_->setAfterMergeHookForTesting(
      [&] { platform::DispatchQueue::main()->sync([&] { mine->setListSettingsNewItemPlacement("TOP"); }); });
  syncAndWait();
  ASSERT_EQ(delegate_->events.size(), 1u) << eventsText();
  EXPECT_EQ(delegate_->events[0].rfind("finish ", 0), 0u) << "the pass must fail";
  EXPECT_EQ(mine->lastSyncVersion(), "0") << "nothing of the answer was stored";
  EXPECT_EQ(store_->nodeStore()->dirtyTopLevelNodesForAccount(kAccountId)->size(), 1u);

  // With passes left, the conflicting rows are merged again (another program's sync of the
  // account beside this one) and the pass goes through.
  manager_->setMaxChainedPasses(NTRNodeSyncManager::kDefaultMaxChainedPasses);
  int merges = 0;
  manager_->setAfterMergeHookForTesting([&] {
    if (merges++ == 0)
      platform::DispatchQueue::main()->sync([&] { mine->setListSettingsNewItemPlacement("BOTTOM"); });
  });
  syncAndWait();
  EXPECT_EQ(merges, 2);
  EXPECT_EQ(delegate_->events.back(), "finish") << eventsText();
  EXPECT_EQ(store_->nodeStore()->dirtyTopLevelNodesForAccount(kAccountId)->size(), 0u);
}

}  // namespace
