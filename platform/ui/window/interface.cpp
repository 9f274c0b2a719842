/*
 * Holds the process's one interface state: the device idiom, the status bar's orientation and
 * visibility, and the device orientation, which reset seeds from environment variables. The status
 * bar's frame is never stored; it is worked out from the orientation, the hidden flag and the main
 * screen. So changeStatusBar compares the old and new frames to decide which notifications to
 * post. The trait collection is derived from the idiom and the status bar's orientation.
 */
#include "platform/ui/window/interface.h"

#include "platform/base/notification_center.h"
#include "platform/base/process_info.h"
#include "platform/ui/window/screen.h"

namespace platform::ui {

// Text it does not know gives nullopt, and reset then keeps its default.
std::optional<UserInterfaceIdiom> parseIdiom(std::string_view text) {
  if (text == "phone") return UserInterfaceIdiom::Phone;
  if (text == "pad") return UserInterfaceIdiom::Pad;
  return std::nullopt;
}

std::optional<InterfaceOrientation> parseInterfaceOrientation(std::string_view text) {
  if (text == "portrait") return InterfaceOrientation::Portrait;
  if (text == "portrait-upside-down") return InterfaceOrientation::PortraitUpsideDown;
  if (text == "landscape-left") return InterfaceOrientation::LandscapeLeft;
  if (text == "landscape-right") return InterfaceOrientation::LandscapeRight;
  return std::nullopt;
}

// A function-local static, built on first use, whose constructor runs reset.
Interface& Interface::shared() {
  static Interface interface;
  return interface;
}

Interface::Interface() { reset(); }

// Defaults are set first, then each variable overrides only when it parses; e.g. an unknown idiom
// leaves Phone. The bar is hidden only for exactly "1".
void Interface::reset() {
  idiom_ = UserInterfaceIdiom::Phone;
  statusBarOrientation_ = InterfaceOrientation::Portrait;
  statusBarHidden_ = false;
  statusBarStyle_ = StatusBarStyle::Default;
  if (auto text = environmentValue("VELL_DEVICE_IDIOM"))
    if (auto idiom = parseIdiom(*text)) idiom_ = *idiom;
  if (auto text = environmentValue("VELL_INTERFACE_ORIENTATION"))
    if (auto orientation = parseInterfaceOrientation(*text)) statusBarOrientation_ = *orientation;
  if (auto text = environmentValue("VELL_STATUS_BAR_HIDDEN")) statusBarHidden_ = *text == "1";
  // The device is held as the interface shows (the two number landscape the opposite way round).
  switch (statusBarOrientation_) {
    case InterfaceOrientation::LandscapeLeft: deviceOrientation_ = DeviceOrientation::LandscapeRight; break;
    case InterfaceOrientation::LandscapeRight: deviceOrientation_ = DeviceOrientation::LandscapeLeft; break;
    case InterfaceOrientation::PortraitUpsideDown: deviceOrientation_ = DeviceOrientation::PortraitUpsideDown; break;
    default: deviceOrientation_ = DeviceOrientation::Portrait; break;
  }
}

// Posts only on a real change; reset sets the field without posting.
void Interface::setDeviceOrientation(DeviceOrientation orientation) {
  if (orientation == deviceOrientation_) return;
  deviceOrientation_ = orientation;
  NotificationCenter::defaultCenter().post(kDeviceOrientationDidChangeNotification);
}

namespace {

Rect statusBarFrameFor(InterfaceOrientation orientation, bool hidden) {
  // A hidden bar has a zero frame.
  if (hidden) return Rect::zero();
  // In screen coordinates, which turn with the interface when the screen has a fixed space.
  Rect fixed = Screen::main().fixedBounds();
  if (!Screen::main().hasFixedCoordinateSpace()) {
    switch (orientation) {
      // Without a fixed space the bar runs along the edge the interface's top faces; e.g. fixed
      // bounds 320×480 in LandscapeRight give {320−h, 0, h, 480} for bar height h.
      case InterfaceOrientation::LandscapeLeft: return {0, 0, kStatusBarHeight, fixed.height()};
      case InterfaceOrientation::LandscapeRight: return {fixed.width() - kStatusBarHeight, 0, kStatusBarHeight, fixed.height()};
      case InterfaceOrientation::PortraitUpsideDown: return {0, fixed.height() - kStatusBarHeight, fixed.width(), kStatusBarHeight};
      default: return {0, 0, fixed.width(), kStatusBarHeight};
    }
  }
  // With a fixed space the bar is a strip across the top whose width is the long side in
  // landscape; e.g. 320×480 in landscape gives a width of 480.
  return {0, 0, isLandscape(orientation) ? fixed.height() : fixed.width(), kStatusBarHeight};
}

}  // namespace

Rect Interface::statusBarFrame() const { return statusBarFrameFor(statusBarOrientation_, statusBarHidden_); }

void Interface::setStatusBarOrientation(InterfaceOrientation orientation) {
  changeStatusBar(orientation, statusBarHidden_);
}

void Interface::setStatusBarHidden(bool hidden) { changeStatusBar(statusBarOrientation_, hidden); }

// The will-notifications carry the new values and go out before the state changes; the
// did-notifications carry the old values and go out after. A call that changes neither the
// orientation nor the frame posts nothing.
void Interface::changeStatusBar(InterfaceOrientation orientation, bool hidden) {
  auto& center = NotificationCenter::defaultCenter();
  InterfaceOrientation oldOrientation = statusBarOrientation_;
  // Read before the fields are written, since statusBarFrame reads them.
  Rect oldFrame = statusBarFrame();
  Rect newFrame = statusBarFrameFor(orientation, hidden);
  bool turns = orientation != oldOrientation;
  bool moves = newFrame != oldFrame;
  if (turns)
    center.post(kApplicationWillChangeStatusBarOrientationNotification, nullptr,
                {{kApplicationStatusBarOrientationUserInfoKey, static_cast<int>(orientation)}});
  if (moves)
    center.post(kApplicationWillChangeStatusBarFrameNotification, nullptr,
                {{kApplicationStatusBarFrameUserInfoKey, newFrame}});
  statusBarOrientation_ = orientation;
  statusBarHidden_ = hidden;
  if (turns)
    center.post(kApplicationDidChangeStatusBarOrientationNotification, nullptr,
                {{kApplicationStatusBarOrientationUserInfoKey, static_cast<int>(oldOrientation)}});
  if (moves)
    center.post(kApplicationDidChangeStatusBarFrameNotification, nullptr,
                {{kApplicationStatusBarFrameUserInfoKey, oldFrame}});
}

// Pads are regular both ways; phones are compact horizontally and compact vertically only in
// landscape, judged by the status bar's orientation, not the device's.
TraitCollection Interface::traitCollection() const {
  TraitCollection traits;
  traits.displayScale = Screen::main().scale();
  traits.userInterfaceIdiom = idiom_;
  if (idiom_ == UserInterfaceIdiom::Pad) {
    traits.horizontalSizeClass = UserInterfaceSizeClass::Regular;
    traits.verticalSizeClass = UserInterfaceSizeClass::Regular;
  } else {
    traits.horizontalSizeClass = UserInterfaceSizeClass::Compact;
    traits.verticalSizeClass =
        isLandscape(statusBarOrientation_) ? UserInterfaceSizeClass::Compact : UserInterfaceSizeClass::Regular;
  }
  return traits;
}

}  // namespace platform::ui
