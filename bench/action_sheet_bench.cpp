// Building, showing and laying out an action sheet of 50 rows against one of 5: the sheet filled
// with icon rows and a message, shown in the modal window over a key window (with its cancel row),
// laid out, then taken off the screen again. The work per row must not grow with the number of
// rows, so the ratio stays near 10.
//
// Prints "ratio: action-sheet-50-vs-5 <time for 50 / time for 5>", the median of alternating
// rounds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/ratio_reporter.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/controller/view_controller.h"
#include "platform/ui/window/window.h"
#include "uikit/Dialogs/ActionSheet/ZANActionSheet.h"
#include "uikit/Dialogs/ZANModalWindowController.h"
#include "uikit/Dialogs/ZANResourcesDialogs.h"

namespace {

void showSheet(int rows) {
  auto sheet = ZANActionSheet::actionSheet();
  sheet->addMessage("Send the note to another app");
  const auto icon = ZANResourcesDialogs::dialogCopyLinkIconImage();
  for (int i = 0; i < rows; ++i) sheet->addTitle("Destination " + std::to_string(i), icon, [] {});
  sheet->show();
  const auto controller = ZANModalWindowController::sharedController();
  controller->existingWindow()->layoutIfNeeded();
  benchmark::DoNotOptimize(sheet->dialogView()->scrollView()->contentSize());
  // Off the screen at once; the animations the show started end with the clock.
  controller->dismissModal(sheet);
  platform::ui::AnimationClock::shared().advance(1.0);
}

void sheets(benchmark::State& state, int rows) {
  for (auto _ : state) showSheet(rows);
}

}  // namespace

int main(int argc, char** argv) {
  // The kit's resources and the dialogs' bundle drawn beside the program.
  ::setenv("VELL_MAIN_BUNDLE", VELL_KIT_BENCH_BUNDLE, 1);
  benchmark::Initialize(&argc, argv);
  platform::ui::AnimationClock::shared().useManualTime(1000);
  auto window = std::make_shared<platform::ui::Window>();
  window->setRootViewController(std::make_shared<platform::ui::ViewController>());
  window->makeKeyAndVisible();
  const auto rounds = registerAlternatingRounds("action-sheet", sheets, 5, 50);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printMedianRatio("action-sheet-50-vs-5", rounds);
  benchmark::Shutdown();
  return 0;
}
