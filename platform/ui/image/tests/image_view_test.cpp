/*
 * Tests image views. They check imageFrame's placement for every content mode in 100×50 bounds,
 * and intrinsic size following the shown image as highlighting and images change. They check the
 * picture drawn for an aspect-fit image and for a template image in the tint colour, and hit
 * testing that passes over an image view until its interaction is turned on. Images come from
 * solidImage, which fills one bitmap with a single colour.
 */
#include "platform/ui/image/image_view.h"

#include <gtest/gtest.h>

#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/picture/picture.h"
#include "platform/ui/text/label.h"

namespace platform::ui {
namespace {

// The image has `size` in points, drawn at `scale`. The 8×8 image at scale 2 below still reports a
// size of 8×8.
UiImage solidImage(Size size, const Color& color, double scale = 1) {
  auto context = GraphicsContext::makeBitmap(size, scale, false);
  EXPECT_TRUE(context.ok());
  context.value()->setFillColor(color);
  context.value()->fillRect({{0, 0}, size});
  return UiImage(std::make_shared<const platform::Image>(context.value()->makeImage().value()));
}

TEST(ImageFrame, PlacesTheImageAsTheContentModeSays) {
  Rect bounds{0, 0, 100, 50};
  Size image{40, 40};
  struct Case {
    ContentMode mode;
    Rect frame;
  } cases[] = {
      {ContentMode::ScaleToFill, {0, 0, 100, 50}},    {ContentMode::Redraw, {0, 0, 100, 50}},
      {ContentMode::ScaleAspectFit, {25, 0, 50, 50}}, {ContentMode::ScaleAspectFill, {0, -25, 100, 100}},
      {ContentMode::Center, {30, 5, 40, 40}},         {ContentMode::Top, {30, 0, 40, 40}},
      {ContentMode::Bottom, {30, 10, 40, 40}},        {ContentMode::Left, {0, 5, 40, 40}},
      {ContentMode::Right, {60, 5, 40, 40}},          {ContentMode::TopLeft, {0, 0, 40, 40}},
      {ContentMode::TopRight, {60, 0, 40, 40}},       {ContentMode::BottomLeft, {0, 10, 40, 40}},
      {ContentMode::BottomRight, {60, 10, 40, 40}},
  };
  // The mode is streamed as an integer so a failing case names its content mode.
  for (const auto& c : cases) EXPECT_EQ(imageFrame(c.mode, bounds, image), c.frame) << int(c.mode);
}

// Setting highlighted with no highlighted image keeps the plain image's 30×20. Once a highlighted
// image is set it takes over with 8×8. Clearing the image after unhighlighting leaves no intrinsic
// metric.
TEST(ImageView, SizesToTheShownImageAndSwapsItWhileHighlighted) {
  ImageView view(solidImage({30, 20}, Color::black()));
  EXPECT_EQ(view.frame(), (Rect{0, 0, 30, 20}));
  EXPECT_EQ(view.intrinsicContentSize(), (Size{30, 20}));
  view.setHighlighted(true);  // no highlighted image: the image still shows
  EXPECT_EQ(view.intrinsicContentSize(), (Size{30, 20}));
  view.setHighlightedImage(solidImage({8, 8}, Color::black(), 2));
  EXPECT_EQ(view.intrinsicContentSize(), (Size{8, 8}));
  view.setHighlighted(false);
  view.setImage(std::nullopt);
  EXPECT_EQ(view.intrinsicContentSize(), (Size{kNoIntrinsicMetric, kNoIntrinsicMetric}));
}

// Aspect fit puts the red square at x 25 to 75 in 100×50 bounds. So x 10 is transparent and x 50
// is red. As a template, the same square is drawn in the blue tint and the area beside it stays
// transparent.
TEST(ImageView, PictureDrawsTheImageWhereTheContentModePutsItAndTemplatesInTheTint) {
  ImageView view(Rect{0, 0, 100, 50});
  view.setImage(solidImage({40, 40}, Color::rgba(1, 0, 0)));
  view.setContentMode(ContentMode::ScaleAspectFit);
  auto fit = pictureOfView(view, 1).value();
  EXPECT_EQ(fit.pixelAt(10, 25)[3], 0);  // beside the fitted square
  EXPECT_EQ(fit.pixelAt(50, 25), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));

  view.setImage(view.image()->withRenderingMode(ImageRenderingMode::AlwaysTemplate));
  view.setTintColor(Color::rgba(0, 0, 1));
  auto tinted = pictureOfView(view, 1).value();
  EXPECT_EQ(tinted.pixelAt(50, 25), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(tinted.pixelAt(10, 25)[3], 0);
}

// The icon is an image view with interaction off, so a hit on it resolves to the button that
// contains it. A hit on the label also resolves to the button. Turning the icon's interaction on
// makes it the hit view.
TEST(ImageView, LeavesTouchesToTheViewItLiesIn) {
  auto button = std::make_shared<View>(Rect{0, 0, 100, 40});
  auto icon = std::make_shared<ImageView>(Rect{10, 10, 20, 20});
  auto title = std::make_shared<Label>(Rect{40, 10, 50, 20});
  button->addSubview(icon);
  button->addSubview(title);
  EXPECT_EQ(button->hitTest({15, 15}), button);
  EXPECT_EQ(button->hitTest({50, 15}), button);
  icon->setUserInteractionEnabled(true);
  EXPECT_EQ(button->hitTest({15, 15}), icon);
}

}  // namespace
}  // namespace platform::ui
