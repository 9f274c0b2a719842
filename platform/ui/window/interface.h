// The device and interface facts a view system reads: idiom, orientations, status bar, traits.
//
// Main thread only, except the plain values. Start values come from settings:
//   VELL_DEVICE_IDIOM            "phone" (default) or "pad"
//   VELL_INTERFACE_ORIENTATION   "portrait" (default), "portrait-upside-down", "landscape-left",
//                                "landscape-right"
//   VELL_STATUS_BAR_HIDDEN       "1" hides the status bar (default shown)
// The host or a test changes them afterwards through the setters, which post the system's
// notifications on the default notification centre.
#pragma once

#include <optional>
#include <string_view>

#include "platform/ui/geometry/rect.h"

namespace platform::ui {

// Numbered as the system numbers them.
enum class UserInterfaceIdiom { Unspecified = -1, Phone = 0, Pad = 1 };
enum class InterfaceOrientation {
  Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeRight = 3, LandscapeLeft = 4,
};
enum class DeviceOrientation {
  Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4,
  FaceUp = 5, FaceDown = 6,
};
enum class StatusBarStyle { Default = 0, LightContent = 1 };
enum class UserInterfaceSizeClass { Unspecified = 0, Compact = 1, Regular = 2 };

inline bool isLandscape(InterfaceOrientation o) {
  return o == InterfaceOrientation::LandscapeLeft || o == InterfaceOrientation::LandscapeRight;
}

struct TraitCollection {
  UserInterfaceSizeClass horizontalSizeClass = UserInterfaceSizeClass::Unspecified;
  UserInterfaceSizeClass verticalSizeClass = UserInterfaceSizeClass::Unspecified;
  double displayScale = 0;
  UserInterfaceIdiom userInterfaceIdiom = UserInterfaceIdiom::Unspecified;

  bool operator==(const TraitCollection&) const = default;
};

// Notification names and user-info keys, as the system spells them.
inline constexpr const char* kDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";
inline constexpr const char* kApplicationWillChangeStatusBarOrientationNotification =
    "UIApplicationWillChangeStatusBarOrientationNotification";
inline constexpr const char* kApplicationDidChangeStatusBarOrientationNotification =
    "UIApplicationDidChangeStatusBarOrientationNotification";
inline constexpr const char* kApplicationWillChangeStatusBarFrameNotification =
    "UIApplicationWillChangeStatusBarFrameNotification";
inline constexpr const char* kApplicationDidChangeStatusBarFrameNotification =
    "UIApplicationDidChangeStatusBarFrameNotification";
// An int: the InterfaceOrientation's number (will-change: the new one; did-change: the old one).
inline constexpr const char* kApplicationStatusBarOrientationUserInfoKey = "UIApplicationStatusBarOrientationUserInfoKey";
// A Rect: the status bar's frame (will-change: the new one; did-change: the old one).
inline constexpr const char* kApplicationStatusBarFrameUserInfoKey = "UIApplicationStatusBarFrameUserInfoKey";

// The height of the status bar while it is shown.
inline constexpr double kStatusBarHeight = 20;

class Interface {
 public:
  // The process's interface state, read from the settings on first use.
  static Interface& shared();

  UserInterfaceIdiom idiom() const { return idiom_; }
  void setIdiom(UserInterfaceIdiom idiom) { idiom_ = idiom; }

  DeviceOrientation deviceOrientation() const { return deviceOrientation_; }
  // Posts kDeviceOrientationDidChangeNotification when it changes.
  void setDeviceOrientation(DeviceOrientation orientation);

  InterfaceOrientation statusBarOrientation() const { return statusBarOrientation_; }
  // Posts the will-change and did-change orientation notifications, and the frame notifications
  // when the status bar's frame changes with it.
  void setStatusBarOrientation(InterfaceOrientation orientation);
  bool isStatusBarHidden() const { return statusBarHidden_; }
  // Posts the frame notifications when the frame changes.
  void setStatusBarHidden(bool hidden);
  StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  void setStatusBarStyle(StatusBarStyle style) { statusBarStyle_ = style; }
  // In screen coordinates: the band 20 points deep along the top of the interface; zero while
  // hidden. (On a screen without a fixed space the screen stays in portrait, so in landscape the
  // band runs down the side the interface's top is turned to.)
  Rect statusBarFrame() const;

  // Size classes from the idiom and orientation (a phone is compact across, and compact in height
  // in landscape; a tablet is regular both ways) and the main screen's scale.
  TraitCollection traitCollection() const;

  // Back to the settings (tests).
  void reset();

 private:
  Interface();
  void changeStatusBar(InterfaceOrientation orientation, bool hidden);

  UserInterfaceIdiom idiom_ = UserInterfaceIdiom::Phone;
  DeviceOrientation deviceOrientation_ = DeviceOrientation::Portrait;
  InterfaceOrientation statusBarOrientation_ = InterfaceOrientation::Portrait;
  bool statusBarHidden_ = false;
  StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
};

// The setting values' readers, for the settings above (nothing for an unknown text).
std::optional<UserInterfaceIdiom> parseIdiom(std::string_view text);
std::optional<InterfaceOrientation> parseInterfaceOrientation(std::string_view text);

}  // namespace platform::ui
