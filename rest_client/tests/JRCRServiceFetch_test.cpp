// Queries executed against an HTTPS loopback server: what is sent, what comes back, the failure
// table, notifications, retries and cancelling at every stage.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "fetcher/NFKSessionUploadFetcher.h"
#include "fetcher/tests/FetcherTestSupport.h"
#include "platform/base/json_reader.h"
#include "platform/net/url_error.h"
#include "rest_client/JRCRErrorObject.h"
#include "rest_client/tests/JRCRTestClasses.h"
#include "rest_client/tests/JRCRTestQueries.h"
#include "rest_client/tests/JRCRTestSupport.h"
#include "tools/testserver/gate.h"

namespace {

using testserver::Gate;

// One GET is checked end to end: the parsed object, how many times each closure runs, the callback
// thread, the exact request target and headers, and the four ticket notifications.
TEST_F(ServiceTest, GetSendsTheExactURLAndHeadersAndBuildsTheExpectedClassOnTheMainThread) {
  TicketNotificationCounter counter;
  // The key is added last, as key=k1, after the query's maxResults and the pretty-print switch, as
  // the expected target below shows.
  service_->setAPIKey("k1");
  // Naming the pretty-print parameter makes the service send it as false whenever the query sets
  // no value of its own.
  service_->setPrettyPrintQueryParameterNames(std::vector<std::string>{"prettyPrint"});
  server_->on("GET", "/api/v1/items/7", testserver::respond::json(200, R"({"title":"seven","count":7})"));
  auto query = TestItemQuery::queryWithItemId("7", &TestObject::staticClass());
  query->setMaxResults(5);
  auto outcome = run(query);

  // Streaming the description is evaluated only when the assertion fails, so it runs only when an
  // error is present.
  ASSERT_FALSE(outcome->error) << outcome->error->description();
  auto object = std::dynamic_pointer_cast<TestObject>(outcome->object);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->title().value(), "seven");
  // Both closure counters must be exactly one: a single answer runs neither closure twice.
  EXPECT_EQ(outcome->calls, 1);
  EXPECT_EQ(outcome->queryCalls, 1);
  EXPECT_TRUE(outcome->onMainThread);
  ASSERT_EQ(server_->requestCount(), 1u);
  const auto request = server_->requests()[0];
  // Parameter order in the target: the query's maxResults=5, then the service's prettyPrint=false,
  // then the key.
  EXPECT_EQ(request.target, "/api/v1/items/7?maxResults=5&prettyPrint=false&key=k1");
  EXPECT_EQ(request.header("Accept"), "application/json");
  EXPECT_NE(request.header("User-Agent").find(" zantor-api-vexa-client/3.0 "), std::string::npos);
  EXPECT_TRUE(request.header("User-Agent").ends_with(" (gzip)"));
  // The stopped notification can arrive after run returns, so it is awaited before the other
  // counts are read.
  ASSERT_TRUE(waitFor([&] { return counter.count(kJRCRServiceTicketStoppedNotification) == 1; }));
  EXPECT_EQ(counter.count(kJRCRServiceTicketStartedNotification), 1);
  EXPECT_EQ(counter.count(kJRCRServiceTicketParsingStartedNotification), 1);
  EXPECT_EQ(counter.count(kJRCRServiceTicketParsingStoppedNotification), 1);
}

// A query's own pretty-print value must not get a second one from the service, and a media
// download gets alt=media instead of any pretty-print parameter.
TEST_F(ServiceTest, QueryOwnPrettyPrintValueStaysAndMediaDownloadsGetNone) {
  service_->setPrettyPrintQueryParameterNames(std::vector<std::string>{"prettyPrint"});
  server_->on("GET", "/api/v1/items/*", testserver::respond::json(200, R"({"a":1})"));
  auto own = TestItemQuery::queryWithItemId("1", &TestObject::staticClass());
  // Here the query sets prettyPrint=true itself, so the target carries only that value and no
  // added false.
  own->setAdditionalURLQueryParameters(platform::json::Object{{"prettyPrint", "true"}});
  run(own);
  // With no expected class and a download type, the answer is not parsed: it comes back as a data
  // object holding the raw body.
  auto media = TestItemQuery::queryWithItemId("2", nullptr);
  media->setDownloadAsDataObjectType("media");
  auto outcome = run(media);
  ASSERT_EQ(server_->requestCount(), 2u);
  EXPECT_EQ(server_->requests()[0].target, "/api/v1/items/1?prettyPrint=true");
  EXPECT_EQ(server_->requests()[1].target, "/api/v1/items/2?alt=media");
  auto data = std::dynamic_pointer_cast<JRCRDataObject>(outcome->object);
  ASSERT_NE(data, nullptr);
  // The body bytes are handed over unchanged, even though they are valid JSON.
  EXPECT_EQ(std::string(data->data()->begin(), data->data()->end()), R"({"a":1})");
}

