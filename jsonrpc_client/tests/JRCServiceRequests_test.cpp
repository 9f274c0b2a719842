// What the service sends: JSON-RPC request objects, batches, URLs, headers, REST-style requests,
// and the calls it refuses to send.
#include <gtest/gtest.h>

#include "jsonrpc_client/tests/JRCTestSupport.h"

namespace {

// On top of JRCServiceTest this fixture adds one helper, which sends a query and returns the
// parsed body the server received.
class JRCServiceRequestsTest : public JRCServiceTest {
 protected:
  // Executes and waits for the completion; returns the request objects received.
  platform::json::Value send(const std::shared_ptr<JRCQueryProtocol>& query) {
    // Each call gets a fresh outcome, so the wait below counts only this query's completion.
    auto outcome = std::make_shared<JRCOutcome>();
    // A null ticket means the query was refused. The expectation then fails, and the wait runs to
    // its 20 s limit, because a refused call never completes.
    EXPECT_NE(service_->executeQuery(query, recorder(outcome)), nullptr);
    EXPECT_TRUE(waitFor([&] { return outcome->calls == 1; }));
    // Takes the newest request the server logged. That is this query's request only while queries
    // are sent one after another, as every test here does.
    return sentJSON(server_->requestCount() - 1);
  }
};

// The service key goes inside "params" next to the query's own parameters, not at the top level
// and not in the URL. The expected id is read back from the query after sending.
TEST_F(JRCServiceRequestsTest, CallCarriesIdVersionParametersAndKeyInsideParamsOnly) {
  endpoint_->setReply("notes.get", testserver::JsonRpcEndpoint::Reply::withResult("{}"));
  service_->setAPIKey("k1");
  service_->setApiVersion("v3");
  auto query = JRCQuery::queryWithMethodName("notes.get");
  query->setJSONValue(platform::json::Value(1), "a");
  const auto sent = send(query);

  const std::string id = query->requestID();
  EXPECT_EQ(sent, jsonValue(R"({"jsonrpc":"2.0","method":"notes.get","id":")" + id +
                            R"(","apiVersion":"v3","params":{"a":1,"key":"k1"}})"));
  const auto request = server_->requests().back();
  EXPECT_EQ(request.target, "/rpc");
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.header("Content-Type"), "application/json-rpc; charset=utf-8");
  EXPECT_EQ(request.header("Accept"), "application/json-rpc");
  EXPECT_EQ(request.header("Cache-Control"), "no-cache");
  EXPECT_NE(request.header("User-Agent").find(" zantor-api-vexa-client/2.0 "), std::string::npos);
  EXPECT_EQ(request.body.find('\n'), std::string::npos);  // compact JSON
}

TEST_F(JRCServiceRequestsTest, ParamsMemberTable) {
  endpoint_->setReply("m", testserver::JsonRpcEndpoint::Reply::withResult("{}"));
  struct Case {
    const char* name;
    const char* apiKey;
    const char* parameters;  // nullptr: none
    const char* body;        // nullptr: no body object; "": a body object without JSON
    const char* expectedParams;  // nullptr: no "params" member
  };
  // A key already in the parameters wins over the service key. A body object is wrapped as
  // "resource", and an empty key counts as no key. With nothing to send, "params" is left out
  // entirely rather than sent as {}.
  const Case cases[] = {
      {"own key is kept", "k1", R"({"key":"mine","b":2})", nullptr, R"({"key":"mine","b":2})"},
      {"body object becomes resource", nullptr, nullptr, R"({"title":"t"})", R"({"resource":{"title":"t"}})"},
      {"body object without JSON adds nothing", nullptr, nullptr, "", nullptr},
      {"nothing to send", nullptr, nullptr, nullptr, nullptr},
      {"empty key is not sent", "", R"({"b":2})", nullptr, R"({"b":2})"},
  };
  for (const auto& c : cases) {
    // Every row sets the key again, with nullopt for a null apiKey, and builds a new query, so no
    // row inherits the previous row's state.
    service_->setAPIKey(c.apiKey ? std::optional<std::string>(c.apiKey) : std::nullopt);
    auto query = JRCQuery::queryWithMethodName("m");
    if (c.parameters) query->setJSON(jsonObject(c.parameters));
    // An empty body string selects a body object built without JSON, which must add no "resource"
    // member.
    if (c.body) query->setBodyObject(*c.body ? JRCTestItem::objectWithJSON(jsonObject(c.body)) : JRCTestItem::object());
    const auto sent = send(query);
    ASSERT_TRUE(sent.isObject()) << c.name;
    // find gives nullptr for a missing member, so one pointer covers both the present case and the
    // absent case.
    const auto* params = sent.object()->find("params");
    if (c.expectedParams == nullptr) {
      EXPECT_EQ(params, nullptr) << c.name;
    } else {
      ASSERT_NE(params, nullptr) << c.name;
      EXPECT_EQ(*params, jsonValue(c.expectedParams)) << c.name;
    }
  }
}

