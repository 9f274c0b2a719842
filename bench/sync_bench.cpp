// The node sync's up-sync at two sizes: an account with 1 000 and with 10 000 dirty notes sends
// them all to the stand-in notes server on loopback HTTPS, as the chain of passes does (100 notes a
// request: build the request from the store, send it, merge the answer, save), until nothing is
// left. Each run starts from a fresh store of dirty notes and a fresh server; only the chain is
// timed. "ratio: sync-up-10k-vs-1k" divides the time for 10 000 notes by that for 1 000: about 10
// when a pass costs the same however many notes wait, far more when every pass reads them all.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Source/Model/NTRModelClasses.h"
#include "Source/Model/NTRModelConstants.h"
#include "Source/Model/NTRTopLevelNode.h"
#include "Source/Store/NTRAccountStore.h"
#include "Source/Store/NTRNodeStore.h"
#include "Source/Store/NTRStoreManager.h"
#include "Source/Sync/NTRNodeSyncManager.h"
#include "Source/Sync/tests/NTRTokenAuthorization.h"
#include "bench/bench_notes.h"
#include "bench/ratio_reporter.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/net/server_trust.h"
#include "tools/notesserver/notes_server.h"
#include "tools/testserver/test_ca.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kAccount = "u1";
constexpr const char* kToken = "bench-token";

fs::path scratchRoot() {
  static const fs::path root = fs::temp_directory_path() / ("sync_bench_" + std::to_string(::getpid()));
  return root;
}

testserver::TestCertificateAuthority& authority() {
  static testserver::TestCertificateAuthority ca("Vell Sync Bench CA");
  return ca;
}

// Counts the chain's finishes.
class FinishCounter : public NTRNodeSyncManagerDelegate {
 public:
  void nodeSyncManagerDidStartInitialSyncForAccount(NTRNodeSyncManager&, const std::string&) override {}
  void nodeSyncManagerDidUpdateNodes(NTRNodeSyncManager&, const std::set<std::string>&, const std::set<std::string>&,
                                     const std::set<std::string>&, const std::string&) override {}
  void nodeSyncManagerDidUpdateAccount(NTRNodeSyncManager&, const std::string&) override {}
  void nodeSyncManagerDidFinishSyncForAccount(NTRNodeSyncManager&, const std::string&,
                                              const std::optional<platform::Error>& error) override {
    if (error) failed = true;
  }
  void nodeSyncManagerDidRequireVersionUpdate(NTRNodeSyncManager&) override {}
  bool failed = false;
};

// A new store in its own container holding `notes` dirty notes of one synced account.
std::shared_ptr<NTRStoreManager> makeStore(int notes, int run) {
  const auto folder = scratchRoot() / (std::to_string(notes) + "-" + std::to_string(run));
  fs::remove_all(folder);
  ::setenv("VELL_APP_GROUP_CONTAINER", (folder / "container").c_str(), 1);
  ::setenv("VELL_HOME", (folder / "home").c_str(), 1);
  auto manager = std::make_shared<NTRStoreManager>();
  std::optional<platform::Error> error;
  manager->setupStore(true, error);
  if (error) {
    std::fprintf(stderr, "cannot set up the store: %s\n", error->description().c_str());
    std::exit(1);
  }
  auto account = manager->accountStore()->createAccountWithId(kAccount, "bench@example.com").value();
  account->setLastSyncVersion("0");
  account->setSyncProtocolVersion(2);
  const auto nodes = manager->nodeStore();
  for (int n = 0; n < notes; ++n) {
    auto note = bench::addNumberedNote(*nodes, kAccount, n, notes, kNodeTypeNote, "Note");
    note->setIsDirty(true);
  }
  if (manager->saveChanges()) std::exit(1);
  return manager;
}

void BM_SyncUp(benchmark::State& state) {
  const int notes = static_cast<int>(state.range(0));
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto server = notesserver::NotesServer::https(authority().issueLoopback());
    server->addAccessToken(kToken, kAccount);
    ::setenv("VELL_NOTES_API_HOST", server->host().c_str(), 1);
    auto store = makeStore(notes, run++);
    auto manager = NTRNodeSyncManager::make(store);
    auto delegate = std::make_shared<FinishCounter>();
    manager->setDelegate(delegate);
    manager->setAuthorizer(
        std::make_shared<ntr_sync_test::TokenAuthorization>(kToken, ntr_sync_test::makeIdentity(kAccount, "b@x.test")));
    state.ResumeTiming();

    manager->syncNodes();
    const bool done = platform::runMainLoopUntil(
        [&] { return delegate->failed || (!manager->isSyncing() && !manager->hasPendingBatch()); }, 600);

    state.PauseTiming();
    if (!done || delegate->failed || server->account(kAccount).nodes().size() != static_cast<std::size_t>(notes)) {
      state.SkipWithError("the chain did not send every note");
      break;
    }
    manager.reset();
    store.reset();
    server.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SyncUp)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  ::setenv("VELL_MAIN_BUNDLE", VELL_SYNC_BENCH_BUNDLE, 1);
  NTRRegisterModelClasses();
  platform::setTrustedCAFile(authority().certificateFile());
  if (!initializeWithMedianOfFive(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.printRatio("sync-up-10k-vs-1k", "BM_SyncUp/10000/iterations:1/real_time",
                      "BM_SyncUp/1000/iterations:1/real_time");
  fs::remove_all(scratchRoot());
  return 0;
}
