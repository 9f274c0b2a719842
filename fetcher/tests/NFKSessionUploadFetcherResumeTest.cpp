// The upload fetcher after a failed chunk: it asks the server how much it holds and goes on from
// there within the same upload, a bounded number of times, and refuses answers that cannot be true.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "fetcher/NFKSessionUploadFetcher.h"
#include "fetcher/tests/UploadFetcherTestSupport.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/net/url_error.h"
#include "platform/security/digest.h"
#include "tools/testserver/loopback_server.h"
#include "tools/uploadserver/upload_server.h"

namespace {

using uploadfetchertest::patternBytes;
using uploadserver::Fault;
using uploadserver::SeenRequest;
using uploadserver::UploadServer;

std::string sha256Hex(const platform::Bytes& bytes) { return platform::lowercaseHex(platform::sha256(bytes)); }

class NFKSessionUploadResumeTest : public uploadfetchertest::NFKSessionUploadFetcherTest {
 protected:
  std::vector<SeenRequest> requestsWithCommand(const std::string& command) {
    std::vector<SeenRequest> found;
    for (const auto& seen : server_->requests())
      if (seen.command == command) found.push_back(seen);
    return found;
  }

  // The first chunk sent after the first query; nothing when none followed it.
  std::optional<SeenRequest> chunkAfterFirstQuery() {
    bool queried = false;
    for (const auto& seen : server_->requests()) {
      if (seen.command == "query") queried = true;
      else if (queried && (seen.command.rfind("upload", 0) == 0 || seen.command == "finalize")) return seen;
    }
    return std::nullopt;
  }
};

// The media sync runs with retries off: a chunk whose connection drops still goes on within the
// same upload from what the server kept.
TEST_F(NFKSessionUploadResumeTest, DroppedChunkGoesOnFromTheServersOffsetInTheSameUpload) {
  const std::int64_t whole = kNFKSessionUploadFetcherStandardChunkSize;
  struct Case {
    const char* name;
    bool fromFile;
    std::int64_t chunkSize;
    Fault fault;  // applied to the first chunk
    std::int64_t resumedAt;
    const char* resumedWith;  // the command of the chunk after the query; "" when none follows
  } cases[] = {
      {"data, dropped after 1000 bytes", false, 30000, {Fault::Kind::DropMidChunk, 1000}, 1000, "upload"},
      {"whole file, dropped after 1000 bytes", true, whole, {Fault::Kind::DropMidChunk, 1000}, 1000, "upload, finalize"},
      {"chunk taken, answer lost", false, 30000, {Fault::Kind::DropAnswer}, 30000, "upload"},
      // Every byte arrived but the upload was not closed: a bare "finalize" closes it.
      {"last bytes kept, not finalized", false, whole, {Fault::Kind::DropMidChunk, 1 << 30}, 92000, "finalize"},
      // The server closed the upload before the answer was lost: the query brings the result.
      {"finalized, answer lost", false, whole, {Fault::Kind::DropAnswer}, -1, ""},
  };
  const auto bytes = patternBytes(92000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_ = UploadServer::http();
    auto upload = makeUpload(c.chunkSize);
    if (c.fromFile) {
      upload->setUploadFileURL(platform::Url::fileUrl(writeSourceFile(bytes)));
    } else {
      upload->setUploadData(std::make_shared<const platform::Bytes>(bytes));
    }
    server_->queueFault(c.fault);
    auto result = run(upload);
    ASSERT_EQ(result->calls, 1);
    ASSERT_FALSE(result->error) << result->error->description();
    EXPECT_EQ(upload->statusCode(), 200);
    EXPECT_FALSE(upload->uploadLocationURL());
    // The answer's fields are the final answer's, whichever request brought it.
    auto headers = upload->responseHeaders();
    ASSERT_TRUE(headers);
    EXPECT_EQ(headers->value("X-Zant-Upload-Status"), "final");
    EXPECT_EQ(headers->value("Content-Type"), "application/json");

    // One upload, one URL, every byte exactly once in place.
    ASSERT_EQ(server_->uploadIDs().size(), 1u);
    const auto id = server_->uploadIDs().front();
    EXPECT_EQ(server_->upload(id)->status, uploadserver::UploadState::Status::Final);
    EXPECT_EQ(server_->receivedSHA256(id), sha256Hex(bytes));
    std::string answer(result->data->begin(), result->data->end());
    EXPECT_NE(answer.find(sha256Hex(bytes)), std::string::npos) << answer;
    EXPECT_EQ(requestsWithCommand("start").size(), 1u);
    for (const auto& seen : server_->requests()) {
      if (seen.method == "PUT") {
        EXPECT_EQ(seen.path, "/upload/session/" + id);
      }
    }
    EXPECT_EQ(requestsWithCommand("query").size(), 1u);
    auto resumed = chunkAfterFirstQuery();
    if (c.resumedAt < 0) {
      EXPECT_FALSE(resumed);
    } else {
      ASSERT_TRUE(resumed);
      EXPECT_EQ(resumed->offset, c.resumedAt);
      EXPECT_EQ(resumed->command, c.resumedWith);
    }
    EXPECT_EQ(uploadfetchertest::temporaryChunkFiles(), 0u);
  }
}

// A server that drops every chunk ends the upload after a bounded number of queries, with the
// connection's error, the upload URL kept so that a later attempt can continue it.
TEST_F(NFKSessionUploadResumeTest, ServerThatKeepsDroppingEndsTheUploadAfterBoundedQueries) {
  struct Case {
    bool retryEnabled;
    std::int64_t keepBytes;  // bytes each dropped chunk leaves on the server
  } cases[] = {{false, 0}, {false, 100}, {true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.retryEnabled) + " " + std::to_string(c.keepBytes));
    server_ = UploadServer::http();
    for (int i = 0; i < 2 * NFKSessionUploadFetcher::kMaximumQueriesWithoutProgress; ++i)
      server_->queueFault({Fault::Kind::DropMidChunk, c.keepBytes});
    auto upload = makeUpload(30000);
    upload->setRetryEnabled(c.retryEnabled);
    upload->setMinRetryInterval(0.001);
    upload->setUploadData(std::make_shared<const platform::Bytes>(patternBytes(92000)));
    auto result = run(upload);
    ASSERT_EQ(result->calls, 1);
    ASSERT_TRUE(result->error);
    EXPECT_TRUE(result->error->is(platform::kURLErrorDomain, platform::url_error::kNetworkConnectionLost))
        << result->error->description();
    EXPECT_TRUE(upload->uploadLocationURL());
    EXPECT_FALSE(upload->isFetching());
    EXPECT_EQ(requestsWithCommand("query").size(),
              static_cast<std::size_t>(NFKSessionUploadFetcher::kMaximumQueriesWithoutProgress));
    EXPECT_EQ(requestsWithCommand("start").size(), 1u);
    // Nothing goes on after the end.
    const auto seen = server_->requests().size();
    platform::runMainLoopUntil([] { return false; }, 0.2);
    EXPECT_EQ(server_->requests().size(), seen);
    EXPECT_EQ(result->calls, 1);
  }
}