// Service and query URL parameters and headers are merged. When both set the same header name, the
// query's value is sent.
TEST_F(JRCServiceRequestsTest, UrlParametersAndHeadersOfServiceAndQuery) {
  // A separate fixed route, since the endpoint is mounted only at "/rpc".
  server_->on("POST", "/rpc2", testserver::respond::json(200, R"({"jsonrpc":"2.0","id":"x","result":null})"));
  service_->setRpcURL(platform::Url::parse(server_->url("/rpc2?fixed=1", "localhost")));
  service_->setURLQueryParameters(JRCStringDictionary{{"s", "a b"}});
  service_->setAdditionalHTTPHeaders(JRCStringDictionary{{"X-Both", "service"}, {"X-Service", "1"}});
  auto query = JRCQuery::queryWithMethodName("m");
  query->setURLQueryParameters(JRCStringDictionary{{"q", "&"}});
  query->setAdditionalHTTPHeaders(JRCStringDictionary{{"X-Both", "query"}});
  send(query);
  const auto request = server_->requests().back();
  // Trace: "fixed=1" from the configured URL stays first. The merged parameters follow in name
  // order, q before s, with "&" as %26 and the space as "+".
  EXPECT_EQ(request.target, "/rpc2?fixed=1&q=%26&s=a+b");
  EXPECT_EQ(request.header("X-Both"), "query");
  EXPECT_EQ(request.header("X-Service"), "1");
}

// Two queries in one batch go out as a single POST whose body is a JSON array in the given order.
// A member without parameters gets no "params".
TEST_F(JRCServiceRequestsTest, BatchSendsOneArrayInOrder) {
  endpoint_->setReply("a", testserver::JsonRpcEndpoint::Reply::withResult("{}"));
  endpoint_->setReply("b", testserver::JsonRpcEndpoint::Reply::withResult("{}"));
  auto a = JRCQuery::queryWithMethodName("a");
  auto b = JRCQuery::queryWithMethodName("b");
  b->setJSONValue(platform::json::Value("x"), "p");
  const auto sent = send(JRCBatchQuery::batchQueryWithQueries({a, b}));
  EXPECT_EQ(sent, jsonValue(R"([{"jsonrpc":"2.0","method":"a","id":")" + a->requestID() +
                            R"("},{"jsonrpc":"2.0","method":"b","id":")" + b->requestID() + R"(","params":{"p":"x"}}])"));
  // requestCount counts HTTP requests, so 1 shows the batch was not split.
  EXPECT_EQ(server_->requestCount(), 1u);
}

// Each refused call must return a null ticket at once, never call its handler and send nothing.
// The cases are duplicate ids in a batch, an empty batch, a member with an empty id, an empty
// method name and a missing RPC URL.
TEST_F(JRCServiceRequestsTest, RefusedCallsReturnNothingAndSendNothing) {
  auto a = JRCQuery::queryWithMethodName("a");
  auto twin = JRCQuery::queryWithMethodName("b");
  // Copying a's id gives the batch two members with the same id.
  twin->setRequestID(a->requestID());
  auto noID = JRCQuery::queryWithMethodName("c");
  noID->setRequestID("");
  int calls = 0;
  auto count = [&calls](const auto&, const auto&, const auto&) { ++calls; };
  EXPECT_EQ(service_->executeQuery(JRCBatchQuery::batchQueryWithQueries({a, twin}), count), nullptr);
  EXPECT_EQ(service_->executeQuery(JRCBatchQuery::batchQuery(), count), nullptr);
  EXPECT_EQ(service_->executeQuery(JRCBatchQuery::batchQueryWithQueries({noID}), count), nullptr);
  EXPECT_EQ(service_->fetchObjectWithMethodNamed("", nullptr, nullptr, count), nullptr);
  // Cleared only after the other cases, because a missing URL alone would make every earlier call
  // refused and hide the case each was meant to test.
  service_->setRpcURL(std::nullopt);
  EXPECT_EQ(service_->executeQuery(JRCQuery::queryWithMethodName("m"), count), nullptr);
  // Runs the main loop for 0.1 s with a condition that never holds, so a request or callback
  // queued by mistake has time to appear before the counts are checked.
  platform::runMainLoopUntil([] { return false; }, 0.1);
  EXPECT_EQ(server_->requestCount(), 0u);
  EXPECT_EQ(calls, 0);
}

