// Scrolling a card table of 1 000 text rows (ten titled sections of 100, the kit's table view
// controller: card cells measured by their class, card backgrounds, header cards) from top to
// bottom through 300 frames, against the same rows in a plain table of the view system with
// default cells. Each frame moves the content offset and lays the table out, as a display frame
// would; the tables are made and laid out once before the timing.
//
// Prints "ratio: card-table-scroll <card table / plain table>", the median of alternating rounds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/table/table_view.h"
#include "uikit/Tables/ZANTableViewController.h"
#include "uikit/Tables/ZANTableViewModel.h"
#include "uikit/Tables/ZANTextCell.h"

namespace {

using platform::ui::IndexPath;
using platform::ui::Rect;
using platform::ui::TableView;

constexpr int kSections = 10;
constexpr int kRowsPerSection = 100;
constexpr int kFrames = 300;
constexpr Rect kScreen{0, 0, 320, 568};

std::string rowTitle(int section, int row) {
  const char* words[] = {"Groceries", "Call the plumber", "Water the plants", "Meeting notes", "Books to read"};
  return std::string(words[(section + row) % 5]) + " " + std::to_string(section * kRowsPerSection + row);
}

// The plain peer: the same titles in default cells.
class PlainSource : public platform::ui::TableViewDataSource {
 public:
  int numberOfSectionsInTableView(TableView&) override { return kSections; }
  int numberOfRowsInSection(TableView&, int) override { return kRowsPerSection; }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath path) override {
    auto cell = table.dequeueReusableCellWithIdentifier("row", path);
    cell->textLabel()->setText(rowTitle(path.section, path.row));
    return cell;
  }
  std::optional<std::string> titleForHeaderInSection(TableView&, int section) override {
    return "Section " + std::to_string(section);
  }
};

// Moves the table from its top to its bottom in kFrames steps, laying it out at each.
void scrollThrough(TableView& table) {
  const double end = std::max(0.0, table.contentSize().height - table.bounds().height());
  for (int frame = 1; frame <= kFrames; ++frame) {
    table.setContentOffset({0, end * frame / kFrames});
    table.layoutIfNeeded();
  }
  benchmark::DoNotOptimize(table.visibleCells().size());
}

void cardTable(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto controller = std::make_shared<ZANTableViewController>();
    std::vector<platform::ui::TableViewModel::Entry> entries;
    for (int s = 0; s < kSections; ++s) {
      entries.push_back("Section " + std::to_string(s));
      for (int r = 0; r < kRowsPerSection; ++r)
        entries.push_back(platform::ui::TitleCellObject::objectWithTitle<ZANTextCellObject>(rowTitle(s, r)));
    }
    controller->setModel(std::make_shared<ZANTableViewModel>(entries, controller));
    controller->view()->setFrame(kScreen);
    auto& table = *controller->tableView();
    table.reloadData();
    table.layoutIfNeeded();
    state.ResumeTiming();
    scrollThrough(table);
  }
}

void plainTable(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto source = std::make_shared<PlainSource>();
    auto table = std::make_shared<TableView>(kScreen, platform::ui::TableViewStyle::Plain);
    table->registerCellClass("row", [](const std::string& id) {
      return std::make_shared<platform::ui::TableViewCell>(platform::ui::TableViewCellStyle::Default, id);
    });
    table->setDataSource(source);
    table->layoutIfNeeded();
    state.ResumeTiming();
    scrollThrough(*table);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The kit's resources (fonts, card images) drawn into the bundle beside the program.
  ::setenv("VELL_MAIN_BUNDLE", VELL_KIT_BENCH_BUNDLE, 1);
  benchmark::Initialize(&argc, argv);
  platform::ui::AnimationClock::shared().useManualTime(1000);
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    benchmark::RegisterBenchmark(roundName(round, "card").c_str(), cardTable)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark(roundName(round, "plain").c_str(), plainTable)->Unit(benchmark::kMillisecond)->Iterations(3);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::vector<std::pair<std::string, std::string>> rounds;
  for (const auto& [ours, peer] : roundPairs(kRounds, "card", "plain"))
    rounds.emplace_back(ours + "/iterations:3", peer + "/iterations:3");
  reporter.printMedianRatio("card-table-scroll", rounds);
  benchmark::Shutdown();
  return 0;
}
