// 1 000 pan events injected into an open side panel: a finger down on the dimmed overlay drags the
// panel back and forth between open and one third out, the panel view controller moving the panel,
// fading the overlay and shading the panel at each event; against setting the same panel
// translations, overlay alphas and shadow opacities on the same views directly.
//
// Prints "ratio: panel-pan <panel controller / direct>", the median of alternating rounds. Most of
// the injected side is the view system's touch delivery (hit test, recogniser arena, event
// objects), which setting the views directly skips; so the program also prints
// "ratio: panel-pan-vs-plain-pan <panel controller / a plain pan recogniser>": the same 1 000 events
// delivered to a plain pan whose action sets the same values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/dispatch/run_loop.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/touch/touch_injection.h"
#include "platform/ui/window/window.h"
#include "platform/ui/gesture/pan_gesture_recognizer.h"
#include "uikit/Panel/PanelController/ZANPanelViewController.h"

namespace {

using platform::ui::Point;
using platform::ui::Rect;

constexpr int kEvents = 1000;
constexpr double kEventInterval = 0.001;  // seconds between two events
constexpr double kFingerY = 300;

void turn() { platform::RunLoop::main()->runInMode(platform::kRunLoopDefaultMode, 0); }

// The finger's places: from the open panel's edge leftwards and back again, in steps of 2 points.
std::vector<double> fingerPlaces(double openEdge) {
  std::vector<double> places;
  double x = openEdge;
  double step = -2;
  for (int i = 0; i < kEvents; ++i) {
    x += step;
    if (x < openEdge / 3 || x > openEdge) {
      step = -step;
      x += 2 * step;
    }
    places.push_back(x);
  }
  return places;
}

struct Stage {
  Stage() {
    window->makeKeyAndVisible();
    panel->setMainViewController(std::make_shared<platform::ui::ViewController>());
    panel->setPanelViewController(side);
    window->setRootViewController(panel);
    window->layoutIfNeeded();
    turn();
    panel->setPanelHidden(false, false);
    width = ZANPanelDefaultMaxWidth();
    places = fingerPlaces(width);
    // The finger comes down on the overlay just right of the open panel and begins the pan.
    const double t = now() + 0.01;
    platform::ui::TouchSequence down;
    down.began(0, {width + 20, kFingerY}, t).moved(0, {width + 5, kFingerY}, t + 0.01).moved(0, {width, kFingerY}, t + 0.02);
    platform::ui::injectTouches(*window, down);
    overlay = panel->mainOverlayView();
    panelView = side->view();

    // The plain stage: a pan on a plain view that sets the same values on two plain views.
    plainWindow->makeKeyAndVisible();
    plainWindow->addSubview(plainPanel);
    plainWindow->addSubview(plainOverlay);
    auto pan = std::make_shared<platform::ui::PanGestureRecognizer>(nullptr, [this](platform::ui::GestureRecognizer& r) {
      const double tx = std::clamp(r.locationInView(plainWindow.get()).x - 20, 0.0, width);
      const double progress = tx / width;
      auto transform = plainPanel->transform();
      transform.tx = tx;
      plainPanel->setTransform(transform);
      plainOverlay->setAlpha(progress);
      plainPanel->layer()->setShadowOpacity(0.25 * std::sqrt(progress));
    });
    plainOverlay->addGestureRecognizer(pan);
    platform::ui::TouchSequence plainDown;
    const double u = now() + 0.01;
    plainDown.began(1, {width + 20, kFingerY}, u).moved(1, {width + 5, kFingerY}, u + 0.01).moved(1, {width, kFingerY}, u + 0.02);
    platform::ui::injectTouches(*plainWindow, plainDown);
  }
  static double now() { return platform::ui::AnimationClock::shared().now(); }
  // The next 1 000 moves of the finger, starting after the clock's present time.
  platform::ui::TouchSequence moves(int finger) const {
    platform::ui::TouchSequence sequence;
    const double t = now() + kEventInterval;
    for (int i = 0; i < kEvents; ++i)
      sequence.moved(finger, {places[static_cast<std::size_t>(i)] + 20, kFingerY}, t + i * kEventInterval);
    return sequence;
  }

  std::shared_ptr<platform::ui::Window> window = std::make_shared<platform::ui::Window>(Rect{0, 0, 320, 480});
  std::shared_ptr<ZANPanelViewController> panel = std::make_shared<ZANPanelViewController>();
  std::shared_ptr<platform::ui::ViewController> side = std::make_shared<platform::ui::ViewController>();
  std::shared_ptr<platform::ui::View> overlay;
  std::shared_ptr<platform::ui::View> panelView;
  std::shared_ptr<platform::ui::Window> plainWindow = std::make_shared<platform::ui::Window>(Rect{0, 0, 320, 480});
  std::shared_ptr<platform::ui::View> plainPanel = std::make_shared<platform::ui::View>(Rect{-264, 0, 264, 480});
  std::shared_ptr<platform::ui::View> plainOverlay = std::make_shared<platform::ui::View>(Rect{0, 0, 320, 480});
  std::vector<double> places;
  double width = 0;
};

Stage& stage() {
  static Stage shared;
  return shared;
}

void throughPanel(benchmark::State& state) {
  Stage& s = stage();
  for (auto _ : state) {
    state.PauseTiming();
    const auto sequence = s.moves(0);
    state.ResumeTiming();
    platform::ui::injectTouches(*s.window, sequence);
  }
  if (s.panel->isPanelHidden() || s.overlay->alpha() <= 0) state.SkipWithError("the pan did not move the panel");
}

void throughPlainPan(benchmark::State& state) {
  Stage& s = stage();
  for (auto _ : state) {
    state.PauseTiming();
    const auto sequence = s.moves(1);
    state.ResumeTiming();
    platform::ui::injectTouches(*s.plainWindow, sequence);
  }
  if (s.plainOverlay->alpha() <= 0) state.SkipWithError("the pan did not move the plain panel");
}

void direct(benchmark::State& state) {
  Stage& s = stage();
  for (auto _ : state) {
    for (double x : s.places) {
      const double tx = std::clamp(x, 0.0, s.width);
      const double progress = tx / s.width;
      auto transform = s.panelView->transform();
      transform.tx = tx;
      s.panelView->setTransform(transform);
      s.overlay->setAlpha(progress);
      s.panelView->layer()->setShadowOpacity(0.25 * std::sqrt(progress));
      turn();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The kit's and the panel's resources drawn into the bundle beside the program.
  ::setenv("VELL_MAIN_BUNDLE", VELL_KIT_BENCH_BUNDLE, 1);
  benchmark::Initialize(&argc, argv);
  platform::ui::AnimationClock::shared().useManualTime(1000);
  stage();  // made outside the timing
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    using Body = void (*)(benchmark::State&);
    const std::pair<const char*, Body> runs[] = {{"panel", throughPanel}, {"direct", direct}, {"plain-pan", throughPlainPan}};
    for (const auto& [name, body] : runs)
      benchmark::RegisterBenchmark(roundName(round, name).c_str(), body)->Unit(benchmark::kMillisecond)->MinTime(0.2);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto pairs = [&](const char* peer) {
    std::vector<std::pair<std::string, std::string>> result;
    for (const auto& [a, b] : roundPairs(kRounds, "panel", peer))
      result.emplace_back(a + "/min_time:0.200", b + "/min_time:0.200");
    return result;
  };
  reporter.printMedianRatio("panel-pan", pairs("direct"));
  reporter.printMedianRatio("panel-pan-vs-plain-pan", pairs("plain-pan"));
  benchmark::Shutdown();
  return 0;
}
