// Queries: request ids, copies, parameters and invalidation.
#include <gtest/gtest.h>

#include "rest_client/tests/JRCRTestClasses.h"
#include "rest_client/tests/JRCRTestQueries.h"
#include "rest_client/tests/JRCRTestSupport.h"

namespace {

// Request ids are "jrcr_" followed by a decimal counter; this returns that counter so tests can
// compare ids as numbers.
std::uint64_t idNumber(const std::string& requestID) {
  EXPECT_TRUE(requestID.starts_with("jrcr_")) << requestID;
  return std::stoull(requestID.substr(5));
}

TEST(JRCRQueryTest, QueryWithEmptyTemplateIsNothing) {
  // An empty path template yields no query.
  EXPECT_EQ(JRCRQuery::make(""), nullptr);
  EXPECT_NE(JRCRQuery::make("items"), nullptr);
}

TEST(JRCRQueryTest, QueriesMadeInTurnCarryConsecutiveIdsAndACopyKeepsItsSourcesId) {
  auto first = JRCRQuery::make("a");
  auto second = JRCRQuery::make("b");
  // Each new query takes the next number from a shared counter.
  EXPECT_EQ(idNumber(second->requestID()), idNumber(first->requestID()) + 1);
  auto copy = second->copy();
  EXPECT_EQ(copy->requestID(), second->requestID());
  // Making the copy still drew a number.
  EXPECT_EQ(idNumber(JRCRQuery::make("c")->requestID()), idNumber(second->requestID()) + 2);
}

TEST(JRCRQueryTest, CopyHasIndependentParametersButSharesTheBodyObjectAndKeepsItsClass) {
  auto query = TestItemQuery::queryWithItemId("7", &TestObject::staticClass());
  // tags is an array parameter stored straight into the query's JSON.
  query->setJSONValue(platform::json::Value(jsonValue(R"(["a"])")), "tags");
  auto body = TestObject::object();
  query->setBodyObject(body);
  auto copy = std::dynamic_pointer_cast<TestItemQuery>(query->copy());
  ASSERT_NE(copy, nullptr);
  copy->JSON()->find("tags")->array()->push_back("b");
  copy->setItemId("8");
  // Appending to the copy's tags and changing its item id leave the original's values as they
  // were.
  EXPECT_EQ(jsonText(*query->JSONValueForKey("tags")), R"(["a"])");
  EXPECT_EQ(query->itemId().value(), "7");
  // The body object is shared rather than copied, while the expected class and path parameter
  // names carry over.
  EXPECT_EQ(copy->bodyObject(), body);
  EXPECT_EQ(copy->expectedObjectClass(), &TestObject::staticClass());
  EXPECT_EQ(copy->pathParameterNames(), std::vector<std::string>{"itemId"});
}

TEST(JRCRQueryTest, ParametersGoThroughTheirJSONNamesAndNothingRemovesThem) {
  auto query = TestItemQuery::queryWithItemId("1", nullptr);
  EXPECT_TRUE(query->filter().isAbsent());
  query->setFilter("done");
  EXPECT_EQ(*query->JSONValueForKey("q")->string(), "done");
  // Setting a parameter to nullopt removes it from the JSON.
  query->setJSONValue(std::nullopt, "q");
  EXPECT_EQ(query->JSONValueForKey("q"), nullptr);
  auto bare = JRCRQuery::make("x");
  bare->setJSONValue(std::nullopt, "q");
  // On a query with no parameters, removing one leaves the JSON null rather than creating an empty
  // dictionary.
  EXPECT_EQ(bare->JSON(), nullptr);
}

TEST(JRCRQueryTest, FreshQueryHasNoExecutionParametersAndInvalidationDropsTheClosure) {
  auto query = JRCRQuery::make("x");
  EXPECT_FALSE(query->hasExecutionParameters());
  query->executionParameters()->setRetryEnabled(true);
  // Execution parameters count as present once one of them has been set.
  EXPECT_TRUE(query->hasExecutionParameters());
  query->setCompletionBlock([](const auto&, const auto&, const auto&) {});
  query->invalidateQuery();
  EXPECT_TRUE(query->isQueryInvalid());
  // Invalidation drops the completion closure and the execution parameters.
  EXPECT_FALSE(query->completionBlock());
  EXPECT_FALSE(query->hasExecutionParameters());
  // A copy of an invalid query is invalid as well.
  EXPECT_TRUE(query->copy()->isQueryInvalid());
}

TEST(JRCRQueryTest, ResourceURLQueryCopyKeepsItsURL) {
  auto url = *platform::Url::parse("https://example.test/a?b=1");
  auto query = JRCRResourceURLQuery::queryWithResourceURL(url, &TestObject::staticClass());
  auto copy = std::dynamic_pointer_cast<JRCRResourceURLQuery>(query->copy());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->resourceURL(), url);
  // A query built from a resource URL carries this fixed placeholder as its path template.
  EXPECT_EQ(copy->pathURITemplate(), "_usingJRCRResourceURLQuery_");
}

}  // namespace
