/*
 * Answers the main screen's geometry from the platform's main-screen metrics, which are read
 * afresh on each call. It also maps points and rectangles between the screen's coordinates and the
 * portrait fixed space. No orientation is stored here: bounds and every conversion ask Interface
 * for the current status bar orientation, so they follow setStatusBarOrientation at once.
 */
#include "platform/ui/window/screen.h"

#include "platform/base/device.h"

namespace platform::ui {

Screen& Screen::main() {
  static Screen screen;
  return screen;
}

Rect Screen::fixedBounds() const {
  ScreenMetrics m = mainScreen();
  return {0, 0, m.width, m.height};
}

// Width and height swap only in landscape with a fixed space, so 375 x 667 reads as 667 x 375.
Rect Screen::bounds() const {
  Rect fixed = fixedBounds();
  if (hasFixedSpace_ && isLandscape(Interface::shared().statusBarOrientation()))
    return {0, 0, fixed.height(), fixed.width()};
  return fixed;
}

double Screen::scale() const { return mainScreen().scale; }

Rect Screen::nativeBounds() const {
  ScreenMetrics m = mainScreen();
  return {0, 0, m.width * m.scale, m.height * m.scale};
}

// Landscape right holds the device turned anticlockwise (its top to the left), landscape left
// clockwise; the screen's origin is the top-left corner as the user sees it.
Point Screen::convertPointToFixed(Point p) const {
  if (!hasFixedSpace_) return p;
  Rect fixed = fixedBounds();
  double w = fixed.width(), h = fixed.height();
  switch (Interface::shared().statusBarOrientation()) {
    case InterfaceOrientation::PortraitUpsideDown: return {w - p.x, h - p.y};
    case InterfaceOrientation::LandscapeRight: return {w - p.y, p.x};
    case InterfaceOrientation::LandscapeLeft: return {p.y, h - p.x};
    default: return p;
  }
}

// Undoes convertPointToFixed case by case: in landscape right the fixed (375, 0) comes back to the
// screen's (0, 0).
Point Screen::convertPointFromFixed(Point p) const {
  if (!hasFixedSpace_) return p;
  Rect fixed = fixedBounds();
  double w = fixed.width(), h = fixed.height();
  switch (Interface::shared().statusBarOrientation()) {
    case InterfaceOrientation::PortraitUpsideDown: return {w - p.x, h - p.y};
    case InterfaceOrientation::LandscapeRight: return {p.y, w - p.x};
    case InterfaceOrientation::LandscapeLeft: return {h - p.y, p.x};
    default: return p;
  }
}

// A quarter turn swaps a rect's width and height: in landscape left on 375 x 667, {0, 175, 667,
// 200} becomes {175, 0, 200, 667}.
Rect Screen::convertRectToFixed(const Rect& r) const {
  return boxOfMappedCorners(r, [this](Point p) { return convertPointToFixed(p); });
}

Rect Screen::convertRectFromFixed(const Rect& r) const {
  return boxOfMappedCorners(r, [this](Point p) { return convertPointFromFixed(p); });
}

}  // namespace platform::ui
