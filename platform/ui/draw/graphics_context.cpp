// Drawing contexts over Cairo image surfaces.
#include "platform/ui/draw/graphics_context.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>

#include "platform/ui/draw/internal/cairo_support.h"
#include "platform/ui/image/ui_image.h"
#include "platform/ui/text/internal/pango_text.h"

namespace platform::ui {

// Per-save-level settings that Cairo does not keep itself. Line width, cap, join, dash, the
// transform and the clip live in cr_ and are saved alongside these.
struct GraphicsContext::State {
  Color fill = Color::black();
  Color stroke = Color::black();
  double alpha = 1;
  BlendMode blend = BlendMode::Normal;
  std::optional<detail::Shadow> shadow;
};

namespace {

// A process-wide stack of non-owning pointers; its top is the current context.
std::vector<GraphicsContext*>& contextStack() {
  static std::vector<GraphicsContext*> stack;
  return stack;
}

Error drawError(const std::string& description) {
  return Error::withDescription(kImageErrorDomain, kImageErrorInvalidArgument, description);
}

// Owns the contexts made by beginImageContext, in the order they were begun.
std::vector<std::unique_ptr<GraphicsContext>>& imageContexts() {
  static std::vector<std::unique_ptr<GraphicsContext>> contexts;
  return contexts;
}

void addStops(cairo_pattern_t* pattern, const std::vector<GradientStop>& stops) {
  for (const auto& stop : stops)
    cairo_pattern_add_color_stop_rgba(pattern, stop.location, stop.color.red, stop.color.green, stop.color.blue,
                                      stop.color.alpha);
}

}  // namespace

// The surface is made in device pixels and the context is scaled, so callers draw in points.
// Example: 100x50 points at scale 2 gives a 200x100 surface. Opaque contexts start painted black;
// other contexts start transparent.
Expected<std::unique_ptr<GraphicsContext>> GraphicsContext::makeBitmap(Size size, double scale, bool opaque) {
  auto pixels = detail::bitmapPixels(size, scale);
  if (!pixels.ok()) return pixels.error();
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels.value().width, pixels.value().height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return drawError("Cairo could not make the bitmap.");
  }
  cairo_t* cr = cairo_create(surface);
  // cairo_create holds its own reference to the surface, so after this the surface is freed along
  // with cr_ in the destructor.
  cairo_surface_destroy(surface);  // the context holds it
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cr);
    return drawError("Cairo could not make the context.");
  }
  if (opaque) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
  }
  cairo_scale(cr, scale, scale);
  return std::unique_ptr<GraphicsContext>(new GraphicsContext(cr, size, scale, opaque));
}

GraphicsContext::GraphicsContext(cairo_t* cr, Size size, double scale, bool opaque)
    : cr_(cr), size_(size), scale_(scale), opaque_(opaque), states_(1) {}

GraphicsContext::~GraphicsContext() { cairo_destroy(cr_); }

const GraphicsContext::State& GraphicsContext::state() const { return states_.back(); }
GraphicsContext::State& GraphicsContext::state() { return states_.back(); }

GraphicsContext* GraphicsContext::current() { return contextStack().empty() ? nullptr : contextStack().back(); }
void GraphicsContext::push(GraphicsContext* context) { contextStack().push_back(context); }
// Popping an empty stack does nothing.
void GraphicsContext::pop() {
  if (!contextStack().empty()) contextStack().pop_back();
}

void GraphicsContext::save() {
  cairo_save(cr_);
  // The new top starts as a copy, so changes made after save are undone by restore together with
  // Cairo's own state.
  states_.push_back(state());
}

void GraphicsContext::restore() {
  if (states_.size() <= 1) return;  // unbalanced: nothing saved
  cairo_restore(cr_);
  states_.pop_back();
}

void GraphicsContext::translate(double tx, double ty) { cairo_translate(cr_, tx, ty); }
void GraphicsContext::scaleBy(double sx, double sy) {
  if (sx != 0 && sy != 0) cairo_scale(cr_, sx, sy);  // a singular matrix would break the context
}
void GraphicsContext::rotate(double radians) { cairo_rotate(cr_, radians); }
void GraphicsContext::concat(const AffineTransform& t) {
  cairo_matrix_t m = detail::cairoMatrix(t);
  // The check runs on a copy because cairo_matrix_invert overwrites m. Non-invertible transforms
  // are ignored, so the context never enters Cairo's invalid-matrix error.
  if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return;
  m = detail::cairoMatrix(t);
  cairo_transform(cr_, &m);
}

