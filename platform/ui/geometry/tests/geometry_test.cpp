/*
 * Checks the geometry value types through their public calls: Rect arithmetic with its null,
 * infinite, empty and flipped cases, AffineTransform and Transform3D composition order, inversion
 * and mapping, Path arcs and bounds, and Color clamping. Each test builds its values inline and
 * compares them exactly, or within 1e-9 where trigonometry makes exact equality unreliable. The
 * expected values double as worked examples of each operation's conventions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/ui/geometry/geometry.h"

namespace platform::ui {
namespace {

constexpr double kPi = std::numbers::pi;

// Compares both coordinates within 1e-9, which absorbs sin and cos results that miss an exact zero
// by rounding.
void expectNear(Point a, Point b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
}

TEST(Rect, OperationsWorkOnTheStandardizedRectangle) {
  Rect flipped{10, 10, -4, -6};
  // A negative size is standardized by moving the origin: x 10 + -4 = 6, y 10 + -6 = 4, size 4 by
  // 6. The accessors, contains and offsetBy below all answer for that rectangle.
  EXPECT_EQ(flipped.standardized(), (Rect{6, 4, 4, 6}));
  EXPECT_EQ(flipped.minX(), 6);
  EXPECT_EQ(flipped.maxY(), 10);
  EXPECT_EQ(flipped.width(), 4);
  EXPECT_TRUE(flipped.contains(Point{7, 5}));
  EXPECT_EQ(flipped.offsetBy(1, 1), (Rect{7, 5, 4, 6}));
}

TEST(Rect, InsetGrowsWithNegativeValuesAndCollapsesToNull) {
  Rect r{0, 0, 10, 20};
  EXPECT_EQ(r.insetBy(2, 3), (Rect{2, 3, 6, 14}));
  EXPECT_EQ(r.insetBy(-1, -1), (Rect{-1, -1, 12, 22}));
  // Insetting 6 from each side of a width of 10 leaves 10 - 12 = -2, which yields the null
  // rectangle rather than a negative size.
  EXPECT_TRUE(r.insetBy(6, 0).isNull());
  // The expectation fixes the EdgeInsets order as top, left, bottom, right: x moves by 2, y by 1,
  // width is 10 - 2 - 4 = 4 and height is 20 - 1 - 3 = 16.
  EXPECT_EQ(r.insetBy(EdgeInsets{1, 2, 3, 4}), (Rect{2, 1, 4, 16}));
  EXPECT_TRUE(Rect::null().insetBy(1, 1).isNull());
}

TEST(Rect, UnionAndIntersectionKeepNullAndInfinite) {
  Rect a{0, 0, 10, 10};
  Rect b{5, 5, 10, 10};
  EXPECT_EQ(a.unionWith(b), (Rect{0, 0, 15, 15}));
  EXPECT_EQ(a.intersection(b), (Rect{5, 5, 5, 5}));
  EXPECT_EQ(a.unionWith(Rect::null()), a);
  EXPECT_EQ(Rect::null().unionWith(a), a);
  // Disjoint rectangles intersect in the null rectangle, and intersects agrees with that.
  EXPECT_TRUE(a.intersection(Rect{20, 20, 1, 1}).isNull());
  EXPECT_FALSE(a.intersects(Rect{20, 20, 1, 1}));
  // Touching edges meet in an empty, not a null, rectangle.
  EXPECT_EQ(a.intersection(Rect{10, 0, 5, 5}), (Rect{10, 0, 0, 5}));
  EXPECT_EQ(a.intersection(Rect::infinite()), a);
  EXPECT_TRUE(a.unionWith(Rect::infinite()).isInfinite());
  // The infinite rectangle contains points at any finite coordinate, however far out.
  EXPECT_TRUE(Rect::infinite().contains(Point{1e300, -1e300}));
  EXPECT_TRUE(Rect::null().isEmpty());
}

TEST(Rect, IntegralRoundsOutwards) {
  // Edges round away from the centre: minX floor(0.5) = 0 and maxX ceil(2.5) = 3 give width 3;
  // minY floor(1.2) = 1 and maxY ceil(4.1) = 5 give height 4.
  EXPECT_EQ((Rect{0.5, 1.2, 2.0, 2.9}).integral(), (Rect{0, 1, 3, 4}));
  // Negative coordinates floor downwards too: -0.5 becomes -1 while the maximum 0.5 becomes 1, so
  // the size grows to 2.
  EXPECT_EQ((Rect{-0.5, -0.5, 1, 1}).integral(), (Rect{-1, -1, 2, 2}));
  EXPECT_TRUE(Rect::null().integral().isNull());
}

TEST(Rect, DivideSlicesFromEachEdgeAndClamps) {
  // The last two cases show clamping: slicing 30 from a width of 10 takes all of it and leaves a
  // zero-width rest at x 10, and a negative amount of -4 takes nothing.
  struct Case {
    RectEdge edge;
    double amount;
    Rect slice, rest;
  } cases[] = {
      {RectEdge::MinX, 3, {0, 0, 3, 20}, {3, 0, 7, 20}},
      {RectEdge::MaxX, 3, {7, 0, 3, 20}, {0, 0, 7, 20}},
      {RectEdge::MinY, 5, {0, 0, 10, 5}, {0, 5, 10, 15}},
      {RectEdge::MaxY, 5, {0, 15, 10, 5}, {0, 0, 10, 15}},
      {RectEdge::MinX, 30, {0, 0, 10, 20}, {10, 0, 0, 20}},
      {RectEdge::MinY, -4, {0, 0, 10, 0}, {0, 0, 10, 20}},
  };
  for (const Case& c : cases) {
    auto [slice, rest] = Rect(0, 0, 10, 20).divided(c.amount, c.edge);
    // The edge and the amount go into the failure message so a failing case can be told apart.
    EXPECT_EQ(slice, c.slice) << static_cast<int>(c.edge) << " " << c.amount;
    EXPECT_EQ(rest, c.rest) << static_cast<int>(c.edge) << " " << c.amount;
  }
}

TEST(Rect, ContainsIncludesMinimumAndExcludesMaximumEdges) {
  Rect r{0, 0, 10, 10};
  EXPECT_TRUE(r.contains(Point{0, 0}));
  // Points on the maximum edges, x = 10 or y = 10, are outside. A contained rectangle may still
  // reach those edges, as the rectangle check below shows.
  EXPECT_FALSE(r.contains(Point{10, 5}));
  EXPECT_FALSE(r.contains(Point{5, 10}));
  EXPECT_TRUE(r.contains(Rect{0, 0, 10, 10}));
  // {5, 5, 6, 1} reaches x = 11, which is past the maximum of 10.
  EXPECT_FALSE(r.contains(Rect{5, 5, 6, 1}));
  EXPECT_FALSE(r.contains(Rect::null()));
  // A zero-width rectangle contains no point, not even its own origin.
  EXPECT_FALSE(Rect(0, 0, 0, 10).contains(Point{0, 0}));
}

TEST(AffineTransform, ComposesInOrderAndInverts) {
  // concatenating applies the receiver first: (1, 1) scales to (2, 3), then translates to (12,
  // 23).
  AffineTransform t = AffineTransform::scale(2, 3).concatenating(AffineTransform::translation(10, 20));
  EXPECT_EQ(t.apply(Point{1, 1}), (Point{12, 23}));
  // translatedBy applies the translation first.
  EXPECT_EQ(AffineTransform::scale(2, 3).translatedBy(10, 20).apply(Point{1, 1}), (Point{22, 63}));
  // A positive angle turns +x towards +y.
  expectNear(AffineTransform::rotation(kPi / 2).apply(Point{1, 0}), Point{0, 1});

  auto inverse = t.rotatedBy(0.3).inverted();
  ASSERT_TRUE(inverse.has_value());
  expectNear(inverse->apply(t.rotatedBy(0.3).apply(Point{7, -4})), Point{7, -4});
  // A zero x scale leaves no inverse.
  EXPECT_FALSE(AffineTransform::scale(0, 1).inverted().has_value());
}

TEST(AffineTransform, RectangleBecomesTheBoxOfItsCorners) {
  // Rotating the 2 by 2 square by 45° puts its corners at (0, 0), (√2, √2), (-√2, √2) and (0,
  // 2√2). Their box spans -√2 to √2, a width of 2√2, and starts at y 0.
  Rect r = AffineTransform::rotation(kPi / 4).apply(Rect{0, 0, 2, 2});
  EXPECT_NEAR(r.width(), 2 * std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(r.minY(), 0, 1e-9);
  // Sizes ignore translation.
  EXPECT_EQ(AffineTransform::translation(5, 5).apply(Size{3, 4}), (Size{3, 4}));
  EXPECT_TRUE(AffineTransform::scale(2, 2).apply(Rect::null()).isNull());
}

TEST(Transform3D, MatchesTheAffineTransformInThePlane) {
  AffineTransform a =
      AffineTransform::rotation(0.7).concatenating(AffineTransform::translation(3, -2)).scaledBy(2, 1);
  Transform3D t = Transform3D::fromAffine(a);
  EXPECT_TRUE(t.isAffine());
  expectNear(t.apply(Point{5, 6}), a.apply(Point{5, 6}));
  Transform3D r = Transform3D::rotation(0.7, 0, 0, 1);
  expectNear(r.apply(Point{1, 2}), AffineTransform::rotation(0.7).apply(Point{1, 2}));
  // A zero axis yields the identity whatever the angle.
  EXPECT_EQ(Transform3D::rotation(1, 0, 0, 0), Transform3D::identity());
}

TEST(Transform3D, ConcatenationAndInversionRoundTrip) {
  Transform3D t = Transform3D::translation(4, 5, 6)
                      .concatenating(Transform3D::rotation(0.5, 1, 1, 0))
                      .concatenating(Transform3D::scale(2, 3, 4));
  // Adds perspective, so the inversion must also handle a non-zero fourth column.
  t.m34 = -1.0 / 500;
  auto inverse = t.inverted();
  ASSERT_TRUE(inverse.has_value());
  Transform3D product = t.concatenating(*inverse);
  Transform3D id = Transform3D::identity();
  const double* got = &product.m11;
  const double* want = &id.m11;
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << i;
  EXPECT_FALSE(Transform3D::scale(1, 0, 1).inverted().has_value());
  // Successive translations add: (1, 2) and (3, 4) give (4, 6).
  EXPECT_EQ(Transform3D::translation(1, 2, 0).translatedBy(3, 4, 0), Transform3D::translation(4, 6, 0));
}

TEST(Path, ArcsAndRoundedRectsEndWhereTheyShould) {
  Path p;
  // A half turn of radius 10 from angle 0 ends at (-10, 0).
  p.addArc({0, 0}, 10, 0, kPi, true);
  ASSERT_NE(p.currentPoint(), nullptr);
  expectNear(*p.currentPoint(), Point{-10, 0});
  // Clockwise on a y-down screen passes through +y.
  Rect box = p.boundingBox();
  EXPECT_GT(box.maxY(), 9);
  EXPECT_LT(box.minY(), 1e-9);

  Path q;
  // The counterclockwise half turn passes through -y instead.
  q.addArc({0, 0}, 10, 0, kPi, false);
  EXPECT_LT(q.boundingBox().minY(), -9);

  Path full;
  full.addArc({0, 0}, 1, 0, 2 * kPi, true);
  expectNear(*full.currentPoint(), Point{1, 0});
  EXPECT_EQ(full.elements().size(), 5u);  // move and four quarter curves

  // A corner radius of 100 on a 10 by 4 rectangle still keeps the path within the rectangle's
  // bounds.
  Path rounded = Path::roundedRect({0, 0, 10, 4}, 100);
  EXPECT_EQ(rounded.boundingBox(), (Rect{0, 0, 10, 4}));
  EXPECT_EQ(rounded.elements().back().kind, Path::ElementKind::Close);
  EXPECT_TRUE(Path().boundingBox().isNull());
  Path broken;
  // A NaN radius and an infinite end angle each add nothing to the path.
  broken.addArc({0, 0}, NAN, 0, 1, true);
  broken.addArc({0, 0}, 1, 0, INFINITY, true);
  EXPECT_TRUE(broken.isEmpty());
  EXPECT_EQ(Path::rect({1, 1, 2, 2}).applying(AffineTransform::translation(1, 0)).boundingBox(),
            (Rect{2, 1, 2, 2}));
}

TEST(Color, FactoriesClampComponents) {
  // Components clamp to the range 0 to 1: 2 becomes 1, -1 becomes 0, and a NaN alpha becomes 0.
  EXPECT_EQ(Color::rgba(2, -1, 0.5, NAN), (Color{1, 0, 0.5, 0}));
  EXPECT_EQ(Color::white(1).withAlpha(0.5), (Color{1, 1, 1, 0.5}));
}

}  // namespace
}  // namespace platform::ui
