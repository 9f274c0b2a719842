// Pictures of layer trees into bitmaps and PNG files.
#include "platform/ui/picture/picture.h"

#include "platform/base/file_io.h"
#include "platform/ui/draw/internal/cairo_support.h"
#include "platform/ui/picture/layer_painter.h"
#include "platform/ui/window/screen.h"

namespace platform::ui {

// Scaling before translating keeps the shift in points. With bounds {5, 5, 40, 30} at scale 2, the
// point (5, 5) lands on pixel (0, 0) and the point (45, 35) on pixel (80, 60) of an 80 by 60
// bitmap.
Expected<platform::Image> pictureOfLayer(const Layer& layer, double scale) {
  Rect b = layer.bounds();
  auto pixels = detail::bitmapPixels(b.size, scale);
  if (!pixels.ok()) return pixels.error();
  return detail::drawnImage(pixels.value(), scale, [&](cairo_t* cr) {
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -b.minX(), -b.minY());
    detail::paintLayerContent(cr, layer);
  });
}

Expected<platform::Image> pictureOfView(const View& view) { return pictureOfView(view, Screen::main().scale()); }

Expected<platform::Image> pictureOfView(const View& view, double scale) { return pictureOfLayer(*view.layer(), scale); }

Expected<void> writePicture(const platform::Image& picture, const std::filesystem::path& file) {
  auto png = picture.pngData();
  if (!png.ok()) return png.error();
  // A PNG encoding error returns before any file is touched. Mode 0644 lets the owner write the
  // file and everyone read it.
  return writeFileAtomically(file, png.value(), 0644);
}

}  // namespace platform::ui
