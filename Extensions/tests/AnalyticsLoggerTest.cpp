// The analytics adapter end to end against the stand-in event-log service: sessions, impressions,
// heartbeats and ends on the application's notifications, whose authoriser signs which account's
// uploads; and the offline test with reachability forced off and on.
#include <set>

#include "../../fetcher/tests/FetcherTestSupport.h"
#include "../../metrics/tests/MetricsTestSupport.h"
#include "../../ProtocolBuffers2/tests/ProtocPeer.h"
#include "Extensions/NTRAnalyticsLogger.h"
#include "Extensions/NTRReachability.h"
#include "ProtocolBuffers2/PBCodedInputStream.h"
#include "impressions.pb.h"
#include "platform/base/reachability.h"

namespace {

using namespace metricstest;

using fetchertest::AccountAuthorizer;

// Parses the impression batch that an uploaded event carries in its source extension.
std::shared_ptr<YRSImpressionBatch> batchOf(const LogEvent& event) {
  return YRSImpressionBatch::parseFromData(event.sourceExtension());
}

// Only the batch's first impression is returned; each event here carries one.
std::shared_ptr<YRSImpression> impressionOf(const LogEvent& event) {
  return std::static_pointer_cast<YRSImpression>(batchOf(event)->impressionsArray()->objectAtIndex(0));
}

// The accounts of the queued event files.
std::vector<std::string> queuedAccounts(ZVLFellwoodLogger& logger, const fs::path& folder) {
  // Each event file has a "context" file in its folder; files whose context cannot be read are
  // skipped. The read runs synchronously on the logger's own queue, so it does not race the logger
  // writing or deleting those files.
  std::vector<std::string> accounts;
  for (const auto& file : eventFiles(folder)) {
    logger.queue()->sync([&] {
      if (auto context = logger.logRequestContextFromFile(file.parent_path() / "context"))
        accounts.push_back(context->account());
    });
  }
  return accounts;
}

// Each test gets an adapter over the fixture's notification center and logger. TearDown drops the
// adapter before the base teardown, so it stops observing before the center and logger go.
class AnalyticsLoggerTest : public UploadTest {
 protected:
  void SetUp() override {
    UploadTest::SetUp();
    adapter_ = std::make_unique<NTRAnalyticsLogger>(center_, logger_);
  }
  void TearDown() override {
    adapter_.reset();
    UploadTest::TearDown();
  }

  bool waitForUploads(std::size_t count) {
    return platform::runMainLoopUntil([&] { return server_->uploadCount() >= count; }, 20);
  }
  // Events still queued or on their way: the logger's queue has taken every logged event.
  void settle() { drain(*logger_); }

