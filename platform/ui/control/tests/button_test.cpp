// Buttons: what each state shows, the rectangles of their parts, their size, and accessibility.
#include "platform/ui/control/button.h"

#include <gtest/gtest.h>

#include "platform/ui/touch/tests/touch_fixtures.h"

namespace platform::ui::testing {
namespace {

UiImage solidImage(int width, int height, std::uint8_t red, double scale = 1) {
  std::vector<std::uint8_t> pixels;
  // One flat opaque colour whose red channel tells images apart.
  for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {red, 40, 40, 255});
  auto bitmap = platform::Image::fromPremultipliedRGBA({width, height}, pixels, scale).value();
  return UiImage(std::make_shared<const platform::Image>(std::move(bitmap)));
}

TEST(ButtonTest, AStateWithoutItsOwnValueShowsTheNormalOne) {
  auto button = Button::make(ButtonType::Custom);
  button->setTitle("Save", kControlStateNormal);
  button->setTitle("Saving", kControlStateHighlighted);
  button->setTitleColor(Color::rgba(1, 0, 0), kControlStateNormal);
  button->setImage(solidImage(4, 4, 200), kControlStateSelected);

  // The disabled state has no title of its own, so the normal "Save" shows. The highlighted state
  // does have its own, so "Saving" shows.
  EXPECT_EQ(button->title(kControlStateDisabled), "Save");
  EXPECT_EQ(button->title(kControlStateHighlighted), "Saving");
  EXPECT_EQ(button->titleColor(kControlStateHighlighted), Color::rgba(1, 0, 0));
  EXPECT_FALSE(button->image(kControlStateNormal).has_value());
  EXPECT_TRUE(button->image(kControlStateSelected).has_value());
  // Falling back goes to the normal value, not to a state that is partly set. Selected plus
  // highlighted does not inherit the image set only for selected.
  EXPECT_FALSE(button->image(kControlStateSelected | kControlStateHighlighted).has_value());

  // The label's text follows the current state as the highlight turns on and off.
  button->setHighlighted(true);
  EXPECT_EQ(button->currentTitle(), "Saving");
  EXPECT_EQ(button->titleLabel()->text(), "Saving");
  button->setHighlighted(false);
  EXPECT_EQ(button->titleLabel()->text(), "Save");

  // Clearing a state's value restores the fallback. Once normal has no title either, no state has
  // one and the label hides.
  button->setTitle(std::nullopt, kControlStateHighlighted);  // back to the normal title
  EXPECT_EQ(button->title(kControlStateHighlighted), "Save");
  button->setTitle(std::nullopt, kControlStateNormal);
  EXPECT_FALSE(button->currentTitle().has_value());
  EXPECT_TRUE(button->titleLabel()->isHidden());
}

TEST(ButtonTest, AnAttributedTitleWinsOverThePlainOne) {
  auto button = Button::make(ButtonType::Custom);
  button->setTitle("plain", kControlStateNormal);
  // The attributed title wins even though a plain title is set for the same state, both in the
  // label and in the accessibility label.
  button->setAttributedTitle(AttributedString("rich"), kControlStateNormal);
  EXPECT_EQ(button->titleLabel()->attributedText().string(), "rich");
  EXPECT_EQ(button->accessibilityLabel(), "rich");
}

TEST(ButtonTest, TitleColoursFollowTheType) {
  auto custom = Button::make(ButtonType::Custom);
  // A custom button's default title colour is white.
  EXPECT_EQ(custom->currentTitleColor(), Color::white(1));

  auto system = Button::make(ButtonType::System);
  auto parent = std::make_shared<View>();
  parent->addSubview(system);
  // A system button takes its title colour from the tint it inherits from its parent. Highlighting
  // fades it to alpha 0.2, and disabling turns it a fixed grey.
  parent->setTintColor(Color::rgba(0, 0.5, 0));
  EXPECT_EQ(system->currentTitleColor(), Color::rgba(0, 0.5, 0));
  system->setHighlighted(true);
  EXPECT_NEAR(system->currentTitleColor()->alpha, 0.2, 1e-9);
  system->setHighlighted(false);
  system->setEnabled(false);
  EXPECT_EQ(system->currentTitleColor(), Color::white(0.56));
}

// A 20 x 10 image and a title measured by the label, in a 200 x 60 button with content insets.
class ButtonLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    button = Button::make(ButtonType::Custom);
    button->setFrame({0, 0, 200, 60});
    button->setImage(solidImage(20, 10, 250), kControlStateNormal);
    button->setTitle("Go", kControlStateNormal);
    button->setContentEdgeInsets({5, 10, 5, 10});
    // Measures the title against an effectively unbounded size to get its natural size, which the
    // layout tests build their expected rects from.
    title = button->titleLabel()->sizeThatFits({1e6, 1e6});
  }
  Rect content() const { return button->contentRectForBounds(button->bounds()); }
  std::shared_ptr<Button> button;
  Size title;
};

