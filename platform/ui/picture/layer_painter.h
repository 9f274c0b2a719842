// Paints one layer tree into a Cairo context: the work behind pictures.
//
// Main thread only.
#pragma once

#include <cairo.h>

#include "platform/ui/layer/layer.h"

namespace platform::ui::detail {

// Paints `layer` (its own content and its sublayers) in its bounds' coordinate space: the caller
// has set up the context so that the layer's bounds land where they should.
// `inheritedAlpha` is the opacity of superlayers that do not composite as one group.
void paintLayerContent(cairo_t* cr, const Layer& layer, double inheritedAlpha = 1);
// Paints a sublayer: moves into its space by its position, anchor point and transform, then paints it.
void paintSublayer(cairo_t* cr, const Layer& layer, double inheritedAlpha = 1);

}  // namespace platform::ui::detail
