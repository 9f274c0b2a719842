/*
 * Exercises the URL session end to end over real sockets on this machine, each test running once
 * per session host through the parametrized fixture. Requests go either to LoopbackServer
 * instances, whose routes answer and keep each request as the server parsed it, or to
 * RawResponseServer, which writes fixed bytes for answers the server library cannot produce and
 * keeps each raw request head. A Recorder or TaskLog delegate collects what the session reports.
 * Most tests resume a task, run the main loop until the delegate has seen a completion, then
 * compare the recorded events, the response fields and the requests the server saw. The cases
 * cover delegate order, header parsing and sending, transport errors, cancellation, redirects,
 * authentication, cookies, uploads, resumed downloads, reuse of pooled libcurl handles,
 * invalidation, reads from other threads and forced offline mode.
 */
#include "platform/net/url_session.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "platform/base/tests/test_support.h"
#include "platform/dispatch/monotonic_time.h"
#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/run_loop_source.h"
#include "platform/net/http_cookie.h"
#include "platform/net/http_cookie_storage.h"
#include "platform/net/tests/session_recorder.h"
#include "platform/net/url_error.h"
#include "tools/testserver/client_socket.h"
#include "tools/testserver/loopback_listener.h"
#include "tools/testserver/loopback_server.h"

namespace platform {
namespace {

using testing::makeSession;
using testing::Recorder;
using testing::url;
using testserver::LoopbackServer;
namespace respond = testserver::respond;

// Every case runs on both hosts of a main-queue session's transfers.
class UrlSessionTest : public ::testing::TestWithParam<testing::SessionHost> {
  // Built from GetParam() as a member, so it exists before the test body runs and lasts until the
  // fixture is destroyed after it.
  testing::ScopedSessionHost host_{GetParam()};
};

// Two values, so each TEST_P below is run twice; sessionHostName turns each value into the suffix
// of the test's name, telling the two runs apart in the output.
INSTANTIATE_TEST_SUITE_P(Hosts, UrlSessionTest,
                         ::testing::Values(testing::SessionHost::MainLoop, testing::SessionHost::NetworkThread),
                         testing::sessionHostName);

// Checks the whole delegate sequence of one successful GET and the response fields the session
// derives from the server's head.
TEST_P(UrlSessionTest, DataTaskDeliversResponseDataAndOneCompletionInOrder) {
  auto server = LoopbackServer::http();
  // The arguments are status, body, extra fields and content type; the content type is split below
  // into a MIME type and an encoding name.
  server->on("GET", "/hello", respond::with(200, "hello world", {{"X-Thing", "a"}}, "text/plain; charset=utf-8"));
  auto recorder = std::make_shared<Recorder>();
  auto session = makeSession(recorder);
  UrlRequest request(url(server->url("/hello")));
  // setValueForHttpHeaderField takes the value first and the field name second, as everywhere in
  // this file.
  request.setValueForHttpHeaderField("identity", "Accept-Encoding");  // keeps the announced length
  auto task = session->dataTaskWithRequest(request);
  ASSERT_TRUE(task);
  // A new task waits in Suspended; nothing goes out until resume().
  EXPECT_EQ(task->state(), UrlSessionTaskState::Suspended);
  task->resume();
  ASSERT_TRUE(recorder->waitForCompletion());

  EXPECT_FALSE(recorder->error);
  EXPECT_EQ(recorder->body(), "hello world");
  // Names the order the delegate saw: the response before any data, the completion last, with no
  // event between or after.
  EXPECT_EQ((std::vector<std::string>{"response", "data", "complete"}), recorder->events);
  auto http = std::dynamic_pointer_cast<const HttpUrlResponse>(recorder->response);
  ASSERT_TRUE(http);
  EXPECT_EQ(http->statusCode(), 200);
  // Looked up in lower case although the server sent "X-Thing": field names match in any case.
  EXPECT_EQ(http->valueForHttpHeaderField("x-thing"), "a");
  // "text/plain; charset=utf-8" splits into the MIME type "text/plain" and the encoding name
  // "utf-8".
  EXPECT_EQ(http->mimeType(), "text/plain");
  EXPECT_EQ(http->textEncodingName(), "utf-8");
  // 11 is the length of "hello world", the length the server announced.
  EXPECT_EQ(http->expectedContentLength(), 11);
  EXPECT_EQ(http->url().absoluteString(), server->url("/hello"));
  // The 200 body was offered to willCacheResponse.
  EXPECT_TRUE(recorder->cached);
  EXPECT_EQ(task->state(), UrlSessionTaskState::Completed);
  EXPECT_EQ(task->countOfBytesReceived(), 11);
  // runMainLoopUntil returns false when the condition stays false for the whole 0.05 s, so this
  // proves no second completion arrives shortly after the first.
  EXPECT_FALSE(runMainLoopUntil([&] { return recorder->completions > 1; }, 0.05));
}

// Records each task's events apart, for sessions with several tasks at once.
class TaskLog : public Recorder {
 public:
  // Keyed by the task's address, so two live tasks never share an entry; the test below keeps its
  // tasks alive to keep addresses from being reused.
  std::map<const UrlSessionTask*, std::vector<std::string>> eventsOf;
  // The chunks of each task's body, appended in the order they arrive.
  std::map<const UrlSessionTask*, std::string> bodyOf;

