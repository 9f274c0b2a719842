#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/ui/view/view.h"
#include "platform/ui/window/window.h"

namespace platform::ui {
namespace {

void expectPointNear(Point a, Point b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
}

// window (at 10, 20 on the screen) > outer (scaled 2x) > middle (bounds origin moved, turned a
// quarter) > inner.
struct ThreeLevels {
  std::shared_ptr<Window> window = std::make_shared<Window>(Rect{10, 20, 300, 400});
  std::shared_ptr<View> outer = std::make_shared<View>(Rect{50, 50, 100, 100});
  std::shared_ptr<View> middle = std::make_shared<View>(Rect{10, 10, 40, 20});
  std::shared_ptr<View> inner = std::make_shared<View>(Rect{5, 5, 10, 10});
  ThreeLevels() {
    window->addSubview(outer);
    outer->addSubview(middle);
    middle->addSubview(inner);
    outer->setTransform(AffineTransform::scale(2, 2));
    middle->setBounds({-3, 7, 40, 20});
    middle->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
  }
};

TEST(Conversion, PointsRoundTripAcrossATransformedTree) {
  ThreeLevels t;
  const View* views[] = {t.window.get(), t.outer.get(), t.middle.get(), t.inner.get(), nullptr};
  for (Point p : {Point{0, 0}, Point{3.5, -2}, Point{100, 7}}) {
    for (const View* from : views) {
      if (!from) continue;
      for (const View* to : views) {
        Point there = from->convertPoint(p, to);
        expectPointNear(from->convertPointFrom(there, to), p);
        if (to) expectPointNear(to->convertPoint(there, from), p);
      }
    }
  }
}

TEST(Conversion, MatchesHandWorkedValues) {
  ThreeLevels t;
  // outer's centre (100, 100) stays put under its scale; its bounds' origin maps to 100 - 2*50.
  expectPointNear(t.outer->convertPoint({0, 0}, t.window.get()), Point{0, 0});
  expectPointNear(t.outer->convertPoint({50, 50}, nullptr), Point{100, 100});
  // The window's own space is the default target, and the screen adds its origin.
  expectPointNear(t.outer->convertPointToScreen({50, 50}), Point{110, 120});
  // middle turns a quarter about its centre (30, 20) in outer: its bounds' centre (17, 17) lands
  // there; one point along its x axis goes down in outer.
  expectPointNear(t.middle->convertPoint({17, 17}, t.outer.get()), Point{30, 20});
  expectPointNear(t.middle->convertPoint({18, 17}, t.outer.get()), Point{30, 21});
}

TEST(Conversion, RectanglesBecomeTheBoxOfTheirCorners) {
  ThreeLevels t;
  Rect r = t.inner->convertRect(t.inner->bounds(), t.window.get());
  // inner is 10 x 10; through a quarter turn and a 2x scale it is 20 x 20.
  EXPECT_NEAR(r.width(), 20, 1e-9);
  EXPECT_NEAR(r.height(), 20, 1e-9);
  Rect back = t.inner->convertRectFrom(r, t.window.get());
  EXPECT_NEAR(back.minX(), 0, 1e-9);
  EXPECT_NEAR(back.width(), 10, 1e-9);
}

TEST(Conversion, ViewsOfTwoWindowsMeetOnTheScreen) {
  auto a = std::make_shared<Window>(Rect{0, 0, 100, 100});
  auto b = std::make_shared<Window>(Rect{0, 200, 100, 100});
  auto va = std::make_shared<View>(Rect{10, 10, 10, 10});
  a->addSubview(va);
  expectPointNear(va->convertPoint({0, 0}, b.get()), Point{10, -190});
}

TEST(Conversion, ACollapsedViewHasNoWayBack) {
  auto root = std::make_shared<View>(Rect{0, 0, 100, 100});
  auto flat = std::make_shared<View>(Rect{0, 0, 10, 10});
  flat->setTransform(AffineTransform::scale(0, 1));
  root->addSubview(flat);
  EXPECT_TRUE(flat->convertRectFrom({0, 0, 1, 1}, root.get()).isNull());
  EXPECT_TRUE(std::isinf(flat->convertPointFrom({0, 0}, root.get()).x));
  EXPECT_EQ(root->hitTest({5, 5}), root);  // a collapsed subview takes no touch
}

}  // namespace
}  // namespace platform::ui
