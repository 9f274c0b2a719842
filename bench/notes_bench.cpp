// The node store at growing sizes: 100, 10 000 and 100 000 lists of 10 items each in one account.
// Measured on a fresh main-queue context per size, the way the extensions read:
//   - active nodes without their children (one fetch),
//   - active nodes populated (the fetch, then all items and blobs in two fetches, then
//     normalisation),
//   - population alone, of nodes fetched beforehand,
//   - the widget's top three.
// Each prints its time per note; the "ratio:" lines divide the per-note cost at 100 000 notes by
// that at 100 (near 1: the cost grows linearly, no quadratic step), and the top-three time at
// 100 000 notes by that at 100 (near 1: the query reads three rows, not every note).
//
// Besides, the way an extension starts: opening the store stack on the file of 10 000 notes (no
// creation) and reading the top 10 notes populated, against plain SQLite opening the same file and
// reading the same 10 rows and their items; "ratio: store-open-top10" is ours / SQLite's, the
// median over alternating rounds.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_notes.h"
#include "bench/ratio_reporter.h"
#include "Source/Model/NTRModelClasses.h"
#include "Source/Model/NTRModelConstants.h"
#include "Source/Store/NTRBlobStore.h"
#include "Source/Store/NTRNodeStore.h"
#include "Source/Store/NTRStoreManager.h"
#include "Source/Util/NTRDate.h"