  // Records the status, then hands the response and its completion on to Recorder, so the response
  // is answered as Recorder answers it and Recorder's own fields are still set.
  void didReceiveResponse(const SessionPtr& s, const TaskPtr& t, const std::shared_ptr<const UrlResponse>& r,
                          std::function<void(UrlSessionResponseDisposition)> c) override {
    eventsOf[t.get()].push_back("response " + std::to_string(statusCodeOf(r)));
    Recorder::didReceiveResponse(s, t, r, std::move(c));
  }
  void didReceiveData(const SessionPtr&, const TaskPtr& t, const Bytes& chunk) override {
    auto& events = eventsOf[t.get()];
    // Consecutive chunks collapse into a single "data" entry, so the expected lists do not depend
    // on how many pieces libcurl hands over: chunks A then B give one "data" after the response.
    if (events.empty() || events.back() != "data") events.push_back("data");
    bodyOf[t.get()].append(chunk.begin(), chunk.end());
  }
  // Records the offered body as "cache <body>" and drops the completion; Recorder is not told, so
  // only this log sees the offer.
  void willCacheResponse(const SessionPtr&, const TaskPtr& t, const CachedUrlResponse& proposed,
                         std::function<void(std::optional<CachedUrlResponse>)>) override {
    eventsOf[t.get()].push_back("cache " + std::string(proposed.data->begin(), proposed.data->end()));
  }
  // Forwarding keeps Recorder's completion count moving, which the test waits on through
  // `completions`.
  void didCompleteWithError(const SessionPtr& s, const TaskPtr& t, const std::optional<Error>& e) override {
    eventsOf[t.get()].push_back(e ? "failed" : "complete");
    Recorder::didCompleteWithError(s, t, e);
  }
};

// Tasks of several sessions running at once: the events of one step go out per session, often more
// of them than a batch holds in place. Each task still gets its own events, in order, once; a second
// round reuses what the first left. (Six connections at most: the test server serves eight.)
TEST_P(UrlSessionTest, ConcurrentTasksOfSeveralSessionsEachGetTheirEventsInOrder) {
  // Six tasks across two sessions per round; the waits and checks below count completions over
  // both sessions and both rounds.
  auto server = LoopbackServer::http();
  constexpr int kTasks = 3;
  // Registers /t0, /t1 and /t2, answering "body 0", "body 1" and "body 2".
  for (int i = 0; i < kTasks; ++i) server->on("GET", "/t" + std::to_string(i), respond::with(200, "body " + std::to_string(i)));
  server->on("GET", "/missing", respond::with(404, "none"));
  // One log per session, so each session's delegate events land in its own log.
  std::vector<std::shared_ptr<TaskLog>> logs{std::make_shared<TaskLog>(), std::make_shared<TaskLog>()};
  std::vector<std::shared_ptr<UrlSession>> sessions{makeSession(logs[0]), makeSession(logs[1])};
  std::vector<std::shared_ptr<UrlSessionTask>> earlier;  // kept, so that no task of a round reuses an address
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::pair<std::shared_ptr<UrlSessionTask>, int>> tasks;  // a task and its session
    for (int i = 0; i < kTasks; ++i) {
      for (int s = 0; s < 2; ++s) {
        // The second session's last task gets a 404: its body is not offered for caching.
        std::string path = s == 1 && i == kTasks - 1 ? "/missing" : "/t" + std::to_string(i);
        // Tasks are stored in the order (i, s), so task n belongs to task index n / 2 and session
        // n % 2; n = 5 is session 1's last task, the 404.
        tasks.emplace_back(sessions[s]->dataTaskWithRequest(UrlRequest(url(server->url(path)))), s);
      }
    }
    // Every task is resumed before the loop runs, so all six transfers are in flight together.
    for (auto& [task, s] : tasks) task->resume();
    auto completions = [&] { return logs[0]->completions + logs[1]->completions; };
    // Completions accumulate across rounds: round 1 waits for 6, round 2 for 12.
    ASSERT_TRUE(runMainLoopUntil([&] { return completions() == round * 2 * kTasks; }));
    // No seventh (or thirteenth) completion may follow within 50 ms: each task completes once.
    EXPECT_FALSE(runMainLoopUntil([&] { return completions() > round * 2 * kTasks; }, 0.05));
    for (std::size_t n = 0; n < tasks.size(); ++n) {
      const auto& [task, s] = tasks[n];
      // Recovers the task index from the storage order above; for example n = 3 gives i = 1, with
      // session 1.
      const int i = static_cast<int>(n) / 2;
      SCOPED_TRACE(::testing::Message() << "session " << s << " task " << i);
      const TaskLog& log = *logs[s];
      // The 404 task still gets its response and body as data, but no "cache" entry.
      if (s == 1 && i == kTasks - 1) {
        EXPECT_EQ(log.eventsOf.at(task.get()), (std::vector<std::string>{"response 404", "data", "complete"}));
        EXPECT_EQ(log.bodyOf.at(task.get()), "none");
      } else {
        std::string body = "body " + std::to_string(i);
        EXPECT_EQ(log.eventsOf.at(task.get()),
                  (std::vector<std::string>{"response 200", "data", "cache " + body, "complete"}));
        EXPECT_EQ(log.bodyOf.at(task.get()), body);
      }
      EXPECT_EQ(task->state(), UrlSessionTaskState::Completed);
      // Keeps this round's tasks alive through the next round, so a new task cannot reuse one of
      // these addresses in eventsOf.
      earlier.push_back(task);
    }
  }
}

// Answers `connections` connections on 127.0.0.1 one after another with fixed bytes, closing each
// after its answer: for answers the HTTP server library does not write, such as folded header lines.
// Keeps the head of each request as it arrived.
class RawResponseServer {
 public:
  // Listens before the thread starts, so port_ is known when the constructor returns and url() can
  // be called at once.
  explicit RawResponseServer(std::string response, int connections = 1) {
    // Fills port_ with the listening socket's port.
    listener_ = testserver::listenOnLoopback(port_, "RawResponseServer");
    // The thread owns the response text and loops over at most `connections` clients, one at a
    // time.
    thread_ = std::thread([this, response = std::move(response), connections] {
      for (int i = 0; i < connections; ++i) {
        // Ends the thread when waiting fails, which is how the destructor's stopping_ flag cuts an
        // unfinished run short.
        if (!testserver::waitUntilReadable(listener_, stopping_)) return;
        int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept ends the thread; no later connection is served.
        if (client < 0) return;
        std::string request;
        // Reads until a blank line ends the head; a receive that fails breaks out, and what
        // arrived is still stored and answered. Bytes of a body that came in the same read stay in
        // `request`.
        while (request.find("\r\n\r\n") == std::string::npos)
          if (!testserver::receiveMore(client, request, stopping_)) break;
        {
          // The test thread reads requests_ through requests(), so appends happen under the mutex.
          std::lock_guard lock(mutex_);
          requests_.push_back(request);
        }
        // The answer goes out whatever the request was, and the connection is then closed, so a
        // client needs a new connection for each answer.
        testserver::sendAll(client, response);
        ::close(client);
      }
    });
  }
  // Sets the flag and joins before closing the listener, so the thread never waits on a descriptor
  // that is already closed.
  ~RawResponseServer() {
    stopping_.store(true);
    thread_.join();
    ::close(listener_);
  }
  // Copying is deleted because the thread captures `this`.
  RawResponseServer(const RawResponseServer&) = delete;
  RawResponseServer& operator=(const RawResponseServer&) = delete;

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Returns a copy taken under the lock, so the caller can read it while the server thread keeps
  // appending.
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  // -1 until the constructor's listenOnLoopback call sets it.
  int listener_ = -1;
  int port_ = 0;
  // Set only by the destructor and read by the server thread while it waits or receives.
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  // Mutable so the const requests() can lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

// Fetches `raw`, a whole response whose body is "ok", from a server that sends it as it stands;
// the HTTP response, or null when none arrived.
std::shared_ptr<const HttpUrlResponse> fetchRawResponse(const std::string& raw) {
  // Serves exactly one connection, the one request this function makes.
  RawResponseServer server(raw);
  auto recorder = std::make_shared<Recorder>();
  auto session = makeSession(recorder);
  session->dataTaskWithRequest(UrlRequest(url(server.url("/fields"))))->resume();
  // Returns null when no completion came; callers then stop at their ASSERT_TRUE on the result.
  if (!recorder->waitForCompletion()) return nullptr;
  EXPECT_FALSE(recorder->error);
  EXPECT_EQ(recorder->body(), "ok");
  // Null also when the response is not an HttpUrlResponse.
  return std::dynamic_pointer_cast<const HttpUrlResponse>(recorder->response);
}

// The head (request line and fields, up to the last field's line break) of the one request a
// session sends for a request to `path` that `prepare` adjusted, with a cookie stored for the
// server's host when asked (the lines are then made from a merged copy of the fields).
std::string headOfRequestSent(const std::string& path, bool withCookie,
                              const std::function<void(UrlRequest&)>& prepare) {
  // Answers the one connection with a two-byte body and Connection: close, so the task ends after
  // a single request.
  RawResponseServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  auto recorder = std::make_shared<Recorder>();
  // An ephemeral configuration, also used below to reach the cookie storage.
  auto configuration = UrlSessionConfiguration::ephemeralSessionConfiguration();
  auto session = makeSession(recorder, configuration);
  UrlRequest request(url(server.url(path)));
  prepare(request);
  // The cookie is stored after the session exists but before the task starts, so it must be read
  // when the request is sent.
  if (withCookie) configuration.httpCookieStorage()->setCookie(HttpCookie("k", "v", "127.0.0.1"));
  session->dataTaskWithRequest(request)->resume();
  EXPECT_TRUE(recorder->waitForCompletion());
  EXPECT_FALSE(recorder->error);
  const auto requests = server.requests();
  // More than one request would mean a retry or a second connection, which the callers' checks of
  // a single head cannot cover.
  if (requests.size() != 1) {
    ADD_FAILURE() << requests.size() << " requests arrived";
    return "";
  }
  // Cuts after the last field's line break and drops the blank line: "GET / HTTP/1.1\r\nHost:
  // x\r\n\r\n" becomes "GET / HTTP/1.1\r\nHost: x\r\n", so a search for "\r\nName: value\r\n" also
  // matches the last field.
  return requests[0].substr(0, requests[0].find("\r\n\r\n") + 2);
}

// No Expect field goes out, empty or not: neither on a GET nor before a body, with or without a
// cookie (which makes the lines from a merged copy of the fields).
TEST_P(UrlSessionTest, RequestsCarryNoExpectField) {
  struct Case {
    const char* name;
    const char* method;
    bool withBody;
    bool withCookie;
  };
  // A GET with no body, bodies on PUT and POST, and a body with a cookie, which sends the lines
  // from a merged copy of the fields.
  const Case cases[] = {
      {"GET", "GET", false, false},
      {"PUT with a body", "PUT", true, false},
      {"POST with a body and a cookie", "POST", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string head = headOfRequestSent("/expect", c.withCookie, [&c](UrlRequest& request) {
      request.setHttpMethod(c.method);
      if (c.withBody) request.setHttpBody(bytesFromString("payload"));
    });
    // A match means some field line starts with "Expect".
    EXPECT_EQ(head.find("\r\nExpect"), std::string::npos) << head;
    if (c.withCookie) {
      // The stored cookie must appear as its own complete line.
      EXPECT_NE(head.find("\r\nCookie: k=v\r\n"), std::string::npos) << head;
    }
  }
}

// A PUT or PATCH without a body announces an empty one, as a POST does, so that no server waits for
// a body; a method whose requests carry none announces nothing.
TEST_P(UrlSessionTest, MethodsForContentAnnounceTheLengthOfNoBody) {
  struct Case {
    const char* name;
    const char* method;
    bool withCookie;      // the lines then come from a merged copy of the fields
    bool ownLength;       // the request names "Content-Length: 0" itself
    bool announced;
  };
  // PUT, PATCH and POST announce a length, also with a cookie or when the request names one
  // itself; DELETE and GET announce none.
  const Case cases[] = {
      {"PUT", "PUT", false, false, true},          {"PATCH", "PATCH", false, false, true},
      {"POST", "POST", false, false, true},        {"PUT with a cookie", "PUT", true, false, true},
      {"PUT with its own length", "PUT", false, true, true}, {"DELETE", "DELETE", false, false, false},
      {"GET", "GET", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string head = headOfRequestSent("/empty", c.withCookie, [&c](UrlRequest& request) {
      request.setHttpMethod(c.method);
      // With ownLength the request already names "Content-Length: 0", so the session must not add
      // a second line.
      if (c.ownLength) request.setValueForHttpHeaderField("0", "Content-Length");
    });
    // The request line starts with the case's method and the path, followed by a space.
    EXPECT_TRUE(head.starts_with(std::string(c.method) + " /empty ")) << head;
    const auto first = head.find("\r\nContent-Length:");
    // A Content-Length line is present exactly when the case expects it.
    EXPECT_EQ(first != std::string::npos, c.announced) << head;
    if (c.announced) {
      // The first Content-Length line found must be the one with the value 0.
      EXPECT_EQ(head.find("\r\nContent-Length: 0\r\n"), first) << head;
      // Searching again from one past the first match finds any second line.
      EXPECT_EQ(head.find("\r\nContent-Length:", first + 1), std::string::npos) << head;  // once
    }
    // The empty body must not be sent chunked instead.
    EXPECT_EQ(head.find("\r\nTransfer-Encoding"), std::string::npos) << head;
  }
}

// The server closes a connection that libcurl keeps for later: the closed socket must not keep
// waking the main loop (it stays readable), and the next request goes over a new connection.
TEST_P(UrlSessionTest, ServerClosingAnIdleConnectionNeitherWakesTheLoopNorFailsTheNextRequest) {
  // The answer has no Connection: close, so libcurl may keep the connection, but the server closes
  // it after answering; two connections are served, one per request.
  RawResponseServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 2);
  auto recorder = std::make_shared<Recorder>();
  auto session = makeSession(recorder);
  session->dataTaskWithRequest(UrlRequest(url(server.url("/first"))))->resume();
  ASSERT_TRUE(recorder->waitForCompletion());
  EXPECT_FALSE(recorder->error);
  EXPECT_EQ(recorder->body(), "ok");

  // Turns of the loop that handled something while nothing is asked: a descriptor watched while
  // ready would make each one return at once.
  int handled = 0;
  // Twenty turns of up to 0.03 s each, returning after a source is handled; a turn that handled a
  // source while nothing is running counts.
  for (int i = 0; i < 20; ++i)
    if (RunLoop::main()->runInMode(kRunLoopDefaultMode, 0.03, true) == RunLoopResult::HandledSource) ++handled;
  // Up to five turns may still handle work left from the first transfer.
  EXPECT_LE(handled, 5);

  // Zeroed, with the event list cleared, so the wait below is for the second task's completion,
  // not the first one's.
  recorder->completions = 0;
  recorder->events.clear();
  session->dataTaskWithRequest(UrlRequest(url(server.url("/second"))))->resume();
  ASSERT_TRUE(recorder->waitForCompletion());
  EXPECT_FALSE(recorder->error);
  // A 200 here shows the second request got an answer on the server's second connection.
  EXPECT_EQ(recorder->status(), 200);
}

// A field the server repeats keeps each value in order under its first spelling, and an obsolete
// folded line continues the value before it.
TEST_P(UrlSessionTest, RepeatedAndFoldedResponseFieldsKeepEveryValue) {
  // " second" and "\tthree" are folded continuation lines; "Vary" and "vary" are one field under
  // two spellings.
  auto http = fetchRawResponse("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n"
      "X-Folded: first\r\n  second\r\n"
      "Vary: a\r\nvary: b\r\n"
      "X-Multi: one\r\nX-Multi: two\r\n\tthree\r\n\r\nok");
  ASSERT_TRUE(http);
  const HttpHeaderFields& fields = http->allHeaderFields();
  // The continuation line's leading blanks become one space: "first" and "  second" give "first
  // second".
  EXPECT_EQ(fields.value("x-folded"), "first second");
  // The values of both spellings come back in order under any case of the name.
  EXPECT_EQ(fields.values("VARY"), (std::vector<std::string>{"a", "b"}));
  ASSERT_NE(fields.field("vary"), nullptr);
  // The stored name is the first spelling, "Vary".
  EXPECT_EQ(fields.field("vary")->name, "Vary");
  // The folded "\tthree" continues "two", giving "two three" as X-Multi's second value.
  EXPECT_EQ(fields.values("X-Multi"), (std::vector<std::string>{"one", "two three"}));
  // value() joins the values with ", ".
  EXPECT_EQ(fields.value("X-Multi"), "one, two three");
  // X-Multi is the last field, so its repetition did not add another field at the end.
  EXPECT_EQ(fields.fields().back().name, "X-Multi");
}

// Blanks around a field's name and value are not theirs, and the fields of an interim response do
// not reach the final one.
TEST_P(UrlSessionTest, FieldLinesAreTrimmedAndInterimFieldsDropped) {
  // A 103 interim head with its own fields precedes the final 200 head.
  auto http = fetchRawResponse("HTTP/1.1 103 Early Hints\r\nLink: </early>\r\nX-Interim: 1\r\n\r\n"
      "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n"
      "X-Spaced \t:  \t padded value \t\r\n"
      "X-Empty:\r\n"
      "Content-Type:  Text/Plain ; charset=UTF-8\r\n\r\nok");
  ASSERT_TRUE(http);
  EXPECT_EQ(http->statusCode(), 200);
  EXPECT_EQ(http->httpVersion(), "HTTP/1.1");
  const HttpHeaderFields& fields = http->allHeaderFields();
  ASSERT_NE(fields.field("x-spaced"), nullptr);
  EXPECT_EQ(fields.field("x-spaced")->name, "X-Spaced");
  // "X-Spaced \t:  \t padded value \t" gives the name "X-Spaced" and the value "padded value":
  // blanks on both sides of the colon and at the end are dropped.
  EXPECT_EQ(fields.value("X-Spaced"), "padded value");
  // A field with nothing after the colon is kept with an empty value.
  EXPECT_EQ(fields.value("X-Empty"), "");
  EXPECT_FALSE(fields.contains("Link"));
  EXPECT_FALSE(fields.contains("X-Interim"));
  // Five fields: Content-Length, Connection, X-Spaced, X-Empty and Content-Type; the 103's Link
  // and X-Interim are not among them.
  EXPECT_EQ(fields.size(), 5u);
  // "Text/Plain ; charset=UTF-8" becomes "text/plain" and "utf-8", lower case with the blanks
  // before the semicolon gone.
  EXPECT_EQ(http->mimeType(), "text/plain");
  EXPECT_EQ(http->textEncodingName(), "utf-8");
  EXPECT_EQ(http->expectedContentLength(), 2);
}

// The body offered to willCacheResponse is the whole body, whether it came in one piece or many,
// and a body over the limit is not offered.
TEST_P(UrlSessionTest, TheBodyOfferedForCachingIsTheWholeBody) {
  struct Case {
    std::size_t length;
    std::size_t chunkSize;
    bool offered;
  };
  // libcurl hands a body of 200000 bytes over in several pieces.
  for (const Case& c : {Case{5, 64, true}, Case{200000, 4096, true}, Case{600000, 65536, false}}) {
    SCOPED_TRACE(c.length);
    auto server = LoopbackServer::http();
    server->on("GET", "/body", respond::largeBody(c.length, c.chunkSize));
    auto recorder = std::make_shared<Recorder>();
    auto session = makeSession(recorder);
    session->dataTaskWithRequest(UrlRequest(url(server->url("/body"))))->resume();
    ASSERT_TRUE(recorder->waitForCompletion());

    EXPECT_FALSE(recorder->error);
    // Asserted first, so the comparison with the cached body below concerns a complete body.
    ASSERT_EQ(recorder->data.size(), c.length);
    EXPECT_EQ(recorder->cached, c.offered);
    if (c.offered) {
      // The offered body must equal all the data delivered, not only its last piece.
      EXPECT_EQ(recorder->cachedBody, recorder->data);
    }
  }
}

// A fragment names a place in the document: the request goes out without it.
TEST_P(UrlSessionTest, AUrlWithAFragmentIsFetchedWithoutIt) {
  auto server = LoopbackServer::http();
  server->on("GET", "/page", respond::with(200, "page", {}, "text/plain"));
  auto recorder = std::make_shared<Recorder>();
  auto session = makeSession(recorder);
  // The URL carries a query and a fragment; the server must see a path without "#section".
  session->dataTaskWithRequest(UrlRequest(url(server->url("/page?a=1#section"))))->resume();
  ASSERT_TRUE(recorder->waitForCompletion());
  EXPECT_FALSE(recorder->error);
  EXPECT_EQ(recorder->body(), "page");
  ASSERT_EQ(server->requests().size(), 1u);
  EXPECT_EQ(server->requests()[0].path, "/page");
}

TEST_P(UrlSessionTest, SendsMethodHeadersAndBody) {
  auto server = LoopbackServer::http();
  // "*" registers the echo route for any method, PUT included.
  server->on("*", "/echo", respond::echo());
  auto recorder = std::make_shared<Recorder>();
  auto session = makeSession(recorder);
  UrlRequest request(url(server->url("/echo")));
  request.setHttpMethod("PUT");
  request.setValueForHttpHeaderField("one", "X-Custom");
  // The second call names the same field in lower case and replaces the first value, so the server
  // sees "two" only.
  request.setValueForHttpHeaderField("two", "x-custom");  // the same field, any case
  request.setHttpBody(bytesFromString("payload"));
  session->dataTaskWithRequest(request)->resume();
  ASSERT_TRUE(recorder->waitForCompletion());
  ASSERT_EQ(server->requests().size(), 1u);
  auto seen = server->requests()[0];
  EXPECT_EQ(seen.method, "PUT");
  EXPECT_EQ(seen.header("X-Custom"), "two");
  EXPECT_EQ(seen.body, "payload");
  // A body was sent, and still no Expect field went with it.
  EXPECT_FALSE(seen.hasHeader("Expect"));
  EXPECT_FALSE(recorder->sent.empty());
  // 7 is the length of "payload": the last upload progress report covers the whole body and
  // matches the expected total.
  EXPECT_EQ(recorder->sent.back().total, 7);
  EXPECT_EQ(recorder->sent.back().expected, 7);
}

// The configuration's additional fields go out where the request lacks them (in any spelling),
// the request's own win, and an additional Accept-Encoding replaces the one libcurl would offer.
TEST_P(UrlSessionTest, AdditionalHeaderFieldsFillInWhatTheRequestLacks) {
  auto server = LoopbackServer::http();
  server->on("GET", "/echo", respond::echo());
  auto recorder = std::make_shared<Recorder>();
  auto configuration = UrlSessionConfiguration::ephemeralSessionConfiguration();
  // X-B is also set by the request below, and Accept-Encoding is set only here.
  configuration.setHttpAdditionalHeaders(
      HttpHeaderFields{{"X-A", "1"}, {"X-B", "2"}, {"Accept-Encoding", "identity"}});
  auto session = makeSession(recorder, configuration);
  UrlRequest request(url(server->url("/echo")));
  // Set in lower case; it must win over the configuration's "X-B: 2" without adding a second
  // field.
  request.setValueForHttpHeaderField("mine", "x-b");
  session->dataTaskWithRequest(request)->resume();
  ASSERT_TRUE(recorder->waitForCompletion());
  ASSERT_EQ(server->requests().size(), 1u);
  auto seen = server->requests()[0];
  EXPECT_EQ(seen.header("X-A"), "1");
  // Exactly one X-B line, carrying the request's own value.
  EXPECT_EQ(seen.headers.count("X-B"), 1u);
  EXPECT_EQ(seen.header("X-B"), "mine");
  // One Accept-Encoding line, so the configuration's value took the place of the one libcurl would
  // offer.
  EXPECT_EQ(seen.headers.count("Accept-Encoding"), 1u);
  EXPECT_EQ(seen.header("Accept-Encoding"), "identity");
  EXPECT_FALSE(seen.hasHeader("Expect"));
}

TEST_P(UrlSessionTest, HeaderValuesWithLineBreaksAreNotSent) {
  auto server = LoopbackServer::http();
  server->on("GET", "/echo", respond::echo());
  auto recorder = std::make_shared<Recorder>();
  auto session = makeSession(recorder);
  UrlRequest request(url(server->url("/echo")));
  // The value holds a line break followed by text shaped like another field.
  request.setValueForHttpHeaderField("a\r\nX-Injected: yes", "X-Note");
  session->dataTaskWithRequest(request)->resume();
  ASSERT_TRUE(recorder->waitForCompletion());
  auto seen = server->requests().at(0);
  // Neither the text after the break nor the field itself reaches the server: the whole field is
  // left out.
  EXPECT_FALSE(seen.hasHeader("X-Injected"));
  EXPECT_FALSE(seen.hasHeader("X-Note"));
}

TEST_P(UrlSessionTest, ConnectionsAreReusedWithinASession) {
  auto server = LoopbackServer::http();
  server->on("GET", "/n", respond::with(200, "n"));
  auto recorder = std::make_shared<Recorder>();
  auto session = makeSession(recorder);
  // Each request is awaited before the next starts, so each one can use the connection left idle
  // by the one before.
  for (int i = 0; i < 5; ++i) {
    session->dataTaskWithRequest(UrlRequest(url(server->url("/n"))))->resume();
    // Completions are not reset, so the i-th wait is for i + 1 in total.
    ASSERT_TRUE(runMainLoopUntil([&] { return recorder->completions == i + 1; }));
  }
  EXPECT_EQ(server->requestCount(), 5u);
  // Five requests over a single connection.
  EXPECT_EQ(server->connectionCount(), 1u);
}

TEST_P(UrlSessionTest, TransportFailuresMapToUrlErrors) {
  auto server = LoopbackServer::http();
  // The answer is held back, so the 0.3 s request limit of the first case expires first.
  server->on("GET", "/slow", respond::after(1500, respond::with(200, "late")));
  server->on("GET", "/drop", respond::dropAfter(100000, 10));
  testserver::ClosingServer closing;

  struct Case {
    std::string url;
    double timeout;
    std::int64_t code;
  };
  // Each case pairs a URL and a per-request time limit with the URL error it must end in; the ftp
  // scheme is refused without any connection.
  std::vector<Case> cases = {
      {server->url("/slow"), 0.3, url_error::kTimedOut},
      {server->url("/drop"), 10, url_error::kNetworkConnectionLost},
      {"http://127.0.0.1:" + std::to_string(closing.port()) + "/", 10, url_error::kNetworkConnectionLost},
      {"ftp://127.0.0.1/file", 10, url_error::kUnsupportedURL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto recorder = std::make_shared<Recorder>();
    auto session = makeSession(recorder);
    UrlRequest request(url(c.url));
    // Applied per request, so only the first case has a short limit.
    request.setTimeoutInterval(c.timeout);
    session->dataTaskWithRequest(request)->resume();
    ASSERT_TRUE(recorder->waitForCompletion());
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->error->domain(), kURLErrorDomain);
    EXPECT_EQ(recorder->error->code(), c.code);
    // Compared with the parsed URL's absoluteString, not with the raw text.
    EXPECT_EQ(recorder->error->failingURLString(), url(c.url).absoluteString());
  }
}

// A field line longer than the engine reads is an answer that cannot be parsed.
TEST_P(UrlSessionTest, AResponseFieldTooLongToReadCannotBeParsed) {
  // The X-Big line carries 200 * 1024 bytes of 'a', longer than the engine reads in one field
  // line.
  RawResponseServer server("HTTP/1.1 200 OK\r\nX-Big: " + std::string(200 * 1024, 'a') +
                           "\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  auto recorder = std::make_shared<Recorder>();
  auto session = makeSession(recorder);
  const std::string address = server.url("/fields");
  session->dataTaskWithRequest(UrlRequest(url(address)))->resume();
  ASSERT_TRUE(recorder->waitForCompletion());
  ASSERT_TRUE(recorder->error);
  EXPECT_EQ(recorder->error->domain(), kURLErrorDomain);
  EXPECT_EQ(recorder->error->code(), url_error::kCannotParseResponse);
  // The failing URL is still reported for an answer that could not be parsed.
  EXPECT_EQ(recorder->error->failingURLString(), url(address).absoluteString());
}

TEST_P(UrlSessionTest, CancelCompletesOnceWithCancelled) {
  auto server = LoopbackServer::http();
  server->on("GET", "/slow", respond::after(2000, respond::with(200, "late")));
  auto recorder = std::make_shared<Recorder>();
  auto session = makeSession(recorder);
  auto running = session->dataTaskWithRequest(UrlRequest(url(server->url("/slow"))));
  running->resume();
  // Cancelled twice while running; a single completion must follow.
  running->cancel();
  running->cancel();
  ASSERT_TRUE(recorder->waitForCompletion());
  ASSERT_TRUE(recorder->error);
  // The answer is held back for longer than this wait, so the completion comes from the cancel,
  // not from the server.
  EXPECT_EQ(recorder->error->code(), url_error::kCancelled);

  // A task cancelled before it ever ran completes too.
  auto second = std::make_shared<Recorder>();
  auto other = makeSession(second);
  // Never resumed; cancelling it must still complete it.
  auto never = other->dataTaskWithRequest(UrlRequest(url(server->url("/slow"))));
  never->cancel();
  ASSERT_TRUE(second->waitForCompletion());
  EXPECT_EQ(second->error->code(), url_error::kCancelled);
  // Neither task completes a second time within 0.1 s.
  EXPECT_FALSE(runMainLoopUntil([&] { return recorder->completions > 1 || second->completions > 1; }, 0.1));
}

TEST_P(UrlSessionTest, NoDataUntilTheDelegateAllowsAndNoneAfterItCancels) {
  auto server = LoopbackServer::http();
  server->on("GET", "/body", respond::with(200, "some body"));
  // Allowed late: the data still arrives, after the response and before completion.
  {
    auto recorder = std::make_shared<Recorder>();
    std::function<void(UrlSessionResponseDisposition)> pending;
    // Keeps the completion without answering it, which holds the task at its response.
    recorder->onResponse = [&](auto, auto completion) { pending = completion; };
    auto session = makeSession(recorder);
    session->dataTaskWithRequest(UrlRequest(url(server->url("/body"))))->resume();
    ASSERT_TRUE(runMainLoopUntil([&] { return pending != nullptr; }));
    // No completion arrives for 0.2 s while the answer is pending.
    EXPECT_FALSE(runMainLoopUntil([&] { return recorder->completions > 0; }, 0.2));
    EXPECT_TRUE(recorder->data.empty());
    EXPECT_FALSE(recorder->cached);
    // Answering late lets the held body through: it arrives after the response and before the
    // completion.
    pending(UrlSessionResponseDisposition::Allow);
    ASSERT_TRUE(recorder->waitForCompletion());
    EXPECT_EQ(recorder->body(), "some body");
    EXPECT_FALSE(recorder->error);
    EXPECT_TRUE(recorder->cached);
    EXPECT_EQ(stringFromBytes(recorder->cachedBody), "some body");
    // The first answer counts: a later one, after the task ended, changes nothing.
    pending(UrlSessionResponseDisposition::Cancel);
    EXPECT_FALSE(runMainLoopUntil([&] { return recorder->completions > 1; }, 0.1));
    // The earlier success is not turned into a cancel.
    EXPECT_FALSE(recorder->error);
  }
  // Cancelled: no data, and the completion says cancelled.
  {
    auto recorder = std::make_shared<Recorder>();
    // Answers at once with Cancel.
    recorder->onResponse = [](auto, auto completion) { completion(UrlSessionResponseDisposition::Cancel); };
    auto session = makeSession(recorder);
    session->dataTaskWithRequest(UrlRequest(url(server->url("/body"))))->resume();
    ASSERT_TRUE(recorder->waitForCompletion());
    EXPECT_TRUE(recorder->data.empty());
    EXPECT_FALSE(recorder->cached);  // nor is the body offered for caching
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->error->code(), url_error::kCancelled);
    // The cancel error names the request's URL.
    EXPECT_EQ(recorder->error->failingURLString(), server->url("/body"));
  }
}

TEST_P(UrlSessionTest, RedirectsAskTheDelegateAndDropCredentialsAcrossOrigins) {
  auto a = LoopbackServer::http();
  auto b = LoopbackServer::http();
  // /same answers with a relative redirect on the same server; /other sends to b.
  a->on("GET", "/same", respond::redirect(302, "/final"));
  a->on("GET", "/other", respond::redirect(302, b->url("/final")));
  a->on("GET", "/final", respond::echo());
  b->on("GET", "/final", respond::echo());

  for (std::string path : {"/same", "/other"}) {
    SCOPED_TRACE(path);
    auto recorder = std::make_shared<Recorder>();
    auto session = makeSession(recorder);
    UrlRequest request(url(a->url(path)));
    // Authorization and Cookie must be dropped from the request proposed for another origin;
    // X-Kept must stay on both paths.
    request.setValueForHttpHeaderField("Bearer secret", "Authorization");
    request.setValueForHttpHeaderField("k=v", "Cookie");
    request.setValueForHttpHeaderField("kept", "X-Kept");
    auto task = session->dataTaskWithRequest(request);
    // Before any redirect the current request is the original one.
    ASSERT_TRUE(task->currentRequest());
    // Read before resume: the current request is the one the task was made with.
    EXPECT_EQ(task->currentRequest()->url()->absoluteString(), a->url(path));
    task->resume();
    ASSERT_TRUE(recorder->waitForCompletion());
    EXPECT_FALSE(recorder->error);
    // One redirect, one request proposed to the delegate.
    ASSERT_EQ(recorder->proposedRedirects.size(), 1u);
    const auto& proposed = recorder->proposedRedirects[0];
    bool crossOrigin = path == "/other";
    EXPECT_EQ(proposed.valueForHttpHeaderField("Authorization").has_value(), !crossOrigin);
    EXPECT_EQ(proposed.valueForHttpHeaderField("Cookie").has_value(), !crossOrigin);
    EXPECT_EQ(proposed.valueForHttpHeaderField("X-Kept"), "kept");
    // The server where the redirect ends: a for /same, b for /other.
    auto& server = crossOrigin ? *b : *a;
    auto final = server.requests().back();
    EXPECT_EQ(final.path, "/final");
    // Authorization reached the final server only when it shared the first server's origin.
    EXPECT_EQ(final.hasHeader("Authorization"), !crossOrigin);
    EXPECT_EQ(final.header("X-Kept"), "kept");
    EXPECT_EQ(recorder->response->url().absoluteString(), server.url("/final"));
    // The task's current request follows the redirect; its original request stays as made.
    EXPECT_EQ(task->currentRequest()->url()->absoluteString(), server.url("/final"));
    EXPECT_EQ(task->originalRequest()->url()->absoluteString(), a->url(path));
  }
}

TEST_P(UrlSessionTest, RefusedRedirectDeliversTheRedirectResponse) {
  auto server = LoopbackServer::http();
  server->on("GET", "/start", respond::redirect(301, "/elsewhere"));
  auto recorder = std::make_shared<Recorder>();
  // Answering nullopt refuses the redirect.
  recorder->onRedirect = [](const UrlRequest&, auto completion) { completion(std::nullopt); };
  auto session = makeSession(recorder);
  session->dataTaskWithRequest(UrlRequest(url(server->url("/start"))))->resume();
  ASSERT_TRUE(recorder->waitForCompletion());
  EXPECT_FALSE(recorder->error);
  // The 301 and its own body become the task's response and data.
  EXPECT_EQ(recorder->status(), 301);
  EXPECT_EQ(recorder->body(), "moved");
  // Only the first request was made; the refused target was never fetched.
  EXPECT_EQ(server->requestCount(), 1u);
}

TEST_P(UrlSessionTest, RedirectMethodRules) {
  auto server = LoopbackServer::http();
  server->on("*", "/target", respond::echo());
  struct Case {
    int status;
    std::string method;
    std::string expectedMethod;
    bool bodyKept;
  };
  // 301 and 302 turn a POST into a GET without body, 303 turns any method into GET, 307 and 308
  // keep method and body, and a 302 PUT stays a PUT with its body.
  std::vector<Case> cases = {
      {301, "POST", "GET", false}, {302, "POST", "GET", false}, {303, "PUT", "GET", false},
      {307, "POST", "POST", true}, {308, "PUT", "PUT", true},   {302, "PUT", "PUT", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.method);
    // /from is registered again for each case with that case's status.
    server->on("*", "/from", respond::redirect(c.status, "/target"));
    auto recorder = std::make_shared<Recorder>();
    auto session = makeSession(recorder);
    UrlRequest request(url(server->url("/from")));
    request.setHttpMethod(c.method);
    // Every case sends a body, so a kept one shows up at the target.
    request.setHttpBody(bytesFromString("body"));
    session->dataTaskWithRequest(request)->resume();
    ASSERT_TRUE(recorder->waitForCompletion());
    // The last request the server saw is the one sent after the redirect.
    auto final = server->requests().back();
    EXPECT_EQ(final.path, "/target");
    EXPECT_EQ(final.method, c.expectedMethod);
    EXPECT_EQ(final.body, c.bodyKept ? "body" : "");
  }
}

TEST_P(UrlSessionTest, BasicChallengeIsAnsweredByTheDelegate) {
  auto server = LoopbackServer::http();
  server->on("GET", "/private", respond::basicAuth("ann", "pw", "notes", respond::with(200, "secret")));
  auto recorder = std::make_shared<Recorder>();
  // Wrong password first, then the right one.
  recorder->onChallenge = [](const UrlAuthenticationChallenge& challenge, ChallengeCompletion completion) {
    // previousFailureCount is 0 on the first challenge, which is answered with "wrong"; the second
    // challenge, after that failure, is answered with "pw".
    std::string password = challenge.previousFailureCount() == 0 ? "wrong" : "pw";
    completion(UrlSessionAuthChallengeDisposition::UseCredential, UrlCredential::withUser("ann", password));
  };
  auto session = makeSession(recorder);
  session->dataTaskWithRequest(UrlRequest(url(server->url("/private"))))->resume();
  ASSERT_TRUE(recorder->waitForCompletion());
  EXPECT_FALSE(recorder->error);
  EXPECT_EQ(recorder->status(), 200);
  EXPECT_EQ(recorder->body(), "secret");
  // Exactly two challenges: the wrong password and the right one.
  ASSERT_EQ(recorder->challenges.size(), 2u);
  const auto& space = recorder->challenges[0].protectionSpace();
  EXPECT_EQ(space.authenticationMethod(), kAuthenticationMethodHTTPBasic);
  EXPECT_EQ(space.realm(), "notes");
  EXPECT_EQ(space.host(), "127.0.0.1");
  // The protection space names the server's own port.
  EXPECT_EQ(space.port(), server->port());
  EXPECT_EQ(recorder->challenges[1].previousFailureCount(), 1);
  // The first challenge carries the 401 that asked for credentials.
  EXPECT_EQ(statusCodeOf(recorder->challenges[0].failureResponse()), 401);
}

// Transfers one after another take the same pooled libcurl handle: none may inherit the method,
// body, credentials or header fields of the one before.
TEST_P(UrlSessionTest, ConsecutiveTransfersSendOnlyTheirOwnMethodBodyAndCredentials) {
  auto server = LoopbackServer::http();
  server->on("*", "/echo", respond::echo());
  server->on("GET", "/private", respond::basicAuth("ann", "pw", "notes", respond::echo()));
  struct Case {
    std::string method;
    std::string path;
    std::optional<std::string> body;
    std::optional<std::string> header;  // a value for X-Once
  };
  // Each case differs from the one before in method, body, X-Once value or credentials, so
  // anything left on a pooled handle would show in the next request.
  const std::vector<Case> cases = {
      {"GET", "/echo", std::nullopt, "1"},  {"GET", "/echo", std::nullopt, "2"},
      {"GET", "/echo", std::nullopt, "2"},  {"HEAD", "/echo", std::nullopt, std::nullopt},
      {"GET", "/echo", std::nullopt, std::nullopt}, {"POST", "/echo", "posted", std::nullopt},
      {"GET", "/echo", std::nullopt, std::nullopt}, {"DELETE", "/echo", std::nullopt, std::nullopt},
      {"GET", "/private", std::nullopt, std::nullopt}, {"GET", "/echo", std::nullopt, std::nullopt},
      {"PUT", "/echo", "put", std::nullopt},   {"GET", "/echo", std::nullopt, std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::to_string(i) + " " + c.method + " " + c.path);
    auto recorder = std::make_shared<Recorder>();
    // Only the /private case is challenged; the other cases never call this answer.
    recorder->onChallenge = [](auto&, ChallengeCompletion completion) {
      completion(UrlSessionAuthChallengeDisposition::UseCredential, UrlCredential::withUser("ann", "pw"));
    };
    auto session = makeSession(recorder);
    UrlRequest request(url(server->url(c.path)));
    request.setHttpMethod(c.method);
    if (c.body) request.setHttpBody(bytesFromString(*c.body));
    if (c.header) request.setValueForHttpHeaderField(*c.header, "X-Once");
    // The request count before sending; the ASSERT_GT below proves a new request arrived.
    auto before = server->requests().size();
    session->dataTaskWithRequest(request)->resume();
    ASSERT_TRUE(recorder->waitForCompletion());
    EXPECT_FALSE(recorder->error);
    EXPECT_EQ(recorder->status(), 200);
    // Fails the case at once when no request reached the server.
    ASSERT_GT(server->requests().size(), before);
    auto seen = server->requests().back();
    EXPECT_EQ(seen.method, c.method);
    EXPECT_EQ(seen.body, c.body.value_or(""));
    EXPECT_EQ(seen.hasHeader("X-Once"), c.header.has_value());
    if (c.header) {
      EXPECT_EQ(seen.header("X-Once"), *c.header);
    }
    // Authorization goes out only for /private; the GET /echo after it must not carry the
    // credentials.
    EXPECT_EQ(seen.hasHeader("Authorization"), c.path == "/private");
    // A HEAD answer has no body; every other answer echoes the method first.
    std::string expectedStart = c.method == "HEAD" ? "" : c.method + "\n";
    // Compares a prefix only: for HEAD the prefix is empty and the check below asks for an empty
    // body instead.
    EXPECT_EQ(recorder->body().substr(0, expectedStart.size()), expectedStart);
    if (c.method == "HEAD") {
      EXPECT_EQ(recorder->body(), "");
    }
  }
}

// Transfers one after another reuse one transfer slot: each must reach its own URL's host and port,
// be challenged for that origin, and be refused for its own scheme, whatever URL came before (the
// same one, another server's, a redirect's target).
TEST_P(UrlSessionTest, ConsecutiveTransfersEachUseTheOriginOfTheirOwnUrl) {
  auto a = LoopbackServer::http();
  auto b = LoopbackServer::http();
  for (auto* server : {a.get(), b.get()})
    server->on("GET", "/private", respond::basicAuth("ann", "pw", "notes", respond::echo()));
  // /moved on a redirects with an absolute URL to b's /private.
  a->on("GET", "/moved", respond::redirect(302, b->url("/private")));
  struct Case {
    std::string url;
    LoopbackServer* server;  // where the request ends; null when it is refused
  };
  // a and b alternate, a redirect ends on b, and an ftp URL in between must be refused without
  // reaching either server.
  const std::vector<Case> cases = {
      {a->url("/private"), a.get()}, {a->url("/private"), a.get()}, {b->url("/private"), b.get()},
      {a->url("/private"), a.get()}, {a->url("/moved"), b.get()},   {a->url("/private"), a.get()},
      {"ftp://127.0.0.1/private", nullptr}, {a->url("/private"), a.get()},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::to_string(i) + " " + c.url);
    auto recorder = std::make_shared<Recorder>();
    recorder->onChallenge = [](auto&, ChallengeCompletion completion) {
      completion(UrlSessionAuthChallengeDisposition::UseCredential, UrlCredential::withUser("ann", "pw"));
    };
    auto session = makeSession(recorder);
    // Per-server counts before the case, compared after it.
    const std::size_t beforeA = a->requests().size(), beforeB = b->requests().size();
    session->dataTaskWithRequest(UrlRequest(url(c.url)))->resume();
    ASSERT_TRUE(recorder->waitForCompletion());
    // A null server means the ftp case: unsupported URL, and neither server's count changed.
    if (!c.server) {
      ASSERT_TRUE(recorder->error);
      EXPECT_EQ(recorder->error->code(), url_error::kUnsupportedURL);
      EXPECT_EQ(a->requests().size(), beforeA);
      EXPECT_EQ(b->requests().size(), beforeB);
      continue;
    }
    EXPECT_FALSE(recorder->error);
    EXPECT_EQ(recorder->status(), 200);
    // One challenge per case, for the host and port of the server where the request ended.
    ASSERT_EQ(recorder->challenges.size(), 1u);
    EXPECT_EQ(recorder->challenges[0].protectionSpace().host(), "127.0.0.1");
    EXPECT_EQ(recorder->challenges[0].protectionSpace().port(), c.server->port());
    // Only the expected server saw the answered request (a redirect's first hop goes to a).
    const LoopbackServer* other = c.server == a.get() ? b.get() : a.get();
    auto lastSeen = c.server->requests().back();
    EXPECT_EQ(lastSeen.path, "/private");
    EXPECT_TRUE(lastSeen.hasHeader("Authorization"));
    bool redirected = c.url.ends_with("/moved");
    // The other server gets no new request, or one for the redirect: for /moved, c.server is b and
    // other is a, so a's count must be beforeA + 1.
    EXPECT_EQ(other->requests().size(), (other == a.get() ? beforeA : beforeB) + (redirected ? 1 : 0));
  }
}

// A pooled handle keeps the options of its last transfer: each session's own time limit for a
// whole transfer must apply to the next one on it, shorter or longer than the last.
TEST_P(UrlSessionTest, ConsecutiveSessionsEachApplyTheirOwnResourceTimeout) {
  auto server = LoopbackServer::http();
  server->on("GET", "/slow", respond::after(700, respond::with(200, "late")));
  // Short and long limits in turn: long after short, short after long, short after short, and long
  // again last.
  const std::vector<std::pair<double, bool>> cases = {{0.2, true}, {30, false}, {0.2, true}, {0.2, true}, {30, false}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto [limit, timesOut] = cases[i];
    SCOPED_TRACE(std::to_string(i) + " limit " + std::to_string(limit));
    auto configuration = UrlSessionConfiguration::ephemeralSessionConfiguration();
    // A per-resource limit on the configuration, a new one for each session.
    configuration.setTimeoutIntervalForResource(limit);
    auto recorder = std::make_shared<Recorder>();
    auto session = makeSession(recorder, configuration);
    session->dataTaskWithRequest(UrlRequest(url(server->url("/slow"))))->resume();
    ASSERT_TRUE(recorder->waitForCompletion());
    // 0.2 s expires before the held-back answer; 30 s lets "late" arrive.
    if (timesOut) {
      ASSERT_TRUE(recorder->error);
      EXPECT_EQ(recorder->error->code(), url_error::kTimedOut);
    } else {
      EXPECT_FALSE(recorder->error);
      EXPECT_EQ(recorder->body(), "late");
    }
  }
}

TEST_P(UrlSessionTest, UnansweredChallengeDeliversThe401AndCancelEndsTheTask) {
  auto server = LoopbackServer::http();
  server->on("GET", "/private", respond::basicAuth("ann", "pw", "notes", respond::with(200, "secret")));
  {
    auto recorder = std::make_shared<Recorder>();
    // With no onChallenge set, the 401 is delivered as a normal response: no error, and its own
    // body as data.
    auto session = makeSession(recorder);
    session->dataTaskWithRequest(UrlRequest(url(server->url("/private"))))->resume();
    ASSERT_TRUE(recorder->waitForCompletion());
    EXPECT_FALSE(recorder->error);
    EXPECT_EQ(recorder->status(), 401);
    EXPECT_EQ(recorder->body(), "authentication required");
  }
  {
    auto recorder = std::make_shared<Recorder>();
    recorder->onChallenge = [](auto&, ChallengeCompletion completion) {
      // Cancelling the challenge ends the task with a cancel error instead of the 401.
      completion(UrlSessionAuthChallengeDisposition::CancelAuthenticationChallenge, std::nullopt);
    };
    auto session = makeSession(recorder);
    session->dataTaskWithRequest(UrlRequest(url(server->url("/private"))))->resume();
    ASSERT_TRUE(recorder->waitForCompletion());
    ASSERT_TRUE(recorder->error);
    EXPECT_EQ(recorder->error->code(), url_error::kCancelled);
  }
}

TEST_P(UrlSessionTest, CookiesFromResponsesGoToLaterRequestsOfTheirDomainOnly) {
  auto server = LoopbackServer::http();
  // The /set cookie has no Domain attribute and goes to the request host; the /foreign cookie
  // names another domain and must be rejected.
  server->on("GET", "/set", respond::with(200, "ok", {{"Set-Cookie", "sid=abc; Path=/"}}));
  server->on("GET", "/foreign", respond::with(200, "ok", {{"Set-Cookie", "evil=1; Domain=example.com"}}));
  server->on("GET", "/echo", respond::echo());
  auto recorder = std::make_shared<Recorder>();
  auto session = makeSession(recorder);
  for (std::string path : {"/set", "/foreign", "/echo"}) {
    // Zeroed on each pass, so each wait is for this request's completion.
    recorder->completions = 0;
    session->dataTaskWithRequest(UrlRequest(url(server->url(path))))->resume();
    ASSERT_TRUE(recorder->waitForCompletion());
  }
  // The last request carries only "sid=abc".
  EXPECT_EQ(server->requests().back().header("Cookie"), "sid=abc");
  // Read through the session's configuration; the rejected cookie is not stored.
  auto stored = session->configuration().httpCookieStorage()->cookies();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].domain(), "127.0.0.1");
}

