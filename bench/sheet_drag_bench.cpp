// 10 000 content-offset changes through a shown bottom sheet against the same changes on a plain
// scroll view of the same size. Every change of the sheet's scroll view goes through the locking
// container, which grows or shrinks the sheet by the change (re-laying out its content) and hands
// back to the scroll view what the resize does not take; the plain scroll view only moves.
//
// Prints "ratio: sheet-drag-vs-scroll <time for the sheet / time for the plain scroll view>", the
// median of alternating rounds.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/ratio_reporter.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/window/window.h"
#include "uikit/Dialogs/ZANBottomSheetController.h"

namespace {

namespace ui = platform::ui;

constexpr int kChanges = 10000;

class ScrollingContent : public ui::ViewController {
 public:
  void loadView() override {
    auto scroll = std::make_shared<ui::ScrollView>(ui::Rect{0, 0, 375, 333});
    scroll->setContentSize({375, 2000});
    for (int row = 0; row < 30; ++row) {
      auto line = std::make_shared<ui::View>(ui::Rect{16, 12.0 + row * 56, 343, 40});
      scroll->addSubview(line);
    }
    setView(scroll);
  }
};

// Up 2 points a change for 100 changes, then down as far: the sheet grows and shrinks between its
// default and top heights, the plain view scrolls back and forth.
void drive(ui::ScrollView& scroll) {
  for (int i = 0; i < kChanges; ++i) {
    const double step = (i / 100) % 2 ? -2 : 2;
    scroll.setContentOffset({0, scroll.contentOffset().y + step});
  }
}

struct Screen {
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>();
  std::shared_ptr<ZANBottomSheetController> sheet;
  std::shared_ptr<ui::ScrollView> plain;

  Screen() {
    window->setRootViewController(std::make_shared<ui::ViewController>());
    window->makeKeyAndVisible();
    sheet = ZANBottomSheetController::make(std::make_shared<ScrollingContent>());
    window->rootViewController()->presentViewController(sheet, false);
    for (int frame = 0; frame < 30; ++frame) ui::AnimationClock::shared().advance(1.0 / 60);
    auto content = std::make_shared<ScrollingContent>();
    plain = std::static_pointer_cast<ui::ScrollView>(content->view());
    plain->setFrame(sheet->lockingView()->frame());
    window->rootViewController()->view()->addSubview(plain);
    plainOwner = content;
  }
  std::shared_ptr<ui::ViewController> plainOwner;
};

Screen& screen() {
  static Screen s;
  return s;
}

void sheetDrag(benchmark::State& state) {
  auto& scroll = *screen().sheet->lockingView()->scrollView();
  for (auto _ : state) drive(scroll);
}

void plainScroll(benchmark::State& state) {
  auto& scroll = *screen().plain;
  for (auto _ : state) drive(scroll);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ui::AnimationClock::shared().useManualTime(1000);
  constexpr int kRounds = 7;
  for (int round = 0; round < kRounds; ++round) {
    benchmark::RegisterBenchmark(roundName(round, "sheet").c_str(), sheetDrag)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(roundName(round, "scroll").c_str(), plainScroll)->Unit(benchmark::kMillisecond);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printMedianRatio("sheet-drag-vs-scroll", roundPairs(kRounds, "sheet", "scroll"));
  benchmark::Shutdown();
  return 0;
}