namespace {

namespace fs = std::filesystem;

constexpr int kItemsPerNote = 10;
constexpr int kSizes[] = {100, 10000, 100000};
constexpr const char* kAccount = "u1";

fs::path scratchRoot() {
  static const fs::path root = fs::temp_directory_path() / ("notes_bench_" + std::to_string(::getpid()));
  return root;
}

// A store manager on the store of `notes` notes, made on first use: one account whose sync is
// complete, `notes` lists of kItemsPerNote items with descending sort values.
std::shared_ptr<NTRStoreManager> openStore(int notes) {
  const auto folder = scratchRoot() / std::to_string(notes);
  ::setenv("VELL_APP_GROUP_CONTAINER", (folder / "container").c_str(), 1);
  ::setenv("VELL_HOME", (folder / "home").c_str(), 1);
  auto manager = std::make_shared<NTRStoreManager>();
  std::optional<platform::Error> error;
  const bool exists = fs::exists(folder / "container" / "VellStore.sqlite");
  manager->setupStore(true, error);
  if (error) {
    std::fprintf(stderr, "cannot set up the store: %s\n", error->description().c_str());
    std::exit(1);
  }
  if (exists) return manager;

  manager->accountStore()->createAccountWithId(kAccount, "bench@example.com").value()->setIsSyncComplete(true);
  const auto nodes = manager->nodeStore();
  for (int n = 0; n < notes; ++n) {
    auto note = bench::addNumberedNote(*nodes, kAccount, n, notes, kNodeTypeList, "List");
    for (int i = 0; i < kItemsPerNote; ++i) {
      auto item = nodes->createNewListItem();
      item->initializeNewNode();
      item->setText("Item " + std::to_string(i) + " of list " + std::to_string(n));
      item->setSortValue(static_cast<std::int64_t>(kItemsPerNote - i) * kNodeSortValueGap);
      note->addListItem(item);
    }
    // Saved in batches: the context then holds only a batch of changed objects.
    if ((n + 1) % 5000 == 0 || n + 1 == notes) {
      if (auto saveError = manager->saveChanges()) {
        std::fprintf(stderr, "cannot save: %s\n", saveError->description().c_str());
        std::exit(1);
      }
    }
  }
  // Measured on a fresh context, as a program that has just opened the store.
  return openStore(notes);
}

void checkCount(benchmark::State& state, const std::optional<NTRNodeStore::Nodes>& nodes, std::size_t expected) {
  if (!nodes || nodes->size() != expected) state.SkipWithError("unexpected result");
}

void BM_ActiveNodesNotPopulated(benchmark::State& state) {
  const int notes = static_cast<int>(state.range(0));
  auto manager = openStore(notes);
  for (auto _ : state) {
    auto nodes = manager->nodeStore()->activeNodesForAccount(kAccount, false);
    checkCount(state, nodes, static_cast<std::size_t>(notes));
    benchmark::DoNotOptimize(nodes);
  }
}

void BM_ActiveNodesPopulated(benchmark::State& state) {
  const int notes = static_cast<int>(state.range(0));
  auto manager = openStore(notes);
  for (auto _ : state) {
    auto nodes = manager->nodeStore()->activeNodesForAccount(kAccount);
    checkCount(state, nodes, static_cast<std::size_t>(notes));
    if (nodes && !nodes->empty() && nodes->back()->listItems().size() != kItemsPerNote)
      state.SkipWithError("items missing");
    benchmark::DoNotOptimize(nodes);
  }
}

void BM_Population(benchmark::State& state) {
  const int notes = static_cast<int>(state.range(0));
  auto manager = openStore(notes);
  const auto fetched = manager->nodeStore()->activeNodesForAccount(kAccount, false);
  for (auto _ : state) {
    auto nodes = manager->nodeStore()->populateTopLevelNodes(fetched, kAccount);
    checkCount(state, nodes, static_cast<std::size_t>(notes));
    benchmark::DoNotOptimize(nodes);
  }
}

void BM_TopThree(benchmark::State& state) {
  auto manager = openStore(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto nodes = manager->nodeStore()->topActiveNodes(3, kAccount);
    checkCount(state, nodes, 3);
    benchmark::DoNotOptimize(nodes);
  }
}

// ---- Opening and reading the top 10, ours against plain SQLite

constexpr int kOpenNotes = 10000;
constexpr int kOpenTop = 10;
constexpr int kOpenRounds = 7;

fs::path storeFile(int notes) { return scratchRoot() / std::to_string(notes) / "container" / "VellStore.sqlite"; }

void BM_StoreOpenTop10(benchmark::State& state) {
  openStore(kOpenNotes);  // made once, and the environment pointed at it
  for (auto _ : state) {
    NTRStoreManager manager;
    std::optional<platform::Error> error;
    manager.setupStore(false, error);
    if (error) {
      state.SkipWithError("cannot open the store");
      return;
    }
    auto nodes = manager.nodeStore()->topActiveNodes(kOpenTop, kAccount);
    checkCount(state, nodes, kOpenTop);
    if (nodes && !nodes->empty() && nodes->back()->listItems().size() != kItemsPerNote) state.SkipWithError("items missing");
    benchmark::DoNotOptimize(nodes);
  }
}

// Steps through a statement's rows taking every value out (texts copied, as the store copies
// them); the values of the column `keyName`, when given, go to `keys`. The number of values read.
std::size_t readRows(sqlite3_stmt* statement, const char* keyName, std::vector<std::string>* keys) {
  int keyColumn = -1;
  const int columns = sqlite3_column_count(statement);
  for (int column = 0; keyName && column < columns; ++column)
    if (std::string_view(sqlite3_column_name(statement, column)) == keyName) keyColumn = column;
  std::size_t values = 0;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    for (int column = 0; column < columns; ++column, ++values) {
      if (sqlite3_column_type(statement, column) != SQLITE_TEXT) {
        benchmark::DoNotOptimize(sqlite3_column_double(statement, column));
        continue;
      }
      std::string text(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
      if (column == keyColumn) keys->push_back(text);
      benchmark::DoNotOptimize(text);
    }
  }
  return values;
}

// The same rows as the node store reads them: every column of the 10 notes, then every column of
// their items in the population's order.
void BM_SqliteOpenTop10(benchmark::State& state) {
  openStore(kOpenNotes);
  const auto path = storeFile(kOpenNotes);
  for (auto _ : state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      state.SkipWithError("cannot open the file");
      sqlite3_close(db);
      return;
    }
    sqlite3_stmt* notes = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT * FROM TopLevelNode WHERE accountId = ?1 AND timeTrashed = 0 AND "
                       "(isArchived = 0 OR isArchived IS NULL) AND timeDeleted = 0 ORDER BY sortValue DESC LIMIT ?2",
                       -1, &notes, nullptr);
    sqlite3_bind_text(notes, 1, kAccount, -1, SQLITE_STATIC);
    sqlite3_bind_int(notes, 2, kOpenTop);
    std::vector<std::string> clientIds;
    std::size_t values = readRows(notes, "clientId", &clientIds);
    sqlite3_finalize(notes);

    std::string sql = "SELECT * FROM ListItem WHERE accountId = ?1 AND timeDeleted = 0 AND parentId IN (";
    for (std::size_t i = 0; i < clientIds.size(); ++i) sql += i ? ", ?" : "?";
    sql += ") ORDER BY parentId ASC, sortValue DESC";
    sqlite3_stmt* items = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &items, nullptr);
    sqlite3_bind_text(items, 1, kAccount, -1, SQLITE_STATIC);
    for (std::size_t i = 0; i < clientIds.size(); ++i)
      sqlite3_bind_text(items, static_cast<int>(i) + 2, clientIds[i].c_str(), -1, SQLITE_STATIC);
    values += readRows(items, nullptr, nullptr);
    sqlite3_finalize(items);
    sqlite3_close(db);
    if (clientIds.size() != kOpenTop || values < kOpenTop * (kItemsPerNote + 1)) state.SkipWithError("unexpected result");
    benchmark::DoNotOptimize(values);
  }
}

