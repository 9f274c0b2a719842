/*
 * Checks how server certificates are judged, both by direct evaluation of a ServerTrust and by
 * sessions answering server-trust challenges over HTTPS to a loopback server. The fixture from
 * test_ca_trusted.h supplies `authority_`, whose certificates pass while its CA file is set
 * through setTrustedCAFile. Session cases run once per host of a main-queue session's transfers.
 * They check that a certificate accepted through a delegate's credential serves only that session.
 * They also check that connections shared among sessions trusting the evaluation are not reused
 * across a change of the trusted store.
 */
#include "platform/net/server_trust.h"

#include <gtest/gtest.h>

#include <openssl/x509.h>

#include "platform/net/tests/session_recorder.h"
#include "platform/net/tests/test_ca_trusted.h"
#include "platform/net/url_error.h"
#include "tools/testserver/loopback_server.h"
#include "tools/testserver/test_ca.h"

namespace platform {
namespace {

using testing::makeSession;
using testing::Recorder;
using testing::url;
using testserver::CertificateOptions;
using testserver::LoopbackServer;
using testserver::TestCertificateAuthority;
namespace respond = testserver::respond;

Bytes der(X509* cert) {
  // The first call, given a null output pointer, writes nothing and only returns the encoded
  // length, which sizes the buffer.
  int length = i2d_X509(cert, nullptr);
  Bytes bytes(static_cast<std::size_t>(length));
  unsigned char* p = bytes.data();
  // The second call writes the DER bytes and moves `p` past them, so it gets a copy of the
  // buffer's start rather than `bytes.data()` itself.
  i2d_X509(cert, &p);
  return bytes;
}

using ServerTrustTest = testing::TestCATrustedTest;

// Cases with sessions run on both hosts of a main-queue session's transfers: a challenge is
// answered on the main loop's host while it turns the loop, on the network thread while it waits.
class ServerTrustSessionTest : public ServerTrustTest, public ::testing::WithParamInterface<testing::SessionHost> {
  // Built from the test parameter when the fixture is made, so every session the test body creates
  // runs on that host for the whole test.
  testing::ScopedSessionHost host_{GetParam()};
};

// Each TEST_P below runs twice, once with transfers hosted on the main loop and once on the
// network thread; sessionHostName names the two instances.
INSTANTIATE_TEST_SUITE_P(Hosts, ServerTrustSessionTest,
                         ::testing::Values(testing::SessionHost::MainLoop, testing::SessionHost::NetworkThread),
                         testing::sessionHostName);

TEST_F(ServerTrustTest, EvaluationChecksChainDatesAndHostName) {
  TestCertificateAuthority stranger("Unknown CA");
  struct Case {
    std::string name;
    testserver::TestCertificate certificate;
    std::string host;
    // Empty when the certificate must be trusted; otherwise the error code the evaluation must
    // report.
    std::optional<std::int64_t> error;
  };
  std::vector<Case> cases;
  cases.push_back({"trusted name", authority_.issue({{"localhost"}, {}}), "localhost", std::nullopt});
  cases.push_back({"trusted address", authority_.issue({{}, {"127.0.0.1"}}), "127.0.0.1", std::nullopt});
  cases.push_back({"other host", authority_.issue({{"other.example"}, {}}), "localhost",
                   url_error::kServerCertificateUntrusted});
  cases.push_back({"unknown CA", stranger.issue({{"localhost"}, {}}), "localhost",
                   url_error::kServerCertificateHasUnknownRoot});
  cases.push_back({"self-signed", testserver::makeSelfSigned({{"localhost"}, {}}), "localhost",
                   url_error::kServerCertificateHasUnknownRoot});
  // The last two fields move the validity window relative to now; here both ends lie in the past,
  // so the failure is the bad-date error. The next case puts both in the future.
  cases.push_back({"expired", authority_.issue({{"localhost"}, {}, -7200, -3600}), "localhost",
                   url_error::kServerCertificateHasBadDate});
  cases.push_back({"not yet valid", authority_.issue({{"localhost"}, {}, 3600, 7200}), "localhost",
                   url_error::kServerCertificateNotYetValid});
  cases.push_back({"wildcard", authority_.issue({{"*.example.test"}, {}}), "a.example.test", std::nullopt});
  // A wildcard covers a single label only, so `a.b.example.test` does not match `*.example.test`.
  cases.push_back({"wildcard two levels", authority_.issue({{"*.example.test"}, {}}), "a.b.example.test",
                   url_error::kServerCertificateUntrusted});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto trust = ServerTrust::make({der(c.certificate.certificate.get())}, c.host);
    auto evaluation = evaluateServerTrust(*trust);
    // Trust must hold exactly when no error is expected; the code is compared only for the failing
    // cases.
    EXPECT_EQ(evaluation.isTrusted(), !c.error);
    if (c.error) {
      ASSERT_TRUE(evaluation.error);
      EXPECT_EQ(evaluation.error->code(), *c.error);
    }
  }
}

TEST_F(ServerTrustTest, WithoutTheCAFileTheTestCAIsUnknown) {
  // Dropping the CA file leaves the loopback leaf without a known root. The trust object must
  // still expose its one certificate and that certificate's subject.
  setTrustedCAFile(std::nullopt);
  auto leaf = authority_.issueLoopback();
  auto trust = ServerTrust::make({der(leaf.certificate.get())}, "localhost");
  EXPECT_FALSE(evaluateServerTrust(*trust).isTrusted());
  EXPECT_EQ(trust->certificateCount(), 1u);
  EXPECT_EQ(trust->certificateSubject(0), "/CN=localhost");
}

TEST_P(ServerTrustSessionTest, HttpsRequestToATrustedServerSucceedsAfterAServerTrustChallenge) {
  auto server = LoopbackServer::https(authority_.issueLoopback());
  server->on("GET", "/secure", respond::with(200, "over tls"));
  auto recorder = std::make_shared<Recorder>();
  auto session = makeSession(recorder);
  session->dataTaskWithRequest(UrlRequest(url(server->url("/secure", "localhost"))))->resume();
  ASSERT_TRUE(recorder->waitForCompletion());
  // The streamed description is evaluated only when the expectation fails, that is only when an
  // error is present to describe.
  EXPECT_FALSE(recorder->error) << recorder->error->description();
  EXPECT_EQ(recorder->body(), "over tls");
  // A session with the plain Recorder is asked about server trust before its request completes;
  // the challenge carries the trust object for the requested host.
  ASSERT_FALSE(recorder->challenges.empty());
  const auto& space = recorder->challenges[0].protectionSpace();
  EXPECT_EQ(space.authenticationMethod(), kAuthenticationMethodServerTrust);
  ASSERT_TRUE(space.serverTrust());
  EXPECT_EQ(space.serverTrust()->host(), "localhost");

  // The delegate's own refusal of a sound certificate stays a cancellation.
  auto refusing = std::make_shared<Recorder>();
  refusing->onChallenge = [](auto&, ChallengeCompletion completion) {
    completion(UrlSessionAuthChallengeDisposition::CancelAuthenticationChallenge, std::nullopt);
  };
  auto refusingSession = makeSession(refusing);
  refusingSession->dataTaskWithRequest(UrlRequest(url(server->url("/secure", "localhost"))))->resume();
  ASSERT_TRUE(refusing->waitForCompletion());
  ASSERT_TRUE(refusing->error);
  EXPECT_EQ(refusing->error->code(), url_error::kCancelled);
}

TEST_P(ServerTrustSessionTest, CertificateForAnotherHostIsRefusedUnlessTheDelegateProceeds) {
  // The certificate names another host, so it fails the host-name check for `localhost`.
  auto server = LoopbackServer::https(authority_.issue({{"other.example"}, {}}));
  server->on("GET", "/secure", respond::with(200, "over tls"));
  {
    auto recorder = std::make_shared<Recorder>();
    auto session = makeSession(recorder);
    session->dataTaskWithRequest(UrlRequest(url(server->url("/secure", "localhost"))))->resume();
    ASSERT_TRUE(recorder->waitForCompletion());
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->error->code(), url_error::kServerCertificateUntrusted);
    // The handshake fails before any request is written, so the server counts none.
    EXPECT_EQ(server->requestCount(), 0u);  // nothing was sent to the wrong server
  }
  {
    auto recorder = std::make_shared<Recorder>();
    // Answering with a credential built from the challenge's own trust accepts the certificate
    // despite the failed evaluation.
    recorder->onChallenge = [](const UrlAuthenticationChallenge& challenge, ChallengeCompletion completion) {
      completion(UrlSessionAuthChallengeDisposition::UseCredential,
                 UrlCredential::forTrust(challenge.protectionSpace().serverTrust()));
    };
    auto session = makeSession(recorder);
    session->dataTaskWithRequest(UrlRequest(url(server->url("/secure", "localhost"))))->resume();
    ASSERT_TRUE(recorder->waitForCompletion());
    EXPECT_FALSE(recorder->error);
    EXPECT_EQ(recorder->body(), "over tls");
  }
  {
    auto recorder = std::make_shared<Recorder>();
    recorder->onChallenge = [](auto&, ChallengeCompletion completion) {
      completion(UrlSessionAuthChallengeDisposition::CancelAuthenticationChallenge, std::nullopt);
    };
    auto session = makeSession(recorder);
    session->dataTaskWithRequest(UrlRequest(url(server->url("/secure", "localhost"))))->resume();
    ASSERT_TRUE(recorder->waitForCompletion());
    ASSERT_TRUE(recorder->error);
    // Cancelling the challenge of a certificate that fails is that certificate's failure.
    EXPECT_EQ(recorder->error->code(), url_error::kServerCertificateUntrusted);
    // The error also carries the URL that failed, matching the requested address exactly.
    EXPECT_EQ(recorder->error->failingURLString(), server->url("/secure", "localhost"));
  }
}

