// The main screen: bounds in points, scale, and its fixed (portrait) coordinate space.
//
// Main thread only. The size and scale are the platform's main-screen settings (VELL_SCREEN_SIZE,
// VELL_SCREEN_SCALE: 375 x 667 points at scale 2 by default), read on every call so that a test's
// override applies at once. The screen's own coordinates follow the interface orientation (its
// bounds are wider than tall in landscape); the fixed coordinate space stays in portrait.
#pragma once

#include "platform/ui/geometry/rect.h"
#include "platform/ui/window/interface.h"

namespace platform::ui {

class Screen {
 public:
  static Screen& main();

  // In the orientation of the interface.
  Rect bounds() const;
  double scale() const;
  double nativeScale() const { return scale(); }
  // Portrait, in pixels.
  Rect nativeBounds() const;

  // Whether the screen offers a fixed coordinate space (as current systems do: the default). A
  // screen without one stands for older systems, whose screen coordinates stay in portrait
  // whatever the interface orientation; a test of such a path turns it off.
  bool hasFixedCoordinateSpace() const { return hasFixedSpace_; }
  void setHasFixedCoordinateSpace(bool has) { hasFixedSpace_ = has; }

  // The fixed space: portrait, origin at the top-left of the device held upright. Without a fixed
  // space the screen's coordinates are these, and the conversions change nothing.
  Rect fixedBounds() const;
  Point convertPointToFixed(Point point) const;
  Point convertPointFromFixed(Point point) const;
  Rect convertRectToFixed(const Rect& rect) const;
  Rect convertRectFromFixed(const Rect& rect) const;

  TraitCollection traitCollection() const { return Interface::shared().traitCollection(); }

 private:
  Screen() = default;
  bool hasFixedSpace_ = true;
};

}  // namespace platform::ui
