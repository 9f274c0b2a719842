// One update of the today widget over a store of 10 000 notes (one item each) with 1 000 widget
// entries of the signed-in account, half of them due before tomorrow's midnight: reading the
// entries from the shared settings, choosing and ordering them, fetching their notes populated,
// the account, building the three rows and laying the widget out. Its peer is plain SQLite reading
// the same rows from the same file: the entries' notes, their items and blobs, and the account.
// "ratio: peeklet-update" is ours / SQLite's, the median over alternating rounds.
//
// Besides, "peak-memory: peeklet-update" is the program's peak resident size beyond what it held
// when it started, after the updates ran (the store is made by a child process beforehand).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_notes.h"
#include "bench/ratio_reporter.h"
#include "Extensions/Today/NTRTodayViewController.h"
#include "platform/base/class_registry.h"
#include "Source/Model/NTRModelClasses.h"
#include "Source/Model/NTRModelConstants.h"
#include "Source/Store/NTRNodeStore.h"
#include "Source/Util/NTRDate.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNotes = 10000;
constexpr int kEntries = 1000;
constexpr int kRounds = 7;
constexpr int kIterations = 20;
constexpr const char* kAccount = "u1";

fs::path scratchRoot() {
  static const fs::path root = fs::temp_directory_path() / ("peeklet_bench_" + std::to_string(::getpid()));
  return root;
}

std::string nodeId(int entry) { return "note-" + std::to_string(entry * (kNotes / kEntries)); }

// Makes the store and the shared settings (run in a child process, so that the parent's memory
// figure does not count it).
int makeContainer() {
  NTRStoreManager manager;
  std::optional<platform::Error> error;
  manager.setupStore(true, error);
  if (error) {
    std::fprintf(stderr, "cannot set up the store: %s\n", error->description().c_str());
    return 1;
  }
  if (!manager.accountStore()->createAccountWithId(kAccount, "bench@example.com").ok()) return 1;
  const auto nodes = manager.nodeStore();
  for (int n = 0; n < kNotes; ++n) {
    auto note = bench::addNumberedNote(*nodes, kAccount, n, kNotes, kNodeTypeNote, "Note");
    auto item = nodes->createNewListItem();
    item->initializeNewNode();
    item->setText("The text of note " + std::to_string(n));
    item->setSortValue(kNodeSortValueGap);
    note->addListItem(item);
    if (((n + 1) % 5000 == 0 || n + 1 == kNotes) && manager.saveChanges()) return 1;
  }
  NTRSharedUserDefaultsManager settings;
  NTRSharedUserDefaultsManager::Entries entries;
  const double now = platform::Date::now().secondsSince1970();
  for (int i = 0; i < kEntries; ++i) {
    auto entry = std::make_shared<NTRPeekletEntry>();
    entry->setAccountId(std::string(kAccount));
    entry->setNodeId(nodeId(i));
    // Even entries are overdue by i hours; odd ones are due in a week.
    entry->setDueDate(platform::Date::fromSecondsSince1970(i % 2 == 0 ? now - 3600.0 * i : now + 7 * 86400.0));
    entries.push_back(entry);
  }
  if (!settings.setPeekletEntries(entries) || !settings.setLastSignedInUserId(std::string(kAccount))) return 1;
  return 0;
}

std::shared_ptr<NTRTodayViewController> widget() {
  static std::shared_ptr<NTRTodayViewController> controller = [] {
    auto made = std::make_shared<NTRTodayViewController>();
    made->view()->setFrame({0, 0, 359, 600});
    return made;
  }();
  return controller;
}

void BM_WidgetUpdate(benchmark::State& state) {
  auto controller = widget();
  for (auto _ : state) {
    controller->widgetPerformUpdateWithCompletionHandler(nullptr);
    const auto& rows = controller->todayView().notesContainer()->subviews();
    if (rows.size() != 3 || controller->todayView().sectionTitle() != "REMINDERS") state.SkipWithError("unexpected rows");
  }
}

