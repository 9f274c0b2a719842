/*
 * Tests Predicate::parse at its two edges. Malformed syntax, unsupported specifiers and argument
 * lists of the wrong length must fail with InvalidPredicate. Valid formats must describe
 * themselves as text that parses back to the same description, with arguments written inline.
 */
#include "platform/store/tests/test_support.h"

namespace platform::store_test {
namespace {

TEST(PredicateParseTest, MalformedFormatsAreErrors) {
  // The cases cover argument counts that are too short or too long, unsupported specifiers (%d,
  // %K), a subquery variable without '$', a subquery used without @count or with @sum, an unknown
  // option letter, and nesting 300 levels deep, which must return an error.
  const std::vector<std::pair<std::string, std::vector<PredicateArgument>>> cases = {
      {"", {}},
      {"title ==", {}},
      {"== 1", {}},
      {"title == 'open", {}},
      {"title === 1", {}},
      {"title == %d", {1}},
      {"title == %K", {"x"}},
      {"(title == 1", {}},
      {"title == 1)", {}},
      {"title == %@", {}},
      {"title == 1", {"extra"}},
      {"title == %@ && text == %@", {"one"}},
      {"SUBQUERY(nodeLabels, l, l.labelId == 1).@count > 0", {}},
      {"SUBQUERY(nodeLabels, $l, $l.labelId == 1) > 0", {}},
      {"SUBQUERY(nodeLabels, $l, $l.labelId == 1).@sum > 0", {}},
      {"title IN", {}},
      {"title ==[x] 'b'", {}},
      {"title ==[c 'b'", {}},
      {"NOT", {}},
      {"title. == 1", {}},
      {"title == 1 AND", {}},
      {"title == 1 OR OR title == 2", {}},
      {"title == 1.2.3", {}},
      {"title == 99999999999999999999999e99999", {}},
      {"in == 1", {}},
      {"title == 1 # comment", {}},
      {"$ == 1", {}},
      {std::string(300, '(') + "title == 1" + std::string(300, ')'), {}},
      {[] {
         std::string deep;
         for (int i = 0; i < 300; ++i) deep += "NOT ";
         return deep + "title == 1";
       }(),
       {}},
  };
  for (const auto& [format, arguments] : cases) {
    auto predicate = Predicate::parse(format, arguments);
    ASSERT_FALSE(predicate) << format;
    // Every malformed input must fail with the one InvalidPredicate code rather than some other
    // error.
    EXPECT_EQ(predicate.error().code(), static_cast<std::int64_t>(StoreErrorCode::InvalidPredicate)) << format;
  }
}

// Descriptions read back as the same predicate (dates and arrays, which have no literal form here,
// only describe).
TEST(PredicateParseTest, DescriptionsReadBackAsTheSamePredicate) {
  const std::vector<std::pair<std::string, std::vector<PredicateArgument>>> cases = {
      {"(accountId == %@ && (isArchived == 0 || isArchived == nil) && count < 2.5)", {"acc\"1"}},
      {"blobType ==[c] %@ && extractedText contains[cd] %@", {"IMAGE", "caf\xC3\xA9"}},
      {"clientId == 'a' OR NOT (sortValue >= -3)", {}},
      {"SUBQUERY(nodeLabels, $nodeLabel, $nodeLabel.labelId == %@ && $nodeLabel.timeDeleted == nil).@count > 0", {"L"}},
      {"node.accountId = 'x' AND TRUEPREDICATE", {}},
  };
  for (const auto& [format, arguments] : cases) {
    auto first = Predicate::parse(format, arguments);
    ASSERT_TRUE(first) << first.error().description();
    // This reparse takes no arguments, so it only succeeds if description() wrote every argument
    // as a literal, including the escaped quote in "acc\"1".
    auto second = Predicate::parse(first->description());
    ASSERT_TRUE(second) << first->description() << ": " << second.error().description();
    // The descriptions are compared rather than the predicates: describing the reparsed predicate
    // must reproduce the same text.
    EXPECT_EQ(second->description(), first->description());
  }
  // A nullptr argument describes as nil, an array as a brace list, and the keywords come back in
  // uppercase ("and" becomes AND, "in" becomes IN).
  EXPECT_EQ(Predicate::parse("a == %@ and b in %@", {nullptr, std::vector<Value>{1, "x"}})->description(),
            "a == nil AND b IN {1, \"x\"}");
  EXPECT_EQ(Predicate::parse("t > %@", {Date::fromSecondsSince1970(0.5)})->description(), "t > date(0.5)");
}

}  // namespace
}  // namespace platform::store_test