// A storage that answers from another thread, twice: the first answer counts, the second one
// neither starts the transfer again nor reaches a later one.
class TwiceAnsweringStorage : public HttpCookieStorage {
 public:
  // Each ask numbers its cookie value: the first ask gets "n1", the next "n2", and so on.
  void getCookiesForTask(const std::shared_ptr<UrlSessionTask>&,
                         std::function<void(std::optional<std::vector<HttpCookie>>)> completion) override {
    std::string value = "n" + std::to_string(++asks_);
    // The thread is detached, so both answers come from another thread after this call returns; it
    // owns its copy of the completion and of the value.
    std::thread([completion = std::move(completion), value] {
      completion(std::vector<HttpCookie>{HttpCookie("first", value, "127.0.0.1")});
      completion(std::vector<HttpCookie>{HttpCookie("second", value, "127.0.0.1")});
    }).detach();
  }

 private:
  // Counts asks; atomic so an increment from any calling thread is not lost.
  std::atomic<int> asks_{0};
};

TEST_P(UrlSessionTest, ACookieStorageAnsweringLateAndTwiceStartsEachTransferOnce) {
  auto server = LoopbackServer::http();
  server->on("GET", "/echo", respond::echo());
  auto recorder = std::make_shared<Recorder>();
  auto configuration = UrlSessionConfiguration::ephemeralSessionConfiguration();
  configuration.setHttpCookieStorage(std::make_shared<TwiceAnsweringStorage>());
  auto session = makeSession(recorder, configuration);
  // Three requests one after another through the same storage.
  for (int i = 0; i < 3; ++i) {
    recorder->completions = 0;
    session->dataTaskWithRequest(UrlRequest(url(server->url("/echo"))))->resume();
    ASSERT_TRUE(recorder->waitForCompletion());
    EXPECT_FALSE(recorder->error);
  }
  // No extra completion from a second answer within 50 ms.
  EXPECT_FALSE(runMainLoopUntil([&] { return recorder->completions > 1; }, 0.05));
  auto requests = server->requests();
  // Three requests: no answer started a transfer a second time.
  ASSERT_EQ(requests.size(), 3u);
  // Request i carries "first=n(i+1)": the first answer of its own ask, never the "second" cookie
  // or an earlier ask's value.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(requests[i].header("Cookie"), "first=n" + std::to_string(i + 1));
}

