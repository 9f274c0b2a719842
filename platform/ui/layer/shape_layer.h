// A layer that draws a path: filled, stroked, and stroked in part (stroke start to stroke end).
//
// Main thread only, as every layer.
#pragma once

#include "platform/ui/layer/layer.h"

namespace platform::ui {

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };
enum class FillRule { NonZero, EvenOdd };

class ShapeLayer : public Layer {
 public:
  const std::optional<Path>& path() const { return path_; }
  void setPath(std::optional<Path> path);
  // Default opaque black; nothing fills nothing.
  const std::optional<Color>& fillColor() const { return fillColor_; }
  void setFillColor(std::optional<Color> color);
  // Default none.
  const std::optional<Color>& strokeColor() const { return strokeColor_; }
  void setStrokeColor(std::optional<Color> color);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width);  // not below 0
  LineCap lineCap() const { return lineCap_; }
  void setLineCap(LineCap cap) { lineCap_ = cap; }
  LineJoin lineJoin() const { return lineJoin_; }
  void setLineJoin(LineJoin join) { lineJoin_ = join; }
  double miterLimit() const { return miterLimit_; }
  void setMiterLimit(double limit);
  FillRule fillRule() const { return fillRule_; }
  void setFillRule(FillRule rule) { fillRule_ = rule; }
  // The stroked part of the path, as fractions of its length; each clamped to 0…1. A start past
  // the end strokes nothing.
  double strokeStart() const { return strokeStart_; }
  void setStrokeStart(double start);
  double strokeEnd() const { return strokeEnd_; }
  void setStrokeEnd(double end);

  std::optional<LayerValue> valueForKey(std::string_view key) const override;
  bool setValueForKey(std::string_view key, const LayerValue& value) override;

 private:
  std::optional<Path> path_;
  std::optional<Color> fillColor_ = Color::black();
  std::optional<Color> strokeColor_;
  double lineWidth_ = 1;
  LineCap lineCap_ = LineCap::Butt;
  LineJoin lineJoin_ = LineJoin::Miter;
  double miterLimit_ = 10;
  FillRule fillRule_ = FillRule::NonZero;
  double strokeStart_ = 0;
  double strokeEnd_ = 1;
};

}  // namespace platform::ui
