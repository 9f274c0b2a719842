// Two programs sharing one container and one account at once, each with its own view of the notes
// store (a store stack and a node sync of its own), in the orders of reading, sending, merging and
// saving that parted the store from the server: the server holds a program's request before or
// after applying it, or a program's merge waits before its save, until the test lets it go on. A
// program's pass waits for the other's to end (the account's sync turn), so no request carries a
// copy older than one the other program sent. In every order, once the programs are done and one
// more sync has run alone, each server node is in the store once and the store's copy is the
// server's, at the server's version, and every change a program saved is in both.
#include <atomic>

#include "Source/Model/NTRNodeLabel.h"
#include "Source/Store/NTRLabelStore.h"
#include "Source/Store/NTRWorkClaim.h"
#include "Source/Util/NTRDate.h"
#include "Source/Sync/tests/NTRMediaTestSupport.h"
#include "Source/Sync/tests/NTRServerAgreement.h"
#include "Source/Sync/tests/NTRSyncTestSupport.h"
#include "tools/testserver/gate.h"

namespace {

using ntr_sync_test::kAccountId;
using notesserver::SyncHold;
using platform::json::Object;

// The text under `key` of a JSON object, or nothing.
std::optional<std::string> textAt(const platform::json::Value& object, const char* key) {
  const auto& members = object.object();
  const auto* value = members ? members->find(key) : nullptr;
  const auto* text = value ? value->string() : nullptr;
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

// One more program on the same container and server.
struct OtherProgram {
  std::shared_ptr<NTRStoreManager> store;
  std::shared_ptr<NTRNodeSyncManager> sync;
  std::shared_ptr<ntr_sync_test::RecordingDelegate> reports;
};

class NTRNodeSyncAcrossProgramsTest : public ntr_sync_test::NTRSyncTest {
 protected:
  void SetUp() override {
    makeAccount();
    save();
    other_.store = makeStore(false);
    other_.sync = NTRNodeSyncManager::make(other_.store);
    other_.reports = std::make_shared<ntr_sync_test::RecordingDelegate>();
    other_.sync->setDelegate(other_.reports);
    other_.sync->setAuthorizer(manager_->authorizer());
  }
  void TearDown() override {
    NTRWorkClaim::setStoreChangesWaitHookForTesting(nullptr);
    NTRWorkClaim::setSyncTurnWaitHookForTesting(nullptr);
  }

  // Calls this program's syncNodes while the other program's request is held at the server, and
  // turns the main loop until the pass waits for the other's to end, or (when it does not wait)
  // until it finished. Returns whether it waited, with nothing sent meanwhile.
  bool syncWaitsForTheOther() {
    std::atomic<bool> waited{false};
    NTRWorkClaim::setSyncTurnWaitHookForTesting([&] { waited = true; });
    const auto sent = server_->syncs().size();
    const int finishes = delegate_->finishes;
    manager_->syncNodes();
    const bool settled =
        platform::runMainLoopUntil([&] { return waited.load() || delegate_->finishes > finishes; }, 60);
    NTRWorkClaim::setSyncTurnWaitHookForTesting(nullptr);
    return settled && waited && delegate_->finishes == finishes && server_->syncs().size() == sent;
  }

  // Waits until the other program's chain of passes ended `finishes` times in all.
  void waitForOther(int finishes) {
    ASSERT_TRUE(platform::runMainLoopUntil(
        [&] { return other_.reports->finishes >= finishes && !other_.sync->isSyncing(); }, 60))
        << "the other program's sync did not finish";
  }
  void waitForThis(int finishes) {
    ASSERT_TRUE(platform::runMainLoopUntil(
        [&] { return delegate_->finishes >= finishes && !manager_->isSyncing(); }, 60))
        << "this program's sync did not finish";
  }

  // Stores a note on the server as another device sends it; returns its server id.
  std::string noteFromAnotherDevice(const std::string& clientId, const std::string& title,
                                    const std::optional<std::string>& serverId = std::nullopt) {
    Object note{{"kind", "notes#node"}, {"id", clientId}, {"type", "NOTE"}, {"title", title},
                {"parentId", "root"},   {"sortValue", "100"}};
    if (serverId) note.set("serverId", *serverId);
    return server_->putNode(kAccountId, note);
  }

  // Each server node is in the store once, clean, at the server's version and with the server's
  // content; the account is at the server's version. Read through a new view of the store, as a
  // later program sees it.
  void expectStoreMatchesServer() {
    const auto account = server_->account(kAccountId);
    auto store = makeStore(false);
    ntr_sync_test::expectStoreAgreesWithServer(*store, account, kAccountId, ntr_sync_test::DirtyNodes::refused);
    auto stored = store->accountStore()->getAccountById(kAccountId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->lastSyncVersion(), std::to_string(account.version()));
  }

  OtherProgram other_;
};

// This program changes a synced note (a label linked) while the other program's request, which
// carries the note as it was before, is in flight. The change does not go out until that request's
// answer was merged, which keeps the change due to be sent; it then reaches the server after the
// older copy, and neither the store nor the server loses it.
TEST_F(NTRNodeSyncAcrossProgramsTest, AChangeSavedWhileAnOlderCopyIsInFlightIsSentAfterIt) {
  auto note = addNote("n", "First");
  save();
  syncAndWait();
  ASSERT_TRUE(note->serverId());
  note->setTitle("Second");
  note->markDirty(true);
  save();

  auto hold = server_->holdNextSync(SyncHold::Point::beforeApplying);
  other_.sync->syncNodes();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return hold->isHeld(); }, 20));
  auto link = store_->labelStore()->createNewNodeLabel();
  link->setNode(note);
  link->setLabelId(std::string("label-ideas"));
  link->setTimeDeleted(NTRDate::emptyDate());
  note->markDirty(true);
  save();

  EXPECT_TRUE(syncWaitsForTheOther()) << "the later copy went out while the older one was in flight";
  hold->release();
  waitForOther(1);
  waitForThis(1);

  syncAndWait();
  expectStoreMatchesServer();
  const auto account = server_->account(kAccountId);
  const auto* onServer = account.findNode("n");
  ASSERT_NE(onServer, nullptr);
  const auto* labels = onServer->json->find("labelIds");
  ASSERT_TRUE(labels && labels->array() && labels->array()->size() == 1) << "the link is lost on the server";
  EXPECT_EQ(textAt(labels->array()->front(), "labelId"), "label-ideas");
  auto view = makeStore(false);
  auto stored = view->nodeStore()->nodesForIds(std::vector<std::string>{"n"}, kAccountId);
  ASSERT_TRUE(stored && stored->size() == 1);
  const auto links = stored->front()->nodeLabels();
  ASSERT_EQ(links.size(), 1u) << "the link is lost in the store";
  EXPECT_EQ(links.front()->labelId(), "label-ideas");
  EXPECT_EQ(stored->front()->title(), "Second");
}

