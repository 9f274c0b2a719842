// The sync coordinator: one node sync per user at a time with requests served afterwards, the
// 30-second loop, the stop on an upgrade request, media moved after every node sync, and relays.
#include "Source/Sync/NTRSyncManager.h"
#include "Source/Sync/tests/NTRMediaTestSupport.h"
#include "Source/Sync/tests/NTRSyncTestSupport.h"
#include "platform/base/reachability.h"
#include "platform/base/user_defaults.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/dispatch/timer.h"

namespace {

using ntr_sync_test::kAccountId;

// Records the finishes (with their error flags) and downloads; answers nothing else.
class FinishListener : public NTRSyncManagerListener {
 public:
  // Each finish appends its error flag, so the vector's size counts the syncs that ended and its
  // order matches theirs; a finish for any other account fails the test.
  void syncManagerDidFinishSyncForAccount(NTRSyncManager&, const std::string& accountId, bool error) override {
    EXPECT_EQ(accountId, kAccountId);
    finishes.push_back(error);
  }
  // Keeps the client id of each blob whose contents arrived, or an empty string when the blob has
  // none.
  void syncManagerDidDownloadContentsForBlob(NTRSyncManager&, const std::shared_ptr<NTRBlob>& blob) override {
    downloads.push_back(blob->clientId().value_or(""));
  }
  // Overwritten on every call, so it tells the thread of the latest upgrade request only.
  void syncManagerDidRequireVersionUpdate(NTRSyncManager&) override {
    upgradeOnMainThread = platform::isMainThread();
    ++upgrades;
  }
  std::vector<bool> finishes;
  std::vector<std::string> downloads;
  int upgrades = 0;
  bool upgradeOnMainThread = false;
};

// Records every relay as a word.
class AllListener : public NTRSyncManagerListener {
 public:
  // Each relay pushes one word, so a listener reached twice for one event would show that word
  // twice.
  void syncManagerDidStartInitialSync(NTRSyncManager&, const std::string&) override { events.push_back("start"); }
  void syncManagerDidUpdateNodes(NTRSyncManager&, const std::set<std::string>&, const std::set<std::string>&,
                                 const std::set<std::string>&, const std::string&) override {
    events.push_back("nodes");
  }
  void syncManagerDidFinishSyncForAccount(NTRSyncManager&, const std::string&, bool) override {
    events.push_back("finish");
  }
  std::vector<std::string> events;
};

// Every test starts reachable over Wi-Fi and signed in with kEmail, the two conditions the timer
// test withdraws to make sync refuse; the coordinator works over the base fixture's store and
// server.
class NTRSyncManagerTest : public ntr_sync_test::NTRSyncTest {
 protected:
  void SetUp() override {
    platform::setReachabilityOverride(platform::ReachabilityStatus::ReachableViaWiFi);
    coordinator_ = NTRSyncManager::make(store_);
    coordinator_->addListener(listener_);
    coordinator_->setAuthorizer(authorizer(ntr_sync_test::kEmail));
  }
  // Stopping the loop first keeps an armed timer from firing after the test; removing the
  // deprecated-version key undoes a recorded upgrade request, which would otherwise leave
  // isSyncAllowed false for every later test.
  void TearDown() override {
    coordinator_->stopSyncRunLoop();
    platform::setReachabilityOverride(std::nullopt);
    (void)platform::UserDefaults::standardUserDefaults()->removeObjectForKey(NTRNodeSyncManager::kDeprecatedClientVersionKey);
  }
  static std::shared_ptr<SSOAuthorization> authorizer(const std::string& email) {
    return std::make_shared<ntr_sync_test::TokenAuthorization>(ntr_sync_test::kToken,
                                                               ntr_sync_test::makeIdentity(kAccountId, email));
  }
  // Turns the main loop until the condition holds and returns false if it still fails when the
  // limit of 30 runs out, so a sync that never ends fails the test through the ASSERTs.
  bool waitFor(const std::function<bool()>& condition) { return platform::runMainLoopUntil(condition, 30); }
  // A failed sync counts as idle too: only kNodeSyncRunning means one is still going.
  bool idle() const { return coordinator_->nodeSyncState(kAccountId) != NTRSyncManager::kNodeSyncRunning; }

