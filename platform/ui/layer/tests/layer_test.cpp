/*
 * Tests layer geometry, change reporting, presentation values, keyed access, clamping, gradient
 * stops, the sublayer tree with masks, point conversion and view-backed layers. The change hook
 * and the assertion mode are set process-wide, so the helper objects that install them clear them
 * again when a test ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/base/assert.h"
#include "platform/ui/layer/gradient_layer.h"
#include "platform/ui/layer/shape_layer.h"
#include "platform/ui/view/view.h"

namespace platform::ui {
namespace {

// Installs a change hook for the test's lifetime and records the keys and old values.
class RecordedChanges {
 public:
  // The hook is static on Layer, so only one recorder can listen at a time. The key is copied into
  // a std::string because the string_view is only known to be valid during the call.
  RecordedChanges() {
    Layer::setChangeHook([this](Layer&, std::string_view key, const LayerValue& old) {
      keys.emplace_back(key);
      olds.push_back(old);
    });
  }
  // Clearing the hook stops later tests from calling into this destroyed recorder through the
  // captured this.
  ~RecordedChanges() { Layer::setChangeHook(nullptr); }
  std::vector<std::string> keys;
  std::vector<LayerValue> olds;
};

// Shows a fixed opacity while "animated".
class FixedOpacity : public PresentationSource {
 public:
  // Returning nothing for any other key lets the layer fall back to its model value, as the
  // anchorPoint check shows.
  std::optional<LayerValue> presentationValue(const Layer&, std::string_view key) const override {
    if (key == "opacity") return LayerValue{0.25};
    return std::nullopt;
  }
};

// With the default anchor (0.5, 0.5), the frame {10, 20, 100, 50} gives position 10+50=60 and
// 20+25=45. The bounds keep origin 0.
TEST(Layer, FrameFollowsPositionAnchorAndTransform) {
  auto layer = std::make_shared<Layer>();
  layer->setFrame({10, 20, 100, 50});
  EXPECT_EQ(layer->position(), (Point{60, 45}));
  EXPECT_EQ(layer->bounds(), (Rect{0, 0, 100, 50}));

  // Position stays (60, 45) when the anchor moves, so the frame's origin moves onto it. Scaling by
  // 2 about a zero anchor doubles the size to 200×100 and keeps the origin.
  layer->setAnchorPoint({0, 0});
  EXPECT_EQ(layer->frame(), (Rect{60, 45, 100, 50}));
  layer->setTransform(Transform3D::scale(2, 2, 1));
  EXPECT_EQ(layer->frame(), (Rect{60, 45, 200, 100}));
}

// The second setOpacity(0.5) is no change, so it records nothing. The old values are the defaults:
// opacity 1, strokeEnd 1, position (0, 0).
TEST(Layer, ModelChangesReachTheHookWithTheirOldValuesOnlyWhenTheyChange) {
  auto layer = std::make_shared<ShapeLayer>();
  RecordedChanges changes;
  layer->setOpacity(0.5);
  layer->setOpacity(0.5);
  layer->setStrokeEnd(0.3);
  layer->setPosition({1, 2});
  EXPECT_EQ(changes.keys, (std::vector<std::string>{"opacity", "strokeEnd", "position"}));
  EXPECT_EQ(std::get<double>(changes.olds[0]), 1.0);
  EXPECT_EQ(std::get<double>(changes.olds[1]), 1.0);
  EXPECT_EQ(std::get<Point>(changes.olds[2]), (Point{0, 0}));
}

TEST(Layer, PresentationEqualsTheModelUnlessASourceOverrides) {
  auto layer = std::make_shared<Layer>();
  layer->setOpacity(0.8);
  EXPECT_EQ(layerValueAs<double>(layer->presentationValue("opacity")), 0.8);
  layer->setPresentationSource(std::make_shared<FixedOpacity>());
  EXPECT_EQ(layerValueAs<double>(layer->presentationValue("opacity")), 0.25);
  // The source changes only presentationValue. The model value read by valueForKey stays 0.8.
  EXPECT_EQ(layerValueAs<double>(layer->valueForKey("opacity")), 0.8);
  EXPECT_EQ(layerValueAs<Point>(layer->presentationValue("anchorPoint")), (Point{0.5, 0.5}));
  EXPECT_FALSE(layer->presentationValue("noSuchKey").has_value());
}

TEST(Layer, KeyedAccessChecksKeysAndTypesAndReachesSubclassProperties) {
  auto shape = std::make_shared<ShapeLayer>();
  EXPECT_TRUE(shape->setValueForKey("strokeStart", 0.2));
  EXPECT_EQ(shape->strokeStart(), 0.2);
  // cornerRadius is a Layer key, reached through ShapeLayer's fallback.
  EXPECT_TRUE(shape->setValueForKey("cornerRadius", 4.0));
  EXPECT_EQ(shape->cornerRadius(), 4);
  EXPECT_FALSE(shape->setValueForKey("strokeStart", Point{1, 1}));
  EXPECT_FALSE(shape->setValueForKey("bogus", 1.0));
  EXPECT_EQ(shape->strokeStart(), 0.2);

  auto gradient = std::make_shared<GradientLayer>();
  EXPECT_TRUE(gradient->setValueForKey("colors", std::vector<Color>{Color::black(), Color::white(1)}));
  EXPECT_EQ(gradient->colors().size(), 2u);
  // GradientLayer has no strokeEnd key, so the shape table is not in its chain.
  EXPECT_FALSE(gradient->valueForKey("strokeEnd").has_value());
}

TEST(Layer, ValuesOutOfRangeAreClamped) {
  auto shape = std::make_shared<ShapeLayer>();
  shape->setStrokeEnd(1.5);
  shape->setStrokeStart(-1);
  // NaN opacity reads back as 0, and a shadow opacity of 3 is clamped to 1.
  shape->setOpacity(NAN);
  shape->setLineWidth(-2);
  shape->setShadowOpacity(3);
  EXPECT_EQ(shape->strokeEnd(), 1);
  EXPECT_EQ(shape->strokeStart(), 0);
  EXPECT_EQ(shape->opacity(), 0);
  EXPECT_EQ(shape->lineWidth(), 0);
  EXPECT_EQ(shape->shadowOpacity(), 1);
}

TEST(GradientLayer, StopsSpreadEvenlyUnlessEachColourHasALocation) {
  GradientLayer g;
  g.setColors({Color::black(), Color::white(0.5), Color::white(1)});
  // With no locations, three colours spread to i/(n-1): 0, 0.5 and 1.
  EXPECT_EQ(g.effectiveLocations(), (std::vector<double>{0, 0.5, 1}));
  g.setLocations({0, 0.1});  // one short: ignored
  EXPECT_EQ(g.effectiveLocations(), (std::vector<double>{0, 0.5, 1}));
  g.setLocations({0, 0.1, 0.2});
  EXPECT_EQ(g.effectiveLocations(), (std::vector<double>{0, 0.1, 0.2}));
}

TEST(Layer, SublayerTreeAndMask) {
  // Turns assertion failures into AssertionFailure exceptions, so that EXPECT_THROW can catch
  // them.
  ScopedThrowingAssertions throwing;
  auto root = std::make_shared<Layer>();
  auto a = std::make_shared<Layer>(), b = std::make_shared<Layer>(), c = std::make_shared<Layer>();
  root->addSublayer(a);
  root->addSublayer(c);
  // b goes directly after a, giving a, b, c.
  root->insertSublayerAbove(b, a.get());
  EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<Layer>>{a, b, c}));
  // root is already a's ancestor, so adding it under a would make a cycle, which is asserted.
  EXPECT_THROW(a->addSublayer(root), AssertionFailure);

  // A layer that becomes a mask leaves its tree.
  root->setMask(b);
  EXPECT_EQ(b->superlayer(), nullptr);
  // Taking b out of the tree closes the gap in root's sublayers.
  EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<Layer>>{a, c}));
}

TEST(Layer, ASublayerTransformMovesTheSublayersInConversions) {
  auto root = std::make_shared<Layer>();
  root->setBounds({0, 0, 100, 100});
  auto child = std::make_shared<Layer>();
  child->setFrame({40, 40, 20, 20});
  root->addSublayer(child);
  // The child's origin (40, 40) maps to 50 + 2×(40 − 50) = 30 on each axis. convertPointFrom
  // undoes this and gives 0.
  root->setSublayerTransform(Transform3D::scale(2, 2, 1));  // about root's centre (50, 50)
  Point p = child->convertPoint({0, 0}, root.get());
  EXPECT_NEAR(p.x, 30, 1e-9);
  EXPECT_NEAR(p.y, 30, 1e-9);
  Point back = child->convertPointFrom(p, root.get());
  EXPECT_NEAR(back.x, 0, 1e-9);
}

TEST(Layer, AViewCanNameItsLayerClass) {
  ScopedThrowingAssertions throwing;
  class ShapeView : public View {
   public:
    // The subclass hands View its layer, so layerAs can return it with its own type.
    ShapeView() : View({}, std::make_shared<ShapeLayer>()) {}
  };
  auto view = std::make_shared<ShapeView>();
  view->layerAs<ShapeLayer>().setStrokeEnd(0.5);
  EXPECT_EQ(view->layerAs<ShapeLayer>().strokeEnd(), 0.5);
  EXPECT_EQ(view->layer()->view(), view.get());
  // Asking for a layer type the view does not have asserts, and so does backing a second view with
  // a layer that is already used.
  EXPECT_THROW(view->layerAs<GradientLayer>(), AssertionFailure);
  EXPECT_THROW(View({}, view->layer()), AssertionFailure);  // one layer backs one view
}

}  // namespace
}  // namespace platform::ui
