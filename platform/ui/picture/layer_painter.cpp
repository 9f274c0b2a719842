// The painter's algorithm over layers: shadow, background, contents, the layer kind's own
// drawing, sublayers, border; opacity and masks apply to the layer as one group.
#include "platform/ui/picture/layer_painter.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/draw/internal/cairo_support.h"
#include "platform/ui/image/ui_image.h"
#include "platform/ui/layer/gradient_layer.h"
#include "platform/ui/layer/shape_layer.h"
#include "platform/ui/text/internal/pango_text.h"
#include "platform/ui/text/text_layer.h"

namespace platform::ui::detail {

namespace {

Path outline(const Layer& layer) {
  return layer.cornerRadius() > 0 ? Path::roundedRect(layer.bounds(), layer.cornerRadius()) : Path::rect(layer.bounds());
}

// Where the contents image lies in the bounds for a gravity; `image` is its size in points.
Rect contentsFrame(ContentsGravity gravity, const Rect& b, Size image) {
  double w = image.width, h = image.height;
  switch (gravity) {
    case ContentsGravity::Resize: return b;
    case ContentsGravity::ResizeAspect:
    case ContentsGravity::ResizeAspectFill: {
      if (w <= 0 || h <= 0) return b;
      double sx = b.width() / w, sy = b.height() / h;
      double s = gravity == ContentsGravity::ResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
      return {b.midX() - w * s / 2, b.midY() - h * s / 2, w * s, h * s};
    }
    default: break;
  }
  double x = b.midX() - w / 2, y = b.midY() - h / 2;
  switch (gravity) {
    case ContentsGravity::Top: case ContentsGravity::TopLeft: case ContentsGravity::TopRight: y = b.minY(); break;
    case ContentsGravity::Bottom: case ContentsGravity::BottomLeft: case ContentsGravity::BottomRight: y = b.maxY() - h; break;
    default: break;
  }
  switch (gravity) {
    case ContentsGravity::Left: case ContentsGravity::TopLeft: case ContentsGravity::BottomLeft: x = b.minX(); break;
    case ContentsGravity::Right: case ContentsGravity::TopRight: case ContentsGravity::BottomRight: x = b.maxX() - w; break;
    default: break;
  }
  return {x, y, w, h};
}

void paintContents(cairo_t* cr, const Layer& layer) {
  const auto& image = layer.contents();
  if (!image) return;
  double scale = layer.contentsScale() > 0 ? layer.contentsScale() : 1;
  Rect part = layer.contentsRect();
  if (part.width() <= 0 || part.height() <= 0) return;
  PixelSize pixels = image->pixelSize();
  Size shown{pixels.width * part.width() / scale, pixels.height * part.height() / scale};
  Rect frame = contentsFrame(layer.contentsGravity(), layer.bounds(), shown);
  // The whole image placed so that its contentsRect part fills the frame.
  Rect whole{frame.minX() - part.minX() * frame.width() / part.width(),
             frame.minY() - part.minY() * frame.height() / part.height(), frame.width() / part.width(),
             frame.height() / part.height()};
  cairo_save(cr);
  cairo_rectangle(cr, frame.minX(), frame.minY(), frame.width(), frame.height());
  cairo_clip(cr);
  paintBitmap(cr, *image, whole);
  cairo_restore(cr);
}

cairo_line_cap_t cap(LineCap c) {
  return c == LineCap::Round ? CAIRO_LINE_CAP_ROUND : c == LineCap::Square ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT;
}
cairo_line_join_t join(LineJoin j) {
  return j == LineJoin::Round ? CAIRO_LINE_JOIN_ROUND : j == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_MITER;
}

void paintShape(cairo_t* cr, const ShapeLayer& shape) {
  if (!shape.path()) return;
  cairo_new_path(cr);
  appendPath(cr, *shape.path());
  if (shape.fillColor()) {
    cairo_set_fill_rule(cr, shape.fillRule() == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    setSourceColor(cr, *shape.fillColor());
    cairo_fill_preserve(cr);
  }
  if (shape.strokeColor() && shape.lineWidth() > 0 && shape.strokeEnd() > shape.strokeStart()) {
    cairo_set_line_width(cr, shape.lineWidth());
    cairo_set_line_cap(cr, cap(shape.lineCap()));
    cairo_set_line_join(cr, join(shape.lineJoin()));
    cairo_set_miter_limit(cr, std::max(1.0, shape.miterLimit()));
    setSourceColor(cr, *shape.strokeColor());
    cairo_stroke_preserve(cr);
  }
  cairo_new_path(cr);
}

void paintGradient(cairo_t* cr, const GradientLayer& gradient) {
  const auto& colors = gradient.colors();
  if (colors.empty()) return;
  Rect b = gradient.bounds();
  Point s = gradient.startPoint(), e = gradient.endPoint();
  cairo_pattern_t* pattern = cairo_pattern_create_linear(b.minX() + s.x * b.width(), b.minY() + s.y * b.height(),
                                                         b.minX() + e.x * b.width(), b.minY() + e.y * b.height());
  auto locations = gradient.effectiveLocations();
  for (std::size_t i = 0; i < colors.size() && i < locations.size(); ++i)
    cairo_pattern_add_color_stop_rgba(pattern, locations[i], colors[i].red, colors[i].green, colors[i].blue, colors[i].alpha);
  cairo_set_source(cr, pattern);
  cairo_rectangle(cr, b.minX(), b.minY(), b.width(), b.height());
  cairo_fill(cr);
  cairo_pattern_destroy(pattern);
}

void paintText(cairo_t* cr, const TextLayer& text) {
  Rect b = text.bounds();
  TextLayoutOptions options = text.layoutOptions();
  double top = b.minY();
  if (text.centersVertically()) {
    double height = measureText(text.text(), options).size.height;
    top = b.minY() + std::max(0.0, (b.height() - height) / 2);
  }
  cairo_save(cr);
  cairo_rectangle(cr, b.minX(), b.minY(), b.width(), b.height());
  cairo_clip(cr);
  drawTextLayout(cr, text.text(), options, {b.minX(), top});
  cairo_restore(cr);
}

// Sublayers back to front: by z position, then in order.
std::vector<const Layer*> paintOrder(const Layer& layer) {
  std::vector<const Layer*> order;
  for (const auto& sublayer : layer.sublayers()) order.push_back(sublayer.get());
  std::stable_sort(order.begin(), order.end(), [](const Layer* a, const Layer* b) { return a->zPosition() < b->zPosition(); });
  return order;
}

// Everything of the layer but its shadow, opacity and mask.
void paintBody(cairo_t* cr, const Layer& layer) {
  Path shape = outline(layer);
  if (const auto& background = layer.backgroundColor(); background && background->alpha > 0) {
    cairo_new_path(cr);
    appendPath(cr, shape);
    setSourceColor(cr, *background);
    cairo_fill(cr);
  }
  cairo_save(cr);
  if (layer.masksToBounds()) {
    cairo_new_path(cr);
    appendPath(cr, shape);
    cairo_clip(cr);
  }
  paintContents(cr, layer);
  if (auto* s = dynamic_cast<const ShapeLayer*>(&layer)) paintShape(cr, *s);
  if (auto* g = dynamic_cast<const GradientLayer*>(&layer)) paintGradient(cr, *g);
  if (auto* t = dynamic_cast<const TextLayer*>(&layer)) paintText(cr, *t);
  if (!layer.sublayers().empty()) {
    if (!layer.sublayerTransform().isIdentity()) {
      // The sublayer transform turns about the centre of the bounds.
      Rect b = layer.bounds();
      cairo_translate(cr, b.midX(), b.midY());
      cairo_matrix_t m = cairoMatrix(layer.sublayerTransform().affine());
      cairo_transform(cr, &m);
      cairo_translate(cr, -b.midX(), -b.midY());
    }
    for (const Layer* sublayer : paintOrder(layer)) paintSublayer(cr, *sublayer);
  }
  cairo_restore(cr);
  if (layer.borderWidth() > 0 && layer.borderColor() && layer.borderColor()->alpha > 0) {
    // The border lies inside the bounds, following the corners.
    double w = layer.borderWidth();
    Rect inner = layer.bounds().insetBy({w / 2, w / 2, w / 2, w / 2});
    cairo_new_path(cr);
    appendPath(cr, Path::roundedRect(inner, std::max(0.0, layer.cornerRadius() - w / 2)));
    cairo_set_line_width(cr, w);
    setSourceColor(cr, *layer.borderColor());
    cairo_stroke(cr);
  }
}

bool isInvertible(const cairo_matrix_t& m) {
  cairo_matrix_t copy = m;
  return cairo_matrix_invert(&copy) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

void paintLayerContent(cairo_t* cr, const Layer& layer) {
  if (layer.isHidden() || layer.opacity() <= 0) return;
  auto body = [&](cairo_t* c) {
    if (const auto& mask = layer.mask()) {
      cairo_push_group(c);
      paintBody(c, layer);
      cairo_pattern_t* content = cairo_pop_group(c);
      cairo_push_group(c);
      paintSublayer(c, *mask);  // the mask lies in the layer's own space
      cairo_pattern_t* coverage = cairo_pop_group(c);
      cairo_set_source(c, content);
      cairo_mask(c, coverage);
      cairo_pattern_destroy(coverage);
      cairo_pattern_destroy(content);
    } else {
      paintBody(c, layer);
    }
  };
  auto withOpacity = [&](cairo_t* c) {
    if (layer.opacity() >= 1) {
      body(c);
      return;
    }
    cairo_push_group(c);
    body(c);
    cairo_pop_group_to_source(c);
    cairo_paint_with_alpha(c, layer.opacity());
  };
  double shadowAlpha = layer.shadowOpacity() * (layer.shadowColor() ? layer.shadowColor()->alpha : 0);
  if (shadowAlpha <= 0) {
    withOpacity(cr);
    return;
  }
  // A shadow radius is the blur's standard deviation; the blur is two of them.
  Shadow shadow{layer.shadowOffset(), layer.shadowRadius() * 2, layer.shadowColor()->withAlpha(shadowAlpha)};
  if (const auto& path = layer.shadowPath()) {
    cairo_push_group(cr);
    drawShadowOnly(cr, shadow, [&](cairo_t* c) {
      cairo_new_path(c);
      appendPath(c, *path);
      cairo_set_source_rgb(c, 0, 0, 0);
      cairo_fill(c);
    });
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, layer.opacity());
    withOpacity(cr);
  } else {
    drawWithShadow(cr, shadow, withOpacity);
  }
}

void paintSublayer(cairo_t* cr, const Layer& layer) {
  if (layer.isHidden() || layer.opacity() <= 0) return;
  Rect b = layer.bounds();
  Point anchor{b.minX() + layer.anchorPoint().x * b.width(), b.minY() + layer.anchorPoint().y * b.height()};
  cairo_save(cr);
  cairo_translate(cr, layer.position().x, layer.position().y);
  if (!layer.hasIdentityTransform()) {
    cairo_matrix_t m = cairoMatrix(layer.transform().affine());
    if (!isInvertible(m)) {  // flattened to nothing: not drawn
      cairo_restore(cr);
      return;
    }
    cairo_transform(cr, &m);
  }
  cairo_translate(cr, -anchor.x, -anchor.y);
  paintLayerContent(cr, layer);
  cairo_restore(cr);
}

}  // namespace platform::ui::detail
