// One table of answers, each run as a single call or a batch of three against the loopback
// endpoint (or a raw handler): what the call's callbacks and each batch member receive.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "jsonrpc_client/tests/JRCTestSupport.h"

namespace {

using Reply = testserver::JsonRpcEndpoint::Reply;

// "object <class> <title>", "nothing", or "error <domain> <code>" with " reason=<text>" when the
// error has a failure reason.
std::string describe(const std::shared_ptr<JRCRObject>& object, const std::optional<platform::Error>& error) {
  // A present error is described even if an object also came back.
  if (error) {
    std::string text = "error " + error->domain() + " " + std::to_string(error->code());
    // The reason is added only when the error's user info holds a string under
    // NSLocalizedFailureReason. The test's own expectations show it in parentheses for JSON-RPC
    // errors, e.g. "reason=(Not found)".
    if (const auto* reason = platform::infoValue<std::string>(error->userInfo(), "NSLocalizedFailureReason")) {
      text += " reason=" + *reason;
    }
    return text;
  }
  if (!object) return "nothing";
  auto item = std::dynamic_pointer_cast<JRCTestItem>(object);
  // The title is added only for a JRCTestItem that has one: {"title":"one"} gives "object
  // JRCTestItem one", and a null result gives just "object JRCTestItem".
  return "object " + object->objectClass().name() + (item && item->title() ? " " + std::string(*item->title()) : "");
}

// One row of the table: how to set up the server, whether to call through the raw path, whether to
// run one call or a batch, and the outcome strings expected.
struct AnswerCase {
  const char* name;
  // Scripts the endpoint (methods "m1", "m2", "m3") or registers a raw handler on "/raw".
  std::function<void(testserver::LoopbackServer&, testserver::JsonRpcEndpoint&)> script;
  // When set, the service's RPC URL is pointed at "/raw", so the scripted endpoint is bypassed and
  // the raw handler's bytes are what the client parses.
  bool raw = false;
  bool batch = false;
  // A single call: the outcome of its callbacks. A batch: the whole batch's completion error, or
  // "batch", then each member's outcome.
  std::vector<std::string> expected;
};

// Lets gtest print a failing parameter by its case name instead of its bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

const std::string rpcError = "error com.zantor.JRCJSONRPCErrorDomain ";
const std::string serviceError = "error com.zantor.JRCServiceDomain ";

const AnswerCase kAnswerCases[] = {
    {"single result",
     [](auto&, auto& endpoint) { endpoint.setReply("m1", Reply::withResult(R"({"title":"one"})")); }, false, false,
     {"object JRCTestItem one"}},
    {"single error object with status 200",
     [](auto&, auto& endpoint) { endpoint.setReply("m1", Reply::withError(404, "Not found")); }, false, false,
     {rpcError + "404 reason=(Not found)"}},
    {"single answer with neither result nor error", [](auto&, auto& endpoint) { endpoint.setReply("m1", Reply::neither()); },
     false, false, {serviceError + "-3002"}},
    {"single answer for another id",
     [](auto&, auto& endpoint) {
       auto reply = Reply::withResult(R"({"title":"one"})");
       // The override is a JSON literal, quotes included, so the answer names an id other than the
       // query's own.
       reply.idOverride = "\"jrc_0\"";
       endpoint.setReply("m1", reply);
     },
     false, false, {serviceError + "-3003"}},
    {"single answer with both result and error",
     [](auto& server, auto&) {
       // The answer carries both result and error; the expected outcome is the error.
       server.on("POST", "/raw", testserver::respond::json(
                                     200, R"({"jsonrpc":"2.0","id":"x","result":{},"error":{"code":7,"message":"m"}})"));
     },
     true, false, {rpcError + "7 reason=(m)"}},
    {"unknown method", [](auto&, auto&) {}, false, false, {rpcError + "-32601 reason=(Method not found)"}},
    {"HTTP 500 with HTML",
     [](auto& server, auto&) {
       // An HTML body on status 500 becomes an error whose code is the status and whose reason is
       // the raw body.
       server.on("POST", "/raw", testserver::respond::with(500, "<html>down</html>", {}, "text/html"));
     },
     true, false, {"error com.zantor.HTTPStatus 500 reason=<html>down</html>"}},
    {"HTTP 500 with a JSON-RPC error",
     [](auto& server, auto&) {
       // A JSON-RPC error object in a 500 body takes precedence over the HTTP status.
       server.on("POST", "/raw", testserver::respond::json(500, R"({"error":{"code":-32000,"message":"busy"}})"));
     },
     true, false, {rpcError + "-32000 reason=(busy)"}},
    {"HTTP 500 with JSON without error",
     [](auto& server, auto&) { server.on("POST", "/raw", testserver::respond::json(500, R"({"x":1})")); }, true, false,
     {rpcError + "0"}},
    {"truncated JSON",
     [](auto& server, auto&) { server.on("POST", "/raw", testserver::respond::json(200, R"({"jsonrpc":"2.0","id":)")); },
     true, false, {"error NSCocoaErrorDomain 3840"}},
    {"JSON with trailing garbage",
     [](auto& server, auto&) {
       // Valid JSON followed by more text is rejected with the same error as truncated JSON.
       server.on("POST", "/raw", testserver::respond::json(200, R"({"jsonrpc":"2.0","id":"x","result":{}} {})"));
     },
     true, false, {"error NSCocoaErrorDomain 3840"}},
    {"success that is not JSON", [](auto& server, auto&) { server.on("POST", "/raw", testserver::respond::with(200, "ok")); },
     true, false, {"nothing"}},
    {"batch answered in order",
     [](auto&, auto& endpoint) {
       endpoint.setReply("m1", Reply::withResult(R"({"title":"one"})"));
       endpoint.setReply("m2", Reply::withResult(R"({"title":"two"})"));
       endpoint.setReply("m3", Reply::withResult(R"({"title":"three"})"));
     },
     false, true, {"batch", "object JRCTestItem one", "object JRCTestItem two", "object JRCTestItem three"}},
    {"batch answered out of order with an error and a missing part",
     [](auto&, auto& endpoint) {
       // Answers come back in reverse order and m3 gets none, yet the expected member outcomes
       // stay in m1, m2, m3 order.
       endpoint.setAnswersReversed(true);
       endpoint.setReply("m1", Reply::withResult(R"({"title":"one"})"));
       endpoint.setReply("m2", Reply::withError(400, "bad"));
       endpoint.setReply("m3", Reply::none());
     },
     false, true, {"batch", "object JRCTestItem one", rpcError + "400 reason=(bad)", serviceError + "-3000"}},
    {"batch member answered with neither result nor error",
     [](auto&, auto& endpoint) {
       endpoint.setReply("m1", Reply::neither());
       endpoint.setReply("m2", Reply::withResult(R"({"title":"two"})"));
       // A null result for an expected class yields an empty object of that class, not "nothing".
       endpoint.setReply("m3", Reply::withResult("null"));
     },
     false, true, {"batch", serviceError + "-3002", "object JRCTestItem two", "object JRCTestItem"}},
    {"batch answered with one error object",
     [](auto& server, auto&) {
       // A single error object in answer to a batch reaches the batch completion and each of the
       // three members alike.
       server.on("POST", "/raw",
                 testserver::respond::json(200, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"));
     },
     true, true,
     {rpcError + "-32700 reason=(Parse error)", rpcError + "-32700 reason=(Parse error)",
      rpcError + "-32700 reason=(Parse error)", rpcError + "-32700 reason=(Parse error)"}},
    {"batch over HTTP 500 with HTML",
     [](auto& server, auto&) { server.on("POST", "/raw", testserver::respond::with(500, "<p>x</p>", {}, "text/html")); },
     true, true,
     {"error com.zantor.HTTPStatus 500 reason=<p>x</p>", "error com.zantor.HTTPStatus 500 reason=<p>x</p>",
      "error com.zantor.HTTPStatus 500 reason=<p>x</p>", "error com.zantor.HTTPStatus 500 reason=<p>x</p>"}},
};

// Combines the service fixture (server_, endpoint_, service_) with the parameter table.
class JRCServiceAnswersTest : public JRCServiceTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(JRCServiceAnswersTest, CallbacksReceiveTheOutcomeOfEachCall) {
  const AnswerCase& c = GetParam();
  c.script(*server_, *endpoint_);
  // Must come after the script, which is what registers the "/raw" handler.
  if (c.raw) service_->setRpcURL(platform::Url::parse(server_->url("/raw", "localhost")));

  std::vector<std::string> got;
  int calls = 0;
  auto completion = [&](const std::shared_ptr<JRCServiceTicket>&, const std::shared_ptr<JRCRObject>& object,
                        const std::optional<platform::Error>& error) {
    ++calls;
    // Inserting at the front puts the whole call's outcome first, whenever it arrives relative to
    // the members. A batch without error records just "batch".
    got.insert(got.begin(), error || !c.batch ? describe(object, error) : "batch");
  };
  if (!c.batch) {
    auto query = JRCQuery::queryWithMethodName("m1");
    query->setExpectedObjectClass(&JRCTestItem::staticClass());
    ASSERT_NE(service_->executeQuery(query, completion), nullptr);
  } else {
    auto batch = JRCBatchQuery::batchQuery();
    for (const char* method : {"m1", "m2", "m3"}) {
      auto member = JRCQuery::queryWithMethodName(method);
      member->setExpectedObjectClass(&JRCTestItem::staticClass());
      // Each member appends its own outcome, so the members' order in got is the order they were
      // called back.
      member->setCompletionBlock([&got](const auto&, const auto& object, const auto& error) {
        got.push_back(describe(object, error));
      });
      batch->addQuery(member);
    }
    ASSERT_NE(service_->executeQuery(batch, completion), nullptr);
  }
  // Waits for the one completion; the members are expected to have reported by then.
  ASSERT_TRUE(waitFor([&] { return calls == 1; }));
  EXPECT_EQ(got, c.expected);
  // Nothing calls back twice.
  platform::runMainLoopUntil([] { return false; }, 0.05);
  EXPECT_EQ(calls, 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, JRCServiceAnswersTest, ::testing::ValuesIn(kAnswerCases),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) {
                           std::string name;
                           // gtest parameter names may hold only letters, digits and underscores,
                           // so every other character becomes '_': "single result" gives
                           // "single_result".
                           for (const char* p = info.param.name; *p; ++p) name += std::isalnum(*p) ? *p : '_';
                           return name;
                         });

}  // namespace
