// Bitmaps, paths, colours, blend modes and shadows in Cairo terms.
#include "platform/ui/draw/internal/cairo_support.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform::ui::detail {

// Copies an Image into a new Cairo ARGB32 surface by packing each pixel's four bytes, R, G, B, A,
// into one native word 0xAARRGGBB. The caller owns the returned surface and must destroy it. A
// failed surface is destroyed here and nullptr is returned.
cairo_surface_t* surfaceOfImage(const platform::Image& image) {
  PixelSize size = image.pixelSize();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // Cairo requires a flush before its pixel data is written directly, and mark_dirty afterwards so
  // that it drops anything it cached from the old contents.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  const auto& pixels = image.pixels();
  for (int y = 0; y < size.height; ++y) {
    // Surface rows are stride bytes apart, which can exceed width * 4. The source rows are packed
    // at exactly width * 4 bytes.
    auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    const std::uint8_t* in = pixels.data() + std::size_t(y) * size.width * 4;
    // Bytes 10, 20, 30, 255 become the word 0xFF0A141E: alpha in the top byte, then red, green,
    // blue.
    for (int x = 0; x < size.width; ++x, in += 4)
      row[x] = std::uint32_t(in[3]) << 24 | std::uint32_t(in[0]) << 16 | std::uint32_t(in[1]) << 8 | in[2];
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

// The reverse of surfaceOfImage: unpacks every native 0xAARRGGBB word into R, G, B, A bytes.
// Cairo's ARGB32 data is premultiplied, so the Image is built as premultiplied RGBA at the given
// scale.
Expected<platform::Image> imageOfSurface(cairo_surface_t* surface, double scale) {
  cairo_surface_flush(surface);
  int width = cairo_image_surface_get_width(surface);
  int height = cairo_image_surface_get_height(surface);
  int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
  std::uint8_t* out = pixels.data();
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    for (int x = 0; x < width; ++x, out += 4) {
      std::uint32_t p = row[x];
      out[0] = std::uint8_t(p >> 16);
      out[1] = std::uint8_t(p >> 8);
      out[2] = std::uint8_t(p);
      out[3] = std::uint8_t(p >> 24);
    }
  }
  return platform::Image::fromPremultipliedRGBA({width, height}, std::move(pixels), scale);
}

// Turns a size in points and a scale into whole device pixels. Each test is written as a negated
// comparison so that NaN sizes or scales are rejected as well. Example: 100.2 x 50 at scale 2
// gives ceil(200.4) = 201 by 100.
Expected<PixelSize> bitmapPixels(Size size, double scale) {
  if (!(scale > 0) || !(size.width > 0) || !(size.height > 0) || !std::isfinite(size.width * scale) ||
      !std::isfinite(size.height * scale))
    return Error::withDescription(kImageErrorDomain, kImageErrorInvalidArgument,
                                  "An image context needs a positive size and scale.");
  double width = std::ceil(size.width * scale), height = std::ceil(size.height * scale);
  // The area is computed in double so that it cannot overflow int before it is checked. Each side
  // must also stay at or below 32767.
  if (width * height > double(kMaxImagePixels) || width > 32767 || height > 32767)
    return Error::withDescription(kImageErrorDomain, kImageErrorTooLarge, "The image context is too large.");
  return PixelSize{int(width), int(height)};
}

// Runs `draw` on a Cairo context over a zero-filled buffer, which starts fully transparent, and
// converts the result into an Image. The vector owns the memory, so the surface is finished and
// destroyed before the buffer is swizzled and moved out. A failure anywhere, including in
// cairo_create, shows up in cairo_status(cr).
Expected<platform::Image> drawnImage(PixelSize pixels, double scale, const std::function<void(cairo_t*)>& draw) {
  std::vector<std::uint8_t> buffer(std::size_t(pixels.width) * std::size_t(pixels.height) * 4);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(buffer.data(), CAIRO_FORMAT_ARGB32, pixels.width,
                                                                 pixels.height, pixels.width * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_status_t status = cairo_status(cr);
  if (status == CAIRO_STATUS_SUCCESS) {
    draw(cr);
    status = cairo_status(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS)
    return Error::withDescription(kImageErrorDomain, kImageErrorInvalidArgument,
                                  std::string("Cairo could not draw the bitmap: ") + cairo_status_to_string(status));
  // A native word 0xAARRGGBB becomes the bytes R, G, B, A: whole words at a time, which the
  // compiler turns into vector shuffles.
  for (std::size_t i = 0; i < buffer.size(); i += 4) {
    std::uint32_t p;
    std::memcpy(&p, &buffer[i], 4);
    std::uint32_t rgba;
    // On little-endian machines the bytes in memory are B, G, R, A. The mask keeps A and G, and
    // red and blue swap places. On big-endian machines the bytes are A, R, G, B, and rotating the
    // word left by 8 gives R, G, B, A.
    if constexpr (std::endian::native == std::endian::little)
      rgba = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    else
      rgba = (p << 8) | (p >> 24);
    std::memcpy(&buffer[i], &rgba, 4);
  }
  return platform::Image::fromPremultipliedRGBA(pixels, std::move(buffer), scale);
}

// Stretches the whole bitmap over `rect`. Example: a 200x100 bitmap drawn into a 50x25 rect is
// scaled by 0.25 on both axes. Empty bitmaps and empty rects draw nothing.
void paintBitmap(cairo_t* cr, const platform::Image& bitmap, const Rect& rect, double alpha) {
  PixelSize pixels = bitmap.pixelSize();
  if (pixels.width <= 0 || pixels.height <= 0 || rect.width() <= 0 || rect.height() <= 0) return;
  cairo_surface_t* surface = surfaceOfImage(bitmap);
  if (!surface) return;
  cairo_save(cr);
  cairo_translate(cr, rect.minX(), rect.minY());
  cairo_scale(cr, rect.width() / pixels.width, rect.height() / pixels.height);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);  // no dark seam at the edges
  // The clip keeps the padded extend from spreading edge pixels over the rest of the clip area.
  cairo_rectangle(cr, 0, 0, pixels.width, pixels.height);
  cairo_clip(cr);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
  cairo_surface_destroy(surface);
}

// The colour's own alpha is multiplied by the extra alpha.
void setSourceColor(cairo_t* cr, const Color& c, double alpha) {
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * alpha);
}

// Replays a Path onto the current Cairo path. Quadratic segments rely on a current point; if there
// is none, Cairo reports 0,0.
void appendPath(cairo_t* cr, const Path& path) {
  for (const auto& e : path.elements()) {
    switch (e.kind) {
      case Path::ElementKind::MoveTo: cairo_move_to(cr, e.points[0].x, e.points[0].y); break;
      case Path::ElementKind::LineTo: cairo_line_to(cr, e.points[0].x, e.points[0].y); break;
      case Path::ElementKind::QuadCurveTo: {
        double x0 = 0, y0 = 0;
        cairo_get_current_point(cr, &x0, &y0);
        const Point& c = e.points[0];
        const Point& p = e.points[1];
        // The quadratic as the cubic with the same curve.
        cairo_curve_to(cr, x0 + 2.0 / 3 * (c.x - x0), y0 + 2.0 / 3 * (c.y - y0), p.x + 2.0 / 3 * (c.x - p.x),
                       p.y + 2.0 / 3 * (c.y - p.y), p.x, p.y);
        break;
      }
      case Path::ElementKind::CurveTo:
        cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x, e.points[2].y);
        break;
      case Path::ElementKind::Close: cairo_close_path(cr); break;
    }
  }
}

