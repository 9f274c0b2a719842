// Batches, automatic paging and answering queries without the network.
#include <gtest/gtest.h>

#include "rest_client/JRCRErrorObject.h"
#include "rest_client/service/JRCRBatchQuery.h"
#include "rest_client/tests/JRCRTestClasses.h"
#include "rest_client/tests/JRCRTestQueries.h"
#include "rest_client/tests/JRCRTestSupport.h"

namespace {

// ---- batches

TEST_F(ServiceTest, BatchSplitsTheAnswerPerQueryAndAMissingPartFailsOnlyItsQuery) {
  service_->setBatchPath("batch");
  auto first = TestItemQuery::queryWithItemId("1", &TestObject::staticClass());
  auto second = TestItemQuery::queryWithItemId("2", &TestObject::staticClass());
  auto third = TestItemQuery::queryWithItemId("3", &TestObject::staticClass());
  // The server answers only the first two queries; the third has no part in the reply.
  server_->on("POST", "/batch",
              testserver::respond::batch({{first->requestID(), 200, "OK", R"({"title":"one"})"},
                                          {second->requestID(), 404, "Not Found",
                                           R"({"error":{"code":404,"message":"gone"}})"}}));
  std::map<std::string, std::pair<std::shared_ptr<JRCRObject>, std::optional<platform::Error>>> results;
  for (const auto& query : {first, second, third}) {
    // Each query records its own result under the request id captured when the closure is made.
    query->setCompletionBlock([&results, id = query->requestID()](const auto&, const auto& object, const auto& error) {
      results[id] = {object, error};
    });
  }
  auto batch = JRCRBatchQuery::batchQueryWithQueries({first, second, third});
  auto outcome = std::make_shared<ServiceOutcome>();
  // The batch-level handler runs once for the whole batch, after the per-query closures.
  auto ticket = service_->executeQuery(batch, [outcome](const auto&, const auto& object, const auto& error) {
    ++outcome->calls;
    outcome->object = object;
    outcome->error = error;
  });
  ASSERT_NE(ticket, nullptr);
  ASSERT_TRUE(waitFor([&] { return outcome->calls == 1; }));

  ASSERT_EQ(results.size(), 3u);
  auto one = std::dynamic_pointer_cast<TestObject>(results[first->requestID()].first);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->title().value(), "one");
  ASSERT_TRUE(results[second->requestID()].second);
  // The 404 part carries an error member, so its failure is built from that error object.
  EXPECT_EQ(results[second->requestID()].second->domain(), kJRCRErrorObjectDomain);
  EXPECT_EQ(results[second->requestID()].second->code(), 404);
  ASSERT_TRUE(results[third->requestID()].second);
  // A query whose id is absent from the reply fails with the missing-part error.
  EXPECT_TRUE(results[third->requestID()].second->is(kJRCRServiceErrorDomain, JRCRServiceErrorBatchResponseMissingPart));
  auto whole = std::dynamic_pointer_cast<JRCRBatchResult>(outcome->object);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->successes().size(), 1u);
  // The batch result holds only parts that arrived, so the missing third query adds nothing to
  // these counts.
  EXPECT_EQ(whole->failures().size(), 1u);

  const auto request = server_->requests().at(0);
  EXPECT_TRUE(request.header("Content-Type").starts_with("multipart/mixed; boundary=")) << request.header("Content-Type");
  // Each part is labelled with its request id, and its body is a plain HTTP request whose path is
  // built from the service path and the item id.
  EXPECT_NE(request.body.find("Content-ID: " + first->requestID() + "\r\nContent-Transfer-Encoding: binary\r\n"
                                                                    "Content-Type: application/http\r\n\r\n"
                                                                    "GET /api/v1/items/1\r\nContent-Length: 0\r\n"
                                                                    "Content-Type: application/json\r\n\r\n"),
            std::string::npos)
      << request.body;
}

