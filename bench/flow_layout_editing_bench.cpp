// A list screen of 10 000 rows against one of 1 000, both editing (every row inlaid): 300 frames
// of scrolling, each moving the content offset and asking the kit's flow layout for the attributes
// of the visible rect, as the collection view does. The work per frame must follow the visible
// rows, not the list (the inlay decoration reads only the rows of its pass), so the ratio stays
// near 1.
//
// Prints "ratio: flow-layout-editing-10k-vs-1k <time for 10 000 / time for 1 000>", the median of
// alternating rounds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "bench/ratio_reporter.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/window/window.h"
#include "uikit/ContentViews/ZANTextContentView.h"
#include "uikit/ContentViews/ZANTextContentViewObject.h"
#include "uikit/KorvelCollections/Screen/KRVCollectionViewController.h"

namespace {

// Rows of one height, so that both lists measure alike.
class RowClass : public ZANContentViewClass {
 public:
  std::shared_ptr<ZANContentView> makeView(platform::ui::Rect frame) const override {
    return ZANTextContentView::viewClass().makeView(frame);
  }
  bool isClassOfView(const ZANContentView& view) const override {
    return ZANTextContentView::viewClass().isClassOfView(view);
  }
  std::optional<double> heightForObject(const ZANContentViewObject&, double) const override { return 40; }
};

class Row : public ZANTextContentViewObject {
 public:
  const ZANContentViewClass& contentViewClass() const override {
    static const RowClass instance;
    return instance;
  }
};

struct EditingList {
  explicit EditingList(int rows) {
    std::vector<KRVSectionedElement> elements{""};
    for (int i = 0; i < rows; ++i) elements.push_back(ZANTextContentViewObject::objectWithTitle<Row>("Note " + std::to_string(i), {}));
    window = std::make_shared<platform::ui::Window>(platform::ui::Rect{0, 0, 320, 480});
    screen = std::make_shared<KRVCollectionViewController>();
    screen->setModel(std::make_shared<KRVCollectionViewModel>(elements, screen));
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    auto& view = *screen->collectionView();
    view.setAllowsEditing(true);
    view.setEditing(true, false);
    window->layoutIfNeeded();
  }
  std::shared_ptr<platform::ui::Window> window;
  std::shared_ptr<KRVCollectionViewController> screen;
};

EditingList& listOf(int rows) {
  static std::map<int, std::unique_ptr<EditingList>> lists;
  auto& list = lists[rows];
  if (!list) list = std::make_unique<EditingList>(rows);
  return *list;
}

void scroll(benchmark::State& state, int rows) {
  auto& view = *listOf(rows).screen->collectionView();
  auto& layout = *view.collectionViewLayout();
  for (auto _ : state) {
    // The same 300 offsets in both lists: the first 7 200 points, 24 a frame.
    for (int frame = 0; frame < 300; ++frame) {
      view.setContentOffset({0, 24.0 * frame});
      auto attributes = layout.layoutAttributesForElementsInRect(view.bounds());
      benchmark::DoNotOptimize(attributes.data());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The kit's resources (the Solvane faces) drawn into the bundle beside the program.
  ::setenv("VELL_MAIN_BUNDLE", VELL_KIT_BENCH_BUNDLE, 1);
  benchmark::Initialize(&argc, argv);
  platform::ui::AnimationClock::shared().useManualTime(1000);
  const auto rounds = registerAlternatingRounds("flow-layout-editing", scroll, 1000, 10000);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printMedianRatio("flow-layout-editing-10k-vs-1k", rounds);
  benchmark::Shutdown();
  return 0;
}
