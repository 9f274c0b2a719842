// What a picture reads of a layer: the value on screen now (the presentation value while an
// animation runs), else the model value.
//
// Main thread only.
#pragma once

#include <string_view>

#include "platform/ui/layer/layer.h"

namespace platform::ui::detail {

// `model` is the layer's model value of `key`, answered at once for a layer that is not animated.
template <class T>
T shownValue(const Layer& layer, std::string_view key, T model) {
  if (!layer.presentationSource()) return model;
  if (auto value = layerValueAs<T>(layer.presentationValue(key))) return *value;
  return model;
}

}  // namespace platform::ui::detail
