// The object store against plain SQLite on the same table: inserting and saving 100 000 objects of
// 15 attributes (one transaction of prepared inserts for the peer), and 1 000 fetches of one object
// by an indexed key (a prepared, indexed SELECT reading the 15 columns for the peer). Both sides
// use WAL mode with synchronous=FULL, as the store does.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/store/managed_object_context.h"
#include "platform/store/persistent_store_coordinator.h"

namespace {

using namespace platform;

// Fetch keys are records i*97 for i below kFetches, so the largest index is 999*97 = 96903, which
// stays below kObjects, and every fetched key was saved.
constexpr int kObjects = 100000;
constexpr int kFetches = 1000;

// The attribute order here fixes the indexes 0 to 14 that saveWithStore passes to setValueAt, and
// the index on key matches record_key on the SQLite side.
const char* kModel = R"({"entities": [{"name": "Record", "attributes": [
  {"name": "key", "type": "string"}, {"name": "name", "type": "string"}, {"name": "text", "type": "string"},
  {"name": "city", "type": "string"}, {"name": "tag", "type": "string"}, {"name": "count", "type": "integer"},
  {"name": "size", "type": "integer64"}, {"name": "rank", "type": "integer64"}, {"name": "score", "type": "double"},
  {"name": "ratio", "type": "double"}, {"name": "created", "type": "date"}, {"name": "updated", "type": "date"},
  {"name": "flag", "type": "bool"}, {"name": "active", "type": "bool"}, {"name": "blob", "type": "binary"}],
  "indexes": [["key"]]}]})";

// The 15 values of record i, the same for both sides.
struct Record {
  // The fields follow the model's attribute order and the peer's column order, so one Record fills
  // both sides.
  std::string key, name, text, city, tag;
  std::int64_t count, size, rank;
  // created and updated hold seconds since 1970; the store gets them as Date values, while SQLite
  // stores the plain doubles as REAL.
  double score, ratio, created, updated;
  bool flag, active;
  Bytes blob;
};

// Values depend only on i; for example i = 7 gives key "key-7", city "Zurich" (odd), tag "tag7",
// flag false (7 % 3 is 1) and active true, and each key is unique.
Record record(int i) {
  return Record{"key-" + std::to_string(i),
                "name " + std::to_string(i % 977),
                "some text of a note, number " + std::to_string(i),
                i % 2 ? "Zurich" : "Berlin",
                "tag" + std::to_string(i % 13),
                i % 1000,
                static_cast<std::int64_t>(i) * 4096,
                static_cast<std::int64_t>(i) << 20,
                i * 0.5,
                1.0 / (i + 1),
                1.6e9 + i * 0.001,
                1.7e9 + i * 0.25,
                i % 3 == 0,
                i % 5 != 0,
                Bytes(16, static_cast<std::uint8_t>(i))};
}

// The function-local static is built once, on the first call; the save benchmarks call records()
// before their loops so this build is never timed.
const std::vector<Record>& records() {
  static const std::vector<Record> all = [] {
    std::vector<Record> out;
    out.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i) out.push_back(record(i));
    return out;
  }();
  return all;
}

