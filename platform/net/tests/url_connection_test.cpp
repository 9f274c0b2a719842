// Connections deliver their events on the run loop that scheduled them, only in the scheduled
// modes, ask before following redirects, pass HTTP challenges to their delegate and are silent
// after a cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dispatch/run_loop.h"
#include "platform/net/server_trust.h"
#include "platform/net/tests/test_ca_trusted.h"
#include "platform/net/url_connection.h"
#include "tools/testserver/loopback_server.h"
#include "tools/testserver/test_ca.h"

namespace platform {
namespace {

using testserver::LoopbackServer;
namespace respond = testserver::respond;

// Each delegate call is recorded in events together with the run loop mode current at that moment,
// so tests can check both the order of events and the mode they arrived in.
class ConnectionRecorder : public UrlConnectionDelegate {
 public:
  std::vector<std::string> events;
  std::string body;
  std::optional<Error> error;
  int status = 0;
  bool followRedirects = true;
  // When this is set, challenges are answered with it. Otherwise they are cancelled, which the
  // challenge test expects to end in error code -999.
  std::optional<UrlCredential> credential;
  std::vector<std::optional<std::string>> modes;

  // A call without a response always lets the request through. When there is a response,
  // followRedirects decides, and nullopt stops at that response. Both kinds of call record
  // "redirect".
  std::optional<UrlRequest> willSendRequest(UrlConnection&, UrlRequest request,
                                            const std::shared_ptr<const HttpUrlResponse>& response) override {
    note("redirect");
    if (!response || followRedirects) return request;
    return std::nullopt;
  }
  void didReceiveResponse(UrlConnection&, const std::shared_ptr<const UrlResponse>& response) override {
    note("response");
    // A response that is not HTTP leaves status at 0.
    if (auto http = std::dynamic_pointer_cast<const HttpUrlResponse>(response)) status = http->statusCode();
  }
  void didReceiveAuthenticationChallenge(UrlConnection&, const UrlAuthenticationChallenge& challenge,
                                         const std::shared_ptr<UrlAuthenticationChallengeSender>& sender) override {
    note("challenge " + std::to_string(challenge.previousFailureCount()));
    if (credential)
      sender->useCredential(*credential);
    else
      sender->cancelAuthenticationChallenge();
  }
  void didReceiveData(UrlConnection&, const Bytes& data) override {
    note("data");
    body.append(data.begin(), data.end());
  }
  void didFinishLoading(UrlConnection&) override { note("finish"); }
  void didFailWithError(UrlConnection&, const Error& e) override {
    note("fail");
    error = e;
  }
  // True once the last event is "finish" or "fail"; runUntilEnded polls this.
  bool ended() const { return !events.empty() && (events.back() == "finish" || events.back() == "fail"); }

 private:
  // Records the mode before the event, so modes[i] belongs to events[i].
  void note(std::string event) {
    modes.push_back(RunLoop::current()->currentMode());
    events.push_back(std::move(event));
  }
};

class UrlConnectionTest : public testing::TestCATrustedTest {
 protected:
  // Each test gets a fresh HTTPS loopback server whose certificate comes from the fixture's
  // trusted authority.
  void SetUp() override { server_ = LoopbackServer::https(authority_.issueLoopback()); }

  UrlRequest request(const std::string& path) { return UrlRequest(*Url::parse(server_->url(path, "localhost"))); }
  // Runs the current loop in the given mode for up to 20 seconds.
  bool runUntilEnded(const ConnectionRecorder& recorder, std::string_view mode = kRunLoopDefaultMode) {
    return RunLoop::current()->runUntil([&] { return recorder.ended(); }, 20, mode);
  }

