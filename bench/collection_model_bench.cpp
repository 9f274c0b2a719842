// The collection model's bulk paths at 1 000 and 10 000 rows: adding the rows with addItems inside
// one batch update of a collection view (which checks the batch and hands it to its layout),
// listing every index path, and entering editing with the model's question for each row.
//
// Prints "ratio: collection-model-10k-vs-1k <t(10 000) / t(1 000)>": linear work gives about 10.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/collection/flow_layout.h"
#include "uikit/ContentViews/ZANTextContentView.h"
#include "uikit/KorvelCollections/KRVCollectionView.h"
#include "uikit/KorvelCollections/KRVCollectionViewModel.h"

namespace {

// A row object as light as content-view objects come.
class Row : public ZANContentViewObject {
 public:
  const ZANContentViewClass& contentViewClass() const override { return ZANTextContentView::viewClass(); }
};

void buildListAndEdit(benchmark::State& state, int rows) {
  std::vector<std::shared_ptr<ZANContentViewObject>> objects;
  for (int i = 0; i < rows; ++i) objects.push_back(std::make_shared<Row>());
  for (auto _ : state) {
    auto layout = std::make_shared<platform::ui::CollectionViewFlowLayout>();
    auto view = std::make_shared<KRVCollectionView>(platform::ui::Rect{0, 0, 320, 480}, layout);
    auto model = std::make_shared<KRVCollectionViewModel>();
    model->addSectionModelObject();
    view->setDataSource(model);
    view->reloadData();
    model->performBatchUpdates([&] { model->addItems(objects, 0); }, *view);
    platform::ui::AnimationClock::shared().advance(1);

    const auto paths = model->allIndexPaths();
    view->setAllowsEditing(true);
    view->setEditing(true);
    int selectable = 0;
    for (const auto& path : paths) selectable += model->canSelectItemDuringEditingAtIndexPath(*view, path).value_or(false);
    benchmark::DoNotOptimize(selectable);
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

}  // namespace

int main(int argc, char** argv) {
  platform::ui::AnimationClock::shared().useManualTime(1000);
  benchmark::Initialize(&argc, argv);
  auto rounds = registerAlternatingRounds("collection-model", buildListAndEdit, 1000, 10000);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printMedianRatio("collection-model-10k-vs-1k", rounds);
  benchmark::Shutdown();
  return 0;
}