// Stopped while it waits to ask again, the upload sends its cancel and nothing else, and calls
// nobody back.
TEST_F(NFKSessionUploadResumeTest, StopWhileWaitingToQuerySendsOnlyTheCancel) {
  server_->queueFault({Fault::Kind::DropMidChunk, 0});
  server_->queueFault({Fault::Kind::DropMidChunk, 0});
  auto upload = makeUpload(30000);
  upload->setMinRetryInterval(1.0);  // the wait before the second query
  upload->setUploadData(std::make_shared<const platform::Bytes>(patternBytes(92000)));
  int calls = 0;
  upload->beginFetchWithCompletionHandler([&](NFKData, std::optional<platform::Error>) { ++calls; });
  // The second chunk dropped and the upload waits: no chunk in flight, yet still fetching.
  ASSERT_TRUE(platform::runMainLoopUntil(
      [&] { return chunkRequests().size() == 2 && !upload->chunkFetcher() && upload->isFetching(); }, 20));
  ASSERT_EQ(requestsWithCommand("query").size(), 1u);
  upload->stopFetching();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return !requestsWithCommand("cancel").empty(); }, 20));
  // Past the end of the wait: no query follows the stop.
  platform::runMainLoopUntil([] { return false; }, 1.5);
  EXPECT_EQ(requestsWithCommand("query").size(), 1u);
  EXPECT_EQ(chunkRequests().size(), 2u);
  EXPECT_FALSE(upload->isFetching());
  EXPECT_EQ(calls, 0);
}

