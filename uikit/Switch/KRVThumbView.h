// The thumb of a thumb track: a circular view with an optional elevation shadow, answering touches
// over at least 48 points and where it is seen while it moves.
//
// Main thread only. The view owns its shadow layer.
#pragma once

#include "components/ShadowLayer/PVXShadowLayer.h"
#include "platform/ui/view/view.h"

class KRVThumbView : public platform::ui::View {
 public:
  explicit KRVThumbView(platform::ui::Rect frame = {});

  bool hasShadow() const { return hasShadow_; }
  // Resting-card elevation (2) when set, none otherwise.
  void setHasShadow(bool hasShadow);
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  PVXShadowLayer& shadowLayer() const { return layerAs<PVXShadowLayer>(); }

  void layoutSubviews() override;
  // The bounds grown by max(0, 24 - corner radius); while the thumb moves, where it shows.
  bool pointInside(platform::ui::Point point) const override;

 private:
  bool hasShadow_ = false;
  double borderWidth_ = 0;
  double cornerRadius_ = 0;
};
