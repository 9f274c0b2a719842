// Controllers that write their life-cycle calls into a shared log, and a fixture with a shown window
// on the manual animation clock whose main run loop the test turns.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/run_loop.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/controller/view_controller.h"
#include "platform/ui/view/view.h"
#include "platform/ui/window/window.h"

namespace platform::ui::testing {

using Log = std::vector<std::string>;

// Turns each life-cycle override into a "name.call" entry in the shared log, such as
// "B.viewDidLoad". Tests compare the order of these entries with expected lists.
class RecordingController : public ViewController {
 public:
  RecordingController(std::string name, std::shared_ptr<Log> log) : name_(std::move(name)), log_(std::move(log)) {}
  static std::shared_ptr<RecordingController> make(std::string name, std::shared_ptr<Log> log) {
    return std::make_shared<RecordingController>(std::move(name), std::move(log));
  }

  void viewDidLoad() override { note("viewDidLoad"); }
  void viewWillAppear(bool) override { note("willAppear"); }
  void viewDidAppear(bool) override { note("didAppear"); }
  void viewWillDisappear(bool) override { note("willDisappear"); }
  void viewDidDisappear(bool) override { note("didDisappear"); }
  void viewWillLayoutSubviews() override { note("willLayout"); }
  void viewDidLayoutSubviews() override { note("didLayout"); }
  // Calls the base first, then records whether a parent or nullptr was given. A nullptr parent is
  // logged as "willMoveToNoParent".
  void willMoveToParentViewController(const std::shared_ptr<ViewController>& parent) override {
    ViewController::willMoveToParentViewController(parent);
    note(parent ? "willMoveToParent" : "willMoveToNoParent");
  }
  void didMoveToParentViewController(const std::shared_ptr<ViewController>& parent) override {
    ViewController::didMoveToParentViewController(parent);
    note(parent ? "didMoveToParent" : "didMoveToNoParent");
  }
  // Notes before forwarding, so its entry comes before anything the base call leads to.
  void viewWillTransitionToSize(Size size, const std::shared_ptr<TransitionCoordinator>& coordinator) override {
    note("willTransitionToSize");
    ViewController::viewWillTransitionToSize(size, coordinator);
  }

  void willTransitionToTraitCollection(const TraitCollection& traits,
                                       const std::shared_ptr<TransitionCoordinator>& coordinator) override {
    note("willTransitionToTraits");
    ViewController::willTransitionToTraitCollection(traits, coordinator);
  }
  void traitCollectionDidChange(const std::optional<TraitCollection>&) override { note("traitsChanged"); }

  const std::string& name() const { return name_; }
  // While false, willLayout and didLayout never reach the log, so expected logs can leave them
  // out. A test sets it to see layout.
  bool logLayout = false;

 private:
  void note(const std::string& what) {
    if (!logLayout && (what == "willLayout" || what == "didLayout")) return;
    log_->push_back(name_ + "." + what);
  }
  std::string name_;
  std::shared_ptr<Log> log_;
};

// A shown 320x480 window on the manual animation clock. Controllers made through controller() all
// write into one log, which take() empties.
class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // On manual time, animations move only when advance() is called, so run() decides how far
    // every transition has got.
    AnimationClock::shared().useManualTime(1000);
    window = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    // Drops the root and hides the window. The clock and the layer change hook are process-wide,
    // so they are returned to real time and removed, leaving the next test with nothing set.
    window->setRootViewController(nullptr);
    window->setHidden(true);
    AnimationClock::shared().advance(0);
    AnimationClock::shared().useRealTime();
    LayerAnimations::uninstallChangeHook();
  }
  // One turn of the main run loop: main-queue work (navigation transitions start there).
  static void turn() { RunLoop::main()->runInMode(kRunLoopDefaultMode, 0); }
  // Turns the loop, then lets `seconds` of animation run, then turns it again.
  static void run(double seconds) {
    // The first turn lets work queued on the main queue start, such as a navigation transition.
    // Time then moves, and the second turn runs what the ended animations queued. run(0) still
    // turns the loop twice.
    turn();
    AnimationClock::shared().advance(seconds);
    turn();
  }
  // Each controller made here shares the fixture's log, so its calls mix in order with those of
  // the others.
  std::shared_ptr<RecordingController> controller(std::string name) { return RecordingController::make(name, log); }
  // The log's entries since the last take.
  Log take() { return std::exchange(*log, {}); }

  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::shared_ptr<Window> window;
};

}  // namespace platform::ui::testing