// Every scratch file lives in one folder per process, named by pid, so two runs at once do not
// share files; main removes this whole folder at the end.
std::filesystem::path scratch(const std::string& name) {
  const auto folder = std::filesystem::temp_directory_path() / ("store_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  return folder / name;
}

// Deletes the database together with its WAL and shared-memory files; removing a file that does
// not exist only returns false, so the first iteration is fine.
void removeStore(const std::filesystem::path& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
}

std::shared_ptr<const ManagedObjectModel> model() {
  // The model is parsed once and shared by every coordinator that model() feeds.
  static const auto loaded = *ManagedObjectModel::parse(kModel);
  return loaded;
}

// ---- ours

void saveWithStore(const std::filesystem::path& path) {
  // Each save uses a new coordinator on the given path, and it aborts if the store cannot be added
  // rather than timing an empty run.
  auto coordinator = PersistentStoreCoordinator::make(model());
  if (!coordinator->addSqliteStore(path)) std::abort();
  auto context = ManagedObjectContext::make(ManagedObjectContext::ConcurrencyType::PrivateQueue, coordinator);
  context->performAndWait([&] {
    for (const auto& r : records()) {
      auto object = context->insertNewObject("Record");
      // Indexes 0 to 14 follow kModel's attribute order, in the same order as the peer's bind
      // positions.
      object->setValueAt(0, r.key);
      object->setValueAt(1, r.name);
      object->setValueAt(2, r.text);
      object->setValueAt(3, r.city);
      object->setValueAt(4, r.tag);
      object->setValueAt(5, r.count);
      object->setValueAt(6, r.size);
      object->setValueAt(7, r.rank);
      object->setValueAt(8, r.score);
      object->setValueAt(9, r.ratio);
      object->setValueAt(10, Date::fromSecondsSince1970(r.created));
      object->setValueAt(11, Date::fromSecondsSince1970(r.updated));
      object->setValueAt(12, r.flag);
      object->setValueAt(13, r.active);
      object->setValueAt(14, r.blob);
    }
    // One save for all 100 000 inserts matches the peer's single transaction.
    if (!context->save()) std::abort();
  });
}

void StoreSave(benchmark::State& state) {
  const auto path = scratch("store-save.sqlite");
  // This forces the record table to be built before timing starts.
  records();
  for (auto _ : state) {
    // Deleting the previous iteration's files is left out of the timing, so each timed save starts
    // from no file at all.
    state.PauseTiming();
    removeStore(path);
    state.ResumeTiming();
    saveWithStore(path);
  }
  removeStore(path);
}

void StoreFetch(benchmark::State& state) {
  const auto path = scratch("store-fetch.sqlite");
  removeStore(path);
  // The store is filled once, outside the loop, and then only fetches are timed.
  saveWithStore(path);
  // A separate coordinator opens the file that saveWithStore wrote and closed.
  auto coordinator = PersistentStoreCoordinator::make(model());
  if (!coordinator->addSqliteStore(path)) std::abort();
  std::size_t found = 0;
  for (auto _ : state) {
    // A new context is made in every iteration, inside the timed region, so its cost counts toward
    // each round of 1 000 fetches.
    auto context = ManagedObjectContext::make(ManagedObjectContext::ConcurrencyType::PrivateQueue, coordinator);
    context->performAndWait([&] {
      for (int i = 0; i < kFetches; ++i) {
        FetchRequest request("Record");
        request.predicate = *Predicate::parse("key == %@", {records()[static_cast<std::size_t>(i) * 97].key});
        auto objects = context->executeFetchRequest(request);
        // Keys are unique, so anything other than exactly one object means the fetch is broken,
        // and the run aborts.
        if (!objects || objects->size() != 1) std::abort();
        found += objects->size();
        // Reading the blob attribute makes each fetch produce a value the compiler must keep.
        benchmark::DoNotOptimize(objects->front()->valueAt(14));
      }
    });
  }
  benchmark::DoNotOptimize(found);
  removeStore(path);
}

// ---- plain SQLite

void check(int result, sqlite3* db) {
  // sqlite3_step reports success as SQLITE_DONE or SQLITE_ROW, so one check serves exec, prepare
  // and step.
  if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

sqlite3* openPlain(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  check(sqlite3_open(path.c_str(), &db), db);
  // These are the same journal and sync settings the store uses, so both sides pay the same cost
  // to sync.
  check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr), db);
  return db;
}

