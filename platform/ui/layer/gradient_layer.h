// A layer that fills its bounds with an axial gradient between colour stops.
//
// Main thread only, as every layer.
#pragma once

#include "platform/ui/layer/layer.h"

namespace platform::ui {

class GradientLayer : public Layer {
 public:
  const std::vector<Color>& colors() const { return colors_; }
  void setColors(std::vector<Color> colors);
  // The stops' places, 0…1, one per colour; empty spreads the colours evenly.
  const std::vector<double>& locations() const { return locations_; }
  void setLocations(std::vector<double> locations);
  // Unit points of the bounds; the default runs from top centre to bottom centre.
  Point startPoint() const { return startPoint_; }
  void setStartPoint(Point p);
  Point endPoint() const { return endPoint_; }
  void setEndPoint(Point p);

  // The place of each colour stop: the locations when there is one per colour, else even spacing.
  std::vector<double> effectiveLocations() const;

  std::optional<LayerValue> valueForKey(std::string_view key) const override;
  bool setValueForKey(std::string_view key, const LayerValue& value) override;

 private:
  std::vector<Color> colors_;
  std::vector<double> locations_;
  Point startPoint_{0.5, 0};
  Point endPoint_{0.5, 1};
};

}  // namespace platform::ui
