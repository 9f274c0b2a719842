// A layer drawn into a drawing context of the caller's, by the painter behind pictures.
#include <cairo.h>

#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/picture/layer_painter.h"

namespace platform::ui {

void Layer::renderInContext(GraphicsContext& context) {
  cairo_t* cr = context.cairo();
  cairo_save(cr);
  detail::paintLayerContent(cr, *this);
  cairo_restore(cr);
}

}  // namespace platform::ui
