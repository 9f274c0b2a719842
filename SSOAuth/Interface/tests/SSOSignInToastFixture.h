// The stage of the sign-in toast's tests: a sign-in service over the test's own keychain, a key
// window over the screen, the animation clock under the test's hand and the screen reader off;
// the HUD is left idle for the next test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SSOAuth/Interface/SSOSignInToastController.h"
#include "SSOAuth/Interface/SSOSignInToastView.h"
#include "SSOAuth/Interface/tests/SSOInterfaceTestSupport.h"
#include "platform/ui/accessibility/accessibility_bus.h"
#include "platform/ui/window/window.h"
#include "uikit/HUD/ZANHUDManager.h"
#include "uikit/HUD/internal/ZANHUDManagerInternal.h"

namespace ssoui_test {

class ToastTest : public ServiceTest {
 protected:
  void SetUp() override {
    kit_test::clock().useManualTime(1000);
    platform::ui::AccessibilityBus::shared().setVoiceOverRunning(false);
    platform::ui::AccessibilityBus::shared().clear();
    ServiceTest::SetUp();
    window = std::make_shared<platform::ui::Window>();
    window->setBackgroundColor(platform::ui::Color::white(1));
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    ZANHUDManager::dismissAndCallCompletionBlocksWithCategory(std::nullopt);
    auto& manager = ZANHUDManagerInternal::sharedInstance();
    for (int i = 0; i < 200 && (manager.showingMessage() || !manager.pendingMessages().empty()); ++i) kit_test::wait(0.1);
    EXPECT_FALSE(manager.showingMessage()) << "a test left a toast on screen";
    window->setHidden(true);
    window.reset();
    platform::ui::AccessibilityBus::shared().setVoiceOverRunning(false);
    ServiceTest::TearDown();
    kit_test::clock().advance(0);
    kit_test::clock().useRealTime();
  }

  // Shows the toast through the HUD and lets its slide end; the toast's view on screen.
  std::shared_ptr<SSOSignInToastView> show(const std::shared_ptr<SSOSignInToast>& toast) {
    ZANHUDManager::showMessage(toast);
    kit_test::wait(0.3);
    window->layoutIfNeeded();
    return std::dynamic_pointer_cast<SSOSignInToastView>(ZANHUDManagerInternal::sharedInstance().currentHUD());
  }

  std::shared_ptr<platform::ui::Window> window;
};

// A picture of `side` x `side` pixels in one colour, as a profile photo.
inline SSOImage solidPicture(int side, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < side * side; ++i) pixels.insert(pixels.end(), {red, green, blue, 255});
  return std::make_shared<const platform::Image>(platform::Image::fromPremultipliedRGBA(
      {side, side}, pixels).value());
}

}  // namespace ssoui_test