TEST_P(UrlSessionTest, UploadTasksSendDataFilesAndStreams) {
  auto server = LoopbackServer::http();
  server->on("POST", "/up", respond::echo());
  // The process id keeps files of test runs at the same time apart.
  auto path = std::filesystem::temp_directory_path() / ("vell-upload-" + std::to_string(::getpid()));
  {
    // Closing the stream at the end of the block flushes the 100000 bytes before the upload reads
    // the file.
    std::ofstream out(path, std::ios::binary);
    out << std::string(100000, 'f');
  }
  auto recorder = std::make_shared<Recorder>();
  // Supplies the body of the streamed upload when the session asks for one.
  recorder->onNeedStream = [] { return std::make_shared<DataInputStream>(bytesFromString("streamed body")); };
  auto session = makeSession(recorder);
  UrlRequest request(url(server->url("/up")));
  request.setHttpMethod("POST");
  request.setValueForHttpHeaderField("application/octet-stream", "Content-Type");

  session->uploadTaskWithRequest(request, bytesFromString("from data"))->resume();
  // Completions accumulate: 1, then 2, then 3 after each upload.
  ASSERT_TRUE(runMainLoopUntil([&] { return recorder->completions == 1; }));
  session->uploadTaskWithRequest(request, path)->resume();
  ASSERT_TRUE(runMainLoopUntil([&] { return recorder->completions == 2; }));

  session->uploadTaskWithStreamedRequest(request)->resume();
  ASSERT_TRUE(runMainLoopUntil([&] { return recorder->completions == 3; }));
  // Removed only after all three uploads completed.
  std::filesystem::remove(path);
  EXPECT_FALSE(recorder->error) << recorder->error->description();

  auto requests = server->requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].body, "from data");
  EXPECT_EQ(requests[1].body, std::string(100000, 'f'));
  EXPECT_EQ(requests[2].body, "streamed body");
  // 13 is the length of "streamed body", the last upload's total sent.
  EXPECT_EQ(recorder->sent.back().total, 13);
}

