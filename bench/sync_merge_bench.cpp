// The node sync's down-sync merge at two sizes: a first sync brings 1 000 or 10 000 server nodes
// (notes, each with a list item, and every fifth with a media entry) that the store does not hold;
// the merge creates them, writes the server's fields and the store saves them. Each run starts from
// a fresh store; the answer's objects are built before the timing. The peer inserts the same rows
// with plain prepared SQLite statements in one transaction.
//
//   ratio: sync-merge-10k-vs-1k   time for 10 000 over time for 1 000 (about 10 when linear)
//   ratio: sync-merge-10k         our merge of 10 000 over the plain inserts of 10 000
//   ratio: sync-merge-10k-chain-vs-flat
//                                 the merge of one note and 9 999 list items whose parents form one
//                                 chain (item i's parent is item i-1) over the same items all under
//                                 the note, in alternating rounds (about 1 when the parent check
//                                 visits each node once)
//   ratio: sync-merge-10k-same-schema
//                                 our merge of 10 000 over plain SQLite writing the rows our merge
//                                 wrote into the store's own tables and indexes, in one transaction;
//                                 the two run in alternating rounds, and the figure is the median of
//                                 the rounds' ratios
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Source/Model/NTRModelClasses.h"
#include "Source/Store/NTRAccountStore.h"
#include "Source/Store/NTRBlobStore.h"
#include "Source/Store/NTRLabelStore.h"
#include "Source/Store/NTRNodeStore.h"
#include "Source/Store/NTRShareeStore.h"
#include "Source/Store/NTRStoreManager.h"
#include "Source/Sync/NTRNodeSyncManager.h"
#include "bench/ratio_reporter.h"

namespace {

namespace fs = std::filesystem;
using platform::json::Object;
using platform::json::Value;

constexpr const char* kAccount = "u1";

fs::path scratchRoot() {
  static const fs::path root = fs::temp_directory_path() / ("sync_merge_bench_" + std::to_string(::getpid()));
  return root;
}

// One server node as plain fields, shared by both sides.
struct Row {
  std::string id, serverId, parentId, type, title, text, mediaId;
  std::int64_t sortValue = 0;
};

std::vector<Row> rows(int count) {
  std::vector<Row> all;
  all.reserve(static_cast<std::size_t>(count));
  for (int n = 0; all.size() < static_cast<std::size_t>(count); ++n) {
    const auto note = "note-" + std::to_string(n);
    all.push_back({note, "srv-" + note, "", "NOTE", "Note " + std::to_string(n), "", "", n * 1048576LL});
    if (all.size() < static_cast<std::size_t>(count))
      all.push_back({note + "-item", "srv-" + note + "-item", note, "LIST_ITEM", "", "Item text " + std::to_string(n), "", 0});
    if (n % 5 == 0 && all.size() < static_cast<std::size_t>(count))
      all.push_back({note + "-blob", "srv-" + note + "-blob", note, "BLOB", "", "", "media-" + std::to_string(n), 0});
  }
  return all;
}

std::vector<std::shared_ptr<JRCRNotes_Node>> serverNodes(const std::vector<Row>& all) {
  std::vector<std::shared_ptr<JRCRNotes_Node>> nodes;
  nodes.reserve(all.size());
  for (const auto& row : all) {
    auto json = std::make_shared<Object>(Object{{"kind", "notes#node"},
                                               {"id", row.id},
                                               {"serverId", row.serverId},
                                               {"type", row.type},
                                               {"baseVersion", "1"},
                                               {"sortValue", row.sortValue}});
    if (!row.parentId.empty()) json->set("parentId", row.parentId);
    if (!row.title.empty()) json->set("title", row.title);
    if (!row.text.empty()) json->set("text", row.text);
    if (!row.mediaId.empty())
      json->set("blob", Value(std::make_shared<Object>(Object{{"media_id", row.mediaId}, {"type", "IMAGE"}})));
    json->set("timestamps", Value(std::make_shared<Object>(Object{{"created", "2024-05-01T10:20:30Z"},
                                                                  {"updated", "2024-05-02T10:20:30Z"},
                                                                  {"trashed", "1970-01-01T00:00:00Z"},
                                                                  {"deleted", "1970-01-01T00:00:00Z"}})));
    nodes.push_back(JRCRNotes_Node::objectWithJSON(json));
  }
  return nodes;
}

std::shared_ptr<NTRStoreManager> makeStore(const std::string& name) {
  const auto folder = scratchRoot() / name;
  fs::remove_all(folder);
  ::setenv("VELL_APP_GROUP_CONTAINER", (folder / "container").c_str(), 1);
  ::setenv("VELL_HOME", (folder / "home").c_str(), 1);
  auto manager = std::make_shared<NTRStoreManager>();
  std::optional<platform::Error> error;
  manager->setupStore(true, error);
  if (error || !manager->accountStore()->createAccountWithId(kAccount, "bench@example.com")) {
    std::fprintf(stderr, "cannot set up the store\n");
    std::exit(1);
  }
  return manager;
}

// Times the merge of `all` into a new store (and its save), each round; `stored` says whether the
// answer is in the store afterwards, else the benchmark ends with `problem`.
template <class Stored>
void timeMerges(benchmark::State& state, const std::vector<Row>& all, const std::string& storePrefix, Stored stored,
                const char* problem) {
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto nodes = serverNodes(all);
    auto store = makeStore(storePrefix + std::to_string(run++));
    auto manager = NTRNodeSyncManager::make(store);
    NTRDownsyncedNodeIds report;
    state.ResumeTiming();

    manager->updateNodesFromServerNodes(nodes, kAccount, *store->nodeStore(), *store->blobStore(),
                                        *store->labelStore(), *store->shareeStore(), {}, report);
    const auto failed = store->saveChanges();

    state.PauseTiming();
    if (failed || !stored(*store, report)) {
      state.SkipWithError(problem);
      break;
    }
    manager.reset();
    store.reset();
    state.ResumeTiming();
  }
}

