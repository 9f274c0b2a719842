// Arithmetic on animatable values, kind by kind.
#include "platform/ui/animation/animatable_value.h"

#include <cmath>
#include <functional>
#include <vector>

#include "platform/ui/animation/internal/transform_parts.h"

namespace platform::ui {
namespace {

// Linear blend: t 0 gives a, t 1 gives b, and t 0.5 gives the midpoint.
double mix(double a, double b, double t) { return a + (b - a) * t; }
Point mix(Point a, Point b, double t) { return {mix(a.x, b.x, t), mix(a.y, b.y, t)}; }
Size mix(Size a, Size b, double t) { return {mix(a.width, b.width, t), mix(a.height, b.height, t)}; }
Rect mix(const Rect& a, const Rect& b, double t) { return {mix(a.origin, b.origin, t), mix(a.size, b.size, t)}; }
Color mix(const Color& a, const Color& b, double t) {
  return {mix(a.red, b.red, t), mix(a.green, b.green, t), mix(a.blue, b.blue, t), mix(a.alpha, b.alpha, t)};
}

// Transform3D's 16 entries as an array, for entry-wise arithmetic.
template <class F>
Transform3D entrywise(const Transform3D& a, const Transform3D& b, F f) {
  // Reads m11 onward as 16 consecutive doubles.
  Transform3D result;
  const double* x = &a.m11;
  const double* y = &b.m11;
  double* out = &result.m11;
  for (int i = 0; i < 16; ++i) out[i] = f(x[i], y[i]);
  return result;
}

Transform3D mix(const Transform3D& a, const Transform3D& b, double t) {
  auto from = TransformParts::of(a);
  auto to = TransformParts::of(b);
  // Either transform failing to decompose falls back to mixing the 16 entries one by one.
  if (!from || !to) return entrywise(a, b, [t](double x, double y) { return mix(x, y, t); });
  // Mixing the decomposed scale, skew, angle and translation makes a rotation turn. Mixing entries
  // instead would, halfway from identity to a 180° rotation, give (1 + −1) / 2 = 0 on the
  // diagonal, a collapsed matrix.
  TransformParts parts;
  parts.scaleX = mix(from->scaleX, to->scaleX, t);
  parts.scaleY = mix(from->scaleY, to->scaleY, t);
  parts.scaleZ = mix(from->scaleZ, to->scaleZ, t);
  parts.skew = mix(from->skew, to->skew, t);
  parts.angle = mix(from->angle, to->angle, t);
  parts.translateX = mix(from->translateX, to->translateX, t);
  parts.translateY = mix(from->translateY, to->translateY, t);
  parts.translateZ = mix(from->translateZ, to->translateZ, t);
  return parts.transform();
}

// Adds to `path` an element of `kind` through the points it uses of `p`.
void appendElement(Path& path, Path::ElementKind kind, const Point (&p)[3]) {
  // MoveTo and LineTo use p[0], QuadCurveTo uses p[0..1], CurveTo uses p[0..2], and Close uses
  // none.
  switch (kind) {
    case Path::ElementKind::MoveTo: path.moveTo(p[0]); break;
    case Path::ElementKind::LineTo: path.lineTo(p[0]); break;
    case Path::ElementKind::QuadCurveTo: path.quadCurveTo(p[0], p[1]); break;
    case Path::ElementKind::CurveTo: path.curveTo(p[0], p[1], p[2]); break;
    case Path::ElementKind::Close: path.close(); break;
  }
}

std::optional<Path> mix(const Path& a, const Path& b, double t) {
  auto& from = a.elements();
  auto& to = b.elements();
  // Paths blend only when they have the same number of elements, of the same kinds, one by one;
  // otherwise there is no blend.
  if (from.size() != to.size()) return std::nullopt;
  Path result;
  for (std::size_t i = 0; i < from.size(); ++i) {
    if (from[i].kind != to[i].kind) return std::nullopt;
    Point p[3];
    // All three point slots are mixed, even those the element kind does not use; appendElement
    // ignores the extras.
    for (int k = 0; k < 3; ++k) p[k] = mix(from[i].points[k], to[i].points[k], t);
    appendElement(result, from[i].kind, p);
  }
  return result;
}

template <class F>
Color colorwise(const Color& a, const Color& b, F f) {
  return {f(a.red, b.red), f(a.green, b.green), f(a.blue, b.blue), f(a.alpha, b.alpha)};
}

}  // namespace

AnimatableValue interpolate(const AnimatableValue& from, const AnimatableValue& to, double t) {
  // Values of different kinds do not blend: the result stays `from` until t reaches 1, then jumps
  // to `to`.
  if (from.index() != to.index()) return t < 1 ? from : to;
  return std::visit(
      [&](const auto& a) -> AnimatableValue {
        using T = std::decay_t<decltype(a)>;
        const auto& b = std::get<T>(to);
        if constexpr (std::is_same_v<T, Path>) {
          auto path = mix(a, b, t);
          if (path) return *path;
          // Paths whose shapes do not match jump the same way.
          return t < 1 ? a : b;
        } else {
          return mix(a, b, t);
        }
      },
      from);
}

namespace {

// Applies `op` component by component, and `transformOp` to transforms; kinds without components
// (paths) and mismatched kinds give `a`.
template <class Op, class TransformOp>
AnimatableValue combine(const AnimatableValue& a, const AnimatableValue& b, Op op, TransformOp transformOp) {
  // A mismatched `b` leaves `a` unchanged.
  if (a.index() != b.index()) return a;
  return std::visit(
      [&](const auto& x) -> AnimatableValue {
        using T = std::decay_t<decltype(x)>;
        const auto& y = std::get<T>(b);
        if constexpr (std::is_same_v<T, double>) return op(x, y);
        else if constexpr (std::is_same_v<T, Point>) return Point{op(x.x, y.x), op(x.y, y.y)};
        else if constexpr (std::is_same_v<T, Size>) return Size{op(x.width, y.width), op(x.height, y.height)};
        else if constexpr (std::is_same_v<T, Rect>)
          return Rect{op(x.origin.x, y.origin.x), op(x.origin.y, y.origin.y), op(x.size.width, y.size.width),
                      op(x.size.height, y.size.height)};
        else if constexpr (std::is_same_v<T, Color>) return colorwise(x, y, op);
        else if constexpr (std::is_same_v<T, Transform3D>) return transformOp(x, y);
        else return x;
      },
      a);
}

}  // namespace

AnimatableValue add(const AnimatableValue& a, const AnimatableValue& b) {
  // Adding transforms concatenates them instead of summing their entries.
  return combine(a, b, std::plus<>(), [](const Transform3D& x, const Transform3D& y) { return x.concatenating(y); });
}

AnimatableValue subtract(const AnimatableValue& a, const AnimatableValue& b) {
  // Subtracting concatenates the inverse of y; when y cannot be inverted, x is returned unchanged.
  return combine(a, b, std::minus<>(), [](const Transform3D& x, const Transform3D& y) {
    auto inverse = y.inverted();
    return inverse ? x.concatenating(*inverse) : x;
  });
}

double distance(const AnimatableValue& a, const AnimatableValue& b) {
  // Mismatched kinds and paths always count as distance 1.
  if (a.index() != b.index() || std::holds_alternative<Path>(a)) return 1;
  double squares = 0;  // summed component by component as the values are combined
  // The per-component callbacks add each squared difference to `squares`, and the combined value
  // is thrown away. For example, (0, 0) to (3, 4) gives √(9 + 16) = 5.
  combine(a, b, [&](double x, double y) { return squares += (x - y) * (x - y); },
          [&](const Transform3D& x, const Transform3D& y) {
            return entrywise(x, y, [&](double p, double q) { return squares += (p - q) * (p - q); });
          });
  return std::sqrt(squares);
}

namespace {

// Σ weight × component over the terms, one component at a time.
template <class Get>
double sum(std::span<const WeightedValue> terms, Get get) {
  double total = 0;
  for (const auto& term : terms) total += term.weight * get(*term.value);
  return total;
}

Transform3D weightedTransform(std::span<const WeightedValue> terms) {
  std::vector<TransformParts> parts;
  parts.reserve(terms.size());
  for (const auto& term : terms) {
    // Stops at the first transform that cannot be decomposed.
    auto each = TransformParts::of(std::get<Transform3D>(*term.value));
    if (!each) break;
    parts.push_back(*each);
  }
  // A single failure switches every term to a weighted sum of raw entries.
  if (parts.size() < terms.size()) {  // not all plane transforms: entry by entry
    Transform3D result;
    double* out = &result.m11;
    for (int i = 0; i < 16; ++i)
      out[i] = sum(terms, [i](const AnimatableValue& v) { return (&std::get<Transform3D>(v).m11)[i]; });
    return result;
  }
  TransformParts result;
  // Otherwise each decomposed part is summed by weight, and the result is rebuilt as a transform.
  for (double TransformParts::*member :
       {&TransformParts::scaleX, &TransformParts::scaleY, &TransformParts::scaleZ, &TransformParts::skew,
        &TransformParts::angle, &TransformParts::translateX, &TransformParts::translateY, &TransformParts::translateZ}) {
    double total = 0;
    for (std::size_t k = 0; k < terms.size(); ++k) total += terms[k].weight * (parts[k].*member);
    result.*member = total;
  }
  return result.transform();
}

std::optional<Path> weightedPath(std::span<const WeightedValue> terms) {
  // Every path must match the first one's element count and kinds; otherwise there is no sum.
  const auto& first = std::get<Path>(*terms.front().value).elements();
  for (const auto& term : terms) {
    const auto& elements = std::get<Path>(*term.value).elements();
    if (elements.size() != first.size()) return std::nullopt;
    for (std::size_t i = 0; i < elements.size(); ++i)
      if (elements[i].kind != first[i].kind) return std::nullopt;
  }
  Path result;
  for (std::size_t i = 0; i < first.size(); ++i) {
    Point p[3];
    for (int k = 0; k < 3; ++k) {
      auto point = [i, k](const AnimatableValue& v) -> const Point& { return std::get<Path>(v).elements()[i].points[k]; };
      p[k] = {sum(terms, [&](const AnimatableValue& v) { return point(v).x; }),
              sum(terms, [&](const AnimatableValue& v) { return point(v).y; })};
    }
    appendElement(result, first[i].kind, p);
  }
  return result;
}

}  // namespace

std::optional<AnimatableValue> weightedSum(std::span<const WeightedValue> terms) {
  // An empty list, or terms of different kinds, give nothing. For example, weights 0.25 and 0.75
  // on 0 and 8 give 0.25 × 0 + 0.75 × 8 = 6.
  if (terms.empty()) return std::nullopt;
  const AnimatableValue& first = *terms.front().value;
  for (const auto& term : terms)
    if (term.value->index() != first.index()) return std::nullopt;
  return std::visit(
      [&](const auto& kind) -> std::optional<AnimatableValue> {
        using T = std::decay_t<decltype(kind)>;
        auto of = [&](auto get) { return sum(terms, [&](const AnimatableValue& v) { return get(std::get<T>(v)); }); };
        if constexpr (std::is_same_v<T, double>) {
          return of([](double x) { return x; });
        } else if constexpr (std::is_same_v<T, Point>) {
          return Point{of([](const Point& p) { return p.x; }), of([](const Point& p) { return p.y; })};
        } else if constexpr (std::is_same_v<T, Size>) {
          return Size{of([](const Size& s) { return s.width; }), of([](const Size& s) { return s.height; })};
        } else if constexpr (std::is_same_v<T, Rect>) {
          return Rect{of([](const Rect& r) { return r.origin.x; }), of([](const Rect& r) { return r.origin.y; }),
                      of([](const Rect& r) { return r.size.width; }), of([](const Rect& r) { return r.size.height; })};
        } else if constexpr (std::is_same_v<T, Color>) {
          return Color{of([](const Color& c) { return c.red; }), of([](const Color& c) { return c.green; }),
                       of([](const Color& c) { return c.blue; }), of([](const Color& c) { return c.alpha; })};
        } else if constexpr (std::is_same_v<T, Transform3D>) {
          return weightedTransform(terms);
        } else {
          auto path = weightedPath(terms);
          if (!path) return std::nullopt;
          return *path;
        }
      },
      first);
}

namespace {

// The head of a dotted path and the rest ("origin.x" → "origin", "x").
std::pair<std::string_view, std::string_view> splitHead(std::string_view path) {
  // Splits at the first dot only, so "origin.x" gives "origin" and "x", and a name with no dot
  // gives itself and an empty rest.
  auto dot = path.find('.');
  if (dot == std::string_view::npos) return {path, {}};
  return {path.substr(0, dot), path.substr(dot + 1)};
}

double* transformPart(TransformParts& parts, std::string_view name) {
  // "rotation" and "rotation.z" both name the single angle; no name reaches rotation about x or y.
  if (name == "rotation" || name == "rotation.z") return &parts.angle;
  if (name == "scale.x") return &parts.scaleX;
  if (name == "scale.y") return &parts.scaleY;
  if (name == "scale.z") return &parts.scaleZ;
  if (name == "translation.x") return &parts.translateX;
  if (name == "translation.y") return &parts.translateY;
  if (name == "translation.z") return &parts.translateZ;
  return nullptr;
}

std::optional<AnimatableValue> transformAtSubPath(const Transform3D& whole, std::string_view subPath) {
  auto parts = TransformParts::of(whole);
  if (!parts) return std::nullopt;
  // Reading "scale" gives the mean of the three scales (1, 2 and 3 give 2); setting "scale" sets
  // all three to the one number.
  if (subPath == "scale") return (parts->scaleX + parts->scaleY + parts->scaleZ) / 3;
  // "translation" reads and writes x and y as a Size; z is reached only as "translation.z".
  if (subPath == "translation") return Size{parts->translateX, parts->translateY};
  if (auto* part = transformPart(*parts, subPath)) return *part;
  return std::nullopt;
}

std::optional<AnimatableValue> settingTransformAtSubPath(const Transform3D& whole, std::string_view subPath,
                                                         const AnimatableValue& value) {
  auto parts = TransformParts::of(whole);
  if (!parts) return std::nullopt;
  // A translation must be given as a Size, and every other part as a number; any other kind gives
  // nothing.
  if (subPath == "translation") {
    auto* size = std::get_if<Size>(&value);
    if (!size) return std::nullopt;
    parts->translateX = size->width;
    parts->translateY = size->height;
    return parts->transform();
  }
  auto* number = std::get_if<double>(&value);
  if (!number) return std::nullopt;
  if (subPath == "scale") {
    parts->scaleX = parts->scaleY = parts->scaleZ = *number;
  } else if (auto* part = transformPart(*parts, subPath)) {
    *part = *number;
  } else {
    return std::nullopt;
  }
  return parts->transform();
}

}  // namespace

std::optional<AnimatableValue> valueAtSubPath(const AnimatableValue& whole, std::string_view subPath) {
  // An empty sub-path gives the whole value.
  if (subPath.empty()) return whole;
  if (auto* t = std::get_if<Transform3D>(&whole)) return transformAtSubPath(*t, subPath);
  if (auto* p = std::get_if<Point>(&whole)) {
    if (subPath == "x") return p->x;
    if (subPath == "y") return p->y;
    return std::nullopt;
  }
  if (auto* s = std::get_if<Size>(&whole)) {
    if (subPath == "width") return s->width;
    if (subPath == "height") return s->height;
    return std::nullopt;
  }
  if (auto* r = std::get_if<Rect>(&whole)) {
    auto [head, rest] = splitHead(subPath);
    // Recurses with the rest, so "origin.x" reads the origin's x, while "origin" alone gives the
    // whole Point.
    if (head == "origin") return valueAtSubPath(r->origin, rest);
    if (head == "size") return valueAtSubPath(r->size, rest);
  }
  // Numbers, colors and paths have no sub-paths, and neither has a rect head other than origin or
  // size.
  return std::nullopt;
}

std::optional<AnimatableValue> settingValueAtSubPath(const AnimatableValue& whole, std::string_view subPath,
                                                     const AnimatableValue& part) {
  // With no sub-path, the new value replaces the old only if it is of the same kind.
  if (subPath.empty()) return whole.index() == part.index() ? std::optional(part) : std::nullopt;
  if (auto* t = std::get_if<Transform3D>(&whole)) return settingTransformAtSubPath(*t, subPath, part);
  auto* number = std::get_if<double>(&part);
  if (auto* p = std::get_if<Point>(&whole)) {
    if (!number) return std::nullopt;
    Point result = *p;
    if (subPath == "x") result.x = *number;
    else if (subPath == "y") result.y = *number;
    else return std::nullopt;
    return result;
  }
  if (auto* s = std::get_if<Size>(&whole)) {
    if (!number) return std::nullopt;
    Size result = *s;
    if (subPath == "width") result.width = *number;
    else if (subPath == "height") result.height = *number;
    else return std::nullopt;
    return result;
  }
  if (auto* r = std::get_if<Rect>(&whole)) {
    auto [head, rest] = splitHead(subPath);
    Rect result = *r;
    if (head == "origin") {
      // The origin or size is set through the same function, and then placed back into a copy of
      // the rect.
      auto origin = settingValueAtSubPath(r->origin, rest, part);
      if (!origin) return std::nullopt;
      result.origin = std::get<Point>(*origin);
      return result;
    }
    if (head == "size") {
      auto size = settingValueAtSubPath(r->size, rest, part);
      if (!size) return std::nullopt;
      result.size = std::get<Size>(*size);
      return result;
    }
  }
  return std::nullopt;
}

}  // namespace platform::ui