TEST_P(ServerTrustSessionTest, AcceptedConnectionsAreNotSharedWithOtherSessions) {
  auto server = LoopbackServer::https(authority_.issue({{"other.example"}, {}}));
  server->on("GET", "/secure", respond::with(200, "over tls"));
  auto lenient = std::make_shared<Recorder>();
  lenient->onChallenge = [](const UrlAuthenticationChallenge& challenge, ChallengeCompletion completion) {
    completion(UrlSessionAuthChallengeDisposition::UseCredential,
               UrlCredential::forTrust(challenge.protectionSpace().serverTrust()));
  };
  auto lenientSession = makeSession(lenient);
  // This session accepts the bad certificate and leaves a working connection to the server.
  lenientSession->dataTaskWithRequest(UrlRequest(url(server->url("/secure", "localhost"))))->resume();
  ASSERT_TRUE(lenient->waitForCompletion());
  ASSERT_FALSE(lenient->error) << lenient->error->description();

  auto strict = std::make_shared<Recorder>();
  auto strictSession = makeSession(strict);
  // A fresh session with the default answer must make its own handshake and fail it rather than
  // pick up the lenient session's accepted connection.
  strictSession->dataTaskWithRequest(UrlRequest(url(server->url("/secure", "localhost"))))->resume();
  ASSERT_TRUE(strict->waitForCompletion());
  ASSERT_TRUE(strict->error);
  EXPECT_EQ(strict->error->code(), url_error::kServerCertificateUntrusted);
}

