// The value of one layer property, by key, for animations, observers and key-value access.
//
// A plain value, any thread.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "platform/ui/geometry/geometry.h"

namespace platform::ui {

// A property's value. Colours and paths that may be unset carry std::optional; "no colour" is not
// the same as a clear colour for a caller that reads it back, though both draw nothing.
using LayerValue = std::variant<bool, double, Point, Size, Rect, Transform3D, std::optional<Color>,
                                std::optional<Path>, std::vector<Color>, std::vector<double>>;

// The value as T, or nothing when it holds another type.
template <class T>
std::optional<T> layerValueAs(const std::optional<LayerValue>& value) {
  if (!value) return std::nullopt;
  if (const T* v = std::get_if<T>(&*value)) return *v;
  return std::nullopt;
}

}  // namespace platform::ui