TEST_F(ButtonLayoutTest, ContentIsTheBoundsLessTheContentInsets) {
  // The content rect is the 200 x 60 bounds less the insets of 5 top and bottom and 10 left and
  // right, which gives 10, 5, 180, 50. The background fills the whole bounds.
  EXPECT_EQ(content(), (Rect{10, 5, 180, 50}));
  EXPECT_EQ(button->backgroundRectForBounds(button->bounds()), button->bounds());
}

TEST_F(ButtonLayoutTest, ImageAndTitleSitSideBySideCentred) {
  double total = 20 + title.width;
  // The image and title are centred together: the pair starts at 10 + (180 - total) / 2. The 20 x
  // 10 image is centred vertically at 5 + (50 - 10) / 2 = 25.
  double left = 10 + (180 - total) / 2;
  EXPECT_EQ(button->imageRectForContentRect(content()), (Rect{left, 5 + 20, 20, 10}));
  Rect t = button->titleRectForContentRect(content());
  EXPECT_DOUBLE_EQ(t.minX(), left + 20);
  EXPECT_DOUBLE_EQ(t.size.width, title.width);
  EXPECT_DOUBLE_EQ(t.minY(), 5 + (50 - title.height) / 2);

  button->layoutIfNeeded();
  // After layout, the image view and label use exactly the rects computed by these methods.
  EXPECT_EQ(button->imageView()->frame(), button->imageRectForContentRect(content()));
  EXPECT_EQ(button->titleLabel()->frame(), t);
}

struct AlignmentCase {
  ContentHorizontalAlignment horizontal;
  ContentVerticalAlignment vertical;
  // A negative value stands for right alignment, where the test computes 190 - total itself.
  double imageX;  // with `total` = 20 + the title's width
  double imageY;
  double imageHeight;
};

class ButtonAlignmentTest : public ButtonLayoutTest, public ::testing::WithParamInterface<AlignmentCase> {};

TEST_P(ButtonAlignmentTest, AlignmentsPlaceThePairInTheContent) {
  button->setContentHorizontalAlignment(GetParam().horizontal);
  button->setContentVerticalAlignment(GetParam().vertical);
  Rect image = button->imageRectForContentRect(content());
  double total = 20 + title.width;
  double expectedX = GetParam().imageX < 0 ? 190 - total : GetParam().imageX;
  EXPECT_DOUBLE_EQ(image.minX(), expectedX);
  EXPECT_DOUBLE_EQ(image.minY(), GetParam().imageY);
  EXPECT_DOUBLE_EQ(image.size.height, GetParam().imageHeight);
  Rect t = button->titleRectForContentRect(content());
  EXPECT_DOUBLE_EQ(t.minX(), expectedX + 20);
  if (GetParam().horizontal == ContentHorizontalAlignment::Fill) {
    EXPECT_DOUBLE_EQ(t.maxX(), 190);
  }
}

// Left/top puts the image at the content's corner, 10, 5. Right/bottom ends the pair at 190, and
// the image's top is 5 + 50 - 10 = 45. Fill/fill stretches the image to the content's height of 50
// and runs the title to the content's right edge at 190.
INSTANTIATE_TEST_SUITE_P(
    Alignments, ButtonAlignmentTest,
    ::testing::Values(AlignmentCase{ContentHorizontalAlignment::Left, ContentVerticalAlignment::Top, 10, 5, 10},
                      AlignmentCase{ContentHorizontalAlignment::Right, ContentVerticalAlignment::Bottom, -1, 45, 10},
                      AlignmentCase{ContentHorizontalAlignment::Fill, ContentVerticalAlignment::Fill, 10, 5, 50}));

