// Every predicate form, answered three ways that must agree with each other and with the expected
// answer: by the store's SQL (saved rows), by a fetch over unsaved objects (in memory), and by
// Predicate::evaluate on saved objects.
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "platform/store/tests/test_support.h"

namespace platform::store_test {
namespace {

// The date at zero seconds is a present value, distinct from nil (Value()); the cases test `==
// kEmpty` and `== nil` separately, and n7's negative date sorts below it.
const Date kEmpty = Date::fromSecondsSince1970(0);

// In each row a default Value() leaves that attribute absent (nil); the field order matches the
// setValue calls in fill.
struct NoteRow {
  const char* clientId;
  Value accountId, title, text, isArchived, sortValue, count, score, timeTrashed, payload;
};

// This is a function-local static, so the row order is fixed; fill inserts notes in this order,
// and the tie in the sort test relies on it.
const std::vector<NoteRow>& notes() {
  static const std::vector<NoteRow> rows = {
      {"n1", "a", "Apple", "50% off_sale", false, std::int64_t{10}, 1, 1.5, kEmpty, Bytes{1, 2}},
      {"n2", "a", "apple", "Caf\xC3\xA9 au lait", true, std::int64_t{20}, 2, -0.5, Date::fromSecondsSince1970(100.25), Bytes{}},
      {"n3", "a", "", "CAFE", Value(), std::int64_t{30}, Value(), 2.0, Value(), Value()},
      {"n4", "b", Value(), "stra\xC3\x9F" "e", false, std::int64_t{-5}, 0, Value(), kEmpty, Bytes{3}},
      {"n5", "b", "\xC3\x84pfel", Value(), Value(), Value(), 5, 0.0, Date::fromSecondsSince1970(50), Value()},
      {"n6", Value(), "zeta", "100%", true, std::numeric_limits<std::int64_t>::max(), -1, 1e300, kEmpty, Value()},
      {"n7", "a", "Banana", "ab_c", false, std::int64_t{10}, 1, 1.5, Date::fromSecondsSince1970(-1.5), Value()},
      {"n8", "c", "apple pie", "apple pie recipe", false, std::int64_t{0}, 3, Value(), kEmpty, Value()},
  };
  return rows;
}

// Rows are referred to by `name` in the cases; nl4 has no note, and nl5 has no labelId.
struct LabelRow {
  const char* name;  // how the cases name the row
  Value labelId;
  const char* node;  // client id of the note, or nullptr
  Value timeDeleted;
};

// Note n1 has two labels (nl1 and nl2) and n2 has one; these counts decide the SUBQUERY cases.
const std::vector<LabelRow>& labels() {
  static const std::vector<LabelRow> rows = {
      {"nl1", "L1", "n1", kEmpty},
      {"nl2", "L2", "n1", Date::fromSecondsSince1970(5)},
      {"nl3", "L2", "n2", kEmpty},
      {"nl4", "L3", nullptr, Value()},
      {"nl5", Value(), "n4", kEmpty},
  };
  return rows;
}

// Inserts the dataset and records each row's object id under its name.
void fill(ManagedObjectContext& context, std::map<std::string, ObjectId>& ids) {
  // Notes are indexed by client id so that the label loop can link each label to its note after
  // all the notes exist.
  std::map<std::string, std::shared_ptr<ManagedObject>> byClientId;
  for (const auto& row : notes()) {
    auto note = context.insertNewObject("Note");
    note->setValue("clientId", row.clientId);
    note->setValue("accountId", row.accountId);
    note->setValue("title", row.title);
    note->setValue("text", row.text);
    note->setValue("isArchived", row.isArchived);
    note->setValue("sortValue", row.sortValue);
    note->setValue("count", row.count);
    note->setValue("score", row.score);
    note->setValue("timeTrashed", row.timeTrashed);
    note->setValue("payload", row.payload);
    byClientId[row.clientId] = note;
  }
  for (const auto& row : labels()) {
    auto link = context.insertNewObject("NodeLabel");
    link->setValue("labelId", row.labelId);
    link->setValue("timeDeleted", row.timeDeleted);
    // The link is set only when the row names a note, so nl4 keeps a nil node; the cases
    // "node.accountId == nil" and "node != %@" rely on this.
    if (row.node) link->setToOne("node", byClientId[row.node]);
    ids[row.name] = link->objectId();
  }
  // Notes (n*) and labels (nl*) share one map of names, so their names must never collide.
  for (auto& [clientId, note] : byClientId) ids[clientId] = note->objectId();
}

struct Case {
  std::string entity;
  std::string format;
  // Arguments, given the ids of the context being asked (object arguments differ per context).
  std::function<std::vector<PredicateArgument>(const std::map<std::string, ObjectId>&)> arguments;
  // These are the row names of the expected matches: client ids for Note cases and label names for
  // NodeLabel cases.
  std::set<std::string> expected;
};

using Ids = std::map<std::string, ObjectId>;
// This wraps a fixed argument list in a function that ignores the ids; it is used by every case
// whose arguments are not object ids.
std::function<std::vector<PredicateArgument>(const Ids&)> args(std::vector<PredicateArgument> list) {
  return [list](const Ids&) { return list; };
}
const auto none = args({});

// This returns every note's client id except those excluded; allNotesBut({}) gives all eight
// notes.
std::set<std::string> allNotesBut(std::set<std::string> excluded) {
  std::set<std::string> out;
  for (const auto& row : notes())
    if (!excluded.count(row.clientId)) out.insert(row.clientId);
  return out;
}

const std::vector<Case>& cases() {
  // The expectations pin down nil handling: "accountId != 'a'" includes n6 (nil accountId), "text
  // contains ''" excludes only n5 (nil text), and "count < 1.5" gives n1 (1), n4 (0), n6 (-1) and
  // n7 (1) but not n3, whose count is nil. "title < 'a'" compares bytes, so it matches "Apple",
  // "Banana" and "" but not n4 (nil) or n5, whose title starts with a non-ASCII byte.
  static const std::vector<Case> table = {
      {"Note", "accountId == %@", args({"a"}), {"n1", "n2", "n3", "n7"}},
      {"Note", "accountId = 'a'", none, {"n1", "n2", "n3", "n7"}},
      {"Note", "accountId != %@", args({"a"}), {"n4", "n5", "n6", "n8"}},
      {"Note", "accountId == nil", none, {"n6"}},
      {"Note", "accountId != NULL", none, allNotesBut({"n6"})},
      {"Note", "title == ''", none, {"n3"}},
      {"Note", "title != ''", none, allNotesBut({"n3"})},
      {"Note", "title == nil", none, {"n4"}},
      {"Note", "title ==[c] %@", args({"APPLE"}), {"n1", "n2"}},
      {"Note", "title ==[cd] 'apfel'", none, {"n5"}},
      {"Note", "title ==[c] 'apfel'", none, {}},
      {"Note", "title !=[c] 'APPLE'", none, allNotesBut({"n1", "n2"})},
      {"Note", "text contains[cd] %@", args({"cafe"}), {"n2", "n3"}},
      {"Note", "text CONTAINS %@", args({"%"}), {"n1", "n6"}},
      {"Note", "text contains '_'", none, {"n1", "n7"}},
      {"Note", "text contains[c] 'STRASSE'", none, {"n4"}},
      {"Note", "text contains ''", none, allNotesBut({"n5"})},
      {"Note", "title contains[c] nil", none, {}},
      {"Note", "isArchived == 0 || isArchived == nil", none, {"n1", "n3", "n4", "n5", "n7", "n8"}},
      {"Note", "isArchived == 1", none, {"n2", "n6"}},
      {"Note", "isArchived == YES", none, {"n2", "n6"}},
      {"Note", "isArchived != 1", none, {"n1", "n3", "n4", "n5", "n7", "n8"}},
      {"Note", "NOT (isArchived == 1)", none, {"n1", "n3", "n4", "n5", "n7", "n8"}},
      {"Note", "NOT title == 'Apple'", none, allNotesBut({"n1"})},
      {"Note", "sortValue > 10", none, {"n2", "n3", "n6"}},
      {"Note", "sortValue >= 10", none, {"n1", "n2", "n3", "n6", "n7"}},
      {"Note", "sortValue < 0", none, {"n4"}},
      {"Note", "sortValue <= %@", args({0}), {"n4", "n8"}},
      {"Note", "sortValue =< 0", none, {"n4", "n8"}},
      {"Note", "!(sortValue < 10)", none, {"n1", "n2", "n3", "n5", "n6", "n7"}},
      {"Note", "sortValue == 9223372036854775807", none, {"n6"}},
      {"Note", "sortValue > nil", none, {}},
      {"Note", "score > 1", none, {"n1", "n3", "n6", "n7"}},
      {"Note", "score == 2", none, {"n3"}},
      {"Note", "count < 1.5", none, {"n1", "n4", "n6", "n7"}},
      {"Note", "count <> 1", none, allNotesBut({"n1", "n7"})},
      {"Note", "timeTrashed == %@", args({kEmpty}), {"n1", "n4", "n6", "n8"}},
      {"Note", "timeTrashed > %@", args({kEmpty}), {"n2", "n5"}},
      {"Note", "timeTrashed < %@", args({kEmpty}), {"n7"}},
      {"Note", "timeTrashed == nil || timeTrashed == %@", args({kEmpty}), {"n1", "n3", "n4", "n6", "n8"}},
      {"Note", "clientId IN %@", args({std::vector<Value>{"n1", "n3", "zz", Value()}}), {"n1", "n3"}},
      {"Note", "clientId in %@", args({std::vector<Value>{}}), {}},
      {"Note", "NOT (clientId IN %@)", args({std::vector<Value>{"n1"}}), allNotesBut({"n1"})},
      {"Note", "sortValue IN %@", args({std::vector<Value>{10, 30}}), {"n1", "n3", "n7"}},
      {"Note", "payload == %@", args({Bytes{1, 2}}), {"n1"}},
      {"Note", "payload == %@", args({Bytes{}}), {"n2"}},
      {"Note", "payload != nil", none, {"n1", "n2", "n4"}},
      {"Note", "(accountId == 'a' AND sortValue > 10) OR title == 'zeta'", none, {"n2", "n3", "n6"}},
      {"Note", "accountId == 'a' && NOT (isArchived == 1) && timeTrashed == %@", args({kEmpty}), {"n1"}},
      {"Note", "SUBQUERY(nodeLabels, $l, $l.labelId IN %@ && $l.timeDeleted == %@).@count > 0",
       args({std::vector<std::string>{"L1", "L2"}, kEmpty}), {"n1", "n2"}},
      {"Note", "SUBQUERY(nodeLabels, $l, $l.labelId == 'L2').@count == 1", none, {"n1", "n2"}},
      {"Note", "SUBQUERY(nodeLabels, $l, $l.labelId == 'L2').@count == 0", none, allNotesBut({"n1", "n2"})},
      {"Note", "subquery(nodeLabels, $l, TRUEPREDICATE).@count >= 2", none, {"n1"}},
      {"Note", "SUBQUERY(nodeLabels, $l, $l.node.title == title).@count == 2", none, {"n1"}},
      {"Note", "%@ == accountId", args({"b"}), {"n4", "n5"}},
      {"Note", "10 < sortValue", none, {"n2", "n3", "n6"}},
      {"Note", "title == title", none, allNotesBut({})},
      {"Note", "title < 'a'", none, {"n1", "n3", "n7"}},
      {"Note", "TRUEPREDICATE", none, allNotesBut({})},
      {"Note", "FALSEPREDICATE", none, {}},
      {"NodeLabel", "node.accountId == %@", args({"a"}), {"nl1", "nl2", "nl3"}},
      {"NodeLabel", "node.accountId == nil", none, {"nl4"}},
      {"NodeLabel", "node == %@", [](const Ids& ids) { return std::vector<PredicateArgument>{ids.at("n1")}; }, {"nl1", "nl2"}},
      {"NodeLabel", "node != %@", [](const Ids& ids) { return std::vector<PredicateArgument>{ids.at("n1")}; },
       {"nl3", "nl4", "nl5"}},
      {"NodeLabel", "node IN %@",
       [](const Ids& ids) { return std::vector<PredicateArgument>{std::vector<Value>{ids.at("n2"), ids.at("n4")}}; },
       {"nl3", "nl5"}},
      {"NodeLabel", "node != nil AND node.isArchived == 1", none, {"nl3"}},
      {"NodeLabel", "labelId ==[c] 'l2'", none, {"nl2", "nl3"}},
      {"NodeLabel", "NOT (node.title == 'Apple')", none, {"nl3", "nl4", "nl5"}},
  };
  return table;
}

// There are two stores: `saved_` holds committed rows that are read through a fresh context, and
// `pending_` stays empty while the same rows wait unsaved in pendingContext_.
class PredicateAgreementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved rows, answered by SQL.
    saved_ = openStore(folder_ / "saved.sqlite");
    savedContext_ = ManagedObjectContext::make(ManagedObjectContext::ConcurrencyType::PrivateQueue, saved_);
    savedContext_->performAndWait([&] {
      fill(*savedContext_, savedIds_);
      ASSERT_TRUE(savedContext_->save());
    });
    // A fresh context on the saved store, so nothing is pending or registered.
    readContext_ = ManagedObjectContext::make(ManagedObjectContext::ConcurrencyType::PrivateQueue, saved_);
    // The same rows unsaved, over an empty store: answered in memory.
    pending_ = openStore(folder_ / "pending.sqlite");
    // pendingContext_ is never saved, so its fetches can only find these objects among its own
    // pending inserts.
    pendingContext_ = ManagedObjectContext::make(ManagedObjectContext::ConcurrencyType::PrivateQueue, pending_);
    pendingContext_->performAndWait([&] { fill(*pendingContext_, pendingIds_); });
  }

