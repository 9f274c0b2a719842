// A request that goes out on a kept-alive connection the server has just closed (its keep-alive ran
// out as the request came) is sent again on a fresh connection, its body anew, however the body is
// given and however many times it happens.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/net/tests/session_recorder.h"
#include "tools/testserver/stale_connection_server.h"

namespace platform {
namespace {

using testing::makeSession;
using testing::Recorder;
using testing::url;
using testserver::StaleConnectionServer;

class StaleConnectionTest : public ::testing::TestWithParam<testing::SessionHost> {
  testing::ScopedSessionHost host_{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Hosts, StaleConnectionTest,
                         ::testing::Values(testing::SessionHost::MainLoop, testing::SessionHost::NetworkThread),
                         testing::sessionHostName);

// A session with one answered request behind it, so that its next request goes out on the kept
// connection.
std::shared_ptr<UrlSession> warmSession(const StaleConnectionServer& server,
                                        const std::shared_ptr<Recorder>& recorder) {
  auto session = makeSession(recorder);
  session->dataTaskWithRequest(UrlRequest(url(server.url("/warm"))))->resume();
  EXPECT_TRUE(recorder->waitForCompletion());
  EXPECT_FALSE(recorder->error);
  recorder->completions = 0;
  recorder->data.clear();
  recorder->events.clear();
  return session;
}

struct ResendCase {
  std::string name;
  bool post;
  // The body sent first. A body read from a stream is sent again from a new stream that the
  // delegate gives ("delegate stream <n>", n counting its streams), unless the closed connection
  // took none of it: then the stream it has not read from is sent.
  std::string body;
  bool fromStream;
  // The streams the delegate gave for the first send.
  long streamsBefore;
  std::function<std::shared_ptr<UrlSessionTask>(UrlSession&, UrlRequest)> make;
};

TEST_P(StaleConnectionTest, ARequestOnAKeptConnectionTheServerClosedIsSentAgainOnAFreshOne) {
  const auto file = std::filesystem::temp_directory_path() / ("vell-stale-upload-" + std::to_string(::getpid()));
  const std::string fileBody(70000, 'f');  // more than one read of the file
  {
    std::ofstream out(file, std::ios::binary);
    out << fileBody;
  }
  struct RemovedAtEnd {
    std::filesystem::path path;
    ~RemovedAtEnd() {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
  } removedAtEnd{file};
  const std::vector<ResendCase> cases = {
      {"GET", false, "", false, 0, [](UrlSession& s, UrlRequest r) { return s.dataTaskWithRequest(std::move(r)); }},
      {"POST of data", true, "posted", false, 0,
       [](UrlSession& s, UrlRequest r) {
         r.setHttpBody(bytesFromString("posted"));
         return s.dataTaskWithRequest(std::move(r));
       }},
      {"POST of the request's stream", true, "request stream", true, 0,
       [](UrlSession& s, UrlRequest r) {
         r.setHttpBodyStream(std::make_shared<DataInputStream>(bytesFromString("request stream")));
         return s.dataTaskWithRequest(std::move(r));
       }},
      {"upload of data", true, "uploaded", false, 0,
       [](UrlSession& s, UrlRequest r) { return s.uploadTaskWithRequest(std::move(r), bytesFromString("uploaded")); }},
      {"upload of a file", true, fileBody, false, 0,
       [file](UrlSession& s, UrlRequest r) { return s.uploadTaskWithRequest(std::move(r), file); }},
      {"streamed upload", true, "delegate stream 1", true, 1,
       [](UrlSession& s, UrlRequest r) {
         r.setValueForHttpHeaderField("17", "Content-Length");
         return s.uploadTaskWithStreamedRequest(std::move(r));
       }},
  };
  for (auto drop : {StaleConnectionServer::Drop::AfterReading, StaleConnectionServer::Drop::Unread}) {
    for (const auto& c : cases) {
      const bool bodyTaken = drop == StaleConnectionServer::Drop::AfterReading;
      SCOPED_TRACE(c.name + (bodyTaken ? ", closed after reading" : ", closed unread"));
      StaleConnectionServer server("answer", drop);
      auto recorder = std::make_shared<Recorder>();
      auto streamsGiven = std::make_shared<long>(0);
      recorder->onNeedStream = [streamsGiven] {
        return std::make_shared<DataInputStream>(bytesFromString("delegate stream " + std::to_string(++*streamsGiven)));
      };
      auto session = warmSession(server, recorder);

      UrlRequest request(url(server.url("/again")));
      if (c.post) request.setHttpMethod("POST");
      c.make(*session, request)->resume();
      ASSERT_TRUE(recorder->waitForCompletion());
      EXPECT_FALSE(recorder->error) << recorder->error->description();
      EXPECT_EQ(recorder->body(), "answer");

      const auto requests = server.requests();
      ASSERT_EQ(requests.size(), 3u);
      EXPECT_FALSE(requests[1].answered);
      EXPECT_EQ(requests[1].connection, requests[0].connection);
      EXPECT_TRUE(requests[2].answered);
      EXPECT_NE(requests[2].connection, requests[1].connection);
      EXPECT_EQ(requests[2].method, c.post ? "POST" : "GET");
      if (bodyTaken) {
        EXPECT_EQ(requests[1].body, c.body);
      }
      if (c.fromStream && (bodyTaken || requests[2].body != c.body)) {
        EXPECT_EQ(*streamsGiven, c.streamsBefore + 1);
        EXPECT_EQ(requests[2].body, "delegate stream " + std::to_string(c.streamsBefore + 1));
      } else {
        EXPECT_EQ(*streamsGiven, c.streamsBefore);
        EXPECT_EQ(requests[2].body, c.body);
      }
    }
  }
}

// libcurl counts the times it sent a request again on the handle a transfer runs on; handles serve
// task after task, and the count must not run out over their lives.
TEST_P(StaleConnectionTest, EveryTaskOfALongSessionIsSentAgainWhenItsKeptConnectionWasClosed) {
  StaleConnectionServer server("answer");
  auto recorder = std::make_shared<Recorder>();
  auto session = warmSession(server, recorder);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    recorder->completions = 0;
    recorder->data.clear();
    session->dataTaskWithRequest(UrlRequest(url(server.url("/again"))))->resume();
    ASSERT_TRUE(recorder->waitForCompletion());
    ASSERT_FALSE(recorder->error) << recorder->error->description();
    EXPECT_EQ(recorder->body(), "answer");
  }
  EXPECT_EQ(server.requests().size(), 17u);  // the first, then each of the eight twice
}

}  // namespace
}  // namespace platform
