// Paints one layer tree into a Cairo context: the work behind pictures.
//
// Main thread only.
#pragma once

#include <cairo.h>

#include "platform/ui/layer/layer.h"

namespace platform::ui::detail {

// Paints `layer` (its own content and its sublayers) in its bounds' coordinate space: the caller
// has set up the context so that the layer's bounds land where they should.
void paintLayerContent(cairo_t* cr, const Layer& layer);
// Paints a sublayer: moves into its space by its position, anchor point and transform, then paints it.
void paintSublayer(cairo_t* cr, const Layer& layer);

}  // namespace platform::ui::detail
