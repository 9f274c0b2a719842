// Turning the interface to the device's orientation: only to an orientation the interface can take,
// only as the deciding controller (the key window's root, or the topmost full-screen presented one)
// allows, and the window then turns its root as for any rotation.
#include <gtest/gtest.h>

#include "platform/ui/controller/tests/controller_fixtures.h"
#include "platform/ui/window/interface.h"
#include "platform/ui/window/screen.h"

namespace platform::ui {
namespace {

using testing::Log;
using testing::RecordingController;

// A controller with set answers to the rotation questions.
class Orienting : public RecordingController {
 public:
  using RecordingController::RecordingController;
  // Orienting gives set answers that each case adjusts. By default it autorotates and supports
  // every orientation.
  bool shouldAutorotate() const override { return autorotates; }
  InterfaceOrientationMask supportedInterfaceOrientations() const override { return supported; }
  bool autorotates = true;
  InterfaceOrientationMask supported = kInterfaceOrientationMaskAll;
};

class RotationAttemptTest : public testing::ControllerTest {
 protected:
  // The fixture's 320x480 window is hidden, so the key window is one made without a rect, which
  // its comment says covers the screen and turns with the interface.
  void SetUp() override {
    ControllerTest::SetUp();
    window->setHidden(true);
    screenWindow = std::make_shared<Window>();  // over the screen: it turns with the interface
    screenWindow->makeKeyAndVisible();
  }
  void TearDown() override {
    screenWindow->setRootViewController(nullptr);
    screenWindow->setHidden(true);
    // The Interface is process-wide, so it is reset before the base teardown restores the clock
    // and window.
    Interface::shared().reset();
    ControllerTest::TearDown();
  }
  std::shared_ptr<Orienting> orienting(const std::string& name) { return std::make_shared<Orienting>(name, log); }
  std::shared_ptr<Window> screenWindow;
};

TEST_F(RotationAttemptTest, TheInterfaceTurnsToTheDeviceWhenTheRootAllowsIt) {
  struct Case {
    const char* what;
    DeviceOrientation device;
    bool autorotates;
    InterfaceOrientationMask supported;
    InterfaceOrientation expected;
  };
  // A landscape device shows the opposite interface orientation, for example LandscapeLeft →
  // LandscapeRight. In the unsupported case the mask allows Portrait and LandscapeLeft, but the
  // device needs LandscapeRight, so the interface stays Portrait. A device lying flat or in an
  // unknown orientation gives no orientation to turn to.
  const Case cases[] = {
      {"landscape left shows landscape right", DeviceOrientation::LandscapeLeft, true, kInterfaceOrientationMaskAll,
       InterfaceOrientation::LandscapeRight},
      {"landscape right shows landscape left", DeviceOrientation::LandscapeRight, true, kInterfaceOrientationMaskAll,
       InterfaceOrientation::LandscapeLeft},
      {"upside down", DeviceOrientation::PortraitUpsideDown, true, kInterfaceOrientationMaskAll,
       InterfaceOrientation::PortraitUpsideDown},
      {"a root that does not autorotate", DeviceOrientation::LandscapeLeft, false, kInterfaceOrientationMaskAll,
       InterfaceOrientation::Portrait},
      {"an orientation the root does not support", DeviceOrientation::LandscapeLeft, true,
       kInterfaceOrientationMaskPortrait | kInterfaceOrientationMaskLandscapeLeft, InterfaceOrientation::Portrait},
      {"a device lying flat", DeviceOrientation::FaceUp, true, kInterfaceOrientationMaskAll,
       InterfaceOrientation::Portrait},
      {"a device of unknown orientation", DeviceOrientation::Unknown, true, kInterfaceOrientationMaskAll,
       InterfaceOrientation::Portrait},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from Portrait with a fresh root. The take() after setting the root drops
    // its load and appear entries.
    Interface::shared().reset();
    auto root = orienting("root");
    root->autorotates = c.autorotates;
    root->supported = c.supported;
    screenWindow->setRootViewController(root);
    take();
    Interface::shared().setDeviceOrientation(c.device);
    // Changing the device orientation alone does not turn the interface. Only
    // attemptRotationToDeviceOrientation does.
    EXPECT_EQ(Interface::shared().statusBarOrientation(), InterfaceOrientation::Portrait) << "not by itself";
    ViewController::attemptRotationToDeviceOrientation();
    EXPECT_EQ(Interface::shared().statusBarOrientation(), c.expected);
    const bool turned = c.expected != InterfaceOrientation::Portrait;
    const Log heard = take();
    // A turn sends the root exactly one willTransitionToSize, and a refusal sends none.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "root.willTransitionToSize"), turned ? 1 : 0);
    if (turned) {
      // After a turn the screen-covering window takes the screen's turned size.
      EXPECT_EQ(screenWindow->bounds().size, Screen::main().bounds().size);
    }
    screenWindow->setRootViewController(nullptr);
  }
}

// sheet is presented full screen over root, so sheet answers. First it allows only portrait, which
// holds the interface there. Then it allows everything while root allows only portrait, and the
// device's LandscapeLeft gives LandscapeRight, because the covered root is not asked.
TEST_F(RotationAttemptTest, TheTopmostFullScreenPresentedControllerDecides) {
  auto root = orienting("root");
  screenWindow->setRootViewController(root);
  auto sheet = orienting("sheet");
  sheet->supported = kInterfaceOrientationMaskPortrait;
  ASSERT_TRUE(root->presentViewController(sheet, false));
  run(0.5);
  Interface::shared().setDeviceOrientation(DeviceOrientation::LandscapeLeft);
  ViewController::attemptRotationToDeviceOrientation();
  EXPECT_EQ(Interface::shared().statusBarOrientation(), InterfaceOrientation::Portrait) << "the sheet holds portrait";

  sheet->supported = kInterfaceOrientationMaskAll;
  root->supported = kInterfaceOrientationMaskPortrait;
  ViewController::attemptRotationToDeviceOrientation();
  EXPECT_EQ(Interface::shared().statusBarOrientation(), InterfaceOrientation::LandscapeRight) << "the root is covered";
  // Dismissing leaves no presentation behind for TearDown.
  root->dismissViewController(false);
  run(0.5);
}

// SetUp already hid the fixture's window, so hiding screenWindow leaves no key window, and the
// attempt changes nothing.
TEST_F(RotationAttemptTest, WithoutAKeyWindowNothingTurns) {
  screenWindow->setRootViewController(orienting("root"));
  screenWindow->setHidden(true);
  Interface::shared().setDeviceOrientation(DeviceOrientation::LandscapeLeft);
  ViewController::attemptRotationToDeviceOrientation();
  EXPECT_EQ(Interface::shared().statusBarOrientation(), InterfaceOrientation::Portrait);
}

}  // namespace
}  // namespace platform::ui
