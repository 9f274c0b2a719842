// Shadow metrics per elevation, the shadow layer's animated elevation changes, its sublayers'
// paths across size changes, and the mask that keeps a shadow from showing through the shape.
#include <gtest/gtest.h>

#include "components/ShadowLayer/KRVShadow.h"
#include "components/ShadowLayer/PVXShadowLayer.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/picture/picture.h"
#include "platform/ui/picture/tests/reference_picture.h"

using platform::ui::AnimationClock;
using platform::ui::Color;
using platform::ui::LayerAnimations;
using platform::ui::Path;
using platform::ui::Rect;
using platform::ui::Size;

namespace {

class ShadowLayerTest : public ::testing::Test {
 protected:
  void SetUp() override { AnimationClock::shared().useManualTime(1000); }
  void TearDown() override {
    AnimationClock::shared().advance(0);
    AnimationClock::shared().useRealTime();
  }
  static double shownRadius(platform::ui::Layer& layer) {
    return std::get<double>(*LayerAnimations::of(layer).presentationValue("shadowRadius"));
  }
};

TEST(PVXShadowMetricsTest, ElevationsGiveTheKitsFigures) {
  struct Case {
    double elevation;
    double ambient, key, keyOffset;
  };
  const Case cases[] = {{2, 1.775387, 1.332192, 2.42303}, {8, 7.112651, 5.333712, 9.81011},
                        {24, 21.345355, 16.004432, 29.50899}};
  for (const auto& c : cases) {
    auto m = PVXShadowMetrics::metricsWithElevation(c.elevation);
    EXPECT_NEAR(m->topShadowRadius(), c.ambient, 1e-6) << c.elevation;
    EXPECT_EQ(m->topShadowOffset(), (Size{0, 0}));
    EXPECT_EQ(m->topShadowOpacity(), 0.08f);
    EXPECT_NEAR(m->bottomShadowRadius(), c.key, 1e-6) << c.elevation;
    EXPECT_NEAR(m->bottomShadowOffset().height, c.keyOffset, 1e-5) << c.elevation;
    EXPECT_EQ(m->bottomShadowOffset().width, 0);
    EXPECT_EQ(m->bottomShadowOpacity(), 0.26f);
  }
}

TEST(PVXShadowMetricsTest, NoElevationSharesTheEmptyMetrics) {
  for (double e : {0.0, -1.0, -100.0}) {
    auto m = PVXShadowMetrics::metricsWithElevation(e);
    EXPECT_EQ(m, PVXShadowMetrics::emptyShadowMetrics());
    EXPECT_EQ(m->topShadowRadius(), 0);
    EXPECT_EQ(m->bottomShadowRadius(), 0);
    EXPECT_EQ(m->bottomShadowOffset(), (Size{0, 0}));
    EXPECT_EQ(m->topShadowOpacity(), 0);
    EXPECT_EQ(m->bottomShadowOpacity(), 0);
  }
}

TEST(PVXShadowMetricsTest, TheMaskSpreadIsThatOfTheHighestElevation) {
  Size spread = PVXShadowLayer::shadowSpreadForElevation(PVXShadowElevationDialog);
  EXPECT_NEAR(spread.width, 21.345355, 1e-6);
  EXPECT_NEAR(spread.height, 50.854344, 1e-5);
  EXPECT_EQ(PVXShadowLayer::shadowSpreadForElevation(0), (Size{0, 0}));
}

TEST_F(ShadowLayerTest, ANewLayerCastsNothingItselfAndStacksTheTopShadowAboveTheBottom) {
  PVXShadowLayer layer;
  EXPECT_EQ(layer.elevation(), 0);
  EXPECT_TRUE(layer.shadowMaskEnabled());
  ASSERT_EQ(layer.sublayers().size(), 2u);
  EXPECT_EQ(layer.sublayers()[0], layer.bottomShadow());
  EXPECT_EQ(layer.sublayers()[1], layer.topShadow());
  EXPECT_EQ(layer.shadowOpacity(), 0);
  EXPECT_EQ(layer.topShadow()->shadowColor(), Color::black());
}

TEST_F(ShadowLayerTest, AnElevationChangeAnimatesFromWhatShowsToTheNewMetrics) {
  PVXShadowLayer layer;
  layer.setElevation(2);
  AnimationClock::shared().advance(1);
  const double at2 = PVXShadowMetrics(2).bottomShadowRadius();
  const double at8 = PVXShadowMetrics(8).bottomShadowRadius();
  EXPECT_NEAR(shownRadius(*layer.bottomShadow()), at2, 1e-9);

  layer.setElevation(8);
  // The model holds the new value at once; the screen moves there over the transaction's 0.25 s.
  EXPECT_NEAR(layer.bottomShadow()->shadowRadius(), at8, 1e-9);
  EXPECT_NEAR(shownRadius(*layer.bottomShadow()), at2, 1e-6);
  AnimationClock::shared().advance(0.125);
  const double midway = shownRadius(*layer.bottomShadow());
  EXPECT_GT(midway, at2 + 0.1);
  EXPECT_LT(midway, at8 - 0.1);

  // Back down before it arrived: the new animation starts from the radius showing, not from 8.
  layer.setElevation(0);
  EXPECT_NEAR(shownRadius(*layer.bottomShadow()), midway, 1e-6);
  AnimationClock::shared().advance(1);
  EXPECT_EQ(shownRadius(*layer.bottomShadow()), 0);
  EXPECT_EQ(shownRadius(*layer.topShadow()), 0);
  EXPECT_EQ(layer.elevation(), 0);
}

TEST_F(ShadowLayerTest, ANewSizeDropsTheSublayersPathsAndLayoutRebuildsThemFromTheShape) {
  auto shared = std::make_shared<PVXShadowLayer>();
  PVXShadowLayer& layer = *shared;
  layer.setBounds({0, 0, 100, 40});
  layer.setCornerRadius(4);
  layer.layoutIfNeeded();
  EXPECT_EQ(layer.topShadow()->shadowPath(), Path::roundedRect({0, 0, 100, 40}, 4));
  EXPECT_EQ(layer.bottomShadow()->bounds(), (Rect{0, 0, 100, 40}));

  // A new origin alone keeps the paths.
  layer.setBounds({5, 5, 100, 40});
  EXPECT_TRUE(layer.topShadow()->shadowPath().has_value());

  layer.setBounds({0, 0, 60, 60});
  EXPECT_FALSE(layer.topShadow()->shadowPath().has_value());
  EXPECT_FALSE(layer.bottomShadow()->shadowPath().has_value());
  layer.layoutIfNeeded();
  EXPECT_EQ(layer.bottomShadow()->shadowPath(), Path::roundedRect({0, 0, 60, 60}, 4));

  // An own shadow path wins over the corner radius; a size change made through the plain
  // layer's setter (as a view makes it) is noticed at layout.
  layer.setShadowPath(Path::ellipse({0, 0, 60, 60}));
  EXPECT_EQ(layer.topShadow()->shadowPath(), Path::ellipse({0, 0, 60, 60}));
  static_cast<platform::ui::Layer&>(layer).setBounds({0, 0, 80, 80});
  layer.layoutIfNeeded();
  EXPECT_EQ(layer.topShadow()->shadowPath(), Path::ellipse({0, 0, 60, 60}));
  EXPECT_EQ(layer.topShadow()->bounds(), (Rect{0, 0, 80, 80}));
}

// The centre of a half-transparent square at elevation 8, with and without the mask.
std::array<std::uint8_t, 4> centrePixel(bool mask) {
  auto root = std::make_shared<platform::ui::Layer>();
  root->setBounds({0, 0, 200, 200});
  root->setBackgroundColor(Color::white(1));
  auto shadowed = std::make_shared<PVXShadowLayer>();
  shadowed->setBounds({0, 0, 80, 80});
  shadowed->setPosition({100, 100});
  shadowed->setBackgroundColor(Color::white(1).withAlpha(0.2));
  shadowed->setApplyShadowMask(mask);
  shadowed->setElevation(8);
  root->addSublayer(shadowed);
  AnimationClock::shared().advance(1);
  root->layoutIfNeeded();
  if (!mask) shadowed->setApplyShadowMask(false);
  auto picture = platform::ui::pictureOfLayer(*root, 1);
  EXPECT_TRUE(picture.ok());
  return picture.value().pixelAt(100, 110);
}

TEST_F(ShadowLayerTest, TheMaskKeepsTheShadowFromShowingThroughATranslucentShape) {
  auto masked = centrePixel(true);
  auto unmasked = centrePixel(false);
  EXPECT_GE(masked[0], 250);       // white: no shadow under the shape
  EXPECT_LT(unmasked[0], masked[0] - 10);  // the key shadow shows through
}

TEST_F(ShadowLayerTest, TheMaskIsAFrameAroundTheShapeFilledEvenOdd) {
  auto shared = std::make_shared<PVXShadowLayer>();
  PVXShadowLayer& layer = *shared;
  layer.setBounds({0, 0, 100, 40});
  layer.layoutIfNeeded();
  auto mask = PVXShadowLayer::shadowLayerMaskForLayer(*layer.topShadow());
  EXPECT_EQ(mask->fillRule(), platform::ui::FillRule::EvenOdd);
  EXPECT_NEAR(mask->bounds().origin.x, -42.690710, 1e-5);
  EXPECT_NEAR(mask->bounds().origin.y, -101.708688, 1e-5);
  EXPECT_EQ(mask->position(), (platform::ui::Point{50, 20}));
  ASSERT_TRUE(layer.topShadow()->mask());
  layer.setApplyShadowMask(false);
  EXPECT_FALSE(layer.topShadow()->mask());
  EXPECT_FALSE(layer.bottomShadow()->mask());
}

TEST_F(ShadowLayerTest, RenderingLaysTheShadowsOutAndCastsEachOnceLeavingTheSublayersClear) {
  // A rounded shape at elevation 8, resized after its last layout: its sublayers have no paths yet.
  auto layer = std::make_shared<PVXShadowLayer>();
  layer->setBounds({0, 0, 40, 40});
  layer->layoutIfNeeded();
  layer->setBounds({0, 0, 60, 40});
  layer->setCornerRadius(8);
  layer->setBackgroundColor(Color::rgba(0.9, 0.3, 0.2, 0.5));
  layer->setElevation(8);
  AnimationClock::shared().advance(1);
  ASSERT_FALSE(layer->topShadow()->shadowPath());

  // The shape lies in the middle of the bitmap, with room for the shadows around it.
  auto wide = platform::ui::GraphicsContext::makeBitmap({160, 140}, 1, false);
  ASSERT_TRUE(wide.ok());
  wide.value()->translate(50, 50);
  layer->renderInContext(*wide.value());
  auto rendered = wide.value()->makeImage();
  ASSERT_TRUE(rendered.ok());

  EXPECT_EQ(layer->topShadow()->shadowPath(), Path::roundedRect({0, 0, 60, 40}, 8));
  EXPECT_EQ(layer->topShadow()->backgroundColor(), Color::clear());
  EXPECT_EQ(layer->bottomShadow()->backgroundColor(), Color::clear());

  // The same as a picture of the laid-out layer in a tree: no shadow twice, no background around
  // the rounded corners.
  auto root = std::make_shared<platform::ui::Layer>();
  root->setBounds({0, 0, 160, 140});
  layer->setPosition({80, 70});
  root->addSublayer(layer);
  AnimationClock::shared().advance(1);  // the move to the middle, an implicit animation
  auto picture = platform::ui::pictureOfLayer(*root, 1);
  ASSERT_TRUE(picture.ok());
  // (Drawn through a sublayer's position instead of a translation, a few channels round apart.)
  EXPECT_EQ(platform::ui::testing::differingPixels(rendered.value(), picture.value(), 2), 0);
}

TEST_F(ShadowLayerTest, TheOlderWrapperForwardsToItsShadowLayer) {
  KRVShadow shadow;
  shadow.setBounds({0, 0, 50, 20});
  shadow.setElevation(6, 0.3);
  shadow.setApplyShadowMask(false);
  EXPECT_EQ(shadow.pavexShadowLayer()->bounds(), (Rect{0, 0, 50, 20}));
  EXPECT_EQ(shadow.pavexShadowLayer()->elevation(), 6);
  EXPECT_FALSE(shadow.pavexShadowLayer()->shadowMaskEnabled());
  auto metrics = KRVShadow::shadowMetricsWithElevation(6);
  EXPECT_EQ(metrics.bottomShadowRadius, PVXShadowMetrics(6).bottomShadowRadius());
}

}  // namespace