  // The row names of fetched objects.
  static std::set<std::string> names(const std::vector<std::shared_ptr<ManagedObject>>& objects, const Ids& ids) {
    std::set<std::string> out;
    for (const auto& object : objects)
      for (const auto& [name, id] : ids)
        if (id == object->objectId()) out.insert(name);
    return out;
  }

  ScratchFolder folder_;
  std::shared_ptr<PersistentStoreCoordinator> saved_, pending_;
  std::shared_ptr<ManagedObjectContext> savedContext_, readContext_, pendingContext_;
  Ids savedIds_, pendingIds_;
};

TEST_F(PredicateAgreementTest, SqlAndMemoryGiveTheExpectedAnswers) {
  for (const auto& test : cases()) {
    SCOPED_TRACE(test.entity + ": " + test.format);
    std::set<std::string> bySql, byMemory, byEvaluate;
    readContext_->performAndWait([&] {
      // Arguments are built from savedIds_ because object arguments must be ids from the store
      // that is being queried.
      auto predicate = parsed(test.format, test.arguments(savedIds_));
      bySql = names(fetchAll(*readContext_, request(test.entity, predicate)), savedIds_);
      // The evaluate path fetches every object of the entity without a predicate and tests each
      // object in C++; an evaluation error fails the test.
      for (const auto& object : fetchAll(*readContext_, request(test.entity))) {
        auto match = predicate.evaluate(*object);
        ASSERT_TRUE(match) << match.error().description();
        if (*match) {
          const auto name = names({object}, savedIds_);
          byEvaluate.insert(name.begin(), name.end());
        }
      }
    });
    pendingContext_->performAndWait([&] {
      // The predicate is parsed again with pendingIds_, because the same row has a different
      // object id in each context.
      auto predicate = parsed(test.format, test.arguments(pendingIds_));
      byMemory = names(fetchAll(*pendingContext_, request(test.entity, predicate)), pendingIds_);
    });
    // These are three separate expectations, so the message shows which path (SQL, memory or
    // evaluate) disagrees.
    EXPECT_EQ(bySql, test.expected) << "SQL";
    EXPECT_EQ(byMemory, test.expected) << "in memory";
    EXPECT_EQ(byEvaluate, test.expected) << "evaluate";
  }
}

