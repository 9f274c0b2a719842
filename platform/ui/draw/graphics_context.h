// Drawing contexts over Cairo: paths filled and stroked, clipping, state saved and restored,
// shadows, transforms, images, text and gradients; and the stack of current contexts that drawing
// code without a context argument draws into.
//
// Main thread only. A context owns its Cairo state and, for a bitmap context, its pixels. The
// current-context stack holds contexts weakly: a context must be popped before it goes away.
//
// Coordinates are points with y growing downwards; a bitmap context at scale 2 has two pixels per
// point.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/image.h"
#include "platform/ui/draw/blend_mode.h"
#include "platform/ui/geometry/geometry.h"
#include "platform/ui/layer/shape_layer.h"
#include "platform/ui/text/text_measure.h"

typedef struct _cairo cairo_t;

namespace platform::ui {

class UiImage;

struct GradientStop {
  double location = 0;  // 0…1
  Color color;
};

class GraphicsContext {
 public:
  // A bitmap of `size` points at `scale` pixels per point; transparent, or opaque black when
  // `opaque`. Fails for an empty size or one past the image pixel limit.
  static Expected<std::unique_ptr<GraphicsContext>> makeBitmap(Size size, double scale, bool opaque);
  ~GraphicsContext();
  GraphicsContext(const GraphicsContext&) = delete;
  GraphicsContext& operator=(const GraphicsContext&) = delete;

  Size size() const { return size_; }
  double scale() const { return scale_; }
  bool isOpaque() const { return opaque_; }

  // --- Current-context stack ---
  static GraphicsContext* current();
  static void push(GraphicsContext* context);
  static void pop();

  // --- State ---
  void save();
  void restore();
  void translate(double tx, double ty);
  void scaleBy(double sx, double sy);
  void rotate(double radians);
  void concat(const AffineTransform& t);
  AffineTransform transform() const;

  void setFillColor(const Color& color);
  void setStrokeColor(const Color& color);
  void setLineWidth(double width);
  void setLineCap(LineCap cap);
  void setLineJoin(LineJoin join);
  void setMiterLimit(double limit);
  // Alternating dash and gap lengths from `phase`; an empty list draws solid lines.
  void setLineDash(double phase, const std::vector<double>& lengths);
  // Multiplies everything drawn.
  void setAlpha(double alpha);
  void setBlendMode(BlendMode mode);
  // Everything drawn afterwards casts this shadow; nothing (or a clear colour) turns it off.
  void setShadow(Size offset, double blur, std::optional<Color> color);

  // --- Paths ---
  void fillPath(const Path& path, FillRule rule = FillRule::NonZero);
  void strokePath(const Path& path);
  void fillRect(const Rect& rect);
  void strokeRect(const Rect& rect);
  // Makes the rectangle transparent, whatever the blend mode.
  void clearRect(const Rect& rect);
  void clipToPath(const Path& path, FillRule rule = FillRule::NonZero);
  void clipToRect(const Rect& rect);

  // --- Images, text, gradients ---
  // The image into `rect` (cap insets and orientation honoured), with the current blend mode and
  // alpha.
  void drawImage(const UiImage& image, const Rect& rect);
  void drawBitmap(const platform::Image& bitmap, const Rect& rect);
  // The text laid out in `rect` as measureText lays it out at the rect's width.
  void drawText(const AttributedString& text, const Rect& rect, const TextLayoutOptions& options = {});
  void drawLinearGradient(const std::vector<GradientStop>& stops, Point start, Point end);
  void drawRadialGradient(const std::vector<GradientStop>& stops, Point startCenter, double startRadius,
                          Point endCenter, double endRadius);

  // The pixels drawn so far.
  Expected<platform::Image> makeImage() const;

  // For the renderers of this library.
  cairo_t* cairo() const { return cr_; }

 private:
  GraphicsContext(cairo_t* cr, Size size, double scale, bool opaque);
  struct State;
  const State& state() const;
  State& state();
  // Paints through the shadow, alpha and blend mode of the state.
  void paint(const std::function<void(cairo_t*)>& draw);

  cairo_t* cr_;
  Size size_;
  double scale_;
  bool opaque_;
  std::vector<State> states_;
};

// Bitmap image contexts made current: begin pushes a new bitmap context, the image is read from the
// current one, end pops and frees it. end without a matching begin does nothing.
[[nodiscard]] Expected<void> beginImageContext(Size size, bool opaque, double scale);
Expected<platform::Image> imageFromCurrentImageContext();
void endImageContext();

}  // namespace platform::ui