// The merge of `count` server nodes.
void mergeServerNodes(benchmark::State& state, int count) {
  const auto all = rows(count);
  timeMerges(
      state, all, "merge-" + std::to_string(all.size()) + "-",
      [](NTRStoreManager&, NTRDownsyncedNodeIds& report) { return !report[NTRDownsyncedNodesInserted].empty(); },
      "the merge did not store the answer");
}
void BM_Merge(benchmark::State& state) { mergeServerNodes(state, static_cast<int>(state.range(0))); }

// One note and `count - 1` list items: each item's parent is the item before it (the first one's is
// the note), or every item's parent is the note.
std::vector<Row> itemRows(int count, bool chained) {
  std::vector<Row> all;
  all.reserve(static_cast<std::size_t>(count));
  all.push_back({"chain-note", "srv-chain-note", "", "NOTE", "Chained items", "", "", 1048576});
  for (int i = 0; i + 1 < count; ++i) {
    const auto id = "chain-item-" + std::to_string(i);
    const auto parent = chained && i > 0 ? "chain-item-" + std::to_string(i - 1) : std::string("chain-note");
    all.push_back({id, "srv-" + id, parent, "LIST_ITEM", "", "Item text " + std::to_string(i), "", 0});
  }
  return all;
}

// The merge of `count` server nodes made by itemRows.
void mergeItems(benchmark::State& state, int count, bool chained) {
  const auto all = itemRows(count, chained);
  timeMerges(
      state, all, chained ? "chain-" : "flat-",
      [&all](NTRStoreManager& store, NTRDownsyncedNodeIds&) {
        const auto items = store.nodeStore()->listItemsForIds(std::vector<std::string>{all.back().id}, kAccount);
        return items && items->size() == 1;
      },
      "the merge did not store the items");
}
BENCHMARK(BM_Merge)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void check(int result, sqlite3* db) {
  if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}

// A new database file in a folder of its own, with the store's journal and sync settings.
sqlite3* openPeerDatabase(const std::string& name) {
  const auto folder = scratchRoot() / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  sqlite3* db = nullptr;
  check(sqlite3_open((folder / "plain.sqlite").c_str(), &db), db);
  check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr), db);
  return db;
}

void stepAndReset(sqlite3_stmt* insert, sqlite3* db) {
  check(sqlite3_step(insert), db);
  check(sqlite3_reset(insert), db);
}