// Copy maps to SOURCE, which replaces the destination, alpha included. PlusLighter maps to ADD.
// Values outside the enum fall through to OVER.
cairo_operator_t cairoOperator(BlendMode mode) {
  switch (mode) {
    case BlendMode::Normal: return CAIRO_OPERATOR_OVER;
    case BlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen: return CAIRO_OPERATOR_SCREEN;
    case BlendMode::Overlay: return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::Darken: return CAIRO_OPERATOR_DARKEN;
    case BlendMode::Lighten: return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::ColorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case BlendMode::ColorBurn: return CAIRO_OPERATOR_COLOR_BURN;
    case BlendMode::SoftLight: return CAIRO_OPERATOR_SOFT_LIGHT;
    case BlendMode::HardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    case BlendMode::Difference: return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::Exclusion: return CAIRO_OPERATOR_EXCLUSION;
    case BlendMode::Hue: return CAIRO_OPERATOR_HSL_HUE;
    case BlendMode::Saturation: return CAIRO_OPERATOR_HSL_SATURATION;
    case BlendMode::Color: return CAIRO_OPERATOR_HSL_COLOR;
    case BlendMode::Luminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
    case BlendMode::Clear: return CAIRO_OPERATOR_CLEAR;
    case BlendMode::Copy: return CAIRO_OPERATOR_SOURCE;
    case BlendMode::SourceIn: return CAIRO_OPERATOR_IN;
    case BlendMode::SourceOut: return CAIRO_OPERATOR_OUT;
    case BlendMode::SourceAtop: return CAIRO_OPERATOR_ATOP;
    case BlendMode::DestinationOver: return CAIRO_OPERATOR_DEST_OVER;
    case BlendMode::DestinationIn: return CAIRO_OPERATOR_DEST_IN;
    case BlendMode::DestinationOut: return CAIRO_OPERATOR_DEST_OUT;
    case BlendMode::DestinationAtop: return CAIRO_OPERATOR_DEST_ATOP;
    case BlendMode::XOR: return CAIRO_OPERATOR_XOR;
    case BlendMode::PlusLighter: return CAIRO_OPERATOR_ADD;
  }
  return CAIRO_OPERATOR_OVER;
}

