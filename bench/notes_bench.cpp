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
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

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
    auto note = nodes->createNewNode();
    note->initializeNewNode();
    note->setClientId("note-" + std::to_string(n));
    note->setAccountId(std::string(kAccount));
    note->setType(std::string(kNodeTypeList));
    note->setTitle("List " + std::to_string(n));
    note->setSortValue(static_cast<std::int64_t>(notes - n) * kNodeSortValueGap);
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
  fs::remove_all(scratchRoot());
  return 0;
}