// Commits the peer's transaction (timed) and closes the database (not timed).
void commitAndClose(benchmark::State& state, sqlite3* db) {
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  state.PauseTiming();
  sqlite3_close(db);
  state.ResumeTiming();
}

// The same rows into one table with the columns the merge writes, as a plain program would.
void BM_PlainInsert(benchmark::State& state) {
  const auto all = rows(static_cast<int>(state.range(0)));
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3* db = openPeerDatabase("plain-" + std::to_string(run++));
    check(sqlite3_exec(db,
                       "CREATE TABLE node (id INTEGER PRIMARY KEY, accountId TEXT, clientId TEXT, serverId TEXT, "
                       "parentId TEXT, baseVersion TEXT, type TEXT, title TEXT, text TEXT, mediaId TEXT, "
                       "sortValue INTEGER, localClientVersion INTEGER, timeCreated REAL, timeUpdated REAL, "
                       "timeTrashed REAL, timeDeleted REAL, uploadState INTEGER)",
                       nullptr, nullptr, nullptr),
          db);
    state.ResumeTiming();

    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO node (accountId, clientId, serverId, parentId, baseVersion, type, title, "
                             "text, mediaId, sortValue, localClientVersion, timeCreated, timeUpdated, timeTrashed, "
                             "timeDeleted, uploadState) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                             -1, &insert, nullptr),
          db);
    for (const auto& row : all) {
      int i = 1;
      sqlite3_bind_text(insert, i++, kAccount, -1, SQLITE_STATIC);
      for (const std::string* text : {&row.id, &row.serverId, &row.parentId}) {
        sqlite3_bind_text(insert, i++, text->c_str(), static_cast<int>(text->size()), SQLITE_STATIC);
      }
      sqlite3_bind_text(insert, i++, "1", -1, SQLITE_STATIC);
      for (const std::string* text : {&row.type, &row.title, &row.text, &row.mediaId}) {
        sqlite3_bind_text(insert, i++, text->c_str(), static_cast<int>(text->size()), SQLITE_STATIC);
      }
      sqlite3_bind_int64(insert, i++, row.sortValue);
      sqlite3_bind_int64(insert, i++, 1);
      for (double time : {1714558830.0, 1714645230.0, 0.0, 0.0}) sqlite3_bind_double(insert, i++, time);
      sqlite3_bind_int64(insert, i++, row.type == "BLOB" ? 2 : 0);
      stepAndReset(insert, db);
    }
    check(sqlite3_finalize(insert), db);
    commitAndClose(state, db);
  }
}
BENCHMARK(BM_PlainInsert)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the merge of `count` server nodes leaves in the store: the store's schema (its tables and
// indexes, as SQLite holds them) and the rows of the three node tables, as SQLite values.
struct StoredRows {
  std::vector<std::string> schema;
  std::vector<std::pair<std::string, std::vector<std::vector<sqlite3_value*>>>> tables;
  ~StoredRows() {
    for (auto& [name, rows] : tables)
      for (auto& row : rows)
        for (auto* value : row) sqlite3_value_free(value);
  }
};

// The SQLite file under `folder` (the store; its -wal and -shm companions are not SQLite files).
fs::path storeFileUnder(const fs::path& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    char header[16] = {};
    std::ifstream(entry.path(), std::ios::binary).read(header, sizeof header);
    if (std::memcmp(header, "SQLite format 3", 16) == 0) return entry.path();
  }
  std::fprintf(stderr, "no store file under %s\n", folder.c_str());
  std::exit(1);
}

