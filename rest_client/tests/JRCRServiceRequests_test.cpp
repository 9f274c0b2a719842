// What goes on the wire for a query: URLs, parameters, headers, bodies; ticket settings.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "fetcher/tests/FetcherTestSupport.h"
#include "platform/base/application.h"
#include "rest_client/JRCRUploadParameters.h"
#include "rest_client/tests/JRCRTestClasses.h"
#include "rest_client/tests/JRCRTestQueries.h"
#include "rest_client/tests/JRCRTestSupport.h"

namespace {

// Fixed root and paths let these tests compare whole URLs without a server; nothing here is sent.
std::shared_ptr<JRCRService> plainService() {
  auto service = JRCRService::make();
  service->setRootURLString("https://api.example.test/");
  service->setServicePath("api/v1/");
  service->setSimpleUploadPath("upload/");
  service->setResumableUploadPath("resumable/upload/");
  return service;
}

struct ETagCase {
  // nullopt stands for a request without an explicit method.
  std::optional<std::string> method;
  std::string etag;
  std::optional<std::string> ifNoneMatch, ifMatch;
};

// A GET or a missing method turns the ETag into If-None-Match. PATCH and DELETE, even written in
// lowercase, turn it into If-Match. A weak ETag with PUT, and any ETag with POST, give neither
// header.
TEST(JRCRServiceRequestTest, ETagBecomesTheConditionTheMethodAllows) {
  const std::vector<ETagCase> cases = {
      {std::nullopt, "\"a\"", "\"a\"", std::nullopt},
      {"GET", "W/\"a\"", "W/\"a\"", std::nullopt},
      {"PUT", "W/\"a\"", std::nullopt, std::nullopt},
      {"PATCH", "\"a\"", std::nullopt, "\"a\""},
      {"delete", "\"a\"", std::nullopt, "\"a\""},
      {"POST", "\"a\"", std::nullopt, std::nullopt},
  };
  auto service = plainService();
  auto url = *platform::Url::parse("https://api.example.test/x");
  for (const auto& c : cases) {
    // The method is passed through as given, so the lowercase "delete" checks that it is matched
    // regardless of case.
    auto request = service->requestForURL(url, c.etag, c.method);
    // Streaming the method, with "nil" for none, tells the failing row apart from the others.
    EXPECT_EQ(request.valueForHttpHeaderField("If-None-Match"), c.ifNoneMatch) << c.method.value_or("nil");
    EXPECT_EQ(request.valueForHttpHeaderField("If-Match"), c.ifMatch) << c.method.value_or("nil");
  }
}

// Parameters are sorted ignoring case, so A comes before b, and they are appended after an
// existing query. An empty string gives no URL at all.
TEST(JRCRServiceRequestTest, ParametersAreSortedIgnoringCaseAndFollowAnExistingQuery) {
  platform::json::Object parameters{{"b", 1}, {"A", 2}};
  EXPECT_EQ(JRCRService::URLWithString("https://h.test/p", &parameters)->absoluteString(), "https://h.test/p?A=2&b=1");
  EXPECT_EQ(JRCRService::URLWithString("https://h.test/p?z=0", &parameters)->absoluteString(),
            "https://h.test/p?z=0&A=2&b=1");
  EXPECT_FALSE(JRCRService::URLWithString("", &parameters));
  // A space becomes %20 and an ampersand %26, and an array value repeats its key once for each
  // element.
  platform::json::Object escaped{{"q", "a b&c"}, {"tags", platform::json::Value(jsonValue(R"(["x","y"])"))}};
  EXPECT_EQ(JRCRService::URLWithString("https://h.test/p", &escaped)->absoluteString(),
            "https://h.test/p?q=a%20b%26c&tags=x&tags=y");
}

// The slash in the item id is escaped into the path, and the path parameter stays out of the
// query. The query's maxResults=5 replaces the service's 1, and the extra parameters appear
// sorted.
TEST(JRCRServiceRequestTest, QueryURLExpandsThePathAndLeavesPathParametersOutOfTheQuery) {
  auto service = plainService();
  service->setAdditionalURLQueryParameters(platform::json::Object{{"fields", "all"}, {"maxResults", 1}});
  auto query = TestItemQuery::queryWithItemId("a/b", nullptr);
  query->setMaxResults(5);
  query->setAdditionalURLQueryParameters(platform::json::Object{{"extra", "1"}});
  EXPECT_EQ(service->URLFromQueryObject(*query, false, true)->absoluteString(),
            "https://api.example.test/api/v1/items/a%2Fb?extra=1&fields=all&maxResults=5");
  // With these flags the URL is relative, starting at the service path, and the service's
  // additional parameters are left out.
  EXPECT_EQ(service->URLFromQueryObject(*query, true, false)->absoluteString(), "/api/v1/items/a%2Fb?extra=1&maxResults=5");
}

// A single-request upload of the media alone uses uploadType=media, and one with metadata uses
// multipart. A resumable upload with a template override expands the override under the root, with
// no service path and no uploadType.
TEST(JRCRServiceRequestTest, UploadsPickTheirPathAndUploadType) {
  auto service = plainService();
  auto data = std::make_shared<const platform::Bytes>(platform::Bytes{1, 2, 3});
  auto query = TestItemQuery::queryWithItemId("9", nullptr);
  auto upload = JRCRUploadParameters::uploadParametersWithData(data, "image/jpeg");
  upload->setShouldUploadWithSingleRequest(true);
  upload->setShouldSendUploadOnly(true);
  query->setUploadParameters(upload);
  EXPECT_EQ(service->URLFromQueryObject(*query, false, false)->absoluteString(),
            "https://api.example.test/upload/api/v1/items/9?uploadType=media");
  upload->setShouldSendUploadOnly(false);
  query->setUploadParameters(upload);
  EXPECT_EQ(service->URLFromQueryObject(*query, false, false)->absoluteString(),
            "https://api.example.test/upload/api/v1/items/9?uploadType=multipart");
  upload->setShouldUploadWithSingleRequest(false);
  query->setUploadParameters(upload);
  query->setResumableUploadPathURITemplateOverride("media/{itemId}");
  EXPECT_EQ(service->URLFromQueryObject(*query, false, false)->absoluteString(), "https://api.example.test/media/9");
}

// plainService sets no download path, yet download/ is placed before the service path when the
// media download service is used.
TEST(JRCRServiceRequestTest, MediaDownloadGoesThroughTheDownloadPathWithAlt) {
  auto service = plainService();
  auto query = TestItemQuery::queryWithItemId("9", nullptr);
  query->setDownloadAsDataObjectType("media");
  query->setUseMediaDownloadService(true);
  EXPECT_EQ(service->URLFromQueryObject(*query, false, true)->absoluteString(),
            "https://api.example.test/download/api/v1/items/9?alt=media");
}

// The caller's agent has its space and comma turned into underscores, so "My App, 1.0" becomes
// "My_App__1.0". The library token follows it, then the addition, then "(gzip)". An exact user
// agent is used verbatim.
TEST(JRCRServiceRequestTest, UserAgentNamesTheLibraryUnlessTheCallerAlreadyDid) {
  auto service = plainService();
  service->setUserAgent("My App, 1.0");
  service->setUserAgentAddition("extra");
  const std::string agent = service->requestUserAgent();
  EXPECT_TRUE(agent.starts_with("My_App__1.0 zantor-api-vexa-client/3.0 ")) << agent;
  EXPECT_TRUE(agent.ends_with(" extra (gzip)")) << agent;
  service->setExactUserAgent("Zantor-API-Vexa-Client custom");
  EXPECT_EQ(service->requestUserAgent(), "Zantor-API-Vexa-Client custom");
}

// The body's etag becomes If-Match for this PUT. For X-B the query's header replaces the
// service's, because query headers are applied last.
TEST(JRCRServiceRequestTest, ObjectRequestCarriesJSONHeadersTheBodyETagAndQueryHeadersLast) {
  auto service = plainService();
  service->setAdditionalHTTPHeaders(JRCRStringDictionary{{"X-A", "service"}, {"X-B", "service"}});
  auto body = TestObject::objectWithJSON(jsonObject(R"({"etag":"\"e1\""})"));
  auto request = service->objectRequestForURL(*platform::Url::parse("https://h.test/"), body,
                                              "application/json; charset=utf-8", std::nullopt, std::nullopt,
                                              std::string("PUT"), JRCRStringDictionary{{"X-B", "query"}});
  EXPECT_EQ(request.valueForHttpHeaderField("Accept"), "application/json");
  EXPECT_EQ(request.valueForHttpHeaderField("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(request.valueForHttpHeaderField("Cache-Control"), "no-cache");
  EXPECT_EQ(request.valueForHttpHeaderField("If-Match"), "\"e1\"");
  EXPECT_EQ(request.valueForHttpHeaderField("X-A"), "service");
  EXPECT_EQ(request.valueForHttpHeaderField("X-B"), "query");
  EXPECT_EQ(request.httpMethod(), "PUT");
}

TEST(JRCRServiceRequestTest, JSONBodyIsCompactAndWrappedWhenTheServiceSaysSo) {
  auto service = plainService();
  auto body = TestObject::objectWithJSON(jsonObject(R"({"title":"t"})"));
  // Without the wrapper setting, the object is written compactly as it is.
  auto bytes = service->JSONBodyForObject(body, nullptr);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), R"({"title":"t"})");
  service->setDataWrapperRequired(true);
  bytes = service->JSONBodyForObject(body, nullptr);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), R"({"data":{"title":"t"}})");
  // The data is null because only the upload-only flag matters to the body.
  auto uploadOnly = JRCRUploadParameters::uploadParametersWithData(nullptr, "image/png");
  uploadOnly->setShouldSendUploadOnly(true);
  // An upload that sends only the media has no JSON body.
  EXPECT_FALSE(service->JSONBodyForObject(body, uploadOnly));
}

