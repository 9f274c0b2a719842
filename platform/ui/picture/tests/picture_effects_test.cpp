// Pictures of what animations show, partial strokes and layers without group opacity.
#include <gtest/gtest.h>

#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/animation/tests/animation_fixtures.h"
#include "platform/ui/animation/transaction.h"
#include "platform/ui/layer/shape_layer.h"
#include "platform/ui/picture/picture.h"

namespace platform::ui {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

// An opaque white layer at the origin, so that any dark pixel in a picture comes from a sublayer.
std::shared_ptr<Layer> whiteRoot(Size size) {
  auto root = std::make_shared<Layer>();
  root->setFrame({{0, 0}, size});
  root->setBackgroundColor(Color::white(1));
  return root;
}

// Below 100 in red, green and blue, which the white background never is.
bool isInk(const Pixel& p) { return p[0] < 100 && p[1] < 100 && p[2] < 100; }

// Runs animations on a clock the test advances, and installs the layer animation hook after the
// clock fixture's own setup.
class AnimatedPicture : public testing::ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    LayerAnimations::installChangeHook();
  }
};

TEST_F(AnimatedPicture, ShowsTheAnimatedValuesNotTheModel) {
  auto root = whiteRoot({100, 40});
  auto box = std::make_shared<Layer>();
  box->setBounds({0, 0, 10, 10});
  box->setBackgroundColor(Color::black());
  root->addSublayer(box);
  // With actions disabled, the model change adds no implicit animation, so only the explicit move
  // below runs.
  Transaction::setDisableActions(true);
  box->setPosition({90, 20});  // where the model is: the end of the move
  Transaction::setDisableActions(false);
  BasicAnimation move("position");
  move.setFromValue(Point{10, 20});
  move.setToValue(Point{90, 20});
  move.setDuration(1);
  move.setTimingFunction(TimingFunction::linear());
  LayerAnimations::of(*box).addAnimation(move, "move");
  // Halfway through a one-second linear move from x 10 to x 90, the presentation position is x 50.
  // The box shows there and not at the model's x 90.
  clock().advance(0.5);

  auto midway = pictureOfLayer(*root, 1).value();
  EXPECT_TRUE(isInk(midway.pixelAt(50, 20)));
  EXPECT_FALSE(isInk(midway.pixelAt(90, 20)));
  // Now 1.5 seconds in, past the duration, the picture shows the model position.
  clock().advance(1);
  auto done = pictureOfLayer(*root, 1).value();
  EXPECT_TRUE(isInk(done.pixelAt(90, 20)));
  EXPECT_FALSE(isInk(done.pixelAt(50, 20)));
}

TEST_F(AnimatedPicture, ShowsAnAnimatedStrokeEnd) {
  auto root = whiteRoot({100, 20});
  auto line = std::make_shared<ShapeLayer>();
  line->setFrame({0, 0, 100, 20});
  Path path;
  path.moveTo({0, 10});
  path.lineTo({100, 10});
  line->setPath(path);
  line->setStrokeColor(Color::black());
  line->setLineWidth(4);
  root->addSublayer(line);
  BasicAnimation grow("strokeEnd");
  grow.setFromValue(0.0);
  grow.setToValue(1.0);
  grow.setDuration(1);
  grow.setTimingFunction(TimingFunction::linear());
  LayerAnimations::of(*line).addAnimation(grow, "strokeEnd");
  // At 0.3 of a linear 0 to 1 animation, the stroke covers the first 30 of the line's 100 points,
  // so x 20 is inked and x 40 is bare.
  clock().advance(0.3);
  auto picture = pictureOfLayer(*root, 1).value();
  EXPECT_TRUE(isInk(picture.pixelAt(20, 10)));
  EXPECT_FALSE(isInk(picture.pixelAt(40, 10)));
}

// The square's side is 80, so its length is 320. 0 to 0.25 covers the top only, 0.75 to 1 covers
// the closing left side (240 to 320), 0.3 to 0.45 covers the right side from y 26 to y 74, and an
// empty range draws nothing.
TEST(PartialStroke, StrokesOnlyTheStretchBetweenStartAndEnd) {
  // A square from (10, 10), clockwise: top, right, bottom, then the closing left side.
  struct Case {
    double start, end;
    std::vector<Point> inked, bare;
  } cases[] = {
      {0, 1, {{50, 10}, {90, 50}, {50, 90}, {10, 50}}, {}},
      {0, 0.25, {{50, 10}}, {{90, 50}, {50, 90}, {10, 50}}},
      {0.75, 1, {{10, 50}}, {{50, 10}, {90, 50}, {50, 90}}},  // the closing side counts
      {0.3, 0.45, {{90, 50}}, {{90, 25}, {90, 85}, {50, 10}}},
      {0.5, 0.5, {}, {{50, 10}, {90, 50}, {50, 90}, {10, 50}}},
  };
  for (const auto& c : cases) {
    auto root = whiteRoot({100, 100});
    auto square = std::make_shared<ShapeLayer>();
    square->setFrame({0, 0, 100, 100});
    square->setPath(Path::rect({10, 10, 80, 80}));
    // No fill, so only the stroke can ink the checked points.
    square->setFillColor(std::nullopt);
    square->setStrokeColor(Color::black());
    square->setLineWidth(4);
    square->setStrokeStart(c.start);
    square->setStrokeEnd(c.end);
    root->addSublayer(square);
    auto picture = pictureOfLayer(*root, 1).value();
    for (Point p : c.inked) EXPECT_TRUE(isInk(picture.pixelAt(int(p.x), int(p.y)))) << c.start << "-" << c.end << " at " << p.x << "," << p.y;
    for (Point p : c.bare) EXPECT_FALSE(isInk(picture.pixelAt(int(p.x), int(p.y)))) << c.start << "-" << c.end << " at " << p.x << "," << p.y;
  }
}

TEST(GroupOpacity, WithoutItEachSublayerTakesTheOpacityOnItsOwn) {
  // A half-transparent red layer wholly covered by its opaque blue sublayer, over white.
  auto pictureWith = [](bool group) {
    auto root = whiteRoot({20, 20});
    auto parent = std::make_shared<Layer>();
    parent->setFrame({0, 0, 20, 20});
    parent->setBackgroundColor(Color::rgba(1, 0, 0));
    parent->setOpacity(0.5);
    parent->setAllowsGroupOpacity(group);
    auto child = std::make_shared<Layer>();
    child->setFrame({0, 0, 20, 20});
    child->setBackgroundColor(Color::rgba(0, 0, 1));
    parent->addSublayer(child);
    root->addSublayer(parent);
    return pictureOfLayer(*root, 1).value().pixelAt(10, 10);
  };
  Pixel grouped = pictureWith(true);  // the blue alone, at half over white
  // Grouped, the opaque blue covers the red before fading: half of 255 over white gives about 128
  // red and 128 green, with full blue.
  EXPECT_NEAR(grouped[0], 128, 2);
  EXPECT_NEAR(grouped[1], 128, 2);
  EXPECT_EQ(grouped[2], 255);
  Pixel apart = pictureWith(false);  // red at half, then blue at half over it
  // Apart, red at half over white gives (255, 128, 128), and blue at half over that gives about
  // (128, 64, 191).
  EXPECT_NEAR(apart[0], 128, 2);
  EXPECT_NEAR(apart[1], 64, 2);
  EXPECT_NEAR(apart[2], 191, 2);
}

}  // namespace
}  // namespace platform::ui