AffineTransform GraphicsContext::transform() const {
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  // In points: the base scale of the bitmap is not part of the user's transform.
  return {m.xx / scale_, m.yx / scale_, m.xy / scale_, m.yy / scale_, m.x0 / scale_, m.y0 / scale_};
}

void GraphicsContext::setFillColor(const Color& color) { state().fill = color; }
void GraphicsContext::setStrokeColor(const Color& color) { state().stroke = color; }
// Negative widths become 0.
void GraphicsContext::setLineWidth(double width) { cairo_set_line_width(cr_, std::max(0.0, width)); }
void GraphicsContext::setLineCap(LineCap cap) {
  cairo_set_line_cap(cr_, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                          : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                   : CAIRO_LINE_CAP_BUTT);
}
void GraphicsContext::setLineJoin(LineJoin join) {
  cairo_set_line_join(cr_, join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                           : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                     : CAIRO_LINE_JOIN_MITER);
}
// Limits below 1 are raised to 1.
void GraphicsContext::setMiterLimit(double limit) { cairo_set_miter_limit(cr_, std::max(1.0, limit)); }

void GraphicsContext::setLineDash(double phase, const std::vector<double>& lengths) {
  // Cairo refuses negative lengths and an all-zero list: those draw solid.
  bool valid = !lengths.empty();
  double total = 0;
  for (double l : lengths) {
    // Written as a negated comparison so that NaN lengths also count as invalid.
    if (!(l >= 0)) valid = false;
    total += l;
  }
  if (!valid || total <= 0) {
    cairo_set_dash(cr_, nullptr, 0, 0);
    return;
  }
  cairo_set_dash(cr_, lengths.data(), static_cast<int>(lengths.size()), phase);
}

// NaN becomes fully opaque; every other value is clamped to 0..1.
void GraphicsContext::setAlpha(double alpha) { state().alpha = std::clamp(std::isnan(alpha) ? 1.0 : alpha, 0.0, 1.0); }
void GraphicsContext::setBlendMode(BlendMode mode) { state().blend = mode; }

void GraphicsContext::setShadow(Size offset, double blur, std::optional<Color> color) {
  // A missing or fully transparent colour removes the shadow. Negative blur becomes 0.
  if (!color || color->alpha <= 0) {
    state().shadow.reset();
    return;
  }
  state().shadow = detail::Shadow{offset, std::max(0.0, blur), *color};
}

// Every drawing call passes through here, which applies the current blend mode, alpha and shadow.
// The cairo_save and cairo_restore pair keeps the operator from leaking into later calls.
void GraphicsContext::paint(const std::function<void(cairo_t*)>& draw) {
  const State& s = state();
  cairo_save(cr_);
  cairo_set_operator(cr_, detail::cairoOperator(s.blend));
  auto withAlpha = [&](cairo_t* cr) {
    if (s.alpha >= 1) {
      draw(cr);
      return;
    }
    // Below full alpha, the drawing is flattened into a group first, so that overlapping parts of
    // one drawing are not made doubly translucent.
    cairo_push_group(cr);
    draw(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, s.alpha);
  };
  if (s.shadow) {
    // The shadow and the drawing are composed first, then blended as one.
    cairo_push_group(cr_);
    // Inside the group, the shadow and the shape combine with plain OVER. Popping the group brings
    // back the blend operator for the final paint.
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    detail::drawWithShadow(cr_, *s.shadow, withAlpha);
    cairo_pop_group_to_source(cr_);
    cairo_paint(cr_);
  } else {
    withAlpha(cr_);
  }
  cairo_restore(cr_);
}

