// A layer that casts the kit's two shadows of an elevation: an ambient (top) shadow and a key
// (bottom) shadow, each cast by a sublayer of its own from the layer's shape (its shadow path,
// else its bounds rounded by its corner radius). The layer casts no shadow itself. A change of
// elevation animates both shadows from what shows on screen to the new metrics, for the duration
// of the enclosing transaction.
//
// With the shadow mask enabled (the default) each shadow sublayer is masked so that the shadow
// does not show through a translucent shape: only the area around the shape shows it.
//
// Main thread only. The layer owns its two sublayers. The shadow setters below hide the plain
// layer's: call them on a PVXShadowLayer so that the sublayers follow. A change of the bounds'
// size (however it is made) drops the sublayers' shadow paths at the next layout, which rebuilds
// them from the new shape. Layout moves the sublayers without implicit animation.
#pragma once

#include <memory>
#include <optional>

#include "components/ShadowLayer/PVXShadowElevations.h"
#include "components/ShadowLayer/PVXShadowMetrics.h"
#include "platform/ui/layer/shape_layer.h"

class PVXShadowLayer : public platform::ui::Layer {
 public:
  using Path = platform::ui::Path;
  using Rect = platform::ui::Rect;
  using Size = platform::ui::Size;

  // Elevation 0, mask enabled, the two shadow sublayers (bottom, then top above it) with a clear
  // background and a black shadow colour.
  PVXShadowLayer();

  double elevation() const { return elevation_; }
  // Stores the elevation and applies its metrics (animated).
  void setElevation(double elevation);
  // Animates both shadows to `metrics` from what shows now, and makes them the model values.
  void setMetrics(const PVXShadowMetrics& metrics);

  // On the layer and on both sublayers; with the mask enabled the masks follow the new path.
  void setShadowPath(std::optional<Path> path);
  void setShadowColor(std::optional<platform::ui::Color> color);
  void setShouldRasterize(bool rasterize);
  // Sets the bounds; a new size drops the sublayers' shadow paths and asks for layout.
  void setBounds(Rect bounds);

  void layoutSublayers() override;
  // Lays the two shadow sublayers out for the present shape, then draws the layer as the platform
  // draws layers: each shadow once, outside the shape (masks included); the sublayers' backgrounds
  // stay clear.
  void renderInContext(platform::ui::GraphicsContext& context) override;
  // Places the sublayers on the bounds, rebuilds the masks, and gives each sublayer without a
  // shadow path the layer's own or defaultShadowPath().
  void commonLayoutSublayers();

  // The bounds rounded by the corner radius when it is above 0, else the bounds.
  Path defaultShadowPath() const;
  // How far the shadows of `elevation` reach beyond the shape.
  static Size shadowSpreadForElevation(double elevation);
  // The even-odd mask that hides `sublayer`'s shadow inside its shape.
  static std::shared_ptr<platform::ui::ShapeLayer> shadowLayerMaskForLayer(const platform::ui::Layer& sublayer);

  // Stores the flag; false removes both masks, true builds them.
  void setApplyShadowMask(bool apply);
  bool shadowMaskEnabled() const { return shadowMaskEnabled_; }
  // Only stores the flag.
  void setShadowMaskEnabled(bool enabled) { shadowMaskEnabled_ = enabled; }

  const std::shared_ptr<platform::ui::ShapeLayer>& topShadow() const { return topShadow_; }
  void setTopShadow(std::shared_ptr<platform::ui::ShapeLayer> layer) { topShadow_ = std::move(layer); }
  const std::shared_ptr<platform::ui::ShapeLayer>& bottomShadow() const { return bottomShadow_; }
  void setBottomShadow(std::shared_ptr<platform::ui::ShapeLayer> layer) { bottomShadow_ = std::move(layer); }

 private:
  void rebuildMasks(bool topFirst);
  // Whether both masks were built for their sublayer's present shape.
  bool masksFitSublayers() const;
  void dropSublayerPathsIfResized();

  bool shadowMaskEnabled_ = true;
  double elevation_ = 0;
  std::shared_ptr<platform::ui::ShapeLayer> topShadow_;
  std::shared_ptr<platform::ui::ShapeLayer> bottomShadow_;
  // The bounds' size the sublayers' paths were made for.
  Size laidOutSize_;
  // The shape a sublayer had when its mask was built.
  struct MaskedShape {
    Rect bounds;
    std::optional<Path> path;
    double cornerRadius = 0;
    bool operator==(const MaskedShape&) const = default;
  };
  static MaskedShape shapeOf(const platform::ui::Layer& sublayer);
  std::optional<MaskedShape> topMasked_;
  std::optional<MaskedShape> bottomMasked_;
};
