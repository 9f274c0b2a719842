// The painter's algorithm over layers: shadow, background, contents, the layer kind's own
// drawing, sublayers, border. Opacity and masks apply to the layer as one group (a mask covers the
// layer's shadow too), unless the layer has no mask and refuses group opacity: then its own drawing
// and each sublayer take its opacity one by one.
// Every value is read as it shows now, animated or not.
#include "platform/ui/picture/layer_painter.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/draw/internal/cairo_support.h"
#include "platform/ui/image/image_view.h"
#include "platform/ui/image/ui_image.h"
#include "platform/ui/layer/gradient_layer.h"
#include "platform/ui/layer/shape_layer.h"
#include "platform/ui/picture/internal/shown_value.h"
#include "platform/ui/picture/internal/stroke_part.h"
#include "platform/ui/text/internal/pango_text.h"
#include "platform/ui/text/text_layer.h"

namespace platform::ui::detail {

namespace {

// What shows of a layer's geometry and looks now.
Rect shownBounds(const Layer& l) { return shownValue(l, "bounds", l.bounds()); }
double shownOpacity(const Layer& l) { return std::clamp(shownValue(l, "opacity", l.opacity()), 0.0, 1.0); }
bool shownHidden(const Layer& l) { return shownValue(l, "hidden", l.isHidden()); }
double shownCornerRadius(const Layer& l) { return shownValue(l, "cornerRadius", l.cornerRadius()); }

Path outline(const Layer& layer) {
  Rect b = shownBounds(layer);
  double radius = shownCornerRadius(layer);
  return radius > 0 ? Path::roundedRect(b, radius) : Path::rect(b);
}

// Where the contents image lies in the bounds for a gravity; `image` is its size in points.
Rect contentsFrame(ContentsGravity gravity, const Rect& b, Size image) {
  static constexpr ContentMode modes[] = {
      ContentMode::Center,      ContentMode::Top,         ContentMode::Bottom,      ContentMode::Left,
      ContentMode::Right,       ContentMode::TopLeft,     ContentMode::TopRight,    ContentMode::BottomLeft,
      ContentMode::BottomRight, ContentMode::ScaleToFill, ContentMode::ScaleAspectFit, ContentMode::ScaleAspectFill,
  };
  return imageFrame(modes[static_cast<int>(gravity)], b, image);
}

// Runs `draw` so that what it paints shows at `alpha`, as one group.
template <class Draw>
void withAlpha(cairo_t* cr, double alpha, Draw&& draw) {
  if (alpha >= 1) {
    draw();
    return;
  }
  cairo_push_group(cr);
  draw();
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, alpha);
}

void paintContents(cairo_t* cr, const Layer& layer) {
  const auto& image = layer.contents();
  if (!image) return;
  double scale = layer.contentsScale() > 0 ? layer.contentsScale() : 1;
  Rect part = shownValue(layer, "contentsRect", layer.contentsRect());
  if (part.width() <= 0 || part.height() <= 0) return;
  PixelSize pixels = image->pixelSize();
  Size shown{pixels.width * part.width() / scale, pixels.height * part.height() / scale};
  Rect frame = contentsFrame(layer.contentsGravity(), shownBounds(layer), shown);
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
  auto path = shownValue(shape, "path", shape.path());
  if (!path) return;
  cairo_new_path(cr);
  appendPath(cr, *path);
  if (auto fill = shownValue(shape, "fillColor", shape.fillColor())) {
    cairo_set_fill_rule(cr, shape.fillRule() == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    setSourceColor(cr, *fill);
    cairo_fill(cr);
  }
  auto stroke = shownValue(shape, "strokeColor", shape.strokeColor());
  double width = shownValue(shape, "lineWidth", shape.lineWidth());
  double start = std::clamp(shownValue(shape, "strokeStart", shape.strokeStart()), 0.0, 1.0);
  double end = std::clamp(shownValue(shape, "strokeEnd", shape.strokeEnd()), 0.0, 1.0);
  if (stroke && width > 0 && end > start) {
    appendPathPart(cr, *path, start, end);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, cap(shape.lineCap()));
    cairo_set_line_join(cr, join(shape.lineJoin()));
    cairo_set_miter_limit(cr, std::max(1.0, shownValue(shape, "miterLimit", shape.miterLimit())));
    setSourceColor(cr, *stroke);
    cairo_stroke(cr);
  }
  cairo_new_path(cr);
}

void paintGradient(cairo_t* cr, const GradientLayer& gradient) {
  auto colors = shownValue(gradient, "colors", gradient.colors());
  if (colors.empty()) return;
  Rect b = shownBounds(gradient);
  Point s = shownValue(gradient, "startPoint", gradient.startPoint());
  Point e = shownValue(gradient, "endPoint", gradient.endPoint());
  cairo_pattern_t* pattern = cairo_pattern_create_linear(b.minX() + s.x * b.width(), b.minY() + s.y * b.height(),
                                                         b.minX() + e.x * b.width(), b.minY() + e.y * b.height());
  auto locations = shownValue(gradient, "locations", gradient.locations());
  if (locations.size() != colors.size()) locations = gradient.effectiveLocations();
  for (std::size_t i = 0; i < colors.size() && i < locations.size(); ++i)
    cairo_pattern_add_color_stop_rgba(pattern, locations[i], colors[i].red, colors[i].green, colors[i].blue, colors[i].alpha);
  cairo_set_source(cr, pattern);
  cairo_rectangle(cr, b.minX(), b.minY(), b.width(), b.height());
  cairo_fill(cr);
  cairo_pattern_destroy(pattern);
}

// An image view's image, placed by the view's content mode; a template image in its tint colour.
void paintImage(cairo_t* cr, const ImageLayer& layer) {
  const auto& image = layer.image();
  if (!image) return;
  const View* view = layer.view();
  Rect frame = imageFrame(view ? view->contentMode() : ContentMode::ScaleToFill, shownBounds(layer), image->size());
  if (image->renderingMode() != ImageRenderingMode::AlwaysTemplate) {
    image->drawInCairo(cr, frame);
    return;
  }
  cairo_push_group(cr);
  image->drawInCairo(cr, frame);
  cairo_pattern_t* coverage = cairo_pop_group(cr);
  setSourceColor(cr, view ? view->tintColor() : View::defaultTintColor());
  cairo_mask(cr, coverage);
  cairo_pattern_destroy(coverage);
}

void paintText(cairo_t* cr, const TextLayer& text) {
  if (text.text().length() == 0) return;
  Rect b = shownBounds(text);
  const EdgeInsets& insets = text.textInsets();
  TextLayoutOptions options = text.layoutOptions();
  double top = b.minY() + insets.top;
  if (text.centersVertically()) {
    double height = measureText(text.text(), options).size.height;
    top += std::max(0.0, (b.height() - insets.vertical() - height) / 2);
  }
  Point offset = text.textOffset();
  cairo_save(cr);
  cairo_rectangle(cr, b.minX(), b.minY(), b.width(), b.height());
  cairo_clip(cr);
  drawTextLayout(cr, text.text(), options, {b.minX() + insets.left - offset.x, top - offset.y});
  cairo_restore(cr);
}

// Sublayers back to front: by z position, then in order.
std::vector<const Layer*> paintOrder(const Layer& layer) {
  std::vector<const Layer*> order;
  for (const auto& sublayer : layer.sublayers()) order.push_back(sublayer.get());
  std::stable_sort(order.begin(), order.end(), [](const Layer* a, const Layer* b) {
    return shownValue(*a, "zPosition", a->zPosition()) < shownValue(*b, "zPosition", b->zPosition());
  });
  return order;
}

// Everything of the layer but its shadow and mask. `alpha` is the opacity the layer's own drawing
// shows at, `sublayerAlpha` the one its sublayers inherit (both 1 when the layer is one group).
void paintBody(cairo_t* cr, const Layer& layer, double alpha, double sublayerAlpha) {
  Path shape = outline(layer);
  Rect b = shownBounds(layer);
  withAlpha(cr, alpha, [&] {
    auto background = shownValue(layer, "backgroundColor", layer.backgroundColor());
    if (background && background->alpha > 0) {
      cairo_new_path(cr);
      appendPath(cr, shape);
      setSourceColor(cr, *background);
      cairo_fill(cr);
    }
  });
  cairo_save(cr);
  if (shownValue(layer, "masksToBounds", layer.masksToBounds())) {
    cairo_new_path(cr);
    appendPath(cr, shape);
    cairo_clip(cr);
  }
  withAlpha(cr, alpha, [&] {
    paintContents(cr, layer);
    if (auto* s = dynamic_cast<const ShapeLayer*>(&layer)) paintShape(cr, *s);
    if (auto* g = dynamic_cast<const GradientLayer*>(&layer)) paintGradient(cr, *g);
    if (auto* t = dynamic_cast<const TextLayer*>(&layer)) paintText(cr, *t);
    if (auto* i = dynamic_cast<const ImageLayer*>(&layer)) paintImage(cr, *i);
  });
  if (!layer.sublayers().empty()) {
    Transform3D sublayerTransform = shownValue(layer, "sublayerTransform", layer.sublayerTransform());
    if (!sublayerTransform.isIdentity()) {
      // The sublayer transform turns about the centre of the bounds.
      cairo_translate(cr, b.midX(), b.midY());
      cairo_matrix_t m = cairoMatrix(sublayerTransform.affine());
      cairo_transform(cr, &m);
      cairo_translate(cr, -b.midX(), -b.midY());
    }
    for (const Layer* sublayer : paintOrder(layer)) paintSublayer(cr, *sublayer, sublayerAlpha);
  }
  cairo_restore(cr);
  double w = shownValue(layer, "borderWidth", layer.borderWidth());
  auto border = shownValue(layer, "borderColor", layer.borderColor());
  if (w > 0 && border && border->alpha > 0) {
    // The border lies inside the bounds, following the corners.
    Rect inner = b.insetBy({w / 2, w / 2, w / 2, w / 2});
    cairo_new_path(cr);
    appendPath(cr, Path::roundedRect(inner, std::max(0.0, shownCornerRadius(layer) - w / 2)));
    cairo_set_line_width(cr, w);
    setSourceColor(cr, *border, alpha);
    cairo_stroke(cr);
  }
}

bool isInvertible(const cairo_matrix_t& m) {
  cairo_matrix_t copy = m;
  return cairo_matrix_invert(&copy) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

namespace {

// The layer's shadow and body, the body's opacity `alpha` applied to the layer as one group or to
// each part of it.
void paintShadowAndBody(cairo_t* cr, const Layer& layer, double alpha, bool group) {
  auto withOpacity = [&](cairo_t* c) {
    if (group)
      withAlpha(c, alpha, [&] { paintBody(c, layer, 1, 1); });
    else
      paintBody(c, layer, alpha, alpha);
  };
  auto shadowColor = shownValue(layer, "shadowColor", layer.shadowColor());
  double shadowAlpha = shownValue(layer, "shadowOpacity", layer.shadowOpacity()) * (shadowColor ? shadowColor->alpha : 0);
  if (shadowAlpha <= 0) {
    withOpacity(cr);
    return;
  }
  // A shadow radius is the blur's standard deviation; the blur is two of them.
  Shadow shadow{shownValue(layer, "shadowOffset", layer.shadowOffset()),
                shownValue(layer, "shadowRadius", layer.shadowRadius()) * 2, shadowColor->withAlpha(shadowAlpha)};
  if (auto path = shownValue(layer, "shadowPath", layer.shadowPath())) {
    cairo_push_group(cr);
    drawShadowOnly(cr, shadow, [&](cairo_t* c) {
      cairo_new_path(c);
      appendPath(c, *path);
      cairo_set_source_rgb(c, 0, 0, 0);
      cairo_fill(c);
    });
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
    withOpacity(cr);
  } else {
    drawWithShadow(cr, shadow, withOpacity);
  }
}

}  // namespace

void paintLayerContent(cairo_t* cr, const Layer& layer, double inheritedAlpha) {
  if (shownHidden(layer)) return;
  double alpha = inheritedAlpha * shownOpacity(layer);
  if (alpha <= 0) return;
  const auto& mask = layer.mask();
  if (!mask) {
    paintShadowAndBody(cr, layer, alpha, layer.allowsGroupOpacity());
    return;
  }
  // A mask covers the whole layer, its shadow included, so the layer is one group whatever it
  // allows.
  withAlpha(cr, alpha, [&] {
    cairo_push_group(cr);
    paintShadowAndBody(cr, layer, 1, true);
    cairo_pattern_t* content = cairo_pop_group(cr);
    cairo_push_group(cr);
    paintSublayer(cr, *mask);  // the mask lies in the layer's own space
    cairo_pattern_t* coverage = cairo_pop_group(cr);
    cairo_set_source(cr, content);
    cairo_mask(cr, coverage);
    cairo_pattern_destroy(coverage);
    cairo_pattern_destroy(content);
  });
}

void paintSublayer(cairo_t* cr, const Layer& layer, double inheritedAlpha) {
  if (shownHidden(layer) || shownOpacity(layer) <= 0) return;
  Rect b = shownBounds(layer);
  Point anchorPoint = shownValue(layer, "anchorPoint", layer.anchorPoint());
  Point position = shownValue(layer, "position", layer.position());
  Point anchor{b.minX() + anchorPoint.x * b.width(), b.minY() + anchorPoint.y * b.height()};
  cairo_save(cr);
  cairo_translate(cr, position.x, position.y);
  Transform3D transform = shownValue(layer, "transform", layer.transform());
  if (!transform.isIdentity()) {
    cairo_matrix_t m = cairoMatrix(transform.affine());
    if (!isInvertible(m)) {  // flattened to nothing: not drawn
      cairo_restore(cr);
      return;
    }
    cairo_transform(cr, &m);
  }
  cairo_translate(cr, -anchor.x, -anchor.y);
  paintLayerContent(cr, layer, inheritedAlpha);
  cairo_restore(cr);
}

}  // namespace platform::ui::detail
