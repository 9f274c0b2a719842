#include "platform/ui/window/status_bar.h"

#include "platform/ui/window/interface.h"

namespace platform::ui {

StatusBar& StatusBar::shared() {
  static StatusBar bar;
  return bar;
}

Rect StatusBar::frame() const {
  Rect band = Interface::shared().statusBarFrame();
  if (!doubleHeight_ || band.isEmpty()) return band;
  // The band grows away from the interface's top edge, whichever side of the screen that is.
  const double extra = kDoubleHeightStatusBarHeight - kStatusBarHeight;
  if (band.width() >= band.height()) {
    if (band.minY() > 0) band.origin.y -= extra;
    band.size.height += extra;
  } else {
    if (band.minX() > 0) band.origin.x -= extra;
    band.size.width += extra;
  }
  return band;
}

}  // namespace platform::ui