// A POST sends its body object re-serialized as JSON, with the JSON content type and charset.
TEST_F(ServiceTest, PostSendsTheBodyObjectAsCompactJSON) {
  server_->on("POST", "/api/v1/things", testserver::respond::json(200, R"({"title":"made"})"));
  auto query = JRCRQuery::make("things", std::string("POST"));
  // The source text has a space after the comma; the sent body has none, which shows the object is
  // serialized again compactly rather than passed through.
  query->setBodyObject(TestObject::objectWithJSON(jsonObject(R"({"title":"new", "count": 2})")));
  query->setExpectedObjectClass(&TestObject::staticClass());
  auto outcome = run(query);
  ASSERT_FALSE(outcome->error);
  const auto request = server_->requests().at(0);
  EXPECT_EQ(request.body, R"({"title":"new","count":2})");
  EXPECT_EQ(request.header("Content-Type"), "application/json; charset=utf-8");
}

// A finished query is marked invalid and loses its completion closure, yet executing the same
// object again still sends a second request and runs only the new closure.
TEST_F(ServiceTest, ExecutingAQueryAgainSendsItWithoutItsClosure) {
  server_->on("GET", "/api/v1/items/1", testserver::respond::json(200, R"({"a":1})"));
  auto query = TestItemQuery::queryWithItemId("1", &TestObject::staticClass());
  auto outcome = run(query);
  EXPECT_EQ(outcome->queryCalls, 1);
  EXPECT_TRUE(query->isQueryInvalid());
  EXPECT_FALSE(query->completionBlock());
  // A separate outcome counts the second run, so the first outcome's counters stay at their
  // earlier values.
  auto again = std::make_shared<ServiceOutcome>();
  service_->executeQuery(query, [again](const auto&, const auto&, const auto&) { ++again->calls; });
  ASSERT_TRUE(waitFor([&] { return again->calls == 1; }));
  EXPECT_EQ(server_->requestCount(), 2u);
  // The first run's query closure is not called again, because it was cleared after the first
  // answer.
  EXPECT_EQ(outcome->queryCalls, 1);
}

// The service authorizer signs the first request, while the skip flag on the second query keeps
// the header off even though the authorizer is still set.
TEST_F(ServiceTest, SkippingAuthorizationSendsNoAuthorizationEvenWithAServiceAuthorizer) {
  service_->setAuthorizer(std::make_shared<fetchertest::TestAuthorizer>());
  server_->on("GET", "/api/v1/items/*", testserver::respond::json(200, R"({"a":1})"));
  run(TestItemQuery::queryWithItemId("1", &TestObject::staticClass()));
  auto skipping = TestItemQuery::queryWithItemId("2", &TestObject::staticClass());
  skipping->setShouldSkipAuthorization(true);
  run(skipping);
  ASSERT_EQ(server_->requestCount(), 2u);
  // The bearer value is whatever the test authorizer hands out; only its presence on the first
  // request matters here.
  EXPECT_EQ(server_->requests()[0].header("Authorization"), "Bearer first-token");
  EXPECT_FALSE(server_->requests()[1].hasHeader("Authorization"));
}