TEST(JRCRBatchTest, BatchWithARepeatedRequestIDSendsNothing) {
  auto service = JRCRService::make();
  service->setRootURLString("https://api.example.test/");
  auto query = TestItemQuery::queryWithItemId("1", nullptr);
  auto batch = JRCRBatchQuery::batchQueryWithQueries({query, query});
  // A batch that repeats a request id, or holds no queries, sends nothing and returns no ticket.
  EXPECT_EQ(service->executeQuery(batch, nullptr), nullptr);
  EXPECT_EQ(service->executeQuery(JRCRBatchQuery::batchQuery(), nullptr), nullptr);
}

// One parsed response part: a label for messages, the raw part text, the status code and text
// expected from parsing, and the outcome expected from building the result.
struct PartCase {
  std::string name;
  std::string body;
  std::int64_t status;
  std::optional<std::string> statusText;
  bool success;
  std::string failureDomain;
  std::int64_t failureCode;
};

TEST(JRCRBatchTest, ResponsePartsBecomeSuccessesOrTheRightFailures) {
  // The cases show the part rules. A 204 with no body is unreadable. A non-2xx part with an error
  // member fails in the error-object domain with that code, and one without an error member fails
  // with a status error. A missing status line gives status 0 and a status error. A head with no
  // blank line after it gives status 0 and is unreadable, and so is an array payload.
  const std::vector<PartCase> cases = {
      {"ok", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"a\":1}", 200, "OK", true, "", 0},
      {"no content", "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n", 204, "No Content", false,
       kJRCRServiceErrorDomain, JRCRServiceErrorBatchResponseUnreadablePart},
      {"404 with error", "HTTP/1.1 404 Not Found\r\nX: y\r\n\r\n{\"error\":{\"code\":404}}", 404, "Not Found", false,
       kJRCRErrorObjectDomain, 404},
      {"404 without error", "HTTP/1.1 404 Not Found\r\nX: y\r\n\r\n{\"a\":1}", 404, "Not Found", false,
       kJRCRServiceErrorDomain, JRCRServiceErrorBatchResponseStatus},
      {"status line only", "HTTP/1.1 200 OK\r\n\r\n{\"a\":1}", 200, "OK", true, "", 0},
      {"no head", "\r\n\r\n{\"a\":1}", 0, std::nullopt, false, kJRCRServiceErrorDomain,
       JRCRServiceErrorBatchResponseStatus},
      {"no blank line", "HTTP/1.1 200 OK\r\n{\"a\":1}", 0, std::nullopt, false, kJRCRServiceErrorDomain,
       JRCRServiceErrorBatchResponseUnreadablePart},
      {"array payload", "HTTP/1.1 200 OK\r\nX: y\r\n\r\n[1]", 200, "OK", false, kJRCRServiceErrorDomain,
       JRCRServiceErrorBatchResponseUnreadablePart},
  };
  for (const auto& c : cases) {
    auto part = JRCRBatchResponsePartWithMIMEPart({{"Content-ID", "response-q1"}},
                                                  platform::Bytes(c.body.begin(), c.body.end()));
    // The "response-" prefix is stripped from the Content-ID so the part matches its query id.
    EXPECT_EQ(part.contentID, "q1") << c.name;
    EXPECT_EQ(part.statusCode, c.status) << c.name;
    EXPECT_EQ(part.statusString, c.statusText) << c.name;
    // Each content id maps to the class its payload should become.
    auto result = JRCRBatchResultWithResponseParts({part}, {{"q1", &TestObject::staticClass()}}, nullptr);
    if (c.success) {
      ASSERT_EQ(result->successes().count("q1"), 1u) << c.name;
      EXPECT_NE(std::dynamic_pointer_cast<TestObject>(result->successes().at("q1")), nullptr) << c.name;
      continue;
    }
    ASSERT_EQ(result->failures().count("q1"), 1u) << c.name;
    const auto error = result->failures().at("q1")->foundationError();
    EXPECT_EQ(error.domain(), c.failureDomain) << c.name;
    EXPECT_EQ(error.code(), c.failureCode) << c.name;
  }
}

