// The node sync's down-sync merge at two sizes: a first sync brings 1 000 or 10 000 server nodes
// (notes, each with a list item, and every fifth with a media entry) that the store does not hold;
// the merge creates them, writes the server's fields and the store saves them. Each run starts from
// a fresh store; the answer's objects are built before the timing. The peer inserts the same rows
// with plain prepared SQLite statements in one transaction.
//
//   ratio: sync-merge-10k-vs-1k   time for 10 000 over time for 1 000 (about 10 when linear)
//   ratio: sync-merge-10k         our merge of 10 000 over the plain inserts of 10 000
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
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

void BM_Merge(benchmark::State& state) {
  const auto all = rows(static_cast<int>(state.range(0)));
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto nodes = serverNodes(all);
    auto store = makeStore("merge-" + std::to_string(all.size()) + "-" + std::to_string(run++));
    auto manager = NTRNodeSyncManager::make(store);
    NTRDownsyncedNodeIds report;
    state.ResumeTiming();

    manager->updateNodesFromServerNodes(nodes, kAccount, *store->nodeStore(), *store->blobStore(),
                                        *store->labelStore(), *store->shareeStore(), {}, report);
    const auto failed = store->saveChanges();

    state.PauseTiming();
    if (failed || report[NTRDownsyncedNodesInserted].empty()) {
      state.SkipWithError("the merge did not store the answer");
      break;
    }
    manager.reset();
    store.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Merge)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void check(int result, sqlite3* db) {
  if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}

// The same rows into one table with the columns the merge writes, as a plain program would.
void BM_PlainInsert(benchmark::State& state) {
  const auto all = rows(static_cast<int>(state.range(0)));
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto folder = scratchRoot() / ("plain-" + std::to_string(run++));
    fs::remove_all(folder);
    fs::create_directories(folder);
    sqlite3* db = nullptr;
    check(sqlite3_open((folder / "plain.sqlite").c_str(), &db), db);
    check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr), db);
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
      check(sqlite3_step(insert), db);
      check(sqlite3_reset(insert), db);
    }
    check(sqlite3_finalize(insert), db);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);

    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlainInsert)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  ::setenv("VELL_MAIN_BUNDLE", VELL_SYNC_BENCH_BUNDLE, 1);
  NTRRegisterModelClasses();
  if (!initializeWithMedianOfFive(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.printRatio("sync-merge-10k-vs-1k", "BM_Merge/10000/real_time", "BM_Merge/1000/real_time");
  reporter.printRatio("sync-merge-10k", "BM_Merge/10000/real_time", "BM_PlainInsert/10000/real_time");
  fs::remove_all(scratchRoot());
  return 0;
}
