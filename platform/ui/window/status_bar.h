// The status bar's shape beyond what Interface tells: the double-height bar that the system shows
// during a call or a navigation, and the application's status bar frame with it.
//
// Main thread only. Interface::statusBarFrame() stays the standard 20-point band; code that must
// tell an unusual bar apart (a picture of the status bar is only ever taken of the standard one)
// asks here.
#pragma once

#include "platform/ui/geometry/rect.h"

namespace platform::ui {

// The height of the status bar while a call or a navigation shows its double-height form.
inline constexpr double kDoubleHeightStatusBarHeight = 40;

class StatusBar {
 public:
  static StatusBar& shared();

  bool isDoubleHeight() const { return doubleHeight_; }
  void setDoubleHeight(bool doubleHeight) { doubleHeight_ = doubleHeight; }

  // The application's status bar frame in screen coordinates: Interface's band, 40 points deep
  // while the double-height bar shows; zero while the status bar is hidden.
  Rect frame() const;

  // Back to the standard bar (tests).
  void reset() { doubleHeight_ = false; }

 private:
  StatusBar() = default;
  bool doubleHeight_ = false;
};

}  // namespace platform::ui