// The other program sends an image entry as it read it, without its media id, while this program
// uploads the image. This program's sync of the media id waits until the other's request was
// answered and merged, so the server never takes the copy without the media id last.
TEST_F(NTRNodeSyncAcrossProgramsTest, AMediaIdIsSentOnlyAfterAnotherProgramsCopyWithoutItWasMerged) {
  addNote("n");
  auto blob = addBlob("b", "n", kBlobTypeImage);
  blob->setUploadState(NTRBlobUploadStateNotUploaded);
  const auto bytes = ntr_sync_test::imageBytes(3, true);
  ASSERT_TRUE(store_->blobStore()->saveContents(platform::Bytes(bytes.begin(), bytes.end()), blob));
  save();
  syncAndWait();
  ASSERT_TRUE(blob->serverId());
  // Moved in the note: the entry is due to be sent again, as the other program reads it.
  blob->setSortValue(5);
  blob->markDirty(true);
  save();

  auto hold = server_->holdNextSync(SyncHold::Point::beforeApplying);
  other_.sync->syncNodes();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return hold->isHeld(); }, 20));
  auto media = NTRBlobSyncManager::make(store_);
  auto uploads = std::make_shared<ntr_sync_test::RecordingBlobDelegate>();
  media->setDelegate(uploads);
  media->setAuthorizer(manager_->authorizer());
  media->uploadBlobsForAccount(kAccountId);
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return uploads->uploaded.size() == 1; }, 30));
  ASSERT_TRUE(blob->mediaId());

  EXPECT_TRUE(syncWaitsForTheOther()) << "the media id went out while the copy without it was in flight";
  hold->release();
  waitForOther(1);
  waitForThis(1);
  const auto serverAccount = server_->account(kAccountId);
  const auto* onServer = serverAccount.findNode("b");
  ASSERT_NE(onServer, nullptr);
  const auto* wire = onServer->json->find("blob");
  ASSERT_TRUE(wire && wire->object()) << "the server took the copy without the media id last";
  EXPECT_EQ(textAt(*wire, "media_id"), blob->mediaId());

  syncAndWait();
  expectStoreMatchesServer();
}