TEST_F(NFKSessionUploadResumeTest, QueriesWaitLongerEachTimeUpToTheCeiling) {
  auto upload = makeUpload(30000);
  upload->setMinRetryInterval(1.0);
  upload->setRetryFactor(3.0);
  EXPECT_EQ(upload->queryBackOffInterval(1), 0.0);  // the first query goes at once
  EXPECT_EQ(upload->queryBackOffInterval(2), 1.0);
  EXPECT_EQ(upload->queryBackOffInterval(3), 3.0);
  EXPECT_EQ(upload->queryBackOffInterval(5), 27.0);
  EXPECT_EQ(upload->queryBackOffInterval(6), NFKSessionUploadFetcher::kMaximumQueryBackOffSeconds);
  upload->setMaxRetryInterval(10.0);
  EXPECT_EQ(upload->queryBackOffInterval(4), 9.0);
  EXPECT_EQ(upload->queryBackOffInterval(5), 10.0);
}

// An upload left with an error continues later from its URL: the new fetcher asks first and sends
// only what the server lacks.
TEST_F(NFKSessionUploadResumeTest, UploadContinuedFromItsURLSendsOnlyWhatTheServerLacks) {
  const auto bytes = patternBytes(92000);
  auto first = makeUpload(30000);
  first->setRetryEnabled(true);
  first->setRetryBlock([](bool, std::optional<platform::Error>, NFKSessionFetcherRetryResponse response) {
    response(false);  // the caller wants no retry of any kind
  });
  first->setUploadData(std::make_shared<const platform::Bytes>(bytes));
  server_->queueFault({Fault::Kind::DropMidChunk, 1000});
  auto failed = run(first);
  ASSERT_TRUE(failed->error);
  auto location = first->uploadLocationURL();
  ASSERT_TRUE(location);
  EXPECT_TRUE(requestsWithCommand("query").empty());

  auto second = NFKSessionUploadFetcher::uploadFetcherWithLocation(location, "image/png", 30000, nullptr);
  second->setAllowLocalhostRequest(true);
  second->setUploadData(std::make_shared<const platform::Bytes>(bytes));
  auto result = run(second);
  ASSERT_FALSE(result->error) << result->error->description();
  ASSERT_EQ(server_->uploadIDs().size(), 1u);
  EXPECT_EQ(server_->receivedSHA256(server_->uploadIDs().front()), sha256Hex(bytes));
  auto resumed = chunkAfterFirstQuery();
  ASSERT_TRUE(resumed);
  EXPECT_EQ(resumed->offset, 1000);
}

// Continued from a URL the server no longer knows (its session was lost), the upload ends at the
// first query with the server's 404: asking again would get the same answer.
TEST_F(NFKSessionUploadResumeTest, UploadContinuedFromAnUnknownURLEndsAtTheFirstQuery) {
  auto upload = NFKSessionUploadFetcher::uploadFetcherWithLocation(
      platform::Url::parse(server_->url("/upload/session/u404")), "image/png", 30000, nullptr);
  upload->setAllowLocalhostRequest(true);
  upload->setUploadData(std::make_shared<const platform::Bytes>(patternBytes(5000)));
  auto result = run(upload);
  ASSERT_EQ(result->calls, 1);
  ASSERT_TRUE(result->error);
  EXPECT_TRUE(result->error->is(kNFKSessionFetcherStatusDomain, 404)) << result->error->description();
  EXPECT_EQ(requestsWithCommand("query").size(), 1u);
  EXPECT_TRUE(chunkRequests().empty());
  EXPECT_FALSE(upload->isFetching());
}

// How a scripted peer answers one chunk.
enum class ChunkAnswer {
  Taken,     // 200 "active" ("final" for a chunk that closes the upload)
  Drop,      // the connection drops before an answer
  Refused,   // 400 while the upload stays "active"
};

// A peer whose answers are scripted: the start opens "/session", each chunk is answered by the next
// entry of `chunkAnswers` (Taken once the list is used up) and every query reports `reported` bytes
// received.
class ScriptedUploadPeer {
 public:
  ScriptedUploadPeer(std::vector<ChunkAnswer> chunkAnswers, std::int64_t reported)
      : chunkAnswers_(std::move(chunkAnswers)), reported_(reported), server_(testserver::LoopbackServer::http()) {
    auto* server = server_.get();
    server_->on("POST", "/start", [server](const httplib::Request&, httplib::Response& response) {
      response.status = 200;
      response.set_header("X-Zant-Upload-Status", "active");
      response.set_header("X-Zant-Upload-URL", server->url("/session"));
    });
    server_->on("PUT", "/session", [this](const httplib::Request& request, httplib::Response& response) {
      const std::string command = request.get_header_value("X-Zant-Upload-Command");
      if (command == "query") {
        response.status = 200;
        response.set_header("X-Zant-Upload-Status", "active");
        response.set_header("X-Zant-Upload-Size-Received", std::to_string(reported_));
        return;
      }
      const std::size_t index = chunks_++;
      const auto answer = index < chunkAnswers_.size() ? chunkAnswers_[index] : ChunkAnswer::Taken;
      switch (answer) {
        case ChunkAnswer::Taken:
          response.status = 200;
          response.set_header("X-Zant-Upload-Status", command.find("finalize") != std::string::npos ? "final" : "active");
          response.set_content("done", "text/plain");
          return;
        case ChunkAnswer::Drop:
          testserver::respond::dropAfter(16, 0)(request, response);
          return;
        case ChunkAnswer::Refused:
          response.status = 400;
          response.set_header("X-Zant-Upload-Status", "active");
          return;
      }
    });
  }