cairo_matrix_t cairoMatrix(const AffineTransform& t) {
  cairo_matrix_t m;
  // The fields a, b, c, d, tx, ty fill Cairo's xx, yx, xy, yy, x0, y0 in that order.
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  return m;
}

namespace {

// One pass of a box blur of the alpha channel along rows (dx = 1) or columns, radius r.
void boxBlur(std::vector<float>& a, int width, int height, int r, bool rows) {
  // Results go into `line` so that the sliding sum keeps reading the unblurred values of the
  // current row or column.
  std::vector<float> line(static_cast<std::size_t>(rows ? width : height));
  int count = rows ? height : width;
  int n = rows ? width : height;
  for (int i = 0; i < count; ++i) {
    // For rows, k is the column within row i. For columns, k is the row within column i.
    auto at = [&](int k) -> float& { return rows ? a[std::size_t(i) * width + k] : a[std::size_t(k) * width + i]; };
    double sum = 0;
    // Neighbours outside the image count as zero but still take part in the divide by 2r+1, so
    // edges fade toward transparent. Example: r = 1 over 9, 0, 0 gives 3 first.
    for (int k = -r; k <= r; ++k) sum += (k >= 0 && k < n) ? at(k) : 0;
    for (int k = 0; k < n; ++k) {
      line[k] = static_cast<float>(sum / (2 * r + 1));
      // Slides the window one step: the value leaving at k - r is subtracted and the one entering
      // at k + r + 1 is added.
      int out = k - r, in = k + r + 1;
      if (out >= 0) sum -= at(out);
      if (in < n) sum += at(in);
    }
    for (int k = 0; k < n; ++k) at(k) = line[k];
  }
}

// Paints the blurred, coloured and offset alpha of `shape` (a group pattern of `cr`).
void paintShadow(cairo_t* cr, const Shadow& shadow, cairo_pattern_t* shape);

}  // namespace

// A fully transparent shadow skips the group and draws directly. Otherwise the shadow is painted
// before the shape, so it ends up beneath it.
void drawWithShadow(cairo_t* cr, const Shadow& shadow, const std::function<void(cairo_t*)>& draw) {
  if (shadow.color.alpha <= 0) {
    draw(cr);
    return;
  }
  // The shape is drawn once into a group, whose alpha becomes the shadow's mask.
  cairo_push_group(cr);
  draw(cr);
  cairo_pattern_t* shape = cairo_pop_group(cr);
  paintShadow(cr, shadow, shape);
  // The group is composited back with whatever operator cr currently has.
  cairo_set_source(cr, shape);
  cairo_paint(cr);
  cairo_pattern_destroy(shape);
}

