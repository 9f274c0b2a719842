// The impressions logger: the stream of one session, heartbeats, resets of an old session, misuse
// of the states, concurrent callers, and the event-log transport.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <set>
#include <thread>

#include "../../fetcher/tests/FetcherTestSupport.h"
#include "ImpressionTestSupport.h"
#include "MetricsTestSupport.h"
#include "metrics/impressions/YRSFellwoodImpressionTransport.h"
#include "metrics/impressions/YRSImpressionLogger.h"
#include "platform/base/assert.h"
#include "platform/base/tests/test_support.h"

namespace {

using impressionstest::ManualClock;
using impressionstest::RecordingTransport;

// Fourteen days in nanoseconds: 14 × 86,400 s × 1,000,000,000 = 1,209,600,000,000,000.
constexpr std::int64_t kFourteenDaysNsec = 1209600000000000;

// Every logger made here shares clock_ and reads transport_ when it is built, so replacing
// transport_ before makeLogger gives that logger an empty record.
class ImpressionLoggerTest : public ::testing::Test {
 protected:
  std::shared_ptr<YRSImpressionLogger> makeLogger() {
    // Session type 34 is what every batch below reports as its session type.
    YRSImpressionLoggerBuilder builder(transport_, YRSSessionInvariants(34));
    builder.setClock(clock_);
    return builder.logger();
  }

  // Returns the builder rather than a built impression, with its time read from clock_ at this
  // moment; the logger supplies the sequence numbers.
  YRSImpressionBuilder appImpression(std::int64_t code) {
    YRSImpressionBuilder builder(clock_);
    builder.setImpressionCode(code);
    builder.setInstantTimingInfoToSystemTime();
    return builder;
  }

  // (event code, sequence number, last heartbeat number) of every batch so far.
  std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> stream() const {
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> result;
    // Reads one impression per batch index, which matches the batches while each batch holds a
    // single impression, as the first test checks.
    for (std::size_t i = 0; i < transport_->batches().size(); ++i) {
      auto impression = transport_->impression(i);
      result.emplace_back(impression->eventCode(), impression->sequenceNumber(),
                          impression->lastHeartbeatSequenceNumber());
    }
    return result;
  }