TEST_P(UrlSessionTest, DownloadTaskWritesAFileAndResumesFromResumeData) {
  // 3 << 20 is 3145728 bytes, so half is 1572864.
  constexpr std::size_t kLength = 3 << 20;
  auto server = LoopbackServer::http();
  // A body that stops halfway, then one that honours the range.
  server->on("GET", "/file", [](const httplib::Request& request, httplib::Response& response) {
    std::string body(kLength, '\0');
    // Each byte follows testserver::patternByte of its offset, so a byte written at a wrong place
    // shows at that offset.
    for (std::size_t i = 0; i < kLength; ++i) body[i] = static_cast<char>(testserver::patternByte(i));
    response.set_header("ETag", "\"v1\"");
    response.set_header("Accept-Ranges", "bytes");
    if (request.has_header("Range")) {
      // A request with Range gets the whole body, and the server library sends only the asked
      // range.
      response.set_content(body, "application/octet-stream");  // the server cuts the range
    } else {
      response.status = 200;
      auto shared = std::make_shared<std::string>(std::move(body));
      response.set_content_provider(kLength, "application/octet-stream",
                                    [shared](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      // The provider writes the whole first half on its first call
                                      // at offset 0, then refuses at offset 1572864, cutting the
                                      // transfer halfway.
                                      if (offset >= kLength / 2) return false;
                                      sink.write(shared->data() + offset, kLength / 2 - offset);
                                      return true;
                                    });
    }
  });
  auto recorder = std::make_shared<Recorder>();
  auto session = makeSession(recorder);
  session->downloadTaskWithRequest(UrlRequest(url(server->url("/file"))))->resume();
  ASSERT_TRUE(recorder->waitForCompletion());
  ASSERT_TRUE(recorder->error);
  // The cut answer ends as a lost connection, and its error carries resume data.
  EXPECT_EQ(recorder->error->code(), url_error::kNetworkConnectionLost);
  // The resume data is taken from the error's userInfo under the download task's key.
  auto resumeDataValue = infoValue<Bytes>(recorder->error->userInfo(), kURLSessionDownloadTaskResumeDataKey);
  ASSERT_TRUE(resumeDataValue);
  Bytes resumeData = *resumeDataValue;

  // Zeroed and cleared so the wait and the error check below concern the resumed task.
  recorder->completions = 0;
  recorder->error.reset();
  auto resumed = session->downloadTaskWithResumeData(resumeData);
  ASSERT_TRUE(resumed);
  resumed->resume();
  ASSERT_TRUE(recorder->waitForCompletion());
  EXPECT_FALSE(recorder->error);
  ASSERT_TRUE(recorder->resumedAt);
  // The resumed download starts at offset 1572864 of an expected 3145728 bytes.
  EXPECT_EQ(recorder->resumedAt->first, static_cast<std::int64_t>(kLength / 2));
  EXPECT_EQ(recorder->resumedAt->second, static_cast<std::int64_t>(kLength));
  ASSERT_EQ(recorder->downloaded.size(), kLength);
  // ASSERT stops at the first wrong byte instead of reporting millions.
  for (std::size_t i = 0; i < kLength; ++i)
    ASSERT_EQ(recorder->downloaded[i], testserver::patternByte(i)) << "at " << i;
  // The resumed request asks for the rest, "bytes=1572864-", and names the ETag in If-Range.
  EXPECT_EQ(server->requests().back().header("Range"), "bytes=" + std::to_string(kLength / 2) + "-");
  EXPECT_EQ(server->requests().back().header("If-Range"), "\"v1\"");
}