// A delegate that answers server trust the platform's default way, and says so.
class EvaluationTrustingRecorder : public Recorder {
 public:
  // Returning true lets the session judge server trust itself without asking the delegate, which
  // is why the sessions below record no challenges.
  bool answersServerTrustByDefault(const SessionPtr&, const TaskPtr&) override { return true; }
};

// Runs one GET of `address` on `session` and waits for it; its error, if any.
std::optional<Error> fetch(const std::shared_ptr<UrlSession>& session, const std::shared_ptr<Recorder>& recorder,
                           const std::string& address) {
  // A recorder may be reused across fetches, so its completion count and error are cleared first.
  // Otherwise the wait and the result would see the previous task.
  recorder->completions = 0;
  recorder->error.reset();
  session->dataTaskWithRequest(UrlRequest(url(address)))->resume();
  // A wait that times out becomes an error, so callers asserting success fail instead of passing
  // on a stale result.
  if (!recorder->waitForCompletion()) return Error("test", 1);
  return recorder->error;
}

TEST_P(ServerTrustSessionTest, SessionsTrustingTheEvaluationShareWarmConnectionsWithoutBeingAsked) {
  auto server = LoopbackServer::https(authority_.issueLoopback());
  server->on("GET", "/secure", respond::with(200, "over tls"));
  const std::string address = server->url("/secure", "localhost");
  std::vector<std::shared_ptr<EvaluationTrustingRecorder>> recorders;
  std::vector<std::shared_ptr<UrlSession>> sessions;
  for (int i = 0; i < 3; ++i) {
    recorders.push_back(std::make_shared<EvaluationTrustingRecorder>());
    sessions.push_back(makeSession(recorders.back()));
    auto error = fetch(sessions.back(), recorders.back(), address);
    ASSERT_FALSE(error) << error->description();
    EXPECT_EQ(recorders.back()->body(), "over tls");
    EXPECT_TRUE(recorders.back()->challenges.empty());
  }
  // All three sessions trust the evaluation alike, so the second and third reuse the first one's
  // connection.
  EXPECT_EQ(server->connectionCount(), 1u);

  // A delegate with its own answer is asked on a connection of its own, even with a warm one there.
  auto refusing = std::make_shared<Recorder>();
  refusing->onChallenge = [](auto&, ChallengeCompletion completion) {
    completion(UrlSessionAuthChallengeDisposition::CancelAuthenticationChallenge, std::nullopt);
  };
  auto refusingSession = makeSession(refusing);
  auto error = fetch(refusingSession, refusing, address);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), url_error::kCancelled);
  // The refusing delegate is asked once, on its own handshake, though a warm connection exists.
  EXPECT_EQ(refusing->challenges.size(), 1u);
  // Only the three trusting fetches reached the server; the cancelled one was stopped at the
  // handshake.
  EXPECT_EQ(server->requestCount(), 3u);
}

