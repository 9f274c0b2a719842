// Turning the interface to the device's orientation, as the controller that decides rotation allows.
#include <optional>

#include "platform/ui/controller/presentation_controller.h"
#include "platform/ui/controller/view_controller.h"
#include "platform/ui/window/window.h"

namespace platform::ui {
namespace {

// The interface orientation that shows upright on a device held as `device` (the two number
// landscape the opposite way round); nothing for a device lying flat or of unknown orientation.
std::optional<InterfaceOrientation> interfaceOrientationForDevice(DeviceOrientation device) {
  switch (device) {
    case DeviceOrientation::Portrait: return InterfaceOrientation::Portrait;
    case DeviceOrientation::PortraitUpsideDown: return InterfaceOrientation::PortraitUpsideDown;
    case DeviceOrientation::LandscapeLeft: return InterfaceOrientation::LandscapeRight;
    case DeviceOrientation::LandscapeRight: return InterfaceOrientation::LandscapeLeft;
    default: return std::nullopt;
  }
}

// The root, or the topmost controller presented over it that covers the screen.
std::shared_ptr<ViewController> rotationDecider(const std::shared_ptr<ViewController>& root) {
  auto decider = root;
  for (auto presented = root->presentedViewController(); presented; presented = presented->presentedViewController()) {
    if (presented->isBeingDismissed()) break;
    auto pc = presented->presentationController();
    if (pc && pc->shouldPresentInFullscreen()) decider = presented;
  }
  return decider;
}

}  // namespace

void ViewController::attemptRotationToDeviceOrientation() {
  auto& interface = Interface::shared();
  auto target = interfaceOrientationForDevice(interface.deviceOrientation());
  if (!target || *target == interface.statusBarOrientation()) return;
  auto window = keyWindow();
  if (!window || !window->rootViewController()) return;
  auto decider = rotationDecider(window->rootViewController());
  if (!decider->shouldAutorotate()) return;
  if (!(decider->supportedInterfaceOrientations() & (1u << static_cast<unsigned>(*target)))) return;
  interface.setStatusBarOrientation(*target);
}

}  // namespace platform::ui