TEST_P(UrlSessionTest, AnOptionLibcurlRefusesFailsTheTaskInsteadOfSendingAnotherRequest) {
  auto server = LoopbackServer::http();
  server->on("GET", "/a", respond::with(200, "first"));
  auto recorder = std::make_shared<Recorder>();
  auto session = makeSession(recorder);
  // A handle that served this URL is pooled; libcurl refuses the next, too long, URL on it.
  session->dataTaskWithRequest(UrlRequest(url(server->url("/a"))))->resume();
  ASSERT_TRUE(recorder->waitForCompletion());
  recorder->completions = 0;
  recorder->data.clear();
  // A query of 8,000,001 'q' characters.
  session->dataTaskWithRequest(UrlRequest(url(server->url("/a?" + std::string(8'000'001, 'q')))))->resume();
  ASSERT_TRUE(recorder->waitForCompletion());
  ASSERT_TRUE(recorder->error);
  // A refused option gives the unknown error, with the libcurl error as the underlying one.
  EXPECT_EQ(recorder->error->code(), url_error::kUnknown);
  // infoValue returns a pointer to the value under the key, or null when absent.
  const Error* underlying = infoValue<Error>(recorder->error->userInfo(), kUnderlyingErrorKey);
  ASSERT_TRUE(underlying);
  EXPECT_EQ(underlying->domain(), "libcurl");
  const std::string* reason = infoValue<std::string>(underlying->userInfo(), kLocalizedDescriptionKey);
  ASSERT_TRUE(reason);
  // The libcurl error's description names the refused option.
  EXPECT_NE(reason->find("CURLOPT_URL"), std::string::npos) << *reason;
  EXPECT_TRUE(recorder->data.empty());
  // The server saw only the first request: nothing was sent for the refused one.
  EXPECT_EQ(server->requests().size(), 1u);
}

