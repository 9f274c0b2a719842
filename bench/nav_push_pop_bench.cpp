// 200 screens pushed one by one and popped again, without animation, on a shown navigation
// controller: through the kit's navigation controller (a child controller and a header per screen,
// the transition controller's questions) against the view system's plain navigation stack
// controller with the same screens. The main loop turns after every call, so that each change is
// shown before the next.
//
// Prints "ratio: nav-push-pop <kit / plain>", the median of alternating rounds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/navigation/navigation_item.h"
#include "platform/ui/window/window.h"
#include "uikit/Navigation/ZANNavigationController.h"

namespace {

using platform::ui::NavigationController;
using platform::ui::Rect;
using platform::ui::ViewController;

constexpr int kScreens = 200;

void turn() { platform::RunLoop::main()->runInMode(platform::kRunLoopDefaultMode, 0); }

// Pushes every screen and pops back to the root, a turn of the main loop after each call; false when
// the stack did not return to its root.
bool pushAndPopAll(NavigationController& navigation, const std::vector<std::shared_ptr<ViewController>>& screens) {
  for (const auto& screen : screens) {
    navigation.pushViewController(screen, false);
    turn();
  }
  for (std::size_t i = 0; i < screens.size(); ++i) {
    navigation.popViewController(false);
    turn();
  }
  return navigation.viewControllers().size() == 1;
}

struct Stage {
  Stage() {
    for (int i = 0; i < kScreens; ++i) {
      auto screen = std::make_shared<ViewController>();
      screen->navigationItem()->setTitle("Screen " + std::to_string(i + 1));
      screens.push_back(screen);
    }
    kit = ZANNavigationController::make(kitRoot, nullptr);
    plain = NavigationController::withRoot(plainRoot);
    kitWindow->setRootViewController(kit);
    kitWindow->makeKeyAndVisible();
    plainWindow->setRootViewController(plain);
    plainWindow->makeKeyAndVisible();
    turn();
    // A first round outside the timing: fonts load, and each screen gets its back button once.
    pushAndPopAll(*kit, screens);
    pushAndPopAll(*plain, screens);
  }
  std::vector<std::shared_ptr<ViewController>> screens;
  std::shared_ptr<ViewController> kitRoot = std::make_shared<ViewController>();
  std::shared_ptr<ViewController> plainRoot = std::make_shared<ViewController>();
  std::shared_ptr<platform::ui::Window> kitWindow = std::make_shared<platform::ui::Window>(Rect{0, 0, 320, 480});
  std::shared_ptr<platform::ui::Window> plainWindow = std::make_shared<platform::ui::Window>(Rect{0, 0, 320, 480});
  std::shared_ptr<ZANNavigationController> kit;
  std::shared_ptr<NavigationController> plain;
};

Stage& stage() {
  static Stage shared;
  return shared;
}

void pushAndPop(NavigationController& navigation, benchmark::State& state) {
  for (auto _ : state) {
    if (!pushAndPopAll(navigation, stage().screens)) state.SkipWithError("the stack did not return to its root");
  }
}

void throughKit(benchmark::State& state) { pushAndPop(*stage().kit, state); }
void throughPlain(benchmark::State& state) { pushAndPop(*stage().plain, state); }

}  // namespace

int main(int argc, char** argv) {
  // The kit's resources (the Solvane faces, the back arrow) drawn into the bundle beside the program.
  ::setenv("VELL_MAIN_BUNDLE", VELL_KIT_BENCH_BUNDLE, 1);
  benchmark::Initialize(&argc, argv);
  platform::ui::AnimationClock::shared().useManualTime(1000);
  stage();  // made outside the timing
  runAlternatingRoundsAndPrintRatio("nav-push-pop", "kit", throughKit, "plain", throughPlain);
  benchmark::Shutdown();
  return 0;
}