  std::unique_ptr<NTRAnalyticsLogger> adapter_;
};

TEST_F(AnalyticsLoggerTest, SentNoteSessionArrivesAsThreeNumberedEventsOfItsAccount) {
  adapter_->startImpressionsSessionForUser("user@example.test", std::make_shared<AccountAuthorizer>("user@example.test"));
  adapter_->logImpression(9065);
  adapter_->endImpressionsSession();
  // Ending the session releases the adapter's logger.
  EXPECT_FALSE(adapter_->logger());
  ASSERT_TRUE(waitForUploads(1));

  const auto uploads = server_->uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_TRUE(server_->problems().empty()) << server_->problems().front();
  const auto& upload = uploads[0];
  EXPECT_EQ(upload.request->logSource(), 128);
  EXPECT_EQ(upload.authorization, "Bearer token-of-user@example.test");
  ASSERT_EQ(upload.events.size(), 3u);

  struct Expected {
    std::int64_t code;
    std::int64_t seqNum;
    bool inFieldTwo;
  } expected[] = {{716, 1, true}, {9065, 2, false}, {691, 3, true}};
  const std::string sessionId = batchOf(*upload.events[0])->sessionInfo()->sessionId();
  for (std::size_t i = 0; i < 3; ++i) {
    auto batch = batchOf(*upload.events[i]);
    auto impression = impressionOf(*upload.events[i]);
    EXPECT_EQ(impression->eventCode(), expected[i].code) << i;
    EXPECT_EQ(impression->sequenceNumber(), expected[i].seqNum) << i;
    EXPECT_EQ(impression->hasImpressionCode(), expected[i].inFieldTwo) << i;
    EXPECT_EQ(batch->sessionInfo()->sessionId(), sessionId) << i;
    EXPECT_EQ(batch->sessionInfo()->sessionType(), 34) << i;
    EXPECT_EQ(batch->impressionSystem()->version(), 5) << i;
    EXPECT_TRUE(upload.events[i]->hasEventTimeMs()) << i;
  }
  // Both later events report 1 as the last heartbeat's sequence number, which is the start event's
  // sequence number.
  EXPECT_EQ(impressionOf(*upload.events[1])->lastHeartbeatSequenceNumber(), 1);
  EXPECT_EQ(impressionOf(*upload.events[2])->lastHeartbeatSequenceNumber(), 1);

  // protoc reads the same fields from the second record of the body as it arrived.
  PBCodedInputStream records(
      std::static_pointer_cast<PBData>(upload.request->serializedLogEventsArray()->objectAtIndex(0)));
  // The first read skips the first record of the body. The second read yields the record of the
  // 9065 event, which protoc decodes with the peer schema.
  records.readData();
  const std::string text = ProtocDecode("peer.LogEvent", records.readData()->bytes(),
                                        VELL_EXTENSIONS_TEST_DATA "/impressions_peer.proto");
  const auto impression = impressionOf(*upload.events[1]);
  // The client time and session fields vary from run to run, so they are read from the parsed
  // event and spliced into the expected text.
  const std::string time = std::to_string(impression->clientTimingInfo()->instantTiming()->clientTimeUsec());
  const auto info = batchOf(*upload.events[1])->sessionInfo();
  const std::string expectedBatch =
      "source_extension {\n"
      "  impressions {\n"
      "    sequence_number: 2\n"
      "    last_heartbeat_sequence_number: 1\n"
      "    client_timing_info {\n"
      "      instant_timing {\n"
      "        client_time_usec: " + time + "\n"
      "      }\n"
      "      timing_type: 1\n"
      "    }\n"
      "    event_code: 9065\n"
      "    2: 9065\n"
      "  }\n"
      "  session_info {\n"
      "    session_id: \"" + info->sessionId() + "\"\n"
      "    client_start_time_usec: " + std::to_string(info->clientStartTimeUsec()) + "\n"
      "    session_type: 34\n"
      "  }\n"
      "  impression_system {\n"
      "    version: 5\n"
      "  }\n"
      "}\n";
  // A substring match, so the decoded text may hold fields outside the batch.
  EXPECT_NE(text.find(expectedBatch), std::string::npos) << text;
  // The service took the file: the logger deletes it once the answer is in.
  EXPECT_TRUE(platform::runMainLoopUntil([&] { return eventFiles(folder_.path()).empty(); }, 20));
}

TEST_F(AnalyticsLoggerTest, AnEarlierAccountsEventsWaitForTheirOwnAuthoriser) {
  // The first session is ended by the second without a flush; its events stay queued.
  adapter_->startImpressionsSessionForUser("a@example.test", std::make_shared<AccountAuthorizer>("a@example.test"));
  adapter_->logImpression(9098);
  // Starting b's session ends a's without a flush. a's events stay in files tagged with a's
  // account, and b's authoriser is never used for them.
  adapter_->startImpressionsSessionForUser("b@example.test", std::make_shared<AccountAuthorizer>("b@example.test"));
  adapter_->logImpression(9099);
  adapter_->endImpressionsSession();
  ASSERT_TRUE(waitForUploads(1));
  ASSERT_TRUE(flushAndWait()) << "a second cycle sends nothing more";

  const auto uploads = server_->uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].authorization, "Bearer token-of-b@example.test");
  ASSERT_EQ(uploads[0].events.size(), 3u);
  EXPECT_EQ(impressionOf(*uploads[0].events[1])->eventCode(), 9099);
  // a's session: start, 9098 and the end the second start sent, still queued for a's authoriser.
  EXPECT_EQ(queuedAccounts(*logger_, folder_.path()), (std::vector<std::string>{"a@example.test"}));

  // A new session for a supplies a's authoriser again. The next uploads carry both a's earlier
  // file and this session's start and end.
  adapter_->startImpressionsSessionForUser("a@example.test", std::make_shared<AccountAuthorizer>("a@example.test"));
  adapter_->endImpressionsSession();
  ASSERT_TRUE(waitForUploads(2));
  ASSERT_TRUE(flushAndWait());
  // Now a's files go out with a's authoriser: the first session's file and the new session's.
  const auto later = server_->uploads();
  ASSERT_EQ(later.size(), 3u);
  // A set, because the order in which the two files of a go out is not fixed.
  std::set<std::vector<std::int64_t>> files;
  for (std::size_t i = 1; i < later.size(); ++i) {
    EXPECT_EQ(later[i].authorization, "Bearer token-of-a@example.test");
    std::vector<std::int64_t> codes;
    for (const auto& event : later[i].events) codes.push_back(impressionOf(*event)->eventCode());
    files.insert(codes);
  }
  EXPECT_EQ(files, (std::set<std::vector<std::int64_t>>{{716, 9098, 691}, {716, 691}}));
  EXPECT_TRUE(eventFiles(folder_.path()).empty());
}