  testserver::LoopbackServer& server() { return *server_; }
  std::shared_ptr<NFKSessionUploadFetcher> makeUpload(std::int64_t length, std::int64_t chunkSize) {
    platform::UrlRequest request(*platform::Url::parse(server_->url("/start")));
    auto upload = NFKSessionUploadFetcher::uploadFetcherWithRequest(request, "image/png", chunkSize, nullptr);
    upload->setAllowLocalhostRequest(true);
    upload->setUploadData(std::make_shared<const platform::Bytes>(patternBytes(static_cast<std::size_t>(length))));
    return upload;
  }
  // The command and offset of each PUT, in order ("query" without an offset).
  std::vector<std::string> puts() const {
    std::vector<std::string> found;
    for (const auto& request : server_->requests()) {
      if (request.method != "PUT") continue;
      std::string offset = request.header("X-Zant-Upload-Offset");
      found.push_back(request.header("X-Zant-Upload-Command") + (offset.empty() ? "" : " @" + offset));
    }
    return found;
  }

 private:
  std::vector<ChunkAnswer> chunkAnswers_;
  std::int64_t reported_;
  std::atomic<std::size_t> chunks_{0};
  // Declared last: the server stops before the script its handlers read goes.
  std::unique_ptr<testserver::LoopbackServer> server_;
};

// A chunk refused with a 4xx while the upload stays active is followed by a query, and the upload
// goes on at the size reported.
TEST_F(NFKSessionUploadResumeTest, ChunkRefusedWhileActiveIsFollowedByAQuery) {
  ScriptedUploadPeer peer({ChunkAnswer::Taken, ChunkAnswer::Refused}, 2000);
  auto upload = peer.makeUpload(7000, 2000);
  auto result = run(upload);
  ASSERT_EQ(result->calls, 1);
  ASSERT_FALSE(result->error) << result->error->description();
  EXPECT_EQ(std::string(result->data->begin(), result->data->end()), "done");
  EXPECT_EQ(peer.puts(), (std::vector<std::string>{"upload @0", "upload @2000", "query", "upload @2000",
                                                   "upload, finalize @4000"}));
}

// A query answer the upload cannot trust ends it with a clear error, the upload URL dropped, and
// nothing more is sent: bytes claimed that were never sent, or bytes confirmed and then lost.
TEST_F(NFKSessionUploadResumeTest, ImpossibleReportedSizeEndsTheUploadWithAClearError) {
  // 5000 bytes in chunks of 2000: [0, 2000) "upload", then [2000, 5000) "upload, finalize".
  struct Case {
    std::vector<ChunkAnswer> chunkAnswers;
    std::int64_t reported;
    std::string why;
  } cases[] = {
      {{ChunkAnswer::Drop}, 3000, "reports 3000 bytes received, but only 2000 were sent"},
      {{ChunkAnswer::Drop}, 6000, "reports 6000 bytes received, but only 2000 were sent"},
      {{ChunkAnswer::Taken, ChunkAnswer::Drop}, 1000, "reports 1000 bytes received, fewer than the 2000 it had confirmed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ScriptedUploadPeer peer(c.chunkAnswers, c.reported);
    auto upload = peer.makeUpload(5000, 2000);
    auto result = run(upload);
    ASSERT_EQ(result->calls, 1);
    ASSERT_TRUE(result->error);
    EXPECT_TRUE(result->error->is(kNFKSessionFetcherStatusDomain, 501)) << result->error->description();
    EXPECT_NE(result->error->localizedDescription().find(c.why), std::string::npos)
        << result->error->localizedDescription();
    EXPECT_FALSE(upload->uploadLocationURL());
    auto puts = peer.puts();
    ASSERT_FALSE(puts.empty());
    EXPECT_EQ(puts.back(), "query") << "nothing is sent after the answer";
    EXPECT_EQ(std::count(puts.begin(), puts.end(), "query"), 1);
  }
}

}  // namespace