void saveWithSqlite(const std::filesystem::path& path) {
  sqlite3* db = openPlain(path);
  // The table and index are created inside the timed save, because each iteration starts from an
  // empty file.
  check(sqlite3_exec(db,
                     "CREATE TABLE Record (id INTEGER PRIMARY KEY, key TEXT, name TEXT, text TEXT, city TEXT, tag TEXT,"
                     " count INTEGER, size INTEGER, rank INTEGER, score REAL, ratio REAL, created REAL, updated REAL,"
                     " flag INTEGER, active INTEGER, blob BLOB);"
                     "CREATE INDEX record_key ON Record (key);",
                     nullptr, nullptr, nullptr),
        db);
  // Without this one transaction, each of the 100 000 inserts would commit and sync on its own
  // under synchronous=FULL.
  check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
  sqlite3_stmt* insert = nullptr;
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO Record (key, name, text, city, tag, count, size, rank, score, ratio, created,"
                           " updated, flag, active, blob) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                           -1, &insert, nullptr),
        db);
  for (const auto& r : records()) {
    int i = 1;
    // SQLITE_STATIC is fine here because records() keeps the strings alive past the step;
    // positions 1 to 15 follow the column list, and i ends at 16.
    for (const auto* text : {&r.key, &r.name, &r.text, &r.city, &r.tag})
      sqlite3_bind_text(insert, i++, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
    for (auto number : {r.count, r.size, r.rank}) sqlite3_bind_int64(insert, i++, number);
    for (auto number : {r.score, r.ratio, r.created, r.updated}) sqlite3_bind_double(insert, i++, number);
    sqlite3_bind_int(insert, i++, r.flag);
    sqlite3_bind_int(insert, i++, r.active);
    sqlite3_bind_blob(insert, i++, r.blob.data(), static_cast<int>(r.blob.size()), SQLITE_STATIC);
    check(sqlite3_step(insert), db);
    // Resetting lets the same prepared statement run for the next row, whose binds replace these.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  sqlite3_close(db);
}

void SqliteSave(benchmark::State& state) {
  const auto path = scratch("sqlite-save.sqlite");
  records();
  for (auto _ : state) {
    state.PauseTiming();
    removeStore(path);
    state.ResumeTiming();
    saveWithSqlite(path);
  }
  removeStore(path);
}

// A NULL column gives a null pointer, which becomes an empty string; the text is fetched before
// its byte count, the order SQLite expects.
std::string text(sqlite3_stmt* statement, int column) {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : std::string();
}

void SqliteFetch(benchmark::State& state) {
  const auto path = scratch("sqlite-fetch.sqlite");
  removeStore(path);
  saveWithSqlite(path);
  sqlite3* db = openPlain(path);
  std::size_t found = 0;
  for (auto _ : state) {
    sqlite3_stmt* select = nullptr;
    // The statement is prepared once per iteration, inside the timing, and is reused by all 1 000
    // lookups.
    check(sqlite3_prepare_v2(db,
                             "SELECT id, key, name, text, city, tag, count, size, rank, score, ratio, created, updated,"
                             " flag, active, blob FROM Record WHERE key = ?",
                             -1, &select, nullptr),
          db);
    for (int i = 0; i < kFetches; ++i) {
      const auto& key = records()[static_cast<std::size_t>(i) * 97].key;
      sqlite3_bind_text(select, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      std::vector<Record> rows;
      // All 15 columns are copied into a Record, as the store builds an object; the id in column 0
      // is selected but not kept.
      while (sqlite3_step(select) == SQLITE_ROW) {
        const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(select, 15));
        rows.push_back(Record{text(select, 1), text(select, 2), text(select, 3), text(select, 4), text(select, 5),
                              sqlite3_column_int64(select, 6), sqlite3_column_int64(select, 7),
                              sqlite3_column_int64(select, 8), sqlite3_column_double(select, 9),
                              sqlite3_column_double(select, 10), sqlite3_column_double(select, 11),
                              sqlite3_column_double(select, 12), sqlite3_column_int(select, 13) != 0,
                              sqlite3_column_int(select, 14) != 0,
                              Bytes(blob, blob + sqlite3_column_bytes(select, 15))});
      }
      // The reset must come before the next bind, or binding to the statement that has just run
      // fails.
      sqlite3_reset(select);
      if (rows.size() != 1) std::abort();
      found += rows.size();
      benchmark::DoNotOptimize(rows.front().blob);
    }
    sqlite3_finalize(select);
  }
  benchmark::DoNotOptimize(found);
  sqlite3_close(db);
  removeStore(path);
}

// Times are reported in milliseconds, and the benchmarks run in the order they are registered
// here.
BENCHMARK(StoreSave)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteSave)->Unit(benchmark::kMillisecond);
BENCHMARK(StoreFetch)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteFetch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("%d objects of 15 attributes saved; %d fetches of one object by an indexed key\n", kObjects, kFetches);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // scratch recreates the per-process folder if needed, and its parent path is that folder, so
  // this removes every scratch file.
  std::filesystem::remove_all(scratch("x").parent_path());
  // Each ratio pairs one store benchmark with its plain SQLite peer by benchmark name.
  reporter.printRatio("store-save", "StoreSave", "SqliteSave");
  reporter.printRatio("store-fetch", "StoreFetch", "SqliteFetch");
  return 0;
}
