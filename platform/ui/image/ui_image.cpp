// Images with orientation, cap insets, rendering mode and the right-to-left flip.
#include "platform/ui/image/ui_image.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/draw/internal/cairo_support.h"
#include "platform/ui/window/screen.h"

namespace platform::ui {

namespace {

// These four orientations turn the bitmap a quarter, so its shown width is the bitmap's height and
// its shown height is the bitmap's width.
bool isSideways(ImageOrientation o) {
  return o == ImageOrientation::Left || o == ImageOrientation::Right || o == ImageOrientation::LeftMirrored ||
         o == ImageOrientation::RightMirrored;
}

// The map from the bitmap's unit square to the shown unit square.
cairo_matrix_t orientationMatrix(ImageOrientation o) {
  cairo_matrix_t m;
  switch (o) {
    case ImageOrientation::Up: cairo_matrix_init(&m, 1, 0, 0, 1, 0, 0); break;
    // A half turn maps (u, v) to (1 - u, 1 - v).
    case ImageOrientation::Down: cairo_matrix_init(&m, -1, 0, 0, -1, 1, 1); break;
    case ImageOrientation::UpMirrored: cairo_matrix_init(&m, -1, 0, 0, 1, 1, 0); break;
    case ImageOrientation::DownMirrored: cairo_matrix_init(&m, 1, 0, 0, -1, 0, 1); break;
    // Turned a quarter clockwise: the bitmap's top edge shows on the right.
    case ImageOrientation::Right: cairo_matrix_init(&m, 0, 1, -1, 0, 1, 0); break;
    // Left maps (u, v) to (v, 1 - u): the bitmap's top edge shows on the left and its left column
    // at the bottom.
    case ImageOrientation::Left: cairo_matrix_init(&m, 0, -1, 1, 0, 0, 1); break;
    // A transpose: (u, v) goes to (v, u).
    case ImageOrientation::RightMirrored: cairo_matrix_init(&m, 0, 1, 1, 0, 0, 0); break;
    // (u, v) goes to (1 - v, 1 - u). Each of these matrices keeps the unit square on itself, so
    // callers only scale it to a rect.
    case ImageOrientation::LeftMirrored: cairo_matrix_init(&m, 0, -1, -1, 0, 1, 1); break;
  }
  return m;
}

double scaleOfFileName(const std::filesystem::path& file) {
  std::string stem = file.stem().string();
  if (stem.ends_with("@3x")) return 3;
  if (stem.ends_with("@2x")) return 2;
  return 1;
}

// Paints the part `source` (in pixels) of the surface into `dest` (points), stretched or tiled.
void paintPatch(cairo_t* cr, cairo_surface_t* surface, const Rect& source, const Rect& dest, double scale, bool tile) {
  // Zero caps and zero-width middles give empty patches; returning here also avoids dividing by a
  // zero source width below.
  if (source.width() <= 0 || source.height() <= 0 || dest.width() <= 0 || dest.height() <= 0) return;
  // This sub-surface shares the pixels of `surface` with its origin at the patch's corner; it is
  // released after painting.
  cairo_surface_t* part = cairo_surface_create_for_rectangle(surface, source.minX(), source.minY(), source.width(),
                                                             source.height());
  cairo_save(cr);
  cairo_rectangle(cr, dest.minX(), dest.minY(), dest.width(), dest.height());
  // The clip keeps repeated or padded pixels inside `dest`.
  cairo_clip(cr);
  cairo_translate(cr, dest.minX(), dest.minY());
  if (tile) {
    // Tiles keep their natural size: at scale 2, a 4-pixel patch repeats every 2 points.
    cairo_scale(cr, 1 / scale, 1 / scale);
  } else {
    // Stretched, for example, a 1-pixel middle into a 28-point band scales by 28 across.
    cairo_scale(cr, dest.width() / source.width(), dest.height() / source.height());
  }
  cairo_set_source_surface(cr, part, 0, 0);
  // PAD repeats the patch's edge pixels outside it, so filtering at the patch border does not pull
  // in transparency.
  cairo_pattern_set_extend(cairo_get_source(cr), tile ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(part);
}

// The bitmap as shown, its orientation applied, scaled into `rect`.
void drawUpright(cairo_t* cr, const platform::Image& bitmap, ImageOrientation orientation, const Rect& rect) {
  cairo_save(cr);
  cairo_translate(cr, rect.minX(), rect.minY());
  cairo_scale(cr, rect.width(), rect.height());
  cairo_matrix_t m = orientationMatrix(orientation);
  // cairo_transform applies the orientation first, inside the translate and scale, so the unit
  // square is oriented and then fitted to `rect`.
  cairo_transform(cr, &m);
  detail::paintBitmap(cr, bitmap, {0, 0, 1, 1});
  cairo_restore(cr);
}

// The bitmap drawn upright into a new surface of the given pixels; null when Cairo fails.
cairo_surface_t* uprightSurface(const platform::Image& bitmap, ImageOrientation orientation, int pixelWidth,
                                int pixelHeight) {
  // The Up orientation needs no redraw; the bitmap's own surface is used.
  if (orientation == ImageOrientation::Up) return detail::surfaceOfImage(bitmap);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = cairo_create(surface);
  drawUpright(cr, bitmap, orientation, {0, 0, double(pixelWidth), double(pixelHeight)});
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  // The flush finishes drawing before the surface's pixels are read through sub-surfaces.
  cairo_surface_flush(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return surface;
}

}  // namespace

UiImage::UiImage(std::shared_ptr<const platform::Image> bitmap, ImageOrientation orientation)
    : bitmap_(std::move(bitmap)), orientation_(orientation) {}

Expected<UiImage> UiImage::fromData(std::span<const std::uint8_t> data, double scale) {
  ImageDecodeOptions options;
  // A scale of zero or below falls back to 1.
  options.scale = scale > 0 ? scale : 1;
  auto decoded = platform::Image::decode(data, options);
  if (!decoded.ok()) return decoded.error();
  return UiImage(std::make_shared<const platform::Image>(std::move(decoded).value()));
}

Expected<UiImage> UiImage::fromFile(const std::filesystem::path& file) {
  ImageDecodeOptions options;
  options.scale = scaleOfFileName(file);
  auto decoded = platform::Image::decodeFile(file, options);
  if (!decoded.ok()) return decoded.error();
  return UiImage(std::make_shared<const platform::Image>(std::move(decoded).value()));
}

std::optional<UiImage> UiImage::named(std::string_view name, const Bundle& bundle) {
  std::filesystem::path given(name);
  std::string extension = given.extension().string();
  // The name without its extension keeps its folder part: "dir/x.png" is "dir/x" in png.
  std::string stem(name);
  std::vector<std::string> extensions;
  if (!extension.empty()) {
    // resize drops the extension with its dot, and substr(1) drops the dot from the extension.
    stem.resize(stem.size() - extension.size());
    extensions.push_back(extension.substr(1));
  } else {
    extensions = {"png", "jpg", "jpeg"};
  }
  // The screen's own scale first, then the sharper variants, then the plain file.
  int screen = static_cast<int>(std::lround(Screen::main().scale()));
  std::vector<int> scales{screen};
  for (int s : {3, 2, 1})
    if (s != screen) scales.push_back(s);
  for (int s : scales) {
    std::string variant = s == 1 ? stem : stem + "@" + std::to_string(s) + "x";
    for (const auto& ext : extensions) {
      auto path = bundle.pathForResource(variant, ext);
      if (!path) continue;
      auto image = fromFile(*path);
      // A file that fails to decode falls through to the next extension or scale instead of ending
      // the search.
      if (image.ok()) return std::move(image).value();
    }
  }
  return std::nullopt;
}

Size UiImage::size() const {
  PointSize s = bitmap_->size();
  // For example, a 4 x 2 point bitmap shown Right is 2 x 4.
  return isSideways(orientation_) ? Size{s.height, s.width} : Size{s.width, s.height};
}

UiImage UiImage::resizable(const EdgeInsets& capInsets, ImageResizingMode mode) const {
  // The copy shares the bitmap, and only the insets and the mode change.
  UiImage copy = *this;
  copy.capInsets_ = capInsets;
  copy.resizingMode_ = mode;
  return copy;
}

UiImage UiImage::withRenderingMode(ImageRenderingMode mode) const {
  UiImage copy = *this;
  copy.renderingMode_ = mode;
  return copy;
}

UiImage UiImage::imageFlippedForRightToLeftLayoutDirection() const {
  UiImage copy = *this;
  copy.flipsForRightToLeft_ = true;
  return copy;
}

Expected<UiImage> UiImage::horizontallyFlipped() const {
  PixelSize size = bitmap_->pixelSize();
  std::vector<std::uint8_t> pixels(bitmap_->pixels().size());
  const auto& in = bitmap_->pixels();
  // Each 4-byte pixel at column x moves to column width - 1 - x: in a 4-pixel row, column 0 goes
  // to 3.
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x)
      std::copy_n(&in[(std::size_t(y) * size.width + x) * 4], 4,
                  &pixels[(std::size_t(y) * size.width + (size.width - 1 - x)) * 4]);
  auto flipped = platform::Image::fromPremultipliedRGBA(size, std::move(pixels), bitmap_->scale());
  if (!flipped.ok()) return flipped.error();
  UiImage copy = *this;
  copy.bitmap_ = std::make_shared<const platform::Image>(std::move(flipped).value());
  // The mirrored image's left and right edges trade places, so the insets swap. The orientation,
  // rendering mode and flag are kept from the copy.
  std::swap(copy.capInsets_.left, copy.capInsets_.right);
  return copy;
}

Expected<UiImage> UiImage::filledWith(const Color& color, BlendMode mode, double alpha) const {
  auto context = GraphicsContext::makeBitmap(size(), scale(), false);
  if (!context.ok()) return context.error();
  cairo_t* cr = context.value()->cairo();
  Rect all{0, 0, size().width, size().height};
  // The shape: the colour masked by the image's alpha, then drawn with the blend mode.
  cairo_push_group(cr);
  detail::setSourceColor(cr, color);
  cairo_paint(cr);
  // A nested group draws the image by itself, so its alpha can serve as a mask rather than mix
  // with the colour.
  cairo_push_group(cr);
  drawInCairo(cr, all);
  cairo_pattern_t* coverage = cairo_pop_group(cr);
  // DEST_IN keeps the colour only as far as the image's alpha reaches. Popping the outer group
  // restores the saved operator before the blend mode is set.
  cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
  cairo_set_source(cr, coverage);
  cairo_paint(cr);
  cairo_pattern_destroy(coverage);
  cairo_pop_group_to_source(cr);
  cairo_set_operator(cr, detail::cairoOperator(mode));
  // The alpha is clamped: 1.5 paints at 1 and -0.2 at 0. At 0.5 over the transparent bitmap, an
  // opaque colour lands near 128.
  cairo_paint_with_alpha(cr, std::clamp(alpha, 0.0, 1.0));
  auto image = context.value()->makeImage();
  if (!image.ok()) return image.error();
  UiImage out(std::make_shared<const platform::Image>(std::move(image).value()));
  // The drawing already applied the orientation, so the result stays Up; the rendering mode and
  // flip flag take their defaults.
  out.capInsets_ = capInsets_;
  out.resizingMode_ = resizingMode_;
  return out;
}

Expected<UiImage> UiImage::tinted(const Color& color, double targetScale) const {
  auto context = GraphicsContext::makeBitmap(size(), targetScale, false);
  if (!context.ok()) return context.error();
  GraphicsContext& g = *context.value();
  g.setFillColor(color);
  g.fillRect({0, 0, size().width, size().height});
  g.setBlendMode(BlendMode::DestinationIn);
  // Destination-in keeps the fill only where this image covers: where the coverage alpha is 128,
  // red becomes premultiplied (128, 0, 0, 128). No cap insets carry over.
  g.drawImage(*this, {0, 0, size().width, size().height});
  auto image = g.makeImage();
  if (!image.ok()) return image.error();
  return UiImage(std::make_shared<const platform::Image>(std::move(image).value()));
}

void UiImage::drawInCairo(cairo_t* cr, const Rect& rect) const {
  Size shown = size();
  // With no insets, or at exactly the shown size, the whole oriented bitmap is drawn into `rect`.
  if (capInsets_ == EdgeInsets{} || rect.size == shown) {
    drawUpright(cr, *bitmap_, orientation_, rect);
    return;
  }
  // Cap insets are in the shown (oriented) image: the patches come from its upright form.
  double s = scale();
  // The upright surface has the shown size in pixels: a 12 x 20 bitmap shown Right at scale 1
  // gives 20 x 12.
  cairo_surface_t* surface =
      uprightSurface(*bitmap_, orientation_, static_cast<int>(std::lround(shown.width * s)),
                     static_cast<int>(std::lround(shown.height * s)));
  // If Cairo fails, nothing is drawn.
  if (!surface) return;
  const EdgeInsets& c = capInsets_;
  // Columns and rows of the nine patches, in source points and destination points.
  std::array<double, 4> sx{0, c.left, shown.width - c.right, shown.width};
  std::array<double, 4> sy{0, c.top, shown.height - c.bottom, shown.height};
  std::array<double, 4> dx{rect.minX(), rect.minX() + c.left, rect.maxX() - c.right, rect.maxX()};
  std::array<double, 4> dy{rect.minY(), rect.minY() + c.top, rect.maxY() - c.bottom, rect.maxY()};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      Rect source{sx[col] * s, sy[row] * s, (sx[col + 1] - sx[col]) * s, (sy[row + 1] - sy[row]) * s};
      Rect dest{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
      // Corners are never tiled, and their source in pixels divided by the scale equals their
      // destination, so they keep their size. Edges and the centre tile only in Tile mode.
      bool corner = row != 1 && col != 1;
      paintPatch(cr, surface, source, dest, s, !corner && resizingMode_ == ImageResizingMode::Tile);
    }
  }
  cairo_surface_destroy(surface);
}

}  // namespace platform::ui