  std::shared_ptr<NTRSyncManager> coordinator_;
  std::shared_ptr<FinishListener> listener_ = std::make_shared<FinishListener>();
};

// The second call is refused while the first sync runs but is remembered; when the first finishes
// the remembered one starts at once and clears the request, giving two clean finishes and two
// server syncs.
TEST_F(NTRSyncManagerTest, ASyncAskedForDuringASyncRunsOnceItEnds) {
  EXPECT_TRUE(coordinator_->sync());
  EXPECT_FALSE(coordinator_->sync());
  EXPECT_TRUE(coordinator_->syncRequested(kAccountId));
  ASSERT_TRUE(waitFor([&] { return listener_->finishes.size() == 1; }));
  EXPECT_EQ(coordinator_->nodeSyncState(kAccountId), NTRSyncManager::kNodeSyncRunning) << "the remembered sync";
  EXPECT_FALSE(coordinator_->syncRequested(kAccountId));
  ASSERT_TRUE(waitFor([&] { return listener_->finishes.size() == 2 && idle(); }));
  EXPECT_EQ(listener_->finishes, (std::vector<bool>{false, false}));
  EXPECT_EQ(server_->syncs().size(), 2u);
}

TEST_F(NTRSyncManagerTest, AFailedSyncIsReportedAndDoesNotBlockTheNext) {
  // The queued 400 makes this sync fail, reported as error true and state kNodeSyncFailed; the
  // failed state must not refuse the next call, which then succeeds.
  server_->queueStatuses({400});
  ASSERT_TRUE(coordinator_->sync());
  ASSERT_TRUE(waitFor([&] { return !listener_->finishes.empty(); }));
  EXPECT_EQ(listener_->finishes, std::vector<bool>{true});
  EXPECT_EQ(coordinator_->nodeSyncState(kAccountId), NTRSyncManager::kNodeSyncFailed);
  EXPECT_TRUE(coordinator_->sync());
  ASSERT_TRUE(waitFor([&] { return listener_->finishes.size() == 2; }));
  EXPECT_EQ(listener_->finishes.back(), false);
}

// Offline or without an e-mail, sync returns false and reaches no server, yet still arms the timer
// about thirty seconds ahead and leaves the state idle; stopSyncRunLoop then drops the timer.
TEST_F(NTRSyncManagerTest, EachStepRearmsTheThirtySecondTimerUnlessSyncingIsNotAllowed) {
  struct Case {
    const char* name;
    bool offline;
    std::string email;
  };
  for (const auto& c : {Case{"offline", true, ntr_sync_test::kEmail}, Case{"no e-mail", false, ""}}) {
    SCOPED_TRACE(c.name);
    platform::setReachabilityOverride(c.offline ? platform::ReachabilityStatus::NotReachable
                                                : platform::ReachabilityStatus::ReachableViaWiFi);
    coordinator_->setAuthorizer(authorizer(c.email));
    const auto before = platform::Date::now();
    EXPECT_FALSE(coordinator_->sync());
    ASSERT_TRUE(coordinator_->syncTimer() && coordinator_->syncTimer()->isValid());
    // 29 rather than 30 leaves a second of slack between reading the clock here and the timer's
    // own reading.
    EXPECT_GE(coordinator_->syncTimer()->fireDate().secondsSince1970(), before.secondsSince1970() + 29);
    EXPECT_EQ(coordinator_->nodeSyncState(kAccountId), NTRSyncManager::kNodeSyncIdle);
    coordinator_->stopSyncRunLoop();
    EXPECT_FALSE(coordinator_->syncTimer());
  }
  EXPECT_TRUE(server_->syncs().empty());
}

TEST_F(NTRSyncManagerTest, ARecordedUpgradeRequestEndsTheLoop) {
  // Arms a timer 0.01 ahead; the key is recorded before it fires, so the firing timer must find
  // syncing not allowed.
  coordinator_->syncWithDelay(0.01);
  const auto timer = coordinator_->syncTimer();
  ASSERT_TRUE(platform::UserDefaults::standardUserDefaults()->setObject(
      platform::PropertyList(std::string("1.0")), NTRNodeSyncManager::kDeprecatedClientVersionKey));
  EXPECT_FALSE(NTRSyncManager::isSyncAllowed());
  ASSERT_TRUE(waitFor([&] { return !timer->isValid(); })) << "the timer fires and syncs nothing";
  // A fired timer is not replaced: neither the refused step nor startSyncRunLoop arms a new one,
  // and the blob upload is refused too.
  EXPECT_EQ(coordinator_->syncTimer(), timer) << "not re-armed; the fired timer stays held";
  coordinator_->startSyncRunLoop();
  EXPECT_EQ(coordinator_->syncTimer(), timer);
  EXPECT_FALSE(coordinator_->uploadBlobsForAccount(kAccountId));
  EXPECT_TRUE(server_->syncs().empty());
}

// An answer recommending an upgrade reaches the listener once, on the main thread; afterwards
// isSyncAllowed is false, so a further sync is refused and the server counts one sync only.
TEST_F(NTRSyncManagerTest, TheServersUpgradeRequestReachesListenersOnTheMainThreadAndStopsSyncing) {
  notesserver::AnswerOptions options;
  options.upgradeRecommended = true;
  server_->setAnswerOptions(options);
  ASSERT_TRUE(coordinator_->sync());
  ASSERT_TRUE(waitFor([&] { return listener_->upgrades == 1 && !listener_->finishes.empty(); }));
  EXPECT_TRUE(listener_->upgradeOnMainThread);
  EXPECT_FALSE(NTRSyncManager::isSyncAllowed());
  EXPECT_FALSE(coordinator_->sync());
  EXPECT_EQ(server_->syncs().size(), 1u);
}

TEST_F(NTRSyncManagerTest, MediaMovesAfterEveryNodeSyncAndAnUploadSendsItsMediaIdAtOnce) {
  makeAccount();
  addNote("note");
  auto upload = addBlob("up", "note", kBlobTypeImage);
  // NotUploaded with saved contents makes the blob a pending upload for the sync's end to pick up.
  upload->setUploadState(NTRBlobUploadStateNotUploaded);
  const auto bytes = ntr_sync_test::imageBytes(1, false);
  ASSERT_TRUE(store_->blobStore()->saveContents(platform::Bytes(bytes.begin(), bytes.end()), upload));
  save();

  ASSERT_TRUE(coordinator_->sync());
  // The sync's end starts the upload; the upload starts a node sync of its own with the media id.
  ASSERT_TRUE(waitFor([&] { return upload->mediaId() && !upload->isDirty().value_or(true) && idle(); }));
  const auto state = server_->account(kAccountId);
  const auto* stored = state.findNode("up");
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(stored->json->contains("blob"));

  // A blob that knows the media and has no file is fetched after the next node sync.
  auto copy = addBlob("copy", "note", kBlobTypeImage);
  // The copy shares the upload's media id and is clean, so nothing is sent for it; having no local
  // file, it is the one to fetch.
  copy->setMediaId(upload->mediaId());
  copy->setIsDirty(false);
  save();
  ASSERT_TRUE(coordinator_->sync());
  ASSERT_TRUE(waitFor([&] { return !listener_->downloads.empty(); }));
  EXPECT_EQ(listener_->downloads, std::vector<std::string>{"copy"});
  EXPECT_TRUE(copy->localPath());
}

// all is added twice and gone is released before the sync, while listener_ stays registered so its
// finishes mark when each sync ended.
TEST_F(NTRSyncManagerTest, RelaysReachLiveListenersOnly) {
  auto all = std::make_shared<AllListener>();
  auto gone = std::make_shared<AllListener>();
  coordinator_->addListener(all);
  coordinator_->addListener(all);
  coordinator_->addListener(gone);
  std::weak_ptr<AllListener> goneWeak = gone;
  gone.reset();
  ASSERT_TRUE(coordinator_->sync());
  ASSERT_TRUE(waitFor([&] { return !listener_->finishes.empty() && idle(); }));
  EXPECT_EQ(all->events, (std::vector<std::string>{"start", "nodes", "finish"})) << "once each, though added twice";
  // gone expired although it was added, so the coordinator does not keep a listener alive.
  EXPECT_TRUE(goneWeak.expired());
  coordinator_->removeListener(all);
  ASSERT_TRUE(coordinator_->sync());
  ASSERT_TRUE(waitFor([&] { return listener_->finishes.size() == 2; }));
  EXPECT_EQ(all->events.size(), 3u);
}

}  // namespace