TEST_F(ButtonLayoutTest, EdgeInsetsShiftEachPartOnItsOwn) {
  Rect imageBefore = button->imageRectForContentRect(content());
  Rect titleBefore = button->titleRectForContentRect(content());
  // When centred, an inset moves a part by half of itself. A right inset of 8 shifts the image
  // left by 4. The title's left inset of 6 and top inset of 4 shift it right by 3 and down by 2.
  button->setImageEdgeInsets({0, 0, 0, 8});   // centred: moves left by half
  button->setTitleEdgeInsets({4, 6, 0, 0});   // right by 3, down by 2
  Rect image = button->imageRectForContentRect(content());
  Rect t = button->titleRectForContentRect(content());
  EXPECT_DOUBLE_EQ(image.minX(), imageBefore.minX() - 4);
  EXPECT_DOUBLE_EQ(t.minX(), titleBefore.minX() + 3);
  EXPECT_DOUBLE_EQ(t.minY(), titleBefore.minY() + 2);

  button->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
  // With left alignment, the left inset applies in full: content x 10, plus the 20-wide image,
  // plus 6.
  EXPECT_DOUBLE_EQ(button->titleRectForContentRect(content()).minX(), 10 + 20 + 6);
}

// The fitted size counts only the image, the title and the content insets, rounded up. Width is 10
// + 20 + title + 10; height is the taller of 10 and the title, plus 5 + 5. The title's own
// 30-point inset is ignored.
TEST_F(ButtonLayoutTest, SizeFitsImageTitleAndContentInsetsOnly) {
  button->setTitleEdgeInsets({0, 30, 0, 0});  // does not count
  Size size = button->sizeThatFits({0, 0});
  EXPECT_DOUBLE_EQ(size.width, std::ceil(20 + title.width + 20));
  EXPECT_DOUBLE_EQ(size.height, std::ceil(std::max(10.0, title.height) + 10));
  EXPECT_EQ(button->intrinsicContentSize(), size);
}

TEST_F(ButtonLayoutTest, PartsNeverGrowBeyondTheContent) {
  // Shrinks the button below the image's 20 x 10 size (the 30-point width cannot also fit the
  // title) and removes the insets. The parts must be squeezed to fit rather than overflow.
  button->setFrame({0, 0, 30, 8});
  button->setContentEdgeInsets({});
  Rect image = button->imageRectForContentRect(content());
  EXPECT_LE(image.size.width, 30);
  EXPECT_LE(image.size.height, 8);
  EXPECT_LE(button->titleRectForContentRect(content()).size.width, 30 - image.size.width);
}

TEST_F(ButtonLayoutTest, AnImageWithoutAHighlightedVariantIsShadedWhileHighlighted) {
  button->layoutIfNeeded();
  // The shade is the first sublayer of the image view's layer. It shows only while highlighted,
  // while adjusting is on, and while the image has no highlighted variant of its own.
  const auto& shade = button->imageView()->layer()->sublayers().front();
  EXPECT_TRUE(shade->isHidden());
  button->setHighlighted(true);
  EXPECT_FALSE(shade->isHidden());
  button->setAdjustsImageWhenHighlighted(false);
  EXPECT_TRUE(shade->isHidden());
  button->setAdjustsImageWhenHighlighted(true);
  button->setImage(solidImage(20, 10, 10), kControlStateHighlighted);  // its own: shown as it is
  EXPECT_TRUE(shade->isHidden());
}

TEST(ButtonTest, AccessibilityNamesTheTitleUnlessALabelIsSet) {
  auto button = Button::make(ButtonType::System);
  button->setTitle("Post", kControlStateNormal);
  EXPECT_EQ(button->accessibilityLabel(), "Post");
  // The label comes from the title until one is set explicitly. The selected trait follows
  // isSelected.
  EXPECT_TRUE(button->accessibilityTraits() & kAccessibilityTraitButton);
  button->setAccessibilityLabel("Post the note");
  EXPECT_EQ(button->accessibilityLabel(), "Post the note");
  button->setSelected(true);
  EXPECT_TRUE(button->accessibilityTraits() & kAccessibilityTraitSelected);
}

TEST(ButtonTest, ASubclassMayNarrowTheBackground) {
  struct Narrow : Button {
    using Button::Button;
    // Narrows the background by 4 points on each side, so a 100 x 40 button gives 4, 0, 92, 40.
    Rect backgroundRectForBounds(Rect bounds) const override { return {bounds.minX() + 4, bounds.minY(), bounds.size.width - 8, bounds.size.height}; }
  };
  auto button = std::make_shared<Narrow>(Rect{0, 0, 100, 40});
  button->setBackgroundImage(solidImage(4, 4, 100), kControlStateNormal);
  button->layoutIfNeeded();
  // The parts joined the button at its first layout.
  ASSERT_EQ(button->subviews().size(), 3u);
  // The background view is the first of the three subviews. It shows because a background image is
  // set.
  EXPECT_EQ(button->subviews().front()->frame(), (Rect{4, 0, 92, 40}));
  EXPECT_FALSE(button->subviews().front()->isHidden());
}

}  // namespace
}  // namespace platform::ui::testing