// Execution parameters override the service per ticket: retry is turned off and property a is
// replaced, while b is kept from the service. A retry closure on its own turns retry on even when
// the service has it off.
TEST(JRCRServiceTicketTest, TicketTakesExecutionParametersOverTheService) {
  auto service = plainService();
  service->setRetryEnabled(true);
  service->setServiceProperties(platform::InfoDictionary{{"a", 1}, {"b", 1}});
  auto parameters = std::make_shared<JRCRServiceExecutionParameters>();
  parameters->setRetryEnabled(false);
  parameters->setTicketProperties(platform::InfoDictionary{{"a", 2}});
  auto ticket = service->makeTicket(parameters);
  EXPECT_FALSE(ticket->retryEnabled());
  EXPECT_EQ(*platform::infoValue<int>(*ticket->ticketProperties(), "a"), 2);
  EXPECT_EQ(*platform::infoValue<int>(*ticket->ticketProperties(), "b"), 1);

  service->setRetryEnabled(false);
  auto retryOnly = std::make_shared<JRCRServiceExecutionParameters>();
  retryOnly->setRetryBlock([](const auto&, bool, const auto&) { return true; });
  EXPECT_TRUE(service->makeTicket(retryOnly)->retryEnabled());
}

// The calls false, true, true, false, false must produce exactly one started and one stopped
// notification, so repeated or out-of-place calls post nothing more.
TEST(JRCRServiceTicketTest, StartedAndStoppedAreEachPostedOnce) {
  TicketNotificationCounter counter;
  auto ticket = plainService()->makeTicket(nullptr);
  ticket->notifyStarting(false);
  ticket->notifyStarting(true);
  ticket->notifyStarting(true);
  ticket->notifyStarting(false);
  ticket->notifyStarting(false);
  // Notifications arrive through the main loop, so it runs until stopped appears and then briefly
  // longer to catch any duplicate.
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return counter.count(kJRCRServiceTicketStoppedNotification) > 0; }));
  platform::runMainLoopUntil([] { return false; }, 0.05);
  EXPECT_EQ(counter.count(kJRCRServiceTicketStartedNotification), 1);
  EXPECT_EQ(counter.count(kJRCRServiceTicketStoppedNotification), 1);
}

