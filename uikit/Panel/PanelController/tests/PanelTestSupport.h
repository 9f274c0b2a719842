// The stage of the panel tests: a shown window on the manual clock with a panel view controller as
// its root, a main screen and a panel that log their life cycle, a delegate and a child that record
// what they are told, and a finger that drags.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controller/tests/controller_fixtures.h"
#include "platform/ui/touch/touch_injection.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Panel/PanelController/ZANPanelViewController.h"

namespace panel_test {

using platform::ui::testing::Log;

// Answers all three delegate methods. Open and close notices go to the shared log, with "animated
// " only when animated and the duration through std::to_string, so a 0.225 open reads
// "delegate.willOpen animated 0.225000".
class RecordingDelegate : public ZANPanelViewControllerDelegate {
 public:
  explicit RecordingDelegate(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  bool respondsToWillOpenChildViewController() const override { return true; }
  void panelViewControllerWillOpenChildViewController(ZANPanelViewController&,
                                                      const std::shared_ptr<platform::ui::ViewController>&,
                                                      bool animated, double duration) override {
    log_->push_back(std::string("delegate.willOpen ") + (animated ? "animated " : "") + std::to_string(duration));
  }
  bool respondsToWillCloseChildViewController() const override { return true; }
  void panelViewControllerWillCloseChildViewController(ZANPanelViewController&,
                                                       const std::shared_ptr<platform::ui::ViewController>&,
                                                       bool animated, double duration) override {
    log_->push_back(std::string("delegate.willClose ") + (animated ? "animated " : "") + std::to_string(duration));
  }
  bool respondsToDidTrackPanGesture() const override { return true; }
  void panelViewControllerDidTrackPanGesture(ZANPanelViewController&, platform::ui::GestureRecognizer&,
                                             double deltaX) override {
    // Pan deltas are kept in move order apart from the log, so a drag adds no log entries.
    deltas.push_back(deltaX);
  }
  std::vector<double> deltas;

 private:
  std::shared_ptr<Log> log_;
};

// A controller that hears the panel's show and hide notices.
class ChildController : public platform::ui::testing::RecordingController,
                        public ZANPanelViewControllerChild {
 public:
  using RecordingController::RecordingController;
  // The notices are logged as the controller's name plus ".willShowPanel" or ".didHidePanel", for
  // example "main.willShowPanel".
  bool respondsToWillShowPanelViewController() const override { return true; }
  void panelViewControllerWillShowPanelViewController(ZANPanelViewController&,
                                                      const std::shared_ptr<platform::ui::ViewController>&) override {
    log_->push_back(name() + ".willShowPanel");
  }
  bool respondsToDidHidePanelViewController() const override { return true; }
  void panelViewControllerDidHidePanelViewController(ZANPanelViewController&,
                                                     const std::shared_ptr<platform::ui::ViewController>&) override {
    log_->push_back(name() + ".didHidePanel");
  }
  // This log is separate from the one handed to the RecordingController constructor. Until it is
  // set, the show and hide notices go to the controller's own fresh log.
  void setLog(std::shared_ptr<Log> log) { log_ = std::move(log); }

 private:
  std::shared_ptr<Log> log_ = std::make_shared<Log>();
};

class PanelTest : public platform::ui::testing::ControllerTest {
 protected:
  void SetUp() override {
    // The children and the delegate are set before the panel becomes the root, so its view loads
    // with the main controller already in place.
    ControllerTest::SetUp();
    (void)kit_test::kMainBundleSet;
    mainController = std::make_shared<ChildController>("main", log);
    // Points the notices at the shared log, so they interleave with the life-cycle entries.
    mainController->setLog(log);
    panelController = std::make_shared<ChildController>("panel", log);
    panelController->setLog(log);
    panel = std::make_shared<ZANPanelViewController>();
    panel->setMainViewController(mainController);
    panel->setPanelViewController(panelController);
    delegate = std::make_shared<RecordingDelegate>(log);
    panel->setDelegate(delegate);
    window->setRootViewController(panel);
    window->layoutIfNeeded();
    // Runs the clock so the setup's work has settled before the log is taken.
    run(0.1);
    take();
  }
  void TearDown() override {
    // Touches are cancelled first, so a drag made without lifting leaves no finger down. The
    // following half second then outlasts the 0.2 and 0.225 second animations.
    platform::ui::cancelAllTouches();
    run(0.5);
    // The status bar state is shared between tests, and a panel left open hides it.
    platform::ui::Interface::shared().setStatusBarHidden(false);
    ControllerTest::TearDown();
  }

  static double now() { return platform::ui::AnimationClock::shared().now(); }
  // The panel's width in the 320-point window.
  static constexpr double kWidth = 264;

  double panelOffset() const {
    auto view = panelController->viewIfLoaded();
    // This is the horizontal translation of the panel's view. An unloaded panel also reads 0, so
    // test panelLoaded when the difference matters.
    return view ? view->transform().tx : 0;
  }
  // The panel counts as loaded only while it is installed as a child.
  bool panelLoaded() const { return panelController->parentViewController() != nullptr; }

  // A finger comes down at (x, y) and moves by (dx, dy) in `steps` steps over `duration` seconds;
  // it lifts there at once when `lift`.
  void drag(platform::ui::Point from, double dx, double dy, double duration, bool lift, int steps = 10) {
    // Events start just after the clock's present time. With dx 132, a duration of 0.3 and 10
    // steps, move i lands at x plus 13.2·i and t plus 0.03·i.
    const double t = now() + 0.01;
    platform::ui::TouchSequence pan;
    pan.began(0, from, t);
    for (int i = 1; i <= steps; ++i)
      pan.moved(0, {from.x + dx * i / steps, from.y + dy * i / steps}, t + duration * i / steps);
    // The lift comes a hair after the last move, so it is not at the same time as that move.
    if (lift) pan.ended(0, {from.x + dx, from.y + dy}, t + duration + 0.0001);
    platform::ui::injectTouches(*window, pan);
  }
  void lift(platform::ui::Point at) {
    // Ends touch 0 at `at`, finishing a drag made with lift false.
    platform::ui::TouchSequence up;
    up.ended(0, at, now() + 0.01);
    platform::ui::injectTouches(*window, up);
  }

  std::shared_ptr<ChildController> mainController;
  std::shared_ptr<ChildController> panelController;
  std::shared_ptr<ZANPanelViewController> panel;
  std::shared_ptr<RecordingDelegate> delegate;
};

}  // namespace panel_test
