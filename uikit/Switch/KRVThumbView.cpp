// The thumb's shadow, shape and touch area.
#include "uikit/Switch/KRVThumbView.h"

#include <algorithm>

#include "components/ShadowLayer/PVXShadowElevations.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/window/screen.h"

using platform::ui::Point;

// The view's layer is the PVXShadowLayer that shadowLayer() reads back. The layer is rasterized at
// the main screen's scale, so the bitmap matches the screen's pixel density.
KRVThumbView::KRVThumbView(platform::ui::Rect frame) : View(frame, std::make_shared<PVXShadowLayer>()) {
  layer()->setShouldRasterize(true);
  layer()->setRasterizationScale(platform::ui::Screen::main().scale());
}

void KRVThumbView::setHasShadow(bool hasShadow) {
  hasShadow_ = hasShadow;
  shadowLayer().setElevation(hasShadow ? PVXShadowElevationCardResting : PVXShadowElevationNone);
}

void KRVThumbView::setBorderWidth(double width) {
  borderWidth_ = width;
  layer()->setBorderWidth(width);
}

void KRVThumbView::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  layer()->setCornerRadius(radius);
  // Layout runs again so that layoutSubviews rebuilds the shadow path with the new radius.
  setNeedsLayout();
}

void KRVThumbView::layoutSubviews() {
  // The shadow is cast along the rounded bounds, so its shape follows the corner radius.
  shadowLayer().setShadowPath(platform::ui::Path::roundedRect(bounds(), cornerRadius_));
}

bool KRVThumbView::pointInside(Point point) const {
  // The shift applies only while the layer has animations. With the model at x 100 and the shown
  // layer at x 80, the touch's x grows by 20, so it is tested against where the thumb is drawn.
  if (auto* animations = platform::ui::LayerAnimations::existing(*layer()); animations && animations->hasAnimations()) {
    // From the model layer into the one on screen: the point moves by what the animation lags.
    const Point model = layer()->position();
    if (auto shown = platform::ui::layerValueAs<Point>(layer()->presentationValue("position"))) {
      point.x += model.x - shown->x;
      point.y += model.y - shown->y;
    }
  }
  // With radius 14, the bounds grow by 10 on each side, so a 28-point thumb answers over 48
  // points. A radius of 24 or more adds nothing.
  const double grow = std::max(0.0, 24 - cornerRadius_);
  return bounds().insetBy(-grow, -grow).contains(point);
}