// A certificate accepted by a delegate ("proceed anyway") serves that session only: a session that
// trusts the evaluation makes its own handshake, and fails it, before and after the accepting one.
TEST_P(ServerTrustSessionTest, AnAcceptedBadCertificateNeverServesASessionTrustingTheEvaluation) {
  auto server = LoopbackServer::https(authority_.issue({{"other.example"}, {}}));
  server->on("GET", "/secure", respond::with(200, "over tls"));
  const std::string address = server->url("/secure", "localhost");
  auto strict = std::make_shared<EvaluationTrustingRecorder>();
  auto strictSession = makeSession(strict);
  auto lenient = std::make_shared<Recorder>();
  lenient->onChallenge = [](const UrlAuthenticationChallenge& challenge, ChallengeCompletion completion) {
    completion(UrlSessionAuthChallengeDisposition::UseCredential,
               UrlCredential::forTrust(challenge.protectionSpace().serverTrust()));
  };
  auto lenientSession = makeSession(lenient);
  // Two rounds show the strict session fails both before and after the lenient session has
  // accepted a connection.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    auto refused = fetch(strictSession, strict, address);
    ASSERT_TRUE(refused);
    // The strict session never rides the accepted connection: its own evaluation fails on the host
    // name each round.
    EXPECT_EQ(refused->code(), url_error::kServerCertificateUntrusted);
    auto accepted = fetch(lenientSession, lenient, address);
    EXPECT_FALSE(accepted) << accepted->description();
  }
  // Two requests, one per lenient fetch; the strict fetches sent nothing.
  EXPECT_EQ(server->requestCount(), 2u);  // the lenient session's only
  // A second session of the same lenient kind is asked again: the accepted connection is not its.
  auto other = std::make_shared<Recorder>();
  // Same handler as the lenient session, so only the connection's owner differs.
  other->onChallenge = lenient->onChallenge;
  auto otherSession = makeSession(other);
  EXPECT_FALSE(fetch(otherSession, other, address));
  // Exactly one challenge shows this session made its own handshake rather than using the lenient
  // session's connection.
  EXPECT_EQ(other->challenges.size(), 1u);
}

// A connection trusted under one trusted store is not used once the store changes.
TEST_P(ServerTrustSessionTest, SharedConnectionsAreNotReusedAfterTheTrustedStoreChanges) {
  auto server = LoopbackServer::https(authority_.issueLoopback());
  server->on("GET", "/secure", respond::with(200, "over tls"));
  const std::string address = server->url("/secure", "localhost");
  auto recorder = std::make_shared<EvaluationTrustingRecorder>();
  auto session = makeSession(recorder);
  ASSERT_FALSE(fetch(session, recorder, address));
  // Without the CA file the same session must judge the server again, so the connection trusted
  // before is not used.
  setTrustedCAFile(std::nullopt);
  auto error = fetch(session, recorder, address);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), url_error::kServerCertificateHasUnknownRoot);
  // Restoring the store makes the loopback certificate trusted again for the third fetch.
  setTrustedCAFile(authority_.certificateFile());
  EXPECT_FALSE(fetch(session, recorder, address));
  EXPECT_EQ(server->connectionCount(), 2u);
}

// A transfer with a body leaves its handle reset; the next one on it must still check the server
// through the delegate (a handle without our TLS settings would use libcurl's own CA file).
TEST_P(ServerTrustSessionTest, EachTransferAfterOneWithABodyStillAsksAboutTheServer) {
  auto server = LoopbackServer::https(authority_.issueLoopback());
  server->on("*", "/secure", respond::with(200, "over tls"));
  // POST and GET alternate so that every GET follows a transfer that carried a body.
  for (const char* method : {"POST", "GET", "POST", "GET"}) {
    SCOPED_TRACE(method);
    auto recorder = std::make_shared<Recorder>();
    auto session = makeSession(recorder);  // its own connection pool: a new handshake
    UrlRequest request(url(server->url("/secure", "localhost")));
    request.setHttpMethod(method);
    // Only POST requests get a body; GET is sent without one.
    if (std::string_view(method) == "POST") request.setHttpBody(bytesFromString("posted"));
    session->dataTaskWithRequest(request)->resume();
    ASSERT_TRUE(recorder->waitForCompletion());
    EXPECT_FALSE(recorder->error) << recorder->error->description();
    EXPECT_EQ(recorder->body(), "over tls");
    // Each fresh session does a new handshake, and the delegate must be asked exactly once for it
    // whatever the previous transfer carried.
    EXPECT_EQ(recorder->challenges.size(), 1u);
  }
}

}  // namespace
}  // namespace platform
