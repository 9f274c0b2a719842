// The logger: stamping, the upload cycle against the stand-in service, answers, the timer, the
// authorisers, flushes during an upload and the background time running out.
#include "../../fetcher/tests/FetcherTestSupport.h"
#include "MetricsTestSupport.h"
#include "platform/base/date.h"
#include "platform/base/time_zone.h"

namespace {

using namespace metricstest;

// The token names its account, so an upload's Authorization header shows whose file it carried.
class AccountAuthorizer : public fetchertest::TestAuthorizer {
 public:
  explicit AccountAuthorizer(std::string account) { token = "token-of-" + account; }
};

// Current wall-clock time in milliseconds, taken as a lower bound for the request time stamped
// during a later flush.
std::int64_t timeMillis() { return static_cast<std::int64_t>(platform::Date::now().millisecondsSince1970()); }

// The manual clock fixes "now". The bare event gets event time, uptime (now minus the logger's
// boot time) and the local offset. The stamped event keeps all three, including an explicit offset
// of 0, which differs from the 180000 default and must still count as present.
TEST_F(LoggerTest, StampsMissingTimesAndKeepsGivenOnes) {
  auto clock = std::make_shared<platform::ManualClock>(platform::Date::fromMillisecondsSince1970(1700000000789));
  platform::setCurrentClock(clock);
  auto bare = eventWithCode(1);
  logger_->logEvent(bare, 128, "a");
  auto stamped = eventWithCode(2);
  stamped->setEventTimeMs(11);
  stamped->setEventUptimeMs(22);
  stamped->setTimezoneOffsetSeconds(0);
  logger_->logEvent(stamped, 128, "a");
  // The checks come after drain so the queued logging work has stamped the events.
  drain(*logger_);
  // The real clock is restored before the checks. The expectations use the fixed date directly, so
  // later tests are unaffected.
  platform::setCurrentClock(nullptr);

  EXPECT_EQ(bare->eventTimeMs(), 1700000000789);
  EXPECT_EQ(bare->eventUptimeMs(), 1700000000789 - logger_->bootTimeMillis());
  EXPECT_TRUE(bare->hasTimezoneOffsetSeconds());
  EXPECT_EQ(bare->timezoneOffsetSeconds(),
            platform::TimeZone::local().secondsFromGMT(platform::Date::fromMillisecondsSince1970(1700000000789)));
  EXPECT_EQ(stamped->eventTimeMs(), 11);
  EXPECT_EQ(stamped->eventUptimeMs(), 22);
  EXPECT_EQ(stamped->timezoneOffsetSeconds(), 0);
  EXPECT_TRUE(stamped->hasTimezoneOffsetSeconds());
}

// The same decorator added twice is called once per event. An empty account reaches the decorator
// as the tag "none".
TEST_F(LoggerTest, DisabledLoggingQueuesNothingAndDecoratorsSeeEveryEvent) {
  struct Counting : ZVLFellwoodDecorator {
    std::atomic<int> calls{0};
    void decorateLogEvent(LogEvent& event, std::int32_t, const std::string& account) override {
      ++calls;
      event.setTag(account);
    }
  };
  auto decorator = std::make_shared<Counting>();
  logger_->addLogEventDecorator(decorator);
  logger_->addLogEventDecorator(decorator);
  auto event = eventWithCode(1);
  logger_->logEvent(event, 128, "");
  drain(*logger_);
  EXPECT_EQ(decorator->calls, 1);
  EXPECT_EQ(event->tag(), "none");

  // Once removed and with logging disabled, a new event neither reaches the decorator nor adds a
  // file. The one file left belongs to the first event.
  logger_->removeLogEventDecorator(decorator);
  logger_->setDisableLogging(true);
  logger_->logEvent(eventWithCode(2), 128, "a");
  drain(*logger_);
  EXPECT_EQ(decorator->calls, 1);
  EXPECT_EQ(eventFiles(folder_.path()).size(), 1u);
}

TEST_F(LoggerTest, TimerIsArmedAtCreationWithFifteenMinutes) {
  // 900000 ms is 15 × 60 × 1000. The timer records each arming, and creation arms it exactly once.
  EXPECT_EQ(timer_->lastDelay(), 900000);
  EXPECT_EQ(timer_->delays.size(), 1u);
}

// Each account has its own context folder and file. Six events across three accounts make three
// files, each sent as one request with one serialised element holding its two events in logging
// order. Tokens are gathered in a set because the order of requests is not fixed.
TEST_F(UploadTest, ThreeFilesGoOutOneRequestEachAndTheirFoldersAreRemoved) {
  logger_->setAccountToAuthorizerBlock(
      [](const std::string& account) { return std::make_shared<AccountAuthorizer>(account); });
  for (const char* account : {"a@example.com", "b@example.com", "c@example.com"}) {
    logger_->logEvent(eventWithCode(1), 128, account);
    logger_->logEvent(eventWithCode(2), 128, account);
  }
  drain(*logger_);
  ASSERT_EQ(eventFiles(folder_.path()).size(), 3u);

  ASSERT_TRUE(flushAndWait());
  const auto uploads = server_->uploads();
  ASSERT_EQ(uploads.size(), 3u);
  EXPECT_TRUE(server_->problems().empty()) << server_->problems().front();
  std::set<std::string> tokens;
  for (const auto& upload : uploads) {
    EXPECT_EQ(upload.request->serializedLogEventsArray()->count(), 1u);
    ASSERT_EQ(upload.events.size(), 2u);
    EXPECT_EQ(upload.events[0]->eventCode(), 1);
    EXPECT_EQ(upload.events[1]->eventCode(), 2);
    EXPECT_EQ(upload.cacheControl, "no-cache");
    EXPECT_TRUE(upload.cookie.empty());
    EXPECT_EQ(upload.request->logSource(), LogRequest_LogSource_Vell);
    EXPECT_FALSE(upload.request->hasPellrowCookie());
    tokens.insert(upload.authorization);
  }
  EXPECT_EQ(tokens, (std::set<std::string>{"Bearer token-of-a@example.com", "Bearer token-of-b@example.com",
                                           "Bearer token-of-c@example.com"}));
  // After success the event files are deleted, then folders holding only their context. The
  // background task opened for the cycle is ended.
  EXPECT_TRUE(eventFiles(folder_.path()).empty());
  EXPECT_TRUE(fs::is_empty(folder_.path() / "logs")) << "folders left with only their context are removed";
  EXPECT_TRUE(application_->openBackgroundTaskNames().empty());
}

TEST_F(UploadTest, EventWithoutAccountGoesOutUnauthorised) {
  logger_->setAccountToAuthorizerBlock(
      [](const std::string& account) { return std::make_shared<AccountAuthorizer>(account); });
  // With no account (nullopt) no authoriser is asked, and the request goes out with an empty
  // Authorization header.
  logger_->logEvent(eventWithCode(1), 128, std::nullopt);
  ASSERT_TRUE(flushAndWait());
  ASSERT_EQ(server_->uploadCount(), 1u);
  EXPECT_TRUE(server_->uploads()[0].authorization.empty());
  EXPECT_TRUE(eventFiles(folder_.path()).empty());
}

TEST_F(UploadTest, FileOfAnAccountWithoutAuthoriserWaitsForOne) {
  // The shared string lets the test change, after handing the block over, which account the block
  // authorises.
  std::shared_ptr<std::string> allowed = std::make_shared<std::string>("a");
  logger_->setAccountToAuthorizerBlock([allowed](const std::string& account) -> std::shared_ptr<NFKFetcherAuthorizationProtocol> {
    // A null authoriser leaves the account's file on disk. It is neither sent unauthorised nor
    // dropped, so a later cycle can send it.
    if (account != *allowed) return nullptr;
    return std::make_shared<AccountAuthorizer>(account);
  });
  logger_->logEvent(eventWithCode(1), 128, "a");
  logger_->logEvent(eventWithCode(2), 128, "b");
  ASSERT_TRUE(flushAndWait());
  ASSERT_EQ(server_->uploadCount(), 1u);
  EXPECT_EQ(server_->uploads()[0].authorization, "Bearer token-of-a");
  EXPECT_EQ(eventFiles(folder_.path()).size(), 1u) << "b's file waits";

  *allowed = "b";
  ASSERT_TRUE(flushAndWait());
  ASSERT_EQ(server_->uploadCount(), 2u);
  EXPECT_EQ(server_->uploads()[1].authorization, "Bearer token-of-b");
  EXPECT_EQ(server_->uploads()[1].events.at(0)->eventCode(), 2);
  EXPECT_TRUE(eventFiles(folder_.path()).empty());
}

TEST_F(UploadTest, Status400DeletesAndOtherFailuresKeepWhileTheCycleGoesOn) {
  // A limit of 1 byte closes each file after its one event, giving two files per case. The queued
  // status answers only the first upload, and the second gets success.
  logger_->setMaxRequestNumBytes(1);  // one event per file
  struct Case {
    int status;
    bool kept;
  } cases[] = {{400, false}, {500, true}, {503, true}, {401, true}};
  for (const Case& c : cases) {
    const std::size_t before = server_->uploadCount();
    logger_->logEvent(eventWithCode(1), 128, std::nullopt);
    logger_->logEvent(eventWithCode(2), 128, std::nullopt);
    server_->queueStatuses({c.status});
    drain(*logger_);
    ASSERT_TRUE(flushAndWait());
    // Both files were tried in the one cycle, the failed one first.
    ASSERT_EQ(server_->uploadCount(), before + 2) << c.status;
    // Status 400 deletes its file, while 500, 503 and 401 keep it. Either way the second file is
    // still tried in the same cycle, and the send delay stays at the 900000 default.
    EXPECT_EQ(eventFiles(folder_.path()).size(), c.kept ? 1u : 0u) << c.status;
    // sendDelayMillis is read through onQueue, on the logger's own queue.
    EXPECT_EQ(onQueue<std::int64_t>([&] { return logger_->sendDelayMillis(); }), 900000);
    // Clear what was kept for the next case.
    for (const auto& file : eventFiles(folder_.path())) fs::remove(file);
  }
  EXPECT_TRUE(server_->problems().empty());
}

TEST_F(UploadTest, ServiceWaitSetsTheNextTimedCycle) {
  struct Case {
    std::optional<std::int64_t> wait;
    std::int64_t delay;
  } cases[] = {{60000, 60000}, {0, 900000}, {std::nullopt, 900000}, {-5, 900000}, {1, 1}};
  for (const Case& c : cases) {
    server_->setNextRequestWaitMillis(c.wait);
    logger_->logEvent(eventWithCode(1), 128, std::nullopt);
    // Let the armed timer fire first, so that the end of this cycle arms it again.
    timer_->fireLast();
    drain(*logger_);
    // No event files and no open background task mark the end of the cycle. The second drain lets
    // the re-arming run before the delay is read.
    ASSERT_TRUE(platform::runMainLoopUntil([&] { return eventFiles(folder_.path()).empty(); }, 20));
    ASSERT_TRUE(platform::runMainLoopUntil([&] { return application_->openBackgroundTaskNames().empty(); }, 20));
    drain(*logger_);
    EXPECT_EQ(timer_->lastDelay(), c.delay) << c.wait.value_or(-1);
  }
  EXPECT_TRUE(server_->problems().empty());
}

TEST_F(UploadTest, UnparseableSuccessBodyCountsAsNoWait) {
  // The first cycle takes its delay of 60000 from the body. The later unparseable body resets it
  // to 900000 rather than keeping 60000.
  server_->setNextRequestWaitMillis(60000);
  logger_->logEvent(eventWithCode(1), 128, std::nullopt);
  ASSERT_TRUE(flushAndWait());
  EXPECT_EQ(onQueue<std::int64_t>([&] { return logger_->sendDelayMillis(); }), 60000);

  server_->setSuccessBody(std::string("\x0a\x05", 2));  // a length running past the end
  logger_->logEvent(eventWithCode(2), 128, std::nullopt);
  ASSERT_TRUE(flushAndWait());
  EXPECT_EQ(server_->uploadCount(), 2u);
  EXPECT_EQ(onQueue<std::int64_t>([&] { return logger_->sendDelayMillis(); }), 900000);
  EXPECT_TRUE(eventFiles(folder_.path()).empty()) << "a success deletes the file whatever the body";
}

TEST_F(UploadTest, FlushDuringAnUploadSendsNothingTwiceAndStillCompletes) {
  // Each event gets its own file. The first flush starts a cycle that stalls, and the second flush
  // must neither resend a file nor go unanswered: both handlers run and exactly two uploads
  // arrive, one per file.
  logger_->setMaxRequestNumBytes(1);  // one event per file
  logger_->logEvent(eventWithCode(1), 128, std::nullopt);
  logger_->logEvent(eventWithCode(2), 128, std::nullopt);
  auto first = std::make_shared<std::atomic<bool>>(false), second = std::make_shared<std::atomic<bool>>(false);
  logger_->flushWithCompletionHandler([first] { *first = true; });
  drain(*logger_);
  EXPECT_TRUE(onQueue<bool>([&] { return logger_->isSending(); }));
  // The fetch waits for the main run loop, which has not turned: this flush finds it running.
  logger_->flushWithCompletionHandler([second] { *second = true; });
  drain(*logger_);
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return first->load() && second->load(); }, 20));
  EXPECT_EQ(server_->uploadCount(), 2u);
  EXPECT_TRUE(eventFiles(folder_.path()).empty());
  EXPECT_EQ(application_->openBackgroundTaskNames().size(), 0u);
}