TEST_P(UrlSessionTest, ResumeDataNamingAFileOutsideTheDownloadFolderIsRefused) {
  auto recorder = std::make_shared<Recorder>();
  auto session = makeSession(recorder);
  // A file path stepping out with "..", a file: URL with a plain file name, text that is not JSON,
  // and data without file and offset: each must give no task.
  for (std::string text : {R"({"url":"http://127.0.0.1/x","file":"../../etc/passwd","offset":0})",
                           R"({"url":"file:///etc/passwd","file":"download-E621E1F8-C36C-495A-93FC-0C247A3E6E5F.tmp","offset":0})",
                           "not json", R"({"url":"http://127.0.0.1/x"})"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(session->downloadTaskWithResumeData(bytesFromString(text)));
  }
}

TEST_P(UrlSessionTest, FinishTasksAndInvalidateWaitsForRunningTasks) {
  auto server = LoopbackServer::http();
  server->on("GET", "/slow", respond::after(200, respond::with(200, "done")));
  auto recorder = std::make_shared<Recorder>();
  // Watches the delegate's lifetime without keeping it alive.
  std::weak_ptr<Recorder> weakDelegate = recorder;
  auto session = makeSession(recorder);
  session->dataTaskWithRequest(UrlRequest(url(server->url("/slow"))))->resume();
  // Called while the one task is still waiting for its answer.
  session->finishTasksAndInvalidate();
  // Once invalidation began, no new task is made.
  EXPECT_FALSE(session->dataTaskWithRequest(UrlRequest(url(server->url("/slow")))));
  ASSERT_TRUE(runMainLoopUntil([&] { return recorder->invalidated; }));
  // The invalidation event comes after the running task's completion.
  EXPECT_EQ(recorder->events.back(), "invalid");
  EXPECT_EQ(recorder->completions, 1);
  // The session dropped its delegate after invalidating.
  EXPECT_FALSE(session->delegate());
  recorder.reset();
  EXPECT_TRUE(weakDelegate.expired());  // the session let go of its delegate
}

// A task made before the invalidation and started after it still holds the invalidation back.
TEST_P(UrlSessionTest, ATaskStartedAfterInvalidationBeganCompletesBeforeTheInvalidation) {
  auto server = LoopbackServer::http();
  server->on("GET", "/slow", respond::after(200, respond::with(200, "done")));
  auto recorder = std::make_shared<Recorder>();
  auto session = makeSession(recorder);
  auto first = session->dataTaskWithRequest(UrlRequest(url(server->url("/slow"))));
  // Made before the invalidation but resumed only after it began.
  auto late = session->dataTaskWithRequest(UrlRequest(url(server->url("/slow"))));
  first->resume();
  session->finishTasksAndInvalidate();
  EXPECT_TRUE(session->isInvalidating());
  late->resume();
  ASSERT_TRUE(runMainLoopUntil([&] { return recorder->invalidated; }));
  // Both tasks completed before the invalidation event.
  EXPECT_EQ(recorder->completions, 2);
  EXPECT_EQ(recorder->events.back(), "invalid");
  EXPECT_EQ(late->state(), UrlSessionTaskState::Completed);
}

// The task's accessors may be read from any thread while the transfer runs; a reader that sees
// the task completed sees its error, response and counts too.
TEST_P(UrlSessionTest, TaskAccessorsReadFromAnotherThreadSeeACompletedTaskWhole) {
  auto server = LoopbackServer::http();
  server->on("GET", "/hello", respond::with(200, "hello world"));
  auto recorder = std::make_shared<Recorder>();
  auto session = makeSession(recorder);
  UrlRequest request(url(server->url("/hello")));
  // Asks for no content coding so the expected count below is the announced 11.
  request.setValueForHttpHeaderField("identity", "Accept-Encoding");
  auto task = session->dataTaskWithRequest(request);
  std::atomic<bool> sawCompleted{false}, whole{false};
  // Reads the accessors in a tight loop from another thread while the transfer runs, giving up
  // after 10 s.
  std::thread reader([&] {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      auto response = task->response();
      (void)task->currentRequest();
      // Keeps reading while not completed, so reads overlap the transfer's writes.
      if (task->state() != UrlSessionTaskState::Completed) continue;
      // Read again after seeing Completed: the value read before may come from before completion.
      response = task->response();
      // Error, response, status and both byte counts must all be final once the state says
      // Completed.
      whole = !task->error() && response && statusCodeOf(response) == 200 && task->countOfBytesReceived() == 11 &&
              task->countOfBytesExpectedToReceive() == 11;
      sawCompleted = true;
      return;
    }
  });
  task->resume();
  ASSERT_TRUE(recorder->waitForCompletion());
  // Joined before the checks, so both flags hold the reader's final values.
  reader.join();
  EXPECT_TRUE(sawCompleted);
  EXPECT_TRUE(whole);
}

