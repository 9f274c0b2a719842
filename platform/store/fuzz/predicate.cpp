// Fuzz target of the predicate parser. Input: one byte giving the number of arguments (0 to 4),
// one byte per argument giving its kind, then the format text. Every predicate that parses and
// fits the entity must compile to SQL that SQLite accepts, and must evaluate in memory.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/store/managed_object.h"
#include "platform/store/model.h"
#include "platform/store/predicate.h"
#include "platform/store/internal/predicate_ast.h"
#include "platform/store/internal/predicate_resolved.h"
#include "platform/store/internal/predicate_sql.h"
#include "platform/store/internal/text_folding.h"

namespace {

using namespace platform;

// The Note entity has one attribute of each type, a to-many and a to-one relationship. The tables
// below mirror it: each has _pk, _opt and one column per attribute and to-one relationship, so
// Note has an owner column but no links column.
const char* kModel = R"({"entities": [
  {"name": "Note", "attributes": [
     {"name": "title", "type": "string"}, {"name": "flag", "type": "bool"}, {"name": "count", "type": "integer"},
     {"name": "big", "type": "integer64"}, {"name": "score", "type": "double"}, {"name": "time", "type": "date"},
     {"name": "data", "type": "binary"}],
   "relationships": [
     {"name": "links", "destination": "Link", "inverse": "note", "toMany": true},
     {"name": "owner", "destination": "Owner", "inverse": "notes"}]},
  {"name": "Link", "attributes": [{"name": "name", "type": "string"}, {"name": "time", "type": "date"}],
   "relationships": [{"name": "note", "destination": "Note", "inverse": "links"}]},
  {"name": "Owner", "attributes": [{"name": "name", "type": "string"}],
   "relationships": [{"name": "notes", "destination": "Note", "inverse": "owner", "toMany": true}]}
]})";

struct Fixture {
  std::shared_ptr<const ManagedObjectModel> model;
  sqlite3* db = nullptr;

  // The fixture is a function-local static, built on the first input and reused. Registering
  // vell_fold lets the [c] and [d] comparisons prepare against this connection.
  Fixture() {
    model = *ManagedObjectModel::parse(kModel);
    sqlite3_open(":memory:", &db);
    text_folding::registerSqlFunction(db);
    sqlite3_exec(db,
                 "CREATE TABLE Note (_pk INTEGER PRIMARY KEY, _opt INTEGER, title TEXT, flag INTEGER, count INTEGER,"
                 " big INTEGER, score REAL, time REAL, data BLOB, owner INTEGER);"
                 "CREATE TABLE Link (_pk INTEGER PRIMARY KEY, _opt INTEGER, name TEXT, time REAL, note INTEGER);"
                 "CREATE TABLE Owner (_pk INTEGER PRIMARY KEY, _opt INTEGER, name TEXT);",
                 nullptr, nullptr, nullptr);
  }
};

// Relationships of the in-memory row lead nowhere.
class NoRows final : public predicate::RowResolver {
 public:
  // Lookups find nothing, so paths through relationships and SUBQUERY counts evaluate over no
  // rows.
  std::optional<Row> row(const ObjectId&) override { return std::nullopt; }
  std::vector<Row> related(const ObjectId&, const PropertyDescription&) override { return {}; }
};

PredicateArgument argument(std::uint8_t kind) {
  // Any byte maps onto seven argument kinds; for example, byte 9 gives 9 % 7 = 2, the double 1.5.
  // Case 4 mixes a string, an integer and an absent value in one list.
  switch (kind % 7) {
    case 0: return "x";
    case 1: return 3;
    case 2: return 1.5;
    case 3: return Date::fromSecondsSince1970(0);
    case 4: return std::vector<Value>{"a", 2, Value()};
    case 5: return nullptr;
    default: return Bytes{1, 2};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  // Empty input has no count byte to read.
  if (size == 0) return 0;
  std::size_t offset = 0;
  // The first byte gives 0 to 4 arguments; for example, 0x07 gives 2. The loop stops when input
  // runs out, so the count can exceed the arguments built.
  const std::size_t count = data[offset++] % 5;
  std::vector<PredicateArgument> arguments;
  for (std::size_t i = 0; i < count && offset < size; ++i) arguments.push_back(argument(data[offset++]));
  // The format keeps every remaining byte, embedded NULs included.
  const std::string format(reinterpret_cast<const char*>(data + offset), size - offset);

  // Parse and resolve failures are expected outcomes for random text, so they end the run without
  // a fault.
  auto parsed = Predicate::parse(format, arguments);
  if (!parsed) return 0;
  (void)parsed->description();
  const auto& entity = *fixture.model->entity("Note");
  auto resolved = predicate::resolve(*parsed->root(), entity);
  if (!resolved) return 0;

  SqlText sql;
  // Arrays of more than 500 values would go to temporary list tables rather than inline
  // parameters.
  compilePredicateSql(**resolved, sql, 500);
  // The compiler writes its expression over alias t0, so the statement names Note with that alias.
  const std::string statement = "SELECT count(*) FROM \"Note\" AS t0 WHERE " + sql.text;
  sqlite3_stmt* prepared = nullptr;
  // The statement is only prepared, never stepped; this checks that the SQL is well formed and
  // nothing more.
  if (sqlite3_prepare_v2(fixture.db, statement.c_str(), -1, &prepared, nullptr) != SQLITE_OK) {
    // Nesting beyond SQLite's parser is refused as a fetch error by the store; anything else is a
    // fault of the SQL we made.
    const std::string message = sqlite3_errmsg(fixture.db);
    if (message.find("stack overflow") != std::string::npos || message.find("too large") != std::string::npos ||
        message.find("too deep") != std::string::npos)
      return 0;
    std::fprintf(stderr, "invalid SQL for \"%s\": %s\n%s\n", format.c_str(), sqlite3_errmsg(fixture.db), statement.c_str());
    std::abort();
  }
  // Each ? in the text must have exactly one entry in sql.parameters, or the statement would bind
  // the wrong values.
  if (sqlite3_bind_parameter_count(prepared) != static_cast<int>(sql.parameters.size())) std::abort();
  sqlite3_finalize(prepared);

  // The object is unsaved and belongs to no context. The non-ASCII title gives the folding
  // comparisons something to fold.
  auto object = fixture.model->makeObject("Note");
  object->setValue("title", "Caf\xC3\xA9");
  object->setValue("count", 3);
  object->setValue("time", Date::fromSecondsSince1970(0));
  NoRows rows;
  (void)predicate::evaluate(**resolved, object->objectId(), object->values(), rows);
  return 0;
}