TEST_F(UploadTest, LoggerSendsAgainAfterTheBackgroundTimeRanOut) {
  logger_->logEvent(eventWithCode(1), 128, std::nullopt);
  auto done = std::make_shared<std::atomic<bool>>(false);
  logger_->flushWithCompletionHandler([done] { *done = true; });
  drain(*logger_);
  // The flush opens exactly one background task under the logger's task name.
  ASSERT_EQ(application_->openBackgroundTaskNames(), std::vector<std::string>{kZVLFellwoodBackgroundTaskName});
  // The time runs out before the main run loop began the fetch.
  EXPECT_EQ(application_->expireBackgroundTasks(), 0u);
  EXPECT_TRUE(done->load()) << "the flush is answered when the time runs out";
  EXPECT_FALSE(onQueue<bool>([&] { return logger_->isSending(); }));
  // The predicate is never true, so this just turns the main loop for 0.2 to let any begun fetch
  // run.
  platform::runMainLoopUntil([] { return false; }, 0.2);
  EXPECT_EQ(server_->uploadCount(), 0u) << "the stopped fetch is never begun";
  EXPECT_EQ(eventFiles(folder_.path()).size(), 1u);

  // The file kept after the expiry goes out on the next flush and is then deleted.
  ASSERT_TRUE(flushAndWait());
  EXPECT_EQ(server_->uploadCount(), 1u);
  EXPECT_TRUE(eventFiles(folder_.path()).empty());
}