// The server answers 503 once, then 200. The retry closure is asked once, on the main thread, with
// the error, and the retry it approves is what makes the second request.
TEST_F(ServiceTest, RetryClosureIsAskedOnTheCallbackQueueAndItsAnswerRetries) {
  // A small minimum interval keeps the wait before the retry short, so the test finishes quickly.
  service_->fetcherService()->setMinRetryInterval(0.01);
  server_->on("GET", "/api/v1/items/1",
              testserver::respond::sequence({testserver::respond::with(503, "busy"),
                                             testserver::respond::json(200, R"({"title":"late"})")}));
  auto asked = std::make_shared<int>(0);
  service_->setRetryBlock([asked](const auto&, bool suggested, const auto& error) {
    ++*asked;
    EXPECT_TRUE(platform::isMainThread());
    EXPECT_TRUE(error.has_value());
    // Returning the fetcher's suggestion: for the 503 it must be true, because the server then
    // sees two requests.
    return suggested;
  });
  auto outcome = run(TestItemQuery::queryWithItemId("1", &TestObject::staticClass()));
  ASSERT_FALSE(outcome->error) << outcome->error->description();
  EXPECT_EQ(*asked, 1);
  EXPECT_EQ(server_->requestCount(), 2u);
}

// The fetch holds a task while the request is out, the ticket one from the response until its
// callbacks ran: both on the fetchers' application, the substitute when one is set.
TEST_F(ServiceTest, AQueryRunsItsBackgroundTasksOnTheSubstituteApplicationWhenOneIsSet) {
  // Both passes compare against the shared application: with a substitute set, the shared one must
  // gain no ticket task.
  const auto shared = platform::Application::sharedApplication();
  for (bool withSubstitute : {true, false}) {
    SCOPED_TRACE(withSubstitute ? "with a substitute" : "without one");
    // The scope installs a substitute for the lifetime of the pass; without it the fetchers fall
    // back to the shared application.
    auto substitute = withSubstitute ? std::make_unique<fetchertest::SubstituteApplicationScope>() : nullptr;
    const auto application = JRCRServiceTicket::fetcherUIApplication();
    EXPECT_EQ(application, withSubstitute ? substitute->application() : shared);
    // Counts are taken before the query, and only the difference is checked, because other tasks
    // may already be open on the same application.
    const int fetchBefore = fetchertest::openTasksNamed(*application, "NFKSessionFetcher");
    const int queryBefore = fetchertest::openTasksNamed(*application, "TestItemQuery");
    const int sharedQueryBefore = fetchertest::openTasksNamed(*shared, "TestItemQuery");
    // Each pass answers on its own path, so the handler that runs reads the tasks of that pass's
    // application.
    const std::string itemId = withSubstitute ? "1" : "2";
    // A value of -1 means the handler has not run yet; it is replaced by the count taken while the
    // request is at the server.
    auto fetchTasksAtTheServer = std::make_shared<std::atomic<int>>(-1);
    server_->on("GET", "/api/v1/items/" + itemId,
                [application, fetchTasksAtTheServer](const httplib::Request&, httplib::Response& response) {
                  *fetchTasksAtTheServer = fetchertest::openTasksNamed(*application, "NFKSessionFetcher");
                  response.set_content(R"({"a":1})", "application/json");
                });
    // Both callback counts start at -1, and the wait below ends once the callback has overwritten
    // the first one.
    int queryTasksInTheCallback = -1;
    int sharedQueryTasksInTheCallback = -1;
    service_->executeQuery(TestItemQuery::queryWithItemId(itemId, &TestObject::staticClass()),
                           [&](const auto&, const auto&, const std::optional<platform::Error>& error) {
                             EXPECT_FALSE(error);
                             queryTasksInTheCallback = fetchertest::openTasksNamed(*application, "TestItemQuery");
                             sharedQueryTasksInTheCallback = fetchertest::openTasksNamed(*shared, "TestItemQuery");
                           });
    ASSERT_TRUE(waitFor([&] { return queryTasksInTheCallback >= 0; }));
    // Exactly one extra fetch task is open while the server handles the request.
    EXPECT_EQ(*fetchTasksAtTheServer, fetchBefore + 1);
    // Exactly one extra ticket task is open while the callback runs, so the ticket's task still
    // covers its callbacks.
    EXPECT_EQ(queryTasksInTheCallback, queryBefore + 1);
    if (withSubstitute) {
      EXPECT_EQ(sharedQueryTasksInTheCallback, sharedQueryBefore);
    }
    // After the callbacks, both tasks must end. The second argument lets the wait run longer than
    // it would by default.
    EXPECT_TRUE(waitFor([&] {
      return fetchertest::openTasksNamed(*application, "NFKSessionFetcher") == fetchBefore &&
             fetchertest::openTasksNamed(*application, "TestItemQuery") == queryBefore;
    }, 5));
  }
}