TEST(JRCRServiceTicketTest, ABackgroundTaskIsEndedOnceOnTheApplicationItBeganOn) {
  fetchertest::SubstituteApplicationScope substitute;
  const auto& first = substitute.application();
  auto ticket = plainService()->makeTicket(nullptr);
  ticket->startBackgroundTask();
  // The ticket begins its task on the substitute that is current at the time it starts.
  EXPECT_EQ(first->openBackgroundTaskNames(), std::vector<std::string>{"JRCRServiceTicket"});

  // The applications number their tasks alike: ending the ticket's on the new one would end this.
  auto later = std::make_shared<platform::Application>();
  NFKSessionFetcher::setSubstituteUIApplication(later);
  const auto other = later->beginBackgroundTask("other", nullptr);
  // The check only means something if the identifiers really collide, so the test stops here if
  // they do not.
  ASSERT_EQ(other, ticket->backgroundTaskIdentifier());
  // The ticket ends its task on the first application and leaves the other application's task of
  // the same number open.
  ticket->endBackgroundTask();
  EXPECT_TRUE(first->openBackgroundTaskNames().empty());
  EXPECT_EQ(later->openBackgroundTaskNames(), std::vector<std::string>{"other"});
  later->endBackgroundTask(other);

  // Expired first: the handler ends it, and the ticket is left nothing to end.
  ticket->startBackgroundTask();
  // The ticket's second task was begun on the newer substitute, so expiring that application ends
  // it through its handler.
  EXPECT_EQ(later->expireBackgroundTasks(), 0u);
  // The handler cleared the ticket's identifier, leaving the ticket nothing to end.
  EXPECT_EQ(ticket->backgroundTaskIdentifier(), platform::kInvalidBackgroundTask);
  ticket->endBackgroundTask();
  EXPECT_TRUE(later->openBackgroundTaskNames().empty());
}