TEST_F(UploadTest, EnteringTheBackgroundStartsACycle) {
  logger_->logEvent(eventWithCode(1), 128, std::nullopt);
  drain(*logger_);
  // Entering the background starts a cycle without any flush being asked.
  application_->enterBackground();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return server_->uploadCount() == 1; }, 20));
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return eventFiles(folder_.path()).empty(); }, 20));
}

// A delegate that says it responds is told once per cycle, even here where no event was logged.
TEST_F(UploadTest, DelegateIsToldBeforeEachCycle) {
  struct Delegate : ZVLFellwoodLoggerDelegate {
    std::atomic<int> told{0};
    bool respondsToFellwoodLoggerWillSendLogs() const override { return true; }
    void fellwoodLoggerWillSendLogs(ZVLFellwoodLogger&) override { ++told; }
  };
  auto delegate = std::make_shared<Delegate>();
  logger_->setDelegate(delegate);
  ASSERT_TRUE(flushAndWait());
  EXPECT_EQ(delegate->told, 1);
}

TEST_F(UploadTest, RequestCarriesTheClientAndTheSendTimes) {
  logger_->setApplicationBuild("42");
  logger_->setInstallIdentifier("install-1");
  logger_->logEvent(eventWithCode(1), 128, std::nullopt);
  const std::int64_t before = timeMillis();
  ASSERT_TRUE(flushAndWait());
  ASSERT_EQ(server_->uploadCount(), 1u);
  const LogRequest& request = *server_->uploads()[0].request;
  // The request time is stamped at send time, so it is no earlier than before. The uptime is
  // derived from the same boot time as an event's.
  EXPECT_GE(request.requestTimeMs(), before);
  EXPECT_EQ(request.requestUptimeMs(), request.requestTimeMs() - logger_->bootTimeMillis());
  const IosClientInfo& ios = *request.clientInfo()->iosClientInfo();
  EXPECT_EQ(ios.applicationBuild(), "42");
  // The install identifier travels as loggingId in the iOS client info.
  EXPECT_EQ(ios.loggingId(), "install-1");
  EXPECT_EQ(request.clientInfo()->clientType(), ClientInfo_ClientType_Ios);
}

