// A picture of a few buttons in their states, against a checked-in reference: titles, images and
// background images must show.
#include <gtest/gtest.h>

#include "platform/ui/control/button.h"
#include "platform/ui/picture/picture.h"
#include "platform/ui/picture/tests/reference_picture.h"

namespace platform::ui::testing {
namespace {

// A 16-point round dot of `colour` on a transparent square, at 2 pixels per point.
UiImage dot(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Builds 32 x 32 pixels, which is 16 points at scale 2. A pixel is inside the dot when its
  // centre lies within 15.5 of the square's centre. Outside pixels are all zero, which is
  // transparent in premultiplied RGBA. Inside pixels are opaque, so the colour needs no
  // premultiplying.
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      bool in = (x - 15.5) * (x - 15.5) + (y - 15.5) * (y - 15.5) <= 15.5 * 15.5;
      pixels.insert(pixels.end(), {in ? r : std::uint8_t(0), in ? g : std::uint8_t(0), in ? b : std::uint8_t(0),
                                   in ? std::uint8_t(255) : std::uint8_t(0)});
    }
  // value() assumes the bitmap is always built. The size and the pixel count agree: 32 x 32 x 4
  // bytes.
  return UiImage(std::make_shared<const platform::Image>(platform::Image::fromPremultipliedRGBA({32, 32}, pixels, 2).value()));
}

UiImage plate(std::uint8_t grey) {
  std::vector<std::uint8_t> pixels;
  // A 4 x 4 opaque grey square at scale 1, used as a background image that the button must size to
  // its background rect.
  for (int i = 0; i < 4 * 4; ++i) pixels.insert(pixels.end(), {grey, grey, grey, 255});
  return UiImage(std::make_shared<const platform::Image>(platform::Image::fromPremultipliedRGBA({4, 4}, pixels, 1).value()));
}

std::shared_ptr<View> buttonsInStates() {
  // A white 240 x 160 root, so every button is drawn against the same known background.
  auto root = std::make_shared<View>(Rect{0, 0, 240, 160});
  root->setBackgroundColor(Color::white(1));

  // The left column shows one system button in each of the normal, highlighted and disabled
  // states, all titled "Post".
  auto system = Button::make(ButtonType::System);
  system->setTitle("Post", kControlStateNormal);
  system->setFrame({10, 10, 100, 32});
  auto pressed = Button::make(ButtonType::System);
  pressed->setTitle("Post", kControlStateNormal);
  pressed->setFrame({10, 50, 100, 32});
  pressed->setHighlighted(true);
  auto disabled = Button::make(ButtonType::System);
  disabled->setTitle("Post", kControlStateNormal);
  disabled->setFrame({10, 90, 100, 32});
  disabled->setEnabled(false);

  auto create = Button::make(ButtonType::Custom);
  create->setBackgroundColor(Color::rgba(0.95, 0.75, 0.1));
  create->setImage(dot(30, 90, 200), kControlStateNormal);
  create->setTitle("Note", kControlStateNormal);
  create->setTitleColor(Color::black(), kControlStateNormal);
  // Moves the title 6 points right so it does not touch the dot.
  create->setTitleEdgeInsets({0, 6, 0, 0});
  create->setFrame({120, 10, 110, 40});

  auto plated = Button::make(ButtonType::Custom);
  plated->setBackgroundImage(plate(60), kControlStateNormal);
  // This one has selected variants but is not selected, so the picture must show the dark plate
  // and "Labels", with a title shadow and left alignment.
  plated->setBackgroundImage(plate(160), kControlStateSelected);
  plated->setTitle("Labels", kControlStateNormal);
  plated->setTitle("3 labels", kControlStateSelected);
  plated->setTitleShadowColor(Color::black(), kControlStateNormal);
  plated->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
  plated->setContentEdgeInsets({0, 10, 0, 0});
  plated->setFrame({120, 60, 110, 32});
  auto selected = Button::make(ButtonType::Custom);
  selected->setBackgroundImage(plate(60), kControlStateNormal);
  selected->setBackgroundImage(plate(160), kControlStateSelected);
  selected->setTitle("Labels", kControlStateNormal);
  selected->setTitle("3 labels", kControlStateSelected);
  selected->setImage(dot(200, 40, 40), kControlStateSelected);
  // The selected twin must instead show the light plate, "3 labels" and the red dot, which only
  // exists for the selected state.
  selected->setSelected(true);
  selected->setFrame({120, 100, 110, 40});

  for (const auto& button : {system, pressed, disabled, create, plated, selected}) root->addSubview(button);
  // Lays out before the picture so the parts have their frames.
  root->layoutIfNeeded();
  return root;
}

TEST(ButtonPicture, ButtonsInTheirStatesMatchTheReference) {
  auto root = buttonsInStates();
  // Draws at 2 pixels per point, which matches the dot's scale.
  auto picture = pictureOfView(*root, 2);
  ASSERT_TRUE(picture.ok()) << picture.error().description();
  expectMatchesReference(picture.value(), referencePicturePath("platform/ui/control/tests/testdata", "buttons_in_states"));
}

}  // namespace
}  // namespace platform::ui::testing