void GraphicsContext::fillPath(const Path& path, FillRule rule) {
  // The colour is copied before paint is called, so the lambda uses the value in force at the time
  // of the call.
  Color fill = state().fill;
  paint([&](cairo_t* cr) {
    // Discards any path left on cr, so only this path is filled.
    cairo_new_path(cr);
    detail::appendPath(cr, path);
    cairo_set_fill_rule(cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    detail::setSourceColor(cr, fill);
    cairo_fill(cr);
  });
}

void GraphicsContext::strokePath(const Path& path) {
  Color stroke = state().stroke;
  paint([&](cairo_t* cr) {
    cairo_new_path(cr);
    detail::appendPath(cr, path);
    detail::setSourceColor(cr, stroke);
    cairo_stroke(cr);
  });
}

void GraphicsContext::fillRect(const Rect& rect) { fillPath(Path::rect(rect)); }
void GraphicsContext::strokeRect(const Rect& rect) { strokePath(Path::rect(rect)); }

// Ignores alpha, blend and shadow: pixels inside the rect and the clip become fully transparent.
void GraphicsContext::clearRect(const Rect& rect) {
  cairo_save(cr_);
  cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
  cairo_rectangle(cr_, rect.minX(), rect.minY(), rect.width(), rect.height());
  cairo_fill(cr_);
  cairo_restore(cr_);
}

// Intersects the clip, which lasts until the matching restore. The fill rule stays set on cr_
// afterwards, but each fill sets its own rule.
void GraphicsContext::clipToPath(const Path& path, FillRule rule) {
  cairo_new_path(cr_);
  detail::appendPath(cr_, path);
  cairo_set_fill_rule(cr_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr_);
}

void GraphicsContext::clipToRect(const Rect& rect) { clipToPath(Path::rect(rect)); }

void GraphicsContext::drawImage(const UiImage& image, const Rect& rect) {
  paint([&](cairo_t* cr) { image.drawInCairo(cr, rect); });
}

void GraphicsContext::drawBitmap(const platform::Image& bitmap, const Rect& rect) {
  paint([&](cairo_t* cr) { detail::paintBitmap(cr, bitmap, rect); });
}

void GraphicsContext::drawText(const AttributedString& text, const Rect& rect, const TextLayoutOptions& options) {
  TextLayoutOptions at = options;
  // Text wraps at the rect's width, is clipped to the rect, and is laid out from its origin.
  at.width = rect.width();
  paint([&](cairo_t* cr) {
    cairo_save(cr);
    cairo_rectangle(cr, rect.minX(), rect.minY(), rect.width(), rect.height());
    cairo_clip(cr);
    detail::drawTextLayout(cr, text, at, rect.origin);
    cairo_restore(cr);
  });
}

void GraphicsContext::drawLinearGradient(const std::vector<GradientStop>& stops, Point start, Point end) {
  paint([&](cairo_t* cr) {
    // cairo_paint fills the whole clip area, so callers clip first to confine the gradient.
    cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    addStops(pattern, stops);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_pattern_destroy(pattern);
  });
}

void GraphicsContext::drawRadialGradient(const std::vector<GradientStop>& stops, Point startCenter,
                                         double startRadius, Point endCenter, double endRadius) {
  paint([&](cairo_t* cr) {
    // Negative radii are clamped to 0.
    cairo_pattern_t* pattern = cairo_pattern_create_radial(startCenter.x, startCenter.y, std::max(0.0, startRadius),
                                                           endCenter.x, endCenter.y, std::max(0.0, endRadius));
    addStops(pattern, stops);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_pattern_destroy(pattern);
  });
}

Expected<platform::Image> GraphicsContext::makeImage() const {
  // Snapshots the entire surface at its pixel size, with scale_ recorded on the Image.
  return detail::imageOfSurface(cairo_get_target(cr_), scale_);
}

// Note the argument order: opaque comes before scale here, unlike makeBitmap. The pointer is
// pushed before ownership moves; moving the unique_ptr does not move the context, so the pointer
// stays valid.
Expected<void> beginImageContext(Size size, bool opaque, double scale) {
  auto context = GraphicsContext::makeBitmap(size, scale, opaque);
  if (!context.ok()) return context.error();
  GraphicsContext::push(context.value().get());
  imageContexts().push_back(std::move(context).value());
  return {};
}

Expected<platform::Image> imageFromCurrentImageContext() {
  // Reads whichever context is on top of the stack, including contexts pushed directly.
  GraphicsContext* current = GraphicsContext::current();
  if (!current) return drawError("No current image context.");
  return current->makeImage();
}

// Pops the top of the context stack and destroys the most recently begun context. These two match
// only when pushes and pops are balanced. With no begun contexts, nothing happens.
void endImageContext() {
  auto& contexts = imageContexts();
  if (contexts.empty()) return;
  GraphicsContext::pop();
  contexts.pop_back();
}

}  // namespace platform::ui
