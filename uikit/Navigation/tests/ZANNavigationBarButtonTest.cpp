// The header's bar button (its ink and background rectangle) and the back button item.
#include "uikit/Navigation/ZANNavigationBarButton.h"

#include <gtest/gtest.h>

#include "uikit/Core/KRVIcon.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Navigation/ZANBackButtonItem.h"
#include "uikit/Navigation/tests/NavigationTestSupport.h"

using platform::ui::Color;
using platform::ui::Rect;

namespace {

using ZANNavigationBarButtonTest = navigation_test::ManualClockTest;

// Half the height less two: 36 gives 18 − 2 = 16. At 57 the half is 28.5, so 26.5, yet 26 is
// expected: the radius lands on a whole number below.
TEST_F(ZANNavigationBarButtonTest, InkReachesHalfTheHeightLessTwoWithoutClipOrFill) {
  auto button = ZANNavigationBarButton::make(Rect{0, 0, 80, 36});
  EXPECT_EQ(button->inkRadius(), 16);
  EXPECT_FALSE(button->shouldRaiseOnTouch());
  EXPECT_FALSE(button->inkView()->fillsBackgroundOnSpread());
  EXPECT_FALSE(button->inkView()->clipsRippleToBounds());
  EXPECT_EQ(button->inkView()->maxRippleRadius(), 16);

  // A new height takes effect at the next layout.
  button->setFrame(Rect{0, 0, 80, 57});
  // The radius follows a new height only at layout, so the layout is forced before checking.
  button->layoutIfNeeded();
  EXPECT_EQ(button->inkRadius(), 26);
  EXPECT_EQ(button->inkView()->maxRippleRadius(), 26);
  // The button's view is the button itself.
  EXPECT_EQ(button->view().get(), button.get());
}

TEST_F(ZANNavigationBarButtonTest, TheBackgroundShrinksByItsInsets) {
  auto button = ZANNavigationBarButton::make(Rect{0, 0, 78, 56});
  const Rect bounds = button->bounds();
  // The qualified call reaches KRVButton's own rectangle past the override; with no insets set the
  // override must match it.
  const Rect base = button->KRVButton::backgroundRectForBounds(bounds);
  EXPECT_EQ(button->backgroundRectForBounds(bounds), base);

  button->setBackgroundEdgeInsets({8, 8, 8, 8});
  EXPECT_EQ(button->backgroundRectForBounds(bounds),
            (Rect{base.origin.x + 8, base.origin.y + 8, base.size.width - 16, base.size.height - 16}));
  // Insets run top, left, bottom, right: {1, 2, 3, 4} moves the origin by left 2 and top 1 and
  // shrinks the width by 2 + 4 = 6 and the height by 1 + 3 = 4.
  button->setBackgroundEdgeInsets({1, 2, 3, 4});
  EXPECT_EQ(button->backgroundRectForBounds(bounds),
            (Rect{base.origin.x + 2, base.origin.y + 1, base.size.width - 6, base.size.height - 4}));
}

TEST_F(ZANNavigationBarButtonTest, TheBackItemShowsTheArrowInTheContentColourAndSaysNavigateBack) {
  const Color red = Color::rgba(1, 0, 0);
  int taps = 0;
  // The target is a shared int held only so its lifetime can be ended at will.
  auto target = std::make_shared<int>(0);
  auto item = ZANBackButtonItem::backButtonItemWithContentColor(red, target, [&](const auto&) { ++taps; });

  EXPECT_EQ(item->style(), platform::ui::BarButtonItemStyle::Plain);
  EXPECT_EQ(item->accessibilityLabel(), "Navigate back");
  ASSERT_TRUE(item->image());
  // The kit's icon is fetched only to compare sizes with the item's image.
  const auto arrow = KRVIcon::imageWithType(1, std::nullopt);
  ASSERT_TRUE(arrow) << "the kit's resources lack the back arrow";
  EXPECT_EQ(item->image()->size(), arrow->size());

  // Every fully covered pixel is red; there are some.
  const platform::Image& bitmap = *item->image()->bitmap();
  int covered = 0;
  for (int y = 0; y < bitmap.pixelSize().height; ++y) {
    for (int x = 0; x < bitmap.pixelSize().width; ++x) {
      const auto p = bitmap.pixelAt(x, y);
      // Only fully opaque pixels are checked: at partial coverage the channel values need not be
      // 255, 0, 0.
      if (p[3] != 255) continue;
      ++covered;
      EXPECT_EQ(p[0], 255);
      EXPECT_EQ(p[1], 0);
      EXPECT_EQ(p[2], 0);
    }
  }
  EXPECT_GT(covered, 0);

  // True when the action reached a live target; the handler runs once.
  EXPECT_TRUE(item->sendAction());
  EXPECT_EQ(taps, 1);
  target.reset();  // the target is held weakly
  // With the target gone the action is not delivered and the handler is not called again.
  EXPECT_FALSE(item->sendAction());
  EXPECT_EQ(taps, 1);
}

}  // namespace
