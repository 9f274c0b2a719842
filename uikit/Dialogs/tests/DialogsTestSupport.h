// What the dialogs' tests share: a fixture with a key window over a portrait phone screen, the
// animation clock under the test's hand, helpers that move time, and a modal that records what
// the modal window asks of it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/run_loop.h"
#include "platform/ui/accessibility/accessibility_bus.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/controller/view_controller.h"
#include "platform/ui/window/interface.h"
#include "platform/ui/window/window.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Dialogs/ZANModalPresentation.h"
#include "uikit/Dialogs/ZANModalWindowController.h"

namespace dialogs_test {

using kit_test::clock;
using kit_test::turn;
using kit_test::wait;

// A modal that records the modal window's calls; its answers are the test's to set.
class RecordingModal : public ZANModalPresentation {
 public:
  RecordingModal() = default;

  void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation, double) override { calls.push_back("willRotate"); }
  void didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation) override { calls.push_back("didRotate"); }
  void willAnimateRotationToInterfaceOrientation(platform::ui::InterfaceOrientation, double) override {}
  void show() override {}
  void dismiss() override {}
  void dismissWithCancelAction(bool) override {}
  void reposition() override { calls.push_back("reposition"); }
  void dismissDialog(bool animated) override { calls.push_back(animated ? "dismissDialog:YES" : "dismissDialog:NO"); }
  void revealDialog() override { calls.push_back("revealDialog"); }
  bool shouldDimBackground() const override { return dims; }
  double showAnimationDuration() const override { return 0.3; }
  double hideAnimationDuration() const override { return 0.3; }
  std::shared_ptr<platform::ui::View> viewToReceiveVoiceOverFocusAfterDismissal() const override { return focus; }
  std::optional<bool> shouldPostScreenChangeNotificationOnDismiss() const override { return postsScreenChange; }
  std::optional<double> backgroundDimAlpha() const override { return dimAlpha; }

  bool called(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

  std::vector<std::string> calls;
  bool dims = true;
  std::optional<double> dimAlpha;
  std::optional<bool> postsScreenChange;
  std::shared_ptr<platform::ui::View> focus;
};

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock().useManualTime(1000);
    platform::ui::Interface::shared().reset();
    platform::ui::AccessibilityBus::shared().clear();
    window = std::make_shared<platform::ui::Window>();
    window->setRootViewController(std::make_shared<platform::ui::ViewController>());
    window->setBackgroundColor(platform::ui::Color::white(1));
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    // Leaves no modal behind for the next test.
    auto controller = ZANModalWindowController::sharedController();
    for (const auto& modal : controller->modalViewStack()) controller->dismissModal(modal);
    wait(0.5);
    EXPECT_FALSE(controller->existingWindow()) << "a test left the modal window up";
    window->setHidden(true);
    window.reset();
    platform::ui::Interface::shared().reset();
    clock().advance(0);
    clock().useRealTime();
  }

  std::shared_ptr<platform::ui::Window> window;
};

}  // namespace dialogs_test