// Both programs' answers bring a note made on another device. The second program's pass waits its
// turn until the first one's merge is saved, reads the note it stored, and does not store it a
// second time; neither merge loses its save to the other and has to run again.
TEST_F(NTRNodeSyncAcrossProgramsTest, TwoProgramsMergingTheSameNewNoteStoreItOnce) {
  noteFromAnotherDevice("from-b", "Made on another device");

  testserver::Gate firstMayWrite;
  std::atomic<bool> firstMerged{false};
  std::atomic<bool> secondWaited{false};
  manager_->setAfterMergeHookForTesting([&] {
    if (firstMerged.exchange(true)) return;
    firstMayWrite.wait();
  });
  const auto waitedForTurn = [&] {
    secondWaited = true;
    firstMayWrite.open();
  };
  NTRWorkClaim::setSyncTurnWaitHookForTesting(waitedForTurn);
  NTRWorkClaim::setStoreChangesWaitHookForTesting(waitedForTurn);
  manager_->syncNodes();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return firstMerged.load(); }, 20));
  other_.sync->syncNodes();
  // Unless the second program waits its turn, its pass runs whole while the first merge is held.
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return secondWaited.load() || other_.reports->finishes == 1; }, 60));
  firstMayWrite.open();
  waitForThis(1);
  waitForOther(1);
  EXPECT_TRUE(secondWaited);
  // Neither merge lost its save to the other, so neither pass ran again.
  EXPECT_EQ(server_->syncs().size(), 2u);

  syncAndWait();
  expectStoreMatchesServer();
}

// While this program merges an answer that brings another device's change of a note, another
// program stores an older copy of that note (a main app's merge of an earlier answer, say). This
// program's save then conflicts: nothing of its answer is stored, its sync version included, and
// the pass after it fetches the change again.
TEST_F(NTRNodeSyncAcrossProgramsTest, AMergeWhoseSaveLostAConflictMovesNeitherTheVersionNorTheNodesOn) {
  auto note = addNote("n", "First");
  save();
  syncAndWait();
  ASSERT_TRUE(note->serverId());
  noteFromAnotherDevice("n", "Second", note->serverId());
  noteFromAnotherDevice("p", "Another note");

  testserver::Gate mayWrite;
  std::atomic<int> merges{0};
  manager_->setAfterMergeHookForTesting([&] {
    if (merges++ == 0) mayWrite.wait();
  });
  manager_->syncNodes();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return merges.load() == 1; }, 20));
  auto older = other_.store->nodeStore()->nodesForIds(std::vector<std::string>{"n"}, kAccountId);
  ASSERT_TRUE(older && older->size() == 1);
  older->front()->setTitle("Older");
  older->front()->setLocalClientVersion(older->front()->localClientVersion().value_or(0) + 1);
  ASSERT_FALSE(other_.store->saveChanges());
  mayWrite.open();
  waitForThis(2);
  EXPECT_GE(merges.load(), 2) << "the pass after the conflict merged again";

  syncAndWait();
  expectStoreMatchesServer();
}

// The other program's answer is held after the server applied its request, while another device
// changes a note. This program's pass waits until that answer was merged, so the answers are
// merged in the order their requests were applied and the store ends with the later copy.
TEST_F(NTRNodeSyncAcrossProgramsTest, AnAnswerHeldAfterApplyingIsMergedBeforeTheNextRequestIsBuilt) {
  auto note = addNote("n", "First");
  save();
  syncAndWait();
  ASSERT_TRUE(note->serverId());
  noteFromAnotherDevice("n", "Second", note->serverId());

  auto otherAnswer = server_->holdNextSync(SyncHold::Point::afterApplying);
  other_.sync->syncNodes();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return otherAnswer->isHeld(); }, 20));
  noteFromAnotherDevice("n", "Third", note->serverId());
  EXPECT_TRUE(syncWaitsForTheOther()) << "a request went out while the other program's answer waited";
  otherAnswer->release();
  waitForOther(1);
  waitForThis(2);

  syncAndWait();
  expectStoreMatchesServer();
  auto view = makeStore(false);
  auto stored = view->nodeStore()->nodesForIds(std::vector<std::string>{"n"}, kAccountId);
  ASSERT_TRUE(stored && stored->size() == 1);
  EXPECT_EQ(stored->front()->title(), "Third");
}

// While another program holds the account's sync turn past the wait, a pass fails with the turn's
// error, which says only that, and sends nothing; the next pass, once the turn is free, goes out.
TEST_F(NTRNodeSyncAcrossProgramsTest, APassWhoseTurnDoesNotComeFailsAndSendsNothing) {
  addNote("n");
  save();
  manager_->setSyncTurnWaitSeconds(0);
  auto turn = NTRWorkClaim::waitForSyncTurn(kAccountId, 0);
  ASSERT_TRUE(turn);
  auto held = std::move(*turn);
  std::optional<platform::Error> failure;
  delegate_->onFinish = [&](NTRNodeSyncManager&, const std::optional<platform::Error>& error) { failure = error; };
  syncAndWait();
  delegate_->onFinish = nullptr;
  EXPECT_EQ(delegate_->events.back(), std::string("finish ") + kNTRNodeSyncErrorDomain + " " +
                                          std::to_string(NTRNodeSyncErrorTurnNotTaken));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->localizedDescription(), "The sync did not start: another program kept syncing the account.");
  EXPECT_TRUE(server_->syncs().empty());
  held.reset();
  syncAndWait();
  EXPECT_EQ(delegate_->events.back(), "finish");
  expectStoreMatchesServer();
}

}  // namespace
