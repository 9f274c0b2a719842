// Scrolling a flow-layout collection view of 10 000 and of 100 000 items through 300 frames, each
// frame a new content offset 40 points further and a layout pass that shows the items in the
// bounds, reusing the cells that left. The layout is prepared before timing starts.
//
// Prints "ratio: ui-scroll-100k-vs-10k <t(100 000) / t(10 000)>": work per frame that does not
// grow with the number of items gives about 1.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/ui/collection/collection_view.h"
#include "platform/ui/collection/flow_layout.h"
#include "platform/ui/text/label.h"

namespace {

namespace ui = platform::ui;

class Source : public ui::CollectionViewDataSource {
 public:
  explicit Source(int items) : items_(items) {}
  int numberOfItemsInSection(ui::CollectionView&, int) override { return items_; }
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& view,
                                                                 ui::IndexPath path) override {
    auto cell = view.dequeueReusableCellWithReuseIdentifier("item", path);
    cell->setTag(path.item());
    return cell;
  }

 private:
  int items_;
};

constexpr int kFrames = 300;
constexpr double kStep = 40;

void scroll(benchmark::State& state, int items) {
  auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
  layout->setItemSize({100, 60});
  auto view = std::make_shared<ui::CollectionView>(ui::Rect{0, 0, 320, 568}, layout);
  view->registerCellClass("item", [] {
    auto cell = std::make_shared<ui::CollectionViewCell>();
    cell->contentView()->setBackgroundColor(ui::Color::rgba(0.9, 0.9, 0.95));
    return cell;
  });
  auto source = std::make_shared<Source>(items);
  view->setDataSource(source);
  view->layoutIfNeeded();
  for (auto _ : state) {
    for (int frame = 0; frame < kFrames; ++frame) {
      view->setContentOffset({0, frame * kStep});
      view->layoutIfNeeded();
    }
  }
  benchmark::DoNotOptimize(view->visibleCells().size());
  state.SetItemsProcessed(state.iterations() * kFrames);
}

}  // namespace

// The two sizes run in alternating rounds; the figure is the median of the rounds' ratios.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  auto rounds = registerAlternatingRounds("scroll", scroll, 10000, 100000);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printMedianRatio("ui-scroll-100k-vs-10k", rounds);
  benchmark::Shutdown();
  return 0;
}