// Upload-only sends to the service's upload URL, "/upload/rpc" from SetUp, puts the slug in a
// "Slug" header and sends no JSON body. The test inspects the fetcher's request without waiting
// for a reply.
TEST_F(JRCServiceRequestsTest, UploadOnlyCallGoesToTheUploadURLWithoutJSONBody) {
  auto query = JRCQuery::queryWithMethodName("media.upload");
  auto upload = JRCUploadParameters::uploadParametersWithData(
      std::make_shared<const platform::Bytes>(platform::Bytes{1, 2, 3}), "image/jpeg");
  upload->setShouldSendUploadOnly(true);
  upload->setSlug("photo.jpg");
  query->setUploadParameters(upload);
  auto ticket = service_->executeQuery(query, [](const auto&, const auto&, const auto&) {});
  ASSERT_NE(ticket, nullptr);
  auto fetcher = ticket->objectFetcher();
  ASSERT_NE(fetcher, nullptr);
  const auto request = fetcher->request();
  ASSERT_TRUE(request && request->url());
  EXPECT_EQ(request->url()->path(), "/upload/rpc");
  EXPECT_EQ(request->valueForHttpHeaderField("Slug"), "photo.jpg");
  EXPECT_FALSE(fetcher->bodyData());
  // The reply is never awaited, so the ticket is cancelled before the fixture tears down.
  ticket->cancelTicket();
}

// REST-style fetches carry the key in the URL, escaped so that "k 1" becomes "k+1". With the data
// wrapper required, a reply's "data" member is unwrapped and a PUT body is wrapped in "data".
TEST_F(JRCServiceRequestsTest, RestStyleFetchesCarryKeyInURLAndWrappedBodies) {
  // One handler answers both the GET of /items?x=1 and the PUT of /items/1 with the same wrapped
  // reply.
  server_->on("*", "/items*", testserver::respond::json(200, R"({"data":{"title":"t"}})"));
  service_->setAPIKey("k 1");
  service_->setIsRESTDataWrapperRequired(true);
  auto outcome = std::make_shared<JRCOutcome>();
  service_->fetchObjectWithURL(*platform::Url::parse(server_->url("/items?x=1", "localhost")),
                               &JRCTestItem::staticClass(), recorder(outcome));
  ASSERT_TRUE(waitFor([&] { return outcome->calls == 1; }));
  auto item = std::dynamic_pointer_cast<JRCTestItem>(outcome->object);
  ASSERT_NE(item, nullptr);
  // The title lies only inside "data", so reading it proves the reply was unwrapped.
  EXPECT_EQ(item->title().value(), "t");

  // The object's etag becomes the update's If-Match header and also stays in the body.
  auto body = JRCTestItem::objectWithJSON(jsonObject(R"({"title":"new","etag":"\"e1\""})"));
  service_->fetchObjectByUpdatingObject(body, *platform::Url::parse(server_->url("/items/1", "localhost")),
                                        recorder(outcome));
  // Both fetches share one outcome, so its count reaches 2 only after the second one completes.
  ASSERT_TRUE(waitFor([&] { return outcome->calls == 2; }));
  const auto requests = server_->requests();
  ASSERT_EQ(requests.size(), 2u);
  // The key is appended after the URL's own "x=1".
  EXPECT_EQ(requests[0].target, "/items?x=1&key=k+1");
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].header("Accept"), "application/json");
  EXPECT_EQ(requests[1].method, "PUT");
  EXPECT_EQ(requests[1].header("If-Match"), "\"e1\"");
  EXPECT_EQ(requests[1].header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(jsonValue(requests[1].body), jsonValue(R"({"data":{"title":"new","etag":"\"e1\""}})"));
}

// The chunk size starts at 4194304 bytes (4 × 1024 × 1024). Setting the standard constant gives
// the same value, and any other value is kept as given.
TEST_F(JRCServiceRequestsTest, SettingsWithFixedValues) {
  EXPECT_EQ(service_->serviceUploadChunkSize(), 4194304u);
  service_->setServiceUploadChunkSize(kJRCStandardUploadChunkSize);
  EXPECT_EQ(service_->serviceUploadChunkSize(), 4194304u);
  service_->setServiceUploadChunkSize(100000);
  EXPECT_EQ(service_->serviceUploadChunkSize(), 100000u);
  EXPECT_TRUE(service_->shouldFetchInBackground());
  EXPECT_EQ(service_->cookieStorageMethod(), 1);
  service_->setServiceUserData(std::any(std::string("u")));
  // User data is stored as the "_userData" service property, so clearing that property also clears
  // serviceUserData.
  EXPECT_EQ(std::any_cast<std::string>(*service_->servicePropertyForKey("_userData")), "u");
  service_->setServiceProperty(std::nullopt, "_userData");
  EXPECT_FALSE(service_->serviceUserData());
}

}  // namespace