  std::string sessionIdOf(std::size_t batch) const {
    return transport_->batches().at(batch)->sessionInfo()->sessionId();
  }

  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  std::shared_ptr<RecordingTransport> transport_ = std::make_shared<RecordingTransport>();
};

using Stream = std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>>;

TEST_F(ImpressionLoggerTest, OneSessionSendsStartImpressionAndEndEachAsABatchOfItsOwn) {
  auto logger = makeLogger();
  const std::int64_t startTime = clock_->usec;
  logger->startSession();
  clock_->usec += 10;
  logger->logImpression(appImpression(9065));
  clock_->usec += 10;
  logger->endSession();

  // The start takes sequence 1 and counts as the first heartbeat, so both later impressions name 1
  // as their last heartbeat; the 0 shown for the start is the unset field, checked below.
  EXPECT_EQ(stream(), (Stream{{716, 1, 0}, {9065, 2, 1}, {691, 3, 1}}));
  const auto batches = transport_->batches();
  for (const auto& batch : batches) {
    EXPECT_EQ(batch->impressionsArray()->count(), 1u);
    EXPECT_EQ(batch->sessionInfo()->sessionId(), sessionIdOf(0));
    EXPECT_EQ(batch->sessionInfo()->clientStartTimeUsec(), startTime);
    EXPECT_EQ(batch->sessionInfo()->sessionType(), 34);
    EXPECT_EQ(batch->impressionSystem()->version(), 5);
    // The invariants' session type appears in the session info, yet no batch carries the
    // invariants themselves.
    EXPECT_FALSE(batch->hasSessionInvariants());
  }
  EXPECT_FALSE(transport_->impression(0)->hasLastHeartbeatSequenceNumber());
  EXPECT_EQ(transport_->impression(1)->clientTimingInfo()->instantTiming()->clientTimeUsec(), startTime + 10);
  EXPECT_EQ(transport_->impression(2)->eventDetails()->impressionSystem()->lastHeartbeatClientTimeUsec(), startTime)
      << "the end carries the start's time as the last heartbeat";
  EXPECT_EQ(logger->session()->state(), YRSSessionState::FINISHED);
}

TEST_F(ImpressionLoggerTest, HeartbeatAfterStartCarriesTheStartAndBecomesTheLastHeartbeat) {
  auto logger = makeLogger();
  const std::int64_t startTime = clock_->usec;
  logger->startSession();
  clock_->usec += 99;
  logger->sendHeartbeat();
  // The heartbeat names the start (1) as its last heartbeat and carries the start's time;
  // afterwards the session records the heartbeat itself, sequence 2 at startTime + 99.
  EXPECT_EQ(stream(), (Stream{{716, 1, 0}, {1153, 2, 1}}));
  EXPECT_EQ(transport_->impression(1)->eventDetails()->impressionSystem()->lastHeartbeatClientTimeUsec(), startTime);
  EXPECT_EQ(logger->session()->lastHeartbeatSeqNum(), 2);
  EXPECT_EQ(logger->session()->lastHeartbeatClientTimeUsec(), startTime + 99);
}

TEST_F(ImpressionLoggerTest, AnOldSessionIsEndedAndRestartedBeforeTheNextImpression) {
  struct Case {
    const char* what;
    std::int64_t clockStep;
    bool heartbeat;
    Stream expected;
  } cases[] = {
      {"impression after 14 days", kFourteenDaysNsec, false, {{716, 1, 0}, {691, 2, 1}, {716, 1, 0}, {9099, 2, 1}}},
      {"heartbeat after 14 days", kFourteenDaysNsec, true, {{716, 1, 0}, {691, 2, 1}, {716, 1, 0}}},
      {"impression after the clock went back", -1, false, {{716, 1, 0}, {691, 2, 1}, {716, 1, 0}, {9099, 2, 1}}},
  };
  // clock_ is shared and never reset, so each case starts its session wherever the previous case
  // left the clock and steps on from there.
  for (const Case& c : cases) {
    transport_ = std::make_shared<RecordingTransport>();
    auto logger = makeLogger();
    logger->startSession();
    // Stepping forward by 14 days, or back by 1 ns, makes the running session stale; the next call
    // first ends it (691, sequence 2) under the old id, then starts a new session at sequence 1.
    clock_->nsec += c.clockStep;
    if (c.heartbeat)
      logger->sendHeartbeat();
    else
      logger->logImpression(appImpression(9099));

    // In the heartbeat case the new start stands in for the heartbeat, so no 1153 impression is
    // sent; in the other cases the impression follows the restart as sequence 2.
    EXPECT_EQ(stream(), c.expected) << c.what;
    EXPECT_EQ(sessionIdOf(1), sessionIdOf(0)) << c.what << ": the end belongs to the old session";
    EXPECT_NE(sessionIdOf(2), sessionIdOf(0)) << c.what << ": the restart is a new session";
    EXPECT_EQ(transport_->batches().at(2)->sessionInfo()->sessionType(), 34) << c.what;
    EXPECT_EQ(logger->session()->state(), YRSSessionState::IN_PROGRESS) << c.what;
  }
}

TEST_F(ImpressionLoggerTest, OperationsInTheWrongStateAreAssertionsThatNameOperationAndState) {
  // Makes assertions throw, so each misuse is caught here; the three loggers are prepared in the
  // NOT_STARTED, FINISHED and IN_PROGRESS states.
  platform::ScopedThrowingAssertions throwing;
  auto notStarted = makeLogger();
  auto finished = makeLogger();
  finished->startSession();
  finished->endSession();
  auto running = makeLogger();
  running->startSession();
  struct Case {
    std::function<void()> misuse;
    std::string message;
  } cases[] = {
      {[&] { notStarted->logImpression(appImpression(9065)); }, "cannot logImpression in a NOT_STARTED session"},
      {[&] { finished->logImpression(appImpression(9065)); }, "cannot logImpression in a FINISHED session"},
      {[&] { notStarted->sendHeartbeat(); }, "cannot sendHeartbeat in a NOT_STARTED session"},
      {[&] { notStarted->endSession(); }, "cannot endSession in a NOT_STARTED session"},
      {[&] { running->startSession(); }, "cannot startSession in a IN_PROGRESS session"},
      {[&] { finished->startSession(); }, "cannot startSession in a FINISHED session"},
  };
  for (const Case& c : cases) {
    const std::size_t sent = transport_->batches().size();
    try {
      c.misuse();
      ADD_FAILURE() << c.message << ": no assertion";
    } catch (const platform::AssertionFailure& failure) {
      EXPECT_EQ(failure.message(), c.message);
    }
    // A rejected call sends nothing: the batch count is the same before and after it.
    EXPECT_EQ(transport_->batches().size(), sent) << c.message << ": nothing sent";
  }
}

TEST_F(ImpressionLoggerTest, ConcurrentCallersNeverShareASequenceNumber) {
  auto logger = makeLogger();
  logger->startSession();
  constexpr int kThreads = 4;
  constexpr int kEach = 200;
  std::vector<std::thread> threads;
  // Each thread sends a heartbeat at i = 0, 50, 100 and 150 and an impression otherwise, which
  // gives 4 heartbeats and 196 impressions per thread.
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        if (i % 50 == 0)
          logger->sendHeartbeat();
        else
          logger->logImpression(appImpression(9098));
      }
    });
  }
  for (auto& thread : threads) thread.join();

  std::set<std::int64_t> numbers;
  for (const auto& [code, seqNum, last] : stream()) numbers.insert(seqNum);
  // The start plus 4 × 200 calls makes 801 impressions; 801 distinct numbers across them means no
  // two calls got the same number, and a largest value of 801 means none ran past the count.
  EXPECT_EQ(numbers.size(), 1u + kThreads * kEach);
  EXPECT_EQ(*numbers.rbegin(), 1 + kThreads * kEach);
}