// ---- paging

class PagingTest : public ServiceTest {
 protected:
  // Answers "lists" with `pages` pages; page n (from 1) carries items n*10 and n*10+1 and the token
  // of the next page, or `tokenFor(n)` when given.
  void serveLists(int pages, std::function<std::string(int)> tokenFor = nullptr) {
    server_->on("GET", "/api/v1/lists", [pages, tokenFor](const httplib::Request& request, httplib::Response& response) {
      int page = 1;
      // Tokens are "p" followed by the page number, so "p2" selects page 2 and no token means page
      // 1.
      if (request.has_param("pageToken")) page = std::stoi(request.get_param_value("pageToken").substr(1));
      std::string body = "{\"items\":[" + std::to_string(page * 10) + "," + std::to_string(page * 10 + 1) + "]";
      if (tokenFor) {
        body += ",\"nextPageToken\":\"" + tokenFor(page) + "\"";
      } else if (page < pages) {
        // A next-page token is sent only while page is below pages, so page 3 of 3 ends the run.
        body += ",\"nextPageToken\":\"p" + std::to_string(page + 1) + "\"";
      }
      response.set_content(body + "}", "application/json");
    });
  }
  std::shared_ptr<ServiceOutcome> runPaged() {
    auto query = TestListQuery::query();
    query->setExpectedObjectClass(&TestList::staticClass());
    // Turning on next-page fetching makes the service follow nextPageToken and merge the pages.
    query->executionParameters()->setShouldFetchNextPages(true);
    return run(query);
  }
  static std::string items(const std::shared_ptr<JRCRObject>& object) {
    auto list = std::dynamic_pointer_cast<TestList>(object);
    if (!list) return "<no list>";
    return jsonText(*list->JSONValueForKey("items"));
  }
};

TEST_F(PagingTest, ThreePagesArriveOnceWithEveryItemInOrder) {
  serveLists(3);
  auto outcome = runPaged();
  ASSERT_FALSE(outcome->error) << outcome->error->description();
  EXPECT_EQ(outcome->calls, 1);
  EXPECT_EQ(outcome->queryCalls, 1);
  EXPECT_EQ(items(outcome->object), "[10,11,20,21,30,31]");
  // The merged result drops the next-page token, and both the handler and the query closure run
  // once.
  EXPECT_EQ(outcome->object->JSONValueForKey("nextPageToken"), nullptr);
  EXPECT_EQ(server_->requestCount(), 3u);
}

TEST_F(PagingTest, RepeatedPageTokenStopsWithThePartialResultAsAFailure) {
  // Every page names "p2" as the next one, so page 2 repeats its own token; the repeat stops after
  // two requests and delivers the partial items with an error.
  serveLists(0, [](int) { return std::string("p2"); });
  auto outcome = runPaged();
  ASSERT_TRUE(outcome->error);
  EXPECT_TRUE(outcome->error->is(kJRCRServiceErrorDomain, JRCRServiceErrorPagingIncomplete));
  EXPECT_EQ(items(outcome->object), "[10,11,20,21]");
  EXPECT_EQ(server_->requestCount(), 2u);
}

TEST_F(PagingTest, TwentySeventhPageIsNeverRequested) {
  serveLists(100);
  auto outcome = runPaged();
  ASSERT_TRUE(outcome->error);
  EXPECT_TRUE(outcome->error->is(kJRCRServiceErrorDomain, JRCRServiceErrorPagingIncomplete));
  // The run stops after 26 requests, so the result ends with page 26's items, 260 and 261, and
  // reports paging as incomplete.
  EXPECT_EQ(server_->requestCount(), 26u);
  EXPECT_TRUE(items(outcome->object).ends_with("260,261]"));
}

// ---- test blocks

