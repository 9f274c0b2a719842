// Layer properties by key, for animations and key-value layerKeyAccess.
#include "platform/ui/layer/internal/key_access.h"
#include "platform/ui/layer/layer.h"

namespace platform::ui {
namespace {

// Fixes Layer as the owner type, so each table entry below names only the value type, the getter
// and the setter.
template <class T, auto Getter, auto Setter>
detail::KeyAccess<Layer> layerKeyAccess() {
  return detail::keyAccess<Layer, T, Getter, Setter>();
}

// Maps each key to a getter and setter pair. The value type given for a key is the LayerValue
// alternative that key reads and writes. The tests show, for strokeStart, that a value holding
// another alternative is refused.
const detail::KeyTable<Layer>& layerKeyTable() {
  // As a function-local static, the table is built once, on first use, and is shared by every
  // layer.
  static const detail::KeyTable<Layer> table = {
      {"bounds", layerKeyAccess<Rect, &Layer::bounds, &Layer::setBounds>()},
      {"position", layerKeyAccess<Point, &Layer::position, &Layer::setPosition>()},
      {"anchorPoint", layerKeyAccess<Point, &Layer::anchorPoint, &Layer::setAnchorPoint>()},
      {"zPosition", layerKeyAccess<double, &Layer::zPosition, &Layer::setZPosition>()},
      {"transform", layerKeyAccess<Transform3D, &Layer::transform, &Layer::setTransform>()},
      {"sublayerTransform", layerKeyAccess<Transform3D, &Layer::sublayerTransform, &Layer::setSublayerTransform>()},
      {"opacity", layerKeyAccess<double, &Layer::opacity, &Layer::setOpacity>()},
      {"hidden", layerKeyAccess<bool, &Layer::isHidden, &Layer::setHidden>()},
      {"backgroundColor", layerKeyAccess<std::optional<Color>, &Layer::backgroundColor, &Layer::setBackgroundColor>()},
      {"cornerRadius", layerKeyAccess<double, &Layer::cornerRadius, &Layer::setCornerRadius>()},
      {"borderWidth", layerKeyAccess<double, &Layer::borderWidth, &Layer::setBorderWidth>()},
      {"borderColor", layerKeyAccess<std::optional<Color>, &Layer::borderColor, &Layer::setBorderColor>()},
      {"masksToBounds", layerKeyAccess<bool, &Layer::masksToBounds, &Layer::setMasksToBounds>()},
      {"shadowColor", layerKeyAccess<std::optional<Color>, &Layer::shadowColor, &Layer::setShadowColor>()},
      {"shadowOpacity", layerKeyAccess<double, &Layer::shadowOpacity, &Layer::setShadowOpacity>()},
      {"shadowOffset", layerKeyAccess<Size, &Layer::shadowOffset, &Layer::setShadowOffset>()},
      {"shadowRadius", layerKeyAccess<double, &Layer::shadowRadius, &Layer::setShadowRadius>()},
      {"shadowPath", layerKeyAccess<std::optional<Path>, &Layer::shadowPath, &Layer::setShadowPath>()},
      {"contentsRect", layerKeyAccess<Rect, &Layer::contentsRect, &Layer::setContentsRect>()},
      {"contentsScale", layerKeyAccess<double, &Layer::contentsScale, &Layer::setContentsScale>()},
      {"shouldRasterize", layerKeyAccess<bool, &Layer::shouldRasterize, &Layer::setShouldRasterize>()},
      {"rasterizationScale", layerKeyAccess<double, &Layer::rasterizationScale, &Layer::setRasterizationScale>()},
      {"allowsGroupOpacity", layerKeyAccess<bool, &Layer::allowsGroupOpacity, &Layer::setAllowsGroupOpacity>()},
  };
  return table;
}

}  // namespace

// An unknown key gives nothing rather than a default. ShapeLayer hands its unmatched keys on to
// this function, so this empty result ends the chain and is what presentationValue("noSuchKey")
// reports in the tests.
std::optional<LayerValue> Layer::valueForKey(std::string_view key) const {
  if (auto* entry = detail::findKey(layerKeyTable(), key)) return entry->get(*this);
  return std::nullopt;
}

// Returns whatever the entry's set reports. An unknown key returns false and leaves the layer as
// it was. Writes go through the layer's own setters, so those setters' clamping and change
// reporting apply as for direct calls.
bool Layer::setValueForKey(std::string_view key, const LayerValue& value) {
  if (auto* entry = detail::findKey(layerKeyTable(), key)) return entry->set(*this, value);
  return false;
}

}  // namespace platform::ui