// A single-request upload goes to the simple upload path with uploadType=multipart, and the body
// carries the JSON metadata and the media as separate parts.
TEST_F(ServiceTest, SingleRequestUploadSendsJSONAndMediaAsMultipartRelated) {
  // The upload path is placed before the service path, which turns /api/v1/things into
  // /upload/api/v1/things.
  service_->setSimpleUploadPath("upload/");
  server_->on("POST", "/upload/api/v1/things", testserver::respond::json(200, R"({"title":"up"})"));
  auto query = JRCRQuery::make("things", std::string("POST"));
  query->setBodyObject(TestObject::objectWithJSON(jsonObject(R"({"title":"meta"})")));
  query->setExpectedObjectClass(&TestObject::staticClass());
  auto upload = JRCRUploadParameters::uploadParametersWithData(
      std::make_shared<const platform::Bytes>(platform::Bytes{'J', 'P', 'G'}), "image/jpeg");
  upload->setShouldUploadWithSingleRequest(true);
  query->setUploadParameters(upload);
  auto outcome = run(query);
  ASSERT_FALSE(outcome->error) << outcome->error->description();
  const auto request = server_->requests().at(0);
  EXPECT_EQ(request.target, "/upload/api/v1/things?uploadType=multipart");
  EXPECT_TRUE(request.header("Content-Type").starts_with("multipart/related; boundary=")) << request.header("Content-Type");
  EXPECT_NE(request.body.find(R"({"title":"meta"})"), std::string::npos);
  EXPECT_NE(request.body.find("Content-Type: image/jpeg\r\n\r\nJPG"), std::string::npos);
}

// A requested chunk size below the floor is raised to 50000 bytes; here 1000 becomes 50000.
TEST(JRCRServiceUploadTest, ResumableChunkSizeIsAtLeastFiftyThousandBytes) {
  auto service = JRCRService::make();
  service->setServiceUploadChunkSize(1000);
  auto upload = JRCRUploadParameters::uploadParametersWithData(
      std::make_shared<const platform::Bytes>(platform::Bytes(10, 1)), "image/png");
  platform::UrlRequest request(*platform::Url::parse("https://h.test/upload"));
  // The fetcher is only built, never started, so no server is needed.
  auto fetcher = service->uploadFetcherWithRequest(request, service->fetcherService(), *upload);
  EXPECT_EQ(fetcher->chunkSize(), 50000);
}

// A continued upload takes its parameters' file, else their data: a caller that read the file itself
// (through folders it trusts) hands over the bytes, never a path to open again.
TEST(JRCRServiceUploadTest, AContinuedUploadTakesTheFileElseTheData) {
  // The parameters are reused: first with data only, then with a file added, to show which source
  // wins.
  auto service = JRCRService::make();
  auto data = std::make_shared<const platform::Bytes>(platform::Bytes(10, 1));
  const auto location = platform::Url::parse("https://h.test/upload/session/1");
  platform::UrlRequest request(*platform::Url::parse("https://h.test/upload"));
  auto upload = JRCRUploadParameters::uploadParametersWithData(data, "image/png");
  upload->setUploadLocationURL(location);
  auto fromData = service->uploadFetcherWithRequest(request, service->fetcherService(), *upload);
  // The upload location is passed on, so the fetcher continues the existing upload session.
  EXPECT_EQ(fromData->uploadLocationURL(), location);
  EXPECT_EQ(fromData->uploadData(), data);
  EXPECT_FALSE(fromData->uploadFileURL());

  // The path need not exist, because the fetcher is built but not started.
  const auto file = platform::Url::fileUrl("/nonexistent/upload");
  upload->setFileURL(file);
  auto fromFile = service->uploadFetcherWithRequest(request, service->fetcherService(), *upload);
  EXPECT_EQ(fromFile->uploadFileURL(), file);
  // Once a file is set, the data is dropped, so the fetcher has exactly one source.
  EXPECT_EQ(fromFile->uploadData(), nullptr);
}

