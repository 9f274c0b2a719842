// Layout of view trees under autoresizing: a tree of 1 000 and one of 10 000 views whose root
// alternates between two sizes, each change followed by a layout pass. Every view's size follows
// its superview's, so every view is resized and laid out in every iteration.
//
// Prints "ratio: ui-layout-10k-vs-1k <t(10 000) / t(1 000)>": linear work gives about 10.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/ui/view/view.h"

namespace {

using platform::ui::AutoresizingMask;
using platform::ui::Rect;
using platform::ui::View;
namespace ui = platform::ui;

// Counts its layouts, as a real view would place its subviews there.
class CountingView : public View {
 public:
  using View::View;
  void layoutSubviews() override { ++layouts; }
  int layouts = 0;
};

// Masks that together use every flexible part, given to the views in turn.
constexpr AutoresizingMask kMasks[] = {
    ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight,
    ui::kAutoresizingFlexibleLeftMargin | ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleBottomMargin,
    ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleRightMargin | ui::kAutoresizingFlexibleTopMargin |
        ui::kAutoresizingFlexibleHeight,
};

// A tree of `count` views, ten children per view, breadth first.
std::shared_ptr<View> makeTree(int count) {
  auto root = std::make_shared<CountingView>(Rect{0, 0, 1000, 1000});
  std::vector<std::shared_ptr<View>> parents{root};
  int made = 1;
  for (std::size_t next = 0; made < count; ++next) {
    auto parent = parents[next];
    Rect b = parent->bounds();
    for (int i = 0; i < 10 && made < count; ++i, ++made) {
      auto child = std::make_shared<CountingView>(Rect{b.width() * 0.05, b.height() * (0.05 + 0.09 * i),
                                                        b.width() * 0.9, b.height() * 0.08});
      child->setAutoresizingMask(kMasks[made % 3]);
      parent->addSubview(child);
      parents.push_back(child);
    }
  }
  root->layoutIfNeeded();
  return root;
}

void layOut(benchmark::State& state, int views) {
  auto root = makeTree(views);
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    root->setFrame({0, 0, wide ? 1200.0 : 1000.0, wide ? 900.0 : 1000.0});
    root->layoutIfNeeded();
  }
  benchmark::DoNotOptimize(root->subviews().back()->frame());
  state.SetItemsProcessed(state.iterations() * views);
}

}  // namespace

// The two sizes run in alternating rounds; the figure is the median of the rounds' ratios, which
// other work on a shared machine disturbs far less than one pair of runs.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  auto rounds = registerAlternatingRounds("layout", layOut, 1000, 10000);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printMedianRatio("ui-layout-10k-vs-1k", rounds);
  benchmark::Shutdown();
  return 0;
}
