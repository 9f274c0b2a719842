// Cairo helpers shared by the drawing context, images and pictures: bitmaps to and from Cairo
// surfaces, our paths, colours and blend modes as Cairo's, and blurred shadows.
//
// Main thread only, as all drawing.
#pragma once

#include <cairo.h>

#include <functional>

#include "platform/base/image.h"
#include "platform/ui/draw/blend_mode.h"
#include "platform/ui/geometry/geometry.h"

namespace platform::ui::detail {

// A new image surface with the bitmap's pixels (the caller destroys it); null when Cairo fails.
cairo_surface_t* surfaceOfImage(const platform::Image& image);
// The pixels of an ARGB32 image surface as a bitmap at `scale`.
Expected<platform::Image> imageOfSurface(cairo_surface_t* surface, double scale);

// The pixel size of a bitmap of `size` points at `scale` (sides rounded up); an error for an empty
// or non-finite size or scale, or one past the image pixel limit or Cairo's side limit.
Expected<PixelSize> bitmapPixels(Size size, double scale);
// A transparent bitmap of `pixels` drawn by `draw` (whose context is in pixels), kept as an image at
// `scale`. Cairo draws straight into the image's buffer, which is then turned from Cairo's native
// ARGB words into RGBA bytes in place: one large buffer, not a surface and a copy.
Expected<platform::Image> drawnImage(PixelSize pixels, double scale, const std::function<void(cairo_t*)>& draw);

// Paints the whole bitmap scaled into `rect` (bilinear) with the current operator.
void paintBitmap(cairo_t* cr, const platform::Image& bitmap, const Rect& rect, double alpha = 1);

void setSourceColor(cairo_t* cr, const Color& color, double alpha = 1);
void appendPath(cairo_t* cr, const Path& path);
cairo_operator_t cairoOperator(BlendMode mode);
// Cairo's matrix for an affine transform.
cairo_matrix_t cairoMatrix(const AffineTransform& t);

struct Shadow {
  Size offset;   // in points of the user space where it is set
  double blur = 0;  // in points
  Color color;
};
// Runs `draw`, drawing its shadow first: what `draw` paints, blurred, in the shadow's colour,
// moved by the offset. Without a visible shadow this is just draw(cr).
void drawWithShadow(cairo_t* cr, const Shadow& shadow, const std::function<void(cairo_t*)>& draw);
// Only the shadow that `draw` would cast (for a layer's shadow path).
void drawShadowOnly(cairo_t* cr, const Shadow& shadow, const std::function<void(cairo_t*)>& draw);

}  // namespace platform::ui::detail
