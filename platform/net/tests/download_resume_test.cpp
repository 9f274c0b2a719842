// When a stopped download yields resume data: one rule for failures and cancellations alike.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/net/internal/url_session_internal.h"
#include "platform/net/tests/session_recorder.h"
#include "platform/net/url_error.h"
#include "platform/net/url_session.h"
#include "tools/testserver/loopback_server.h"

namespace platform {
namespace {

using testing::makeSession;
using testing::Recorder;
using testing::url;
using testserver::LoopbackServer;

// Each case builds the stopped download's response fields from its table row. Resume info comes
// back for 200 and 206 answers with bytes written and a kept file, and when the server sends
// either Accept-Ranges: bytes or a validator (ETag or Last-Modified). It is refused for
// Accept-Ranges: none without a validator, zero bytes, an empty file name, a 500 answer, or status
// 0.
TEST(ResumeInfoForStoppedDownload, IsMadeOnlyForWrittenBytesOfAServerThatAcceptsRanges) {
  struct Case {
    const char* name;
    std::int64_t written;
    const char* fileName;
    int status;
    std::vector<std::pair<const char*, const char*>> headers;
    bool resumable;
  };
  // One temporary file name is shared by every case, so only the row's own fields change the
  // outcome.
  const char* file = "download-E621E1F8-C36C-495A-93FC-0C247A3E6E5F.tmp";
  const std::vector<Case> cases = {
      {"accept-ranges bytes", 10, file, 200, {{"Accept-Ranges", "bytes"}}, true},
      {"an entity tag", 10, file, 200, {{"ETag", "\"v1\""}}, true},
      {"a last-modified date", 10, file, 206, {{"Last-Modified", "Sun, 13 Dec 2026 06:00:00 GMT"}}, true},
      {"no ranges and no validator", 10, file, 200, {}, false},
      {"accept-ranges none", 10, file, 200, {{"Accept-Ranges", "none"}}, false},
      {"nothing written", 0, file, 200, {{"Accept-Ranges", "bytes"}}, false},
      {"no file kept", 10, "", 200, {{"Accept-Ranges", "bytes"}}, false},
      {"an error answer", 10, file, 500, {{"Accept-Ranges", "bytes"}}, false},
      {"no answer yet", 10, file, 0, {{"Accept-Ranges", "bytes"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpHeaderFields response;
    for (const auto& [name, value] : c.headers) response.add(name, value);
    // The request carries a credential and an ordinary field, so the round trip below can check
    // which one survives into the resume data.
    HttpHeaderFields request;
    request.add("Authorization", "Bearer secret");
    request.add("X-Kept", "yes");
    auto info = detail::resumeInfoForStoppedDownload(
        detail::StoppedDownload{"https://example.test/f", c.fileName, c.written, c.status, &response, &request});
    // An ASSERT failure here returns from the whole test, so the later rows are not run.
    ASSERT_EQ(info.has_value(), c.resumable);
    if (!info) continue;
    // The offset is the count of bytes already on disk, so a resumed request would continue right
    // after them.
    EXPECT_EQ(info->offset, c.written);
    EXPECT_EQ(info->fileName, c.fileName);
    // The resume data itself never carries the credential.
    auto parsed = detail::parseResumeData(detail::makeResumeData(*info));
    // makeResumeData serializes the info and parseResumeData reads it back. The header checks run
    // on what survived that round trip, not on the in-memory info.
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->headers.value("X-Kept"), "yes");
    EXPECT_FALSE(parsed->headers.contains("Authorization"));
  }
}

// A server that sends the first half of a body and then holds the connection until released (or a
// bounded while), with or without announcing that it accepts ranges.
class HalfBodyServer {
 public:
  // 1 << 20 is 1048576 bytes, so the first half is 524288 bytes.
  static constexpr std::size_t kLength = 1 << 20;

  // With dropAfterHalf the body ends abruptly right after its first half. Without it, the provider
  // blocks until the destructor releases it or 10 seconds pass, so a client can cancel while the
  // connection is still open.
  explicit HalfBodyServer(bool acceptsRanges, bool dropAfterHalf) : server_(LoopbackServer::http()) {
    server_->on("GET", "/file", [this, acceptsRanges, dropAfterHalf](const httplib::Request&, httplib::Response& response) {
      if (acceptsRanges) response.set_header("Accept-Ranges", "bytes");
      response.set_content_provider(kLength, "application/octet-stream",
                                    [this, dropAfterHalf](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      // Whatever offset the library calls back with, this writes
                                      // the rest of the first half in one chunk. Offset 0 writes
                                      // 524288 bytes. Returning true asks for more.
                                      if (offset < kLength / 2) {
                                        std::string half(kLength / 2 - offset, 'x');
                                        sink.write(half.data(), half.size());
                                        return true;
                                      }
                                      // Returning false aborts the response, so the client gets
                                      // fewer bytes than the announced length.
                                      if (dropAfterHalf) return false;
                                      std::unique_lock lock(mutex_);
                                      released_.wait_for(lock, std::chrono::seconds(10), [this] { return release_; });
                                      return false;
                                    });
    });
  }
  // The destructor body runs before members are destroyed. server_, declared last, is destroyed
  // first, so blocked providers are woken while the mutex and condition variable still exist.
  ~HalfBodyServer() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }
  std::string url() const { return server_->url("/file"); }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  std::unique_ptr<LoopbackServer> server_;
};

class DownloadResumeTest : public ::testing::TestWithParam<std::tuple<testing::SessionHost, bool>> {
 protected:
  bool acceptsRanges() const { return std::get<1>(GetParam()); }

 private:
  testing::ScopedSessionHost host_{std::get<0>(GetParam())};
};

// Combine yields four suites: two session hosts, each with a server that does and one that does
// not accept ranges.
INSTANTIATE_TEST_SUITE_P(HostsAndServers, DownloadResumeTest,
                         ::testing::Combine(::testing::Values(testing::SessionHost::MainLoop,
                                                              testing::SessionHost::NetworkThread),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           // The suffix keeps the names of the two server kinds apart for the same
                           // host.
                           return testing::sessionHostName({std::get<0>(info.param), info.index}) +
                                  (std::get<1>(info.param) ? "AcceptsRanges" : "NoRanges");
                         });

TEST_P(DownloadResumeTest, AFailedDownloadCarriesResumeDataOnlyWhenTheServerAcceptsRanges) {
  // The dropped connection makes the transfer fail rather than finish.
  HalfBodyServer server(acceptsRanges(), /*dropAfterHalf=*/true);
  auto recorder = std::make_shared<Recorder>();
  auto session = makeSession(recorder);
  session->downloadTaskWithRequest(UrlRequest(url(server.url())))->resume();
  ASSERT_TRUE(recorder->waitForCompletion());
  ASSERT_TRUE(recorder->error);
  EXPECT_EQ(recorder->error->code(), url_error::kNetworkConnectionLost);
  // infoValue gives null when the error's userInfo holds no resume data.
  auto resumeData = infoValue<Bytes>(recorder->error->userInfo(), kURLSessionDownloadTaskResumeDataKey);
  EXPECT_EQ(resumeData != nullptr, acceptsRanges());
  if (resumeData) {
    // Resume data taken from a failure must be accepted for a new task.
    EXPECT_TRUE(session->downloadTaskWithResumeData(*resumeData));
  }
}

TEST_P(DownloadResumeTest, ACancelledDownloadProducesResumeDataOnlyWhenTheServerAcceptsRanges) {
  HalfBodyServer server(acceptsRanges(), /*dropAfterHalf=*/false);
  auto recorder = std::make_shared<Recorder>();
  auto session = makeSession(recorder);
  auto task = session->downloadTaskWithRequest(UrlRequest(url(server.url())));
  task->resume();
  // This waits until the reported total is exactly half the file, so the cancel arrives while the
  // server holds the connection and all sent bytes are written.
  ASSERT_TRUE(runMainLoopUntil([&] {
    return !recorder->writtenTotals.empty() &&
           recorder->writtenTotals.back() == static_cast<std::int64_t>(HalfBodyServer::kLength / 2);
  }));
  // The outer optional is set once the callback has run. The inner one holds the data, or nothing
  // when none was produced.
  std::optional<std::optional<Bytes>> produced;
  task->cancelByProducingResumeData([&](std::optional<Bytes> data) { produced = std::move(data); });
  // The callback may run after completion is reported, so both waits are needed.
  ASSERT_TRUE(recorder->waitForCompletion());
  ASSERT_TRUE(runMainLoopUntil([&] { return produced.has_value(); }));
  EXPECT_EQ(produced->has_value(), acceptsRanges());
  ASSERT_TRUE(recorder->error);
  EXPECT_EQ(recorder->error->code(), url_error::kCancelled);
  // The error's userInfo carries resume data in exactly the cases where the callback got it.
  EXPECT_EQ(recorder->error->userInfo().contains(kURLSessionDownloadTaskResumeDataKey), acceptsRanges());
  if (*produced) {
    auto info = detail::parseResumeData(**produced);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->offset, static_cast<std::int64_t>(HalfBodyServer::kLength / 2));
  }
}

}  // namespace
}  // namespace platform