TEST(JRCRServiceTestBlockTest, MockServiceAnswersWithoutTheNetworkAndWaitSeesTheCallbacks) {
  auto answer = TestObject::objectWithJSON(jsonObject(R"({"title":"faked"})"));
  // This mock service answers every query with the faked object instead of using the network.
  auto service = JRCRService::mockServiceWithFakedObject(answer, std::nullopt);
  auto got = std::make_shared<std::shared_ptr<JRCRObject>>();
  auto ticket = service->executeQuery(TestItemQuery::queryWithItemId("1", &TestObject::staticClass()),
                                      [got](const auto&, const auto& object, const auto&) { *got = object; });
  ASSERT_NE(ticket, nullptr);
  // waitForTicket returns true once the ticket finishes within the 10-second limit.
  EXPECT_TRUE(JRCRService::waitForTicket(ticket, 10));
  EXPECT_EQ(*got, answer);
}

TEST(JRCRServiceTestBlockTest, SimulatedErrorAsksTheRetryClosureOnceAndStillDeliversTheError) {
  auto service = JRCRService::mockServiceWithFakedObject(nullptr, platform::Error("test", 7));
  auto retries = std::make_shared<int>(0);
  service->setRetryBlock([retries](const auto&, bool suggested, const auto&) {
    // The retry closure is told no retry is suggested; it returns true, yet the simulated error is
    // still delivered.
    EXPECT_FALSE(suggested);
    ++*retries;
    return true;
  });
  auto query = TestItemQuery::queryWithItemId("1", &TestObject::staticClass());
  auto queryError = std::make_shared<std::optional<platform::Error>>();
  query->setCompletionBlock([queryError](const auto&, const auto&, const auto& error) { *queryError = error; });
  auto handlerError = std::make_shared<std::optional<platform::Error>>();
  auto ticket = service->executeQuery(query, [handlerError](const auto&, const auto&, const auto& error) {
    *handlerError = error;
  });
  EXPECT_TRUE(JRCRService::waitForTicket(ticket, 10));
  // The closure is asked exactly once, and the error reaches both the query's closure and the
  // handler.
  EXPECT_EQ(*retries, 1);
  ASSERT_TRUE(queryError->has_value());
  EXPECT_TRUE((*queryError)->is("test", 7));
  ASSERT_TRUE(handlerError->has_value());
  EXPECT_TRUE((*handlerError)->is("test", 7));
}

TEST(JRCRServiceTestBlockTest, SimulatedUploadReportsProgressInThirds) {
  auto service = JRCRService::mockServiceWithFakedObject(TestObject::object(), std::nullopt);
  auto reports = std::make_shared<std::vector<std::uint64_t>>();
  service->setUploadProgressBlock([reports](const auto&, std::uint64_t delivered, std::uint64_t total) {
    EXPECT_EQ(total, 10u);
    reports->push_back(delivered);
  });
  auto query = TestItemQuery::queryWithItemId("1", &TestObject::staticClass());
  auto upload = JRCRUploadParameters::uploadParametersWithData(
      std::make_shared<const platform::Bytes>(platform::Bytes(10, 0)), "image/png");
  upload->setShouldSendUploadOnly(true);
  query->setUploadParameters(upload);
  auto ticket = service->executeQuery(query, nullptr);
  EXPECT_TRUE(JRCRService::waitForTicket(ticket, 10));
  // Ten bytes are reported in three steps, 4, 8 and then the full 10.
  EXPECT_EQ(*reports, (std::vector<std::uint64_t>{4, 8, 10}));
}

TEST(JRCRServiceTestBlockTest, WaitingWithNoTimeOnAnUnfinishedTicketAnswersNo) {
  auto service = JRCRService::make();
  service->setRootURLString("https://mock.invalid/");
  // The test block never calls back, so the ticket never finishes.
  service->setTestBlock([](const auto&, JRCRServiceTestResponse) {});  // never answers
  auto ticket = service->executeQuery(TestItemQuery::queryWithItemId("1", nullptr), nullptr);
  ASSERT_NE(ticket, nullptr);
  // A zero wait on an unfinished ticket returns false at once.
  EXPECT_FALSE(JRCRService::waitForTicket(ticket, 0));
}

}  // namespace
