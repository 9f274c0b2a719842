// Fetches answered by test blocks instead of the network.
#include <gtest/gtest.h>

#include <fstream>

#include "fetcher/NFKSessionFetcher.h"
#include "fetcher/tests/FetcherTestSupport.h"
#include "platform/base/tests/test_support.h"

namespace {

using fetchertest::dataOf;

using platform::test_support::readTextFile;

using fetchertest::FetcherTest;
using fetchertest::Outcome;
using platform::Error;
using platform::Url;
using platform::UrlRequest;


// Builds an HTTP/1.1 response with the given status for the given URL and no header fields. The
// URL must parse, because the parse result is dereferenced.
std::shared_ptr<const platform::HttpUrlResponse> response(int status, const std::string& url = "https://notes.example/x") {
  return std::make_shared<platform::HttpUrlResponse>(*Url::parse(url), status, "HTTP/1.1", platform::HttpHeaderFields());
}

// A test block that answers every fetch the same way and counts the fetches.
NFKSessionFetcherTestBlock answering(std::shared_ptr<int> count, std::shared_ptr<const platform::UrlResponse> answer,
                                     NFKData data, std::optional<Error> error) {
  // The count is a shared pointer. The copy captured by the fetcher's block and the test's own
  // copy therefore read the same number, and the test can check how many times the block ran.
  return [=](const std::shared_ptr<NFKSessionFetcher>&, NFKSessionFetcherTestResponse respond) {
    ++*count;
    respond(answer, data, error);
  };
}

// Starts the fetch and waits for the completion with a limit of 10. A timeout fails through EXPECT
// rather than ASSERT, so the outcome is still returned and the caller's checks run on whatever was
// recorded.
std::shared_ptr<Outcome> fetch(const std::shared_ptr<NFKSessionFetcher>& fetcher) {
  auto outcome = std::make_shared<Outcome>();
  fetcher->beginFetchWithCompletionHandler(fetchertest::recordInto(outcome));
  EXPECT_TRUE(fetchertest::waitFor(outcome, 10));
  return outcome;
}

// A test block still drives the fetcher's other blocks in this order: redirect, then challenge,
// then response.
TEST(NFKSessionFetcherTestBlockTest, AnswersTheFetchWithoutTheNetwork) {
  auto fetcher = NFKSessionFetcher::fetcherWithURLString("https://notes.example/x");
  auto count = std::make_shared<int>(0);
  fetcher->setTestBlock(answering(count, response(200), dataOf("faked"), std::nullopt));
  std::vector<std::string> calls;
  // The redirect block sees the fetch's own URL. This shows it is called even though no real
  // redirect happens.
  fetcher->setWillRedirectBlock([&](auto, UrlRequest request, auto) {
    calls.push_back("redirect " + request.url()->absoluteString());
  });
  // The port is 443, the default for the https scheme of the URL. The method is HTTP Basic.
  fetcher->setChallengeBlock([&](const auto&, const platform::UrlAuthenticationChallenge& challenge, auto) {
    const auto& space = challenge.protectionSpace();
    calls.push_back("challenge " + space.host() + ":" + std::to_string(space.port()) + " " + space.authenticationMethod());
  });
  fetcher->setDidReceiveResponseBlock([&](auto answer, auto) { calls.push_back("response " + std::to_string(platform::statusCodeOf(answer))); });
  std::vector<std::int64_t> received;
  // Only the running total is kept. This lets the check show how the five-byte body is reported in
  // pieces.
  fetcher->setReceivedProgressBlock([&](std::int64_t, std::int64_t total) { received.push_back(total); });
  auto outcome = fetch(fetcher);
  EXPECT_EQ(*count, 1);
  EXPECT_FALSE(outcome->error);
  EXPECT_EQ(outcome->body(), "faked");
  EXPECT_EQ(fetcher->statusCode(), 200);
  EXPECT_EQ(calls, (std::vector<std::string>{"redirect https://notes.example/x",
                                             "challenge notes.example:443 NSURLAuthenticationMethodHTTPBasic",
                                             "response 200"}));
  // The five bytes of "faked" arrive as running totals of 2, 4 and 5. That means steps of at most
  // two bytes, with the last step holding the one byte left.
  EXPECT_EQ(received, (std::vector<std::int64_t>{2, 4, 5}));
}

// A plain-http fetch runs only for a local host when local requests are allowed; the host is judged
// after its escapes are decoded. A test block answers, so nothing goes to the network.
TEST(NFKSessionFetcherTestBlockTest, PlainHttpRunsOnlyForALocalHostWhenAllowed) {
  struct Case {
    std::string url;
    bool allowLocalhost;
    bool refused;
  };
  std::vector<Case> cases = {
      {"http://LocalHost/x", true, false},
      {"http://%6Cocalhost/x", true, false},
      {"http://%6Cocalhost/x", false, true},
      {"http://[::1]:8080/x", true, false},
      {"http://127.0.0.1/x", true, false},
      {"http://127.0.0.2/x", true, true},
      {"http://localhost.example/x", true, true},
      {"http://%6Cocalhost.example/x", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto fetcher = NFKSessionFetcher::fetcherWithURLString(c.url);
    auto count = std::make_shared<int>(0);
    fetcher->setTestBlock(answering(count, response(200, c.url), dataOf("local"), std::nullopt));
    fetcher->setAllowLocalhostRequest(c.allowLocalhost);
    auto outcome = fetch(fetcher);
    // A refused fetch leaves the count at 0. The plain-http check therefore runs before the test
    // block is asked.
    if (c.refused) {
      ASSERT_TRUE(outcome->error);
      EXPECT_EQ(outcome->error->code(), NFKSessionFetcherErrorInsecureRequest);
      EXPECT_EQ(*count, 0);
    } else {
      // The streamed description is built only when the expectation fails, which is exactly when
      // an error exists to describe.
      EXPECT_FALSE(outcome->error) << outcome->error->description();
      EXPECT_EQ(outcome->body(), "local");
    }
  }
}

// The test block's error and the response status together decide the final outcome. An error code
// of 200 counts as success. A 404 status with no error becomes an error with code 404. A platform
// error is passed on even with a 200 status.
TEST(NFKSessionFetcherTestBlockTest, HowTheAnswerEnds) {
  struct Case {
    std::string name;
    int status;
    std::optional<Error> error;
    std::optional<std::int64_t> finalCode;  // nothing: success
  };
  std::vector<Case> cases = {
      {"an error whose code is 200 is a success", 200, Error("test", 200), std::nullopt},
      {"a 404 response is a status error", 404, std::nullopt, 404},
      {"a platform error is handed on", 200, Error(platform::kURLErrorDomain, -1009), -1009},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto fetcher = NFKSessionFetcher::fetcherWithURLString("https://notes.example/x");
    // The count is created only to satisfy the helper and is never read here.
    fetcher->setTestBlock(answering(std::make_shared<int>(0), response(c.status), dataOf("body"), c.error));
    auto outcome = fetch(fetcher);
    if (!c.finalCode) {
      EXPECT_FALSE(outcome->error);
    } else {
      ASSERT_TRUE(outcome->error);
      EXPECT_EQ(outcome->error->code(), *c.finalCode);
    }
  }
}

TEST(NFKSessionFetcherTestBlockTest, ARetryAsksTheTestBlockAgain) {
  auto fetcher = NFKSessionFetcher::fetcherWithURLString("https://notes.example/x");
  fetcher->setRetryEnabled(true);
  fetcher->setMinRetryInterval(0.01);
  int asked = 0;
  // Capturing asked by reference is sound only because fetch waits for the completion before the
  // test's locals go out of scope.
  fetcher->setTestBlock([&](const std::shared_ptr<NFKSessionFetcher>&, NFKSessionFetcherTestResponse respond) {
    if (++asked == 1) {
      respond(response(503), dataOf("busy"), Error(kNFKSessionFetcherStatusDomain, 503));
    } else {
      respond(response(200), dataOf("done"), std::nullopt);
    }
  });
  auto outcome = fetch(fetcher);
  EXPECT_EQ(asked, 2);
  // One retry took place: two answers from the block, one of them retried.
  EXPECT_EQ(fetcher->retryCount(), 1u);
  EXPECT_FALSE(outcome->error);
  EXPECT_EQ(outcome->body(), "done");
}

// A test block that calls respond with no response, no data and no error gives no answer. The
// fetch then goes to the real test server, which sees exactly one request.
TEST_F(FetcherTest, ATestBlockThatAnswersNothingSendsTheFetchToTheNetwork) {
  server_->on("GET", "/real", testserver::respond::with(200, "from the server"));
  auto fetcher = NFKSessionFetcher::fetcherWithURLString(url("/real"));
  int asked = 0;
  fetcher->setTestBlock([&](const std::shared_ptr<NFKSessionFetcher>&, NFKSessionFetcherTestResponse respond) {
    ++asked;
    respond(nullptr, nullptr, std::nullopt);
  });
  auto outcome = fetch(fetcher);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(outcome->error);
  EXPECT_EQ(outcome->body(), "from the server");
  EXPECT_EQ(server_->requestCount(), 1u);
}

// The destination sits in a "sub" folder that does not yet exist. The first download expects the
// fetcher to create it.
TEST(NFKSessionFetcherTestBlockTest, DestinationFileGetsTheBodyOnlyOnSuccess) {
  platform::test_support::TempFolder folder;
  auto destination = folder / "sub" / "note.txt";
  auto download = [&](int status) {
    auto fetcher = NFKSessionFetcher::fetcherWithURLString("https://notes.example/file");
    // The file name is fixed, so the second download targets the same file as the first.
    fetcher->setDestinationFileURL(Url::fileUrl(destination));
    fetcher->setTestBlock(answering(std::make_shared<int>(0), response(status), dataOf("contents " + std::to_string(status)),
                                    std::nullopt));
    std::vector<std::int64_t> progress;
    // With a destination file, the test expects the download progress block to be called, not left
    // empty.
    fetcher->setDownloadProgressBlock([&](std::int64_t, std::int64_t total, std::int64_t) { progress.push_back(total); });
    auto outcome = fetch(fetcher);
    // The outcome's data stays empty both on success, where the body went to the file, and on
    // failure.
    EXPECT_FALSE(outcome->data);  // the body is in the file, or it was a failure without one
    EXPECT_FALSE(progress.empty());
    return outcome;
  };
  auto first = download(200);
  EXPECT_FALSE(first->error);
  EXPECT_EQ(readTextFile(destination), "contents 200");
  auto failed = download(404);
  ASSERT_TRUE(failed->error);
  EXPECT_EQ(failed->error->code(), 404);
  // The 404 answer's body is not written over the file from the earlier successful download.
  EXPECT_EQ(readTextFile(destination), "contents 200");  // the earlier file is left in place
}

// Each report is the bytes sent in this step, the running total and the expected total. The
// 10-byte body goes out in steps of 4, 4 and 2. An empty body gives no report at all.
TEST(NFKSessionFetcherTestBlockTest, SendProgressCoversTheBody) {
  struct Case {
    std::string body;
    std::vector<std::vector<std::int64_t>> reports;
  };
  std::vector<Case> cases = {
      {"0123456789", {{4, 4, 10}, {4, 8, 10}, {2, 10, 10}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.size());
    auto fetcher = NFKSessionFetcher::fetcherWithURLString("https://notes.example/x");
    fetcher->setBodyData(dataOf(c.body));
    // The answer carries no data. Only the request body is measured.
    fetcher->setTestBlock(answering(std::make_shared<int>(0), response(200), nullptr, std::nullopt));
    std::vector<std::vector<std::int64_t>> reports;
    fetcher->setSendProgressBlock([&](std::int64_t sent, std::int64_t total, std::int64_t expected) {
      reports.push_back({sent, total, expected});
    });
    fetch(fetcher);
    EXPECT_EQ(reports, c.reports);
  }
}

TEST(NFKSessionFetcherTestBlockTest, StreamAndFileBodiesAreReadForTheAnswer) {
  platform::test_support::TempFolder folder;
  {
    // The stream sits in its own block, so the file is flushed and closed before the fetcher reads
    // it.
    std::ofstream out(folder / "body.bin", std::ios::binary);
    out << "file body!";
  }
  auto streamed = NFKSessionFetcher::fetcherWithURLString("https://notes.example/x");
  streamed->setBodyStreamProvider([](NFKSessionFetcherBodyStreamProviderResponse give) {
    give(std::make_shared<platform::DataInputStream>(platform::bytesFromString("stream body")));
  });
  auto filed = NFKSessionFetcher::fetcherWithURLString("https://notes.example/x");
  filed->setBodyFileURL(Url::fileUrl(folder / "body.bin"));
  // The expected totals are the body lengths: 11 bytes for "stream body" and 10 for "file body!".
  for (auto& [fetcher, expected] : std::vector<std::pair<std::shared_ptr<NFKSessionFetcher>, std::int64_t>>{
           {streamed, 11}, {filed, 10}}) {
    fetcher->setTestBlock(answering(std::make_shared<int>(0), response(200), nullptr, std::nullopt));
    std::int64_t sentTotal = 0;
    fetcher->setSendProgressBlock([&](std::int64_t, std::int64_t total, std::int64_t) { sentTotal = total; });
    auto outcome = fetch(fetcher);
    EXPECT_FALSE(outcome->error);
    EXPECT_EQ(sentTotal, expected);
  }
}

TEST(NFKSessionFetcherTestBlockTest, GlobalTestBlockAnswersFetchesWithoutTheirOwn) {
  auto globalCount = std::make_shared<int>(0);
  // The global block is shared by every fetcher that has no block of its own.
  NFKSessionFetcher::setGlobalTestBlock(answering(globalCount, response(200), dataOf("global"), std::nullopt));
  auto plain = NFKSessionFetcher::fetcherWithURLString("https://notes.example/a");
  auto own = NFKSessionFetcher::fetcherWithURLString("https://notes.example/b");
  own->setTestBlock(answering(std::make_shared<int>(0), response(200), dataOf("own"), std::nullopt));
  auto first = fetch(plain);
  auto second = fetch(own);
  // It is cleared before the checks. This keeps it from answering fetches in later tests, since
  // failing EXPECTs do not stop the test early.
  NFKSessionFetcher::setGlobalTestBlock(nullptr);
  EXPECT_EQ(first->body(), "global");
  EXPECT_EQ(second->body(), "own");
  // The fetcher with its own block never reached the global one.
  EXPECT_EQ(*globalCount, 1);
}

TEST(NFKSessionFetcherTestBlockTest, NoCompletionWhenStoppedBeforeTheAnswer) {
  auto fetcher = NFKSessionFetcher::fetcherWithURLString("https://notes.example/x");
  NFKSessionFetcherTestResponse held;
  // The block keeps the respond callback instead of calling it, so the answer can be given after
  // the stop.
  fetcher->setTestBlock([&](const std::shared_ptr<NFKSessionFetcher>&, NFKSessionFetcherTestResponse respond) {
    held = std::move(respond);
  });
  auto outcome = std::make_shared<Outcome>();
  fetcher->beginFetchWithCompletionHandler(fetchertest::recordInto(outcome));
  fetcher->stopFetching();
  // held is already set here without any run of the main loop. The test block is therefore called
  // during beginFetch or stopFetching itself.
  ASSERT_TRUE(held);
  held(response(200), dataOf("late"), std::nullopt);
  // The late answer must not reach the completion. The wait is expected to time out after 0.3.
  EXPECT_FALSE(platform::runMainLoopUntil([&] { return outcome->calls > 0; }, 0.3));
}

TEST(NFKSessionFetcherTestBlockTest, DataFromInputStream) {
  std::optional<Error> error;
  // All 1500 bytes, each of value 7, are read into the data, and the error is left unset.
  auto data = NFKDataFromInputStream(std::make_shared<platform::DataInputStream>(platform::Bytes(1500, 7)), &error);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->size(), 1500u);
  EXPECT_FALSE(error);
  // A stream over a missing file yields no data and sets the error.
  auto missing = NFKDataFromInputStream(std::make_shared<platform::FileInputStream>("/nonexistent/vell"), &error);
  EXPECT_FALSE(missing);
  EXPECT_TRUE(error);
}

}  // namespace
