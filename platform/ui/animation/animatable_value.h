// The values layer animations move between: scalars, points, sizes, rectangles, colours, 3-D
// transforms and paths, with interpolation, addition (for additive and "by" animations) and the
// parts of a value that a dotted key path names ("transform.rotation.z", "position.x").
//
// Plain values, any thread.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "platform/ui/geometry/geometry.h"

namespace platform::ui {

using AnimatableValue = std::variant<double, Point, Size, Rect, Color, Transform3D, Path>;

// The value a fraction `t` of the way from `from` to `to` (t may leave [0, 1], as springs do). Values
// of different kinds do not interpolate: `from` shows until the end, then `to`. A transform moves by
// its parts (translation, scale, rotation, skew) when both ends are 2-D transforms that have them,
// else matrix entry by matrix entry. Paths move point by point when both have the same elements,
// else jump like values of different kinds.
AnimatableValue interpolate(const AnimatableValue& from, const AnimatableValue& to, double t);

// a + b: components added; transforms concatenated (a, then b). Kinds that do not add give `a`.
AnimatableValue add(const AnimatableValue& a, const AnimatableValue& b);
// a − b, so that add(subtract(a, b), b) == a where a kind allows it.
AnimatableValue subtract(const AnimatableValue& a, const AnimatableValue& b);
// A distance between two values for paced key-frame timing: the Euclidean length of the change of
// the components of a scalar, point, size, rectangle, colour or transform (its sixteen entries, so
// that a transform's change counts mostly by how far it moves things); 1 for any other pair.
double distance(const AnimatableValue& a, const AnimatableValue& b);

// One term of a weighted sum of values.
struct WeightedValue {
  const AnimatableValue* value;
  double weight;
};
// Σ weight × value over values of one kind, the weights adding up to 1: a point on a curve through
// the values. Transforms combine by their parts, as interpolate() moves them, when all are 2-D
// transforms that have them, else entry by entry; paths point by point when all have the same
// elements. Nothing for values of different kinds or paths of different shapes.
std::optional<AnimatableValue> weightedSum(std::span<const WeightedValue> terms);

// The part of `whole` named by `subPath` (empty: the whole value); nothing for a name the kind does
// not have. Transforms know "rotation" and "rotation.z" (radians), "scale", "scale.x", "scale.y",
// "scale.z", "translation" (a size), "translation.x", "translation.y", "translation.z"; points "x",
// "y"; sizes "width", "height"; rectangles "origin", "size" and their parts.
std::optional<AnimatableValue> valueAtSubPath(const AnimatableValue& whole, std::string_view subPath);
// `whole` with that part replaced by `part`; nothing when the name or the part's kind does not fit.
std::optional<AnimatableValue> settingValueAtSubPath(const AnimatableValue& whole, std::string_view subPath,
                                                     const AnimatableValue& part);

}  // namespace platform::ui
