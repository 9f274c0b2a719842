// Drawing a view's own picture into its layer's contents: the picture is drawn at the screen's
// scale over the view's bounds, and an empty view, or a drawing that cannot be made, shows nothing.
//
// Main thread only.
#pragma once

#include <functional>

#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/view/view.h"

void zan_drawIntoLayerContents(platform::ui::View& view,
                               const std::function<void(platform::ui::GraphicsContext&)>& draw);
