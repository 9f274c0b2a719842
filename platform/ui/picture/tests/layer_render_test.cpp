#include <gtest/gtest.h>

#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/layer/shape_layer.h"
#include "platform/ui/picture/picture.h"

namespace platform::ui {
namespace {

// A rounded layer with a shadowed, masked sublayer: what a layer draws into a context of the
// caller's is what its picture shows.
TEST(LayerRender, ALayerDrawsIntoAContextAsItsPictureShowsIt) {
  auto layer = std::make_shared<Layer>();
  layer->setBounds({0, 0, 40, 30});
  layer->setBackgroundColor(Color::rgba(0.2, 0.4, 0.8));
  layer->setCornerRadius(6);
  auto shadowed = std::make_shared<ShapeLayer>();
  shadowed->setFrame({8, 8, 20, 12});
  shadowed->setPath(Path::rect({0, 0, 20, 12}));
  shadowed->setFillColor(Color::rgba(1, 0.5, 0));
  shadowed->setShadowColor(Color::black());
  shadowed->setShadowOpacity(0.5);
  shadowed->setShadowRadius(2);
  shadowed->setShadowOffset({0, 3});
  auto mask = std::make_shared<ShapeLayer>();
  mask->setFrame({0, 0, 20, 20});
  mask->setPath(Path::ellipse({0, 0, 20, 20}));
  shadowed->setMask(mask);
  layer->addSublayer(shadowed);

  auto picture = pictureOfLayer(*layer, 2);
  ASSERT_TRUE(picture.ok());
  auto context = GraphicsContext::makeBitmap({40, 30}, 2, false);
  ASSERT_TRUE(context.ok());
  layer->renderInContext(*context.value());
  auto drawn = context.value()->makeImage();
  ASSERT_TRUE(drawn.ok());
  EXPECT_EQ(drawn.value().pixels(), picture.value().pixels());

  // The context's transform places the layer.
  auto moved = GraphicsContext::makeBitmap({40, 30}, 1, false);
  ASSERT_TRUE(moved.ok());
  moved.value()->translate(10, 5);
  layer->renderInContext(*moved.value());
  auto image = moved.value()->makeImage();
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(image.value().pixelAt(5, 2)[3], 0);     // left of and above the layer: nothing
  EXPECT_EQ(image.value().pixelAt(12, 20)[3], 255);  // inside it
}

}  // namespace
}  // namespace platform::ui
