// Pictures of what the screen shows in a rectangle: the shown windows back to front and the status
// bar over them (its clock, in the colour of its style), as the system's screen snapshots give.
//
// Main thread only. Drawn as the layers show now, without running pending layout first.
#pragma once

#include <memory>

#include "platform/base/image.h"
#include "platform/ui/image/image_view.h"

namespace platform::ui {

// `rect` in screen coordinates, at `scale` pixels per point.
Expected<platform::Image> pictureOfScreen(const Rect& rect, double scale);
// A view of `rect`'s size at the origin that shows pictureOfScreen(rect) at the screen's scale;
// nullptr when the picture cannot be made (an empty rectangle).
std::shared_ptr<ImageView> snapshotViewOfScreen(const Rect& rect);

}  // namespace platform::ui