// ---- cancelling

TEST_F(ServiceTest, CancelBeforeTheAnswerCallsNothingAndStillPairsTheNotifications) {
  TicketNotificationCounter counter;
  auto gate = std::make_shared<Gate>();
  server_->on("GET", "/api/v1/items/1", [gate](const httplib::Request&, httplib::Response& response) {
    gate->wait();
    response.set_content(R"({"a":1})", "application/json");
  });
  auto outcome = std::make_shared<ServiceOutcome>();
  auto ticket = execute(TestItemQuery::queryWithItemId("1", &TestObject::staticClass()), outcome);
  ASSERT_NE(ticket, nullptr);
  ASSERT_TRUE(waitFor([&] { return server_->requestCount() == 1; }));  // the request is on the wire
  // Cancelling before the gate opens ensures that the answer, when it comes, reaches a ticket that
  // is already cancelled.
  ticket->cancelTicket();
  gate->open();
  EXPECT_TRUE(ticket->isCancelled());
  // A cancelled ticket drops its service.
  EXPECT_EQ(ticket->service(), nullptr);
  ASSERT_TRUE(waitFor([&] { return counter.count(kJRCRServiceTicketStoppedNotification) == 1; }));
  // The main loop runs a little longer so that any late callback would have had time to show up in
  // the counts.
  platform::runMainLoopUntil([] { return false; }, 0.1);
  EXPECT_EQ(outcome->calls + outcome->queryCalls, 0);
  EXPECT_EQ(counter.count(kJRCRServiceTicketStartedNotification), 1);
  EXPECT_EQ(counter.count(kJRCRServiceTicketStoppedNotification), 1);
}

// Cancelling straight after execute, before the request can be answered, must also leave both
// closures uncalled.
TEST_F(ServiceTest, CancelRightAfterExecuteSendsNoCallback) {
  server_->on("GET", "/api/v1/items/1", testserver::respond::json(200, R"({"a":1})"));
  auto outcome = std::make_shared<ServiceOutcome>();
  auto ticket = execute(TestItemQuery::queryWithItemId("1", &TestObject::staticClass()), outcome);
  ticket->cancelTicket();
  // Waiting on a cancelled ticket returns true within the five-second limit.
  EXPECT_TRUE(JRCRService::waitForTicket(ticket, 5));
  platform::runMainLoopUntil([] { return false; }, 0.1);
  EXPECT_EQ(outcome->calls + outcome->queryCalls, 0);
}

// ---- the failure table

struct FailureCase {
  // Used as the parameterized test name, so it may hold only letters, digits and underscores.
  std::string name;
  // Installs the answer for GET /api/v1/items/1; returns a root URL to use instead, when any.
  std::function<std::optional<std::string>(testserver::LoopbackServer&)> answer;
  // The cancel row leaves this empty, because that row checks no error.
  std::string domain;
  std::optional<std::int64_t> code;  // nothing: any code
  std::function<void(const platform::Error&)> check = nullptr;
  // When set, the ticket is cancelled as parsing starts, and the row expects no closure calls
  // instead of an error.
  bool cancelDuringParse = false;
};

class FailureTableTest : public ServiceTest, public ::testing::WithParamInterface<FailureCase> {};

// Builds an answer with the given status, body and content type, and no extra headers.
testserver::Handler answer(int status, std::string body, std::string contentType) {
  return testserver::respond::with(status, std::move(body), {}, std::move(contentType));
}

std::string failureReason(const platform::Error& error) {
  const auto* reason = platform::infoValue<std::string>(error.userInfo(), kJRCRLocalizedFailureReasonKey);
  return reason ? *reason : "<none>";
}

const std::string kItemPath = "/api/v1/items/1";