TEST_F(UploadTest, TornTailOfAFileIsNotSent) {
  logger_->logEvent(eventWithCode(1), 128, std::nullopt);
  drain(*logger_);
  onQueue<bool>([&] {
    // flushWriters runs on the logger's queue and puts the buffered record on disk before the test
    // appends to the file.
    logger_->flushWriters();
    return true;
  });
  const fs::path file = eventFiles(folder_.path()).at(0);
  {
    std::ofstream out(file, std::ios::app | std::ios::binary);
    out.write("\x20\x08\x01", 3);  // a record of 32 bytes with only 2 written
  }
  // Only the whole first record is sent and the server finds no problem. After success the file,
  // torn tail included, is deleted.
  ASSERT_TRUE(flushAndWait());
  ASSERT_EQ(server_->uploadCount(), 1u);
  EXPECT_TRUE(server_->problems().empty());
  EXPECT_EQ(server_->uploads()[0].events.size(), 1u);
  EXPECT_TRUE(eventFiles(folder_.path()).empty());
}

// Programs that share a queue folder (two extensions with one home) each scan it. A file one of them
// sends is not sent by the other meanwhile, and a file one of them still writes is sent by neither
// until its writer has closed it.
TEST_F(UploadTest, ProgramsSharingTheQueueSendEachFileOnceAndNoneStillWritten) {
  // makeLogger builds a second logger on the same folder. It is pointed at the test server because
  // its default URL would not reach it.
  auto other = makeLogger();  // the other program's logger, on the same folder
  other->setServerURL(*platform::Url::parse(server_->logURL()));
  logger_->setMaxRequestNumBytes(1);  // one event per file: each is closed once written
  logger_->logEvent(eventWithCode(1), 128, std::nullopt);
  drain(*logger_);
  ASSERT_EQ(eventFiles(folder_.path()).size(), 1u);

  auto first = std::make_shared<std::atomic<bool>>(false), second = std::make_shared<std::atomic<bool>>(false);
  logger_->flushWithCompletionHandler([first] { *first = true; });
  drain(*logger_);
  ASSERT_TRUE(onQueue<bool>([&] { return logger_->isSending(); }));
  // The first upload waits for the main run loop, which has not turned: the other program's cycle
  // meets the file while it is on its way.
  other->flushWithCompletionHandler([second] { *second = true; });
  drain(*other);
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return first->load() && second->load(); }, 20));
  // The file in flight when the other program scanned is sent once, and both flushes are still
  // answered.
  EXPECT_EQ(server_->uploadCount(), 1u);
  EXPECT_TRUE(eventFiles(folder_.path()).empty());

  // A file the other program still appends to stays with it: this program's cycle leaves it.
  other->setMaxRequestNumBytes(1 << 20);
  other->logEvent(eventWithCode(2), 128, std::nullopt);
  drain(*other);
  ASSERT_EQ(eventFiles(folder_.path()).size(), 1u);
  ASSERT_TRUE(flushAndWait());
  // This logger's cycle skips the file that the other still has open.
  EXPECT_EQ(server_->uploadCount(), 1u) << "a file still being written was sent";
  other->logEvent(eventWithCode(3), 128, std::nullopt);
  drain(*other);
  auto done = std::make_shared<std::atomic<bool>>(false);
  other->flushWithCompletionHandler([done] { *done = true; });
  // The other's own flush closes and sends its file, carrying both events in order.
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return done->load(); }, 20));
  const auto uploads = server_->uploads();
  ASSERT_EQ(uploads.size(), 2u);
  ASSERT_EQ(uploads[1].events.size(), 2u) << "both events of the file arrive together";
  EXPECT_EQ(uploads[1].events[0]->eventCode(), 2);
  EXPECT_EQ(uploads[1].events[1]->eventCode(), 3);
  EXPECT_TRUE(eventFiles(folder_.path()).empty());

  // The other logger is released and the test waits until it is freed. The final sync lets any
  // work it posted finish before the folder is torn down.
  std::weak_ptr<ZVLFellwoodLogger> last = other;
  const auto queue = other->queue();
  other.reset();
  platform::runMainLoopUntil([&] { return last.expired(); }, 10);
  queue->sync([] {});
}

TEST_F(UploadTest, HostComesFromItsSetting) {
  ::setenv(kZVLFellwoodHostSetting, "localhost:4443", 1);
  // The host setting is read when the logger is built, so it is set only around makeLogger.
  // Without it the default host is used, and either way the path is /log.
  auto logger = makeLogger();
  ::unsetenv(kZVLFellwoodHostSetting);
  EXPECT_EQ(logger->serverURL().absoluteString(), "https://localhost:4443/log");
  auto defaulted = makeLogger();
  EXPECT_EQ(defaulted->serverURL().absoluteString(), std::string("https://") + kZVLFellwoodDefaultHost + "/log");
}

}  // namespace