constexpr int kOpenIterations = 50;

// The names of the benchmarks of each round, ours and the peer's, as registered; the runs are
// reported with their iteration count added.
std::vector<std::pair<std::string, std::string>> openRounds(bool asReported = false) {
  const std::string suffix = asReported ? "/iterations:" + std::to_string(kOpenIterations) : "";
  std::vector<std::pair<std::string, std::string>> rounds;
  for (int round = 0; round < kOpenRounds; ++round)
    rounds.emplace_back("StoreOpenTop10/ours/" + std::to_string(round) + suffix,
                        "StoreOpenTop10/sqlite/" + std::to_string(round) + suffix);
  return rounds;
}

// Iterations per size: enough for a stable figure, few enough that the largest size stays quick.
int iterationsFor(int notes) { return notes <= 100 ? 200 : notes <= 10000 ? 5 : 2; }

void registerAll() {
  for (const int notes : kSizes) {
    const auto n = std::to_string(notes);
    benchmark::RegisterBenchmark(("ActiveNodesNotPopulated/" + n).c_str(), BM_ActiveNodesNotPopulated)
        ->Arg(notes)->Iterations(iterationsFor(notes))->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ActiveNodesPopulated/" + n).c_str(), BM_ActiveNodesPopulated)
        ->Arg(notes)->Iterations(iterationsFor(notes))->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Population/" + n).c_str(), BM_Population)
        ->Arg(notes)->Iterations(iterationsFor(notes))->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("TopThree/" + n).c_str(), BM_TopThree)
        ->Arg(notes)->Iterations(200)->Unit(benchmark::kMicrosecond);
  }
  for (const auto& [ours, peer] : openRounds()) {
    benchmark::RegisterBenchmark(ours.c_str(), BM_StoreOpenTop10)->Iterations(kOpenIterations)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(peer.c_str(), BM_SqliteOpenTop10)->Iterations(kOpenIterations)->Unit(benchmark::kMicrosecond);
  }
}

// Keeps each run's real time per iteration by the benchmark's base name and note count.
class NotesReporter : public RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (!run.error_occurred && run.run_type == Run::RT_Iteration)
        seconds_[run.run_name.str()] = run.real_accumulated_time / static_cast<double>(run.iterations);
    RatioReporter::ReportRuns(runs);
  }

  std::optional<double> seconds(const std::string& name) const {
    for (const auto& [key, value] : seconds_)
      if (key.rfind(name, 0) == 0 && (key.size() == name.size() || key[name.size()] == '/')) return value;
    return std::nullopt;
  }

  void printPerNote() const {
    std::printf("\ntime per note (microseconds):\n");
    for (const char* what : {"ActiveNodesNotPopulated", "ActiveNodesPopulated", "Population"})
      for (const int notes : kSizes)
        if (auto t = seconds(std::string(what) + "/" + std::to_string(notes)))
          std::printf("  %-24s %7d notes  %8.3f\n", what, notes, *t / notes * 1e6);
  }

  void printRatios() const {
    const auto small = std::to_string(kSizes[0]), large = std::to_string(kSizes[2]);
    for (const char* what : {"ActiveNodesNotPopulated", "ActiveNodesPopulated", "Population"}) {
      auto a = seconds(std::string(what) + "/" + large), b = seconds(std::string(what) + "/" + small);
      if (a && b && *b > 0)
        std::printf("ratio: %s per-note time at %s notes / at %s notes %.3f\n", what, large.c_str(), small.c_str(),
                    (*a / kSizes[2]) / (*b / kSizes[0]));
    }
    auto a = seconds("TopThree/" + large), b = seconds("TopThree/" + small);
    if (a && b && *b > 0)
      std::printf("ratio: TopThree time at %s notes / at %s notes %.3f\n", large.c_str(), small.c_str(), *a / *b);
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  ::setenv("VELL_MAIN_BUNDLE", VELL_NOTES_BENCH_BUNDLE, 1);
  NTRRegisterModelClasses();
  registerAll();
  benchmark::Initialize(&argc, argv);
  NotesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.printPerNote();
  reporter.printRatios();
  reporter.printMedianRatio("store-open-top10", openRounds(true));
  fs::remove_all(scratchRoot());
  return 0;
}
