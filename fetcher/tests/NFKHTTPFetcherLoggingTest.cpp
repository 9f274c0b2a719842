/*
 * Checks what the HTTP fetcher writes to its fetch log. The fixture resets the shared log
 * settings, points logging at a per-process temporary directory, and fixes the process name and
 * date stamp, so each run's folder is known in advance: logs/Old_log_stamp. It then turns logging
 * on. Each test fetches from the loopback server and reads the numbered record files and the HTML
 * index from that folder. One test runs with logging left off and instead checks that stream
 * uploads are not wrapped.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fetcher/NFKHTTPFetcher.h"
#include "fetcher/internal/NFKFetchLogCore.h"
#include "fetcher/tests/FetcherTestSupport.h"
#include "platform/base/tests/test_support.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/net/input_stream.h"

// Returns the settings object that the fetcher's logging uses. resetForTesting is given this
// object to clear it before and after each test.
nfk_fetch_log::Settings& NFKHTTPFetcherLogSettingsForTesting();

namespace {

using platform::test_support::readTextFile;

namespace fs = std::filesystem;
using fetchertest::FetcherTest;
using platform::Bytes;
namespace respond = testserver::respond;

class HTTPFetcherLoggingTest : public FetcherTest {
 protected:
  void SetUp() override {
    FetcherTest::SetUp();
    // The reset comes before the directory, name, stamp and enabled flag are set, so nothing
    // carries over from an earlier test. Removing root_ as well makes each test's first record
    // httpfetcher_1.txt.
    nfk_fetch_log::resetForTesting(NFKHTTPFetcherLogSettingsForTesting());
    root_ = fs::temp_directory_path() / ("nfk-httplog-test-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    NFKHTTPFetcher::setLoggingDirectory(root_ / "logs");
    NFKHTTPFetcher::setLoggingProcessName("Old");
    NFKHTTPFetcher::setLoggingDateStamp("stamp");
    NFKHTTPFetcher::setLoggingEnabled(true);
  }
  void TearDown() override {
    nfk_fetch_log::resetForTesting(NFKHTTPFetcherLogSettingsForTesting());
    fs::remove_all(root_);
    FetcherTest::TearDown();
  }
  // The run folder's name is the process name, "_log_", and the date stamp, matching what SetUp
  // configured.
  fs::path run() const { return root_ / "logs" / "Old_log_stamp"; }

  bool fetch(const std::shared_ptr<NFKHTTPFetcher>& fetcher) {
    bool done = false;
    // The handler only sets a flag on the stack. That works because fetch does not return until
    // the loop has run past the callback.
    fetcher->beginFetchWithCompletionHandler([&](NFKData, std::optional<platform::Error>) { done = true; });
    bool finished = platform::runMainLoopUntil([&] { return done && !fetcher->isFetching(); }, 20);
    // The extra 50 ms uses a condition that is never true. It lets work posted to a later
    // main-loop turn, such as a deferred log entry, be written before the test reads files.
    platform::runMainLoopUntil([] { return false; }, 0.05);  // lets a deferred entry be written
    return finished;
  }

  fs::path root_;
};

// No fixture is used, so logging stays off after the reset. setupStreamLogging then leaves the
// post stream as the same object instead of wrapping it. No stream data is captured, and
// logFetchWithError produces no log.
TEST(HTTPFetcherLoggingOff, AStreamUploadIsSentUnwrappedAndNothingIsWritten) {
  nfk_fetch_log::resetForTesting(NFKHTTPFetcherLogSettingsForTesting());
  auto fetcher = NFKHTTPFetcher::fetcherWithURLString("https://localhost/none");
  auto stream = std::make_shared<platform::DataInputStream>(Bytes{'a'});
  fetcher->setPostStream(stream);
  fetcher->setupStreamLogging();
  EXPECT_EQ(fetcher->postStream(), stream);
  EXPECT_FALSE(fetcher->loggedStreamData());
  fetcher->logFetchWithError(std::nullopt);
  EXPECT_FALSE(fetcher->log());
}

// The Authorization and Cookie headers, the refresh token in the form, and the access token in the
// JSON reply must all be cut from record 1. The other form fields, the response's token_type and
// the request line must remain.
TEST_F(HTTPFetcherLoggingTest, SecretsAreCutAndTheRestOfTheRequestIsKept) {
  server_->on("POST", "/token", respond::json(200, R"({"access_token":"at-secret","token_type":"Bearer"})"));
  auto fetcher = NFKHTTPFetcher::fetcherWithURLString(url("/token"));
  fetcher->setRequestValue("Bearer bearer-secret", "Authorization");
  fetcher->setRequestValue("SID=cookie-secret", "Cookie");
  fetcher->setRequestValue("application/x-www-form-urlencoded", "Content-Type");
  std::string form = "grant_type=refresh_token&refresh_token=refresh-secret&client_id=notes";
  fetcher->setBodyData(std::make_shared<const Bytes>(form.begin(), form.end()));
  ASSERT_TRUE(fetch(fetcher));
  std::string record = readTextFile(run() / "httpfetcher_1.txt");
  for (const char* secret : {"bearer-secret", "cookie-secret", "refresh-secret", "at-secret"})
    EXPECT_EQ(record.find(secret), std::string::npos) << secret;
  for (const char* kept : {"client_id=notes", "grant_type=refresh_token", "token_type", "Request: POST"})
    EXPECT_NE(record.find(kept), std::string::npos) << kept;
  // The run's HTML index also gets an entry naming the request path.
  EXPECT_NE(readTextFile(run() / "aperçu_http_log.html").find("/token"), std::string::npos);
}

// A failing download is still logged. The 2048-byte error body, marked at its start, comes from
// the temporary file. The record gives its size and content, and the target file is never created
// because the fetch failed.
TEST_F(HTTPFetcherLoggingTest, AFailedDownloadShowsTheErrorBodyFromTheTemporaryFile) {
  std::string body(2048, 'e');
  body.replace(0, 12, "server-error");
  server_->on("GET", "/broken", respond::with(500, body));
  auto fetcher = NFKHTTPFetcher::fetcherWithURLString(url("/broken"));
  fs::path target = root_ / "download";
  fetcher->setDownloadPath(target.string());
  ASSERT_TRUE(fetch(fetcher));
  std::string record = readTextFile(run() / "httpfetcher_1.txt");
  EXPECT_NE(record.find("Response body: (2048 bytes)"), std::string::npos) << record;
  EXPECT_NE(record.find("server-error"), std::string::npos);
  EXPECT_FALSE(fs::exists(target));
}

// The logging directory is reset to a two-level path whose parents do not exist. Asking for the
// current run's directory creates the whole chain plus the run folder. makeDirectoryUpToPath
// creates nested directories in the same way.
TEST_F(HTTPFetcherLoggingTest, TheRootIsCreatedWithItsMissingParents) {
  fs::create_directories(root_);
  NFKHTTPFetcher::setLoggingDirectory(root_ / "a" / "b");
  auto folder = NFKHTTPFetcher::logDirectoryForCurrentRun();
  ASSERT_TRUE(folder);
  EXPECT_TRUE(fs::is_directory(root_ / "a" / "b" / "Old_log_stamp"));
  EXPECT_TRUE(NFKHTTPFetcher::makeDirectoryUpToPath(root_ / "c" / "d"));
  EXPECT_TRUE(NFKHTTPFetcher::fileOrDirExistsAtPath(root_ / "c" / "d"));
}

// The first attempt's 503 is written as record 1. The retried success that follows writes no
// second record.
TEST_F(HTTPFetcherLoggingTest, AnErrorLoggedOnceIsNotFollowedByTheRetriedSuccess) {
  server_->on("GET", "/flaky", respond::sequence({respond::with(503, "busy"), respond::with(200, "fine")}));
  auto fetcher = NFKHTTPFetcher::fetcherWithURLString(url("/flaky"));
  fetcher->setRetryEnabled(true);
  fetcher->setMinRetryInterval(0.01);
  ASSERT_TRUE(fetch(fetcher));
  EXPECT_NE(readTextFile(run() / "httpfetcher_1.txt").find("status 503"), std::string::npos);
  EXPECT_FALSE(fs::exists(run() / "httpfetcher_2.txt"));
}

// While deferral is on, no record is written even after the fetch ends. Turning it off writes the
// record, which the test waits up to 2 seconds for. Toggling it on and off again must not produce
// a second record.
TEST_F(HTTPFetcherLoggingTest, DeferredLoggingIsWrittenWhenReleasedAndOnlyOnce) {
  server_->on("GET", "/data", respond::with(200, "payload"));
  auto fetcher = NFKHTTPFetcher::fetcherWithURLString(url("/data"));
  fetcher->setShouldDeferResponseBodyLogging(true);
  ASSERT_TRUE(fetch(fetcher));
  EXPECT_FALSE(fs::exists(run() / "httpfetcher_1.txt"));
  fetcher->setShouldDeferResponseBodyLogging(false);
  platform::runMainLoopUntil([&] { return fs::exists(run() / "httpfetcher_1.txt"); }, 2);
  EXPECT_TRUE(fs::exists(run() / "httpfetcher_1.txt"));
  fetcher->setShouldDeferResponseBodyLogging(true);
  fetcher->setShouldDeferResponseBodyLogging(false);
  platform::runMainLoopUntil([] { return false; }, 0.05);
  EXPECT_FALSE(fs::exists(run() / "httpfetcher_2.txt"));
}

// The post stream's bytes are captured while they are sent. loggedStreamData afterwards holds
// exactly the body that was uploaded.
TEST_F(HTTPFetcherLoggingTest, AnUploadedStreamIsCapturedForTheLog) {
  server_->on("POST", "/upload", respond::echo());
  auto fetcher = NFKHTTPFetcher::fetcherWithURLString(url("/upload"));
  std::string body = "streamed body";
  fetcher->setPostStream(std::make_shared<platform::DataInputStream>(Bytes(body.begin(), body.end())));
  ASSERT_TRUE(fetch(fetcher));
  NFKData captured = fetcher->loggedStreamData();
  ASSERT_TRUE(captured);
  EXPECT_EQ(std::string(captured->begin(), captured->end()), body);
}

}  // namespace
