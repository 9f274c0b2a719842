// A shown screen whose shrinking and hiding header follows its scroll view: 10 000 content offsets
// (half a steady scroll down and back, half a slow drift with a tremor of up to 8 points between
// samples) set on the scroll view, which the screen's child controller observes and hands to its
// header; against the same offsets set on the same scroll view with no header following it.
//
// Prints "ratio: header-follow-scroll <with header / without>", the median of alternating rounds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/scroll_feed.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/scroll/scroll_view.h"
#include "uikit/Navigation/ZANNavigationCustomization.h"
#include "uikit/Navigation/ZANThickNavigationChildController.h"

namespace {

using platform::ui::Rect;
using platform::ui::ScrollView;

constexpr int kOffsets = 10000;

class Screen : public platform::ui::ViewController, public ZANNavigationCustomization {
 public:
  std::shared_ptr<ScrollView> list = std::make_shared<ScrollView>(Rect{0, 0, 375, 667});
  std::shared_ptr<ZANNavigationStyle> style = ZANNavigationStyle::defaultStyle();
  Screen() {
    list->setContentSize({375, 20000});
    style->setHeaderMaximumHeight(152);
    style->setHeaderScrollBehavior(2);
  }
  void viewDidLoad() override { view()->addSubview(list); }
  std::shared_ptr<ZANNavigationStyle> navigationStyle() const override { return style; }
  std::optional<std::shared_ptr<ScrollView>> navigationPrimaryScrollView() const override { return list; }
};

struct Stage {
  Stage() {
    child = ZANThickNavigationChildController::make(shown, nullptr, 2);
    shown->navigationItem()->setTitle("Shared notes");
    auto header = child->headerView();
    header->setBounds(Rect{0, 0, 375, 152});
    header->setCenter({187.5, 76});
    child->updatePrimaryScrollView();
    bare->list->setContentInset(shown->list->contentInset());
  }
  std::shared_ptr<Screen> shown = std::make_shared<Screen>();
  std::shared_ptr<Screen> bare = std::make_shared<Screen>();
  std::shared_ptr<ZANThickNavigationChildController> child;
  std::vector<double> offsets = scrollFeedOffsets(kOffsets, -152, 8, 52);
};

Stage& stage() {
  static Stage shared;
  return shared;
}

void withHeader(benchmark::State& state) {
  for (auto _ : state) feedScrollOffsets(*stage().shown->list, stage().offsets);
}

void withoutHeader(benchmark::State& state) {
  for (auto _ : state) feedScrollOffsets(*stage().bare->list, stage().offsets);
}

}  // namespace

int main(int argc, char** argv) {
  // The kit's resources (the Solvane faces, the back arrow) drawn into the bundle beside the program.
  ::setenv("VELL_MAIN_BUNDLE", VELL_KIT_BENCH_BUNDLE, 1);
  benchmark::Initialize(&argc, argv);
  platform::ui::AnimationClock::shared().useManualTime(1000);
  stage();  // made outside the timing
  runAlternatingRoundsAndPrintRatio("header-follow-scroll", "header", withHeader, "bare", withoutHeader);
  benchmark::Shutdown();
  return 0;
}