std::vector<FailureCase> failureCases() {
  return {
      {"NotFoundWithJSONError",
       [](auto& server) {
         server.on("GET", kItemPath, testserver::respond::json(404, R"({"error":{"code":404,"message":"No item"}})"));
         return std::nullopt;
       },
       kJRCRErrorObjectDomain, 404,
       [](const platform::Error& error) {
         EXPECT_EQ(*platform::infoValue<std::string>(error.userInfo(), kJRCRServiceErrorStringKey), "No item");
         // The failure reason is the server's message wrapped in parentheses.
         EXPECT_EQ(failureReason(error), "(No item)");
         auto object = JRCRErrorObject::underlyingObjectForError(error);
         ASSERT_NE(object, nullptr);
         EXPECT_EQ(object->message().value(), "No item");
       }},
      {"UnavailableWithHTML",
       [](auto& server) {
         server.on("GET", kItemPath, answer(503, "<html>busy</html>", "text/html"));
         return std::nullopt;
       },
       kNFKSessionFetcherStatusDomain, 503,
       [](const platform::Error& error) { EXPECT_EQ(failureReason(error), "<html>busy</html>"); }},
      {"HugeTextFailureBodyIsCut",
       [](auto& server) {
         // The body is 70000 'x' followed by two more bytes; the reason keeps only the first 65536
         // bytes, which are all 'x'.
         server.on("GET", kItemPath, answer(500, std::string(70000, 'x') + "\xC3\xA9", "text/plain"));
         return std::nullopt;
       },
       kNFKSessionFetcherStatusDomain, 500,
       [](const platform::Error& error) { EXPECT_EQ(failureReason(error), std::string(65536, 'x')); }},
      {"NoContentToAQueryThatExpectsAnObject",
       [](auto& server) {
         // An empty 204 is an error only because this query expects an object; compare the DELETE
         // cases further down.
         server.on("GET", kItemPath, answer(204, "", "application/json"));
         return std::nullopt;
       },
       kJRCRServiceErrorDomain, JRCRServiceErrorEmptyResponse},
      {"JSONLabelledGarbage",
       [](auto& server) {
         // A body labelled as JSON that does not parse gives the JSON reader's corrupt-data error.
         server.on("GET", kItemPath, answer(200, "{not json", "application/json"));
         return std::nullopt;
       },
       platform::json::kErrorDomain, platform::json::kErrorCodeCorrupt},
      {"SuccessWithHTML",
       [](auto& server) {
         // HTML with status 200 to a query expecting JSON is refused as an unexpected content
         // type, and the status code is recorded in the error.
         server.on("GET", kItemPath, answer(200, "<html>login</html>", "text/html"));
         return std::nullopt;
       },
       kJRCRServiceErrorDomain, JRCRServiceErrorUnexpectedContentType,
       [](const platform::Error& error) {
         EXPECT_EQ(*platform::infoValue<std::int64_t>(error.userInfo(), kJRCRServiceErrorStatusCodeKey), 200);
       }},
      {"TruncatedAnswer",
       [](auto& server) {
         // The answer breaks off before the full body arrives, so the loading layer reports an
         // error; its code varies, so only the domain is checked.
         server.on("GET", kItemPath, testserver::respond::truncated(R"({"title":"cut short","count":12345})", 10,
                                                                  "application/json"));
         return std::nullopt;
       },
       platform::kURLErrorDomain, std::nullopt},
      {"NetworkError",
       [](auto&) -> std::optional<std::string> {
         // The static keeps this server alive after the lambda returns, for the whole run; the
         // returned root sends the request there instead of to the loopback server.
         static testserver::ClosingServer closing;
         return "https://127.0.0.1:" + std::to_string(closing.port()) + "/";
       },
       platform::kURLErrorDomain, std::nullopt},
      {"CancelDuringParse",
       [](auto& server) {
         // This row's answer is an ordinary success; the failure comes from the cancel made in the
         // observer.
         server.on("GET", kItemPath, testserver::respond::json(200, R"({"a":1})"));
         return std::nullopt;
       },
       "", std::nullopt, nullptr, true},
  };
}