  std::unique_ptr<LoopbackServer> server_;
};

TEST_F(UrlConnectionTest, EventsArriveInOrderOnTheSchedulingLoopInItsModeOnly) {
  server_->on("GET", "/data", respond::with(200, "payload"));
  auto recorder = std::make_shared<ConnectionRecorder>();
  auto connection = UrlConnection::make(request("/data"), recorder, false);
  // The connection is scheduled only in a custom mode before start(), so it depends on that mode
  // being run.
  connection->scheduleInRunLoop(RunLoop::current(), "ConnectionTestMode");
  connection->start();
  // The default mode never serves a connection scheduled in another mode.
  RunLoop::current()->runUntil([&] { return recorder->ended(); }, 0.3);
  // 0.3 seconds of the default mode delivered nothing.
  EXPECT_TRUE(recorder->events.empty());
  ASSERT_TRUE(runUntilEnded(*recorder, "ConnectionTestMode"));
  EXPECT_EQ(recorder->events.front(), "response");
  EXPECT_EQ(recorder->events.back(), "finish");
  EXPECT_EQ(recorder->body, "payload");
  EXPECT_EQ(recorder->status, 200);
  for (const auto& mode : recorder->modes) EXPECT_EQ(mode, "ConnectionTestMode");
}

TEST_F(UrlConnectionTest, RedirectsAreFollowedOnlyWhenTheDelegateAgrees) {
  server_->on("GET", "/from", respond::redirect(302, "/to"));
  server_->on("GET", "/to", respond::with(200, "landed"));
  // With follow true, the delegate passes the redirect on, and the test expects 200, "landed" and
  // a current request of /to. With follow false, it returns nullopt, and the test expects the 302
  // itself, with the current request staying /from.
  for (bool follow : {true, false}) {
    SCOPED_TRACE(follow);
    auto recorder = std::make_shared<ConnectionRecorder>();
    recorder->followRedirects = follow;
    auto connection = UrlConnection::connectionWithRequest(request("/from"), recorder);
    ASSERT_TRUE(runUntilEnded(*recorder));
    EXPECT_EQ(recorder->events.front(), "redirect");
    EXPECT_EQ(recorder->status, follow ? 200 : 302);
    EXPECT_EQ(recorder->body == "landed", follow);
    EXPECT_EQ(connection->currentRequest().url()->path(), follow ? "/to" : "/from");
  }
}

TEST_F(UrlConnectionTest, ChallengesGoToTheDelegateAndACancelFailsTheConnection) {
  server_->on("GET", "/private", respond::basicAuth("user", "secret", "notes", respond::with(200, "inside")));
  auto allowed = std::make_shared<ConnectionRecorder>();
  allowed->credential = UrlCredential::withUser("user", "secret", UrlCredentialPersistence::None);
  UrlConnection::connectionWithRequest(request("/private"), allowed);
  ASSERT_TRUE(runUntilEnded(*allowed));
  EXPECT_EQ(allowed->body, "inside");

  auto refused = std::make_shared<ConnectionRecorder>();
  UrlConnection::connectionWithRequest(request("/private"), refused);
  ASSERT_TRUE(runUntilEnded(*refused));
  ASSERT_TRUE(refused->error);
  // refused has no credential, so its challenge is cancelled.
  EXPECT_EQ(refused->error->code(), -999);
}

TEST_F(UrlConnectionTest, UntrustedServersFailWithACertificateErrorWithoutAskingTheDelegate) {
  // Drops the fixture's trusted CA for this test only; the fixture's destructor restores the
  // earlier file.
  setTrustedCAFile(std::nullopt);
  server_->on("GET", "/data", respond::with(200, "payload"));
  auto recorder = std::make_shared<ConnectionRecorder>();
  UrlConnection::connectionWithRequest(request("/data"), recorder);
  ASSERT_TRUE(runUntilEnded(*recorder));
  ASSERT_TRUE(recorder->error);
  EXPECT_NE(recorder->error->code(), -999);
  // No event may be a challenge: a certificate failure must not reach the delegate.
  for (const auto& event : recorder->events) EXPECT_EQ(event.find("challenge"), std::string::npos);
}

TEST_F(UrlConnectionTest, NothingReachesTheDelegateAfterCancel) {
  server_->on("GET", "/slow", respond::after(300, respond::with(200, "late")));
  auto recorder = std::make_shared<ConnectionRecorder>();
  auto connection = UrlConnection::connectionWithRequest(request("/slow"), recorder);
  // The connection is cancelled straight after it is made, then the loop runs for up to 1 second
  // waiting for any event.
  connection->cancel();
  RunLoop::current()->runUntil([&] { return !recorder->events.empty(); }, 1);
  EXPECT_TRUE(recorder->events.empty());
  // Only the test still holds the recorder, so the connection has released its reference.
  EXPECT_EQ(recorder.use_count(), 1);  // the delegate was let go
}

}  // namespace
}  // namespace platform