TEST(ImpressionLoggerClock, PlainBuilderUsesTheSystemClockForSessionAndStart) {
  auto transport = std::make_shared<RecordingTransport>();
  // There is no setClock call, so the logger falls back to the system clock; the two gettimeofday
  // readings bracket both building and starting.
  YRSImpressionLoggerBuilder builder;
  builder.setTransport(transport);
  builder.setSessionInvariants(YRSSessionInvariants(34));
  timeval before{};
  ::gettimeofday(&before, nullptr);
  auto logger = builder.logger();
  logger->startSession();
  timeval after{};
  ::gettimeofday(&after, nullptr);

  // Microseconds since the epoch are seconds × 1,000,000 plus the microsecond part, so for example
  // 5 s and 20 µs give 5,000,020.
  const std::int64_t low = before.tv_sec * 1000000LL + before.tv_usec;
  const std::int64_t high = after.tv_sec * 1000000LL + after.tv_usec;
  const auto batch = transport->batches().at(0);
  EXPECT_GE(batch->sessionInfo()->clientStartTimeUsec(), low);
  EXPECT_LE(batch->sessionInfo()->clientStartTimeUsec(), high);
  const auto start = transport->impression(0)->clientTimingInfo()->instantTiming()->clientTimeUsec();
  EXPECT_GE(start, low);
  EXPECT_LE(start, high);
}

// The transport over an event-log logger of the test's own.
class FellwoodTransportTest : public metricstest::LoggerTest {};