std::size_t readRows(sqlite3_stmt* statement) {
  std::size_t values = 0;
  const int columns = sqlite3_column_count(statement);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    for (int column = 0; column < columns; ++column, ++values) {
      if (sqlite3_column_type(statement, column) != SQLITE_TEXT) {
        benchmark::DoNotOptimize(sqlite3_column_double(statement, column));
        continue;
      }
      std::string text(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
      benchmark::DoNotOptimize(text);
    }
  }
  return values;
}

// Runs `sql` with the account as ?1 and the ids from ?2 on; the number of values read.
std::size_t query(sqlite3* db, const std::string& sql, const std::vector<std::string>& ids) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return 0;
  sqlite3_bind_text(statement, 1, kAccount, -1, SQLITE_STATIC);
  for (std::size_t i = 0; i < ids.size(); ++i)
    sqlite3_bind_text(statement, static_cast<int>(i) + 2, ids[i].c_str(), -1, SQLITE_STATIC);
  const std::size_t values = readRows(statement);
  sqlite3_finalize(statement);
  return values;
}

std::string placeholders(std::size_t count) {
  std::string list;
  for (std::size_t i = 0; i < count; ++i) list += i ? ", ?" : "?";
  return list;
}

void BM_SqliteRows(benchmark::State& state) {
  std::vector<std::string> ids;
  for (int i = 0; i < kEntries; i += 2) ids.push_back(nodeId(i));
  const auto path = scratchRoot() / "container" / "VellStore.sqlite";
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    state.SkipWithError("cannot open the file");
    sqlite3_close(db);
    return;
  }
  const std::string list = placeholders(ids.size());
  for (auto _ : state) {
    std::size_t values = query(db, "SELECT * FROM TopLevelNode WHERE accountId = ?1 AND (clientId IN (" + list +
                                       ") OR serverId IN (" + list + "))", ids);
    values += query(db, "SELECT * FROM ListItem WHERE accountId = ?1 AND timeDeleted = 0 AND parentId IN (" + list +
                            ") ORDER BY parentId ASC, sortValue DESC", ids);
    values += query(db, "SELECT * FROM Blob WHERE accountId = ?1 AND timeDeleted = 0 AND parentId IN (" + list + ")", ids);
    values += query(db, "SELECT * FROM Account WHERE accountId = ?1", {});
    if (values < ids.size() * 2) state.SkipWithError("unexpected rows");
    benchmark::DoNotOptimize(values);
  }
  sqlite3_close(db);
}

std::vector<std::pair<std::string, std::string>> rounds(bool asReported = false) {
  const std::string suffix = asReported ? "/iterations:" + std::to_string(kIterations) : "";
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int round = 0; round < kRounds; ++round)
    pairs.emplace_back("PeekletUpdate/ours/" + std::to_string(round) + suffix,
                       "PeekletUpdate/sqlite/" + std::to_string(round) + suffix);
  return pairs;
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); 0 when unreadable.
long statusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const long startKiB = statusKiB("VmRSS");
  ::setenv("VELL_MAIN_BUNDLE", VELL_PEEKLET_BUNDLE, 1);
  ::setenv("VELL_APP_GROUP_CONTAINER", (scratchRoot() / "container").c_str(), 1);
  ::setenv("VELL_HOME", (scratchRoot() / "home").c_str(), 1);
  ::setenv("VELL_PREFERENCES_DIR", (scratchRoot() / "preferences").c_str(), 1);
  ::setenv("VELL_KEYCHAIN_DIR", (scratchRoot() / "keychains").c_str(), 1);
  NTRRegisterModelClasses();

  const pid_t child = ::fork();
  if (child == 0) ::_exit(makeContainer());
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "cannot make the container\n");
    fs::remove_all(scratchRoot());
    return 1;
  }

  for (const auto& [ours, peer] : rounds()) {
    benchmark::RegisterBenchmark(ours.c_str(), BM_WidgetUpdate)->Iterations(kIterations)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(peer.c_str(), BM_SqliteRows)->Iterations(kIterations)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.printMedianRatio("peeklet-update", rounds(true));
  std::printf("peak-memory: peeklet-update %ld KiB beyond the program's start (%ld KiB at start)\n",
              statusKiB("VmHWM") - startKiB, startKiB);
  fs::remove_all(scratchRoot());
  return 0;
}