TEST_P(UrlSessionTest, GetTasksListsUnfinishedTasks) {
  auto server = LoopbackServer::http();
  server->on("GET", "/slow", respond::after(300, respond::with(200, "done")));
  auto recorder = std::make_shared<Recorder>();
  auto session = makeSession(recorder);
  auto data = session->dataTaskWithRequest(UrlRequest(url(server->url("/slow"))));
  // Never resumed, yet listed among the unfinished tasks.
  auto download = session->downloadTaskWithRequest(UrlRequest(url(server->url("/slow"))));
  data->resume();
  bool answered = false;
  // getTasks answers asynchronously; the flag is polled by running the main loop.
  session->getTasks([&](auto dataTasks, auto uploads, auto downloads) {
    EXPECT_EQ(dataTasks.size(), 1u);
    EXPECT_TRUE(uploads.empty());
    EXPECT_EQ(downloads.size(), 1u);
    answered = true;
  });
  ASSERT_TRUE(runMainLoopUntil([&] { return answered; }));
  // Cancelling the suspended download completes it; with the data task's own end that makes two
  // completions.
  download->cancel();
  ASSERT_TRUE(runMainLoopUntil([&] { return recorder->completions == 2; }));
  // Completed tasks are not listed, also while their callers still hold them; a new one is.
  auto next = session->dataTaskWithRequest(UrlRequest(url(server->url("/slow"))));
  answered = false;
  session->getTasks([&](auto dataTasks, auto uploads, auto downloads) {
    ASSERT_EQ(dataTasks.size(), 1u);
    // The listed task is the same object as the one held here.
    EXPECT_EQ(dataTasks[0], next);
    EXPECT_TRUE(uploads.empty());
    EXPECT_TRUE(downloads.empty());
    answered = true;
  });
  ASSERT_TRUE(runMainLoopUntil([&] { return answered; }));
}

// Runs blocks on one thread's run loop.
class RunLoopExecutor : public Executor {
 public:
  explicit RunLoopExecutor(std::shared_ptr<RunLoop> loop) : loop_(std::move(loop)) {}
  // Each block is posted to the loop with perform() and runs when that loop runs.
  void async(std::function<void()> block) override { loop_->perform(std::move(block)); }

 private:
  std::shared_ptr<RunLoop> loop_;
};

// One request after another, each started while the network thread may be asleep, and each awaited
// by a delegate thread whose run loop sleeps with no deadline and no timer: only the wake-ups of the
// network thread and of the sleeping loop move the requests on.
TEST_P(UrlSessionTest, RequestsCompleteWhileTheDelegateLoopSleepsWithoutTimeout) {
  auto server = LoopbackServer::http();
  server->on("GET", "/small", respond::with(200, "{\"ok\":true}", {}, "application/json"));
  constexpr int kRequests = 20;
  std::shared_ptr<RunLoop> loop;
  // ready publishes `loop` to the main thread; stopped records a forced stop; finished ends the
  // main thread's wait.
  std::atomic<bool> ready{false}, finished{false}, stopped{false};
  std::atomic<int> completed{0};
  std::optional<Error> error;
  std::thread caller([&] {
    loop = RunLoop::current();
    // A source that does nothing, added to the default mode before the loop first runs.
    auto keepAlive = RunLoopSource::make([] {});
    loop->addSource(keepAlive, kRunLoopDefaultMode);
    ready = true;
    auto recorder = std::make_shared<Recorder>();
    // Delegate calls go to the caller thread's loop through RunLoopExecutor, not to the main loop.
    auto session = UrlSession::make(UrlSessionConfiguration::ephemeralSessionConfiguration(), recorder,
                                    std::make_shared<RunLoopExecutor>(loop));
    // Runs the loop with no deadline, returning after each handled source to recheck the
    // condition; a Stopped result ends the wait for good.
    auto waitFor = [&](const std::function<bool()>& condition) {
      while (!condition() && !stopped) {
        if (loop->runInMode(kRunLoopDefaultMode, kWaitForever, true) == RunLoopResult::Stopped) stopped = true;
      }
    };
    // Stops at the first error or forced stop instead of going on.
    for (int i = 0; i < kRequests && !stopped && !error; ++i) {
      // Every second request waits 2 ms before starting, so it starts while the network thread may
      // be asleep.
      if (i % 2 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));  // lets the network thread sleep
      session->dataTaskWithRequest(UrlRequest(url(server->url("/small"))))->resume();
      // Completions accumulate, so request i is done when the count passes i.
      waitFor([&] { return recorder->completions > i; });
      error = recorder->error;
      completed = recorder->completions;
    }
    session->finishTasksAndInvalidate();
    // Returns at once when the run was stopped, so finished is still set.
    waitFor([&] { return recorder->invalidated; });
    finished = true;
  });
  while (!ready) std::this_thread::yield();
  // Only a lost wake-up keeps the caller from finishing: its run is then stopped, failing the test
  // instead of hanging it.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!finished && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // stop() is repeated until the caller finishes, since a stop issued between two runs of the loop
  // may not end the next one.
  while (!finished) {
    loop->stop();
    std::this_thread::yield();
  }
  caller.join();
  // No forced stop was needed: every wake-up arrived.
  EXPECT_FALSE(stopped.load());
  // The description is built only when the expectation fails.
  EXPECT_FALSE(error) << error->description();
  EXPECT_EQ(completed.load(), kRequests);
  // The server saw each of the 20 requests once.
  EXPECT_EQ(server->requestCount(), static_cast<std::size_t>(kRequests));
}

}  // namespace
// Forced offline, no request leaves the machine: hosts other than this one fail at once with the
// not-connected error, also when a loopback server redirects there, while loopback still answers.
TEST_P(UrlSessionTest, ForcedOfflineRefusesEveryHostButThisMachine) {
  auto server = LoopbackServer::http();
  server->on("GET", "/here", respond::with(200, "here"));
  // A redirect from the loopback server to a numeric address that is not this machine.
  server->on("GET", "/away", respond::redirect(302, "http://203.0.113.7:9/away"));
  ::setenv("VELL_FORCE_OFFLINE", "1", 1);
  struct Case {
    std::string url;
    std::optional<std::int64_t> error;  // nothing: the loopback server answers
  };
  const Case cases[] = {
      {"http://203.0.113.7:9/direct", url_error::kNotConnectedToInternet},
      {"https://notes.example.invalid/sync", url_error::kNotConnectedToInternet},
      {server->url("/away"), url_error::kNotConnectedToInternet},
      {server->url("/here"), std::nullopt},
      {server->url("/here", "localhost"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto recorder = std::make_shared<Recorder>();
    auto session = makeSession(recorder);
    UrlRequest request(url(c.url));
    // A 5 s limit, against the 2 s bound below: failing only by timing out would take too long.
    request.setTimeoutInterval(5);
    const auto started = std::chrono::steady_clock::now();
    session->dataTaskWithRequest(request)->resume();
    ASSERT_TRUE(recorder->waitForCompletion());
    if (c.error) {
      ASSERT_TRUE(recorder->error);
      // is() checks domain and code together.
      EXPECT_TRUE(recorder->error->is(kURLErrorDomain, *c.error)) << recorder->error->description();
      // The refusal comes well within the request's 5 s limit.
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    } else {
      EXPECT_FALSE(recorder->error);
      EXPECT_EQ(recorder->body(), "here");
    }
    // Cancels anything left and invalidates before the next case's session.
    session->invalidateAndCancel();
  }
  ::unsetenv("VELL_FORCE_OFFLINE");
}

// A proxy named in the environment is used as the device's proxy setting would be, but forced
// offline nothing goes through it: a loopback request goes straight to this machine's server.
TEST_P(UrlSessionTest, ForcedOfflineUsesNoProxyFromTheEnvironment) {
  auto server = LoopbackServer::http();
  server->on("GET", "/here", respond::with(200, "here"));
  const std::string proxyAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\nvia-proxy";
  // Online first: the proxy must be used; then forced offline: it must not be.
  for (const bool offline : {false, true}) {
    SCOPED_TRACE(offline ? "forced offline" : "online");
    // One connection, answered with "via-proxy", so a proxied request gets a body the loopback
    // server never sends.
    RawResponseServer proxy(proxyAnswer);
    const std::string proxyUrl = proxy.url("");
    using platform::test_support::ScopedEnvironment;
    ScopedEnvironment http("http_proxy", proxyUrl), https("https_proxy", proxyUrl), all("ALL_PROXY", proxyUrl);
    // no_proxy and NO_PROXY get no value, so no exclusion list spares the loopback server from the
    // proxy.
    ScopedEnvironment noProxy("no_proxy", std::nullopt), noProxyUpper("NO_PROXY", std::nullopt);
    // Set to "1" only in the offline pass.
    ScopedEnvironment forced("VELL_FORCE_OFFLINE", offline ? std::optional<std::string>("1") : std::nullopt);
    auto recorder = std::make_shared<Recorder>();
    auto session = makeSession(recorder);
    UrlRequest request(url(server->url("/here")));
    request.setTimeoutInterval(5);
    session->dataTaskWithRequest(request)->resume();
    ASSERT_TRUE(recorder->waitForCompletion());
    EXPECT_FALSE(recorder->error);
    // What the proxy received: nothing when offline, one request head online.
    const auto proxied = proxy.requests();
    if (offline) {
      EXPECT_EQ(recorder->body(), "here");
      EXPECT_TRUE(proxied.empty()) << proxied.front();
      // Lets the stand-in proxy's thread end at once: it waits for one connection.
      const int release = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(proxyUrl.substr(proxyUrl.rfind(':') + 1))));
      EXPECT_EQ(::connect(release, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      ::close(release);
    } else {
      EXPECT_EQ(recorder->body(), "via-proxy");
      ASSERT_EQ(proxied.size(), 1u);
      // A request sent to a proxy names the full target URL in its request line, so the server's
      // URL appears in the head.
      EXPECT_NE(proxied.front().find(server->url("/here")), std::string::npos) << proxied.front();
    }
    session->invalidateAndCancel();
  }
}

}  // namespace platform
