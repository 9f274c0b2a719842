// Pictures of a small fixed view tree against a checked-in reference PNG.
//
// To regenerate the reference after an intended change of drawing, run the test program with
// VELL_UPDATE_REFERENCES=1; it writes picture/tests/testdata/*.png in the source tree (found through
// VELL_SOURCE_DIR, which CTest sets) and passes. Look at the new PNG before committing it.
#include "platform/ui/picture/picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/ui/image/ui_image.h"
#include "platform/ui/layer/shape_layer.h"
#include "platform/ui/picture/tests/reference_picture.h"
#include "platform/ui/text/text_layer.h"

namespace platform::ui {
namespace {

using testing::differingPixels;

std::filesystem::path testdata() {
  const char* source = std::getenv("VELL_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "platform/ui/picture/tests/testdata";
}

// A small photo-like JPEG: a colour ramp, encoded and decoded again.
std::shared_ptr<const platform::Image> jpegImage() {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) {
      pixels.insert(pixels.end(), {std::uint8_t(x * 10), std::uint8_t(y * 15), 128, 255});
    }
  auto bitmap = platform::Image::fromPremultipliedRGBA({24, 16}, pixels, 1).value();
  auto jpeg = bitmap.jpegData(0.9).value();
  return std::make_shared<const platform::Image>(platform::Image::decode(jpeg).value());
}

// Coloured views, a bordered rounded layer that clips its sublayer, a shadowed layer (with and
// without a shadow path), a shape layer, a text layer and a JPEG image; plus a hidden view and a
// transparent one that must not show. `shift` moves the red view's frame.
std::shared_ptr<View> fixedTree(double shift = 0) {
  auto root = std::make_shared<View>(Rect{0, 0, 160, 120});
  root->setBackgroundColor(Color::white(1));

  auto red = std::make_shared<View>(Rect{10 + shift, 10, 30, 20});
  red->setBackgroundColor(Color::rgba(0.9, 0.1, 0.1));
  root->addSubview(red);

  auto rounded = std::make_shared<Layer>();
  rounded->setFrame({50, 10, 40, 30});
  rounded->setBackgroundColor(Color::rgba(1, 0.85, 0.2));
  rounded->setCornerRadius(8);
  rounded->setBorderWidth(2);
  rounded->setBorderColor(Color::rgba(0.1, 0.2, 0.8));
  rounded->setMasksToBounds(true);
  auto overflow = std::make_shared<Layer>();
  overflow->setFrame({20, 15, 40, 40});
  overflow->setBackgroundColor(Color::rgba(0.2, 0.7, 0.3));
  rounded->addSublayer(overflow);
  root->layer()->addSublayer(rounded);

  auto shadowed = std::make_shared<Layer>();
  shadowed->setFrame({100, 10, 24, 24});
  shadowed->setBackgroundColor(Color::rgba(0.3, 0.5, 0.9));
  shadowed->setShadowOpacity(0.6);
  shadowed->setShadowOffset({3, 4});
  shadowed->setShadowRadius(2);
  root->layer()->addSublayer(shadowed);

  auto pathShadow = std::make_shared<Layer>();
  pathShadow->setFrame({130, 10, 20, 20});
  pathShadow->setBackgroundColor(Color::rgba(0.8, 0.3, 0.8));
  pathShadow->setShadowOpacity(1);
  pathShadow->setShadowOffset({0, 5});
  pathShadow->setShadowRadius(1);
  pathShadow->setShadowPath(Path::ellipse({0, 10, 20, 10}));
  pathShadow->setOpacity(0.7);
  root->layer()->addSublayer(pathShadow);

  auto triangle = std::make_shared<ShapeLayer>();
  triangle->setFrame({10, 45, 40, 30});
  Path path;
  path.moveTo({0, 30});
  path.lineTo({20, 0});
  path.lineTo({40, 30});
  path.close();
  triangle->setPath(path);
  triangle->setFillColor(Color::rgba(0.1, 0.6, 0.2));
  triangle->setStrokeColor(Color::black());
  triangle->setLineWidth(2);
  root->layer()->addSublayer(triangle);

  auto text = std::make_shared<TextLayer>();
  text->setFrame({60, 50, 90, 20});
  TextAttributes attributes;
  attributes.font = Font::boldSystemFont(14);
  attributes.foregroundColor = Color::rgba(0.1, 0.1, 0.3);
  text->setText(AttributedString("Note saved", attributes));
  root->layer()->addSublayer(text);

  auto photo = std::make_shared<Layer>();
  photo->setFrame({10, 85, 48, 30});
  photo->setContents(jpegImage());
  photo->setContentsGravity(ContentsGravity::ResizeAspect);
  root->layer()->addSublayer(photo);

  auto rotated = std::make_shared<View>(Rect{80, 85, 30, 20});
  rotated->setBackgroundColor(Color::rgba(0.9, 0.5, 0.1));
  rotated->setTransform(AffineTransform::rotation(0.3));
  rotated->setAlpha(0.5);
  root->addSubview(rotated);

  auto hidden = std::make_shared<View>(Rect{120, 80, 30, 30});
  hidden->setBackgroundColor(Color::black());
  hidden->setHidden(true);
  root->addSubview(hidden);
  auto transparent = std::make_shared<View>(Rect{120, 80, 30, 30});
  transparent->setBackgroundColor(Color::black());
  transparent->setAlpha(0);
  root->addSubview(transparent);
  return root;
}

constexpr int kTolerance = 6;

TEST(Picture, FixedTreeMatchesItsReferenceAndAOnePointMoveDoesNot) {
  auto picture = pictureOfView(*fixedTree(), 2);
  ASSERT_TRUE(picture.ok()) << picture.error().description();
  EXPECT_EQ(picture.value().pixelSize(), (PixelSize{320, 240}));
  auto reference = testdata() / "fixed_tree.png";
  if (platform::ui::testing::updatingReferences()) {
    std::filesystem::create_directories(reference.parent_path());
    ASSERT_TRUE(writePicture(picture.value(), reference).ok());
  }
  auto expected = platform::Image::decodeFile(reference);
  ASSERT_TRUE(expected.ok()) << "no reference at " << reference << "; run with VELL_UPDATE_REFERENCES=1";
  EXPECT_EQ(differingPixels(picture.value(), expected.value(), kTolerance), 0);

  auto moved = pictureOfView(*fixedTree(1), 2);
  ASSERT_TRUE(moved.ok());
  EXPECT_GT(differingPixels(moved.value(), expected.value(), kTolerance), 0);
}

TEST(Picture, PixelsShowWhatEachLayerSays) {
  auto tree = fixedTree();
  auto image = pictureOfView(*tree, 1).value();
  auto at = [&](int x, int y) { return image.pixelAt(x, y); };
  EXPECT_EQ(at(20, 20), (std::array<std::uint8_t, 4>{230, 25, 25, 255}));  // red view
  EXPECT_EQ(at(135, 95), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));  // hidden and clear views
  auto clipped = at(85, 42);  // the overflowing sublayer, outside its clipping parent
  EXPECT_EQ(clipped, (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_GT(at(80, 34)[1], 150);  // ...and inside it
  auto border = at(70, 10);
  EXPECT_LT(border[0], 60);
  EXPECT_GT(border[2], 150);
  auto shadow = at(126, 36);  // below and right of the shadowed layer: darkened
  EXPECT_LT(shadow[0], 250);
}

TEST(Picture, GroupOpacityFadesALayerAndItsSublayersTogether) {
  auto parent = std::make_shared<Layer>();
  parent->setBounds({0, 0, 10, 10});
  parent->setBackgroundColor(Color::rgba(1, 0, 0));
  auto child = std::make_shared<Layer>();
  child->setFrame({0, 0, 10, 10});
  child->setBackgroundColor(Color::rgba(0, 0, 1));
  parent->addSublayer(child);
  parent->setOpacity(0.5);
  auto image = pictureOfLayer(*parent, 1).value();
  // One group at half opacity: the blue child alone shows, not red through blue.
  EXPECT_EQ(image.pixelAt(5, 5)[0], 0);
  EXPECT_NEAR(image.pixelAt(5, 5)[2], 128, 1);
  EXPECT_NEAR(image.pixelAt(5, 5)[3], 128, 1);
}

TEST(Picture, MaskLayerCutsTheLayerToItsAlpha) {
  auto layer = std::make_shared<Layer>();
  layer->setBounds({0, 0, 10, 10});
  layer->setBackgroundColor(Color::rgba(0, 1, 0));
  auto mask = std::make_shared<Layer>();
  mask->setFrame({0, 0, 5, 10});
  mask->setBackgroundColor(Color::black());
  layer->setMask(mask);
  auto image = pictureOfLayer(*layer, 1).value();
  EXPECT_EQ(image.pixelAt(2, 5)[3], 255);
  EXPECT_EQ(image.pixelAt(7, 5)[3], 0);
}

}  // namespace
}  // namespace platform::ui
