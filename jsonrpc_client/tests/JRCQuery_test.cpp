// Queries, batches and the sorting of batch answers.
#include <gtest/gtest.h>

#include "jsonrpc_client/JRCBatchQuery.h"
#include "jsonrpc_client/tests/JRCTestSupport.h"

namespace {

// Returns the number after the four-character prefix of a request id, so "jrc_17" gives 17;
// std::stoul throws if what follows the prefix is not a number.
unsigned long idNumber(const std::string& id) { return std::stoul(id.substr(4)); }

// Request ids count up by one per query. Copying keeps the id but still takes the next number:
// after second, the copy takes one and third lands at second + 2. An empty method name returns
// null yet still takes a number, which is why nextRequestID() is third + 2.
TEST(JRCQueryTest, IdsRiseByOneAndEveryCopyDrawsOne) {
  auto first = JRCQuery::queryWithMethodName("notes.list");
  ASSERT_TRUE(first->requestID().starts_with("jrc_"));
  auto second = JRCQuery::queryWithMethodName("notes.list");
  EXPECT_EQ(idNumber(second->requestID()), idNumber(first->requestID()) + 1);
  auto copy = second->copy();
  EXPECT_EQ(copy->requestID(), second->requestID());
  auto third = JRCQuery::queryWithMethodName("notes.list");
  EXPECT_EQ(idNumber(third->requestID()), idNumber(second->requestID()) + 2);
  EXPECT_EQ(JRCQuery::queryWithMethodName(""), nullptr);
  EXPECT_EQ(idNumber(JRCQuery::nextRequestID()), idNumber(third->requestID()) + 2);
}

// Copies a list query after setting each kind of state, then checks which parts the copy shares
// with the original and which it holds apart.
TEST(JRCQueryTest, CopyHasItsOwnParametersButSharesTheBodyObject) {
  auto query = JRCQuery::queryWithMethodName<JRCTestListQuery>("notes.list");
  query->setFolder("f1");
  query->setBodyObject(JRCTestItem::object());
  query->setURLQueryParameters(JRCStringDictionary{{"u", "1"}});
  query->setCompletionBlock([](const auto&, const auto&, const auto&) {});
  auto copy = std::dynamic_pointer_cast<JRCTestListQuery>(query->copy());
  ASSERT_NE(copy, nullptr);
  copy->setFolder("f2");
  EXPECT_EQ(query->folder().value(), "f1");
  // The original's JSON still carries "f1" after the copy switched to "f2", so the folder
  // parameter was not shared.
  EXPECT_EQ(jsonValue(R"({"folderId":"f1"})"), platform::json::Value(query->JSON()));
  // Comparing the shared pointers checks for the same body object, not an equal one.
  EXPECT_EQ(copy->bodyObject(), query->bodyObject());
  EXPECT_EQ(copy->urlQueryParameters(), query->urlQueryParameters());
  EXPECT_TRUE(copy->completionBlock());
  // Stopping the copy drops only the copy's completion closure; the original keeps its own.
  copy->executionDidStop();
  EXPECT_FALSE(copy->completionBlock());
  EXPECT_TRUE(query->completionBlock());
}

// Parameters set as b then a are listed by name as (a,b) in the description.
TEST(JRCQueryTest, DescriptionNamesSortedParameters) {
  auto query = JRCQuery::queryWithMethodName("m");
  query->setJSONValue(platform::json::Value(1), "b");
  query->setJSONValue(platform::json::Value(2), "a");
  query->setURLQueryParameters(JRCStringDictionary{{"z", "1"}});
  const std::string text = query->description();
  EXPECT_NE(text.find("{method:m params:(a,b) urlQParams:(z)}"), std::string::npos) << text;
}

// A batch copy carries the skip-authorization flag, URL parameters, extra headers and test
// closure. Each member is a new query object that keeps the member's request id.
TEST(JRCBatchQueryTest, CopyCarriesSettingsAndMemberCopiesWithTheirIds) {
  auto a = JRCQuery::queryWithMethodName("a");
  auto batch = JRCBatchQuery::batchQueryWithQueries({a});
  batch->setShouldSkipAuthorization(true);
  batch->setURLQueryParameters(JRCStringDictionary{{"p", "1"}});
  batch->setAdditionalHTTPHeaders(JRCStringDictionary{{"X-H", "v"}});
  batch->setTestBlock([](const auto&, auto) {});
  auto copy = batch->copy();
  EXPECT_TRUE(copy->shouldSkipAuthorization());
  EXPECT_EQ(copy->urlQueryParameters(), batch->urlQueryParameters());
  EXPECT_EQ(copy->additionalHTTPHeaders(), batch->additionalHTTPHeaders());
  EXPECT_TRUE(copy->testBlock());
  ASSERT_EQ(copy->queries().size(), 1u);
  EXPECT_NE(copy->queries()[0], a);
  EXPECT_EQ(copy->queries()[0]->requestID(), a->requestID());
}

// After a first lookup, the test requires that members added later can still be found by id. An
// unknown id returns null.
TEST(JRCBatchQueryTest, LookupFindsMembersAddedAfterAnEarlierLookup) {
  auto batch = JRCBatchQuery::batchQuery();
  auto a = JRCQuery::queryWithMethodName("a");
  batch->addQuery(a);
  EXPECT_EQ(batch->queryForRequestID(a->requestID()), a);
  auto b = JRCQuery::queryWithMethodName("b");
  batch->addQuery(b);
  EXPECT_EQ(batch->queryForRequestID(b->requestID()), b);
  EXPECT_EQ(batch->queryForRequestID("jrc_none"), nullptr);
}

// What one request id of a sorted batch answer became.
std::string outcomeOf(const JRCBatchResult& result, const std::string& id) {
  // Failures are looked up first, so an id present in both maps reads as a failure. An id in
  // neither reads as "missing".
  if (auto failure = result.failures().find(id); failure != result.failures().end()) {
    const auto error = failure->second->foundationError();
    return "failure " + error.domain() + " " + std::to_string(error.code());
  }
  if (auto success = result.successes().find(id); success != result.successes().end()) {
    // A success stored with no object reads "success null".
    return success->second ? "success " + success->second->objectClass().name() : "success null";
  }
  return "missing";
}

TEST(JRCBatchResultTest, SortsAnswersByIdWhateverTheirOrder) {
  struct Case {
    const char* name;
    const char* answers;
    std::map<std::string, std::string> expected;
  };
  // Each prefix ends in a space so the expected error code can be appended.
  const std::string rpc = "failure com.zantor.JRCJSONRPCErrorDomain ";
  const std::string client = "failure com.zantor.JRCServiceDomain ";
  const Case cases[] = {
      {"out of order, result and error",
       R"([{"id":"jrc_2","result":{"title":"t"}},{"id":"jrc_1","error":{"code":400,"message":"bad"}}])",
       {{"jrc_1", rpc + "400"}, {"jrc_2", "success JRCTestItem"}}},
      {"null result: an empty object of the id's class, else no object",
       R"([{"id":"jrc_1","result":null},{"id":"jrc_3","result":null}])",
       {{"jrc_1", "success JRCTestItem"}, {"jrc_3", "success null"}}},
      {"neither result nor error fails that call", R"([{"id":"jrc_1"},{"id":"jrc_2","result":{"a":1}}])",
       {{"jrc_1", client + "-3002"}, {"jrc_2", "success JRCTestItem"}}},
      {"a second answer for one id fails that call",
       R"([{"id":"jrc_1","result":{"a":1}},{"id":"jrc_1","result":{"a":2}},{"id":"jrc_2","result":{"a":1}}])",
       {{"jrc_1", client + "-3003"}, {"jrc_2", "success JRCTestItem"}}},
      {"an error that is no object", R"([{"id":"jrc_1","error":"boom"}])", {{"jrc_1", client + "-3002"}}},
      {"answers without a string id and non-objects are left out",
       R"([{"id":7,"result":{}},{"result":{}},5,"x",{"id":"jrc_2","result":{"a":1}}])",
       {{"jrc_1", "missing"}, {"jrc_2", "success JRCTestItem"}}},
  };
  // Only jrc_1 and jrc_2 are mapped to a class. That is why jrc_3's null result in the second case
  // yields no object, while jrc_1's yields an empty JRCTestItem.
  const JRCBatchClassMap classes{{"jrc_1", &JRCTestItem::staticClass()}, {"jrc_2", &JRCTestItem::staticClass()}};
  for (const auto& c : cases) {
    // Parses the whole answer array as a batch result, using the class map to choose each id's
    // object class.
    auto object = JRCObject::objectForJSON(jsonValue(c.answers), &JRCBatchResult::staticClass(), nullptr, &classes);
    auto result = std::dynamic_pointer_cast<JRCBatchResult>(object);
    ASSERT_NE(result, nullptr) << c.name;
    for (const auto& [id, expected] : c.expected) EXPECT_EQ(outcomeOf(*result, id), expected) << c.name << " " << id;
  }
}

// With no class map the answers are still sorted by id. "a" becomes one success and "b" becomes
// one failure, and the copy keeps both counts.
TEST(JRCBatchResultTest, CopyKeepsSuccessesAndFailures) {
  auto result = std::dynamic_pointer_cast<JRCBatchResult>(JRCObject::objectForJSON(
      jsonValue(R"([{"id":"a","result":{"x":1}},{"id":"b","error":{"code":1}}])"), &JRCBatchResult::staticClass(),
      nullptr, nullptr));
  auto copy = std::dynamic_pointer_cast<JRCBatchResult>(result->copy());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->successes().size(), 1u);
  EXPECT_EQ(copy->failures().size(), 1u);
  EXPECT_NE(copy->description().find("(successes:1 failures:1)"), std::string::npos);
}

}  // namespace