TEST_F(AnalyticsLoggerTest, EventsWithoutTheAuthorisersAccountAreNeverSentWithIt) {
  struct Case {
    const char* what;
    std::optional<std::string> email;
    std::string queuedAs;
  } cases[] = {
      {"no e-mail address", std::nullopt, "unknown"},
      {"another account than the authoriser's", "other@example.test", "other@example.test"},
  };
  for (const Case& c : cases) {
    adapter_->startImpressionsSessionForUser(c.email, std::make_shared<AccountAuthorizer>("user@example.test"));
    adapter_->logImpression(9100);
    adapter_->endImpressionsSession();
    ASSERT_TRUE(flushAndWait()) << c.what;
    EXPECT_EQ(server_->uploadCount(), 0u) << c.what;
    EXPECT_EQ(queuedAccounts(*logger_, folder_.path()), (std::vector<std::string>{c.queuedAs})) << c.what;
    // Removes each queued event folder, so the next case sees only its own file.
    for (const auto& file : eventFiles(folder_.path())) fs::remove_all(file.parent_path());
  }
}

TEST_F(AnalyticsLoggerTest, WithoutASessionNothingIsLoggedAndNothingFails) {
  // Without a session, logging, heartbeats, ends and the application notifications all do nothing,
  // and no event file is written.
  adapter_->logImpression(9065);
  adapter_->sendImpressionsHeartbeat();
  adapter_->endImpressionsSession();
  center_.post(platform::kApplicationWillResignActiveNotification);
  center_.post(platform::kApplicationWillTerminateNotification);
  settle();
  EXPECT_TRUE(eventFiles(folder_.path()).empty());
  EXPECT_FALSE(adapter_->logger());
}

TEST_F(AnalyticsLoggerTest, ApplicationNotificationsSendAHeartbeatAndEndTheSessionOnce) {
  adapter_->startImpressionsSessionForUser("user@example.test", std::make_shared<AccountAuthorizer>("user@example.test"));
  center_.post(platform::kApplicationWillResignActiveNotification);
  center_.post(platform::kApplicationWillTerminateNotification);
  // The terminate notification already ended the session, so the explicit end that follows sends
  // no second 691.
  EXPECT_FALSE(adapter_->logger());
  adapter_->endImpressionsSession();  // a second end does nothing
  ASSERT_TRUE(waitForUploads(1));
  ASSERT_TRUE(flushAndWait());

  const auto uploads = server_->uploads();
  ASSERT_EQ(uploads.size(), 1u);
  std::vector<std::int64_t> codes;
  for (const auto& event : uploads[0].events) codes.push_back(impressionOf(*event)->eventCode());
  // Start, one heartbeat and a single end.
  EXPECT_EQ(codes, (std::vector<std::int64_t>{716, 1153, 691}));
}

TEST_F(AnalyticsLoggerTest, DestroyedAdapterNoLongerObservesTheApplication) {
  // Without an authoriser the start event stays queued. The adapter is destroyed before the
  // notifications, so it adds no heartbeat or end.
  adapter_->startImpressionsSessionForUser("user@example.test", nullptr);
  adapter_.reset();
  center_.post(platform::kApplicationWillResignActiveNotification);
  center_.post(platform::kApplicationWillTerminateNotification);
  // Only now can the logger sign uploads, so the later flush sends the lone start event.
  logger_->setAccountToAuthorizerBlock(
      [](const std::string& account) { return std::make_shared<AccountAuthorizer>(account); });
  ASSERT_TRUE(flushAndWait());

  const auto uploads = server_->uploads();
  ASSERT_EQ(uploads.size(), 1u);
  ASSERT_EQ(uploads[0].events.size(), 1u) << "neither heartbeat nor end after the adapter went";
  EXPECT_EQ(impressionOf(*uploads[0].events[0])->eventCode(), 716);
}

TEST(OfflineTest, FollowsTheReachabilityOfTheInternetConnection) {
  struct Case {
    std::optional<platform::ReachabilityStatus> forced;
    bool offline;
  } cases[] = {
      {platform::ReachabilityStatus::NotReachable, true},
      {platform::ReachabilityStatus::ReachableViaWiFi, false},
      {platform::ReachabilityStatus::ReachableViaWWAN, false},
  };
  for (const Case& c : cases) {
    platform::setReachabilityOverride(c.forced);
    // Every case forces a status, so dereferencing `forced` is defined.
    EXPECT_EQ(NTRReachability::isOffline(), c.offline) << static_cast<int>(*c.forced);
  }
  // Clears the override so that later tests see the real reachability.
  platform::setReachabilityOverride(std::nullopt);

  ::setenv("VELL_FORCE_OFFLINE", "1", 1);
  // The environment setting forces offline whatever the reachability says.
  EXPECT_TRUE(NTRReachability::isOffline()) << "forced off by the setting";
  ::unsetenv("VELL_FORCE_OFFLINE");
}

}  // namespace