// The system may expire a task at any moment, also while the ticket is still beginning it: the
// expiry then ends the task, once, and the ticket keeps no ended task to end a second time.
TEST(JRCRServiceTicketTest, ATaskExpiredWhileItIsBegunIsEndedByItsHandlerAlone) {
  fetchertest::SubstituteApplicationScope substitute;
  const std::shared_ptr<platform::Application> application = substitute.application();
  auto ticket = plainService()->makeTicket(nullptr);
  std::thread expiry;
  // The hook runs inside the application's begin call, before startBackgroundTask returns, which
  // is the window this test targets.
  application->setBackgroundTaskBeganHook([&expiry, application](platform::BackgroundTaskIdentifier) {
    auto expired = std::make_shared<std::promise<void>>();
    auto done = expired->get_future();
    // Expiry runs on another thread, the way the system may expire a task concurrently.
    expiry = std::thread([application, expired] {
      application->expireBackgroundTasks();
      expired->set_value();
    });
    // The expiry is given time to run before the ticket records its task. A ticket that begins and
    // records the task under the lock its handler takes holds the handler until then, so this wait
    // runs out; the outcome checked below does not depend on how long it lasts.
    done.wait_for(std::chrono::milliseconds(500));
  });
  ticket->startBackgroundTask();
  // The hook is cleared so that later tasks do not start another expiry thread.
  application->setBackgroundTaskBeganHook(nullptr);
  // The thread is joined before the checks, so the expiry has finished by the time they run.
  expiry.join();
  EXPECT_TRUE(application->openBackgroundTaskNames().empty());
  // However the race ran, the task was ended once and the ticket kept no identifier to end again.
  EXPECT_EQ(ticket->backgroundTaskIdentifier(), platform::kInvalidBackgroundTask);
}

}  // namespace

namespace {

// A nested object under a name that the path does not use cannot be written into the URL. No URL
// is built, and executeQuery returns no ticket without calling the closure.
TEST(JRCRServiceRequestTest, ParameterTheExpanderCannotWriteGivesNoURLAndNoTicket) {
  auto service = plainService();
  auto query = TestItemQuery::queryWithItemId("1", nullptr);
  query->setJSONValue(platform::json::Value(jsonValue(R"({"nested":{"deeper":[1]}})")), "odd");
  EXPECT_FALSE(service->URLFromQueryObject(*query, false, true));
  EXPECT_EQ(service->executeQuery(query, [](const auto&, const auto&, const auto&) { ADD_FAILURE(); }), nullptr);
}

}  // namespace