TEST_P(FailureTableTest, FailureReachesTheCallbacksAsTheRightError) {
  const FailureCase& failure = GetParam();
  // Only a row that returns a root moves the service away from the loopback server.
  if (auto root = failure.answer(*server_)) service_->setRootURLString(*root);
  TicketNotificationCounter counter;
  platform::NotificationCenter::ObserverToken cancelling;
  if (failure.cancelDuringParse) {
    // The test-only parsing notification carries the ticket, which is cancelled from inside the
    // notification, between the answer and the parse.
    cancelling = platform::NotificationCenter::defaultCenter().addObserver(
        kJRCRServiceTicketParsingStartedForTestNotification, nullptr, nullptr, [](const platform::Notification& note) {
          // The notification hands over a const ticket, and cancelling needs a mutable one.
          std::const_pointer_cast<JRCRServiceTicket>(note.objectAs<JRCRServiceTicket>())->cancelTicket();
        });
  }
  auto outcome = std::make_shared<ServiceOutcome>();
  auto ticket = execute(TestItemQuery::queryWithItemId("1", &TestObject::staticClass()), outcome);
  ASSERT_NE(ticket, nullptr);
  ASSERT_TRUE(waitFor([&] { return counter.count(kJRCRServiceTicketStoppedNotification) == 1; }));
  // A short extra run of the loop lets any stray closure call land before the counts are checked.
  platform::runMainLoopUntil([] { return false; }, 0.05);
  // The observer is removed so that it cannot cancel tickets in the rows that follow.
  if (cancelling) platform::NotificationCenter::defaultCenter().removeObserver(cancelling);
  EXPECT_EQ(counter.count(kJRCRServiceTicketStartedNotification), 1);
  EXPECT_EQ(counter.count(kJRCRServiceTicketStoppedNotification), 1);
  if (failure.cancelDuringParse) {
    EXPECT_EQ(outcome->calls + outcome->queryCalls, 0);
    EXPECT_TRUE(ticket->isCancelled());
    return;
  }
  ASSERT_EQ(outcome->calls, 1);
  EXPECT_EQ(outcome->queryCalls, 1);
  EXPECT_EQ(outcome->object, nullptr);
  // A failure that reached the closures without an error would be an empty success.
  ASSERT_TRUE(outcome->error.has_value()) << "an empty success";
  EXPECT_EQ(outcome->error->domain(), failure.domain) << outcome->error->description();
  if (failure.code) {
    EXPECT_EQ(outcome->error->code(), *failure.code) << outcome->error->description();
  }
  if (failure.check) failure.check(*outcome->error);
}

// Each instance is named after its row.
INSTANTIATE_TEST_SUITE_P(Answers, FailureTableTest, ::testing::ValuesIn(failureCases()),
                         [](const auto& info) { return info.param.name; });

// A query that expects no object treats an empty, text, HTML or binary success as a success with
// no object, whatever the status or content type.
TEST_F(ServiceTest, AnyBodilessOrNonJSONSuccessToAQueryThatExpectsNothingIsASuccess) {
  struct Case {
    int status;
    std::string body, contentType;
  };
  const Case cases[] = {
      {204, "", "application/json"},
      {204, "", ""},
      {200, "", "text/plain"},
      {200, "OK", "text/plain"},
      {200, "<html>deleted</html>", "text/html; charset=utf-8"},
      {202, "accepted", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    // Built only to name the failing case in assertion messages.
    const std::string label = std::to_string(c.status) + " " + c.contentType + " \"" + c.body + "\"";
    server_->on("DELETE", "/api/v1/items/1", answer(c.status, c.body, c.contentType));
    // itemId is listed as a path parameter, so the value set next fills the path template instead
    // of the query string.
    auto query = JRCRQuery::make("items/{itemId}", std::string("DELETE"), {"itemId"});
    query->setJSONValue(platform::json::Value("1"), "itemId");
    auto outcome = run(query);
    EXPECT_EQ(outcome->calls, 1) << label;
    EXPECT_FALSE(outcome->error) << label << ": " << outcome->error->description();
    EXPECT_EQ(outcome->object, nullptr) << label;
  }
}

// Unlike the cases above, a body labelled as JSON is still parsed even when nothing is expected,
// so a broken one fails with the JSON reader's error domain.
TEST_F(ServiceTest, ABrokenJSONSuccessToAQueryThatExpectsNothingIsStillAParseError) {
  server_->on("DELETE", "/api/v1/items/1", answer(200, "{not json", "application/json"));
  auto query = JRCRQuery::make("items/{itemId}", std::string("DELETE"), {"itemId"});
  query->setJSONValue(platform::json::Value("1"), "itemId");
  auto outcome = run(query);
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(outcome->error->domain(), platform::json::kErrorDomain);
}

}  // namespace
