// Pictures of layer trees into bitmaps and PNG files.
#include "platform/ui/picture/picture.h"

#include "platform/base/file_io.h"
#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/picture/layer_painter.h"
#include "platform/ui/window/screen.h"

namespace platform::ui {

Expected<platform::Image> pictureOfLayer(const Layer& layer, double scale) {
  Rect b = layer.bounds();
  auto context = GraphicsContext::makeBitmap(b.size, scale, false);
  if (!context.ok()) return context.error();
  cairo_t* cr = context.value()->cairo();
  cairo_translate(cr, -b.minX(), -b.minY());
  detail::paintLayerContent(cr, layer);
  return context.value()->makeImage();
}

Expected<platform::Image> pictureOfView(const View& view) { return pictureOfView(view, Screen::main().scale()); }

Expected<platform::Image> pictureOfView(const View& view, double scale) { return pictureOfLayer(*view.layer(), scale); }

Expected<void> writePicture(const platform::Image& picture, const std::filesystem::path& file) {
  auto png = picture.pngData();
  if (!png.ok()) return png.error();
  return writeFileAtomically(file, png.value(), 0644);
}

}  // namespace platform::ui