const StoredRows& mergedRows(int count) {
  static StoredRows stored;
  if (!stored.schema.empty()) return stored;
  const auto nodes = serverNodes(rows(count));
  {
    auto store = makeStore("schema-source");
    auto manager = NTRNodeSyncManager::make(store);
    NTRDownsyncedNodeIds report;
    manager->updateNodesFromServerNodes(nodes, kAccount, *store->nodeStore(), *store->blobStore(),
                                        *store->labelStore(), *store->shareeStore(), {}, report);
    if (store->saveChanges()) {
      std::fprintf(stderr, "the merge did not store the answer\n");
      std::exit(1);
    }
  }
  sqlite3* db = nullptr;
  check(sqlite3_open(storeFileUnder(scratchRoot() / "schema-source").c_str(), &db), db);
  sqlite3_stmt* statement = nullptr;
  check(sqlite3_prepare_v2(db,
                           "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%' "
                           "ORDER BY type = 'index', rowid",
                           -1, &statement, nullptr),
        db);
  while (sqlite3_step(statement) == SQLITE_ROW)
    stored.schema.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
  sqlite3_finalize(statement);
  for (const char* table : {"TopLevelNode", "ListItem", "Blob"}) {
    auto& [name, rows] = stored.tables.emplace_back(table, std::vector<std::vector<sqlite3_value*>>{});
    check(sqlite3_prepare_v2(db, ("SELECT * FROM \"" + name + "\"").c_str(), -1, &statement, nullptr), db);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      auto& row = rows.emplace_back();
      for (int column = 0; column < sqlite3_column_count(statement); ++column)
        row.push_back(sqlite3_value_dup(sqlite3_column_value(statement, column)));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  std::size_t total = 0;
  for (const auto& table : stored.tables) total += table.second.size();
  if (total != static_cast<std::size_t>(count)) {
    std::fprintf(stderr, "the merge stored %zu rows for %d server nodes\n", total, count);
    std::exit(1);
  }
  return stored;
}

// The merge's rows written by plain SQLite into a new file with the store's own schema: the same
// tables and indexes, the same journal and sync settings, one transaction.
void insertWithSameSchema(benchmark::State& state, int count) {
  const auto& stored = mergedRows(count);
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3* db = openPeerDatabase("same-schema-" + std::to_string(run++));
    for (const auto& sql : stored.schema) check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db);
    state.ResumeTiming();

    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    for (const auto& [name, rows] : stored.tables) {
      if (rows.empty()) continue;
      std::string sql = "INSERT INTO \"" + name + "\" VALUES (";
      for (std::size_t i = 0; i < rows.front().size(); ++i) sql += i ? ",?" : "?";
      sqlite3_stmt* insert = nullptr;
      check(sqlite3_prepare_v2(db, (sql + ")").c_str(), -1, &insert, nullptr), db);
      for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) sqlite3_bind_value(insert, static_cast<int>(i) + 1, row[i]);
        stepAndReset(insert, db);
      }
      check(sqlite3_finalize(insert), db);
    }
    commitAndClose(state, db);
  }
}

constexpr int kSameSchemaCount = 10000;
constexpr int kChainCount = 10000;

}  // namespace

int main(int argc, char** argv) {
  ::setenv("VELL_MAIN_BUNDLE", VELL_SYNC_BENCH_BUNDLE, 1);
  NTRRegisterModelClasses();
  if (!initializeWithMedianOfFive(argc, argv)) return 1;
  // The merge against plain SQLite writing the store's own schema, in alternating rounds: on a loaded
  // machine the two sides of one round see the same load, and the figure is the median of the
  // rounds' ratios.
  const auto sameSchemaRounds = registerAlternatingRoundPairs(
      "merge-10k", [](benchmark::State& state) { mergeServerNodes(state, kSameSchemaCount); }, "same-schema-insert-10k",
      [](benchmark::State& state) { insertWithSameSchema(state, kSameSchemaCount); });
  const auto chainRounds = registerAlternatingRoundPairs(
      "merge-chain-10k", [](benchmark::State& state) { mergeItems(state, kChainCount, true); }, "merge-flat-10k",
      [](benchmark::State& state) { mergeItems(state, kChainCount, false); });
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.printRatio("sync-merge-10k-vs-1k", "BM_Merge/10000/real_time", "BM_Merge/1000/real_time");
  reporter.printRatio("sync-merge-10k", "BM_Merge/10000/real_time", "BM_PlainInsert/10000/real_time");
  reporter.printMedianRatio("sync-merge-10k-same-schema", sameSchemaRounds);
  reporter.printMedianRatio("sync-merge-10k-chain-vs-flat", chainRounds);
  fs::remove_all(scratchRoot());
  return 0;
}
