// Layer properties by key, for animations and key-value access.
#include "platform/ui/layer/internal/key_access.h"
#include "platform/ui/layer/layer.h"

namespace platform::ui {
namespace {

template <class T, auto Getter, auto Setter>
detail::KeyAccess<Layer> access() {
  return detail::keyAccess<Layer, T, Getter, Setter>();
}

const detail::KeyTable<Layer>& keyTable() {
  static const detail::KeyTable<Layer> table = {
      {"bounds", access<Rect, &Layer::bounds, &Layer::setBounds>()},
      {"position", access<Point, &Layer::position, &Layer::setPosition>()},
      {"anchorPoint", access<Point, &Layer::anchorPoint, &Layer::setAnchorPoint>()},
      {"zPosition", access<double, &Layer::zPosition, &Layer::setZPosition>()},
      {"transform", access<Transform3D, &Layer::transform, &Layer::setTransform>()},
      {"sublayerTransform", access<Transform3D, &Layer::sublayerTransform, &Layer::setSublayerTransform>()},
      {"opacity", access<double, &Layer::opacity, &Layer::setOpacity>()},
      {"hidden", access<bool, &Layer::isHidden, &Layer::setHidden>()},
      {"backgroundColor", access<std::optional<Color>, &Layer::backgroundColor, &Layer::setBackgroundColor>()},
      {"cornerRadius", access<double, &Layer::cornerRadius, &Layer::setCornerRadius>()},
      {"borderWidth", access<double, &Layer::borderWidth, &Layer::setBorderWidth>()},
      {"borderColor", access<std::optional<Color>, &Layer::borderColor, &Layer::setBorderColor>()},
      {"masksToBounds", access<bool, &Layer::masksToBounds, &Layer::setMasksToBounds>()},
      {"shadowColor", access<std::optional<Color>, &Layer::shadowColor, &Layer::setShadowColor>()},
      {"shadowOpacity", access<double, &Layer::shadowOpacity, &Layer::setShadowOpacity>()},
      {"shadowOffset", access<Size, &Layer::shadowOffset, &Layer::setShadowOffset>()},
      {"shadowRadius", access<double, &Layer::shadowRadius, &Layer::setShadowRadius>()},
      {"shadowPath", access<std::optional<Path>, &Layer::shadowPath, &Layer::setShadowPath>()},
      {"contentsRect", access<Rect, &Layer::contentsRect, &Layer::setContentsRect>()},
      {"contentsScale", access<double, &Layer::contentsScale, &Layer::setContentsScale>()},
      {"shouldRasterize", access<bool, &Layer::shouldRasterize, &Layer::setShouldRasterize>()},
      {"rasterizationScale", access<double, &Layer::rasterizationScale, &Layer::setRasterizationScale>()},
      {"allowsGroupOpacity", access<bool, &Layer::allowsGroupOpacity, &Layer::setAllowsGroupOpacity>()},
  };
  return table;
}

}  // namespace

std::optional<LayerValue> Layer::valueForKey(std::string_view key) const {
  if (auto* entry = detail::findKey(keyTable(), key)) return entry->get(*this);
  return std::nullopt;
}

bool Layer::setValueForKey(std::string_view key, const LayerValue& value) {
  if (auto* entry = detail::findKey(keyTable(), key)) return entry->set(*this, value);
  return false;
}

}  // namespace platform::ui