// The shape is drawn into a group only for its alpha; the group is then discarded, so only the
// shadow reaches cr.
void drawShadowOnly(cairo_t* cr, const Shadow& shadow, const std::function<void(cairo_t*)>& draw) {
  if (shadow.color.alpha <= 0) return;
  cairo_push_group(cr);
  draw(cr);
  cairo_pattern_t* shape = cairo_pop_group(cr);
  paintShadow(cr, shadow, shape);
  cairo_pattern_destroy(shape);
}

namespace {

void paintShadow(cairo_t* cr, const Shadow& shadow, cairo_pattern_t* shape) {

  // Work in device pixels: the offset and blur scale with the user space where they were set.
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  // The square root of the absolute determinant is the mean scale of the current matrix. A uniform
  // scale by 2 gives 2.
  double scale = std::sqrt(std::abs(ctm.xx * ctm.yy - ctm.xy * ctm.yx));
  double dx = shadow.offset.width, dy = shadow.offset.height;
  cairo_user_to_device_distance(cr, &dx, &dy);
  double x1, y1, x2, y2;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  // The clip extents are read under the identity matrix, so they come out in device pixels.
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  cairo_restore(cr);
  int blurPixels = static_cast<int>(std::ceil(shadow.blur * scale));
  int margin = blurPixels * 2 + 2;
  // The mask covers the clip, grown by the offset and by a margin of twice the blur plus 2 pixels.
  // Example: a clip of 0..100, dx 10 and blurPixels 6 give a margin of 14, a left of -24 and a
  // width of 148.
  int left = static_cast<int>(std::floor(x1 - std::abs(dx))) - margin;
  int top = static_cast<int>(std::floor(y1 - std::abs(dy))) - margin;
  int width = static_cast<int>(std::ceil(x2 + std::abs(dx))) + margin - left;
  int height = static_cast<int>(std::ceil(y2 + std::abs(dy))) + margin - top;
  // A mask of 16384 pixels or more on either side, or an empty one, is not made, and no shadow is
  // drawn.
  cairo_surface_t* mask = width > 0 && height > 0 && width < 16384 && height < 16384
                              ? cairo_image_surface_create(CAIRO_FORMAT_A8, width, height)
                              : nullptr;
  if (mask && cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS) {
    cairo_t* m = cairo_create(mask);
    // Moves the mask's origin to device point (left, top) and shifts by the device offset before
    // the user matrix is reapplied.
    cairo_translate(m, -left + dx, -top + dy);
    cairo_transform(m, &ctm);
    cairo_set_source(m, shape);  // the group's pattern lands in place under the same user matrix
    cairo_paint(m);
    cairo_destroy(m);
    cairo_surface_flush(mask);
    if (blurPixels > 0) {
      // Three box passes approximate a Gaussian of sigma about blur / 2.
      int stride = cairo_image_surface_get_stride(mask);
      unsigned char* data = cairo_image_surface_get_data(mask);
      // The A8 data is copied into packed floats because its rows carry stride padding, and
      // repeated passes need more precision than bytes.
      std::vector<float> alpha(std::size_t(width) * height);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) alpha[std::size_t(y) * width + x] = data[y * stride + x];
      // blurPixels 6 gives round(3 * 0.87) = 3. The radius is never below 1.
      int r = std::max(1, static_cast<int>(std::lround(blurPixels / 2.0 * 0.87)));
      for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, width, height, r, true);
        boxBlur(alpha, width, height, r, false);
      }
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          data[y * stride + x] = static_cast<unsigned char>(std::clamp(alpha[std::size_t(y) * width + x], 0.0f, 255.0f) + 0.5f);
      cairo_surface_mark_dirty(mask);
    }
    cairo_save(cr);
    cairo_identity_matrix(cr);
    setSourceColor(cr, shadow.color);
    // With the identity matrix, the mask's top-left corner lands on device point (left, top), and
    // the shadow colour shows through it.
    cairo_mask_surface(cr, mask, left, top);
    cairo_restore(cr);
  }
  // The mask is destroyed even when its status was an error, since Cairo still hands back a
  // surface in that case.
  if (mask) cairo_surface_destroy(mask);
}

}  // namespace

}  // namespace platform::ui::detail