TEST_F(FellwoodTransportTest, EachBatchBecomesTheSourceExtensionOfOneQueuedEvent) {
  // Log source 128 and the account passed here end up in the context file of the folder that
  // receives the queued events.
  auto transport = std::make_shared<YRSFellwoodImpressionTransport>(128, "user@example.test", logger_);
  YRSImpressionLoggerBuilder builder(transport, YRSSessionInvariants(34));
  builder.setClock(std::make_shared<ManualClock>());
  auto impressions = builder.logger();
  impressions->startSession();
  impressions->endSession();
  drain(*logger_);

  const auto files = metricstest::eventFiles(folder_.path());
  // Start and end are two batches, yet they land in a single event file under one context folder.
  ASSERT_EQ(files.size(), 1u);
  auto context = onQueue<std::shared_ptr<const ZVLLogRequestContext>>(
      [&] { return logger_->logRequestContextFromFile(files[0].parent_path() / "context"); });
  ASSERT_TRUE(context);
  EXPECT_EQ(context->account(), "user@example.test");
  EXPECT_EQ(context->logSource(), 128);
}

TEST_F(FellwoodTransportTest, AuthoriserHookPassesTheAnswerAndGivesNothingWhenThereIsNone) {
  auto authorizer = std::make_shared<fetchertest::TestAuthorizer>();
  YRSFellwoodImpressionTransport::setAccountToAuthorizerBlock(
      [authorizer](const std::string& account) -> std::shared_ptr<NFKFetcherAuthorizationProtocol> {
        // Only account "a" has an authoriser; any other account gets null.
        return account == "a" ? authorizer : nullptr;
      },
      logger_);
  auto hook = logger_->accountToAuthorizerBlock();
  ASSERT_TRUE(hook);
  EXPECT_EQ(hook("a"), authorizer);
  EXPECT_EQ(hook("b"), nullptr);

  YRSFellwoodImpressionTransport::setAccountToAuthorizerBlock(nullptr, logger_);
  // Clearing the hook with nullptr still leaves a callable hook, one that answers null, since the
  // test calls it without checking.
  EXPECT_EQ(logger_->accountToAuthorizerBlock()("a"), nullptr);
}

class FellwoodTransportUploadTest : public metricstest::UploadTest {};

TEST_F(FellwoodTransportUploadTest, TestModeSendsToTheLogPathOfTheConfiguredTestHost) {
  // An address under the reserved .invalid domain, which test mode must override.
  logger_->setServerURL(*platform::Url::parse("https://eventlog.invalid/log"));
  platform::test_support::ScopedEnvironment testHost(kZVLFellwoodTestHostSetting,
                                                     "localhost:" + std::to_string(server_->port()));
  YRSFellwoodImpressionTransport::setTestMode(logger_);
  EXPECT_EQ(logger_->serverURL().absoluteString(), server_->logURL());

  auto transport = std::make_shared<YRSFellwoodImpressionTransport>(128, "", logger_);
  YRSImpressionLoggerBuilder builder(transport, YRSSessionInvariants(34));
  builder.setClock(std::make_shared<ManualClock>());
  auto impressions = builder.logger();
  impressions->startSession();
  impressions->endSession();
  ASSERT_TRUE(flushAndWait());
  ASSERT_EQ(server_->uploadCount(), 1u);
  // One upload holding two events: each batch, the start and the end, became one event.
  EXPECT_EQ(server_->uploads()[0].events.size(), 2u);
}

TEST_F(FellwoodTransportTest, TestModeUsesTheConfiguredTestHostElseTheServicesTestHost) {
  struct Case {
    std::optional<std::string> setting;
    std::string expected;
  };
  // An unset or malformed setting falls back to the service's default test host; a valid host:port
  // is used as given, with the /log path added.
  const Case cases[] = {
      {std::nullopt, "https://eventlog-test.zantorapis.com/log"},
      {"localhost:8443", "https://localhost:8443/log"},
      {"not a host/..", "https://eventlog-test.zantorapis.com/log"},
  };
  for (const auto& c : cases) {
    // The scoped setting is undone at the end of each pass, so one case's setting does not leak
    // into the next.
    platform::test_support::ScopedEnvironment testHost(kZVLFellwoodTestHostSetting, c.setting);
    YRSFellwoodImpressionTransport::setTestMode(logger_);
    EXPECT_EQ(logger_->serverURL().absoluteString(), c.expected) << c.setting.value_or("(unset)");
  }
}

}  // namespace
