// What the HUD's tests share: a fixture with a key window over the screen, the animation clock under
// the test's hand and the screen reader off, and helpers that move time and turn the main loop.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/notification_center.h"
#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/ui/accessibility/accessibility_bus.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/keyboard/keyboard.h"
#include "platform/ui/window/interface.h"
#include "platform/ui/window/screen.h"
#include "platform/ui/window/window.h"
#include "uikit/Core/Keyboard/ZANKeyboardWatcher.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/HUD/ZANHUDManager.h"
#include "uikit/HUD/ZANHUDOverlayView.h"
#include "uikit/HUD/internal/ZANHUDManagerInternal.h"

namespace hud_test {

using kit_test::clock;
using kit_test::turn;
using kit_test::wait;

// A docked keyboard of `height` points at the bottom of the screen, shown or hidden as the host does.
inline void showKeyboard(double height, double duration = 0.25, int curve = 7) {
  const auto screen = platform::ui::Screen::main().bounds();
  platform::ui::KeyboardTransition t{{0, screen.maxY(), screen.width(), height},
                                     {0, screen.maxY() - height, screen.width(), height}, duration, curve};
  platform::ui::postKeyboardShow(t);
}
inline void hideKeyboard(double height) {
  const auto screen = platform::ui::Screen::main().bounds();
  platform::ui::KeyboardTransition t{{0, screen.maxY() - height, screen.width(), height},
                                     {0, screen.maxY(), screen.width(), height}, 0.25, 7};
  platform::ui::postKeyboardHide(t);
}

// Every "ZANOverlayDidChangeNotification" posted while alive.
class OverlayNotes {
 public:
  OverlayNotes() {
    token_ = platform::NotificationCenter::defaultCenter().addObserver(
        ZANOverlayDidChangeNotification, nullptr, nullptr,
        [this](const platform::Notification& note) { notes.push_back(note.userInfo); });
  }
  ~OverlayNotes() { platform::NotificationCenter::defaultCenter().removeObserver(token_); }
  std::vector<platform::InfoDictionary> notes;

 private:
  platform::NotificationCenter::ObserverToken token_;
};

class HUDTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock().useManualTime(1000);
    platform::ui::AccessibilityBus::shared().setVoiceOverRunning(false);
    platform::ui::AccessibilityBus::shared().clear();
    window = std::make_shared<platform::ui::Window>();
    window->setBackgroundColor(platform::ui::Color::white(1));
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    // Leaves the process-wide manager idle, with no keyboard, for the next test.
    ZANHUDManager::dismissAndCallCompletionBlocksWithCategory(std::nullopt);
    auto& manager = ZANHUDManagerInternal::sharedInstance();
    for (int i = 0; i < 200 && (manager.showingMessage() || !manager.pendingMessages().empty()); ++i) wait(0.1);
    EXPECT_FALSE(manager.showingMessage()) << "a test left a message on screen";
    if (ZANKeyboardWatcher::sharedKeyboardWatcher()->keyboardOffset() > 0)
      hideKeyboard(ZANKeyboardWatcher::sharedKeyboardWatcher()->keyboardOffset());
    manager.overlayView()->setBottomOffset(0);
    wait(0.1);
    window->setHidden(true);
    window.reset();
    platform::ui::AccessibilityBus::shared().setVoiceOverRunning(false);
    clock().advance(0);
    clock().useRealTime();
  }

  std::shared_ptr<platform::ui::Window> window;
};

}  // namespace hud_test