TEST_F(PredicateAgreementTest, SortOrdersAgreeIncludingAbsentValuesAndTies) {
  const std::vector<std::vector<SortDescriptor>> orders = {
      {{"title", true}},
      {{"title", false}},
      {{"accountId", true}, {"sortValue", false}},
      {{"score", true}},
      {{"timeTrashed", false}, {"clientId", true}},
      {{"sortValue", true}},  // n1 and n7 tie: insertion (row) order
  };
  for (const auto& sorts : orders) {
    std::vector<std::string> bySql, byMemory;
    readContext_->performAndWait([&] { bySql = strings(fetchAll(*readContext_, request("Note", std::nullopt, sorts)), "clientId"); });
    pendingContext_->performAndWait(
        [&] { byMemory = strings(fetchAll(*pendingContext_, request("Note", std::nullopt, sorts)), "clientId"); });
    // For each sort order, SQL and memory must give the same sequence; the message shows the first
    // sort key.
    EXPECT_EQ(bySql, byMemory) << sorts.front().key;
  }
  // Absent values first ascending, last descending; ties in insertion order.
  std::vector<std::string> ascending, descending, ties;
  readContext_->performAndWait([&] {
    ascending = strings(fetchAll(*readContext_, request("Note", std::nullopt, {{"title", true}})), "clientId");
    descending = strings(fetchAll(*readContext_, request("Note", std::nullopt, {{"title", false}})), "clientId");
    ties = strings(fetchAll(*readContext_, request("Note", std::nullopt, {{"sortValue", true}})), "clientId");
  });
  // Ascending title puts nil (n4) first, then "" (n3), then uppercase titles before lowercase ones
  // (byte order), and n5's non-ASCII title last.
  EXPECT_EQ(ascending, (std::vector<std::string>{"n4", "n3", "n1", "n7", "n2", "n8", "n6", "n5"}));
  // Descending title is the exact reverse of the ascending order, so nil comes last.
  EXPECT_EQ(descending, (std::vector<std::string>{"n5", "n6", "n8", "n2", "n7", "n1", "n3", "n4"}));
  // Ascending sortValue gives nil (n5), then -5 (n4), 0 (n8), 10 (n1, then n7 in row order), 20
  // (n2), 30 (n3) and the int64 maximum (n6).
  EXPECT_EQ(ties, (std::vector<std::string>{"n5", "n4", "n8", "n1", "n7", "n2", "n3", "n6"}));
}

}  // namespace
}  // namespace platform::store_test
