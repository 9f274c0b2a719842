/*
 * Gives the gradient layer's colours, stop locations, and start and end points their setters and
 * key-value access. Each setter goes through changeValue, so an equal value is ignored and the
 * change hook hears of each real change under the same key the table uses. valueForKey and
 * setValueForKey try this class's table first and hand any other key to Layer.
 */
#include "platform/ui/layer/gradient_layer.h"

#include "platform/ui/layer/internal/key_access.h"

namespace platform::ui {
namespace {

template <class T, auto Getter, auto Setter>
detail::KeyAccess<GradientLayer> gradientKeyAccess() {
  return detail::keyAccess<GradientLayer, T, Getter, Setter>();
}

const detail::KeyTable<GradientLayer>& gradientKeyTable() {
  // Built once on first use and shared by every gradient layer.
  static const detail::KeyTable<GradientLayer> table = {
      {"colors", gradientKeyAccess<std::vector<Color>, &GradientLayer::colors, &GradientLayer::setColors>()},
      {"locations", gradientKeyAccess<std::vector<double>, &GradientLayer::locations, &GradientLayer::setLocations>()},
      {"startPoint", gradientKeyAccess<Point, &GradientLayer::startPoint, &GradientLayer::setStartPoint>()},
      {"endPoint", gradientKeyAccess<Point, &GradientLayer::endPoint, &GradientLayer::setEndPoint>()},
  };
  return table;
}

}  // namespace

void GradientLayer::setColors(std::vector<Color> colors) { changeValue("colors", colors_, std::move(colors)); }
void GradientLayer::setLocations(std::vector<double> l) { changeValue("locations", locations_, std::move(l)); }
void GradientLayer::setStartPoint(Point p) { changeValue("startPoint", startPoint_, p); }
void GradientLayer::setEndPoint(Point p) { changeValue("endPoint", endPoint_, p); }

// Three colours with no locations give 0, 0.5 and 1. A single colour gets 0 rather than a division
// by zero. Locations whose count differs from the colours' count are ignored whole.
std::vector<double> GradientLayer::effectiveLocations() const {
  if (locations_.size() == colors_.size()) return locations_;
  std::vector<double> even(colors_.size());
  for (std::size_t i = 0; i < even.size(); ++i)
    even[i] = even.size() == 1 ? 0 : static_cast<double>(i) / static_cast<double>(even.size() - 1);
  return even;
}

std::optional<LayerValue> GradientLayer::valueForKey(std::string_view key) const {
  if (auto* entry = detail::findKey(gradientKeyTable(), key)) return entry->get(*this);
  return Layer::valueForKey(key);
}

bool GradientLayer::setValueForKey(std::string_view key, const LayerValue& value) {
  // A known key with a value of the wrong type returns false here, without asking Layer.
  if (auto* entry = detail::findKey(gradientKeyTable(), key)) return entry->set(*this, value);
  return Layer::setValueForKey(key, value);
}

}  // namespace platform::ui
