// Two programs sharing one container and one account at once, each with its own view of the notes
// store (a store stack and a node sync of its own), in the orders of reading, sending, merging and
// saving that parted the store from the server: the server holds a program's request before or
// after applying it, or a program's merge waits before its save, until the test lets it go on. In
// every order, once the programs are done and one more sync has run alone, each server node is in
// the store once and the store's copy is the server's, at the server's version.
#include <atomic>

#include "Source/Store/NTRWorkClaim.h"
#include "Source/Sync/tests/NTRMediaTestSupport.h"
#include "Source/Sync/tests/NTRServerAgreement.h"
#include "Source/Sync/tests/NTRSyncTestSupport.h"
#include "tools/testserver/gate.h"

namespace {

using ntr_sync_test::kAccountId;
using notesserver::SyncHold;
using platform::json::Object;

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
  void TearDown() override { NTRWorkClaim::setStoreChangesWaitHookForTesting(nullptr); }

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

// The other program sends a new image entry as it read it, before this program uploaded the image
// and sent its media id; the server takes that copy last. The other program's merge keeps the
// media id over the server's copy and leaves the entry due to be sent, so the next sync sends it
// again: the server never keeps the note without its image.
TEST_F(NTRNodeSyncAcrossProgramsTest, AnEntrySentAsReadBeforeItsUploadLeavesItsMediaIdDueToBeSent) {
  addNote("n");
  auto blob = addBlob("b", "n", kBlobTypeImage);
  blob->setUploadState(NTRBlobUploadStateNotUploaded);
  const auto bytes = ntr_sync_test::imageBytes(3, true);
  ASSERT_TRUE(store_->blobStore()->saveContents(platform::Bytes(bytes.begin(), bytes.end()), blob));
  save();

  auto hold = server_->holdNextSync(SyncHold::Point::beforeApplying);
  other_.sync->syncNodes();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return hold->isHeld(); }, 20));

  syncAndWait();
  auto media = NTRBlobSyncManager::make(store_);
  auto uploads = std::make_shared<ntr_sync_test::RecordingBlobDelegate>();
  media->setDelegate(uploads);
  media->setAuthorizer(manager_->authorizer());
  media->uploadBlobsForAccount(kAccountId);
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return uploads->uploaded.size() == 1; }, 30));
  syncAndWait();
  ASSERT_TRUE(blob->mediaId());
  ASSERT_TRUE(blob->serverId());
  ASSERT_EQ(server_->mediaIdsOfNode(*blob->serverId()), std::vector<std::string>{*blob->mediaId()});

  hold->release();
  waitForOther(1);
  const auto serverAccount = server_->account(kAccountId);
  const auto* onServer = serverAccount.findNode("b");
  ASSERT_NE(onServer, nullptr);
  ASSERT_EQ(onServer->json->find("blob"), nullptr) << "the server took the copy without the media id";
  auto otherView = other_.store->blobStore()->blobsForIds(std::vector<std::string>{"b"}, kAccountId);
  ASSERT_TRUE(otherView && otherView->size() == 1);
  EXPECT_EQ(otherView->front()->mediaId(), blob->mediaId());
  EXPECT_EQ(otherView->front()->isDirty(), true) << "kept over the server's copy: due to be sent";

  syncAndWait();
  expectStoreMatchesServer();
}

// Both programs' answers bring a note made on another device. The second program's merge waits its
// turn until the first one's is saved, reads the note it stored, and does not store it a second
// time; neither merge loses its save to the other and has to run again.
TEST_F(NTRNodeSyncAcrossProgramsTest, TwoProgramsMergingTheSameNewNoteStoreItOnce) {
  noteFromAnotherDevice("from-b", "Made on another device");

  testserver::Gate firstMayWrite;
  std::atomic<bool> firstMerged{false};
  std::atomic<bool> secondWaited{false};
  manager_->setAfterMergeHookForTesting([&] {
    if (firstMerged.exchange(true)) return;
    firstMayWrite.wait();
  });
  NTRWorkClaim::setStoreChangesWaitHookForTesting([&] {
    secondWaited = true;
    firstMayWrite.open();
  });
  manager_->syncNodes();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return firstMerged.load(); }, 20));
  other_.sync->syncNodes();
  // Unless the second merge waits its turn, it runs whole while the first is held.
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

// An answer built before another program stored a later copy of a note is merged after it, and a
// later answer of this program no longer brings the note: the older copy must not replace the later
// one, or the store would keep it for good.
TEST_F(NTRNodeSyncAcrossProgramsTest, AnAnswerMergedAfterALaterCopyWasStoredDoesNotTakeTheNoteBack) {
  auto note = addNote("n", "First");
  save();
  syncAndWait();
  ASSERT_TRUE(note->serverId());
  noteFromAnotherDevice("n", "Second", note->serverId());

  auto otherAnswer = server_->holdNextSync(SyncHold::Point::afterApplying);
  other_.sync->syncNodes();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return otherAnswer->isHeld(); }, 20));
  noteFromAnotherDevice("n", "Third", note->serverId());
  syncAndWait();
  auto thisAnswer = server_->holdNextSync(SyncHold::Point::afterApplying);
  manager_->syncNodes();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return thisAnswer->isHeld(); }, 20));

  otherAnswer->release();
  waitForOther(1);
  thisAnswer->release();
  waitForThis(3);

  syncAndWait();
  expectStoreMatchesServer();
}

}  // namespace
