/*
 * ShapeLayer adds path, fill and stroke properties to a layer. Each animatable setter clamps its
 * value where a range applies, then passes it with its key name to changeValue; the tests show
 * that this reports only real changes to the change hook. Keyed reads and writes look in this
 * file's own table first and hand any other key to Layer's table. Line cap, line join and fill
 * rule have no key here, so keyed access cannot reach them.
 */
#include "platform/ui/layer/shape_layer.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/layer/internal/key_access.h"
#include "platform/ui/layer/internal/unit_interval.h"

namespace platform::ui {
namespace {

// Same pattern as for Layer, with ShapeLayer as the owner, so the getters and setters must be
// ShapeLayer members.
template <class T, auto Getter, auto Setter>
detail::KeyAccess<ShapeLayer> shapeKeyAccess() {
  return detail::keyAccess<ShapeLayer, T, Getter, Setter>();
}

// The keys here are the same strings that the setters below pass to changeValue, so a keyed read
// and a change report name a property alike.
const detail::KeyTable<ShapeLayer>& shapeKeyTable() {
  static const detail::KeyTable<ShapeLayer> table = {
      {"path", shapeKeyAccess<std::optional<Path>, &ShapeLayer::path, &ShapeLayer::setPath>()},
      {"fillColor", shapeKeyAccess<std::optional<Color>, &ShapeLayer::fillColor, &ShapeLayer::setFillColor>()},
      {"strokeColor", shapeKeyAccess<std::optional<Color>, &ShapeLayer::strokeColor, &ShapeLayer::setStrokeColor>()},
      {"lineWidth", shapeKeyAccess<double, &ShapeLayer::lineWidth, &ShapeLayer::setLineWidth>()},
      {"miterLimit", shapeKeyAccess<double, &ShapeLayer::miterLimit, &ShapeLayer::setMiterLimit>()},
      {"strokeStart", shapeKeyAccess<double, &ShapeLayer::strokeStart, &ShapeLayer::setStrokeStart>()},
      {"strokeEnd", shapeKeyAccess<double, &ShapeLayer::strokeEnd, &ShapeLayer::setStrokeEnd>()},
  };
  return table;
}

}  // namespace

// The path is moved into changeValue rather than copied again.
void ShapeLayer::setPath(std::optional<Path> path) { changeValue("path", path_, std::move(path)); }
void ShapeLayer::setFillColor(std::optional<Color> c) { changeValue("fillColor", fillColor_, c); }
void ShapeLayer::setStrokeColor(std::optional<Color> c) { changeValue("strokeColor", strokeColor_, c); }
// A negative width becomes 0: setLineWidth(-2) reads back 0.
void ShapeLayer::setLineWidth(double width) { changeValue("lineWidth", lineWidth_, std::max(width, 0.0)); }
void ShapeLayer::setMiterLimit(double limit) { changeValue("miterLimit", miterLimit_, std::max(limit, 0.0)); }
// unitInterval clamps to 0…1, so -1 becomes 0 and 1.5 becomes 1. Start is not checked against end,
// so a start past the end is kept as it is.
void ShapeLayer::setStrokeStart(double start) { changeValue("strokeStart", strokeStart_, detail::unitInterval(start)); }
void ShapeLayer::setStrokeEnd(double end) { changeValue("strokeEnd", strokeEnd_, detail::unitInterval(end)); }

std::optional<LayerValue> ShapeLayer::valueForKey(std::string_view key) const {
  if (auto* entry = detail::findKey(shapeKeyTable(), key)) return entry->get(*this);
  return Layer::valueForKey(key);
}

// A shape key with the wrong value type returns false here and does not fall through to Layer.
bool ShapeLayer::setValueForKey(std::string_view key, const LayerValue& value) {
  if (auto* entry = detail::findKey(shapeKeyTable(), key)) return entry->set(*this, value);
  return Layer::setValueForKey(key, value);
}

}  // namespace platform::ui
